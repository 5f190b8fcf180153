/*
 * Turns a template of "key = value" lines into the settings and record definitions that describe a
 * delimited import file, and prints that layout. Loading runs in two steps: the text is split into
 * numbered entries, then each record line is resolved against the file map and the data
 * dictionary. Loading starts by resetting the object, so group ids, dependencies and usage notes
 * have to be added after it. The rule and query methods work on the loaded records, mostly through
 * the lookup by id. Finding the template file, with the copy into the user's folder, is separate
 * from the class.
 */
#include "platform/import/template.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "platform/base/paths.h"
#include "platform/io/io.h"
#include "platform/print/printer.h"

namespace {

// A template is a few dozen lines; anything much larger is not one.
constexpr std::uintmax_t kMaxTemplateBytes = 64 * 1024;

// Strips '\r' along with blanks because files are opened in binary mode, where a CRLF line keeps
// its '\r' after getline. For " a b\r" first is 1 and last is 3, so substr(1, 3) gives "a b". Text
// of blanks alone gives "".
std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// The lambda takes unsigned char because toupper is undefined for negative values, which a plain
// char can have for bytes above 127.
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Gives one part more than there are separators, each trimmed: "A,,B" gives "A", "" and "B", and
// an empty text gives one empty part. Callers rely on the empty parts to notice a doubled or
// trailing separator.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const auto at = text.find(separator, from);
    parts.push_back(trim(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from)));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

// The template's lines as (line number, key, value); false with the reason when it cannot be read.
struct Entry {
  // Counted over all lines of the file, comments and blank ones included, so that messages match
  // what an editor shows.
  int line;
  std::string key;
  std::string value;
};

// Entries are appended as lines are read, so after a failure the vector may hold the lines before
// the bad one. Unknown or repeated keys are not noticed here; that is left to the caller.
bool read_entries(const std::filesystem::path& path, std::vector<Entry>* entries, std::string* error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  // Tested before the size is used, since file_size returns the largest possible value when it
  // fails and that would be reported as a template that is too large.
  if (ec || !in) {
    *error = fmt::format("The template {} cannot be read.", path.string());
    return false;
  }
  if (size > kMaxTemplateBytes) {
    *error = fmt::format("The template {} is larger than {} bytes.", path.string(), kMaxTemplateBytes);
    return false;
  }
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    // A UTF-8 byte order mark would otherwise become part of the first key, or hide the '#' of a
    // first comment line.
    if (number == 1 && text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    const std::string line = trim(text);
    if (line.empty() || line[0] == '#') continue;
    // The first '=' splits the line, so a value may itself hold one: "delimiter = =" gives the
    // value "=".
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
      *error = fmt::format("Template line {}: \"key = value\" expected.", number);
      return false;
    }
    entries->push_back({number, trim(line.substr(0, equals)), trim(line.substr(equals + 1))});
  }
  return true;
}

// Parses the whole file, so a malformed line anywhere in it gives 1, as does a key that is absent
// or has an empty value. The first non-empty value wins, and *text is left alone unless 0 is
// returned.
short read_key(const std::filesystem::path& path, std::string_view key, std::string* text) {
  std::vector<Entry> entries;
  std::string error;
  if (!read_entries(path, &entries, &error)) return 1;
  for (const Entry& e : entries)
    if (e.key == key && !e.value.empty()) {
      *text = e.value;
      return 0;
    }
  return 1;
}

const char* type_name(xio::FieldType type) {
  // There is no default case, so compilers that check enum switches can point out a field type
  // added without a name here.
  switch (type) {
    case xio::FieldType::Alpha:
    case xio::FieldType::Text:
      return "text";
    case xio::FieldType::Currency:
      return "amount";
    case xio::FieldType::Number:
    case xio::FieldType::Rate:
      return "number";
    case xio::FieldType::Short:
    case xio::FieldType::Long:
    case xio::FieldType::Choice:
      return "whole number";
    case xio::FieldType::Bool:
      return "Y or N";
    case xio::FieldType::Date:
      return "date";
  }
  return "";
}

}  // namespace

