// Finance charges added to each past-due invoice (one per invoice), a settings header another
// user holds, the contracts module refusing the task, and a create-entries run of the program
// killed while it writes: nothing is half written, and the next run charges once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/binding.h"
#include "app/contracts.h"
#include "platform/framework/options.h"
#include "platform/base/date.h"
#include "platform/db/faults.h"
#include "platform/io/io.h"
#include "tests/processing/finance_charges/finance_charge_company.h"
#include "tests/support/another_user.h"
#include "tests/support/program.h"

namespace {

using artest::Row;
using ::testing::HasSubstr;
using ::testing::Not;

class Entries : public fctest::FinanceChargeCompany {
 protected:
  void CreateEntries(const std::string& date, const std::string& after_print = "answer No\nanswer OK\n") {
    Play("command 3201\nexpect window GFC/HUB\nselect 1 2\ntype 2 \"" + date + "\"\ntype 3 \"" + date +
         "\"\nbutton Print\n" + after_print);
  }
  // The finance-charge lines by invoice and distribution sequence, with their amounts.
  std::map<std::string, double> ChargeLines() {
    std::map<std::string, double> found;
    std::map<std::string, std::string> invoices;  // status key -> invoice
    for (const Row& s : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 1))
      invoices[s.text("SCUST") + xd_to_iso(s.date("SDATE")) + std::to_string(s.number("SSEQ"))] = s.text("SINV");
    for (const Row& r : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 3))
      if (r.number("RTYPE") == 22)
        found[invoices[r.text("RCUST") + xd_to_iso(r.date("RDATE")) + std::to_string(r.number("RSSEQ"))] + "/" +
              std::to_string(static_cast<int>(r.number("RDSEQ")))] = r.number("RAMT");
    return found;
  }
  // The first activity of each invoice: amount, finance charge, retainage held.
  std::map<std::string, std::vector<double>> FirstActivities() {
    std::map<std::string, std::vector<double>> found;
    for (const Row& a : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 2))
      if (a.number("ASEQ") == 1 && a.number("ASTYPE") == 2)
        found[a.text("AINV")] = {a.number("AAMT"), a.number("AFCAMT"), a.number("ARETHLD")};
    return found;
  }
  std::map<std::string, double> NextDistributions() {
    std::map<std::string, double> found;
    for (const Row& s : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 1)) found[s.text("SINV")] = s.number("SNDID");
    return found;
  }
  std::string LastGeneration() {
    return Setting([](arSettings& s) { return xd_to_iso(s.SFCDATE.Get()); });
  }
  // Whether a report in the company's report folder holds the text.
  bool AnyReport(const std::string& text) {
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "Reports"))
      if (entry.path().extension() == ".txt" && testsupport::ReadFile(entry.path()).find(text) != std::string::npos)
        return true;
    return false;
  }
  double LastInvoice() {
    return Setting([](arSettings& s) { return s.SLSTINV.Get(); });
  }
  // A background job of a create-entries run for the date, posting not asked for; options
  // (number, value) of its own replace or join those.
  std::filesystem::path Job(const char* date, std::vector<std::pair<short, short>> own = {}) {
    const x_date_type day = *xd_from_iso(date);
    const auto bytes = [](const auto& value) {
      const auto* p = reinterpret_cast<const uint8_t*>(&value);
      return std::vector<uint8_t>(p, p + sizeof value);
    };
    qvBackgroundJob job;
    job.application = "AR";
    job.program_version = app_.ProgramVersion().Text();
    job.task = 3201;
    job.company = folder_.string();
    const short mode = 2, answer = 2;
    job.options = {{4, 0, bytes(day)}, {5, 0, bytes(day)}, {7, 0, bytes(mode)}, {10, 0, bytes(answer)}};
    for (const auto& [number, value] : own) job.options.push_back({number, 0, bytes(value)});
    const std::filesystem::path file = folder_ / "gfc.job";
    job.Write(file);
    return file;
  }
  std::vector<std::string> Program(const std::filesystem::path& job) const {
    return {AR_PROGRAM, "--company", folder_.string(), "--background", job.string()};
  }
};

