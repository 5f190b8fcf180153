// Invoice ids as Billing knows them, on the two roads an invoice id enters by: Enter Invoices and
// Import Invoices. An id Billing issued is refused as a duplicate; while Billing has no files
// (nothing issued yet) the id is taken; when Billing's invoices file cannot be read, Billing cannot
// be asked, and the id is refused with a message rather than stored unchecked. Adjust Receivables,
// which may change Billing's invoices, does not start on Billing files that fail its check. Played
// through the program on a small company of the test's own; the stored records are read back and
// the books checked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/settings.h"
#include "tests/app/billing/billing_files.h"
#include "tests/app/program_company.h"
#include "tests/support/read_file.h"

namespace billingtest {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;

enum class Billing { kNoFiles, kIssued7001, kUnreadable };

struct Case {
  const char* name;
  Billing billing;
  // Enter Invoices: what the user sees when the invoice's line is saved.
  const char* refusal;
  // Import Invoices: the reason the invoice 7001 is rejected ("" imported), and the invoices
  // imported of the two (7001, and one without an id, which the run numbers).
  const char* rejected;
  int imported;
};

constexpr Case kCases[] = {
    {"NoBillingFiles", Billing::kNoFiles, "", "", 2},
    {"BillingIssuedTheId", Billing::kIssued7001, "expect message 10333\n",
     "Duplicate invoice IDs are not allowed. Invoice 7001 cannot be imported. (628)", 1},
    {"BillingCannotBeRead", Billing::kUnreadable, "expect message 11060\nanswer OK\n",
     "Billing could not be asked whether the invoice ID is in use. Invoice 7001 cannot be imported. (1061)", 0},
};

class BillingCompany : public apptest::ProgramCompany {
 protected:
  BillingCompany() : ProgramCompany(ENTRY_COMPANY, "2024-03-20") {}

  // Gives the company Billing's invoice 7001, or an invoices file that cannot be read.
  void UseBilling(Billing billing) {
    if (billing == Billing::kNoFiles) return;
    xio_close_all();
    ASSERT_EQ(ar_build_company(folder_, BILLING_COMPANY), "");
    if (billing == Billing::kUnreadable) DamageBillingFiles("bl_invoices");
  }

  std::set<std::string> Invoices() {
    std::set<std::string> found;
    for (const artest::Row& s : Rows(AR_STATUS_RECORD)) found.insert(s.text("SCUST") + " " + s.text("SINV"));
    return found;
  }
  // The records that hold an invoice id: "item", "activity", "line" (of a batch not posted).
  std::set<std::string> RecordsOf(const std::string& invoice) {
    std::set<std::string> found;
    for (const artest::Row& r : Rows(AR_STATUS_RECORD))
      if (r.text("SINV") == invoice) found.insert("item");
    for (const artest::Row& r : Rows(AR_ACTIVITY_RECORD))
      if (r.text("AINV") == invoice) found.insert("activity");
    for (const artest::Row& r : artest::rows(Transactions(), 1))
      if (r.text("TINV") == invoice) found.insert("line");
    return found;
  }
};

class BillingIds : public BillingCompany, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    BillingCompany::SetUp();
    if (!HasFatalFailure()) UseBilling(GetParam().billing);
  }
};

// ACME's invoice 7001 of 500.00 on one line; the user saves it and, when it is refused, leaves
// the batch.
TEST_P(BillingIds, EnterInvoices) {
  if (HasFatalFailure()) return;
  const Case& c = GetParam();
  const bool refused = *c.refusal != 0;
  Play(std::string(R"(command 3102
expect window EI/FGRID
type 101 "ACME"
key Tab
type 102 "7001"
key Tab Tab
type 104 "Billed before?"
key Tab
type 105 "500.00"
key Tab
type 106 "0.00"
key Tab
expect window EP/DFGRID
type 101 "Billing"
key Tab
type 102 "500.00"
key Tab Tab Tab Tab
button EI/MAIN 4
)") + c.refusal +
       (refused ? "button EI/MAIN 1\nbutton EI/MAIN 1\nexpect closed EI/MAIN\n"
                : "button EI/MAIN 4\nbutton Print\nanswer Yes\nanswer OK\nexpect closed EI/MAIN\n"));
  if (HasFatalFailure()) return;
  if (refused) {
    EXPECT_THAT(RecordsOf("7001"), IsEmpty());
  } else {
    EXPECT_THAT(RecordsOf("7001"), IsSupersetOf({"item", "activity"}));
  }
  ExpectBooksHold();
}

