// Printing: a design over a small transaction file printed to the report folder, the edit lists
// after it, ranges, design names, the hub with and without windows, and output that fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/base/date.h"
#include "platform/io/io.h"
#include "platform/print/design.h"
#include "platform/print/hub.h"
#include "platform/print/print_file.h"
#include "platform/print/printer.h"
#include "platform/print/ranges.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "tests/support/temp_company.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kDesign = "Test Journal.RPT";
constexpr short kTask = 3101;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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
  if (pdf_fails) {
    *error = "the printer is out of paper";
    return false;
  }
  std::ofstream(file) << "PDF " << pages.size() << " pages";
  return true;
}

class PrintTest : public testsupport::TempCompany {
 protected:
  void SetUp() override {
    OpenCompany();
    FixToday();
    ui::Reset();
    pdf_fails = false;
    xp_set_pdf_writer(FakePdf);
    xh_set_windows(true);
    // The designs of the test: a resources folder of its own that shares the program's screens.
    resources_ = folder_ / "resources";
    fs::create_directories(resources_ / "designs");
    fs::create_directory_symlink(AR_SCREENS, resources_ / "screens");
    setenv("AR_RESOURCE_DIR", resources_.c_str(), 1);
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
    file_ = def.file;
    Add("AR", "B1", "I-1", "C-1", 10000);
    Add("AR", "B1", "I-2", "C-2", 5025);
    Add("AR", "B2", "I-3", "C-1", 1000);
    Add("GL", "B1", "G-1", "C-9", 99900);
  }
  void TearDown() override {
    xp_set_pdf_writer(nullptr);
    xh_set_windows(true);
    ui::Reset();
    xio_close_all();
    unsetenv("AR_RESOURCE_DIR");
    TempCompany::TearDown();
  }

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
    const short design = tr_init_design(&def);
    const bool printed = design && tr_validate_design(design, &def) && tr_print_design(design, &def) == 0;
    tr_term_design(design);
    return printed;
  }

  // Ranges of the application "AR", by batch.
  short ArRanges(std::vector<std::pair<std::string, std::string>> batches) {
    const short ranges = xr_init_ranges(file_, 1, 5, "TAPPL,TBATCH", 1);
    for (const auto& [from, to] : batches) {
      xr_put_field(ranges, 1, "AR", "AR");
      xr_put_field(ranges, 2, from, to);
      xr_put_range(ranges);
    }
    if (batches.empty()) {
      xr_put_field(ranges, 1, "AR", "AR");
      xr_put_range(ranges);
    }
    return ranges;
  }

  std::string Close(short printer) {
    std::string where;
    EXPECT_EQ(xp_close_printer(printer, &where), XP_READY) << where;
    return ReadFile(where);
  }

  fs::path Folder() const { return folder_ / "Reports"; }

  fs::path resources_;
  short file_ = 0;
};

TEST_F(PrintTest, ADesignPrintsItsDrivingRecordsWithGroupBreaksAndTotals) {
  const short printer = xp_open_printer({"Test Journal", "Enter Invoices", XP_WIDE, true});
  const short ranges = ArRanges({});
  ASSERT_TRUE(PrintDesign(printer, ranges));
  xr_term_ranges(ranges);
  EXPECT_EQ(Close(printer), "Test Journal                                                                                                                  Page 1\n"
                            "2024-03-15\n"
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
  EXPECT_THAT(Reports(Folder()), ElementsAre("Enter Invoices 2024-03-15 1.pdf", "Enter Invoices 2024-03-15 1.txt"));
}

}  // namespace
