// The importer: reads a delimited text file group by group through a template (template.h),
// hands each record to the caller as a typed cursor, and copies rejected groups byte for byte to
// a reject file.
//
// Nothing in the file is trusted: a record is read into a buffer of at most
// WKL_IMP_MAX_RECORD_BYTES (a longer one is skipped to its line end and rejected), a group holds
// at most WKL_IMP_MAX_GROUP_RECORDS records, and each value is checked against its field's type
// and width before the caller sees it. A quoted value may hold the delimiter, the quote doubled and
// line breaks; a record whose quote is never closed ends at the buffer's limit or before a line
// that opens a group, so that it takes no good group with it.
//
// Groups: a record whose id starts a group (wklImpAddGroup) opens a new group, every other record
// belongs to the group before it, so a group is rejected or read whole. A group read from the
// file is one range of its bytes; a rejected group is copied from the file itself, so the reject
// file holds what the file held (a byte-order mark at the start of the file is not part of a
// group; a last line without a line end gets one).
//
// The reject file is written unnamed in its folder and takes its name only in
// wklImpTimeStampAndCloseFile: a run that ends before leaves no reject file behind.
//
// States of an importer:
//   New    --wklImpFileNames ok--> Open     --wklImportNextGroup 2--> AtEnd
//   Open/AtEnd --wklImpTimeStampAndCloseFile--> Closed   (any state --destructor--> gone, no reject file)
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/value.h"
#include "platform/import/template.h"

inline constexpr size_t WKL_IMP_MAX_RECORD_BYTES = 8192;
inline constexpr int WKL_IMP_MAX_GROUP_RECORDS = 10000;

// Error codes of a group (wklImport::ErrorCode), one per kind of malformed input.
enum : short {
  WKL_IMP_OK = 0,
  WKL_IMP_TOO_LONG = 1,          // a record longer than the buffer
  WKL_IMP_CONTROL_BYTE = 2,      // a NUL or other control byte
  WKL_IMP_BAD_ENCODING = 3,      // bytes that are not text of the template's encoding
  WKL_IMP_OPEN_QUOTE = 4,        // a quote never closed
  WKL_IMP_FILE_UNREADABLE = 5,   // the import file cannot be opened (wklImpFileNames)
  WKL_IMP_UNKNOWN_ID = 6,        // a record id the template does not define
  WKL_IMP_TOO_MANY_FIELDS = 7,
  WKL_IMP_TOO_FEW_FIELDS = 8,
  WKL_IMP_TEXT_TOO_LONG = 9,     // a text longer than its field
  WKL_IMP_NOT_A_NUMBER = 10,
  WKL_IMP_TOO_MANY_DECIMALS = 11,
  WKL_IMP_NUMBER_TOO_LARGE = 12,  // beyond what the field holds
  WKL_IMP_BAD_DATE = 13,
  WKL_IMP_OUT_OF_ORDER = 14,      // a record that cannot start a group or follow the one before
  WKL_IMP_REJECT_UNWRITABLE = 15, // the reject file cannot be made or written
  WKL_IMP_INCOMPLETE_GROUP = 16,  // the group ends after a record that cannot end it
  WKL_IMP_BAD_YES_NO = 17,
  WKL_IMP_READ_FAILED = 18,       // the import file failed while being read
  WKL_IMP_REFUSED = 19,           // the record callback refused the record (its message stands)
  WKL_IMP_STRAY_QUOTE = 20,       // a quote inside an unquoted value, or text after a closing quote
  WKL_IMP_GROUP_TOO_LARGE = 21,   // more than WKL_IMP_MAX_GROUP_RECORDS records
};

// One record of the file as the callback sees it: its id, where it stands, and its values typed by
// the template's fields (text in alpha, amounts in whole cents, numbers, dates).
class wklImpCursor {
 public:
  const std::string& FormatId() const { return def_->id; }
  const wklImpRecordDef& Definition() const { return *def_; }
  long StartLine() const { return line_; }
  // Whether the template gives the field.
  bool Has(std::string_view field) const { return index(field) >= 0; }
  // Whether the field was left empty in the file (or is not given).
  bool IsEmpty(std::string_view field) const;
  // The field's value; a field the template does not give is empty (cleared, X_VALUE_NULL).
  x_value_def Get(std::string_view field) const;
  std::string Text(std::string_view field) const;
  double Number(std::string_view field) const { return Get(field).number; }
  x_date_type Date(std::string_view field) const { return Get(field).date; }

