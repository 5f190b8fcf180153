// Printing: a design over a small transaction file printed to the report folder, the edit lists
// after it, ranges, design names, the hub with and without windows, and output that fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/base/date.h"
#include "platform/base/paths.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/print/design.h"
#include "platform/print/hub.h"
#include "platform/print/print_file.h"
#include "platform/print/printer.h"
#include "platform/print/ranges.h"
#include "platform/ui/model.h"
#include "platform/ui/record_list.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "tests/support/play_command.h"
#include "tests/support/temp_company.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// SetUp writes a design file of this name, and Def puts the same name in each design definition,
// so the two must stay equal.
constexpr const char* kDesign = "Test Journal.RPT";
// Ties condition sets and print files to one task: the edit list test opens its lists under this
// number and prints them by it.
constexpr short kTask = 3101;

// Reads in binary mode, so line ends and form feeds reach the comparisons unchanged. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives bare file names, sorted because a directory iterator promises no order and ElementsAre
// compares in order. A folder that does not exist gives an empty list, which lets a test check
// that nothing was written.
std::vector<fs::path> Reports(const fs::path& folder) {
  std::vector<fs::path> files;
  if (fs::is_directory(folder))
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  return files;
}

// A PDF writer that writes the pages' first lines, or fails when asked to.
bool pdf_fails = false;
bool FakePdf(const fs::path& file, const std::vector<std::vector<std::string>>& pages, short, std::string* error) {
  // Failing before the file is opened means this writer leaves nothing on disk itself; the reason
  // goes back through `error`.
  if (pdf_fails) {
    *error = "the printer is out of paper";
    return false;
  }
  std::ofstream(file) << "PDF " << pages.size() << " pages";
  return true;
}

// Gives each test a temporary company with a fixed date, a design folder of its own and four
// transactions: three of application AR in batches B1 and B2, and one of GL in B1. A typical test
// opens a printer, builds ranges, prints the design and closes the printer to read the text. The
// helpers do not end the ranges they are given or return; the test does.
class PrintTest : public testsupport::TempCompany {
 protected:
  void SetUp() override {
    OpenCompany();
    // Report file names and page headings carry the date, so the tests can compare them exactly
    // only with a fixed one, 2024-03-15.
    FixToday();
    ASSERT_EQ(xc_open_control_file(1), 1);
    // Page headings show this name, so it is stored in the control file before a test prints.
    ASSERT_EQ(xc_put_company_name("Test Company"), XC_OK);
    ASSERT_EQ(xc_wr_control_file(), 1);
    xc_cls_control_file();
    ui::Reset();
    // The flag is a global that outlives a test, so one that set it would otherwise make the next
    // test's PDF fail.
    pdf_fails = false;
    xp_set_pdf_writer(FakePdf);
    xh_set_windows(true);
    // The designs of the test: a resources folder of its own that shares the program's screens.
    resources_ = folder_ / "resources";
    fs::create_directories(resources_ / "designs");
    fs::create_directory_symlink(AR_SCREENS, resources_ / "screens");
    // The 1 replaces a value already in the environment; TearDown unsets the variable again.
    setenv("AR_RESOURCE_DIR", resources_.c_str(), 1);
    // The key and the group work together: reading in key 5 gives AR before GL and, within AR, B1
    // before B2, so the batch changes once between AR's groups. Naming TAMT under the totals gives
    // a sum for each batch and one for the report.
    std::ofstream(resources_ / "designs" / kDesign) << R"({
      "title": "Test Journal", "file": "ART", "record_type": 1, "key": 5,
      "groups": [ { "field": "TBATCH", "heading": "Batch" } ],
      "columns": [ { "field": "TINV", "heading": "Invoice", "width": 10 },
                   { "field": "TCUST", "heading": "Customer", "width": 10 },
                   { "field": "TAMT", "heading": "Amount", "width": 12 } ],
      "totals": [ "TAMT" ] })";
    xio_set_dictionary_dir(PRINT_TEST_DICTIONARIES);
    xio_open_def def{};
    ASSERT_EQ(xio_init_open_def(&def, (folder_ / "TRN.TST").string(), XIO_UPDATE, 1, "print_records"), 0);
    ASSERT_EQ(xio_open_file(&def), 0);
    // Kept for the later reads and prints; TearDown closes the file through xio_close_all.
    file_ = def.file;
    // Amounts are in cents: 10000 prints as 100.00 and 5025 as 50.25. The last record, of another
    // application but also in batch B1, shows whether a selection bounds the application or just
    // the batch.
    Add("AR", "B1", "I-1", "C-1", 10000);
    Add("AR", "B1", "I-2", "C-2", 5025);
    Add("AR", "B2", "I-3", "C-1", 1000);
    Add("GL", "B1", "G-1", "C-9", 99900);
  }
  // Puts back the process-wide settings that SetUp changed and closes the files before the base
  // class does its own teardown.
  void TearDown() override {
    xp_set_pdf_writer(nullptr);
    xh_set_windows(true);
    ui::Reset();
    xio_close_all();
    unsetenv("AR_RESOURCE_DIR");
    TempCompany::TearDown();
  }

  // Writes one transaction through the record buffer of type 1. The buffer is cleared first, so a
  // field not set here cannot keep the value of the record before. A failed write ends this
  // helper, not the calling test, because a fatal assertion returns from its own function.
  void Add(const char* appl, const char* batch, const char* invoice, const char* customer, double cents) {
    xio_clr_record(file_, 1);
    xio_put_text(file_, 1, xio_num(file_, 2, 1, "TAPPL"), appl);
    xio_put_text(file_, 1, xio_num(file_, 2, 1, "TBATCH"), batch);
    xio_put_text(file_, 1, xio_num(file_, 2, 1, "TINV"), invoice);
    xio_put_text(file_, 1, xio_num(file_, 2, 1, "TCUST"), customer);
    x_value_def amount{};
    amount.number = cents;
    xio_put_field(file_, 1, xio_num(file_, 2, 1, "TAMT"), &amount);
    ASSERT_EQ(xio_wr_record(file_, 1), 0);
  }

  // Pairs the open file with the code "ART", which is the name the design's own "file" entry uses.
  // The conditions handle is left as the empty braces make it; a test that wants conditions sets
  // it afterwards.
  tr_design_def Def(short printer, short ranges) {
    tr_design_def def{};
    std::strcpy(def.name, kDesign);
    def.task = kTask;
    def.files[0] = file_;
    std::strcpy(def.codes[0], "ART");
    def.printer = printer;
    def.ranges = ranges;
    return def;
  }

  // Prints the design on the printer; false when it could not.
  bool PrintDesign(short printer, short ranges) {
    tr_design_def def = Def(printer, ranges);
    // A design that could not be made has handle 0, and the chain then skips validating and
    // printing. Success is nonzero for the first two calls but 0 for the print.
    const short design = tr_init_design(&def);
    const bool printed = design && tr_validate_design(design, &def) && tr_print_design(design, &def) == 0;
    // Reached on failure too, so a design that was made but did not validate or print is still
    // ended.
    tr_term_design(design);
    return printed;
  }

  // Ranges of the application "AR", by batch.
  short ArRanges(std::vector<std::pair<std::string, std::string>> batches) {
    // The order of the names gives the field numbers used below: 1 is TAPPL and 2 is TBATCH. The
    // last argument is the level of the ranges.
    const short ranges = xr_init_ranges(file_, 1, 5, "TAPPL,TBATCH", 1);
    // Each pair fills both fields and is then added as one range, so {B1, B1} and {B2, B2} give
    // two ranges, both held to AR.
    for (const auto& [from, to] : batches) {
      xr_put_field(ranges, 1, "AR", "AR");
      xr_put_field(ranges, 2, from, to);
      xr_put_range(ranges);
    }
    // With no pairs, one range bounds the application alone: AR records of every batch pass and
    // G-1 stays out.
    if (batches.empty()) {
      xr_put_field(ranges, 1, "AR", "AR");
      xr_put_range(ranges);
    }
    return ranges;
  }

  // Closes the printer and returns the finished report. The path handed back is the text file's,
  // also when a PDF is written beside it, so the callers can compare lines.
  std::string Close(short printer) {
    std::string where;
    EXPECT_EQ(xp_close_printer(printer, &where), XP_READY) << where;
    return ReadFile(where);
  }

  // SetUp does not create this folder, which lets a test put a plain file in its place.
  fs::path Folder() const { return folder_ / "Reports"; }

  fs::path resources_;
  // Scans, range checks and edit lists all work on this file's current record, so a read or a
  // clear changes what the next check sees.
  short file_ = 0;
};

