// Import Invoices played through the program as a clerk's recorded run, on the sample company:
// a line of a record the template does not know is rejected for itself and the invoice before it
// is imported; the notes are listed for the invoices imported only; and the invoice ids an import issues count every id passed over as taken, so that
// with the next twenty taken the invoice is rejected (675) rather than numbered beyond them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/processing/import/import_company.h"
#include "tests/support/program.h"
#include "tests/support/read_file.h"

namespace imptest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class ImportThroughProgram : public ImportCompany {
 protected:
  // Writes the import file and imports it through the program; answers the run's report.
  std::string ImportByProgram(const std::string& text) {
    std::ofstream(ImportFile(), std::ios::binary) << text;
    fs::remove(RejectFile());
    const fs::path macro = folder_.string() + ".import.mac";
    std::ofstream(macro) << "command 7045\nexpect window IMPORT/HUB\ntype 1 \"" << ImportFile().string()
                         << "\"\ntype 2 \"" << RejectFile().string() << "\"\nbutton Run\n";
    std::string log;
    EXPECT_EQ(testsupport::RunProgram({AR_PROGRAM, "--company", folder_.string(), "--macro", macro.string()}, &log,
                                      {"AR_TODAY=2026-03-16"}),
              0)
        << log;
    fs::remove(macro);
    std::string report;
    for (const auto& entry : fs::directory_iterator(folder_ / "Reports"))
      if (entry.path().filename().string().starts_with("Import Invoices")) report = testsupport::ReadFile(entry.path());
    return report;
  }
};

TEST_F(ImportThroughProgram, AStrayLineIsRejectedForItselfAndTheInvoiceBeforeItIsImported) {
  if (HasFatalFailure()) return;
  const std::vector<std::string> before = Invoices();
  const std::string report =
      ImportByProgram(I("ACME", "4101", "100.00") + D({.type = "1", .amount = "100.00"}) + "Q,stray\n" +
                      I("CITY", "4102", "200.00") + D({.type = "1", .amount = "200.00"}));
  EXPECT_EQ(Invoices().size(), before.size() + 2);
  EXPECT_THAT(Invoices(), ::testing::IsSupersetOf({"ACME 4101", "CITY 4102"}));
  EXPECT_EQ(Rejects(), "Q,stray\n");
  EXPECT_THAT(report, HasSubstr("Number of invoices imported:                2"));
  EXPECT_THAT(report, HasSubstr("      1 The record id \"Q\" is not in the template. (653)"));
  EXPECT_THAT(report, Not(HasSubstr("4101")));
}

// The listing of rejections starts with its headings (the line numbers are the reject file's) only
// when a line was rejected; an import without one ends its report after the totals.
TEST_F(ImportThroughProgram, TheRejectionsHeadingsArePrintedOverTheirLinesOnly) {
  if (HasFatalFailure()) return;
  const std::string headings =
      "\n\n    \nLine numbers correspond to the reject file.\n    \n   Line Reason for Rejection\n";
  const std::string with_one =
      ImportByProgram(I("ACME", "4201", "100.00") + D({.type = "1", .amount = "100.00"}) + "Q,stray\n");
  EXPECT_THAT(with_one, HasSubstr(headings + "      1 The record id \"Q\" is not in the template. (653)\n"));
  const std::string clean = ImportByProgram(I("ACME", "4202", "100.00") + D({.type = "1", .amount = "100.00"}));
  EXPECT_THAT(clean, HasSubstr("Number of invoices imported:                1"));
  EXPECT_THAT(clean, Not(HasSubstr("Line numbers correspond")));
  EXPECT_THAT(clean, Not(HasSubstr("Reason for Rejection")));
  EXPECT_THAT(clean, ::testing::EndsWith("0.00\n")) << "the retainage imported is the last line";
}

// The notes of listing 201 (a customer on hold) are listed for the invoice imported only, under
// its id; the invoice rejected has its reason and no note.
TEST_F(ImportThroughProgram, NotesAreListedOnlyForTheInvoicesImported) {
  if (HasFatalFailure()) return;
  const std::string rejected = I("SLOWPAY", "2102", "100.00", "", "2026-04-02") + D({.type = "11", .amount = "100.00"});
  const std::string report =
      ImportByProgram(rejected + I("SLOWPAY", "2101", "800.00", "", "2026-04-02") + D({.type = "3", .amount = "800.00"}));
  EXPECT_EQ(Rejects(), rejected);
  EXPECT_THAT(report, HasSubstr("      2 Invalid amount type.: 11 (629)"));
  EXPECT_THAT(report, HasSubstr("Invoice: SLOWPAY 2101 04-02-2026\n        Customer SLOWPAY is on hold. (627)\n"));
  EXPECT_THAT(report, Not(HasSubstr("2102 04-02-2026")));
  EXPECT_EQ(report.find("is on hold"), report.rfind("is on hold")) << "one note, of the invoice imported";
}

TEST_F(ImportThroughProgram, WithTheNextTwentyIdsTakenANumberedInvoiceIsRejected) {
  if (HasFatalFailure()) return;
  // 1005 to 1009 are invoices of the current file, imported with their ids; the counter is put
  // back before them. 1010 to 1024 are in the history file, which the settings search.
  std::string given;
  for (int id = 1005; id <= 1009; ++id)
    given += I("ACME", std::to_string(id), "10.00") + D({.type = "1", .amount = "10.00"});
  ASSERT_EQ(Import(given).imported, 5) << report_;
  change_settings([](arSettings& s) {
    s.SLSTINV.Set(1004);
    s.SCHKHIS.Set(true);
  });
  arFileOpenRequest request{};
  request.kind = 2;
  request.destination = 1;  // made when absent
  const short history = ar_opened_file(AR_OPEN_ACTIVITY_FILE(&request, 0, 0), request);
  ASSERT_GT(history, 0);
  for (int id = 1010; id <= 1024; ++id) {
    ASSERT_EQ(xio_init_record(history, 1), XIO_OK);
    const auto put = [&](const char* field, const x_value_def& value) {
      ASSERT_EQ(xio_put_field(history, 1, xio_num(history, 2, 1, field), &value), XIO_OK) << field;
    };
    x_value_def v{};
    x_set_alpha(v, "CITY");
    put("SCUST", v);
    x_set_alpha(v, std::to_string(id));
    put("SINV", v);
    x_clear_value(v);
    v.number = AR_STATUS_INVOICE;
    put("STYPE", v);
    v.number = id;
    put("SSEQ", v);
    x_clear_value(v);
    v.date = testsupport::D(2025, 6, 30);
    put("SDATE", v);
    ASSERT_EQ(xio_wr_record(history, 1), XIO_OK) << id;
  }
  xio_cls_file(history);
  const std::vector<std::string> before = Invoices();

  const std::string numbered = I("ACME", "", "200.00") + D({.type = "1", .amount = "200.00"});
  const std::string report = ImportByProgram(numbered);
  EXPECT_EQ(Invoices(), before);
  EXPECT_EQ(Rejects(), numbered);
  EXPECT_THAT(report, HasSubstr("      1 Unable to retrieve unique invoice ID. (675)"));
  EXPECT_EQ(LastInvoice(), 1004) << "the ids issued are given back with the group";
}

}  // namespace
}  // namespace imptest
