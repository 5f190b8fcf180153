// Enter Invoices on the sample company as a user works: the program runs with its windows, a
// macro file enters three invoices in the entry window (one with retainage, one with two tax
// levels, one on a contract with a job), finishes and posts; then the books are read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "platform/print/printer.h"
#include "suite/interfaces/posting.h"
#include "tests/app/sample_scenario.h"
#include "tests/suite/arcommon/records.h"
#include "tests/support/read_file.h"

namespace {

namespace fs = std::filesystem;
using artest::Row;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;

constexpr const char* kBatch = "1";  // the sample's first invoice batch

class InvoiceScenario : public apptest::SampleScenario {
 protected:
  // The key that ties a distribution to its status.
  static std::string StatusKey(const Row& r, const char* customer, const char* type, const char* date, const char* seq) {
    const x_date_type d = r.date(date);
    return fmt::format("{}|{}|{}-{}-{}|{}", r.text(customer), r.number(type), d.year, d.month, d.day, r.number(seq));
  }
};

TEST_F(InvoiceScenario, AMacroEntersThreeInvoicesInTheWindowAndPostsThemToTheBooks) {
  PlayMacro(SCENARIO_MACRO);
  if (HasFatalFailure()) return;

  // The open items and their distributions, to the cent. A status's balance is what is open
  // on its distributions: amount and retainage.
  const short activity = open(AR_OPEN_ACTIVITY_FILE);
  using Status = std::tuple<std::string, std::string, double, double, double>;  // customer, invoice, amount, retainage, balance
  std::vector<Status> statuses;
  std::map<std::string, std::string> invoice_of;
  for (const Row& s : artest::rows(activity, 1)) {
    if (s.text("SINV") < "1005") continue;  // the sample's own
    statuses.emplace_back(s.text("SCUST"), s.text("SINV"), s.number("SINVAMT"), s.number("SRETHLD"), s.number("SBALAMT"));
    invoice_of[StatusKey(s, "SCUST", "STYPE", "SDATE", "SSEQ")] = s.text("SINV");
  }
  EXPECT_THAT(statuses, UnorderedElementsAre(Status{"ACME", "1005", 100000, -10000, 110000},
                                             Status{"BRIGHT", "1006", 106313, 0, 106313},
                                             Status{"ACME", "1007", 200000, -20000, 220000}));
  using Open = std::tuple<std::string, double, double, double, std::string, std::string>;  // invoice, type, amount, retainage, job, tax
  std::vector<Open> open_amounts;
  for (const Row& r : artest::rows(activity, 3)) {
    const auto invoice = invoice_of.find(StatusKey(r, "RCUST", "RSTYPE", "RDATE", "RSSEQ"));
    if (invoice == invoice_of.end()) continue;
    EXPECT_EQ(r.number("RPPAMT"), 0) << invoice->second;
    open_amounts.emplace_back(invoice->second, r.number("RTYPE"), r.number("RAMT"), r.number("RRETAMT"), r.text("RJOB"),
                              r.text("RTAXID"));
  }
  EXPECT_THAT(open_amounts, UnorderedElementsAre(Open{"1005", 1, 100000, 10000, "", ""}, Open{"1006", 1, 100000, 0, "", ""},
                                                 Open{"1006", 9, 5000, 0, "", "NHST"}, Open{"1006", 9, 1313, 0, "", "CITY"},
                                                 Open{"1007", 1, 200000, 20000, "J100", ""}));
  for (const Row& a : artest::rows(activity, 2)) {
    if (a.text("AINV") >= "1005") {
      EXPECT_EQ(a.number("ASTAT"), AR_ACTIVITY_POSTED) << a.text("AINV");
    }
  }

  // The journal with the recap of the batch and the contracts' posting line, in one report.
  std::vector<std::string> reports;
  for (const auto& entry : fs::directory_iterator(xp_report_folder())) reports.push_back(entry.path().filename().string());
  ASSERT_THAT(reports, ElementsAre("Enter Invoices - Standard 2026-03-16 1.txt"));
  EXPECT_THAT(testsupport::MeaningfulLines(testsupport::ReadFile(xp_report_folder() / reports[0])),
              ElementsAreArray(testsupport::MeaningfulLines(testsupport::ReadFile(SCENARIO_JOURNAL))));

  // The batch is posted once: one ledger entry, balanced, and its record gone.
  const short transactions = open(AR_OPEN_TRANSACTION_FILE);
  for (const Row& b : artest::rows(transactions, 2)) EXPECT_NE(b.text("BATCH"), kBatch) << "the batch is posted";
  const std::vector<artest::LedgerEntry> entries =
      artest::ledger_entries(OpenThrough(3102, GL_OPEN_MASTER_FILE, short{0}, short{0}), kBatch);
  ASSERT_THAT(entries, SizeIs(1));
  EXPECT_EQ(entries[0].debits, 436313);
  EXPECT_EQ(entries[0].credits, entries[0].debits);
  EXPECT_EQ(entries[0].accounts, (std::map<std::string, double>{
                                     {"120000", 406313}, {"125000", 30000}, {"220000", -6313}, {"400000", -430000}}));

  // Job cost takes the billing of the job line, once.
  std::vector<std::tuple<std::string, std::string, double>> billings;
  for (const Row& x : artest::rows(OpenThrough(3102, JC_OPEN_MASTER_FILE, short{0}), 5))
    if (x.text("XBATCH") == kBatch) billings.emplace_back(x.text("XDOC"), x.text("XJOB"), x.number("XAMT"));
  EXPECT_THAT(billings, ElementsAre(std::tuple<std::string, std::string, double>{"1007", "J100", 200000}));
}

}  // namespace