// One per invoice: each charge arrives as new lines from SNDID + 1 on the invoice's first
// activity, whose amount and finance charge rise by it while its retainage stays.
TEST_F(Entries, OnePerInvoiceAddsTheChargeToEachInvoiceFromItsNextDistribution) {
  if (HasFatalFailure()) return;
  change_settings([](arSettings& s) { s.SFCGLVL.Set(2); });
  const auto next = NextDistributions();
  const auto before = FirstActivities();
  const double last_invoice = LastInvoice();
  CreateEntries("2026-04-30");
  if (HasFatalFailure()) return;
  const auto d = [&](const char* invoice) {
    return std::string(invoice) + "/" + std::to_string(static_cast<int>(next.at(invoice)) + 1);
  };
  EXPECT_EQ(ChargeLines(),
            (std::map<std::string, double>{{d("1001"), 12025}, {d("1001R"), 1300}, {d("1003"), 16570}, {d("1004"), 2500}}));
  const auto after = FirstActivities();
  for (const auto& [invoice, charge] :
       {std::pair{"1001", 12025.0}, std::pair{"1001R", 1300.0}, std::pair{"1003", 16570.0}, std::pair{"1004", 2500.0}}) {
    SCOPED_TRACE(invoice);
    EXPECT_EQ(after.at(invoice)[0], before.at(invoice)[0] + charge);
    EXPECT_EQ(after.at(invoice)[1], before.at(invoice)[1] + charge);
    EXPECT_EQ(after.at(invoice)[2], before.at(invoice)[2]) << "the retainage held is untouched";
  }
  EXPECT_EQ(LastInvoice(), last_invoice) << "no invoice id is taken";
  EXPECT_EQ(LastGeneration(), "2026-04-30");
  EXPECT_THAT(Report(), HasSubstr("Number of invoices            4"));
}

// The write of the first finance charge fails (a full disk): it is left out alone and named, the
// others are written and counted. One per customer gives back the invoice id it took for it, so
// the next customer's charge takes that id; one per invoice takes no id and gives none back.
struct FailedWriteCase {
  short level;
  const char* failed;  // the invoice named
  size_t written;
  const char* count;
};

class FailedWrite : public Entries, public ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P(FailedWrite, LeavesOutThatChargeAloneAndGivesBackOnlyAnIdTheRunTook) {
  if (HasFatalFailure()) return;
  const FailedWriteCase& c = GetParam();
  change_settings([&](arSettings& s) { s.SFCGLVL.Set(c.level); });
  const double last_invoice = LastInvoice();
  db::testing::fail_next_write_naming("\"SNDID\"");  // the first status record written
  CreateEntries("2026-04-30", "answer No\nanswer OK\nanswer OK\n");
  const bool fired = db::testing::fault_fired();
  db::testing::clear_fault();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(fired);
  const std::string report = Report();
  EXPECT_THAT(report, HasSubstr(std::string("ERROR         Could not create finance charge entries for invoice ") +
                                c.failed + "."));
  EXPECT_THAT(report, HasSubstr(c.count));
  EXPECT_THAT(report, Not(HasSubstr("Could not rollback")));
  const auto charged = ChargeLines();
  EXPECT_EQ(charged.size(), c.written);
  if (c.level == 1) {
    ASSERT_FALSE(charged.empty());
    EXPECT_EQ(charged.begin()->first, "1005/1") << "CITY's charge takes the id given back";
    EXPECT_EQ(LastInvoice(), last_invoice + 1);
  } else {
    EXPECT_EQ(LastInvoice(), last_invoice) << "no id was taken, none is given back";
    for (const auto& [line, amount] : charged) EXPECT_NE(line.rfind("1001/", 0), 0u) << line;
  }
  EXPECT_EQ(LastGeneration(), "2026-04-30");
}

INSTANTIATE_TEST_SUITE_P(Entries, FailedWrite,
                         ::testing::Values(FailedWriteCase{1, "1005", 1, "Number of invoices            1"},
                                           FailedWriteCase{2, "1001", 3, "Number of invoices            3"}));

