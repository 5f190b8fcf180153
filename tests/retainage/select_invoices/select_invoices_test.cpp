// Bill Retainage with the Select Invoices window on the sample company after the conversion of
// its older release: the scenario of scenario.mac played as a macro and typed through the Qt front
// end gives one transcript, kept beside it; the records, the journal and billing invoices, the
// ledger and the batch after it; the question before the selection is dropped, the draw a job's
// items need, and Cancel.
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "entry/activity_records.h"
#include "platform/qt/dm_view.h"
#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include "platform/ui/model.h"
#include "platform/ui/transcript.h"
#include "tests/retainage/billing/billing_company.h"
#include "tests/support/drive_front_end.h"
#include "tests/support/offscreen_qt.h"
#include "tests/support/read_file.h"

namespace {

using artest::Row;
using retaintest::Cents;

class SelectInvoices : public retaintest::BillingCompany {
 protected:
  // Every invoice's retainage and balance: customer, invoice, draw, held, billed, balance.
  std::vector<std::string> Invoices() {
    std::vector<std::string> found;
    for (const Row& s : artest::rows(open(AR_OPEN_ACTIVITY_FILE), AR_STATUS_RECORD))
      found.push_back(s.text("SCUST") + " " + s.text("SINV") + " draw " + s.text("SDRAW") + " held " +
                      Cents(s.number("SRETHLD")) + " billed " + Cents(s.number("SRETBLD")) + " balance " +
                      Cents(s.number("SBALAMT")));
    return found;
  }
  // The billed (11) and released (13) retainage lines, under the invoice whose status holds them:
  // invoice, amount type, job, retainage account, retainage.
  std::vector<std::string> RetainageLines() {
    const short activity = open(AR_OPEN_ACTIVITY_FILE);
    std::map<std::tuple<std::string, double, std::string>, std::string> invoice_of;
    for (const Row& s : artest::rows(activity, AR_STATUS_RECORD))
      invoice_of[{s.text("SCUST"), s.number("SSEQ"), xd_to_iso(s.date("SDATE"))}] = s.text("SINV");
    std::vector<std::string> found;
    for (const Row& r : artest::rows(activity, AR_DISTRIBUTION_RECORD)) {
      const double type = r.number("RTYPE");
      if (type != AR_AMOUNT_RETAINAGE_BILLED && type != AR_AMOUNT_RETAINAGE_RELEASED) continue;
      found.push_back(invoice_of[{r.text("RCUST"), r.number("RSSEQ"), xd_to_iso(r.date("RDATE"))}] + " " +
                      std::to_string(static_cast<int>(type)) + " " + r.text("RJOB") + " " + r.text("RRETA") + " " +
                      Cents(r.number("RRETAMT")));
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  // The retainage lines the run wrote: those of the sample's older billing (1001R) left out.
  std::vector<std::string> Billed() {
    std::vector<std::string> lines = RetainageLines();
    std::erase_if(lines,
                  [](const std::string& l) { return l.starts_with("1001R ") || l == "1001 13 J100 1250-00 -200.00"; });
    return lines;
  }
  // A transcript with the company's folder named COMPANY.
  std::string Portable(std::string transcript) const {
    const std::string folder = folder_.string();
    for (size_t at = transcript.find(folder); at != std::string::npos; at = transcript.find(folder, at))
      transcript.replace(at, folder.size(), "COMPANY");
    return transcript;
  }
  // Plays the scenario's macro with a transcript of what the user did and saw.
  std::string PlayScenario() {
    std::ostringstream out;
    {
      ui::Transcript transcript(out);
      Play(testsupport::ReadFile(SCENARIO_MACRO));
    }
    return Portable(out.str());
  }
  // The ACME window of Select Invoices with 1001 ticked, then OK: 1,450.00 to bill.
  const std::string kAcmeSelected =
      "command 3202\nexpect window BILL/BILL\ntype 1 ACME\nkey Tab\nbutton \"Select Invoices\"\n"
      "expect window \"Select Invoices\"\ngridkey 1 Space\nbutton OK\nexpect window BILL/BILL\nexpect field 12 "
      "1,450.00\n";
  const std::string kCancelRun = "button Cancel\nexpect window none\n";
};

TEST_F(SelectInvoices, TheScenarioBillsWhatWasPickedInvoiceByInvoiceAndLineByLine) {
  const std::string transcript = PlayScenario();
  if (HasFatalFailure()) return;
  EXPECT_EQ(transcript, testsupport::ReadFile(SCENARIO_TRANSCRIPT));

  // ACME's 1005 bills 800.00 of 1001's Labor, CITY's 1006 the 380.00 of 1003.
  EXPECT_EQ(Billed(), (std::vector<std::string>{
                          "1001 13 J100 1250-00 -800.00",
                          "1003 13  1250-00 -380.00",
                          "1005 11 J100 1250-00 800.00",
                          "1006 11  1250-00 380.00",
                      }));
  // The holding invoices' retainage (held in the library's sign, negative) and balances went down
  // by what was billed, onto the billing invoices: each customer owes what it owed.
  std::vector<std::string> invoices = Invoices();
  std::erase_if(invoices, [](const std::string& s) { return s.starts_with("BRIGHT"); });
  EXPECT_EQ(invoices, (std::vector<std::string>{
                          "ACME 1001 draw  held -650.00 billed 0.00 balance 7175.00",
                          "ACME 1004 draw  held 0.00 billed 0.00 balance 1000.00",
                          "ACME 1001R draw  held 0.00 billed 200.00 balance 200.00",
                          "ACME 1005 draw 3 held 0.00 billed 800.00 balance 800.00",
                          "CITY 1003 draw  held 0.00 billed 0.00 balance 10000.00",
                          "CITY 1006 draw  held 0.00 billed 380.00 balance 380.00",
                      }));
  // The journal, and the two billing invoices in a printout of their own.
  ExpectPrintouts(SCENARIO_JOURNAL, SCENARIO_DOCUMENTS);
  // Posted once: one balanced ledger entry, job cost takes ACME's billing.
  ExpectPostedOnce("1", {{"120000", 118000}, {"125000", -118000}}, {"1005 J100 0.00 -800.00"});
}

// Changing a criterion the selection was built with asks before the selection is dropped: Yes
// drops it and the amounts are the criteria's again; No puts the old value back and keeps the
// selection and its amounts. The same value again asks nothing.
TEST_F(SelectInvoices, ChangingACriterionAsksBeforeTheSelectionIsDropped) {
  struct Case {
    const char* name;
    const char* change;
    const char* answer;  // then what the window shows
  } cases[] = {
      {"another customer, Yes", "type 1 CITY\nkey Tab\n",
       "answer Yes\nexpect field 1 CITY\nexpect field 12 0.00\nexpect state 12 enterable\n"
       "focus 12\nexpect field 12 380.00\n"},
      {"another customer, No", "type 1 CITY\nkey Tab\n",
       "answer No\nexpect field 1 ACME\nexpect value 16 \"Acme Construction Ltd\"\nexpect active 1\n"
       "expect field 12 1,450.00\nexpect state 12 output\n"},
      {"a job, Yes", "focus 4\ntype 4 J100\nkey Tab\n",
       "answer Yes\nexpect field 4 J100\nexpect field 12 0.00\nexpect state 11 enterable\n"},
      {"a job, No", "focus 4\ntype 4 J100\nkey Tab\n",
       "answer No\nexpect field 4 \"\"\nexpect active 4\nexpect field 12 1,450.00\n"
       "expect state 11 output\n"},
      {"the same customer", "focus 1\ntype 1 ACME\nkey Tab\n", "expect field 12 1,450.00\nexpect state 12 output\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Play(kAcmeSelected + c.change + c.answer + kCancelRun);
    if (HasFatalFailure()) return;
  }
  // 10441, 10439 and 10440 as they are joined.
  const ui::Message* question = ui::LastMessage();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(
      question->text,
      "If you continue, you will clear the invoices previously selected for billing retainage in the Select "
      "Invoices window.If you want to bill retainage for the invoices previously selected in the Select Invoices "
      "window, click [No] and then click [Bill] before entering new criteria on the Bill Retainage window. If you "
      "want to clear previously selected invoices in the Select Invoices window, click [Yes].\n\nDo you want to "
      "continue?");
  EXPECT_EQ(Billed(), std::vector<std::string>{});
}

// Items of a job need the draw number: Bill refuses without it, writes nothing and waits in the
// draw field; with it Bill bills exactly the items selected.
TEST_F(SelectInvoices, ItemsOfAJobNeedTheDrawNumber) {
  Play(kAcmeSelected + "focus 7\nbutton Bill\nexpect message 10754\nanswer OK\nexpect active 8\n");
  EXPECT_EQ(Billed(), std::vector<std::string>{});
  Play(
      "type 8 3\nkey Tab\nbutton Bill\nexpect active 1\nexpect state 12 enterable\nbutton Finish\n"
      "expect window PRINT/HUB\nbutton Print\nanswer No\nanswer OK\nexpect window none\n");
  EXPECT_EQ(Billed(), (std::vector<std::string>{"1001 13 J100 1250-00 -1000.00", "1001 13 J100 1250-00 -450.00",
                                                "1005 11 J100 1250-00 1450.00"}));
}

// Cancel leaves the BILL window and the selection as they were: on the first showing nothing is
// selected; on a later one the selection of the one before comes back after Deselect All. After
// a date filter the list is the filter's, without a selection, and the window shows it so.
TEST_F(SelectInvoices, CancelLeavesTheWindowAndTheSelectionAsTheyWere) {
  struct Case {
    const char* name;
    std::string run;
  } cases[] = {
      {"the first showing",
       "command 3202\nexpect window BILL/BILL\ntype 1 ACME\nkey Tab\nbutton \"Select Invoices\"\ngridkey 1 Space\n"
       "expect control 1014 1,450.00\nbutton Cancel\nexpect window BILL/BILL\nexpect field 12 \"\"\n"
       "expect state 12 enterable\nbutton \"Select Invoices\"\nexpect cell 1 CheckBox false\nexpect control 1014 0.00\n"
       "button Cancel\n"},
      {"a later showing after Deselect All",
       kAcmeSelected + "button \"Select Invoices\"\nexpect cell 1 CheckBox true\nbutton \"Deselect All\"\n"
                       "expect control 1014 0.00\nbutton Cancel\nexpect window BILL/BILL\nexpect field 12 1,450.00\n"
                       "expect state 12 output\nbutton \"Select Invoices\"\nexpect cell 1 CheckBox true\n"
                       "expect control 1014 1,450.00\nbutton Cancel\n"},
      // The filter's list has nothing selected: the window follows it, the criteria bill again.
      {"a later showing after a date filter",
       kAcmeSelected + "button \"Select Invoices\"\nbutton \"Date Filter\"\nkey Tab\nkey Tab\ntype 1025 02/01/2026\n"
                       "button 1\nanswer Yes\nexpect rows 1\nexpect cell 1 CheckBox false\nbutton Cancel\n"
                       "expect window BILL/BILL\nexpect field 12 0.00\nexpect state 12 enterable\n"
                       "button \"Select Invoices\"\nexpect cell 1 CheckBox false\nbutton Cancel\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Play(c.run + kCancelRun);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(Billed(), std::vector<std::string>{});
}

// The same scenario typed through the Qt front end: keys into the BILL window's fields, access
// keys for the buttons, Space and the line keys on the tables, Y and Enter in the boxes; the
// tabs are clicked (the front end reaches them by the mouse only). The model sees what the
// macro gives it.
class SelectInvoicesByKeyboard : public SelectInvoices {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  void TearDown() override {
    front_.reset();
    SelectInvoices::TearDown();
  }
  // Where the keys go: the input window's field, table or box that takes them.
  QWidget* Target() const {
    const ui::Window* window = ui::FindWindow(ui::InputWindow());
    qtui::WindowView* view = window ? front_->View(window->handle) : nullptr;
    return view ? view->FocusTarget(*window) : nullptr;
  }
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    QWidget* target = Target();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
  }
  // Replaces what the active field holds.
  void Type(const QString& text) const {
    Press(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Target(), text);
  }
  qtui::NotebookView* Notebook() const { return dynamic_cast<qtui::NotebookView*>(front_->View(ui::InputWindow())); }
  void ClickTab(int index) const {
    QTabBar* bar = Notebook()->Tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  }
  // What the current page's table shows in a row under a column's title.
  QString Cell(int row, const QString& title) const {
    const QTableWidget* table = Notebook()->Table(Notebook()->Tabs()->currentIndex());
    for (int c = 0; c < table->columnCount(); ++c)
      if (table->horizontalHeaderItem(c)->text() == title) return table->item(row, c)->text();
    return "no column " + title;
  }
  QString Shown(short field) const {
    const ui::Window* window = ui::FindWindow(ui::InputWindow());
    return QString::fromStdString(window ? window->fields.at(field).shown : "");
  }

  std::unique_ptr<qtui::FrontEnd> front_;
};

TEST_F(SelectInvoicesByKeyboard, TheScenarioTypedIsTheMacrosTranscript) {
  Play("");
  if (HasFatalFailure()) return;
  front_ = std::make_unique<qtui::FrontEnd>();
  using Key = Qt::Key;
  constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
  const std::vector<std::function<void()>> steps = {
      [&] { front_->Main().MenuAction(3202)->trigger(); },
      [&] {
        Type("ACME");
        Press(Key::Key_Tab);
      },
      [&] { Press(Key::Key_I, alt); },  // Select ~Invoices
      [&] {
        ASSERT_NE(Notebook(), nullptr);
        EXPECT_EQ(Cell(0, "Invoice"), "1001");
        Press(Key::Key_Space);
      },
      [&] { ClickTab(1); },
      [&] {
        Press(Key::Key_Down);
        Press(Key::Key_Space);  // Material off
      },
      [&] { ClickTab(0); },
      [&] { Press(Key::Key_A, alt); },  // ~Amount
      [&] {
        Type("800");
        Press(Key::Key_Return);
      },
      [&] {
        EXPECT_EQ(Cell(0, "Retainage Amount to Bill"), "800.00");
        ClickTab(1);
      },
      [&] {
        EXPECT_EQ(Cell(0, "Retainage Amount to Bill"), "800.00") << "all of it to Labor";
        EXPECT_EQ(Cell(1, "Retainage Amount to Bill"), "0.00");
        ClickTab(0);
      },
      [&] { Press(Key::Key_O, alt); },
      [&] {
        EXPECT_EQ(Shown(12), "800.00");
        Press(Key::Key_Tab);
      },
      [&] { Press(Key::Key_Tab); },
      [&] {
        Type("3");
        Press(Key::Key_Tab);
      },
      [&] { Press(Key::Key_B, alt); },
      [&] {
        Type("CITY");
        Press(Key::Key_Tab);
      },
      [&] { Press(Key::Key_I, alt); },
      [&] { Press(Key::Key_F, alt); },  // Date ~Filter
      [&] { Press(Key::Key_Tab); },
      [&] { Press(Key::Key_Tab); },
      [&] { Type("03/01/2026"); },
      [&] { Press(Key::Key_O, alt); },  // ~Ok
      [&] { Press(Key::Key_Y); },       // the selection goes
      [&] {
        ASSERT_EQ(Notebook()->Table(0)->rowCount(), 1);
        EXPECT_EQ(Cell(0, "Invoice"), "1003");
        Press(Key::Key_S, alt);  // ~Select All
      },
      [&] { Press(Key::Key_O, alt); },
      [&] { Press(Key::Key_Tab); },
      [&] { Press(Key::Key_B, alt); },
      [&] { Press(Key::Key_F, alt); },  // ~Finish
      [&] { Press(Key::Key_P, alt); },  // ~Print
      [&] { Press(Key::Key_Y); },       // post
      [&] { Press(Key::Key_Return); },
  };
  std::ostringstream typed;
  {
    ui::Transcript transcript(typed);
    EXPECT_EQ(testsupport::DriveSteps(*front_, steps), steps.size());
  }
  EXPECT_EQ(Portable(typed.str()), testsupport::ReadFile(SCENARIO_TRANSCRIPT));
  EXPECT_EQ(Billed(), (std::vector<std::string>{
                          "1001 13 J100 1250-00 -800.00",
                          "1003 13  1250-00 -380.00",
                          "1005 11 J100 1250-00 800.00",
                          "1006 11  1250-00 380.00",
                      }));
}

}  // namespace
