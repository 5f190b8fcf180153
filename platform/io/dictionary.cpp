/*
 * Reads data dictionaries, the JSON documents that define a file's headers, record types, fields
 * and keys, and checks them strictly while building the layouts. Control goes from load, which
 * caches by path, to parse, and from there down to layouts, fields and default values. The helpers
 * report a problem by throwing, and parse turns the first one into an error text and a null
 * result. Once the layouts are complete, parse numbers the fields across the whole document and
 * links each number back to its layout. Callers share the finished dictionary as a constant
 * object.
 */
#include "platform/io/dictionary.h"

#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "platform/base/date.h"

namespace xio {

namespace {

using json = nlohmann::json;

// What a type name in the JSON stands for. A default_length of 0 means there is no default, so the
// document must give "length"; max_length is the upper limit either way.
struct TypeInfo {
  const char* name;
  FieldType type;
  int default_length;
  int max_length;
};

constexpr TypeInfo kTypes[] = {
    {"alpha", FieldType::Alpha, 0, X_ALPHA_LEN},
    {"text", FieldType::Text, 0, 255},
    {"currency", FieldType::Currency, 12, 18},
    {"number", FieldType::Number, 12, 18},
    {"rate", FieldType::Rate, 10, 18},
    {"short", FieldType::Short, 6, 6},
    {"long", FieldType::Long, 11, 11},
    {"choice", FieldType::Choice, 2, 6},
    {"bool", FieldType::Bool, 1, 1},
    {"date", FieldType::Date, 10, 10},
};

}  // namespace

// The finite test comes first so that infinity, which equals its own floor, is refused. 3.0 passes
// on to the range check of the type, 3.5 does not.
bool fits_integer(FieldType type, double v) {
  return std::isfinite(v) && v == std::floor(v) && in_integer_range(type, v);
}

namespace {

// Collects the first problem found, with where it is.
class Problem : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw Problem(where + ": " + what); }

// Refuses unknown members so that a misspelled optional one, such as "decimal", is reported
// instead of silently taking its default. It also makes sure the value is an object, which the
// lookups by name after it depend on.
void allow_members(const json& object, const std::string& where, std::initializer_list<const char*> names) {
  if (!object.is_object()) fail(where, "must be an object");
  for (const auto& item : object.items()) {
    bool known = false;
    for (const char* n : names) known = known || item.key() == n;
    if (!known) fail(where, "unknown member \"" + item.key() + "\"");
  }
}

int get_int(const json& object, const char* name, const std::string& where, int lo, int hi,
            std::optional<int> fallback = std::nullopt) {
  if (!object.contains(name)) {
    if (fallback) return *fallback;
    fail(where, std::string("\"") + name + "\" is missing");
  }
  const json& v = object[name];
  // The type is tested first because get would convert other numbers: 12.0 is refused, 12 is
  // taken. Comparing as long long catches values an int could not hold before the final
  // conversion.
  if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
    fail(where, std::string("\"") + name + "\" must be a whole number from " + std::to_string(lo) + " to " +
                    std::to_string(hi));
  return v.get<int>();
}

std::string get_text(const json& object, const char* name, const std::string& where, size_t max, bool required) {
  if (!object.contains(name)) {
    if (required) fail(where, std::string("\"") + name + "\" is missing");
    return {};
  }
  const json& v = object[name];
  if (!v.is_string()) fail(where, std::string("\"") + name + "\" must be a text");
  std::string s = v.get<std::string>();
  // The length is counted in bytes, so a letter that takes two bytes in UTF-8 counts twice.
  if (s.size() > max)
    fail(where, std::string("\"") + name + "\" is longer than " + std::to_string(max) + " characters");
  return s;
}

// Plain range comparisons keep the result independent of the locale. "AINV2" passes; "2AINV",
// "ainv" and names of nine characters do not.
bool valid_field_name(std::string_view name) {
  if (name.empty() || name.size() > 8 || name[0] < 'A' || name[0] > 'Z') return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Checks the default against how the type is stored and fills the matching member of the cell:
// text, date or number. It reads the field's type and length, so both must be set before the call.
Cell parse_initial(const json& v, const Field& f, const std::string& where) {
  Cell cell;
  switch (storage_of(f.type)) {
    case Storage::Text:
      if (!v.is_string() || v.get<std::string>().size() > static_cast<size_t>(f.length))
        fail(where, "\"default\" must be a text of at most " + std::to_string(f.length) + " characters");
      cell.text = v.get<std::string>();
      break;
    case Storage::Date: {
      // A value that is not a string becomes an empty optional here, so it ends in the same
      // message as a date that cannot be parsed.
      const auto date = v.is_string() ? xd_from_iso(v.get<std::string>()) : std::nullopt;
      if (!date) fail(where, "\"default\" must be a date as YYYY-MM-DD or \"\"");
      cell.date = *date;
      break;
    }
    case Storage::Integer:
      if (!v.is_number() || !fits_integer(f.type, v.get<double>()))
        fail(where, "\"default\" is not a whole number this field can hold");
      cell.number = v.get<double>();
      break;
    case Storage::Real:
      if (!v.is_number()) fail(where, "\"default\" must be a number");
      cell.number = v.get<double>();
      break;
  }
  return cell;
}

Field parse_field(const json& j, const std::string& where) {
  allow_members(j, where, {"name", "type", "length", "decimals", "format", "description", "items", "default"});
  Field f;
  f.name = get_text(j, "name", where, 8, true);
  if (!valid_field_name(f.name))
    fail(where, "field name \"" + f.name + "\" must be 1 to 8 upper-case letters and digits, starting with a letter");
  // From here on messages carry the field's name as well as its place in the list.
  const std::string at = where + " (" + f.name + ")";
  const std::string type = get_text(j, "type", at, 16, true);
  const TypeInfo* info = nullptr;
  for (const auto& t : kTypes)
    if (type == t.name) info = &t;
  if (!info) fail(at, "unknown type \"" + type + "\"");
  f.type = info->type;
  // "currency" without a length gets 12 and may ask for up to 18; "alpha" without one fails, as
  // its table entry has no default.
  f.length = get_int(j, "length", at, 1, info->max_length,
                     info->default_length ? std::optional<int>(info->default_length) : std::nullopt);
  f.decimals = get_int(j, "decimals", at, 0, 9, 0);
  f.format = get_int(j, "format", at, 0, 32767, 0);
  f.description = get_text(j, "description", at, X_ALPHA_LEN, false);
  if (j.contains("items")) {
    if (!j["items"].is_array()) fail(at, "\"items\" must be a list of texts");
    for (const auto& item : j["items"]) {
      if (!item.is_string() || item.get<std::string>().size() > static_cast<size_t>(X_ALPHA_LEN))
        fail(at, "every item must be a text of at most 82 characters");
      f.items.push_back(item.get<std::string>());
    }
  }
  // Choices start at 1 unless "default" says otherwise, which is why this stands before the next
  // line.
  if (f.type == FieldType::Choice) f.initial.number = 1;
  if (j.contains("default")) f.initial = parse_initial(j["default"], f, at);
  return f;
}

// Headers and record types share the field list, but a header has no keys or notes and is done
// once its fields are read. Record types need at least one key.
Layout parse_layout(const json& j, bool header, const std::string& where) {
  Layout layout;
  layout.header = header;
  if (header) {
    allow_members(j, where, {"number", "name", "fields"});
    layout.number = get_int(j, "number", where, 1, 32767);
  } else {
    allow_members(j, where, {"type", "name", "fields", "keys", "notes"});
    layout.number = get_int(j, "type", where, 1, 32767);
    if (j.contains("notes")) {
      if (!j["notes"].is_boolean()) fail(where + " " + std::to_string(layout.number), "\"notes\" must be true or false");
      layout.notes = j["notes"].get<bool>();
    }
  }
  const std::string at = where + " " + std::to_string(layout.number);
  layout.name = get_text(j, "name", at, X_ALPHA_LEN, false);
  if (!j.contains("fields") || !j["fields"].is_array() || j["fields"].empty())
    fail(at, "\"fields\" must be a list of at least one field");
  std::set<std::string> names;
  for (size_t i = 0; i < j["fields"].size(); ++i) {
    Field f = parse_field(j["fields"][i], at + ", field " + std::to_string(i + 1));
    // insert reports whether the name was new, so one call both tests and remembers it.
    if (!names.insert(f.name).second) fail(at, "field name \"" + f.name + "\" appears twice");
    layout.fields.push_back(std::move(f));
  }
  if (header) return layout;

  if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty())
    fail(at, "\"keys\" must be a list of at least one key");
  std::set<int> numbers;
  for (size_t i = 0; i < j["keys"].size(); ++i) {
    const json& k = j["keys"][i];
    const std::string kat = at + ", key " + std::to_string(i + 1);
    allow_members(k, kat, {"number", "fields", "unique"});
    Key key;
    key.number = get_int(k, "number", kat, 0, 99);
    if (!numbers.insert(key.number).second) fail(kat, "key number " + std::to_string(key.number) + " appears twice");
    if (!k.contains("fields") || !k["fields"].is_array() || k["fields"].empty())
      fail(kat, "\"fields\" must be a list of at least one field name");
    for (const auto& name : k["fields"]) {
      // Key fields are kept as indexes into layout.fields, which is why the fields are parsed
      // first. Their order in the key is the order listed.
      const int index = name.is_string() ? layout.field_index(name.get<std::string>()) : -1;
      if (index < 0) fail(kat, "names a field the record does not have: " + name.dump());
      for (int other : key.fields)
        if (other == index) fail(kat, "names field " + name.get<std::string>() + " twice");
      key.fields.push_back(index);
      layout.fields[static_cast<size_t>(index)].in_key = true;
    }
    // Key 0 is unique by default and the others are not; "unique" overrides this either way.
    key.unique = key.number == 0;
    if (k.contains("unique")) {
      if (!k["unique"].is_boolean()) fail(kat, "\"unique\" must be true or false");
      key.unique = k["unique"].get<bool>();
    }
    layout.keys.push_back(std::move(key));
  }
  return layout;
}

}  // namespace

