// Bill Retainage on the sample company as a user runs it in the BILL window: the conversion of
// the older release first, then billings of CITY and ACME; refused input and refused billings
// leave everything as it was.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/task.h"
#include "platform/db/company.h"
#include "platform/db/faults.h"
#include "platform/print/printer.h"
#include "platform/ui/model.h"
#include "tests/retainage/billing/billing_company.h"

namespace {

// Finish: the journal and the billing invoices printed, then the batch posted (Yes) or left for
// Post Entries (No).
const std::string kFinishAndPost = "button Finish\nexpect window PRINT/HUB\nbutton Print\nanswer Yes\nanswer OK\n";
const std::string kFinishWithoutPosting =
    "button Finish\nexpect window PRINT/HUB\nbutton Print\nanswer No\nanswer OK\n";

using retaintest::Cents;

class BillWindow : public retaintest::BillingCompany {
 protected:
  // The lines of the retainage billing batches: amount type, retainage, entry line, invoice.
  std::vector<std::string> BilledLines() {
    std::vector<std::string> found;
    const short t = open(AR_OPEN_TRANSACTION_FILE);
    for (const artest::Row& r : artest::rows(t, 1, 1)) {
      const double type = r.number("TATYPE");
      if (r.number("TSOURCE") != AR_SOURCE_RETAINAGE_BILLING || r.text("TREF") == "Upgrade" ||
          r.text("TINV") == "1001R")
        continue;
      found.push_back(std::to_string(static_cast<int>(type)) + " " + r.text("TINV") + " " +
                      std::to_string(static_cast<long>(r.number("TRETAMT"))) + " @" +
                      std::to_string(static_cast<int>(r.number("TENTLIN"))));
    }
    xio_cls_file(t);
    return found;
  }
  // The activities of the billing invoices 1005 and 1006: customer, invoice, draw, job, retainage
  // held and billed, status.
  std::vector<std::string> BilledActivities() {
    std::vector<std::string> found;
    const short a = open(AR_OPEN_ACTIVITY_FILE);
    for (const artest::Row& r : artest::rows(a, 2))
      if (r.text("AINV") == "1005" || r.text("AINV") == "1006")
        found.push_back(r.text("ACUST") + " " + r.text("AINV") + " draw " + r.text("ADRAW") + " " + r.text("AJOB") +
                        " held " + Cents(r.number("ARETHLD")) + " billed " + Cents(r.number("ARETBLD")) +
                        (r.number("ASTAT") == AR_ACTIVITY_POSTED ? " posted" : " unposted"));
    xio_cls_file(a);
    std::sort(found.begin(), found.end());
    return found;
  }
  // The distributions of billed (11) and released (13) retainage the run made: customer, type,
  // job, retainage account, retainage in cents.
  std::vector<std::string> BilledDistributions() {
    std::vector<std::string> found;
    const short a = open(AR_OPEN_ACTIVITY_FILE);
    for (const artest::Row& r : artest::rows(a, 3)) {
      const double type = r.number("RTYPE");
      const long cents = static_cast<long>(r.number("RRETAMT"));
      if ((type != AR_AMOUNT_RETAINAGE_BILLED && type != AR_AMOUNT_RETAINAGE_RELEASED) || cents == 20000 ||
          cents == -20000)
        continue;  // the sample's older billing of 1001R
      found.push_back(r.text("RCUST") + " " + std::to_string(static_cast<int>(type)) + " " + r.text("RJOB") + " " +
                      r.text("RRETA") + " " + std::to_string(cents));
    }
    xio_cls_file(a);
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST_F(BillWindow, BillsHalfOfCitysRetainageAndPartOfAcmesJobRetainage) {
  // What each customer owes: the balances of its open items.
  auto balances = [&] {
    std::map<std::string, double> owed;
    const short a = open(AR_OPEN_ACTIVITY_FILE);
    for (const artest::Row& r : artest::rows(a, 1)) owed[r.text("SCUST")] += r.number("SBALAMT");
    xio_cls_file(a);
    return std::vector<double>{owed["CITY"], owed["ACME"]};
  };
  const std::vector<double> before = balances();
  Play(
      "command 3202\n"
      "expect window BILL/BILL\n"
      "type 1 CITY\nkey Tab\n"
      "expect value 16 \"City of Concord\"\n"
      "focus 7\n"
      "expect field 7 \"1005\"\n"
      "focus 11\n"
      "expect field 14 \"380.00\"\n"
      "expect field 12 \"380.00\"\n"
      "type 11 50\nkey Tab\n"
      "expect field 12 \"190.00\"\n"
      "button Bill\n"
      "expect active 1\n"
      "expect field 7 \"\"\n"
      "expect button 4 present\n"
      "type 1 ACME\nkey Tab\n"
      "focus 4\ntype 4 J100\nkey Tab\n"
      "focus 7\nexpect field 7 \"1006\"\n"
      "focus 8\ntype 8 3\nkey Tab\n"
      "focus 12\n"
      "expect field 12 \"1,450.00\"\n"
      "type 12 1000\nexpect field 12 \"1,000.00\"\nkey Tab\nexpect field 12 \"1,000.00\"\n"
      "button Bill\n"
      "expect active 1\n" +
      kFinishAndPost + "expect window none\n");
  EXPECT_EQ(BilledLines(), (std::vector<std::string>{"11 1005 19000 @1", "13 1005 -19000 @2", "11 1006 100000 @3",
                                                     "13 1006 -100000 @4"}));
  EXPECT_EQ(balances(), before) << "the retainage moves from the holding invoices to the billing invoices";
  const std::string journal = testsupport::ReadFile(xp_report_folder() / "Bill Retainage 2026-03-16 1.txt");
  for (const char* text : {"1005", "1006", "190.00", "1,000.00"}) EXPECT_THAT(journal, ::testing::HasSubstr(text));

  // The records to the cent: each billing invoice and, under the invoice that held it, its release.
  EXPECT_EQ(BilledActivities(), (std::vector<std::string>{
                                    "ACME 1006 draw 3 J100 held 0.00 billed 1000.00 posted",
                                    "ACME 1006 draw 3 J100 held 1000.00 billed 0.00 posted",
                                    "CITY 1005 draw   held 0.00 billed 190.00 posted",
                                    "CITY 1005 draw   held 190.00 billed 0.00 posted",
                                }));
  EXPECT_EQ(BilledDistributions(), (std::vector<std::string>{
                                       "ACME 11 J100 1250-00 100000",
                                       "ACME 13 J100 1250-00 -100000",
                                       "CITY 11  1250-00 19000",
                                       "CITY 13  1250-00 -19000",
                                   }));
  // The journal of the batch, and the two billing invoices (one document each) in a printout of
  // their own.
  ExpectPrintouts(BILL_SCENARIO_JOURNAL, BILL_SCENARIO_DOCUMENTS);
  // Posted once: one balanced ledger entry, job cost takes ACME's billing.
  ExpectPostedOnce("1", {{"120000", 119000}, {"125000", -119000}}, {"1006 J100 0.00 -1000.00"});
}

// The question after Finish: Yes posts the batch, No prints and leaves it for Post Entries,
// Cancel prints nothing and goes back to the window with the billings kept, to finish later.
TEST_F(BillWindow, ThePostQuestionPostsLeavesTheBatchOrGoesBackToTheWindow) {
  const std::string bill =
      "command 3202\nexpect window BILL/BILL\ntype 1 CITY\nkey Tab\nfocus 7\nfocus 12\ntype 12 10\nbutton Bill\n"
      "expect active 1\nbutton Finish\nexpect window PRINT/HUB\nbutton Print\n";
  // Each printing run leaves two: the journal and the billing invoices.
  auto printouts = [&] {
    size_t found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(xp_report_folder()))
      found += entry.path().filename().string().starts_with("Bill Retainage");
    return found;
  };
  auto posted = [&](const char* batch) {
    return BatchRecords().count(batch) == 0 &&
           artest::ledger_entries(OpenThrough(3202, GL_OPEN_MASTER_FILE, short{0}, short{0}), batch).size() == 1;
  };
  // Cancel, then No at the second Finish of the same run.
  Play(bill + "answer Cancel\nexpect window BILL/BILL\nexpect button 4 present\n");
  EXPECT_EQ(printouts(), 0u) << "cancelled before printing";
  EXPECT_EQ(BatchRecords().count("1"), 1u);
  Play(kFinishWithoutPosting + "expect window none\n");
  EXPECT_EQ(printouts(), 2u);
  EXPECT_FALSE(posted("1")) << "left for Post Entries";
  EXPECT_EQ(BatchRecords().count("1"), 1u);
  // Yes in the next run posts its own batch, not the one waiting.
  Play(bill + "answer Yes\nanswer OK\nexpect window none\n");
  EXPECT_EQ(printouts(), 4u);
  EXPECT_TRUE(posted("2"));
  EXPECT_FALSE(posted("1"));
  EXPECT_EQ(BilledLines(),
            (std::vector<std::string>{"11 1005 1000 @1", "13 1005 -1000 @2", "11 1006 1000 @1", "13 1006 -1000 @2"}));
}

// Bad input gets its message and writes nothing; the window keeps what was typed, so that the
// user can put it right.
TEST_F(BillWindow, RefusesBadInputWithAMessageAndWritesNothing) {
  struct Case {
    const char* name;
    const char* input;  // after CITY is entered and field 7 proposed its number
    const char* refusal;
  } cases[] = {
      {"no invoice id", "focus 7\ntype 7 \"\"\n", "expect status \"Required entry.\"\n"},
      {"an id used before", "focus 7\ntype 7 1003\n",
       "expect status \"This invoice ID is a duplicate. Enter a unique invoice ID.\"\n"},
      {"more than is available", "focus 12\ntype 12 380.01\n", "expect message 10435\nanswer OK\n"},
      {"a negative amount", "focus 12\ntype 12 -5.00\n", "expect message 10438\nanswer OK\n"},
      {"a percent over 100", "focus 11\ntype 11 120\n", "expect message 10435\nanswer OK\nexpect active 11\n"},
      {"a negative percent", "focus 11\ntype 11 -10\n", "expect message 10438\nanswer OK\nexpect active 11\n"},
      // Refused in the field itself: it is emptied with the amounts it made.
      {"a percent over 100 left", "focus 11\ntype 11 120\nkey Tab\nexpect message 10435\nanswer OK\nexpect active 11\n",
       "expect status \"Required entry\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Play(std::string("command 3202\nexpect window BILL/BILL\ntype 1 CITY\nkey Tab\nfocus 7\nfocus 11\n") + c.input +
         "button Bill\n" + c.refusal + "expect window BILL/BILL\nbutton Cancel\nexpect window none\n");
    if (HasFatalFailure()) return;
  }
  // A design is named by a plain name of the design folder only; the run checks it at its start.
  const std::pair<const char*, const char*> designs[] = {
      {"../AR Bill Retainage Journal.rpt", "AR Bill Retainage Invoice (to form).rpt"},
      {"designs/AR Bill Retainage Journal.rpt", "AR Bill Retainage Invoice (to form).rpt"},
      {"AR Bill Retainage Journal.rpt", "/tmp/AR Bill Retainage Invoice (to form).rpt"},
  };
  for (const auto& [journal, document] : designs) {
    SCOPED_TRACE(std::string(journal) + " " + document);
    change_settings([&](arSettings& settings) {
      settings.SBILDSN.Set(journal);
      settings.SBILFRM.Set(document);
    });
    Play("command 3202\nexpect message 10361\nanswer OK\nexpect window none\n");
    if (HasFatalFailure()) return;
  }
  change_settings([](arSettings& settings) {
    settings.SBILDSN.Set("AR Bill Retainage Journal.rpt");
    settings.SBILFRM.Set("AR Bill Retainage Invoice (to form).rpt");
  });
  // A job's retainage needs its draw number.
  Play(
      "command 3202\nexpect window BILL/BILL\ntype 1 ACME\nkey Tab\nfocus 4\ntype 4 J100\nkey Tab\nfocus 7\n"
      "focus 12\ntype 12 10\nbutton Bill\nexpect status \"Required entry.\"\nexpect active 8\nbutton Cancel\n"
      "expect window none\n");
  EXPECT_EQ(BilledLines(), std::vector<std::string>{});
}

// Without tax retainage tracked the amount is split between retainage and tax retainage in the
// ratio available. CITY's retainage held is made 380.00 and its tax retainage -380.00: the
// window offers 0.00 in all, and an amount is refused with its message, nothing written.
TEST_F(BillWindow, NothingAvailableInAllWhileTaxIsAvailableRefusesTheAmount) {
  change_settings([](arSettings& settings) { settings.STAXRET.Set(0); });
  {
    const short a = open(AR_OPEN_ACTIVITY_FILE);
    const auto field = [&](const char* name) { return xio_num(a, 2, 3, name); };
    for (short status = xio_rd_first(a, 3, 0, 1); status == XIO_OK; status = xio_rd_next(a, 3, 0, 1)) {
      x_value_def customer{}, type{};
      xio_get_field(a, 3, field("RCUST"), &customer);
      xio_get_field(a, 3, field("RTYPE"), &type);
      // CITY's line of amount type 5, which holds no retainage, becomes its tax line.
      if (std::string(customer.alpha) != "CITY" || type.number != 5) {
        xio_unlock_record(a, 3);
        continue;
      }
      x_value_def tax{}, retainage{};
      tax.number = AR_AMOUNT_TAX;
      retainage.number = -38000;
      ASSERT_EQ(xio_put_field(a, 3, field("RTYPE"), &tax), XIO_OK);
      ASSERT_EQ(xio_put_field(a, 3, field("RRETAMT"), &retainage), XIO_OK);
      ASSERT_EQ(xio_rep_record(a, 3), XIO_OK);
    }
    xio_cls_file(a);
  }
  Play(
      "command 3202\nexpect window BILL/BILL\ntype 1 CITY\nkey Tab\nfocus 7\nfocus 12\nexpect field 14 \"0.00\"\n"
      "type 12 10\nkey Tab\nexpect message 10435\nanswer OK\nexpect active 12\nbutton Cancel\n"
      "expect window none\n");
  EXPECT_EQ(BilledLines(), std::vector<std::string>{});
}

// Numbers: a proposed invoice id that no billing took goes back; a typed id counts as used only
// once a billing commits it, and the next proposal follows it.
TEST_F(BillWindow, AnInvoiceIdIsUsedOnlyWhenABillingCommitsIt) {
  const std::string open = "command 3202\nexpect window BILL/BILL\ntype 1 CITY\nkey Tab\nfocus 7\n";
  Play(open + "expect field 7 \"1005\"\ntype 7 5000\nkey Tab\nbutton Cancel\nexpect window none\n");
  Play(open +
       "expect field 7 \"1005\"\ntype 7 5000\nkey Tab\nfocus 12\ntype 12 10\nbutton Bill\n"
       "expect active 1\nfocus 7\nexpect field 7 \"5001\"\nfocus 1\n" +
       kFinishWithoutPosting + "expect window none\n");
  EXPECT_EQ(BilledLines(), (std::vector<std::string>{"11 5000 1000 @1", "13 5000 -1000 @2"}));
}

// A billing whose update fails keeps the window as it was: the criteria, the amounts, the
// proposed number and the entry line; pressing Bill again stores it whole.
TEST_F(BillWindow, ARefusedBillingKeepsTheWindowTheNumberAndTheEntryLine) {
  Play("command 3202\nexpect window BILL/BILL\ntype 1 CITY\nkey Tab\nfocus 7\nfocus 12\ntype 12 10\n");
  db::testing::fail_next_commit();
  Play(
      "button Bill\nanswer OK\nexpect window BILL/BILL\nexpect field 1 CITY\nexpect field 7 1005\n"
      "expect field 12 10.00\nexpect button 1 present\n");
  EXPECT_TRUE(db::testing::fault_fired());
  EXPECT_EQ(BilledLines(), std::vector<std::string>{});
  Play("button Bill\nexpect active 1\n" + kFinishWithoutPosting + "expect window none\n");
  EXPECT_EQ(BilledLines(), (std::vector<std::string>{"11 1005 1000 @1", "13 1005 -1000 @2"}));
}

// A real second process killed while its billing is written but not committed: nothing of it is
// stored, and the same billing made afterwards is stored whole.
TEST_F(BillWindow, KilledMidBillingLeavesNothingAndABillingAfterItIsWhole) {
  // The program runs in this process; the killed child plays on in its copy.
  Play("expect window none\n");
  if (HasFatalFailure()) return;
  const std::string bill =
      "command 3202\nexpect window BILL/BILL\ntype 1 CITY\nkey Tab\nfocus 7\nfocus 12\ntype 12 10\nbutton Bill\n"
      "expect active 1\n" +
      kFinishWithoutPosting + "expect window none\n";
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  xio_close_all();
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    setenv("AR_UPDATE_STOP_AT", "stored", 1);
    setenv("AR_UPDATE_STOP_FD", std::to_string(pipe_fds[1]).c_str(), 1);
    db::Company::close();
    db::Company::open(folder_);  // a connection of its own
    std::string error;
    const std::filesystem::path macro = folder_.string() + "-child.mac";
    std::ofstream(macro) << bill;
    app_.PlayMacro(macro, &error);
    _exit(1);  // not stopped: the parent reads no point
  }
  close(pipe_fds[1]);
  std::string point;
  for (char c; read(pipe_fds[0], &c, 1) == 1 && c != '\n';) point += c;
  close(pipe_fds[0]);
  ASSERT_EQ(point, "stored");
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(BilledLines(), std::vector<std::string>{});
  Play(bill);
  // The killed run had taken 1005, which no billing gives out again.
  EXPECT_EQ(BilledLines(), (std::vector<std::string>{"11 1006 1000 @1", "13 1006 -1000 @2"}));
}

}  // namespace