// With only AR selected, batch B1 adds up to 100.00 + 50.25 = 150.25 and the report to 150.25 +
// 10.00 = 160.25. If G-1 slipped in, the report total would be 1159.25.
TEST_F(PrintTest, ADesignPrintsItsDrivingRecordsWithGroupBreaksAndTotals) {
  const short printer = xp_open_printer({"Test Journal", "Enter Invoices", XP_WIDE, true});
  const short ranges = ArRanges({});
  ASSERT_TRUE(PrintDesign(printer, ranges));
  xr_term_ranges(ranges);
  // Each page opens with the company and the page number, the title and the date.
  EXPECT_EQ(Close(printer), "Test Company                                                                                                                  Page 1\n"
                            "Test Journal                                                                                                              2024-03-15\n"
                            "\n"
                            "Invoice    Customer   Amount\n"
                            "\n"
                            "Batch B1\n"
                            "I-1        C-1              100.00\n"
                            "I-2        C-2               50.25\n"
                            "Total Batch B1              150.25\n"
                            "\n"
                            "Batch B2\n"
                            "I-3        C-1               10.00\n"
                            "Total Batch B2               10.00\n"
                            "\n"
                            "Report total                160.25\n");
  // The last value given to xp_open_printer, true here, asks for a PDF besides the text, and both
  // files share one number.
  EXPECT_THAT(Reports(Folder()), ElementsAre("Enter Invoices 2024-03-15 1.pdf", "Enter Invoices 2024-03-15 1.txt"));
}

