/*
 * Moves values between the record buffers of an activity file and the program's own structs,
 * finding each field by its name. The buffer of a record type is the shared state: a put changes
 * it, a read replaces it, and the getters see whatever is there, so a caller reads a record first
 * and then takes its fields. An open item's key is written, read back and compared through one
 * list of four field names per record type. The pass over a customer's records builds on that key,
 * reading forward only.
 */
#include "entry/activity_records.h"

#include <strings.h>

#include "platform/base/date.h"
#include "platform/io/io.h"

namespace {

// The key fields of an open item in the status, activity and distribution records.
const char* const* item_key_fields(short record_type) {
  // The three lists keep one order (customer, type, date, sequence), because callers pick names by
  // position. A type that is neither status nor activity gets the distribution names.
  static const char* const status[] = {"SCUST", "STYPE", "SDATE", "SSEQ"};
  static const char* const activity[] = {"ACUST", "ASTYPE", "ADATE", "ASSEQ"};
  static const char* const distribution[] = {"RCUST", "RSTYPE", "RDATE", "RSSEQ"};
  return record_type == AR_STATUS_RECORD ? status : record_type == AR_ACTIVITY_RECORD ? activity : distribution;
}

short field_number(short file, short record_type, const char* name) { return xio_num(file, 2, record_type, name); }

}  // namespace

x_value_def ar_record_value(short file, short record_type, const char* name) {
  // Cleared first because the outcome of the get is not checked: whatever it leaves unset reaches
  // the caller empty, not as stack garbage.
  x_value_def value;
  x_clear_value(value);
  xio_get_field(file, record_type, field_number(file, record_type, name), &value);
  return value;
}

void ar_put_record_number(short file, short record_type, const char* name, double number) {
  x_value_def value;
  x_clear_value(value);
  value.number = number;
  xio_put_field(file, record_type, field_number(file, record_type, name), &value);
}

void ar_put_record_text(short file, short record_type, const char* name, std::string_view text) {
  xio_put_text(file, record_type, field_number(file, record_type, name), text);
}

void ar_put_record_date(short file, short record_type, const char* name, const x_date_type& date) {
  x_value_def value;
  x_clear_value(value);
  value.date = date;
  xio_put_field(file, record_type, field_number(file, record_type, name), &value);
}

void ar_put_item_key(short file, short record_type, const arStatusKey& key) {
  const char* const* names = item_key_fields(record_type);
  // This wipes the whole record, so other fields must be put after this call, not before it.
  xio_clr_record(file, record_type);
  ar_put_record_text(file, record_type, names[0], key.customer);
  ar_put_record_number(file, record_type, names[1], key.status_type);
  x_value_def date;
  x_clear_value(date);
  date.date = key.status_date;
  xio_put_field(file, record_type, field_number(file, record_type, names[2]), &date);
  ar_put_record_number(file, record_type, names[3], key.status_sequence);
}

arStatusKey ar_status_key_in_buffer(short file) { return arItemKeyFields(file, AR_STATUS_RECORD).Read(); }

bool ar_record_of_item(short file, short record_type, const arStatusKey& key) {
  const char* const* names = item_key_fields(record_type);
  // The temporary value lives until the whole expression ends, so its text stays valid during the
  // comparison.
  return strcasecmp(ar_record_value(file, record_type, names[0]).alpha, key.customer) == 0 &&
         ar_record_value(file, record_type, names[1]).number == key.status_type &&
         ar_record_value(file, record_type, names[2]).date == key.status_date &&
         ar_record_value(file, record_type, names[3]).number == key.status_sequence;
}

arItemKeyFields::arItemKeyFields(short file, short record_type) : file_(file), type_(record_type) {
  const char* const* names = item_key_fields(record_type);
  for (size_t i = 0; i < 4; ++i) fields_[i] = field_number(file, record_type, names[i]);
}

arStatusKey arItemKeyFields::Read() const {
  x_value_def value;
  // Each call overwrites the one shared value, so a result must be used before the next field is
  // fetched.
  const auto field = [&](size_t i) -> const x_value_def& {
    x_clear_value(value);
    xio_get_field(file_, type_, fields_[i], &value);
    return value;
  };
  arStatusKey key{};
  ar_put_fixed(key.customer, field(0).alpha);
  key.status_type = static_cast<short>(field(1).number);
  key.status_date = field(2).date;
  key.status_sequence = static_cast<short>(field(3).number);
  return key;
}

arItemRecords::arItemRecords(short file, short record_type, std::string_view customer)
    : file_(file), type_(record_type), key_fields_(file, record_type), customer_(customer) {}

// Compares type, then date, then sequence, as the pass meets them: with equal type and date, a
// record of sequence 2 is before item 4. The customer needs no comparison, since Take has checked
// it.
bool arItemRecords::Before(const arStatusKey& item) const {
  if (read_.status_type != item.status_type) return read_.status_type < item.status_type;
  if (!(read_.status_date == item.status_date)) return xd_compare_dates(&read_.status_date, &item.status_date) < 0;
  return read_.status_sequence < item.status_sequence;
}

bool arItemRecords::OfItem() const {
  return read_.status_type == item_.status_type && read_.status_date == item_.status_date &&
         read_.status_sequence == item_.status_sequence;
}

void arItemRecords::Take(short read) {
  // A failed read or another customer's record ends the pass for good: First and Next read no
  // further while this is false.
  on_record_ = false;
  if (read != XIO_OK) return;
  read_ = key_fields_.Read();
  on_record_ = strcasecmp(read_.customer, customer_.c_str()) == 0;
}

// Only the first call positions the file; later ones go on from the current record. With records
// of sequences 1, 1, 3 (same type and date), asking for 2 skips both 1s, stops on 3 and answers
// false; asking for 3 then succeeds without a read. Records already passed are not reached again.
bool arItemRecords::First(const arStatusKey& item) {
  item_ = item;
  if (!started_) {
    started_ = true;
    xio_clr_record(file_, type_);
    ar_put_record_text(file_, type_, item_key_fields(type_)[0], customer_);
    Take(xio_rd_ge(file_, type_, 0, 0));
  }
  while (on_record_ && Before(item)) Take(xio_rd_next(file_, type_, 0, 0));
  return on_record_ && OfItem();
}

// Reading past the item's last record leaves the following item's record current, where First
// finds it.
bool arItemRecords::Next() {
  if (!on_record_) return false;
  Take(xio_rd_next(file_, type_, 0, 0));
  return on_record_ && OfItem();
}

void ar_read_distribution_line(short activity_file, arTransactionNode& line) {
#define AR_TAKE_DISTRIBUTION_FIELD(member, field) \
  ar_take_value(line.member, ar_record_value(activity_file, AR_DISTRIBUTION_RECORD, #field));
  // Expands to one statement per pair in the header's list, so X(TDA, RADA) fills line.TDA from
  // "RADA"; the member's type selects the conversion.
  AR_DISTRIBUTION_LINE_FIELDS(AR_TAKE_DISTRIBUTION_FIELD)
#undef AR_TAKE_DISTRIBUTION_FIELD
}

arDistributionOpen ar_read_distribution_open(short activity_file) {
  // The values fill the struct by position, and all are doubles, so reordering its members would
  // swap amounts without a compile error.
  return {ar_record_value(activity_file, AR_DISTRIBUTION_RECORD, "RAMT").number,
          ar_record_value(activity_file, AR_DISTRIBUTION_RECORD, "RPPAMT").number,
          ar_record_value(activity_file, AR_DISTRIBUTION_RECORD, "RRETAMT").number};
}
