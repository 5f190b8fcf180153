/*
 * Cuts a delimited text file into records and groups, checks and types each value, and keeps byte
 * ranges so that a rejected group can be copied unchanged. The order of calls is wklImpFileNames,
 * then wklImportNextGroup until it answers 2, with wklGroupToRejectFile after a group to be
 * rejected, and last wklImpTimeStampAndCloseFile. For a group, read_record takes raw records from
 * the buffer, and take sends each through parse, the order check and the callback, while fail
 * keeps the first fault. The shared offset_ counts consumed bytes and gives the group its range.
 * The record that ends a group waits in ahead_ for the next call.
 */
#include "platform/import/importer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/base/date.h"
#include "platform/base/money.h"

namespace {

// Sizes both the read buffer and the copy buffer. The read buffer must hold at least a group id
// and its delimiter, because opens_group_next gathers them there.
constexpr size_t kReadChunk = 64 * 1024;
constexpr size_t kShownValue = 30;  // bytes of a bad value quoted in a message

// Strips spaces and tabs only, so line breaks and control bytes stay for the later checks to see.
// A text of nothing but blanks becomes empty, which is how read_record recognizes a blank line.
std::string trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

std::string latin1_to_utf8(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough: 0xE9
      // becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string shown(std::string_view value) {
  if (value.size() <= kShownValue) return std::string(value);
  // The loop steps back while the first byte left out is a continuation byte. With a two-byte
  // character at bytes 29 and 30, the cut moves from 30 to 29 and the whole character is dropped.
  size_t cut = kShownValue;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  return std::string(value.substr(0, cut)) + "...";
}

// An empty text is not a number here, so the callers refuse "5.", ".5" and a date with a missing
// part without tests of their own.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A write may take only part of the data, so the loop goes on from where it stopped. An
// interrupted call is repeated; a write of nothing counts as failure, since repeating it might
// never end.
bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Uses local time, and yields 15 characters with the largest unit first, so that names sort by
// time within a year and across years.
std::string time_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

// One record as read from the file: its byte range and lines, and its bytes (quotes kept, the
// line end and the CR before it dropped) up to the buffer's limit.
struct wklImport::Raw {
  // The range is half open: end is the offset of the first byte after the record, its line end
  // included.
  off_t begin = 0, end = 0;
  long line = 0;
  std::string bytes;
  bool too_long = false;
  bool open_quote = false;

