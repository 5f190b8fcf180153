// The open-item selection window driven by keys as the user drives it: checking items, amounts,
// Apply and Unapply, write-offs from the window, a Find scan and closing the window during it,
// and OK turning the checked items into applications that the AR common library stores.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/activity.h"
#include "entry/invoice_selection.h"
#include "platform/ui/model.h"
#include "platform/ui/record_list.h"
#include "platform/ui/window.h"
#include "tests/entry/selection/selection_company.h"

namespace selectiontest {
namespace {

using ::testing::ElementsAre;

// The caller's window: what the selection window reported at its end.
struct Ended {
  // Counts the end reports, so a test can tell a window that reported once from one that never did
  // or did so twice.
  int count = 0;
  short result = -1;
};
// Global because caller_proc is a plain function with no pointer to the fixture. SetUp resets it,
// so no test sees the report of the one before.
Ended ended;

// The end message carries its result in the field argument. Every other message is just answered
// with 1.
short caller_proc(short, short message, short field, short, short, long, long) {
  if (message == AR_MSG_SELECTION_ENDED) {
    ++ended.count;
    ended.result = field;
  }
  return 1;
}

// A list line as the window shows an unposted item: invoice, draw, status, retainage held,
// balance and amount (cents), the finance-charge mark.
std::string ListLine(const std::string& invoice, double balance, double amount, double retainage = 0,
                     const char* mark = "    ") {
  // The widths must match the window's own line exactly, since the tests compare whole strings: 17
  // + 17 + 7 for the texts, three amounts of 14, then a mark of 4. Amounts come in cents, so 25000
  // prints as 250.00.
  return fmt::format("{:<17}{:<17}{:<7}{:14.2f}{:14.2f}{:14.2f}{}", invoice, "", "Unpost", retainage / 100,
                     balance / 100, amount / 100, mark);
}

// Each test opens the window through Play and reads it back with Lines and Field while it is open.
// Once OK has closed it, the outcome is in ended and in Applications.
class Selection : public SelectionCompany {
 protected:
  void SetUp() override {
    SelectionCompany::SetUp();
    ended = {};
  }

  // Each call opens a caller window of its own, whose caller_proc receives the end report. The
  // amount is in cents, and a test changes the customer, conditions or automatic flag before
  // passing the request on.
  arSelectionRequest Request(double amount, short mode = AR_SELECT_FOR_NEW_PAYMENT) {
    arSelectionRequest request;
    request.caller_window = xw_open_window(3002, "Deposit items", 40, 5, &caller_proc, nullptr);
    request.customer = "ACME";
    request.amount = amount;
    request.mode = mode;
    request.date = D(2024, 3, 15);
    return request;
  }

  // Plays a script; command 1 opens the window on the request, the other commands run the
  // actions given.
  void Play(const std::string& script, const arSelectionRequest& request,
            const std::vector<std::function<void()>>& actions = {}) {
    // Command 2 runs actions[0], command 3 actions[1], and at() throws if the script names a
    // command without an action. The window stays open after the script, so a later Play without
    // command 1 goes on with the same window and does not use its request.
    ui::SetCommandHandler([&](short command) {
      if (command == 1) select_ = arInvoiceSelection::Open(request, context_, nullptr, nullptr, nullptr);
      else actions.at(static_cast<size_t>(command - 2))();
      return true;
    });
    // The handler holds references to this call's request and actions, so it must be gone before
    // they are. The destructor removes it however Play is left.
    struct Detach {
      ~Detach() { ui::SetCommandHandler(nullptr); }
    } detach;
    CompanyTest::Play(script);
  }

  // In list order, with " [x]" added to checked items. Empty once the window is closed, because
  // select_ then finds no window.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    if (const ui::Window* w = ui::FindWindow(select_))
      for (const ui::ListLine& line : w->FindField(11)->lines) out.push_back(line.text + (line.checked ? " [x]" : ""));
    return out;
  }
  // Amounts come back in cents, where the scripts expect them formatted: 1000 here is "10.00"
  // there. A closed window gives -1.
  double Field(short field) const {
    const ui::Window* w = ui::FindWindow(select_);
    return w ? w->FindField(field)->value.number : -1;
  }