short wklImpTemplate::wklImpTemplateCreate(const std::filesystem::path& path, const std::vector<file_num_map>& map,
                                           std::string* error) {
  *this = wklImpTemplate();
  std::vector<Entry> entries;
  if (!read_entries(path, &entries, error)) return 1;
  auto fail = [&](const Entry& e, const std::string& why) {
    *error = fmt::format("Template line {}: {}", e.line, why);
    return short(1);
  };
  for (const Entry& e : entries) {
    const std::string key = e.key;
    // Accepted but not stored: the static description and version methods read these from the file
    // themselves.
    if (key == "description" || key == "version") continue;
    if (key == "encoding") {
      const std::string name = upper(e.value);
      if (name != "UTF-8" && name != "ISO-8859-1") return fail(e, "the encoding must be UTF-8 or ISO-8859-1.");
      latin1_ = name == "ISO-8859-1";
    } else if (key == "delimiter") {
      // The word "tab" is needed because values are trimmed, which would turn a real tab character
      // into an empty value.
      if (e.value == "tab") delimiter_ = '\t';
      else if (e.value.size() == 1 && e.value[0] != '\n') delimiter_ = e.value[0];
      else return fail(e, "the delimiter must be one character or \"tab\".");
    } else if (key == "quote") {
      // Held as an int so that -1 for "none" differs from all byte values. The cast to unsigned
      // char keeps a byte such as 0xFF from turning into -1 where char is signed.
      if (e.value == "none") quote_ = -1;
      else if (e.value.size() == 1) quote_ = static_cast<unsigned char>(e.value[0]);
      else return fail(e, "the quote must be one character or \"none\".");
    } else if (key == "date order") {
      const std::string order = upper(e.value);
      if (order == "YMD") date_order_ = wklImpDateOrder::YMD;
      else if (order == "MDY") date_order_ = wklImpDateOrder::MDY;
      else if (order == "DMY") date_order_ = wklImpDateOrder::DMY;
      else return fail(e, "the date order must be YMD, MDY or DMY.");
    } else if (key.starts_with("record ")) {
      wklImpRecordDef record;
      // Skips the 7 characters of "record ", so "record I" gives the id "I".
      record.id = trim(std::string_view(key).substr(7));
      const auto colon = e.value.find(':');
      // The part before the colon must split into exactly two pieces: "ARA 2" passes, while two
      // spaces between them, or a space before the colon, add an empty piece and are refused.
      const auto target = split(colon == std::string::npos ? "" : e.value.substr(0, colon), ' ');
      if (record.id.empty() || colon == std::string::npos || target.size() != 2)
        return fail(e, "\"record ID = FILE TYPE: FIELD, FIELD ...\" expected.");
      if (Record(record.id)) return fail(e, fmt::format("the record id \"{}\" is defined twice.", record.id));
      record.file_code = target[0];
      // Takes the first map entry with this code; its kind is not looked at.
      const auto bound = std::find_if(map.begin(), map.end(),
                                      [&](const file_num_map& m) { return record.file_code == m.code; });
      if (bound == map.end()) return fail(e, fmt::format("the file code \"{}\" is not one to import into.", record.file_code));
      record.file = bound->file;
      try {
        record.record_type = static_cast<short>(std::stoi(target[1]));
      } catch (const std::exception&) {
        return fail(e, fmt::format("\"{}\" is not a record type.", target[1]));
      }
      xio_rec_def rec{};
      if (xio_get_rec_def(record.file, record.record_type, &rec) != 0)
        return fail(e, fmt::format("the file {} has no record type {}.", record.file_code, record.record_type));
      record.record_name = rec.name;
      // An empty field list or a trailing comma yields an empty name, which is refused below, so a
      // stored record has at least one field. The order of the names is kept, as it is the order
      // of the columns after the id.
      for (const std::string& name : split(e.value.substr(colon + 1), ',')) {
        const short number = xio_num(record.file, 2, record.record_type, name);
        xio_fld_def def{};
        if (name.empty() || number <= 0 || xio_get_fld_def(record.file, number, &def) != 0)
          return fail(e, fmt::format("the record type {} of {} has no field \"{}\".", record.record_type,
                                     record.file_code, name));
        if (std::any_of(record.fields.begin(), record.fields.end(), [&](const wklImpField& f) { return f.name == name; }))
          return fail(e, fmt::format("the field \"{}\" is given twice.", name));
        // The subtraction maps the dictionary's type constants onto FieldType, which requires both
        // to list the types in the same order. The last value is the usage note, filled later by
        // wklImpAddUsageNote.
        record.fields.push_back({name, number, static_cast<xio::FieldType>(def.type - XIO_ALPHA), def.length,
                                 def.decimals, def.description, ""});
      }
      records_.push_back(std::move(record));
    } else {
      return fail(e, fmt::format("unknown key \"{}\".", key));
    }
  }
  // Checked after the loop because the keys come in any order and either setting may follow the
  // other. With quoting off, quote_ is -1 and cannot equal a byte.
  if (quote_ == static_cast<unsigned char>(delimiter_)) {
    *error = "The template's quote and delimiter are the same character.";
    return 1;
  }
  // Also has to wait for the end, as a delimiter or quote line may stand below the record lines.
  for (const wklImpRecordDef& r : records_)
    if (r.id.find(delimiter_) != std::string::npos || (quote_ >= 0 && r.id.find(char(quote_)) != std::string::npos)) {
      *error = fmt::format("The record id \"{}\" holds the delimiter or the quote.", r.id);
      return 1;
    }
  if (records_.empty()) {
    *error = "The template defines no record.";
    return 1;
  }
  return 0;
}

