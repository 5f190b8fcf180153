// Import templates: how the records of a delimited text file map onto the records of data files.
//
// A template is a text file of "key = value" lines; blank lines and lines starting with '#' are
// comments. Keys, in any order:
//
//   description = Invoices with their distribution lines     shown on the printed format
//   version     = 1                                          shown on the printed format
//   encoding    = UTF-8                                      UTF-8 (the default) or ISO-8859-1
//   delimiter   = ,                                          one byte, or "tab"  (default ",")
//   quote       = "                                          one byte, or "none" (default '"')
//   date order  = YMD                                        YMD (default), MDY or DMY
//   record I    = ARA 2: ACUST, AINV, AINVDAT, AAMT          one line per record id
//
// A record line names the record id that opens each line of that record in the import file
// (the line's first field), the file code and record type the record fills, and the fields that
// follow the id, in order. Field types, widths and decimals come from the data dictionary of the
// file the code is bound to (the file map), so the template never restates them. Dates are
// written with '-', '/' or '.' between year (four digits), month and day in the date order.
// Amounts are written with a point and at most the field's decimals ("1500.00", "-20").
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/dictionary.h"

// The name of the pseudo record that ends a group (wklImpAddDependency).
inline constexpr std::string_view WKL_END_GROUP = "__END_GROUP";

// Binds a file code of the template to an open data file.
struct file_num_map {
  char code[4];  // "ARA"
  short kind;    // which file of the code (1 current)
  short file;    // the open file's number
};

// One field of a template record, typed by its dictionary.
struct wklImpField {
  std::string name;
  short number = 0;  // field number in its file
  xio::FieldType type = xio::FieldType::Alpha;
  short length = 0;
  short decimals = 0;
  std::string description;
  std::string note;  // usage note printed under the field
};

struct wklImpRecordDef {
  std::string id;
  std::string file_code;
  short file = 0;
  short record_type = 0;
  std::string record_name;
  std::vector<wklImpField> fields;
};

enum class wklImpDateOrder { YMD, MDY, DMY };

class wklImpTemplate {
 public:
  // Reads and checks the template against the files of the map. 0 when usable; otherwise 1 and
  // the reason in *error (the line of the template it stands on, when there is one).
  short wklImpTemplateCreate(const std::filesystem::path& path, const std::vector<file_num_map>& map,
                             std::string* error);

  // The record ids that fill a record type of a file. 0, or 1 when the file is not in the map.
  short wklImpWhatGivenIDsExist(short file, short record_type, std::set<std::string>* ids) const;
  // The fields a record id gives. 0, or 1 for an unknown id.
  short wklImpWhatFieldsExist(std::string_view id, std::set<std::string>* fields) const;

  // Group rules. A group starts with a record of a group id; a dependency lets `next` follow `id`
  // inside a group (`next` WKL_END_GROUP: the group may end after `id`). Without any group id
  // every record is a group of its own. 1 for an unknown id.
  short wklImpAddGroup(std::string_view id);
  short wklImpAddDependency(std::string_view id, std::string_view next);
  // A note printed under a field of a record on the format. 1 for an unknown id or field.
  short wklImpAddUsageNote(std::string_view id, std::string_view field, std::string_view text);

  // The description and version lines of a template file, without reading the rest.
  // 0, or 1 when the file cannot be read or has no such line.
  static short wklImpTemplateDescription(const std::filesystem::path& path, std::string* text);
  static short wklImpTemplateVersion(const std::filesystem::path& path, std::string* text);

  // Prints the layout a file must have on a printer (xp_*): settings, then each record's fields
  // with position, type, width and notes. 0, or the printer's status.
  short wklImpPrintImportFormat(short printer, std::string_view description, std::string_view version) const;

  // Read by the importer.
  const wklImpRecordDef* Record(std::string_view id) const;
  bool StartsGroup(std::string_view id) const;
  bool MayFollow(std::string_view id, std::string_view next) const;
  bool Grouped() const { return !group_ids_.empty(); }
  // The ids that open a group (every id when no group is defined).
  std::vector<std::string> GroupIds() const;
  bool Latin1() const { return latin1_; }
  char Delimiter() const { return delimiter_; }
  int Quote() const { return quote_; }  // -1: no quoting
  wklImpDateOrder DateOrder() const { return date_order_; }

 private:
  std::vector<wklImpRecordDef> records_;
  std::set<std::string> group_ids_;
  std::map<std::string, std::set<std::string>, std::less<>> follows_;
  bool latin1_ = false;
  char delimiter_ = ',';
  int quote_ = '"';
  wklImpDateOrder date_order_ = wklImpDateOrder::YMD;
};

// The path of a template in the user's template folder (application data, "Accounting/Template/").
// A template shipped in resources/templates is copied there first when it is absent there, so the
// user has a copy to change. Empty when the folder cannot be made and nothing is there.
std::filesystem::path wklImpTemplatePath(std::string_view file_name);