  // The applications after the caller's last node: customer's invoice, amount, retainage and the
  // lines' amounts.
  struct Application {
    std::string invoice;
    double amount, retainage;
    std::vector<double> lines;
    // Exact comparison of doubles works here because the amounts are whole cents.
    bool operator==(const Application&) const = default;
  };
  // Follows the chain from its first node, so ElementsAre also checks the order in which the
  // applications were linked.
  std::vector<Application> Applications() const {
    std::vector<Application> out;
    for (const arActivityNode* node = ar_first_activity(context_->current); node; node = node->next) {
      Application a{node->AINV, node->AAMT, node->ARETHLD, {}};
      for (const arTransactionNode* line = ar_first_line(node->lines); line; line = line->next)
        a.lines.push_back(line->TAMT);
      out.push_back(a);
    }
    return out;
  }

  short select_ = 0;
};

TEST_F(Selection, PaysTwoInvoicesOneInFullOneInPartAndTakesACreditToTheCent) {
  const arSelectionRequest request = Request(27937);
  Play(R"(
command 1
expect open EP/SELECT
expect lines 11 5
expect field 9 "279.37"
expect button 12 disabled
# The credit of 30.00 adds to the money; 1002 in full; 1003 takes what is left.
toggle 11 4
expect field 9 "309.37"
toggle 11 2
toggle 11 3
expect field 9 "0.00"
toggle 11 1
expect message "Can't select when remaining amount is zero" type 111
select 11 3
button 13
expect open EP/SELAMT
type 1 "90.00"
button 3
expect message 10231
answer OK
expect value 1 "59.37"
type 1 "59.00"
button 3
expect closed EP/SELAMT
expect field 9 "0.37"
expect field 8 "279.00"
button 3
expect closed EP/SELECT
)",
       request);
  EXPECT_EQ(ended.count, 1);
  EXPECT_EQ(ended.result, AR_SELECTION_MONEY_LEFT);
  using A = Application;
  // 1002's 250.00 is spread over its distributions of 150.00 and 100.00. The credit's application
  // is negative, but its line amount is positive.
  EXPECT_THAT(Applications(), ElementsAre(A{"1002", 25000, 0, {15000, 10000}}, A{"1003", 5900, 0, {5900}},
                                          A{"1004", -3000, 0, {3000}}));
  // The applications are what the library stores as they are.
  testsupport::put_text(context_->current->APMT, "601");
  ASSERT_EQ(AR_UPDATE_ARA_INFORMATION(context_, 0, nullptr, 0, 0), 0);
  EXPECT_DOUBLE_EQ(StatusField("1002", "SBALAMT"), 0);
  // 80.00 less the 59.00 applied.
  EXPECT_DOUBLE_EQ(StatusField("1003", "SBALAMT"), 2100);
  EXPECT_DOUBLE_EQ(StatusField("1004", "SBALAMT"), 0);
}