 private:
  friend class wklImport;
  struct Value {
    std::string text;
    double number = 0;
    x_date_type date{};
    bool empty = true;
  };
  int index(std::string_view field) const;

  const wklImpRecordDef* def_ = nullptr;
  long line_ = 0;
  std::vector<Value> values_;
};

// Answers true to accept the record; false with the reason in *error rejects its group.
using wklImpRecordCallback = std::function<bool(const wklImpCursor& record, std::string* error)>;

class wklImport {
 public:
  explicit wklImport(const wklImpTemplate& tpl);
  ~wklImport();
  wklImport(const wklImport&) = delete;
  wklImport& operator=(const wklImport&) = delete;

  // Opens the import file for reading and makes the reject file (unnamed until the close). The
  // reject file may not be the import file, and an existing reject file is replaced only with
  // replace_existing. 0, or an error code (5, 15) and the reason in *error; nothing is read.
  short wklImpFileNames(const std::filesystem::path& import_file, const std::filesystem::path& reject_file,
                        bool replace_existing, std::string* error);
  void wklImpSetRecordCallback(wklImpRecordCallback callback) { callback_ = std::move(callback); }

  // Reads the next group, calling the callback for each record until one fails. 0 the group was
  // read, 1 it is in error (ErrorCode, ErrorText, ErrorLine), 2 no group is left.
  short wklImportNextGroup();
  short ErrorCode() const { return error_code_; }
  const std::string& ErrorText() const { return error_text_; }
  // The line in the import file of the record in error (of the group's last record for an
  // incomplete group).
  long ErrorLine() const { return error_line_; }
  long GroupStartLine() const { return group_first_line_; }
  int GroupRecords() const { return group_records_; }

  // Copies the last group read to the reject file; answers the line of the reject file it starts
  // on, 0 when the copy failed (ErrorText tells why).
  long wklGroupToRejectFile();
  // How much of the file has been read, 0 to 100.
  short wklImpPercentDone() const;

  // Ends the run: closes the import file and gives the reject file its name. With rename_import the
  // import file is renamed with the time stamp and suffix appended ("name.20260401-093000suffix"),
  // so that it is not imported twice; with remove_empty_reject a reject file without groups is
  // not left. 0, or 15 with the reason in ErrorText when the reject file could not take its name.
  short wklImpTimeStampAndCloseFile(short rename_import, short remove_empty_reject, std::string_view suffix);

 private:
  struct Raw;
  bool read_record(Raw* raw);
  int next_byte();
  int peek_byte();
  bool opens_group_next();
  bool parse(Raw& raw, wklImpCursor* cursor, short* code, std::string* why) const;
  void take(Raw& raw, std::string* previous_id);
  void fail(short code, std::string text, long line);

  const wklImpTemplate& template_;
  wklImpRecordCallback callback_;
  std::filesystem::path import_path_, reject_path_;
  int import_fd_ = -1;
  int reject_fd_ = -1;
  std::filesystem::path reject_temp_;  // named temporary where the file system has no unnamed files
  off_t size_ = 0;
  // Read buffer over the import file.
  std::vector<char> buffer_;
  size_t buffer_at_ = 0, buffer_end_ = 0;
  off_t offset_ = 0;  // of the next byte
  long line_ = 1;     // of the next byte
  bool read_failed_ = false;
  std::unique_ptr<Raw> ahead_;  // a record read ahead: it starts the next group

  off_t group_begin_ = 0, group_end_ = 0;
  long group_first_line_ = 0;
  int group_records_ = 0;
  long reject_lines_ = 0;
  bool reject_has_groups_ = false;
  short error_code_ = 0;
  std::string error_text_;
  long error_line_ = 0;
  bool closed_ = false;
};