  // The record id as far as it can be told, for grouping even a broken record.
  std::string lead_id(char delimiter, int quote) const {
    // Works on the raw bytes without parse, so a record with an open quote or a bad value still
    // shows its id. Without a delimiter find gives npos and the whole record is taken as the id.
    std::string id = bytes.substr(0, bytes.find(delimiter));
    if (quote >= 0 && id.size() >= 2 && id.front() == char(quote) && id.back() == char(quote))
      id = id.substr(1, id.size() - 2);
    return trim_blanks(id);
  }
};

bool wklImpCursor::IsEmpty(std::string_view field) const {
  const int i = index(field);
  return i < 0 || values_[i].empty;
}

x_value_def wklImpCursor::Get(std::string_view field) const {
  x_value_def v;
  x_clear_value(v);
  const int i = index(field);
  if (i < 0 || values_[i].empty) {
    // A field that is unknown and one left empty look the same to the caller; Has tells them
    // apart.
    v.flags = X_VALUE_NULL;
    return v;
  }
  x_set_alpha(v, values_[i].text);
  v.number = values_[i].number;
  v.date = values_[i].date;
  return v;
}

std::string wklImpCursor::Text(std::string_view field) const {
  const int i = index(field);
  return i < 0 ? std::string() : values_[i].text;
}

// The position found here serves values_ as well, because parse fills values_ in the order of the
// definition's fields. Callers must test for -1 before using it.
int wklImpCursor::index(std::string_view field) const {
  for (size_t i = 0; i < def_->fields.size(); ++i)
    if (def_->fields[i].name == field) return static_cast<int>(i);
  return -1;
}

// Only a reference to the template is kept, so the template must outlive the importer.
wklImport::wklImport(const wklImpTemplate& tpl) : template_(tpl) {}

wklImport::~wklImport() {
  if (import_fd_ >= 0) ::close(import_fd_);
  if (reject_fd_ >= 0) ::close(reject_fd_);
  // Still set when the named temporary never took its final name: the run ended early, the rename
  // failed, or an empty reject file was not wanted. An unnamed file needs no such step, as it
  // vanishes when its descriptor closes.
  if (!reject_temp_.empty()) {
    std::error_code ec;
    std::filesystem::remove(reject_temp_, ec);
  }
}

short wklImport::wklImpFileNames(const std::filesystem::path& import_file, const std::filesystem::path& reject_file,
                                 bool replace_existing, std::string* error) {
  import_path_ = import_file;
  reject_path_ = reject_file;
  struct stat in{}, out{};
  import_fd_ = ::open(import_file.c_str(), O_RDONLY | O_CLOEXEC);
  if (import_fd_ < 0 || ::fstat(import_fd_, &in) != 0 || !S_ISREG(in.st_mode)) {
    *error = fmt::format("The import file {} cannot be read: {}.", import_file.string(),
                         import_fd_ < 0 ? std::strerror(errno) : "it is not a file");
    return WKL_IMP_FILE_UNREADABLE;
  }
  size_ = in.st_size;
  if (reject_file.empty() || reject_file.filename().empty()) {
    *error = "No reject file is given.";
    return WKL_IMP_REJECT_UNWRITABLE;
  }
  if (::stat(reject_file.c_str(), &out) == 0) {
    // Device and inode identify the file itself, so another spelling of the path or a link to the
    // import file is caught too.
    if (out.st_dev == in.st_dev && out.st_ino == in.st_ino) {
      *error = "The reject file cannot be the import file.";
      return WKL_IMP_REJECT_UNWRITABLE;
    }
    // replace_existing covers regular files only; a folder or device at that path is refused
    // either way.
    if (!S_ISREG(out.st_mode) || !replace_existing) {
      *error = fmt::format("The reject file {} exists already.", reject_file.string());
      return WKL_IMP_REJECT_UNWRITABLE;
    }
  }
  // The file is made in the target's own folder because the rename at the close works only within
  // one file system.
  const std::filesystem::path folder = reject_file.has_parent_path() ? reject_file.parent_path() : ".";
  reject_fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (reject_fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // No unnamed files on this file system: a hidden named one, removed unless it takes its name.
    std::string name = (folder / ("." + reject_file.filename().string() + ".XXXXXX")).string();
    reject_fd_ = ::mkstemp(name.data());
    // mkstemp has replaced the X characters in name by now, so this is the real path to rename or
    // remove later.
    if (reject_fd_ >= 0) reject_temp_ = name;
  }
  if (reject_fd_ < 0) {
    *error = fmt::format("The reject file cannot be written in {}: {}.", folder.string(), std::strerror(errno));
    return WKL_IMP_REJECT_UNWRITABLE;
  }
  buffer_.resize(kReadChunk);
  char mark[3];
  // pread leaves the file position alone, so when there is no mark the first read still begins at
  // byte 0.
  if (!template_.Latin1() && ::pread(import_fd_, mark, 3, 0) == 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0) {
    ::lseek(import_fd_, 3, SEEK_SET);  // the byte-order mark belongs to no group
    // Must agree with the seek: group ranges are taken from offset_ and later used as positions in
    // the file.
    offset_ = 3;
  }
  return 0;
}

// Answers the next byte as 0 to 255, or -1 at the end of the file or on a read failure;
// read_failed_ tells the two apart. Once set, that flag stops all further reading.
int wklImport::next_byte() {
  if (buffer_at_ == buffer_end_) {
    if (import_fd_ < 0 || read_failed_) return -1;
    ssize_t n;
    do n = ::read(import_fd_, buffer_.data(), buffer_.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) read_failed_ = true;
    if (n <= 0) return -1;
    buffer_at_ = 0;
    buffer_end_ = static_cast<size_t>(n);
  }
  ++offset_;
  // The cast to unsigned keeps byte 0xFF at 255 instead of turning it into -1, the end mark.
  return static_cast<unsigned char>(buffer_[buffer_at_++]);
}

int wklImport::peek_byte() {
  const int c = next_byte();
  if (c >= 0) {
    // Stepping back by one is possible even after a refill, because next_byte has just moved
    // buffer_at_ past the byte it returned.
    --buffer_at_;
    --offset_;
  }
  return c;
}

// Whether the bytes after the read position begin a record of a group id.
bool wklImport::opens_group_next() {
  for (const std::string& id : template_.GroupIds()) {
    // The delimiter is part of the match, so that with the id "H" a line "H,1" opens a group but
    // "HX,1" does not.
    const size_t need = id.size() + 1;
    if (buffer_end_ - buffer_at_ < need) {  // bring the next bytes into the buffer
      // Moves the unread bytes to the front to make room behind them. offset_ stays as it is,
      // because nothing is consumed here.
      std::memmove(buffer_.data(), buffer_.data() + buffer_at_, buffer_end_ - buffer_at_);
      buffer_end_ -= buffer_at_;
      buffer_at_ = 0;
      while (buffer_end_ < need && !read_failed_) {
        const ssize_t n = ::read(import_fd_, buffer_.data() + buffer_end_, buffer_.size() - buffer_end_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) read_failed_ = true;
        if (n <= 0) break;
        buffer_end_ += static_cast<size_t>(n);
      }
    }
    // The length is tested again because the file may have ended before enough bytes came in.
    if (buffer_end_ - buffer_at_ >= need && std::memcmp(buffer_.data() + buffer_at_, id.data(), id.size()) == 0 &&
        buffer_[buffer_at_ + id.size()] == template_.Delimiter())
      return true;
  }
  return false;
}

// Reads up to a line end outside quotes and answers false only when no byte is left. A read
// failure in mid-record still yields the part read, so wklImportNextGroup tests read_failed_ after
// its loop.
bool wklImport::read_record(Raw* raw) {
  const char delimiter = template_.Delimiter();
  const int quote = template_.Quote();
  for (;;) {
    *raw = Raw();
    raw->begin = offset_;
    raw->line = line_;
    bool in_quote = false, field_start = true, any = false;
    for (;;) {
      const int c = next_byte();
      if (c < 0) break;
      any = true;
      if (c == '\n') {
        ++line_;
        // A line end inside quotes normally belongs to the value. It ends the record if the record
        // is already too long, or if the next line opens a group: then the quote was never closed,
        // and reading on would swallow that group.
        if (!in_quote || raw->too_long || opens_group_next()) break;
        if (!raw->too_long) raw->bytes += '\n';
        continue;
      }
      // Only a CR directly before a line feed is dropped, inside quotes as well; a lone CR is kept
      // and refused later as a control byte.
      if (c == '\r' && peek_byte() == '\n') continue;
      // Past the limit the bytes are still consumed but no longer stored, so memory stays bounded
      // while the range and line count remain right.
      if (raw->bytes.size() >= WKL_IMP_MAX_RECORD_BYTES) raw->too_long = true;
      if (!raw->too_long) raw->bytes += static_cast<char>(c);
      if (quote >= 0 && c == quote) {
        // A doubled quote is consumed as a pair and leaves in_quote on. Both characters are
        // stored, since parse does the undoubling.
        if (in_quote && peek_byte() == quote) {
          next_byte();
          if (!raw->too_long) raw->bytes += static_cast<char>(c);
        } else if (in_quote) {
          in_quote = false;
        } else if (field_start) {
          in_quote = true;
        }
      }
      // True only right after a delimiter outside quotes, so a quote in the middle of a value does
      // not switch to quoted reading.
      field_start = !in_quote && c == static_cast<unsigned char>(delimiter);
    }
    raw->end = offset_;
    raw->open_quote = in_quote && !raw->too_long;
    if (!any) return false;
    if (raw->too_long || !trim_blanks(raw->bytes).empty()) return true;
    // A blank line stays in the byte range of the group before it, but is no record.
  }
}

// Answers false with a code and reason at the first fault. The cursor may be partly filled by
// then, so it is usable only after true.
bool wklImport::parse(Raw& raw, wklImpCursor* cursor, short* code, std::string* why) const {
  auto bad = [&](short c, std::string text) {
    *code = c;
    *why = std::move(text);
    return false;
  };
  // Tested first because the stored bytes were cut at the limit, perhaps inside a character or a
  // quote, and the tests below would then name the wrong fault.
  if (raw.too_long)
    return bad(WKL_IMP_TOO_LONG, fmt::format("The record is longer than {} bytes.", WKL_IMP_MAX_RECORD_BYTES));
  if (!template_.Latin1() && !x_valid_utf8(raw.bytes)) return bad(WKL_IMP_BAD_ENCODING, "The record is not UTF-8 text.");
  if (raw.open_quote) return bad(WKL_IMP_OPEN_QUOTE, "A quote is not closed.");

  // Split into values: a quoted value keeps delimiters and line breaks, "" stands for a quote.
  const char delimiter = template_.Delimiter();
  const int quote = template_.Quote();
  std::vector<std::string> values;
  std::vector<bool> quoted;
  const std::string& s = raw.bytes;
  size_t i = 0;
  for (;;) {
    std::string value;
    bool was_quoted = false;
    size_t lead = i;
    while (lead < s.size() && (s[lead] == ' ' || (s[lead] == '\t' && delimiter != '\t'))) ++lead;
    if (quote >= 0 && lead < s.size() && s[lead] == char(quote)) {
      was_quoted = true;
      i = lead + 1;
      for (;;) {
        if (i >= s.size()) return bad(WKL_IMP_OPEN_QUOTE, "A quote is not closed.");
        if (s[i] == char(quote)) {
          if (i + 1 < s.size() && s[i + 1] == char(quote)) {
            value += char(quote);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += s[i++];
      }
      while (i < s.size() && (s[i] == ' ' || (s[i] == '\t' && delimiter != '\t'))) ++i;
      // After a closing quote and blanks only a delimiter or the end may follow: "a" ,b is
      // accepted, "a"x is not.
      if (i < s.size() && s[i] != delimiter)
        return bad(WKL_IMP_STRAY_QUOTE, fmt::format("Value {} has text after its closing quote.", values.size() + 1));
    } else {
      const size_t end = s.find(delimiter, i);
      value = s.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end == std::string::npos ? s.size() : end;
      if (quote >= 0 && value.find(char(quote)) != std::string::npos)
        return bad(WKL_IMP_STRAY_QUOTE, fmt::format("Value {} holds a quote but is not quoted.", values.size() + 1));
      if (value.find('\n') != std::string::npos)
        return bad(WKL_IMP_CONTROL_BYTE, "A line break stands outside quotes.");
      // Only unquoted values are trimmed; blanks inside quotes are data and stay.
      value = trim_blanks(value);
    }
    values.push_back(template_.Latin1() ? latin1_to_utf8(value) : value);
    quoted.push_back(was_quoted);
    // The end is tested before the delimiter is stepped over, so a trailing delimiter yields one
    // more, empty value: "H,a," gives three values, the last one empty.
    if (i >= s.size()) break;
    ++i;  // the delimiter
  }

  // A control byte is refused naming the value that holds it: a NUL would cut a text where it
  // stands, losing what follows.
  const auto control_byte = [&](const std::string& value, const std::string& where) {
    for (size_t at = 0; at < value.size(); ++at) {
      const auto c = static_cast<unsigned char>(value[at]);
      if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
        return bad(WKL_IMP_CONTROL_BYTE,
                   fmt::format("{} holds the control byte 0x{:02X} at character {}.", where, c, at + 1));
    }
    return true;
  };
  if (!control_byte(values[0], "The record id")) return false;
  const wklImpRecordDef* def = template_.Record(values[0]);
  if (!def) return bad(WKL_IMP_UNKNOWN_ID, fmt::format("The record id \"{}\" is not in the template.", shown(values[0])));
  // The id is counted too: a definition with 3 fields expects 4 values. The messages take it off
  // again.
  const size_t expected = def->fields.size() + 1;
  if (values.size() > expected)
    return bad(WKL_IMP_TOO_MANY_FIELDS, fmt::format("Record \"{}\" has {} fields, the template {}.", def->id,
                                                    values.size() - 1, expected - 1));
  if (values.size() < expected)
    return bad(WKL_IMP_TOO_FEW_FIELDS, fmt::format("Record \"{}\" has {} fields, the template {}.", def->id,
                                                   values.size() - 1, expected - 1));

  cursor->def_ = def;
  cursor->line_ = raw.line;
  cursor->values_.assign(def->fields.size(), {});
  for (size_t f = 0; f < def->fields.size(); ++f) {
    const wklImpField& field = def->fields[f];
    const std::string& text = values[f + 1];
    wklImpCursor::Value& v = cursor->values_[f];
    v.text = text;
    v.empty = text.empty();
    // An empty value passes for every type and keeps the number and date at their defaults. The
    // cases below can therefore rely on at least one character, as text[0] does.
    if (v.empty) continue;
    // The number shown is the position in the record with the id as 1, so the first field is field
    // 2.
    const std::string where = fmt::format("Field {} ({})", f + 2, field.name);
    if (!control_byte(text, where)) return false;
    switch (field.type) {
      case xio::FieldType::Alpha:
      case xio::FieldType::Text:
        // The width is measured in UTF-8 bytes, after any conversion: ten accented Latin-1 letters
        // count as 20.
        if (text.size() > static_cast<size_t>(field.length))
          return bad(WKL_IMP_TEXT_TOO_LONG,
                     fmt::format("{}: \"{}\" is longer than {} characters.", where, shown(text), field.length));
        break;
      case xio::FieldType::Bool: {
        std::string word;
        for (char c : text) word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (word == "Y" || word == "YES" || word == "T" || word == "TRUE" || word == "1") v.number = 1;
        else if (word == "N" || word == "NO" || word == "F" || word == "FALSE" || word == "0") v.number = 0;
        else return bad(WKL_IMP_BAD_YES_NO, fmt::format("{}: \"{}\" is not Y or N.", where, shown(text)));
        break;
      }
      case xio::FieldType::Date: {
        std::vector<std::string> parts;
        size_t from = 0;
        for (;;) {
          const size_t at = text.find_first_of("-/.", from);
          parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
          if (at == std::string::npos) break;
          from = at + 1;
        }
        const int y = template_.DateOrder() == wklImpDateOrder::YMD ? 0 : 2;
        const int m = template_.DateOrder() == wklImpDateOrder::DMY ? 1 : y == 0 ? 1 : 0;
        // The three positions 0, 1 and 2 add up to 3, so the day takes what is left. For DMY the
        // year is 2 and the month 1, which leaves 0.
        const int d = 3 - y - m;
        // The size limits also protect the conversion below: at most four digits can neither make
        // stoi throw nor overflow a short. xd_valid_date then judges the date itself.
        const bool shaped = parts.size() == 3 && all_digits(parts[0]) && all_digits(parts[1]) && all_digits(parts[2]) &&
                            parts[y].size() == 4 && parts[m].size() <= 2 && parts[d].size() <= 2;
        if (shaped) v.date = {short(std::stoi(parts[y])), short(std::stoi(parts[m])), short(std::stoi(parts[d]))};
        if (!shaped || !xd_valid_date(v.date))
          return bad(WKL_IMP_BAD_DATE, fmt::format("{}: \"{}\" is not a date.", where, shown(text)));
        break;
      }
      default: {  // numbers: [-]digits[.digits]
        const int decimals = field.type == xio::FieldType::Currency ? 2
                             : field.type == xio::FieldType::Number ? field.decimals
                                                                    : 0;
        const bool negative = text[0] == '-';
        const std::string body = text.substr(negative ? 1 : 0);
        const size_t point = body.find('.');
        const std::string whole = body.substr(0, point);
        const std::string fraction = point == std::string::npos ? "" : body.substr(point + 1);
        if (!all_digits(whole) || (point != std::string::npos && !all_digits(fraction)))
          return bad(WKL_IMP_NOT_A_NUMBER, fmt::format("{}: \"{}\" is not a number.", where, shown(text)));
        if (fraction.size() > static_cast<size_t>(decimals))
          return bad(WKL_IMP_TOO_MANY_DECIMALS,
                     fmt::format("{}: \"{}\" has more than {} decimals.", where, shown(text), decimals));
        // Leading zeros do not count towards the size: "000123" has 3 digits and "0" has none.
        const size_t digits = whole.find_first_not_of('0') == std::string::npos ? 0 : whole.size() - whole.find_first_not_of('0');
        // Up to 15 digits in all, the scaled integer fits a long long and a double holds it
        // exactly. An amount of 13 whole digits plus 2 decimals just passes.
        bool fits = digits + decimals <= 15;
        if (fits) {
          long long units = whole.empty() ? 0 : std::stoll(whole);
          // Missing decimals are filled with zeros. For the amount "-12.5", 12 becomes 125, then
          // 1250, and the sign makes it -1250 cents.
          for (int k = 0; k < decimals; ++k) units = units * 10 + (k < int(fraction.size()) ? fraction[k] - '0' : 0);
          if (negative) units = -units;
          if (field.type == xio::FieldType::Currency) {
            v.number = static_cast<double>(units);  // whole cents
            fits = std::abs(v.number) <= ZC_MAX_CENTS;
          } else if (field.type == xio::FieldType::Number) {
            v.number = static_cast<double>(units);
            // Undoes the scaling: with 3 decimals "1.25" was read as 1250 and comes back as 125,
            // 12.5, 1.25.
            for (int k = 0; k < decimals; ++k) v.number /= 10;
          } else {
            v.number = static_cast<double>(units);
            // A choice is carried as a short; which choices mean something is the caller's to judge.
            const xio::FieldType carried = field.type == xio::FieldType::Choice ? xio::FieldType::Short : field.type;
            fits = xio::fits_integer(carried, v.number);
          }
        }
        if (!fits) return bad(WKL_IMP_NUMBER_TOO_LARGE, fmt::format("{}: \"{}\" is beyond the field.", where, shown(text)));
        break;
      }
    }
  }
  return true;
}

void wklImport::fail(short code, std::string text, long line) {
  if (error_code_) return;  // the first fault of a group is its reason
  error_code_ = code;
  error_text_ = std::move(text);
  error_line_ = line;
}

// Runs one record through the limit, parse, the order check and the callback, in that order, so
// the callback sees only records that passed the rest. previous_id is empty for the first record
// of a group.
void wklImport::take(Raw& raw, std::string* previous_id) {
  ++group_records_;
  // After a fault the rest of the group is still counted but neither parsed nor shown to the
  // callback.
  if (error_code_) return;
  if (group_records_ > WKL_IMP_MAX_GROUP_RECORDS)
    return fail(WKL_IMP_GROUP_TOO_LARGE, fmt::format("The group has more than {} records.", WKL_IMP_MAX_GROUP_RECORDS),
                raw.line);
  wklImpCursor cursor;
  short code = 0;
  std::string why;
  if (!parse(raw, &cursor, &code, &why)) return fail(code, why, raw.line);
  const std::string& id = cursor.FormatId();
  if (previous_id->empty() && !template_.StartsGroup(id))
    return fail(WKL_IMP_OUT_OF_ORDER, fmt::format("Record \"{}\" cannot start a group.", id), raw.line);
  if (!previous_id->empty() && !template_.MayFollow(*previous_id, id))
    return fail(WKL_IMP_OUT_OF_ORDER, fmt::format("Record \"{}\" cannot follow record \"{}\".", id, *previous_id),
                raw.line);
  *previous_id = id;
  std::string refusal;
  // The cursor is local to this call, so a callback must copy what it wants to keep. Without a
  // callback the records are only checked.
  if (callback_ && !callback_(cursor, &refusal)) fail(WKL_IMP_REFUSED, refusal, raw.line);
}

short wklImport::wklImportNextGroup() {
  error_code_ = 0;
  error_text_.clear();
  error_line_ = 0;
  group_records_ = 0;
  if (import_fd_ < 0 || closed_) return 2;
  Raw first;
  if (ahead_) {
    first = std::move(*ahead_);
    ahead_.reset();
  } else if (!read_record(&first)) {
    // An empty range at the read position leaves nothing to copy and lets wklImpPercentDone reach
    // 100 at the end of the file.
    group_begin_ = group_end_ = offset_;
    if (!read_failed_) return 2;
    fail(WKL_IMP_READ_FAILED, fmt::format("The import file failed while being read: {}.", std::strerror(errno)), line_);
    return 1;
  }
  group_begin_ = first.begin;
  group_first_line_ = first.line;
  std::string previous_id;
  long last_line = first.line;
  take(first, &previous_id);
  // Reads on even after a fault, because the whole group must be consumed for its range to be
  // complete and the next call to start at the next group.
  for (Raw raw; read_record(&raw);) {
    // A record the template does not know belongs to no group: it is a group of its own, rejected
    // for itself, so that the group before it is judged by its own records.
    const std::string id = raw.lead_id(template_.Delimiter(), template_.Quote());
    if (template_.StartsGroup(id) || !template_.Record(id)) {
      ahead_ = std::make_unique<Raw>(std::move(raw));
      break;
    }
    last_line = raw.line;
    take(raw, &previous_id);
  }
  // With a record held ahead, offset_ already stands behind that record, so the group must end
  // where the record begins.
  group_end_ = ahead_ ? ahead_->begin : offset_;
  if (read_failed_)
    fail(WKL_IMP_READ_FAILED, fmt::format("The import file failed while being read: {}.", std::strerror(errno)), line_);
  // The end of a group is checked as if a closing record followed. A group already in error is not
  // tested, as its previous_id stops at the last record that passed.
  if (!error_code_ && template_.Grouped() && !template_.MayFollow(previous_id, WKL_END_GROUP))
    fail(WKL_IMP_INCOMPLETE_GROUP, fmt::format("The group cannot end after record \"{}\".", previous_id), last_line);
  return error_code_ ? 1 : 0;
}

// Uses the range of the last wklImportNextGroup call, so it must run before the next one. A failed
// copy replaces ErrorText, so the group's own reason should be taken first.
long wklImport::wklGroupToRejectFile() {
  if (reject_fd_ < 0) {
    error_text_ = "The reject file is not open.";
    return 0;
  }
  const long first_line = reject_lines_ + 1;
  std::vector<char> chunk(kReadChunk);
  char last = '\n';
  for (off_t at = group_begin_; at < group_end_;) {
    const size_t want = static_cast<size_t>(std::min<off_t>(group_end_ - at, static_cast<off_t>(chunk.size())));
    // Reading by position leaves the file position of the buffered reader untouched, which may
    // already be far beyond this group.
    const ssize_t n = ::pread(import_fd_, chunk.data(), want, at);
    if (n <= 0 || !write_all(reject_fd_, chunk.data(), static_cast<size_t>(n))) {
      error_text_ = fmt::format("The group could not be copied to the reject file: {}.", std::strerror(errno));
      return 0;
    }
    for (ssize_t k = 0; k < n; ++k)
      if (chunk[k] == '\n') ++reject_lines_;
    last = chunk[n - 1];
    at += n;
  }
  // Happens when the file ends without a line end; the next group would otherwise continue on the
  // same line.
  if (last != '\n') {
    if (!write_all(reject_fd_, "\n", 1)) {
      error_text_ = fmt::format("The group could not be copied to the reject file: {}.", std::strerror(errno));
      return 0;
    }
    ++reject_lines_;
  }
  reject_has_groups_ = true;
  return first_line;
}

short wklImport::wklImpPercentDone() const {
  if (size_ <= 0) return 100;
  // Measured at the end of the last group, not at the read position: 250 of 1000 bytes gives 25.
  // The cap matters if the file has grown since it was opened.
  return static_cast<short>(std::min<off_t>(100, group_end_ * 100 / size_));
}

short wklImport::wklImpTimeStampAndCloseFile(short rename_import, short remove_empty_reject, std::string_view suffix) {
  // A second call does nothing, so the files are not renamed twice.
  if (closed_) return 0;
  closed_ = true;
  if (import_fd_ >= 0) ::close(import_fd_);
  import_fd_ = -1;
  std::error_code ec;
  if (rename_import && !import_path_.empty()) {
    std::filesystem::path stamped = import_path_;
    stamped += "." + time_stamp() + std::string(suffix);
    std::filesystem::rename(import_path_, stamped, ec);
  }
  if (reject_fd_ < 0) return 0;
  short status = 0;
  if (remove_empty_reject && !reject_has_groups_) {
    ::close(reject_fd_);
  } else if (::fsync(reject_fd_) != 0) {
    status = WKL_IMP_REJECT_UNWRITABLE;
    ::close(reject_fd_);
  } else if (!reject_temp_.empty()) {
    ::close(reject_fd_);
    std::filesystem::rename(reject_temp_, reject_path_, ec);
    // The file now has its final name, so the destructor has nothing left to remove.
    if (!ec) reject_temp_.clear();
    else status = WKL_IMP_REJECT_UNWRITABLE;
  } else {
    // An unnamed file gets a name of its own beside the target, then replaces the target at once.
    const std::filesystem::path named =
        reject_path_.parent_path() / ("." + reject_path_.filename().string() + "." + std::to_string(::getpid()));
    // Clears a leftover of the same name, since linkat fails if the name exists. For that reason
    // too the target is replaced by a rename and not linked directly.
    std::filesystem::remove(named, ec);
    // The unnamed file is reachable only through its open descriptor, so it must not be closed
    // before linkat has given it a name.
    const std::string proc = "/proc/self/fd/" + std::to_string(reject_fd_);
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      status = WKL_IMP_REJECT_UNWRITABLE;
    } else {
      std::filesystem::rename(named, reject_path_, ec);
      if (ec) {
        // This call overwrites ec, so the failure is carried in status.
        std::filesystem::remove(named, ec);
        status = WKL_IMP_REJECT_UNWRITABLE;
      }
    }
    ::close(reject_fd_);
  }
  reject_fd_ = -1;
  if (status) error_text_ = fmt::format("The reject file {} could not be written.", reject_path_.string());
  return status;
}
