/*
 * Turns the record lists into arrays of field names and gives access to a record's fields by their
 * position in those arrays. A Record resolves its names to the file's own field numbers when it is
 * constructed, through a cache shared by all Records, and its put and get calls then go through
 * that number list to the xio buffer of its file and record type. The remaining functions compare
 * and respell codes and find fields of a header.
 */
#include "suite/arcommon/records.h"

#include <cctype>
#include <map>
#include <tuple>

#include "platform/base/fatal.h"

namespace arc {

namespace {

// The variadic tail drops the member, so an entry (field, member) yields just "field", and one
// macro serves lists with and without members. Passing it for every group of a list keeps all
// fields, in list order.
#define AR_FIELD_NAME(field, ...) #field,
constexpr const char* kStatusNames[] = {AR_STATUS_RECORD(AR_FIELD_NAME, AR_FIELD_NAME, AR_FIELD_NAME, AR_FIELD_NAME)};
constexpr const char* kActivityNames[] = {AR_ACTIVITY_RECORD(AR_FIELD_NAME, AR_FIELD_NAME)};
constexpr const char* kDistributionNames[] = {AR_DISTRIBUTION_RECORD(AR_FIELD_NAME, AR_FIELD_NAME, AR_FIELD_NAME)};
constexpr const char* kTransactionNames[] = {AR_TRANSACTION_RECORD(AR_FIELD_NAME, AR_FIELD_NAME, AR_FIELD_NAME)};
constexpr const char* kBatchNames[] = {AR_BATCH_RECORD(AR_FIELD_NAME)};
constexpr const char* kDepositNames[] = {AR_DEPOSIT_RECORD(AR_FIELD_NAME)};
constexpr const char* kCustomerNames[] = {AR_CUSTOMER_RECORD(AR_FIELD_NAME)};
constexpr const char* kContactNames[] = {AR_CONTACT_RECORD(AR_FIELD_NAME)};
constexpr const char* kCustomerTotalsNames[] = {AR_CUSTOMER_TOTALS_RECORD(AR_FIELD_NAME, AR_FIELD_NAME, AR_FIELD_NAME)};
#undef AR_FIELD_NAME

// Field numbers depend only on the dictionary a file was made from, so they are looked up once
// per layout: the name list, and the record type's name, first field, field count and the
// dictionary version of the file.
using LayoutKey = std::tuple<const char* const*, std::string, short, short, short>;

// The returned reference stays valid for later calls: map nodes do not move on insertion and
// nothing is erased here.
const std::vector<short>& lookup(short file, short type, std::span<const char* const> names) {
  static std::map<LayoutKey, std::vector<short>> cache;
  xio_rec_def def{};
  check(xio_get_rec_def(file, type, &def));
  LayoutKey key{names.data(), def.name, def.first_field, def.fields, xio_data_version(file)};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  std::vector<short> numbers;
  numbers.reserve(names.size());
  for (const char* name : names) {
    const short number = xio_num(file, 2, type, name);
    // A single missing name fails the whole lookup before anything is cached, so a cached list has
    // one nonzero number for each name, in the same order.
    if (number == 0) {
      x_log("ARCOMMON", std::string("record type ") + std::to_string(type) + " lacks field " + name);
      throw IoFailure{XIO_NO_SUCH_FIELD};
    }
    numbers.push_back(number);
  }
  return cache.emplace(key, std::move(numbers)).first->second;
}

}  // namespace

std::span<const char* const> status_names() { return kStatusNames; }
std::span<const char* const> activity_names() { return kActivityNames; }
std::span<const char* const> distribution_names() { return kDistributionNames; }
std::span<const char* const> transaction_names() { return kTransactionNames; }
std::span<const char* const> batch_names() { return kBatchNames; }
std::span<const char* const> deposit_names() { return kDepositNames; }
std::span<const char* const> customer_names() { return kCustomerNames; }
std::span<const char* const> contact_names() { return kContactNames; }
std::span<const char* const> customer_totals_names() { return kCustomerTotalsNames; }

// Ignores case but not length: "ab1" equals "AB1", while "AB1 " with a trailing blank does not.
bool same_code(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Gives the code as typed, in upper case and in lower case: "Ab1" yields "Ab1", "AB1", "ab1".
// Other mixtures such as "aB1" are not covered, and a code without letters yields three equal
// strings.
std::array<std::string, 3> code_spellings(const std::string& code) {
  std::array<std::string, 3> forms{code, code, code};
  for (char& c : forms[1]) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : forms[2]) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return forms;
}

// Keeps a pointer into the lookup cache, not a copy. The field arguments below are positions in
// names, not xio field numbers.
Record::Record(short file, short type, std::span<const char* const> names)
    : file_(file), type_(type), numbers_(&lookup(file, type, names)) {}

void Record::clear() { check(xio_clr_record(file_, type_)); }

void Record::put(int field, std::string_view text) {
  x_value_def value;
  x_clear_value(value);
  // Text that x_set_alpha refuses throws before the record's buffer is touched.
  if (!x_set_alpha(value, text)) throw IoFailure{XIO_BAD_VALUE};
  check(xio_put_field(file_, type_, (*numbers_)[field], &value));
}

void Record::put(int field, double number) {
  x_value_def value;
  x_clear_value(value);
  value.number = number;
  check(xio_put_field(file_, type_, (*numbers_)[field], &value));
}

void Record::put(int field, const x_date_type& date) {
  x_value_def value;
  x_clear_value(value);
  value.date = date;
  check(xio_put_field(file_, type_, (*numbers_)[field], &value));
}

// Translates positions to field numbers and returns the read's status unchecked, so the caller
// must test it.
short Record::read_only(std::span<const int> fields) {
  std::vector<short> numbers;
  numbers.reserve(fields.size());
  for (int field : fields) numbers.push_back((*numbers_)[static_cast<size_t>(field)]);
  return xio_read_fields(file_, type_, numbers.data(), static_cast<short>(numbers.size()));
}

std::string Record::text(int field) const {
  x_value_def value;
  check(xio_get_field(file_, type_, (*numbers_)[field], &value));
  return value.alpha;
}

double Record::number(int field) const {
  x_value_def value;
  check(xio_get_field(file_, type_, (*numbers_)[field], &value));
  return value.number;
}

x_date_type Record::date(int field) const {
  x_value_def value;
  check(xio_get_field(file_, type_, (*numbers_)[field], &value));
  return value.date;
}

// Uses kind 1, a header, where lookup uses 2 for a record type; the number is looked up anew on
// each call.
short header_field(short file, short header, std::string_view name) {
  const short number = xio_num(file, 1, header, name);
  if (number == 0) throw IoFailure{XIO_NO_SUCH_FIELD};
  return number;
}

}  // namespace arc