TEST_F(Selection, AutomaticAmountsPassHeldItemsAndModeTwoAppliesNone) {
  // 1001 held.
  const short file = files_.activity;
  ar_put_item_key(file, AR_STATUS_RECORD, Item("1001"));
  ASSERT_EQ(xio_rd_record(file, AR_STATUS_RECORD, 0, 1), 0);
  // The record is read first, so that the replacement changes the status and carries the other
  // fields over.
  ar_put_record_number(file, AR_STATUS_RECORD, "SSTAT", AR_ITEM_HELD);
  ASSERT_EQ(xio_rep_record(file, AR_STATUS_RECORD), 0);

  // The held 1001 is passed over. 1002 takes 250.00 and 1003 the last 50.00; then the credit
  // brings in 30.00, of which 1005 takes 20.00, leaving 10.00.
  arSelectionRequest request = Request(30000);
  request.automatic = true;
  Play("command 1\n", request);
  const std::string held =
      fmt::format("{:<17}{:<17}{:<7}{:14.2f}{:14.2f}{:14.2f}  FC", "1001", "", "Held", 0.0, 60.63, 0.0);
  EXPECT_THAT(Lines(),
              ElementsAre(held, ListLine("1002", 25000, 25000) + " [x]", ListLine("1003", 8000, 5000) + " [x]",
                          ListLine("1004", -3000, -3000) + " [x]", ListLine("1005", 2000, 2000, 2000) + " [x]"));
  EXPECT_DOUBLE_EQ(Field(9), 1000) << "the credit's 30.00 went on to 1005";
  // Checking the held item by hand gives it what remains, as Apply does.
  Play(
      "toggle 11 1\nexpect field 9 \"0.00\"\nbutton 15\nexpect field 9 \"300.00\"\nbutton 14\nexpect field 9 "
      "\"0.00\"\n",
      request);
  // Cuts the last 18 characters, the amount of 14 and the mark of 4, and puts the full 60.63 in
  // place of 0.00.
  EXPECT_EQ(Lines().front(), held.substr(0, held.size() - 18) + fmt::format("{:14.2f}  FC [x]", 60.63));
  Play("button 1\n", request);
  EXPECT_EQ(ended.result, AR_SELECTION_CANCELLED);
  EXPECT_EQ(context_->current, nullptr) << "Cancel adds nothing";

  // The automatic flag is set here too, yet in this mode the whole 300.00 remains, nothing is
  // checked and the write-off button is absent.
  arSelectionRequest from_grid = Request(30000, AR_SELECT_FROM_PAYMENT_GRID);
  from_grid.automatic = true;
  Play("command 1\nexpect field 9 \"300.00\"\nexpect button 16 absent\n", from_grid);
  for (const std::string& line : Lines()) EXPECT_EQ(line.find("[x]"), std::string::npos) << line;
}

TEST_F(Selection, AmountsOfACreditItemStayWithinItsSign) {
  Play(R"(
command 1
toggle 11 4
expect field 9 "130.00"
button 13
type 1 "-40.00"
button 3
expect message 10232
answer OK
expect value 1 "-30.00"
type 1 "10.00"
button 3
expect message 10232
answer OK
type 1 "-12.50"
button 3
expect closed EP/SELAMT
expect field 9 "112.50"
)",
       Request(10000));
  EXPECT_EQ(Lines()[3], ListLine("1004", -3000, -1250) + " [x]");
}

// 1001's parts add up to its balance: 50.42 + 10.21 + 0.00 = 60.63. For 1003, 90.00 exceeds the
// 80.00 open and -1.00 is negative, so both are refused. Answering No keeps the amount window
// open; Yes writes off 5.00, after which the button is disabled for that item.
TEST_F(Selection, WriteOffsFromTheWindow) {
  Play(R"(
command 1
select 11 1
button 16
expect open EP/SELWAMT
expect value 1 "50.42"
expect value 3 "10.21"
expect value 4 "0.00"
expect value 5 "60.63"
button 1
expect closed EP/SELWAMT
select 11 3
expect button 16 enabled
button 16
expect value 1 "80.00"
type 2 "90.00"
key Tab
expect message 10724
answer OK
type 2 "-1.00"
key Tab
expect message 10236
answer OK
type 2 "5.00"
key Tab
expect value 6 "5.00"
button 3
expect message 10723
answer No
button 3
answer Yes
expect closed EP/SELWAMT
expect button 16 disabled
select 11 2
button 16
type 2 "250.00"
button 3
answer Yes
expect lines 11 4
)",
       Request(10000));
  // 1002, written off in full, has left the list, so 1003 has moved up to the second line, with
  // 80.00 - 5.00 open.
  EXPECT_EQ(Lines()[1], ListLine("1003", 7500, 0));
  EXPECT_DOUBLE_EQ(StatusField("1002", "SBALAMT"), 0);
  // The write-offs are adjustments of the caller's batch; the caller's list stays empty.
  EXPECT_EQ(BatchTransactions("DEP9").size(), 3u);
  EXPECT_EQ(context_->current, nullptr);
}