// Returns null for a number the record type does not have. The pointer leads into keys and lasts
// as long as the layout does.
const Key* Layout::key(int n) const {
  for (const auto& k : keys)
    if (k.number == n) return &k;
  return nullptr;
}

int Layout::field_index(std::string_view n) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == n) return static_cast<int>(i);
  return -1;
}

// The kind becomes part of a file name, so dots and slashes are excluded along with upper case.
// "ar_invoice" passes; "AR" and "../ar" do not.
bool Dictionary::valid_kind(std::string_view kind) {
  if (kind.empty() || kind.size() > 32 || kind[0] < 'a' || kind[0] > 'z') return false;
  for (char c : kind)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Returns null with a message in *error on the first problem. The kind inside the document must
// match the one asked for, so a file copied under another name is noticed.
std::shared_ptr<const Dictionary> Dictionary::parse(std::string_view text, std::string_view kind, std::string* error) {
  const std::string doc = std::string(kind) + ".json";
  try {
    const json j = json::parse(text);
    allow_members(j, doc, {"kind", "title", "version", "headers", "records"});
    auto d = std::make_shared<Dictionary>();
    d->kind = get_text(j, "kind", doc, 32, true);
    if (d->kind != kind) fail(doc, "\"kind\" is \"" + d->kind + "\", not the document's name");
    d->title = get_text(j, "title", doc, X_ALPHA_LEN, false);
    d->version = get_int(j, "version", doc, 1, 32767);
    for (const char* part : {"headers", "records"}) {
      if (!j.contains(part)) continue;
      if (!j[part].is_array()) fail(doc, std::string("\"") + part + "\" must be a list");
      const bool header = part[0] == 'h';
      auto& group = header ? d->headers : d->records;
      for (size_t i = 0; i < j[part].size(); ++i) {
        Layout layout = parse_layout(j[part][i], header, doc + (header ? ": header" : ": record type"));
        // Ascending numbers make "in the order listed" and "in number order" the same numbering.
        if (!group.empty() && layout.number <= group.back().number)
          fail(doc, std::string(header ? "header " : "record type ") + std::to_string(layout.number) +
                        " is out of order or appears twice (list them in ascending order)");
        group.push_back(std::move(layout));
      }
    }
    if (d->headers.empty() && d->records.empty()) fail(doc, "has neither headers nor records");
    // Field numbers run through the headers, then the record types, in the order listed.
    for (auto* group : {&d->headers, &d->records})
      for (auto& layout : *group)
        for (size_t i = 0; i < layout.fields.size(); ++i) {
          // Numbers start at 1 and equal the position in fields_ plus one. With one header of 3
          // fields followed by a record type of 4, the header has 1 to 3 and the record type 4 to
          // 7.
          layout.fields[i].number = static_cast<int>(d->fields_.size()) + 1;
          d->fields_.push_back({nullptr, static_cast<int>(i)});
        }
    // Field numbers are passed around as short, which ends at 32767.
    if (d->fields_.size() > 32767) fail(doc, "has more than 32767 fields");
    // Point the references at the layouts only now that the vectors no longer move.
    size_t n = 0;
    // Walks in the same order as the numbering loop, so n meets the same fields again. The
    // pointers lead into this object's own layouts, so a copy of the dictionary would still point
    // into the original.
    for (auto* group : {&d->headers, &d->records})
      for (auto& layout : *group)
        for (size_t i = 0; i < layout.fields.size(); ++i) d->fields_[n++].layout = &layout;
    // Dumped from the parsed value, so spacing and the order of members in the file make no
    // difference to it.
    d->canonical = j.dump();
    return d;
  } catch (const Problem& p) {
    *error = p.what();
  } catch (const json::exception& e) {
    *error = doc + ": not a valid JSON document (" + e.what() + ")";
  }
  return nullptr;
}

std::shared_ptr<const Dictionary> Dictionary::load(const std::filesystem::path& dir, std::string_view kind,
                                                   std::string* error) {
  // Must come before the path is built, as the kind goes into it unchanged.
  if (!valid_kind(kind)) {
    *error = "\"" + std::string(kind) + "\" is not a dictionary name";
    return nullptr;
  }
  const auto path = dir / (std::string(kind) + ".json");
  // Files are opened at every turn (a look-up opens and closes one): a document is parsed once,
  // and again only when its file changed (another size or time of writing).
  struct Parsed {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    std::shared_ptr<const Dictionary> dictionary;
  };
  static std::mutex guard;
  static std::map<std::string, Parsed> parsed;
  std::error_code failed;
  // Size and time are taken before the content is read. If the file changes in between, the entry
  // keeps the older stamp and the next call reads the file again.
  const std::uintmax_t size = std::filesystem::file_size(path, failed);
  const auto written = failed ? std::filesystem::file_time_type() : std::filesystem::last_write_time(path, failed);
  // Held through reading and parsing as well, so threads asking for the same new document parse it
  // once, and other loads wait meanwhile.
  const std::lock_guard lock(guard);
  // Creates an empty entry on first use; its null dictionary keeps it from counting as a hit.
  Parsed& known = parsed[path.string()];
  if (!failed && known.dictionary && known.size == size && known.written == written) return known.dictionary;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "data dictionary not found: " + path.string();
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto dictionary = parse(text.view(), kind, error);
  // Failures are not cached, so a broken document is read again on the next call. Replacing an
  // entry does not disturb earlier callers, who keep the old dictionary alive through their shared
  // pointer.
  if (dictionary && !failed) known = {size, written, dictionary};
  return dictionary;
}

// Null when there is no such header. The layout belongs to the dictionary, so keep the shared
// pointer for as long as the result is used.
const Layout* Dictionary::header(int number) const {
  for (const auto& h : headers)
    if (h.number == number) return &h;
  return nullptr;
}

const Layout* Dictionary::record(int type) const {
  for (const auto& r : records)
    if (r.number == type) return &r;
  return nullptr;
}

}  // namespace xio