short wklImpTemplate::wklImpWhatGivenIDsExist(short file, short record_type, std::set<std::string>* ids) const {
  ids->clear();
  bool known = false;
  for (const wklImpRecordDef& r : records_) {
    if (r.file != file) continue;
    known = true;
    if (r.record_type == record_type) ids->insert(r.id);
  }
  // A file the template does not use is still a file of the map; only a file number that is no
  // open data file is an error.
  xio_rec_def rec{};
  // The dictionary is asked only when no record uses the file. A return of 0 with an empty set
  // therefore means a valid file for which the template gives no record of this type.
  return known || xio_get_rec_def(file, record_type, &rec) == 0 ? 0 : 1;
}

short wklImpTemplate::wklImpWhatFieldsExist(std::string_view id, std::set<std::string>* fields) const {
  // The set comes out sorted by name, not in column order; for the order use Record(id)->fields.
  fields->clear();
  const wklImpRecordDef* record = Record(id);
  if (!record) return 1;
  for (const wklImpField& f : record->fields) fields->insert(f.name);
  return 0;
}

short wklImpTemplate::wklImpAddGroup(std::string_view id) {
  if (!Record(id)) return 1;
  group_ids_.insert(std::string(id));
  return 0;
}

short wklImpTemplate::wklImpAddDependency(std::string_view id, std::string_view next) {
  // The end marker is let through as `next` because it is not a record id. As `id` it is refused
  // unless a record has that name.
  if (!Record(id) || (next != WKL_END_GROUP && !Record(next))) return 1;
  follows_[std::string(id)].insert(std::string(next));
  return 0;
}

short wklImpTemplate::wklImpAddUsageNote(std::string_view id, std::string_view field, std::string_view text) {
  for (wklImpRecordDef& r : records_) {
    if (r.id != id) continue;
    for (wklImpField& f : r.fields)
      if (f.name == field) {
        // Replaces an earlier note for the same field.
        f.note = text;
        return 0;
      }
  }
  return 1;
}

short wklImpTemplate::wklImpTemplateDescription(const std::filesystem::path& path, std::string* text) {
  return read_key(path, "description", text);
}

short wklImpTemplate::wklImpTemplateVersion(const std::filesystem::path& path, std::string* text) {
  return read_key(path, "version", text);
}