// The invoices a design prints under ranges, read from the report's lines.
TEST_F(PrintTest, RangesChooseTheRecordsADesignPrints) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> batches;
    std::vector<std::string> invoices;
  };
  // The last case selects no record at all, yet the design must still print and the printer still
  // close as ready; an empty selection is not a failure.
  const Case cases[] = {
      {"the application only", {}, {"I-1", "I-2", "I-3"}},
      {"one batch", {{"B2", "B2"}}, {"I-3"}},
      {"two ranges", {{"B1", "B1"}, {"B2", "B2"}}, {"I-1", "I-2", "I-3"}},
      {"from without to", {{"B2", ""}}, {"I-3"}},
      {"from after to selects nothing", {{"B", "A"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const short printer = xp_open_printer({"Test Journal", "Ranges", XP_WIDE, false});
    const short ranges = ArRanges(c.batches);
    ASSERT_TRUE(PrintDesign(printer, ranges));
    xr_term_ranges(ranges);
    std::vector<std::string> printed;
    std::istringstream lines(Close(printer));
    // Takes the lines that begin with an invoice number and keeps its three characters, so "I-1
    // C-1" gives "I-1". Lines of G- are taken too, so a GL record that passes the ranges makes the
    // comparison fail.
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("I-") || line.starts_with("G-")) printed.push_back(line.substr(0, 3));
    EXPECT_EQ(printed, c.invoices);
  }
  // Without ranges, and with ranges of another level only, every record prints.
  const short printer = xp_open_printer({"Test Journal", "Ranges", XP_WIDE, false});
  // These ranges are of level 2, so their bound on B2 does not narrow the design.
  const short other_level = xr_init_ranges(file_, 1, 5, "TBATCH", 2);
  xr_put_field(other_level, 1, "B2", "B2");
  xr_put_range(other_level);
  ASSERT_TRUE(PrintDesign(printer, other_level));
  // Handle 0 stands for no ranges. Both designs go to the same printer, so the text read below
  // holds two reports.
  ASSERT_TRUE(PrintDesign(printer, 0));
  xr_term_ranges(other_level);
  const std::string text = Close(printer);
  // A capital G appears in the report only in the number of G-1, so the count equals the number of
  // times that record was printed.
  EXPECT_EQ(std::count(text.begin(), text.end(), 'G'), 2) << text;  // G-1 twice
  // A field name that the file does not have refuses the whole set with handle 0.
  EXPECT_EQ(xr_init_ranges(file_, 1, 5, "TAPPL,NOFIELD", 1), 0);
}

// A scan range by range (xr_next_range) reads from each range's start and takes the records
// xr_in_ranges accepts; without ranges it makes one pass over every record.
TEST_F(PrintTest, AScanRangeByRangeVisitsEachRangeOnce) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> batches;  // none: no range put
    short selected;
    std::vector<std::string> visits;  // per range: the starts, then the invoices taken
  };
  // In "B2|I-3" the part before the bar is the start of the range and the rest the invoices taken.
  // These ranges bound the batch alone, so B1 takes G-1 as well. The last case puts B2 first to
  // show that ranges are visited in the order they were put, not in key order.
  const Case cases[] = {
      {"no range", {}, 0, {"|I-1,I-2,I-3,G-1"}},
      {"one batch", {{"B2", "B2"}}, 1, {"B2|I-3"}},
      {"two ranges in their order", {{"B2", "B2"}, {"B1", "B1"}}, 1, {"B2|I-3", "B1|I-1,I-2,G-1"}},
  };
  const short tbatch = xio_num(file_, 2, 1, "TBATCH");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const short ranges = xr_init_ranges(file_, 1, 5, "TBATCH", 1);
    for (const auto& [from, to] : c.batches) {
      xr_put_field(ranges, 1, from, to);
      xr_put_range(ranges);
    }
    // A set can be valid and still select nothing in particular: with no range put the answer is
    // 0.
    EXPECT_EQ(xr_ranges_selected(ranges), c.selected);
    std::vector<std::string> visits;
    // The second pass depends on the reset at the end of the first, and must give the same visits.
    for (int pass = 0; pass < 2; ++pass) {
      visits.clear();
      // Each call makes the next range current and returns 0 until none is left. With no range put
      // it does so once, with an empty start.
      while (xr_next_range(ranges) == 0) {
        std::string visit = xr_range_start(ranges, 1) + "|";
        for (short read = xio_rd_first(file_, 1, 5, 0); read == XIO_OK; read = xio_rd_next(file_, 1, 5, 0)) {
          // Tests the record just read against the current range. A record outside is skipped and
          // the scan goes on, so records further along are still tried.
          if (xr_in_ranges(ranges) != 1) continue;
          x_value_def invoice{};
          xio_get_field(file_, 1, xio_num(file_, 2, 1, "TINV"), &invoice);
          // The bar is still the last character before the first invoice, so no comma goes there:
          // "B1|", then "B1|I-1", then "B1|I-1,I-2".
          visit += std::string(visit.back() == '|' ? "" : ",") + invoice.alpha;
        }
        visits.push_back(visit);
      }
      EXPECT_EQ(visits, c.visits);
      // Reset, the ranges are scanned again from the first.
      xr_reset_ranges(ranges);
    }
    // With no range current, a record is inside when any range takes it.
    xio_clr_record(file_, 1);
    // No case has a range that holds B3, so the answer is 0 where ranges were put and 1 where
    // there are none. The reset above has left no range current.
    xio_put_text(file_, 1, tbatch, "B3");
    EXPECT_EQ(xr_in_ranges(ranges), c.selected ? 0 : 1);
    xr_term_ranges(ranges);
  }
  // This test was given no handle 99: such a scan ends at once, and no record counts as inside.
  EXPECT_EQ(xr_next_range(99), 1);
  EXPECT_EQ(xr_in_ranges(99), 0);
  EXPECT_EQ(xr_ranges_selected(99), 0);
}

// Conditions keep, of the records the ranges select, those that meet them.
TEST_F(PrintTest, ConditionsKeepTheRecordsThatMeetThem) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> batches;
    std::vector<std::string> invoices;
  };
  // The condition is customer C-1, which I-1 and I-3 meet. I-2 belongs to C-2 and drops out, so
  // batch B1 keeps I-1 alone, and one batch of B2 keeps I-3.
  const Case cases[] = {
      {"the application only", {}, {"I-1", "I-3"}},
      {"one batch", {{"B2", "B2"}}, {"I-3"}},
      {"a batch whose other record does not meet them", {{"B1", "B1"}}, {"I-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const short printer = xp_open_printer({"Test Journal", "Conditions", XP_WIDE, false});
    tr_design_def def = Def(printer, ArRanges(c.batches));
    // The set starts empty and is bound to this file and record type; the condition put below is
    // tested on the record's TCUST.
    def.conditions = xc_init_conditions(kTask, file_, 1);
    x_value_def customer;
    // Declared without an initializer, so it is cleared before the text is set.
    x_clear_value(customer);
    x_set_alpha(customer, "C-1");
    ASSERT_EQ(xc_put_condition(def.conditions, "TCUST", XC_EQUAL, &customer, XC_AND), 0);
    const short design = tr_init_design(&def);
    EXPECT_EQ(tr_print_design(design, &def), 0);
    // The design goes first, because its definition holds the ranges and conditions handles that
    // are ended next.
    tr_term_design(design);
    xr_term_ranges(def.ranges);
    xc_term_conditions(def.conditions);
    std::vector<std::string> printed;
    std::istringstream lines(Close(printer));
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("I-")) printed.push_back(line.substr(0, 3));
    EXPECT_EQ(printed, c.invoices);
  }
}