// The invoice number holds printf conversions. It must come out unchanged in the list, which it
// would not if it were ever used as a format string.
TEST_F(Selection, OverbilledItemsAreNotWrittenOffAndPercentSignsStayText) {
  arSelectionRequest request = Request(10000);
  request.customer = "BRIGHT";
  Play("command 1\nselect 11 1\nbutton 16\nanswer OK\nexpect closed EP/SELWAMT\n", request);
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_THAT(ui::LastMessage()->text, ::testing::HasSubstr("overbilled distributions within Cash Receipts"));
  EXPECT_THAT(Lines(), ElementsAre(ListLine("%n%s1006", 9500, 0, 500)));
}

// With file number 999 the lookup of pending write-offs fails, and the button is disabled as if
// one were pending. Restoring the real file enables it again, so the failure is not remembered.
TEST_F(Selection, AnUnknownPendingWriteOffIsTakenAsPending) {
  const short activity = files_.activity;
  Play(
      "command 1\nselect 11 2\nexpect button 16 enabled\ncommand 2\nselect 11 3\nexpect button 16 disabled\n"
      "command 3\nselect 11 2\nexpect button 16 enabled\n",
      Request(10000), {[&] { context_->activity_file = 999; }, [&] { context_->activity_file = activity; }});
}

// The activity record is deleted after 1003 was checked and before OK, so only OK can notice.
// 1002's 250.00 is applied all the same.
TEST_F(Selection, AnItemThatCannotBeReadAtOkIsReportedAndItsMoneyStays) {
  const short file = files_.activity;
  const arStatusKey gone = Item("1003");
  Play(R"(
command 1
toggle 11 2
toggle 11 3
expect field 9 "0.00"
command 2
button 3
expect message 10707
answer OK
)",
       Request(33000), {[&] {
         ar_put_item_key(file, AR_ACTIVITY_RECORD, gone);
         ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASEQ", 1);
         ASSERT_EQ(xio_rd_record(file, AR_ACTIVITY_RECORD, 0, 1), 0);
         ASSERT_EQ(xio_del_record(file, AR_ACTIVITY_RECORD), 0);
       }});
  EXPECT_EQ(ended.result, AR_SELECTION_MONEY_LEFT) << "1003's 80.00 was not applied";
  ASSERT_EQ(Applications().size(), 1u);
  EXPECT_EQ(Applications()[0].invoice, "1002");
}

// Checking takes the 90.00 of the status record. OK then finds only 80.00 in distributions, says
// so, and applies that.
TEST_F(Selection, AnItemOpenBeyondItsDistributionsIsAppliedUpToThemAndTheRestStays) {
  // 1003's open item says 90.00; its distribution holds 80.00.
  const short file = files_.activity;
  ar_put_item_key(file, AR_STATUS_RECORD, Item("1003"));
  ASSERT_EQ(xio_rd_record(file, AR_STATUS_RECORD, 0, 1), 0);
  ar_put_record_number(file, AR_STATUS_RECORD, "SBALAMT", 9000);
  ASSERT_EQ(xio_rep_record(file, AR_STATUS_RECORD), 0);
  Play("command 1\ntoggle 11 3\nexpect field 9 \"0.00\"\nbutton 3\n"
       "expect message \"Status record Outstanding Amount not in balance with Unpaid Distributions.  Adjusting "
       "payment amount to match Distributions.\" type 103\nanswer OK\n", Request(9000));
  using A = Application;
  EXPECT_THAT(Applications(), ElementsAre(A{"1003", 8000, 0, {8000}}));
  EXPECT_EQ(ended.result, AR_SELECTION_MONEY_LEFT) << "10.00 was not applied";
}