short wklImpTemplate::wklImpPrintImportFormat(short printer, std::string_view description,
                                              std::string_view version) const {
  auto line = [&](const std::string& text) { xp_wr_line(printer, 1, text.c_str(), 0); };
  // Indexed by the value of wklImpDateOrder, so the texts must stay in the order of its
  // enumerators.
  const char* orders[] = {"year-month-day", "month-day-year", "day-month-year"};
  line(fmt::format("Description: {}", description));
  line(fmt::format("Version:     {}", version));
  line(fmt::format("Encoding: {}   Delimiter: {}   Quote: {}   Dates: {}", latin1_ ? "ISO-8859-1" : "UTF-8",
                   delimiter_ == '\t' ? std::string("tab") : std::string(1, delimiter_),
                   quote_ < 0 ? std::string("none") : std::string(1, char(quote_)),
                   orders[static_cast<int>(date_order_)]));
  for (const wklImpRecordDef& r : records_) {
    xp_wr_line(printer, 1, nullptr, 0);
    line(fmt::format("Record ID \"{}\": {} (file {}, record type {})", r.id, r.record_name, r.file_code, r.record_type));
    line(fmt::format("{:>5}  {:<8}  {:<12}  {:>5}  {}", "Pos", "Field", "Type", "Width", "Description"));
    line(fmt::format("{:>5}  {:<8}  {:<12}  {:>5}  {}", 1, "", "record id", r.id.size(), "\"" + r.id + "\""));
    // The record id takes position 1, so the pre-increment below gives the first field position 2.
    int position = 1;
    for (const wklImpField& f : r.fields) {
      std::string width = f.length > 0 ? std::to_string(f.length) : "";
      // Currency is shown with two decimals whatever the dictionary says: length 12 prints as
      // "12.2". A number of length 12 with 3 decimals prints as "12.3", and one without decimals
      // as "12".
      if (f.decimals > 0 || f.type == xio::FieldType::Currency)
        width = fmt::format("{}.{}", width, f.type == xio::FieldType::Currency ? 2 : f.decimals);
      line(fmt::format("{:>5}  {:<8}  {:<12}  {:>5}  {}", ++position, f.name, type_name(f.type), width, f.description));
      if (!f.note.empty()) line(fmt::format("{:>5}  {:<8}  {}", "", "", f.note));
    }
  }
  return xp_status(printer);
}

// The pointer leads into records_, so loading the template again invalidates it.
const wklImpRecordDef* wklImpTemplate::Record(std::string_view id) const {
  for (const wklImpRecordDef& r : records_)
    if (r.id == id) return &r;
  return nullptr;
}

bool wklImpTemplate::StartsGroup(std::string_view id) const {
  return group_ids_.empty() || group_ids_.count(std::string(id)) > 0;
}

std::vector<std::string> wklImpTemplate::GroupIds() const {
  std::vector<std::string> ids(group_ids_.begin(), group_ids_.end());
  // Without group ids this gives all record ids in template order; with them, the group ids in
  // sorted order.
  if (ids.empty())
    for (const wklImpRecordDef& r : records_) ids.push_back(r.id);
  return ids;
}

bool wklImpTemplate::MayFollow(std::string_view id, std::string_view next) const {
  // Without group ids each record stands alone, so dependencies that were added have no effect
  // until a group id exists.
  if (group_ids_.empty()) return false;
  const auto rules = follows_.find(id);
  return rules != follows_.end() && rules->second.count(std::string(next)) > 0;
}

std::filesystem::path wklImpTemplatePath(std::string_view file_name) {
  const std::filesystem::path folder = qvPath::ApplicationData("Accounting/Template/");
  const std::filesystem::path path = folder / file_name;
  std::error_code ec;
  // An existing file in the user's folder wins, so a shipped template does not overwrite the
  // user's changes.
  if (std::filesystem::exists(path, ec)) return path;
  const std::filesystem::path shipped = x_resource_path("templates") / file_name;
  // Returns the missing path rather than an empty one, so that the load that follows can name it
  // in its message.
  if (!std::filesystem::exists(shipped, ec)) return path;
  std::filesystem::create_directories(folder, ec);
  // Copied under another name first, so that a half-written copy never stands as the template.
  const std::filesystem::path part = folder / (std::string(file_name) + ".part");
  if (!ec && std::filesystem::copy_file(shipped, part, std::filesystem::copy_options::overwrite_existing, ec))
    std::filesystem::rename(part, path, ec);
  // Reached with an error when the folder, the copy or the rename failed. The final check looks at
  // the disk again, because remove has overwritten ec by then.
  if (ec) std::filesystem::remove(part, ec);
  return std::filesystem::exists(path, ec) ? path : std::filesystem::path();
}