// The edit lists follow the journal in the order 201, 203, 202, each on a new page when fewer
// than 5 lines are left on the page, and an empty list prints nothing.
TEST_F(PrintTest, EditListsFollowTheJournalOnANewPageWhenFewerThanFiveLinesAreLeft) {
  // Opened in the order edited, information, recap, while they are expected to print as edited,
  // recap, information, so the order on paper cannot come from the order of opening.
  zp_print_file_def edited{2, kTask, ZP_EDITED_TRANSACTIONS, XP_WIDE, 0}, info{2, kTask, ZP_ADDITIONAL_INFORMATION, XP_WIDE, 0},
      recap{2, kTask, ZP_RECAP, XP_WIDE, 0};
  ASSERT_EQ(zp_open_print_file(&edited), 0);
  ASSERT_EQ(zp_open_print_file(&info), 0);
  ASSERT_EQ(zp_open_print_file(&recap), 0);
  // An edited line's before and after images and a deleted line, by their detail items.
  zp_set_detail_file(edited.handle, file_);
  // Items 1 and 2 become the columns of a detail line, invoice and amount, which gives "I-1
  // 100.00".
  zp_add_detail_item(edited.handle, 1, xio_num(file_, 2, 1, "TINV"), 0, 0);
  zp_add_detail_item(edited.handle, 2, xio_num(file_, 2, 1, "TAMT"), 0, 0);
  // Fills the fields of key 5 and reads by that key, so the current record is the stored I-1 with
  // its amount; the detail calls below take their values from it.
  xio_clr_record(file_, 1);
  xio_put_text(file_, 1, xio_num(file_, 2, 1, "TAPPL"), "AR");
  xio_put_text(file_, 1, xio_num(file_, 2, 1, "TBATCH"), "B1");
  xio_put_text(file_, 1, xio_num(file_, 2, 1, "TINV"), "I-1");
  ASSERT_EQ(xio_rd_record(file_, 1, 5, 0), 0);
  // The 1 puts the Before line and the 0 the After line. Both show 100.00 because the record is
  // not changed between the calls.
  zp_put_edited_detail(edited.handle, 1);
  zp_put_edited_detail(edited.handle, 0);
  zp_put_deleted_detail(edited.handle);
  // Two keys are passed, but the second stays zeroed with `shown` at 0, so the expected line
  // starts with C-1 alone.
  zp_info_key keys[2]{};
  std::strcpy(keys[0].value, "C-1");
  keys[0].term = 300;
  keys[0].shown = 1;
  zp_put_info(info.handle, 1, keys, 2, "was posted with 100% of its retainage.");  // a '%' stays as it is
  zp_put_line(recap.handle, "Recap B1");
  // A task number of its own keeps this empty list apart from the three printed under kTask.
  zp_print_file_def empty{2, kTask + 1, ZP_RECAP, XP_WIDE, 0};
  zp_open_print_file(&empty);
  EXPECT_EQ(zp_print_file(kTask + 1, empty.handle, 0, 1, 0, ""), ZP_NOTHING_TO_PRINT);

  // The two sides of the limit: 4 lines left must start a new page and 5 must not. The lists print
  // in both rounds, so printing them does not use them up.
  for (const short left : {4, 5}) {
    SCOPED_TRACE(left);
    const short printer = xp_open_printer({"Test Journal", "Edit lists", XP_WIDE, false});
    while (xp_lines_left(printer) > left) xp_wr_line(printer, 1, "journal", 0);
    ASSERT_EQ(zp_print_edit_lists(kTask, printer), ZP_PRINTED);
    const std::string text = Close(printer);
    const size_t e = text.find("EDITED TRANSACTIONS"), r = text.find("Recap B1"), a = text.find("ADDITIONAL INFORMATION");
    // A text that is not found gives npos, the largest value, which could let an order check below
    // pass for a missing list.
    ASSERT_TRUE(e != std::string::npos && r != std::string::npos && a != std::string::npos) << text;
    EXPECT_LT(e, r);
    EXPECT_LT(r, a);
    // A new page starts with a form feed; with 5 lines left the first list starts on the page.
    EXPECT_EQ(text.substr(0, e).find('\f') != std::string::npos, left < 5) << text;
    EXPECT_THAT(text, HasSubstr("Before    I-1  100.00\nAfter     I-1  100.00\nDeleted   I-1  100.00\n"));
    EXPECT_THAT(text, HasSubstr("C-1  was posted with 100% of its retainage.\n"));
  }
  // With the detail items freed, the next deleted line has no fields to take; the call must still
  // return and the file still close with 0.
  zp_free_detail_items(edited.handle);
  zp_put_deleted_detail(edited.handle);
  for (short handle : {edited.handle, info.handle, recap.handle, empty.handle}) EXPECT_EQ(zp_cls_print_file(handle), 0);
  // After the close, a search by task and kind finds no list and answers 0.
  EXPECT_EQ(zp_find_print_file(kTask, ZP_RECAP), 0);
}

