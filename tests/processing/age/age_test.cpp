// Age Receivable Balances on the sample company as a user runs it, after Post Entries posted
// every batch (the first ageing is part of the month-end scenario, tests/processing/scenario): a
// second ageing, and what a run meets: another user's totals record, a cancel, an empty ageing
// date, a design the customer record does not drive and a kill.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/base/date.h"
#include "platform/io/io.h"
#include "tests/processing/processing_company.h"
#include "tests/support/another_user.h"
#include "tests/support/program.h"

namespace {

using ::testing::HasSubstr;

constexpr unsigned short kAge = 3200;

class AgeBalances : public proctest::ProcessingCompany {
 protected:
  void SetUp() override {
    proctest::ProcessingCompany::SetUp();
    if (HasFatalFailure()) return;
    AgeByInvoiceDateInDays();
    PostAll();
  }
  // Ages on the date through the hub; the lines after Print answer what the run shows.
  void Age(const std::string& date, const std::string& after_print = "answer OK\n") {
    Play("command 3200\nanswer OK\nexpect window AGE/HUB\ntype 5 \"" + date + "\"\nbutton Print\n" + after_print);
  }
  std::string AgeingDate() {
    return Setting([](arSettings& s) { return xd_to_iso(s.SAGEDAT.Get()); });
  }
  // The totals of every customer as text, to compare before and after.
  std::string TotalsImage() {
    std::string image;
    for (const auto& [customer, t] : Totals())
      for (const char* field : {"CTAFUT", "CTAR0", "CTAR1", "CTAR2", "CTAR3", "CTAR4", "CTAOBAL", "CTCALCS"})
        image += customer + "." + field + "=" + std::to_string(t.number(field)) + " ";
    return image;
  }
};

// A second ageing averages: (CTAOBAL x 1 + CTARTOT) / 2 is CTARTOT again; the items are a month
// older.
TEST_F(AgeBalances, ASecondAgeingAveragesTheBalanceAndAgesTheItemsOn) {
  if (HasFatalFailure()) return;
  Age("2026-04-30");
  Age("2026-05-31");
  if (HasFatalFailure()) return;
  EXPECT_EQ(LastStatus(kAge), QV_TASK_SUCCEEDED);
  const artest::Row acme = Totals().at("ACME");
  EXPECT_EQ(acme.number("CTCALCS"), 2);
  EXPECT_EQ(acme.number("CTAOBAL"), acme.number("CTARTOT"));
  EXPECT_EQ(acme.number("CTAR2"), 120000) << "1004 and 1001R, the older billing of 1001's retainage, are a month older";
  EXPECT_EQ(xd_to_iso(acme.date("CTLADT")), "2026-05-31");
  EXPECT_EQ(AgeingDate(), "2026-05-31");
}

// The average balance rounds halves away from zero, below zero too: BRIGHT, owing nothing, with an
// average of -0.01 over one ageing averages -0.005 over two, which is -0.01 (not 0.00).
TEST_F(AgeBalances, TheAverageBalanceRoundsHalvesAwayFromZero) {
  if (HasFatalFailure()) return;
  const short master = open(AR_OPEN_MASTER_FILE);
  xio_clr_record(master, 2);
  ASSERT_EQ(xio_put_text(master, 2, xio_num(master, 2, 2, "CTCUST"), "BRIGHT"), XIO_OK);
  ASSERT_EQ(xio_rd_record(master, 2, 0, 1), XIO_OK);
  for (const auto& [field, number] : {std::pair{"CTAOBAL", -1.0}, std::pair{"CTCALCS", 1.0}}) {
    x_value_def value{};
    value.number = number;
    ASSERT_EQ(xio_put_field(master, 2, xio_num(master, 2, 2, field), &value), XIO_OK);
  }
  ASSERT_EQ(xio_rep_record(master, 2), XIO_OK);
  xio_unlock_record(master, 2);
  xio_cls_file(master);
  Age("2026-04-30");
  if (HasFatalFailure()) return;
  const artest::Row bright = Totals().at("BRIGHT");
  EXPECT_EQ(bright.number("CTARTOT"), 0);
  EXPECT_EQ(bright.number("CTCALCS"), 2);
  EXPECT_EQ(bright.number("CTAOBAL"), -1);
}

// Another user holds CITY's totals record: CITY is listed with 10355 and keeps its totals, the
// others are aged.
TEST_F(AgeBalances, ACustomerWhoseTotalsAnotherUserHoldsIsListedAndSkipped) {
  if (HasFatalFailure()) return;
  const std::string before = Totals().at("CITY").text("CTLADT");
  testsupport::AnotherUser other(folder_, [] {
    xio_open_def def{};
    short status = xio_open_prenamed_def(&def, "ARM", 1, XIO_UPDATE);
    if (status == 0) status = xio_open_prenamed_file(&def, false);
    if (status != 0) return status;
    xio_clr_record(def.file, 2);
    xio_put_text(def.file, 2, xio_num(def.file, 2, 2, "CTCUST"), "CITY");
    return xio_rd_record(def.file, 2, 0, 1);
  });
  ASSERT_EQ(other.answer(), XIO_OK);
  Age("2026-04-30");
  if (HasFatalFailure()) return;
  other.let_go();
  const auto totals = Totals();
  EXPECT_EQ(totals.at("CITY").number("CTAR1"), 0);
  EXPECT_EQ(totals.at("CITY").text("CTLADT"), before);
  EXPECT_EQ(totals.at("ACME").number("CTAR2"), 817500);
  EXPECT_EQ(AgeingDate(), "2026-04-30");
  const std::string report = Report();
  EXPECT_THAT(report, HasSubstr("ERRORS ENCOUNTERED"));
  EXPECT_THAT(report, HasSubstr("Unable to age balances for customer CITY.  The customer is in use."));
}

// A run the user cancels while it ages leaves every total and the ageing date as they were.
TEST_F(AgeBalances, ACancelledRunLeavesTheTotalsAndTheAgeingDateAsTheyWere) {
  if (HasFatalFailure()) return;
  const std::string totals = TotalsImage();
  const std::string ageing_date = AgeingDate();
  Age("2026-04-30", "key escape\nanswer OK\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(LastStatus(kAge), QV_TASK_FAILED);
  EXPECT_EQ(TotalsImage(), totals);
  EXPECT_EQ(AgeingDate(), ageing_date);
}

// Bad input: no ageing date keeps the hub open with "Required entry."; a design the customer
// record does not drive is refused with 10351 at the start. Nothing is written either way.
TEST_F(AgeBalances, BadInputIsRefusedWithItsMessageAndWritesNothing) {
  if (HasFatalFailure()) return;
  const std::string totals = TotalsImage();
  Play("command 3200\nanswer OK\nexpect window AGE/HUB\ntype 5 \"\"\nbutton Print\nexpect status \"Required entry.\"\n"
       "expect window AGE/HUB\nbutton Cancel\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(TotalsImage(), totals);
  EXPECT_EQ(AgeingDate(), "");

  change_settings([](arSettings& s) { s.SAGEDSN.Set("AR Enter Invoices Journal.RPT"); });
  Play("command 3200\nanswer OK\n"
       "expect message \"AR Enter Invoices Journal.RPT is not valid.  The customer must be the driving record of the "
       "report and the sort order needs to be customer id [AR0008]\"\nanswer OK\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(LastStatus(kAge), QV_TASK_FAILED);
  EXPECT_EQ(TotalsImage(), totals);
  EXPECT_EQ(AgeingDate(), "");
}

// The program ageing in a background run of its own, killed (SIGKILL) once it aged a customer and
// once all were aged but not committed: the totals and the ageing date stay as they were; the
// next run ages them all.
TEST_F(AgeBalances, ARunKilledWhileItAgesLeavesEverythingAsItWas) {
  if (HasFatalFailure()) return;
  const std::string totals = TotalsImage();
  const std::filesystem::path file = WriteJob(kAge, *xd_from_iso("2026-04-30"));
  for (const char* point : {"customer", "commit"}) {
    SCOPED_TRACE(point);
    KillBackgroundRunAt(AR_PROGRAM, file, "AR_AGE_STOP_AT", "AR_AGE_STOP_FD", point);
    if (HasFatalFailure()) return;
    EXPECT_EQ(TotalsImage(), totals);
    EXPECT_EQ(AgeingDate(), "");
  }
  EXPECT_EQ(testsupport::RunProgram({AR_PROGRAM, "--company", folder_.string(), "--background", file.string()}), 0);
  EXPECT_EQ(Totals().at("ACME").number("CTAR2"), 817500);
  EXPECT_EQ(AgeingDate(), "2026-04-30");
}

}  // namespace
