/*
 * Keeps parsed report designs in a process-wide table under small handles and prints them from the
 * caller's open data files. tr_init_design resolves a name inside the design folder, parses the
 * JSON and hands out the handle that the later tr_ calls look up; tr_term_design drops it.
 * Printing validates the design's fields against the files first, then a Report walks the driving
 * record in key order, filters, breaks groups, reads the joined record and writes one line per
 * record. Field values pass through the record buffers of the file layer, so the order of reads
 * within a record matters.
 */
#include "platform/print/design.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/base/fatal.h"
#include "platform/base/paths.h"
#include "platform/io/io.h"
#include "platform/print/hub.h"
#include "platform/print/printer.h"
#include "platform/print/ranges.h"
#include "platform/text/format.h"
#include "platform/text/terms.h"
#include "platform/ui/record_list.h"

namespace {

namespace fs = std::filesystem;

// read() fills this by position, in the order field, heading, width, format, total, sum, so moving
// or inserting a member changes what each JSON value lands in. A non-empty sum takes precedence
// over field when the line is built.
struct Column {
  std::string field, heading;
  short width = 10, format = 0;
  bool total = false;
  std::vector<std::string> sum;  // a column of the sum of these amount fields (field empty)
};

struct Group {
  std::string field, heading;
};

// A record of the driving file read beside each driving record: its key fields take the values
// of the driving record's fields they are joined on.
struct Join {
  short record_type = 0, key = 0;
  std::vector<std::pair<std::string, std::string>> on;  // the joined record's field, the driving record's
};

// Fields are held by name and resolved to numbers only against an actual file, so a design can be
// loaded before its data files are known.
struct Design {
  std::string title, file_code;
  short record_type = 0, key = 0;
  Join join;  // record_type 0: none
  std::vector<Group> groups;
  std::vector<Column> columns;
};

// The record type of the design whose field `name` is: the driving record's, else the joined
// record's; 0 when neither has it.
short record_of(short file, const Design& d, const std::string& name) {
  if (xio_num(file, 2, d.record_type, name) != 0) return d.record_type;
  if (d.join.record_type != 0 && xio_num(file, 2, d.join.record_type, name) != 0) return d.join.record_type;
  return 0;
}

// Map nodes stay put when other designs are added, so a pointer from find() or the reference
// inside a Report holds until that very design is erased.
std::map<short, Design>& designs() {
  static std::map<short, Design> open;
  return open;
}

const Design* find(short design) {
  auto it = designs().find(design);
  return it == designs().end() ? nullptr : &it->second;
}

// Members fetched with at() are required and throw when absent or of the wrong type; those fetched
// with value() fall back to a default. tr_init_design catches the exception and logs it.
Design read(const nlohmann::json& doc) {
  Design d;
  d.title = doc.at("title").get<std::string>();
  d.file_code = doc.at("file").get<std::string>();
  d.record_type = doc.at("record_type").get<short>();
  d.key = doc.at("key").get<short>();
  if (doc.contains("join")) {
    const auto& j = doc.at("join");
    d.join.record_type = j.at("record_type").get<short>();
    d.join.key = j.value("key", short(0));
    for (const auto& on : j.at("on")) d.join.on.emplace_back(on.at("field").get<std::string>(), on.at("from").get<std::string>());
  }
  for (const auto& g : doc.value("groups", nlohmann::json::array()))
    d.groups.push_back({g.at("field").get<std::string>(), g.value("heading", "")});
  // Headings name terms ("<312I>"): the company's words replace them.
  for (const auto& c : doc.at("columns"))
    d.columns.push_back({c.value("field", ""), wklRepTermCode(c.value("heading", "")), c.value("width", short(10)),
                         c.value("format", short(0)), c.value("total", false),
                         c.value("sum", std::vector<std::string>{})});
  // A total is matched by the column's field name, and marks each column showing that field. Sum
  // columns have no field to match, so they are totalled only through their own "total" member.
  for (const auto& t : doc.value("totals", nlohmann::json::array()))
    for (Column& c : d.columns)
      if (!c.field.empty() && c.field == t.get<std::string>()) c.total = true;
  return d;
}

// The code array may be filled to its last character without a terminator, hence the bounded
// length. Slots whose file handle is not positive are passed over, and 0 means the caller supplied
// no file for this design.
short file_of(const Design& d, const tr_design_def& def) {
  for (size_t i = 0; i < std::size(def.codes); ++i)
    if (def.files[i] > 0 && d.file_code == std::string(def.codes[i], strnlen(def.codes[i], sizeof def.codes[i])))
      return def.files[i];
  return 0;
}

// The result has exactly the given width, which keeps columns aligned: with width 10, a text of 12
// characters loses its last two and one of 4 gains 6 spaces, on the left when right is set.
std::string fit(std::string text, short width, bool right) {
  if (text.size() > static_cast<size_t>(width)) text.resize(width);
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

// The text of a field of the record in the buffer, as the column shows it.
std::string cell(short file, short record_type, short field, const Column& c, double* amount) {
  xio_fld_def def{};
  x_value_def value{};
  xio_get_fld_def(file, field, &def);
  xio_get_field(file, record_type, field, &value);
  *amount = value.number;
  // The field's type in the file picks the layout: numbers and amounts align right, dates and text
  // left. The column's format number is applied to text fields only.
  switch (def.type) {
    case XIO_CURRENCY:
      return fit(xk_format_amount(value.number), c.width, true);
    case XIO_DATE:
      return fit(xk_format_date(value.date), c.width, false);
    case XIO_ALPHA:
    case XIO_TEXT: {
      std::string text = value.alpha;
      if (c.format) xk_format_field(c.format, 0, &text);
      return fit(text, c.width, false);
    }
    default:
      return fit(xk_format_number(value.number, def.decimals), c.width, true);
  }
}

// Prints one design once: the totals start at zero in the constructor and report_totals_ is not
// reset afterwards. The design is held by reference and must stay open while printing.
class Report {
 public:
  Report(const Design& d, short file, short printer) : d_(d), file_(file), printer_(printer) {
    group_totals_.assign(d.groups.size(), std::vector<double>(d.columns.size(), 0));
    report_totals_.assign(d.columns.size(), 0);
  }

  short print(short ranges, short conditions) {
    std::string heading;
    for (const Column& c : d_.columns) heading += fit(c.heading, c.width, false) + " ";
    line(heading);
    line("");
    std::vector<std::string> current(d_.groups.size());
    bool first = true;
    for (short status = xio_rd_first(file_, d_.record_type, d_.key, 0); status == XIO_OK;
         status = xio_rd_next(file_, d_.record_type, d_.key, 0)) {
      // Filtering comes before the group test, so a record left out neither opens or ends a group
      // nor adds to a total. A handle of 0 means no filter of that sort.
      if (ranges && xr_in_ranges(ranges) != 1) continue;
      if (conditions && !xc_meets_conditions(conditions, file_, d_.record_type)) continue;
      // The outermost group whose field changed ends, with every group inside it.
      size_t changed = d_.groups.size();
      for (size_t g = 0; g < d_.groups.size(); ++g) {
        std::string value;
        xio_get_text(file_, d_.record_type, xio_num(file_, 2, d_.record_type, d_.groups[g].field), &value);
        // On the first record each group counts as changed, which prints the headings of all
        // levels.
        if (first || value != current[g]) {
          changed = std::min(changed, g);
        }
        current[g] = value;
      }
      // Groups close from the innermost outwards. With groups batch and customer, a new batch
      // gives changed = 0, so the customer's totals print before the batch's even when the
      // customer is the same. current already holds the new values here, so the labels come from
      // previous_.
      if (!first)
        for (size_t g = d_.groups.size(); g-- > changed;) end_group(g, previous_[g]);
      // Headings reopen from the outermost changed group inwards; groups outside it are still
      // running and keep theirs.
      for (size_t g = changed; g < d_.groups.size(); ++g) line(d_.groups[g].heading + " " + current[g]);
      previous_ = current;
      first = false;
      read_joined();
      detail();
    }
    // No later record triggers the last groups' totals, so they are ended here. When no record was
    // selected there is nothing to end, but the report total line still prints if a column is
    // totalled.
    if (!first)
      for (size_t g = d_.groups.size(); g-- > 0;) end_group(g, previous_[g]);
    totals("Report total", report_totals_);
    return xp_status(printer_);
  }

 private:
  void line(const std::string& text) {
    std::string cut = text;
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    xp_wr_line(printer_, 1, cut.c_str(), 0);
  }

  // The joined record of the driving record in hand; without one its fields print empty.
  void read_joined() {
    const Join& j = d_.join;
    if (j.record_type == 0) return;
    // Clearing first leaves no values of the previous driving record's join beside the new key
    // fields.
    xio_clr_record(file_, j.record_type);
    for (const auto& [field, from] : j.on) {
      x_value_def value{};
      xio_get_field(file_, d_.record_type, xio_num(file_, 2, d_.record_type, from), &value);
      xio_put_field(file_, j.record_type, xio_num(file_, 2, j.record_type, field), &value);
    }
    // The key fields were put into the buffer for the lookup, so a failed read must clear them
    // again or they would print as if the record existed.
    if (xio_rd_record(file_, j.record_type, j.key, 0) != XIO_OK) xio_clr_record(file_, j.record_type);
  }

  void detail() {
    std::string text;
    for (size_t i = 0; i < d_.columns.size(); ++i) {
      double amount = 0;
      // A plain column gets its amount from cell(); a sum column adds its fields, which may come
      // from either record, and always prints as an amount.
      if (d_.columns[i].sum.empty()) {
        const short record_type = record_of(file_, d_, d_.columns[i].field);
        text += cell(file_, record_type, xio_num(file_, 2, record_type, d_.columns[i].field), d_.columns[i], &amount);
      } else {
        for (const std::string& field : d_.columns[i].sum) {
          const short record_type = record_of(file_, d_, field);
          x_value_def value{};
          xio_get_field(file_, record_type, xio_num(file_, 2, record_type, field), &value);
          amount += value.number;
        }
        text += fit(xk_format_amount(amount), d_.columns[i].width, true);
      }
      text += " ";
      if (!d_.columns[i].total) continue;
      // Each amount goes to every group level at once, not rolled up when an inner group ends.
      // Customers of 30 and 5 in one batch therefore give 35 for the batch, although the
      // customer's sums were reset in between.
      for (auto& group : group_totals_) group[i] += amount;
      report_totals_[i] += amount;
    }
    line(text);
  }

  // Only this level is reset; the groups around it go on adding.
  void end_group(size_t g, const std::string& value) {
    totals("Total " + d_.groups[g].heading + " " + value, group_totals_[g]);
    group_totals_[g].assign(d_.columns.size(), 0);
    line("");
  }

  // A line of totals under their columns, the label in the columns before the first total.
  void totals(const std::string& label, const std::vector<double>& sums) {
    std::string text;
    bool any = false;
    for (size_t i = 0; i < d_.columns.size(); ++i) {
      if (d_.columns[i].total) {
        any = true;
        text += fit(xk_format_amount(sums[i]), d_.columns[i].width, true) + " ";
      } else {
        // The extra space matches the separator that detail() puts after each column, so totals
        // stand under their figures.
        text += std::string(d_.columns[i].width + 1, ' ');
      }
    }
    if (!any) return;
    text.replace(0, std::min(label.size(), text.size()), label.substr(0, text.size()));
    line(text);
  }

  const Design& d_;
  short file_, printer_;
  std::vector<std::vector<double>> group_totals_;
  std::vector<double> report_totals_;
  std::vector<std::string> previous_;
};

}  // namespace

fs::path tr_design_path(std::string_view name) {
  if (name.empty() || name.size() > TR_NAME_LEN || name == "." || name == "..") return {};
  for (const char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
  return x_resource_path("designs") / name;
}

short wklValidateDesignNameAndAddPath(char* name, short add_path) {
  if (!name) return 0;
  // Reading up to one character past the limit makes an unterminated buffer come out as 256
  // characters, which tr_design_path refuses.
  const fs::path path = tr_design_path(std::string_view(name, strnlen(name, TR_NAME_LEN + 1)));
  std::error_code error;
  if (path.empty() || !fs::is_regular_file(path, error)) return 0;
  if (add_path) {
    const std::string full = path.string();
    // The buffer holds 255 characters and a terminator, so the length is tested before the copy
    // and a longer path leaves name untouched.
    if (full.size() > TR_NAME_LEN) return 0;
    std::memcpy(name, full.c_str(), full.size() + 1);
  }
  return 1;
}

std::string wklStripReportPathFromFilename(std::string_view name) { return fs::path(name).filename().string(); }

namespace {

// The kind a design's document gives itself; 0 when it names none or cannot be read.
short design_kind(const fs::path& path) {
  std::ifstream in(path);
  // Parsing without exceptions gives a discarded value for a missing or malformed file; that is
  // not an object, so the kind becomes 0.
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (!doc.is_object() || !doc.contains("kind") || !doc["kind"].is_number_integer()) return 0;
  return doc["kind"].get<short>();
}

}  // namespace

short wklSelectReportFromList(short application_id, char* name, const char* title, short kind) {
  if (!name) return 0;
  std::vector<std::string> designs;
  std::error_code error;
  for (fs::directory_iterator it(x_resource_path("designs"), error), end; !error && it != end; it.increment(error)) {
    std::string extension = it->path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string file = it->path().filename().string();
    // Names that tr_design_path would refuse are not offered, which also guarantees that the
    // picked name fits the caller's buffer. The document is opened only when a kind is asked for.
    if (extension == ".rpt" && it->is_regular_file(error) && !tr_design_path(file).empty() &&
        (kind == 0 || design_kind(it->path()) == kind))
      designs.push_back(file);
  }
  std::sort(designs.begin(), designs.end());
  const std::string current = wklStripReportPathFromFilename(std::string_view(name, strnlen(name, TR_NAME_LEN + 1)));
  const auto at = std::find(designs.begin(), designs.end(), current);
  const short line = xl_pick_line(application_id, title ? title : "", designs,
                                  at == designs.end() ? 1 : static_cast<short>(at - designs.begin() + 1), 0);
  if (line < 1 || line > static_cast<short>(designs.size())) return 0;
  const std::string& picked = designs[static_cast<size_t>(line - 1)];
  std::memcpy(name, picked.c_str(), picked.size() + 1);
  return 1;
}

short tr_init_design(tr_design_def* def) {
  const std::string name(def->name, strnlen(def->name, sizeof def->name));
  // A name completed by wklValidateDesignNameAndAddPath is checked again by its file name.
  const fs::path path = tr_design_path(fs::path(name).filename().string());
  // A name with a folder is accepted only when it equals the path built from its own file name, so
  // a file of the same name in another folder is refused.
  if (path.empty() || (name.find('/') != std::string::npos && fs::path(name) != path)) {
    x_log("PRINT", "The report design name is refused: " + name.substr(0, TR_NAME_LEN));
    return 0;
  }
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    x_log("PRINT", "The report design " + path.filename().string() + " is not found.");
    return 0;
  }
  std::ifstream in(path);
  try {
    Design d = read(nlohmann::json::parse(in));
    // Takes the lowest free handle, starting at 1 because 0 means failure: with 1 and 3 open, the
    // next design gets 2.
    short handle = 1;
    while (designs().count(handle)) ++handle;
    designs().emplace(handle, std::move(d));
    return handle;
  } catch (const std::exception& e) {
    x_log("PRINT", "The report design " + path.string() + " cannot be read: " + e.what());
    return 0;
  }
}

// Printing uses field numbers without checking them, so a name the file lacks has to be caught
// here.
short tr_validate_design(short design, const tr_design_def* def) {
  const Design* d = find(design);
  if (!d) return 0;
  const short file = file_of(*d, *def);
  if (file == 0) return 0;
  // Group fields must belong to the driving record, because print() tests for a break before the
  // joined record is read.
  for (const Group& g : d->groups)
    if (xio_num(file, 2, d->record_type, g.field) == 0) return 0;
  for (const Column& c : d->columns) {
    if (c.sum.empty() && record_of(file, *d, c.field) == 0) return 0;
    for (const std::string& field : c.sum)
      if (record_of(file, *d, field) == 0) return 0;
  }
  for (const auto& [field, from] : d->join.on)
    if (xio_num(file, 2, d->join.record_type, field) == 0 || xio_num(file, 2, d->record_type, from) == 0) return 0;
  return 1;
}

short tr_record_exists(short design, std::string_view code, short record_type, short driving) {
  const Design* d = find(design);
  if (!d || d->file_code != code) return 0;
  return d->record_type == record_type || (!driving && d->join.record_type != 0 && d->join.record_type == record_type)
             ? 1
             : 0;
}

// Answers 0 on success and 1 for an unknown handle, the reverse of tr_validate_design and
// tr_record_exists.
short tr_get_design_def(short design, tr_design_info* info) {
  const Design* d = find(design);
  if (!d) return 1;
  *info = {};
  std::strncpy(info->file_code, d->file_code.c_str(), sizeof info->file_code - 1);
  info->record_type = d->record_type;
  info->key = d->key;
  return 0;
}

short tr_setup_user_hub(short design, xh_print_setup* setup) {
  const Design* d = find(design);
  if (!d) return 1;
  size_t width = 0;
  // Counts the separator after each column as detail() prints it: columns of 10 and 12 need 24. A
  // width equal to XP_NARROW still prints narrow.
  for (const Column& c : d->columns) width += c.width + 1;
  setup->columns = width > XP_NARROW ? XP_WIDE : XP_NARROW;
  return 0;
}

// Validates again on each call, since the files in def may differ from those checked earlier; an
// unknown handle or a failed check answers 1 before anything is printed.
short tr_print_design(short design, const tr_design_def* def) {
  const Design* d = find(design);
  if (!d || !tr_validate_design(design, def)) return 1;
  return Report(*d, file_of(*d, *def), def->printer).print(def->ranges, def->conditions);
}

// Frees the handle for reuse by the next tr_init_design, so a caller must not keep it.
short tr_term_design(short design) { return designs().erase(design) ? 0 : 1; }