TEST_F(PrintTest, ADesignIsAPlainFileNameInsideTheDesignFolder) {
  // The buffer has the full length because the call replaces the name in place with the whole
  // path.
  char name[TR_NAME_LEN + 1] = "Test Journal.RPT";
  ASSERT_EQ(wklValidateDesignNameAndAddPath(name, 1), 1);
  EXPECT_EQ(fs::path(name), resources_ / "designs" / kDesign);
  tr_design_def def = Def(0, 0);
  std::strcpy(def.name, name);
  const short design = tr_init_design(&def);  // the completed name reads as well
  ASSERT_NE(design, 0);
  tr_design_info info{};
  tr_get_design_def(design, &info);
  EXPECT_EQ(info.key, 5);
  // The design names file ART with record type 1, so that pair exists in it; ARA with type 4 does
  // not.
  EXPECT_EQ(tr_record_exists(design, "ART", 1, 1), 1);
  EXPECT_EQ(tr_record_exists(design, "ARA", 4, 1), 0);
  tr_term_design(design);

  // The file really exists, so its refusal comes from where it lies and not from its absence.
  std::ofstream(folder_ / "outside.RPT") << "{}";
  const std::string outside = (folder_ / "outside.RPT").string();
  // Only a plain name of an existing design passes. "../designs/Test Journal.RPT" is refused
  // although it leads to the very design accepted above, and a backslash counts as a separator
  // like a slash. Control characters, a missing file and a name of 256 characters are refused too.
  for (const std::string& refused :
       {std::string(), std::string("."), std::string(".."), std::string("../designs/Test Journal.RPT"), outside,
        std::string("/etc/passwd"), std::string("designs/Test Journal.RPT"), std::string("..\\Test Journal.RPT"),
        std::string("Test\tJournal.RPT"), std::string("Absent.RPT"), std::string(256, 'a')}) {
    SCOPED_TRACE(refused);
    char buffer[TR_NAME_LEN + 1] = {};
    // Copies at most TR_NAME_LEN bytes into a zeroed buffer one byte longer, so the name stays
    // terminated whatever its length.
    std::memcpy(buffer, refused.data(), std::min(refused.size(), TR_NAME_LEN));
    const std::string before = buffer;
    EXPECT_EQ(wklValidateDesignNameAndAddPath(buffer, 1), 0);
    EXPECT_EQ(buffer, before);  // nothing changed
    // tr_init_design refuses the same names by itself, so a caller that skips the validation gets
    // no design either.
    tr_design_def refused_def = Def(0, 0);
    std::strcpy(refused_def.name, buffer);
    EXPECT_EQ(tr_init_design(&refused_def), 0);
  }
  // Dots are refused as a whole name, not inside one. The path is built although no such design
  // exists, so tr_design_path does not look for the file.
  EXPECT_EQ(tr_design_path("..journal..RPT"), resources_ / "designs" / "..journal..RPT");
  EXPECT_TRUE(tr_design_path("x\x7F.RPT").empty());
  EXPECT_TRUE(tr_design_path(std::string(256, 'a')).empty());
  // 255 characters is the longest name allowed; the line above shows that one more is refused.
  EXPECT_FALSE(tr_design_path(std::string(255, 'a')).empty());
}

// The journal design the module ships reads the transaction file in the key the module asks for.
class ShippedDesign : public testsupport::TempCompany {};

TEST_F(ShippedDesign, TheInvoiceJournalIsValidForTheTransactionFile) {
  OpenCompany();
  // This fixture sets no resource folder of its own, so the dictionaries and the design come from
  // where the program finds its resources.
  xio_set_dictionary_dir(x_resource_path("dictionaries").string());
  xio_open_def open{};
  ASSERT_EQ(xio_init_open_def(&open, (folder_ / "ART.TST").string(), XIO_UPDATE, 1, "ar_transaction"), 0);
  ASSERT_EQ(xio_open_file(&open), 0);
  tr_design_def def{};
  std::strcpy(def.name, "AR Enter Invoices Journal.RPT");
  ASSERT_EQ(wklValidateDesignNameAndAddPath(def.name, 1), 1);
  // The file is opened here under a test name, and the code set next lets the design find it as
  // ART.
  def.files[0] = open.file;
  std::strcpy(def.codes[0], "ART");
  const short design = tr_init_design(&def);
  EXPECT_EQ(tr_validate_design(design, &def), 1);
  EXPECT_EQ(tr_record_exists(design, "ART", 1, 1), 1);
  tr_design_info info{};
  tr_get_design_def(design, &info);
  EXPECT_EQ(info.key, 5);
  xh_print_setup setup{};
  // The hub's page width comes from the design, not from the caller.
  tr_setup_user_hub(design, &setup);
  EXPECT_EQ(setup.columns, XP_WIDE);
  tr_term_design(design);
  // Closed here because this fixture does not have PrintTest's TearDown.
  xio_close_all();
}

// What the hub's callbacks saw.
struct HubRun {
  PrintTest* test;
  // What RunHub calls to print. Hub sets it to print the test design; a test may replace it
  // afterwards to read records or to fail.
  std::function<bool(short printer, short ranges)> print;
  short destination = 0;
  // A list and not one value, so a test can see that the end callback came exactly once in a run.
  std::vector<short> ended;
  short conditions = 0;
};

// Stores what the hub hands over before it prints, so the print function can already read the
// conditions of this run. Its true becomes 0 and its false becomes 3, which the hub takes as a
// failed run.
short RunHub(void* context, xh_print_def* print) {
  auto* run = static_cast<HubRun*>(context);
  run->destination = print->destination;
  run->conditions = print->conditions;
  return run->print(print->printer, print->ranges) ? 0 : 3;
}