// The item is recognised by customer, status type, date and sequence; the node carries no invoice
// number. Both its amount and its retainage come off the money: 300.00 - 90.00 - 10.00 = 200.00.
TEST_F(Selection, ItemsTheCallerAppliedAlreadyAreNotListedNorTheirMoney) {
  arActivityNode* applied = ar_new_activity_node();
  const arStatusKey key = Item("1002");
  std::memcpy(applied->ACUST, key.customer, sizeof applied->ACUST);
  applied->ASTYPE = key.status_type;
  applied->ADATE = key.status_date;
  applied->ASSEQ = key.status_sequence;
  applied->AAMT = 9000;
  applied->ARETHLD = 1000;
  ar_link_activity(&context_->current, applied);
  Play("command 1\nexpect lines 11 4\nexpect field 9 \"200.00\"\n", Request(30000));
  for (const std::string& line : Lines()) EXPECT_EQ(line.find("1002"), std::string::npos) << line;
}

// Without a customer the list starts as a disabled "No Entries" line, and Find is enabled.
// Accepting the conditions only starts the scan; ui::Idle runs it.
TEST_F(Selection, FindScansWithTheConditionsAndStartsTheAmountsAgain) {
  arSelectionRequest request = Request(10000);
  request.customer.clear();
  request.conditions = xc_init_conditions(3002, files_.activity, AR_STATUS_RECORD);
  x_value_def bright{};
  x_set_alpha(bright, "BRIGHT");
  ASSERT_EQ(xc_put_condition(request.conditions, "SCUST", XC_EQUAL, &bright, XC_AND), 0);
  Play("command 1\nexpect lines 11 1\nexpect line 11 1 \"No Entries\" disabled\nexpect button 12 enabled\n", request);
  ASSERT_NE(ui::FindWindow(select_), nullptr);
  xw_send_message(select_, XW_MSG_CONDITIONS_ACCEPTED, 0, 0, 0, 0, 0);
  ui::Idle();
  EXPECT_THAT(Lines(), ElementsAre(ListLine("%n%s1006", 9500, 0, 500)));
  EXPECT_DOUBLE_EQ(Field(9), 10000);
  // The selection is back on the first line.
  EXPECT_EQ(ui::FindWindow(select_)->FindField(11)->value.number, 1);
}

// No ui::Idle runs between accepting the conditions and the close request, so the request arrives
// while the scan is still pending. The window may go, and report its end, only after the scan's
// step has run.
TEST_F(Selection, ClosingTheWindowDuringAScanEndsTheScanFirst) {
  arSelectionRequest request = Request(10000);
  request.customer.clear();
  request.conditions = xc_init_conditions(3002, files_.activity, AR_STATUS_RECORD);
  Play("command 1\n", request);
  xw_send_message(select_, XW_MSG_CONDITIONS_ACCEPTED, 0, 0, 0, 0, 0);
  ASSERT_EQ(ui::ReadOf(select_), ui::Read::None);
  xw_send_message(select_, XW_MSG_CLOSE_REQUEST, 0, 0, 0, 0, 0);
  EXPECT_NE(ui::FindWindow(select_), nullptr) << "the window waits for the scan's step";
  EXPECT_EQ(ended.count, 0);
  ui::Idle();
  EXPECT_EQ(ui::FindWindow(select_), nullptr);
  EXPECT_EQ(ended.count, 1);
  EXPECT_EQ(ended.result, AR_SELECTION_CANCELLED);
  // The scan's status panel must not outlive the window either.
  for (short window : ui::OpenWindows()) EXPECT_NE(ui::FindWindow(window)->panel, "SELSTAT");
}

}  // namespace
}  // namespace selectiontest
