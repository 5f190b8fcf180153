// The main window of Adjust Receivables: what each list mode shows of a customer's items and
// activity, the row texts and marks, the buttons a row allows, the checks before an action and
// the loading of a row under its locks, also while another user's process holds the row.
#include <gmock/gmock.h>

#include <algorithm>

#include "app/binding.h"
#include "entry/activity_records.h"
#include "platform/io/qvio.h"
#include "tests/adjustments/main_window/adjust_window_company.h"
#include "tests/support/another_user.h"
#include "tests/support/faults.h"

namespace adjusttest {
namespace {

using ::testing::ElementsAreArray;

constexpr const char* kDate = "type 8 \"03/20/2024\"\n";

// A line of the list as the window shows it.
struct Line {
  std::string text;
  bool first = false;
  short colour = 0;
  bool inactive = false;
  bool operator==(const Line&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Line& l) {
  return out << "[" << l.text << "] first " << l.first << " colour " << l.colour << " inactive " << l.inactive;
}

class MainWindow : public AdjustWindowCompany {
 protected:
  std::vector<Line> Lines() {
    std::vector<Line> lines;
    arAdjustMainWindow& window = Window();
    for (short i = 1; i <= window.RowCount(); ++i) {
      xw_list_item item{};
      xw_get_list_def(window.Panel(), arAdjustMainWindow::kList, i, &item);
      lines.push_back({item.text, item.first != 0, item.colour, item.inactive != 0});
    }
    return lines;
  }
  std::vector<std::string> Headings() {
    std::vector<std::string> texts;
    for (const ui::PlacedText& t : ui::FindWindow(Window().Panel())->placed_texts)
      if (t.row == 8) texts.push_back(t.text);
    return texts;
  }
  // Another user's process holding the activity record of an invoice (its first activity) and,
  // with status, its item's record.
  std::unique_ptr<testsupport::AnotherUser> Holding(const std::string& invoice, bool status = false) {
    return std::make_unique<testsupport::AnotherUser>(folder_, [invoice, status]() -> short {
      arFileOpenRequest request{};
      request.command_id = 3100;
      request.kind = 1;
      if (const short opened = AR_OPEN_ACTIVITY_FILE(&request, 0, 0)) return opened;
      const short file = request.file;
      const short type = status ? AR_STATUS_RECORD : AR_ACTIVITY_RECORD;
      for (short read = xio_rd_first(file, type, 0, 0); read == XIO_OK; read = xio_rd_next(file, type, 0, 0))
        if (ar_record_value(file, type, status ? "SINV" : "AINV").alpha == invoice)
          return xio_lock_record(file, type);
      return XIO_NO_RECORD;
    });
  }
};

const std::string kInvoice1001 = "Invoice   1001              03/01/2024        1500.00         -700.00        1000.00 ";
const std::string kInvoice1003 = "Invoice   1003              03/05/2024         200.00         -200.00           0.00 ";
const std::string kInvoice1004 = "Invoice   1004              03/06/2024         150.00            0.00         150.00 ";
const std::string kActivity1001 = "Invoice   1001             03/01/2024        1500.00      -100.00         0.00";
const std::string kPayment501 = "  Payment 501              03/08/2024           0.00         0.00      -600.00c";
const std::string kActivity1003 = "Invoice   1003             03/05/2024         200.00         0.00         0.00";
const std::string kPayment502 = "  Payment 502              03/14/2024           0.00         0.00      -200.00";
const std::string kActivity1004 = "Invoice   1004             03/06/2024         150.00         0.00         0.00";

// Each mode of ACME's list: unpaid invoices leave out the paid 1003; activity lists show each
// item's activity, its first line marked, the payment of the cleared deposit DEP1 in colour 20
// with its "c"; the headings name the columns of the mode.
TEST_F(MainWindow, EachModeListsTheCustomersItemsOrTheirActivity) {
  const struct {
    short mode;
    std::vector<Line> lines;
    std::vector<std::string> headings;
  } cases[] = {
      {1, {{kInvoice1001}, {kInvoice1004}}, {"Type", "ID", "Date", "Amount", "Debit/Credit", "Balance"}},
      {2, {{kInvoice1001}, {kInvoice1003}, {kInvoice1004}}, {"Type", "ID", "Date", "Amount", "Debit/Credit", "Balance"}},
      {3, {{kActivity1001, true}, {kPayment501, false, 20}, {kActivity1004, true}},
       {"Type", "ID", "Date", "Amount", "Retainage", "Pmt/Adj"}},
      {4,
       {{kActivity1001, true}, {kPayment501, false, 20}, {kActivity1003, true}, {kPayment502}, {kActivity1004, true}},
       {"Type", "ID", "Date", "Amount", "Retainage", "Pmt/Adj"}},
  };
  Enter(std::string(kDate) + "type 1 \"ACME\"\nkey Tab\nexpect field 3 \"Acme\"\n");
  for (const auto& c : cases) {
    Play("select 9 " + std::to_string(c.mode) + "\n");
    EXPECT_EQ(Window().Mode(), c.mode);
    EXPECT_THAT(Lines(), ElementsAreArray(c.lines)) << "mode " << c.mode;
    EXPECT_THAT(Headings(), ElementsAreArray(c.headings)) << "mode " << c.mode;
  }
  Play("button 4\n");
  EXPECT_FALSE(Adjust().IsActive()) << "Close ends the task";
}

// The activity rows of each kind the list writes from the activity's own fields: adjustments under
// their type's text (two texts in turn), an unposted one by its status, a payment on account by
// its payment type's name, amounts of either sign and of many digits.
TEST_F(MainWindow, ActivityRowsShowTheirKindTextAndAmounts) {
  struct Added {
    short sequence, type, status, payment_type;
    const char* type_text;
    const char* id;
    double amount, retainage;
  };
  const Added added[] = {
      {50, AR_ACTIVITY_ADJUSTMENT, AR_ACTIVITY_POSTED, 0, "Write-off", "WO0001", -1234, 0},
      {51, AR_ACTIVITY_ADJUSTMENT, AR_ACTIVITY_POSTED, 0, "Bad debt", "WO0002", 123456789, -5},
      {52, AR_ACTIVITY_ADJUSTMENT, AR_ACTIVITY_POSTED, 0, "Write-off", "WO0003", 7, 0},
      {53, AR_ACTIVITY_ADJUSTMENT, AR_ACTIVITY_UNPOSTED, 0, "Write-off", "WO0004", -100, 0},
      {54, AR_ACTIVITY_PAYMENT, AR_ACTIVITY_POSTED, AR_PAYMENT_ON_ACCOUNT, "", "600", -2550, 0},
  };
  const short file = ActivityFile();
  for (const Added& a : added) {
    short read = xio_rd_first(file, AR_ACTIVITY_RECORD, 0, 0);
    while (read == XIO_OK && std::string(ar_record_value(file, AR_ACTIVITY_RECORD, "AINV").alpha) != "1004")
      read = xio_rd_next(file, AR_ACTIVITY_RECORD, 0, 0);
    ASSERT_EQ(read, XIO_OK) << "the activity of 1004";
    ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASEQ", a.sequence);
    ar_put_record_number(file, AR_ACTIVITY_RECORD, "ATYPE", a.type);
    ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASTAT", a.status);
    ar_put_record_number(file, AR_ACTIVITY_RECORD, "APMTTYP", a.payment_type);
    ar_put_record_text(file, AR_ACTIVITY_RECORD, "AADJTYA", a.type_text);
    ar_put_record_text(file, AR_ACTIVITY_RECORD, a.type == AR_ACTIVITY_PAYMENT ? "APMT" : "AADJ", a.id);
    ar_put_record_number(file, AR_ACTIVITY_RECORD, "AAMT", a.amount);
    ar_put_record_number(file, AR_ACTIVITY_RECORD, "ARETHLD", a.retainage);
    ar_put_record_number(file, AR_ACTIVITY_RECORD, "APPAMT", 0);
    ar_put_record_date(file, AR_ACTIVITY_RECORD, "AACTDAT", x_date_type{2024, 3, static_cast<short>(a.sequence - 34)});
    ASSERT_EQ(xio_wr_record(file, AR_ACTIVITY_RECORD), XIO_OK);
  }
  Enter(std::string(kDate) + "type 1 \"ACME\"\nkey Tab\nselect 9 4\n");
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_THAT(std::vector<Line>(lines.end() - 6, lines.end()),
              ElementsAreArray(std::vector<Line>{
                  {kActivity1004, true},
                  {{"  Writ-offWO0001           03/16/2024           0.00         0.00       -12.34"}},
                  {{"  Bad debtWO0002           03/17/2024           0.00         0.05   1234567.89"}},
                  {{"  Writ-offWO0003           03/18/2024           0.00         0.00         0.07"}},
                  {{"  Writ-offWO0004           03/19/2024    Unposted"}, false, 0, true},
                  {{"On accnt  600              03/20/2024           0.00         0.00       -25.50"}},
              }));
}

// What a selected row allows: Adjust an invoice or a payment, Void and Edit an invoice or a
// payment whose deposit is neither cleared nor reconciled; Apply stays off. A payment applied to
// an invoice offers Unapply in place of Apply, and Unapply and Change customer are on.
TEST_F(MainWindow, TheButtonsFollowTheSelectedRow) {
  const struct {
    short mode, line;
    bool adjust, void_;
    const char* apply;
    bool unapply;
    bool edit;
  } cases[] = {
      {1, 1, true, true, "A~pply...", false, true},   {1, 2, true, true, "A~pply...", false, true},
      {4, 1, true, true, "A~pply...", false, true},   {4, 2, true, false, "Una~pply...", true, false},
      {4, 4, true, true, "Una~pply...", true, true}, {4, 5, true, true, "A~pply...", false, true},
  };
  Enter(std::string(kDate) + "type 1 \"ACME\"\nkey Tab\n");
  for (const auto& c : cases) {
    Play("select 9 " + std::to_string(c.mode) + "\nselect 11 " + std::to_string(c.line) + "\n");
    const std::string at = "mode " + std::to_string(c.mode) + " line " + std::to_string(c.line);
    const auto state = [](bool on) { return on ? std::string(" enabled\n") : std::string(" disabled\n"); };
    EXPECT_NO_THROW(Play("expect button 11" + state(c.adjust) + "expect button 14" + state(c.void_) +
                         "expect button 12" + state(c.edit) + "expect button 13" + state(c.unapply) +
                         "expect button 15" + state(c.unapply)))
        << at;
    std::string apply;
    for (const ui::Button& b : ui::FindWindow(Window().Panel())->buttons)
      if (b.number == arAdjustMainWindow::kApplyButton) apply = b.caption;
    EXPECT_EQ(apply, c.apply) << at;
  }
}

// A customer without items: each mode says there is nothing to adjust, and the list is off.
TEST_F(MainWindow, ACustomerWithoutItemsIsToldThereIsNothingToAdjust) {
  const struct {
    short mode;
    const char* message;
  } cases[] = {
      {2, "No invoices to adjust for this customer.  Change view to all activity."},
      {3, "No unpaid activity to adjust for this customer.  Change view to all activity."},
      {4, "No activity to adjust for this customer."},
      {1, "No unpaid invoices to adjust for this customer.  Change view to all activity."},
  };
  Enter(std::string(kDate) + "type 1 \"NEWCO\"\nkey Tab\nanswer OK\n");
  for (const auto& c : cases) {
    Play("select 9 " + std::to_string(c.mode) + "\nexpect message \"" + c.message + "\"\nanswer OK\n");
    EXPECT_EQ(Window().RowCount(), 0);
    EXPECT_NO_THROW(Play("expect state 11 disabled\nexpect button 11 disabled\nexpect button 14 disabled\n"));
  }
}

// The checks before a void refuse it with their message; nothing is written and nothing stays
// locked: another user can take the row's records at once.
TEST_F(MainWindow, ARefusedVoidWritesNothingAndLeavesTheRowFree) {
  const short file = ActivityFile();
  const auto deposit_of_502 = [&](const std::function<void()>& change) {
    for (short read = xio_rd_first(file, 4, 0, 1); read == XIO_OK; read = xio_rd_next(file, 4, 0, 1)) {
      if (std::string(ar_record_value(file, 4, "DID").alpha) == "DEP3") return change();
      xio_unlock_record(file, 4);
    }
    ADD_FAILURE() << "no deposit DEP3";
  };
  const struct {
    const char* name;
    std::function<void()> before;
    std::string action;
    std::string message;
    const char* invoice;  // whose records must be free afterwards
  } cases[] = {
      {"no date", [] {}, "select 11 5\nbutton 14\nexpect message \"Required entry.\" type 111\nexpect active 8\n", "", "1004"},
      {"later payment", [] {}, kDate + std::string("select 11 1\nbutton 14\n"),
       "This invoice can only be voided after all payments, retainage billed and adjustments have been voided or "
       "unapplied.",
       "1001"},
      {"negative deposit",
       [&] {
         deposit_of_502([&] {
           ar_put_record_number(file, 4, "DAMT", 10000);
           xio_rep_record(file, 4);
         });
       },
       kDate + std::string("select 11 4\nbutton 14\n"),
       "Unable to void payment.  Voiding this payment will result in a negative deposit.", "1003"},
      {"deposit gone", [&] { deposit_of_502([&] { xio_del_record(file, 4); }); },
       kDate + std::string("select 11 4\nbutton 14\n"), "Deposit item not found", "1003"},
  };
  Enter("type 1 \"ACME\"\nkey Tab\nselect 9 4\n");
  for (const auto& c : cases) {
    c.before();
    const std::vector<std::string> before = testsupport::company_rows();
    Play(c.action + (c.message.empty() ? std::string() : "expect message \"" + c.message + "\"\nanswer OK\n"));
    EXPECT_EQ(Window().RowState(), arAdjustMainWindow::RowLock::Free) << c.name;
    EXPECT_EQ(testsupport::company_rows(), before) << c.name;
    EXPECT_EQ(Holding(c.invoice)->answer(), 0) << c.name << ": the activity record is free";
    EXPECT_EQ(Holding(c.invoice, true)->answer(), 0) << c.name << ": the status record is free";
  }
}

// Listing a customer of many items shows how far the list is, to the end, and the progress goes
// with the list; a customer of a few items is listed without it.
TEST_F(MainWindow, AListOfManyItemsShowsItsProgress) {
  struct Seen : ui::Observer {
    void ProgressChanged(const ui::Progress* progress) override {
      if (progress) percent = std::max(percent, static_cast<int>(progress->percent));
    }
    int percent = -1;
  } seen;
  constexpr short kItems = 600;
  const short file = ActivityFile();
  ASSERT_EQ(xio_start_transaction(), XIO_OK);
  for (short i = 0; i < kItems; ++i) {
    const arStatusKey key{"NEWCO", AR_STATUS_INVOICE, D(2024, 1, 2), static_cast<short>(i + 1)};
    for (const short type : {AR_STATUS_RECORD, AR_ACTIVITY_RECORD}) {
      ar_put_item_key(file, type, key);
      ar_put_record_text(file, type, type == AR_STATUS_RECORD ? "SINV" : "AINV", "N" + std::to_string(i));
      ar_put_record_number(file, type, type == AR_STATUS_RECORD ? "SSTAT" : "ASTAT",
                           type == AR_STATUS_RECORD ? AR_ITEM_UNPAID : AR_ACTIVITY_POSTED);
      if (type == AR_ACTIVITY_RECORD) {
        ar_put_record_number(file, type, "ASEQ", 1);
        ar_put_record_number(file, type, "ATYPE", AR_ACTIVITY_INVOICE);
      }
      ASSERT_EQ(xio_wr_record(file, type), XIO_OK);
    }
  }
  ASSERT_EQ(xio_commit_transaction(), XIO_OK);
  ui::AddObserver(&seen);
  Enter(std::string(kDate) + "type 1 \"ACME\"\nkey Tab\nselect 9 4\n");
  EXPECT_EQ(seen.percent, -1) << "a few items show no progress";
  Play("type 1 \"NEWCO\"\nkey Tab\n");
  ui::RemoveObserver(&seen);
  EXPECT_EQ(Window().RowCount(), kItems);
  EXPECT_EQ(seen.percent, 100);
  EXPECT_EQ(ui::CurrentProgress(), nullptr);
  Play("button 4\n");
}

// While another user holds the invoice's activity record, the void is refused with 10407 and
// nothing is written; once the other lets go the void goes through.
TEST_F(MainWindow, ARowAnotherUserHoldsIsInUse) {
  auto other = Holding("1004");
  ASSERT_EQ(other->answer(), 0);
  Enter(std::string(kDate) + "type 1 \"ACME\"\nkey Tab\n");
  const std::vector<std::string> before = testsupport::company_rows();
  Play("select 11 2\nbutton 14\n"
        "expect message \"This invoice is currently in use by another user.\"\nanswer OK\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(Window().RowState(), arAdjustMainWindow::RowLock::Free);
  EXPECT_EQ(testsupport::company_rows(), before);

  other->let_go();
  Play("button 14\nexpect window ADJUST/VOID\nbutton 11\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(StatusOf("1004").number("SSTAT"), AR_ITEM_VOID);
  EXPECT_EQ(Window().RowState(), arAdjustMainWindow::RowLock::Free);
  EXPECT_TRUE(Window().EntriesMade());
  Play("expect button 3 present\nexpect button 4 absent\nclose\nexpect beeps 1\nexpect window ADJUST/MAIN\n");
}

// The void window keeps the row's records locked while it is open; cancelled, the main window
// has them free again.
TEST_F(MainWindow, TheRowIsFreeAgainWhenTheActionsWindowCloses) {
  Enter(std::string(kDate) + "type 1 \"ACME\"\nkey Tab\nselect 11 2\nbutton 14\nexpect window ADJUST/VOID\n");
  EXPECT_EQ(Holding("1004")->answer(), XIO_LOCKED) << "held while the void window is open";
  Play("button 12\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(Window().RowState(), arAdjustMainWindow::RowLock::Free);
  EXPECT_EQ(Holding("1004")->answer(), 0);
  EXPECT_EQ(Holding("1004", true)->answer(), 0);
  EXPECT_FALSE(Window().EntriesMade()) << "a cancelled void stores nothing";
}

// A customer picked from the customer list keeps the attachments object its validation made:
// Attach is offered at once, as for a customer typed in.
TEST_F(MainWindow, ACustomerPickedFromTheListKeepsItsAttachments) {
  const short master = Open(AR_OPEN_MASTER_FILE);
  ar_put_record_text(master, 1, "CUST", "ACME");
  ASSERT_EQ(xio_rd_record(master, 1, 0, 0), XIO_OK);
  qvioAttachments notes(qvioDataFileReference(master), 1);
  ASSERT_EQ(notes.Find(), XIO_OK);
  notes.SetNotes("Calls before noon.");
  ASSERT_EQ(notes.Write(), XIO_OK);
  xio_cls_file(master);

  Enter(std::string(kDate) + "focus 1\nbutton 5\nselect 1 1\nbutton OK\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(Window().Customer(), "ACME");
  EXPECT_NE(Window().CustomerAttachments(), nullptr);
  EXPECT_NO_THROW(Play("expect button 10 enabled\n"));
  EXPECT_EQ(Window().RowCount(), 2);
}

}  // namespace
}  // namespace adjusttest