void EndHub(void* context, short result) { static_cast<HubRun*>(context)->ended.push_back(result); }

// Adds a hub whose callbacks report to a HubRun, run either directly without windows or from a
// scripted command that plays the user.
class HubTest : public PrintTest {
 protected:
  xh_hub_def Hub(HubRun* run, short ranges) {
    // Prints through the fixture, so a hub run produces the real test design with the printer and
    // ranges the hub passes in.
    run->print = [this](short printer, short r) { return PrintDesign(printer, r); };
    xh_hub_def hub;
    hub.task = "Enter Invoices";
    std::strcpy(hub.setup.title, "Test Journal");
    hub.setup.columns = XP_WIDE;
    hub.run = RunHub;
    hub.end = EndHub;
    hub.ranges = ranges;
    // Just the address is kept, so the HubRun must live as long as the hub is run. The same object
    // may serve several runs.
    hub.context = run;
    return hub;
  }
  // Runs the hub from a command while a script plays.
  short Interactive(xh_hub_def& hub, std::string_view script_text) {
    // Stays -1 when the command is not reached, so a script that never ran the hub does not look
    // like a result of 0.
    short result = -1;
    testsupport::PlayCommand("command 1\n" + std::string(script_text), [&] { result = xh_process_hub(&hub); });
    return result;
  }
};

TEST_F(HubTest, AMacroRunPrintsAtOnceWithoutWindows) {
  // With windows off the hub asks nothing and keeps its default output, which writes a PDF and a
  // text file.
  xh_set_windows(false);
  HubRun run{this, {}, 0, {}, 0};
  xh_hub_def hub = Hub(&run, 0);
  EXPECT_EQ(xh_process_hub(&hub), XH_DONE);
  EXPECT_TRUE(ui::OpenWindows().empty());
  EXPECT_THAT(run.ended, ElementsAre(XH_DONE));
  EXPECT_EQ(run.destination, XH_TO_PDF);
  EXPECT_THAT(Reports(Folder()), ElementsAre("Enter Invoices 2024-03-15 1.pdf", "Enter Invoices 2024-03-15 1.txt"));
  // The hub has no ranges, so the GL record prints too.
  EXPECT_THAT(ReadFile(Folder() / "Enter Invoices 2024-03-15 1.txt"), HasSubstr("G-1"));
  // A second run of the day takes the next number.
  EXPECT_EQ(xh_process_hub(&hub), XH_DONE);
  // Two files for each run, numbered 1 and 2.
  EXPECT_EQ(Reports(Folder()).size(), 4u);
}

TEST_F(HubTest, TheUserChoosesTheOutputAndARangeInTheHubWindow) {
  HubRun run{this, {}, 0, {}, 0};
  const short ranges = xr_init_ranges(file_, 1, 5, "TBATCH", 1);
  xh_hub_def hub = Hub(&run, ranges);
  // In the hub window field 1 shows the title, 2 chooses the output, and 3 and 4 are From and To.
  // Setting both to B2 leaves I-3 as the one invoice.
  EXPECT_EQ(Interactive(hub, "expect window PRINT/HUB\n"
                             "expect value 1 \"Test Journal\"\n"
                             "select 2 \"Text file\"\n"
                             "type 3 B2\n"
                             "type 4 B2\n"
                             "button Print\n"
                             "expect message \"The journal was printed to " +
                                 (Folder() / "Enter Invoices 2024-03-15 1.txt").string() + ".\"\n"
                             "answer OK\n"),
            XH_DONE);
  xr_term_ranges(ranges);
  EXPECT_THAT(run.ended, ElementsAre(XH_DONE));
  EXPECT_EQ(run.destination, XH_TO_TEXT);
  EXPECT_THAT(Reports(Folder()), ElementsAre("Enter Invoices 2024-03-15 1.txt"));
  const std::string text = ReadFile(Folder() / "Enter Invoices 2024-03-15 1.txt");
  EXPECT_THAT(text, HasSubstr("I-3"));
  EXPECT_THAT(text, Not(HasSubstr("I-1")));

  // Cancel prints nothing and still ends the run.
  run.ended.clear();
  EXPECT_EQ(Interactive(hub, "button Cancel\n"), XH_CANCELLED);
  EXPECT_THAT(run.ended, ElementsAre(XH_CANCELLED));
  // The one file is the first run's; cancelling added none.
  EXPECT_EQ(Reports(Folder()).size(), 1u);
}

// From and To name the field the range bounds (the second of the ranges' fields here), and are
// hidden when the hub has no range; the closing message names every file written.
TEST_F(HubTest, TheRangeSaysWhatItBoundsAndTheMessageNamesEveryFile) {
  HubRun run{this, {}, 0, {}, 0};
  const short ranges = xr_init_ranges(file_, 1, 5, "TINV,TBATCH", 1);
  xh_hub_def hub = Hub(&run, ranges);
  // Counts from 1, so 2 picks TBATCH out of "TINV,TBATCH" and the pair in fields 3 and 4 is
  // labelled with Batch.
  hub.range_field = 2;
  // An assertion for the script: an empty answer means it holds, and other text is the reason it
  // failed. It looks at the window taking input when the step is played, and a missing window
  // gives empty labels that do not match.
  const auto labels = [](const std::vector<std::string>& words) -> std::string {
    const ui::Window* w = ui::FindWindow(ui::InputWindow());
    const std::string shown = w ? std::string(w->FindField(3)->def.label) + "|" + w->FindField(4)->def.label : "";
    return !words.empty() && shown == words[0] ? "" : "the labels are " + shown;
  };
  const std::string stem = (Folder() / "Enter Invoices 2024-03-15 1").string();
  ui::Script ranged("test", "command 1\nexpect window PRINT/HUB\nexpect labels \"From Batch|To Batch\"\n"
                            "select 2 \"Text and PDF files\"\nbutton Print\n"
                            "expect message \"The journal was printed to " + stem + ".txt and " + stem + ".pdf.\"\nanswer OK\n");
  // Added before the script plays, because the "expect labels" step needs it.
  ranged.AddAssertion("labels", labels);
  testsupport::PlayCommand(ranged, [&] { EXPECT_EQ(xh_process_hub(&hub), XH_DONE); });
  EXPECT_TRUE(ranged.Finished());
  xr_term_ranges(ranges);

  // range_field is still 2 here; without ranges the pair is hidden all the same.
  hub.ranges = 0;
  EXPECT_EQ(Interactive(hub, "expect state 3 hidden\nexpect state 4 hidden\nbutton Cancel\n"), XH_CANCELLED);
}