// Another user holds the settings header: the run reports 10706, the entries stay
// and the last generation date is as it was.
TEST_F(Entries, ALockedSettingsHeaderKeepsTheEntriesAndReportsTheDateNotWritten) {
  if (HasFatalFailure()) return;
  change_settings([](arSettings& s) { s.SFCGLVL.Set(2); });
  testsupport::AnotherUser other(folder_, [] {
    xio_open_def def{};
    short status = xio_open_prenamed_def(&def, "ARM", 1, XIO_UPDATE);
    if (status == 0) status = xio_open_prenamed_file(&def, false);
    return status == 0 ? xio_rd_header(def.file, 2, 1) : status;
  });
  ASSERT_EQ(other.answer(), XIO_OK);
  CreateEntries("2026-04-30");
  if (HasFatalFailure()) return;
  other.let_go();
  EXPECT_EQ(ChargeLines().size(), 4u);
  EXPECT_EQ(LastGeneration(), "");
  const std::string report = Report();
  EXPECT_THAT(report, HasSubstr("ERROR         Could not update Last Finance Charge Generation Date."));
}

// The contracts module refuses the task its contracts (another task holds them alone): the task
// does not start, and nothing is charged.
TEST_F(Entries, TheContractsModuleRefusingItsFileKeepsTheTaskFromStarting) {
  if (HasFatalFailure()) return;
  ContractInterface other;
  other.Open(3100);
  ASSERT_EQ(other.WriteEntry(3100, "CNC", 0, 1, ""), 0);
  Play("command 3201\nanswer OK\nexpect window none\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(LastStatus(3201), QV_TASK_FAILED);
  other.PostEntry(3100, "CNC", 0, 1, "", false, false);
  EXPECT_TRUE(ChargeLines().empty());
}

// The program making the charges in a background run of its own, killed (SIGKILL) once it wrote
// the first finance-charge invoice and once all were written but not committed: no invoice, no
// id taken, SFCDATE as it was. The next run charges once; a run of the same date that nobody
// confirmed refuses and charges nothing.
TEST_F(Entries, ARunKilledWhileItWritesLeavesNothingAndTheNextRunChargesOnce) {
  if (HasFatalFailure()) return;
  const double last_invoice = LastInvoice();
  const std::filesystem::path file = Job("2026-04-30");
  for (const char* point : {"invoice", "commit"}) {
    SCOPED_TRACE(point);
    bool killed = false;
    EXPECT_EQ(testsupport::KillAtStopPoint(Program(file), "AR_FC_STOP_AT", "AR_FC_STOP_FD", point, &killed),
              std::string(point) + "\n");
    EXPECT_TRUE(killed);
    EXPECT_TRUE(ChargeLines().empty());
    EXPECT_EQ(LastInvoice(), last_invoice);
    EXPECT_EQ(LastGeneration(), "");
  }
  EXPECT_EQ(testsupport::RunProgram(Program(file)), 0);
  EXPECT_EQ(ChargeLines().size(), 2u);
  EXPECT_EQ(LastGeneration(), "2026-04-30");
  testsupport::RunProgram(Program(Job("2026-04-30")));
  EXPECT_EQ(ChargeLines().size(), 2u) << "the same date again, not confirmed, charges nothing";
  EXPECT_TRUE(AnyReport("a run for that date or before it was not confirmed"));
}

}  // namespace

namespace {

// The contracts module refused the run its contracts when the work was handed over: the contract
// levels cannot be read, so the run charges nothing; its journal has the heading and the
// problem list, and nothing is written.
TEST_F(Entries, ALevelThatCannotBeReadStopsTheRunWithItsHeadingAndProblemList) {
  if (HasFatalFailure()) return;
  const double last_invoice = LastInvoice();
  const short refused = 13;
  testsupport::RunProgram(Program(Job("2026-04-30", {{8, refused}})));
  EXPECT_TRUE(ChargeLines().empty());
  EXPECT_EQ(LastInvoice(), last_invoice);
  EXPECT_EQ(LastGeneration(), "");
  EXPECT_TRUE(AnyReport("Create Entries Journal"));
  EXPECT_TRUE(AnyReport("Generation Date: 04/30/2026"));
  EXPECT_TRUE(AnyReport("ERROR         Finance Charge information could not be read from the "));
  EXPECT_FALSE(AnyReport("Number of invoices"));
}

}  // namespace