// The import file holds ACME's invoice 7001 and BRIGHT's invoice without an id. The run that
// imports is the background run, or the suite's macro replay (`ar --macro`) as here: a run with the
// user only keeps the choices for it.
TEST_P(BillingIds, ImportInvoices) {
  if (HasFatalFailure()) return;
  const Case& c = GetParam();
  SwitchInterface("CN", true);  // Billing's invoices are asked for with contracts in use
  xio_close_all();
  const std::filesystem::path file = folder_.string() + ".invoices.txt", rejects = folder_.string() + ".rejects.txt",
                              macro = folder_.string() + ".import.mac";
  std::ofstream(file, std::ios::binary) << "I,ACME,,7001,,2024-03-20,500.00,,,,\nD,1,,,,,,,,,500.00,,,,,\n"
                                           "I,BRIGHT,,,,2024-03-20,300.00,,,,\nD,1,,,,,,,,,300.00,,,,,\n";
  std::ofstream(macro) << "command 7045\nexpect window IMPORT/HUB\ntype 1 \"" << file.string() << "\"\ntype 2 \""
                       << rejects.string() << "\"\nbutton Run\n";
  std::string log;
  ASSERT_EQ(testsupport::RunProgram({AR_PROGRAM, "--company", folder_.string(), "--macro", macro.string()}, &log,
                                    {"AR_TODAY=2024-03-20"}),
            0)
      << log;
  StartModules();
  std::string report;
  for (const auto& entry : std::filesystem::directory_iterator(folder_ / "Reports"))
    if (entry.path().filename().string().starts_with("Import Invoices")) report = testsupport::ReadFile(entry.path());
  EXPECT_THAT(report, HasSubstr("Number of invoices imported:                " + std::to_string(c.imported)));
  if (*c.rejected) {
    EXPECT_THAT(report, HasSubstr(c.rejected));
  }
  constexpr size_t kInvoicesBefore = 2;  // the company's 1001 and 1002
  EXPECT_EQ(Invoices().size(), kInvoicesBefore + c.imported);
  if (*c.rejected) {
    EXPECT_THAT(RecordsOf("7001"), IsEmpty());
  } else {
    EXPECT_THAT(RecordsOf("7001"), IsSupersetOf({"item", "activity"}));
  }
  ExpectBooksHold();
  for (const auto& made : {file, rejects, macro}) std::filesystem::remove(made);
}

INSTANTIATE_TEST_SUITE_P(Billing, BillingIds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// With Billing's invoices allowed to change (SBLICHG), Adjust Receivables checks Billing's files
// before it starts: an invoices file that cannot be opened stops the task with the reason.
TEST_F(BillingCompany, AdjustReceivablesDoesNotStartWhenBillingsFilesFailTheCheck) {
  UseBilling(Billing::kUnreadable);
  if (HasFatalFailure()) return;
  {
    const short master = open(AR_OPEN_MASTER_FILE);
    arSettings settings(master);
    ASSERT_EQ(settings.AttachColumns(true), 0);
    settings.SBLICHG.Set(true);
    ASSERT_EQ(settings.UpdateHeader(), 0);
    xio_cls_file(master);
  }
  Play("command 3100\nexpect message 11062\nanswer OK\nexpect window none\n");
}

}  // namespace
}  // namespace billingtest