// A run of two reports, as Enter Payments' with write-offs: what the run callback printed on each
// printer, and what it was told of where they go.
struct TwoReports {
  bool fails = false;
  // Filled during the run by PrintTwoReports, so the test can compare it afterwards.
  std::string note;
};

// Writes a different line to the first printer and to each further one, so the test can tell
// whether a line landed in the wrong report. The destination note is asked for here, while the run
// is under way.
short PrintTwoReports(void* context, xh_print_def* print) {
  auto* run = static_cast<TwoReports*>(context);
  run->note = xh_destination_note();
  xp_wr_line(print->printer, 1, "payments listed", 0);
  for (const short printer : print->more_printers) xp_wr_line(printer, 1, "write-offs listed", 0);
  return run->fails ? 1 : 0;
}

// Each report has its own row in the hub window and goes where the user says, into files of its
// own headed by its title; the messages name each report by its title. A failed run leaves none.
TEST_F(HubTest, EachReportOfARunGoesWhereTheUserSaysUnderItsTitle) {
  TwoReports run;
  xh_hub_def hub;
  hub.task = "Enter Payments";
  std::strcpy(hub.setup.title, "Payment Journal");
  hub.setup.columns = XP_WIDE;
  // Copies the first setup, so the width carries over, and then changes just the title of the
  // copy.
  std::strcpy(hub.more_setups.emplace_back(hub.setup).title, "Write-off Journal");
  hub.run = PrintTwoReports;
  hub.context = &run;
  const std::string payments = (Folder() / "Enter Payments 2024-03-15 1").string();
  // The further report adds its title to the task in the file name, while the first has the task
  // alone, so both can have number 1.
  const std::string write_offs = (Folder() / "Enter Payments - Write-off Journal 2024-03-15 1").string();
  // Field 5 shows the second report's title and 6 chooses its output. The first report's output is
  // not touched, so it keeps the default of text and PDF.
  EXPECT_EQ(Interactive(hub,
                        "expect value 1 \"Payment Journal\"\nexpect value 5 \"Write-off Journal\"\n"
                        "select 6 \"Text file\"\nbutton Print\n"
                        "expect message \"The Payment Journal was printed to " +
                            payments + ".txt and " + payments + ".pdf.\\nThe Write-off Journal was printed to " +
                            write_offs + ".txt.\"\nanswer OK\n"),
            XH_DONE);
  EXPECT_EQ(run.note,
            "The Payment Journal and the Write-off Journal go to the company's Reports folder after you answer.");
  EXPECT_THAT(Reports(Folder()), ElementsAre("Enter Payments - Write-off Journal 2024-03-15 1.txt",
                                             "Enter Payments 2024-03-15 1.pdf", "Enter Payments 2024-03-15 1.txt"));
  const std::string payment_journal = ReadFile(payments + ".txt"), write_off_journal = ReadFile(write_offs + ".txt");
  EXPECT_THAT(payment_journal, HasSubstr("Payment Journal"));
  EXPECT_THAT(payment_journal, HasSubstr("payments listed"));
  EXPECT_THAT(payment_journal, Not(HasSubstr("write-offs listed")));
  EXPECT_THAT(write_off_journal, HasSubstr("Write-off Journal"));
  EXPECT_THAT(write_off_journal, HasSubstr("write-offs listed"));
  EXPECT_THAT(write_off_journal, Not(HasSubstr("payments listed")));

  // Removes the first run's files, so an empty folder afterwards speaks for the failed run alone.
  fs::remove_all(Folder());
  run.fails = true;
  xh_set_windows(false);
  EXPECT_EQ(xh_process_hub(&hub), XH_FAILED);
  EXPECT_TRUE(Reports(Folder()).empty());
}

// Every field of the hub's ranges has a From and To pair labelled with what it bounds, and the
// report holds only what every pair the user filled lets through.
TEST_F(HubTest, EachFieldOfTheRangesHasItsOwnPairAndEachBoundsTheReport) {
  // The batch pair is in fields 3 and 4 because range_field names it; the invoice pair follows and
  // is typed into as FROM1 and TO1. Both pairs must hold: B1 has I-1 and I-2, and I-2 to I-3
  // leaves I-2 of these. In the last case B2 holds I-3 alone, which lies outside I-1 to I-2.
  const struct {
    const char* name;
    const char* typed;  // into the hub window
    std::vector<std::string> printed, left_out;
  } cases[] = {
      {"nothing bounded", "", {"I-1", "I-2", "I-3"}, {}},
      {"the batch", "type 3 B1\ntype 4 B1\n", {"I-1", "I-2"}, {"I-3"}},
      {"the invoice", "type FROM1 I-2\ntype TO1 I-3\n", {"I-2", "I-3"}, {"I-1"}},
      {"both", "type 3 B1\ntype 4 B1\ntype FROM1 I-2\ntype TO1 I-3\n", {"I-2"}, {"I-1", "I-3"}},
      {"none matching", "type 3 B2\ntype 4 B2\ntype FROM1 I-1\ntype TO1 I-2\n", {}, {"I-1", "I-2", "I-3"}},
  };
  // Each case prints one report on the same day, so the first case's file has number 1, the
  // second's number 2 and so on.
  int run_number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HubRun run{this, {}, 0, {}, 0};
    const short ranges = xr_init_ranges(file_, 1, 5, "TINV,TBATCH", 1);
    xh_hub_def hub = Hub(&run, ranges);
    hub.range_field = 2;
    ui::Script user("test", std::string("command 1\nexpect labels \"From Batch|To Batch|From Invoice|To Invoice\"\n") +
                                c.typed + "select 2 \"Text file\"\nbutton Print\nanswer OK\n");
    user.AddAssertion("labels", [](const std::vector<std::string>& words) -> std::string {
      const ui::Window* w = ui::FindWindow(ui::InputWindow());
      std::string shown;
      // Joins the labels of fields 3 to 6 and passes over a field that is not there, so a missing
      // pair gives a shorter text that fails the comparison.
      for (short field = 3; w && field <= 6; ++field)
        if (const ui::Field* f = w->FindField(field)) shown += (shown.empty() ? "" : "|") + std::string(f->def.label);
      return !words.empty() && shown == words[0] ? "" : "the labels are " + shown;
    });
    testsupport::PlayCommand(user, [&] { EXPECT_EQ(xh_process_hub(&hub), XH_DONE); });
    EXPECT_TRUE(user.Finished());
    xr_term_ranges(ranges);
    const std::string text = ReadFile(Folder() / ("Enter Invoices 2024-03-15 " + std::to_string(++run_number) + ".txt"));
    for (const std::string& invoice : c.printed) EXPECT_THAT(text, HasSubstr(invoice));
    for (const std::string& invoice : c.left_out) EXPECT_THAT(text, Not(HasSubstr(invoice)));
  }
}

// A hub with a record filter offers the Conditions button; the run meets the user's conditions.
TEST_F(HubTest, TheUserSetsTheRecordFilterInTheHubWindow) {
  HubRun run{this, {}, 0, {}, 0};
  xh_hub_def hub = Hub(&run, 0);
  hub.conditions_file = file_;
  hub.conditions_record_type = 1;
  std::vector<std::string> met;
  // Replaces the design with a scan that tests each record against the conditions. RunHub has
  // stored this run's handle before it calls this.
  run.print = [&](short, short) {
    for (short read = xio_rd_first(file_, 1, 5, 0); read == XIO_OK; read = xio_rd_next(file_, 1, 5, 0))
      if (xc_meets_conditions(run.conditions, file_, 1) == 1) {
        x_value_def invoice{};
        xio_get_field(file_, 1, xio_num(file_, 2, 1, "TINV"), &invoice);
        met.emplace_back(invoice.alpha);
      }
    return true;
  };
  // The user sets Batch = B1 in the conditions window and is back in the hub window after OK. The
  // condition does not bound the application, so G-1 is met along with I-1 and I-2.
  EXPECT_EQ(Interactive(hub, "button Conditions...\n"
                             "select 1 \"Batch\"\nselect 2 \"=\"\ntype 3 B1\nbutton OK\n"
                             "expect window PRINT/HUB\n"
                             "button Print\nanswer OK\n"),
            XH_DONE);
  EXPECT_NE(run.conditions, 0);
  EXPECT_THAT(met, ElementsAre("I-1", "I-2", "G-1"));

  // Without a record filter the window has no such button and the run has no set.
  hub.conditions_file = 0;
  EXPECT_EQ(Interactive(hub, "expect window PRINT/HUB\nbutton Print\nanswer OK\n"), XH_DONE);
  // RunHub writes the handle again on each run, so 0 here comes from the second run and not from
  // an earlier value.
  EXPECT_EQ(run.conditions, 0);
}

// A report folder that cannot be made and a PDF that cannot be written fail the run with the
// reason, and leave no file of the report behind.
TEST_F(HubTest, AnOutputThatCannotBeWrittenFailsTheRunAndLeavesNothing) {
  HubRun run{this, {}, 0, {}, 0};
  xh_hub_def hub = Hub(&run, 0);
  // A plain file with the folder's name makes creating the folder fail.
  std::ofstream(Folder()) << "a file where the folder should be";
  EXPECT_EQ(Interactive(hub, "button Print\nanswer OK\n"), XH_FAILED);
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_THAT(ui::LastMessage()->text, HasSubstr("The report folder " + Folder().string() + " cannot be created"));
  EXPECT_THAT(run.ended, ElementsAre(XH_FAILED));
  // Removed so that the folder can be created, and the next failure comes from the PDF alone.
  fs::remove(Folder());

  pdf_fails = true;
  xh_set_windows(false);
  EXPECT_EQ(xh_process_hub(&hub), XH_FAILED);
  // The text file must be gone too, although it was the PDF that failed.
  EXPECT_TRUE(Reports(Folder()).empty());

  // A run callback that fails writes nothing either.
  pdf_fails = false;
  // The PDF writer works again by now, so this failure comes from the run callback alone.
  run.print = [](short, short) { return false; };
  hub.run = RunHub;
  EXPECT_EQ(xh_process_hub(&hub), XH_FAILED);
  EXPECT_TRUE(Reports(Folder()).empty());
}

}  // namespace
