// The Qt front end under the offscreen platform: what it draws from the model, and that the
// user's keys and clicks reach the model as the same events a macro gives.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "platform/print/printer.h"
#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include "platform/qt/panel_view.h"
#include "platform/qt/pdf_writer.h"
#include "platform/ui/list_editor.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "platform/ui/menu.h"
#include "platform/ui/record_setup.h"
#include "platform/ui/message_box.h"
#include "platform/ui/script.h"
#include "platform/ui/transcript.h"
#include "platform/ui/window.h"
#include "tests/support/drive_front_end.h"
#include "tests/support/forms.h"
#include "tests/support/offscreen_qt.h"
#include "tests/support/test_grid.h"

namespace {

using testforms::kAmount;
using testforms::kCode;
using testforms::kDate;
using testforms::kKind;
using testforms::kName;

class QtFrontEndTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

  void SetUp() override {
    StartModel();
    front_ = std::make_unique<qtui::FrontEnd>();
    ui::SetFrame({true, "Accounts Receivable - Test Company", "", ""});
  }

  void TearDown() override {
    front_.reset();
    ui::Reset();
  }

  static void StartModel() {
    ui::Reset();
    testforms::Install();
    ui::SetApplicationTitle("Accounts Receivable");
    testforms::BuildMenus();
    testforms::next_message = {};
  }

  // Runs the model with the front end as its input; each step runs when the front end waits
  // for the user. The run ends after the last step.
  void Drive(std::vector<std::function<void()>> steps) {
    EXPECT_EQ(testsupport::DriveSteps(*front_, steps), steps.size());
  }

  // Runs the model on a macro, without the front end.
  static void Replay(ui::Script& script) {
    ui::SetInput(&script);
    ui::Run();
    ui::SetInput(nullptr);
  }

  QWidget* Field(short field) const { return front_->FieldWidget(ui::InputWindow(), field); }
  QLineEdit* Edit(short field) const { return qobject_cast<QLineEdit*>(Field(field)); }
  QWidget* Focused() const {
    QWidget* frame = front_->Frame(ui::InputWindow());
    return frame ? frame->window()->focusWidget() : nullptr;
  }
  qtui::MessageBoxView* Box() const {
    const short input = ui::InputWindow();
    auto* view = front_->View(input);
    return view && view->IsMessageBox() ? static_cast<qtui::MessageBoxView*>(view) : nullptr;
  }
  void Type(short field, const QString& text) {
    QTest::keyClick(Field(field), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Field(field), text);
  }

  std::unique_ptr<qtui::FrontEnd> front_;
};

// The user works through the receipt entry with the keyboard; the model receives the same
// events as from the macro of the same actions.
TEST_F(QtFrontEndTest, EntryByKeyboardIsTheMacroOfTheSameActions) {
  std::ostringstream by_hand;
  {
    ui::Transcript transcript(by_hand);
    short entry = 0;
    Drive({
        [&] { front_->Main().MenuAction(1)->trigger(); },
        [&] {
          entry = ui::InputWindow();
          auto* frame = front_->Frame(entry);
          ASSERT_NE(qobject_cast<QMdiSubWindow*>(frame), nullptr) << "a task window in the document area";
          EXPECT_EQ(frame->windowTitle(), "Enter Receipts");
          EXPECT_EQ(Focused(), Field(kCode));
          QTest::keyClick(Field(kCode), Qt::Key_Tab);
        },
        [&] {
          // The procedure refused the exit: the cursor stays, the status line says why.
          QWidget* frame = front_->Frame(entry);
          EXPECT_EQ(Focused(), Field(kCode));
          EXPECT_EQ(static_cast<qtui::PanelView*>(front_->View(entry))->StatusText(), "Required entry.");
          // The status line pushes no button out of the window.
          const QPushButton* ok = front_->ButtonWidget(entry, testforms::kOk);
          ASSERT_NE(ok, nullptr);
          EXPECT_TRUE(frame->rect().contains(QRect(ok->mapTo(frame, QPoint(0, 0)), ok->size())));
          QTest::keyClicks(Field(kCode), "C200");
          QTest::keyClick(Field(kCode), Qt::Key_Tab);
        },
        [&] {
          EXPECT_EQ(Focused(), Field(kName));
          EXPECT_TRUE(static_cast<qtui::PanelView*>(front_->View(entry))->StatusText().isEmpty());
          QTest::keyClicks(Field(kName), "Brick Works");
          QTest::keyClick(Field(kName), Qt::Key_Tab);
        },
        [&] {
          QTest::keyClicks(Field(kAmount), "-5");
          QTest::keyClick(Field(kAmount), Qt::Key_Tab);
        },
        [&] {
          ASSERT_NE(Box(), nullptr);
          EXPECT_EQ(Box()->Text(), "The amount cannot be negative.");
          QTest::keyClick(Box()->FocusTarget(*ui::FindWindow(ui::InputWindow())), Qt::Key_Return);
        },
        [&] {
          EXPECT_EQ(Focused(), Field(kAmount));
          EXPECT_EQ(Edit(kAmount)->text(), "-5.00");
          Type(kAmount, "1250");
          QTest::keyClick(Field(kAmount), Qt::Key_Tab);
        },
        [&] {
          EXPECT_EQ(Edit(kAmount)->text(), "1,250.00");
          EXPECT_EQ(Focused(), Field(kDate));
          QTest::keyClick(Field(kDate), Qt::Key_Tab);
        },
        [&] {
          // The combo's current item moves with the arrow keys, through the model.
          EXPECT_EQ(qobject_cast<QComboBox*>(Field(kKind))->currentText(), "Check");
          QTest::keyClick(Field(kKind), Qt::Key_Down);
        },
        [&] {
          EXPECT_EQ(qobject_cast<QComboBox*>(Field(kKind))->currentText(), "Card");
          QTest::keyClick(Field(kKind), Qt::Key_O, Qt::AltModifier);  // ~OK
        },
        [&] {
          ASSERT_NE(Box(), nullptr);
          EXPECT_EQ(Box()->Text(), "Save the receipt from Brick Works?");
          QTest::keyClick(Box(), Qt::Key_N);
        },
        [&] {
          EXPECT_EQ(ui::InputWindow(), entry);
          QTest::keyClick(Field(kKind), Qt::Key_O, Qt::AltModifier);
        },
        [&] { QTest::mouseClick(front_->ButtonWidget(ui::InputWindow(), IDYES), Qt::LeftButton); },
        [&] {
          ASSERT_NE(Box(), nullptr);
          EXPECT_EQ(Box()->Text(), "The receipt is saved.");
          QTest::keyClick(Box()->FocusTarget(*ui::FindWindow(ui::InputWindow())), Qt::Key_Return);
        },
        [&] { EXPECT_EQ(ui::FindWindow(entry), nullptr); },
    });
  }
  front_.reset();

  StartModel();
  std::ostringstream by_macro;
  {
    ui::Transcript transcript(by_macro);
    ui::Script script("receipt.mac", R"(
      command 1
      key Tab
      type CODE "C200"
      key Tab
      type NAME "Brick Works"
      key Tab
      type AMOUNT "-5"
      key Tab
      answer OK
      type AMOUNT "1250"
      key Tab
      key Tab
      key Down
      button OK
      answer No
      button OK
      answer Yes
      answer OK
    )");
    Replay(script);
  }
  EXPECT_EQ(by_hand.str(), by_macro.str());
  EXPECT_NE(by_hand.str().find("> button 1 3"), std::string::npos) << by_hand.str();
}

// Fields type like a spreadsheet's cells: a field entered by the keyboard has its text selected,
// so that typing replaces it; Escape puts the value back over what was typed; a combo picks the
// item that starts with all that was typed into it, and F4 drops its list down.
TEST_F(QtFrontEndTest, FieldsEnteredByKeyboardTypeLikeCells) {
  short entry = 0;
  QComboBox* kind = nullptr;
  Drive({
      [&] { front_->Main().MenuAction(1)->trigger(); },
      [&] {
        entry = ui::InputWindow();
        QTest::keyClicks(Field(kCode), "C200");
        QTest::keyClick(Field(kCode), Qt::Key_Tab);
      },
      [&] { QTest::keyClick(Field(kName), Qt::Key_Tab); },
      [&] {
        QTest::keyClicks(Field(kAmount), "1500");
        QTest::keyClick(Field(kAmount), Qt::Key_Tab);
      },
      [&] {
        EXPECT_EQ(Edit(kAmount)->text(), "1,500.00");
        QTest::keyClick(Field(kDate), Qt::Key_Backtab);
      },
      [&] {
        // Back in the amount: typing replaces what it shows, not "1,500.0099".
        ASSERT_EQ(Focused(), Field(kAmount));
        QTest::keyClicks(Field(kAmount), "99");
        EXPECT_EQ(Edit(kAmount)->text(), "99");
        QTest::keyClick(Field(kAmount), Qt::Key_Escape);
        EXPECT_EQ(Edit(kAmount)->text(), "1,500.00");
        QTest::keyClick(Field(kAmount), Qt::Key_Tab);
      },
      [&] {
        EXPECT_EQ(ui::InputWindow(), entry) << "Escape took the typing back and left the window open";
        EXPECT_EQ(Focused(), Field(kDate));
        QTest::keyClick(Field(kDate), Qt::Key_Tab);
      },
      [&] {
        kind = qobject_cast<QComboBox*>(Field(kKind));
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->currentText(), "Check");
        QTest::keyClicks(kind, "ca");
      },
      [&] {
        EXPECT_EQ(kind->currentText(), "Card");
        QTest::keyClicks(kind, "s");
      },
      [&] {
        EXPECT_EQ(kind->currentText(), "Cash") << "\"cas\" picks Cash, not the next item with an s";
        QTest::keyClick(kind, Qt::Key_F4);
        EXPECT_TRUE(kind->view()->isVisible()) << "F4 drops the list down";
        kind->hidePopup();
        QTest::keyClick(kind, Qt::Key_Down, Qt::AltModifier);
        EXPECT_TRUE(kind->view()->isVisible()) << "so does Alt+Down";
        kind->hidePopup();
      },
  });
  EXPECT_EQ(ui::FindWindow(entry)->FindField(kAmount)->shown, "1,500.00");
}

// A window read modally is a dialog; lines are picked with the arrow keys, buttons by their
// access keys; Escape asks the window to close, and a box of type 108 answers No on Enter.
TEST_F(QtFrontEndTest, ModalListAndCloseRequestByKeyboard) {
  short entry = 0;
  Drive({
      [&] { front_->Main().MenuAction(1)->trigger(); },
      [&] {
        entry = ui::InputWindow();
        QTest::keyClick(Field(kCode), Qt::Key_L, Qt::AltModifier);  // ~List...
      },
      [&] {
        const short list = ui::InputWindow();
        ASSERT_NE(list, entry);
        auto* dialog = qobject_cast<QDialog*>(front_->Frame(list));
        ASSERT_NE(dialog, nullptr) << "a modal read shows as a dialog";
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), "Customers");
        auto* lines = qobject_cast<QListWidget*>(Field(1));
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines->count(), 4);
        EXPECT_EQ(lines->currentRow(), 0);
        QTest::keyClick(lines, Qt::Key_Down);
      },
      [&] { QTest::keyClick(Field(1), Qt::Key_C); },  // the next line starting with C
      [&] {
        EXPECT_EQ(qobject_cast<QListWidget*>(Field(1))->currentRow(), 2);
        QTest::keyClick(Field(1), Qt::Key_End);
      },
      [&] {
        EXPECT_EQ(qobject_cast<QListWidget*>(Field(1))->currentRow(), 3);
        QTest::keyClick(Field(1), Qt::Key_Up);
      },
      [&] {
        EXPECT_EQ(qobject_cast<QListWidget*>(Field(1))->currentRow(), 2);
        // A click into the entry behind the dialog is refused while the list waits.
        QTest::mouseClick(front_->FieldWidget(entry, kName), Qt::LeftButton);
      },
      [&] {
        EXPECT_EQ(ui::BeepCount(), 1);
        QTest::keyClick(Field(1), Qt::Key_O, Qt::AltModifier);
      },
      [&] {
        EXPECT_EQ(ui::InputWindow(), entry);
        EXPECT_EQ(Edit(kCode)->text(), "C300");
        EXPECT_EQ(ui::FindWindow(entry)->FindField(kCode)->def.changed, 1);
        QTest::keyClick(Field(kCode), Qt::Key_Escape);
      },
      [&] {
        ASSERT_NE(Box(), nullptr);
        EXPECT_EQ(Box()->FocusedButton(), IDNO) << "type 108: No is the default button";
        QTest::keyClick(Box()->FocusTarget(*ui::FindWindow(ui::InputWindow())), Qt::Key_Return);
      },
      [&] {
        EXPECT_EQ(ui::LastMessage()->answer, IDNO);
        EXPECT_EQ(ui::InputWindow(), entry);
        QTest::keyClick(Field(kCode), Qt::Key_Escape);
      },
      [&] { QTest::keyClick(Box(), Qt::Key_Y); },
      [&] { EXPECT_EQ(ui::FindWindow(entry), nullptr); },
  });
}

// Each message type shows its icon and buttons; the default button has the focus; a help
// context adds Help, which does not answer the box.
TEST_F(QtFrontEndTest, MessageBoxesOfEveryType) {
  struct Case {
    short type;
    unsigned flags;
    std::vector<QString> buttons;
    short focused;
  };
  const std::vector<Case> cases = {
      {XW_MSG_INFORMATION, 0, {"OK"}, IDOK},
      {XW_MSG_WARNING, 0, {"OK"}, IDOK},
      {XW_MSG_STOP, 0, {"OK"}, IDOK},
      {XW_MSG_YES_NO, 0, {"&Yes", "&No"}, IDYES},
      {XW_MSG_OK_CANCEL, 0, {"OK", "Cancel"}, IDOK},
      {XW_MSG_RETRY_CANCEL, 0, {"&Retry", "Cancel"}, IDRETRY},
      {XW_MSG_YES_NO_CANCEL, 0, {"&Yes", "&No", "Cancel"}, IDYES},
      {XW_MSG_YES_NO_DEFAULT_NO, 0, {"&Yes", "&No"}, IDNO},
      {XW_MSG_YES_NO_CANCEL_DEFAULT_NO, 0, {"&Yes", "&No", "Cancel"}, IDNO},
      {0, MB_ICONINFORMATION | MB_OK | MB_HELP, {"OK", "Help"}, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type ? c.type : static_cast<short>(c.flags));
    front_ = std::make_unique<qtui::FrontEnd>();  // a new run
    testforms::next_message = {c.type, "Line one\nline two", c.flags};
    Drive({
        [&] { front_->Main().MenuAction(3)->trigger(); },
        [&] {
          ASSERT_NE(Box(), nullptr);
          const short box = ui::InputWindow();
          EXPECT_TRUE(front_->Frame(box)->isVisible());
          EXPECT_EQ(front_->Frame(box)->windowTitle(), "Accounts Receivable");
          EXPECT_EQ(Box()->Text(), "Line one\nline two");
          std::vector<QString> captions;
          for (const ui::Button& b : ui::FindWindow(box)->buttons) captions.push_back(front_->ButtonWidget(box, b.number)->text());
          EXPECT_EQ(captions, c.buttons);
          EXPECT_EQ(Box()->FocusedButton(), c.focused);
          if (c.flags & MB_HELP) QTest::mouseClick(front_->ButtonWidget(box, IDHELP), Qt::LeftButton);
        },
        [&] {
          // Help shows the message's help over it.
          if (!(c.flags & MB_HELP)) return;
          ASSERT_NE(Box(), nullptr);
          EXPECT_NE(Box()->Text(), "Line one\nline two");
          QTest::keyClick(Box(), Qt::Key_Escape);
        },
        [&] {
          // Escape answers Cancel, or OK when that is the only answer; a question needs No.
          ASSERT_NE(Box(), nullptr) << "Help leaves the box open";
          QTest::keyClick(Box(), c.buttons.back() != "Cancel" && c.buttons[1 % c.buttons.size()] == "&No" ? Qt::Key_N : Qt::Key_Escape);
        },
    });
    ASSERT_NE(ui::LastMessage(), nullptr);
    const short answer = c.buttons.back() == "Cancel" ? IDCANCEL : c.buttons[1 % c.buttons.size()] == "&No" ? IDNO : IDOK;
    EXPECT_EQ(ui::LastMessage()->answer, answer);
  }
}

// While the program starts, the splash screen stands until another of its windows is on the
// screen, and the main window shows the menus the model has by then. A box shown before the
// main window (a reminder) brings the main window up behind it; without one the splash screen
// stays after the start-up until the main window shows.
TEST_F(QtFrontEndTest, TheSplashScreenGivesWayToTheFirstWindowShown) {
  const std::string title = "Accounts Receivable - Test Company";
  const auto start = [&] {
    ui::SetFrame({false, title, "", "Accounts Receivable\nVersion 9.8.45"});
    front_ = std::make_unique<qtui::FrontEnd>();
    ASSERT_NE(front_->Main().Splash(), nullptr);
    EXPECT_TRUE(front_->Main().Splash()->isVisible());
    EXPECT_FALSE(front_->Main().isVisible());
  };
  {
    SCOPED_TRACE("without a reminder");
    start();
    xw_main_menu().EnableCommand(9, true);
    xw_draw_menu_bar();
    ui::SetFrame({false, title, "", ""});
    QCoreApplication::processEvents();
    EXPECT_NE(front_->Main().Splash(), nullptr) << "no window to give way to yet";
    ui::SetFrame({true, title, "", ""});
    QCoreApplication::processEvents();
    EXPECT_EQ(front_->Main().Splash(), nullptr);
    ASSERT_NE(front_->Main().MenuAction(9), nullptr);
    EXPECT_TRUE(front_->Main().MenuAction(9)->isEnabled());
  }
  {
    SCOPED_TRACE("a reminder first");
    start();
    bool answered = false;
    front_->OnIdle([&] {
      ASSERT_FALSE(answered);
      answered = true;
      EXPECT_EQ(front_->Main().Splash(), nullptr);
      EXPECT_TRUE(front_->Main().isVisible());
      ASSERT_NE(Box(), nullptr);
      EXPECT_TRUE(front_->Frame(ui::InputWindow())->isVisible());
      EXPECT_NE(front_->Main().MenuAction(9), nullptr);
      QTest::keyClick(Box(), Qt::Key_Return);
    });
    ui::SetInput(front_.get());
    xw_wr_message(0, XW_MSG_INFORMATION, "Remember the released retainage.", 0);
    ui::SetInput(nullptr);
    front_->OnIdle(nullptr);
    EXPECT_TRUE(answered);
  }
}

// The list editor's groups show as bold headings with their items indented under them; a
// disabled item is dimmed, and checked lines carry check boxes.
TEST_F(QtFrontEndTest, ListEditorAndCheckedLines) {
  const short window = xw_open_window(0, "Customize <306I> Entry", 40, 10, nullptr, nullptr);
  xw_field_def def{};
  def.number = 1;
  def.type = XW_LIST;
  def.row = def.column = 1;
  def.width = 30;
  def.height = 8;
  def.length = 30;
  ASSERT_EQ(xw_define_field(window, &def), XW_OK);
  const short list = xle_init_list(window, 1);
  const short group = xle_ins_group(list, "Columns");
  xle_ins_custom_item(list, group, "Invoice");
  xle_ins_custom_item(list, group, "Amount");
  xle_disable_list(list, group, 2, 1);
  ui::Idle();
  auto* lines = qobject_cast<QListWidget*>(front_->FieldWidget(window, 1));
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(lines->count(), 3);
  EXPECT_TRUE(lines->item(0)->font().bold());
  EXPECT_EQ(lines->item(1)->text(), "    Invoice");
  EXPECT_FALSE(lines->item(1)->font().bold());
  EXPECT_TRUE(lines->item(1)->flags() & Qt::ItemIsEnabled);
  EXPECT_FALSE(lines->item(2)->flags() & Qt::ItemIsEnabled);
  EXPECT_FALSE(lines->item(1)->flags() & Qt::ItemIsUserCheckable);
  xle_term_list(list);

  xw_list_item item{};
  std::strcpy(item.text, "Retainage");
  item.checked = 1;
  xw_ins_list(window, 1, 0, &item);
  std::strcpy(item.text, "Tax");
  item.checked = 0;
  xw_ins_list(window, 1, 0, &item);
  ASSERT_EQ(lines->count(), 2);
  EXPECT_EQ(lines->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(lines->item(1)->checkState(), Qt::Unchecked);
  std::ostringstream events;
  ui::Transcript transcript(events);
  Drive({[&] { QTest::keyClick(lines, Qt::Key_Down); },    // the first line becomes current
         [&] { QTest::keyClick(lines, Qt::Key_Space); }});  // asks to toggle it
  const std::string w = std::to_string(window);
  EXPECT_EQ(events.str(), "> key " + w + " 5\nfield " + w + ".1 \"Retainage\"\n> toggle " + w + ".1 0\n");
}

// A check list carries its boxes while none of its lines is checked: the user checks them there.
TEST_F(QtFrontEndTest, CheckListShowsItsBoxesWithNothingChecked) {
  const short window = xw_open_window(0, "Select", 40, 10, nullptr, nullptr);
  xw_field_def def{};
  def.number = 1;
  def.type = XW_LIST;
  def.row = def.column = 1;
  def.width = def.length = 30;
  def.height = 8;
  def.check_list = 1;
  ASSERT_EQ(xw_define_field(window, &def), XW_OK);
  xw_list_item item{};
  std::strcpy(item.text, "1001");
  xw_ins_list(window, 1, 0, &item);
  ui::Idle();
  auto* lines = qobject_cast<QListWidget*>(front_->FieldWidget(window, 1));
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(lines->count(), 1);
  EXPECT_TRUE(lines->item(0)->flags() & Qt::ItemIsUserCheckable);
  EXPECT_EQ(lines->item(0)->checkState(), Qt::Unchecked);
}

// A row of buttons wider than the window's fields wraps to their width, the buttons in their
// order; a row that fits stays one row.
TEST_F(QtFrontEndTest, TheButtonRowWrapsToTheWidthOfTheFields) {
  struct Shown {
    short bare = 0, window = 0;  // without and with buttons
    int fields_width = 0, width = 0;
    std::vector<QRect> buttons;
  };
  std::map<short, Shown> by_columns;
  for (const short columns : {20, 120}) {
    Shown& shown = by_columns[columns];
    shown.bare = xw_open_window(0, "No buttons", columns, 3, nullptr, nullptr);
    shown.window = xw_open_window(0, "Buttons", columns, 3, nullptr, nullptr);
    for (short button = 1; button <= 8; ++button)
      xw_draw_button(shown.window, button, ("Button " + std::to_string(button)).c_str(), 0, 0, 0);
  }
  Drive({[&] {
    for (auto& [columns, shown] : by_columns) {
      shown.fields_width = front_->View(shown.bare)->width();
      const QWidget* view = front_->View(shown.window);
      shown.width = view->width();
      for (short button = 1; button <= 8; ++button) {
        const QPushButton* widget = front_->ButtonWidget(shown.window, button);
        shown.buttons.emplace_back(widget->mapTo(view, QPoint(0, 0)), widget->size());
      }
    }
  }});
  for (const auto& [columns, shown] : by_columns) {
    SCOPED_TRACE(columns);
    EXPECT_EQ(shown.width, shown.fields_width) << "the buttons do not widen the window";
    const std::vector<QRect>& buttons = shown.buttons;
    ASSERT_EQ(buttons.size(), 8u);
    for (size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_LE(buttons[i].right(), shown.width) << "button " << i + 1;
      if (i == 0) continue;
      EXPECT_TRUE(buttons[i].top() > buttons[i - 1].top() ||
                  (buttons[i].top() == buttons[i - 1].top() && buttons[i].left() > buttons[i - 1].right()))
          << "button " << i + 1 << " follows button " << i;
    }
    EXPECT_EQ(buttons.front().top() == buttons.back().top(), columns == 120) << "one row where it fits";
  }
}

// A list of activity under headings: the headings stand over the lines' columns in the cells'
// font, over inset boxes, each character of a line in the cell under its heading's column; lines
// of cleared and reconciled deposits are coloured, inactive ones dimmed, and the first line of
// each item has a rule above it.
TEST_F(QtFrontEndTest, ListLinesUnderHeadingsWithTheirColours) {
  const short window = xw_open_window(0, "Activity", 60, 12, nullptr, nullptr);
  xw_field_def def{};
  def.number = 1;
  def.type = XW_LIST;
  def.row = 3;
  def.column = 1;
  def.width = def.length = 50;
  def.height = 6;
  ASSERT_EQ(xw_define_field(window, &def), XW_OK);
  for (const auto& [text, column] : {std::pair{"Type", 3}, {"ID", 14}, {"Amount", 46}}) {
    xw_wr_text_at(window, 2, static_cast<short>(column), text);
    xw_draw_inset_box(window, 3, static_cast<short>(2 * column), 5, static_cast<short>(2 * column + 10));
  }
  const struct {
    const char* text;
    short colour, inactive, first;
  } rows[] = {{"  Invoice", 0, 0, 1}, {"    Payment c", 20, 0, 0}, {"    Payment r", 32, 0, 0}, {"  Invoice void", 0, 1, 1}};
  for (const auto& r : rows) {
    xw_list_item item{};
    std::strcpy(item.text, r.text);
    item.colour = r.colour;
    item.inactive = r.inactive;
    item.first = r.first;
    xw_ins_list(window, 1, 0, &item);
  }
  ui::Idle();
  auto* lines = qobject_cast<QListWidget*>(front_->FieldWidget(window, 1));
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(lines->count(), 4);
  const QBrush plain = lines->item(0)->background();
  EXPECT_NE(lines->item(1)->background(), plain);
  EXPECT_NE(lines->item(2)->background(), plain);
  EXPECT_NE(lines->item(1)->background(), lines->item(2)->background()) << "cleared and reconciled differ";
  EXPECT_NE(lines->item(3)->foreground(), lines->item(0)->foreground()) << "inactive is dimmed";

  std::map<QString, QLabel*> headings;
  for (QLabel* label : lines->parentWidget()->findChildren<QLabel*>()) headings[label->text()] = label;
  ASSERT_TRUE(headings.count("Type") && headings.count("ID") && headings.count("Amount"));
  const int character = QFontMetrics(lines->font()).horizontalAdvance('0');
  EXPECT_EQ(headings["ID"]->font(), lines->font());
  EXPECT_EQ(headings["ID"]->x() - headings["Type"]->x(), 11 * character) << "in the lines' columns";
  EXPECT_EQ(headings["Amount"]->x() - headings["Type"]->x(), 43 * character);
  int insets = 0;
  for (QFrame* frame : lines->parentWidget()->findChildren<QFrame*>())
    insets += frame->frameShadow() == QFrame::Sunken && frame->frameShape() == QFrame::Panel;
  EXPECT_EQ(insets, 3);

  // The lines' text starts in the list's first cell (column 1): its third character, where the
  // type begins, stands under "Type" (column 3).
  const QPoint line_start = lines->viewport()->mapTo(lines->parentWidget(), lines->visualItemRect(lines->item(0)).topLeft());
  EXPECT_EQ(line_start.x() + 2 * character, headings["Type"]->x());
  lines->setCurrentRow(-1);
  const QImage drawn = lines->viewport()->grab().toImage();
  const auto rule_above = [&](int row) {
    const QRect r = lines->visualItemRect(lines->item(row));
    return drawn.pixelColor(r.left() + r.width() / 2, r.top()) == QColor(0xb4, 0xbc, 0xc4);
  };
  EXPECT_FALSE(rule_above(1)) << "a line of the same item";
  EXPECT_TRUE(rule_above(3)) << "the next item's first line";
}

// A key read takes single characters; a wait shows the wait cursor.
TEST_F(QtFrontEndTest, KeyReadAndWaitCursor) {
  Drive({
      [&] { front_->Main().MenuAction(2)->trigger(); },
      [&] {
        EXPECT_EQ(ui::ReadOf(ui::InputWindow()), ui::Read::Key);
        EXPECT_EQ(Focused(), front_->View(ui::InputWindow()));
        QTest::keyClick(front_->View(ui::InputWindow()), Qt::Key_X);
      },
      [&] {
        EXPECT_EQ(ui::BeepCount(), 1) << "x is no answer";
        QTest::keyClick(front_->View(ui::InputWindow()), Qt::Key_Y);
      },
      [&] {
        ASSERT_NE(Box(), nullptr);
        EXPECT_EQ(Box()->Text(), "The answer was: continue.");
        QTest::keyClick(Box(), Qt::Key_Return);
      },
      [&] { front_->Main().MenuAction(4)->trigger(); },
      [&] {
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QTest::keyClick(Box(), Qt::Key_Return);
      },
      [&] { EXPECT_EQ(QApplication::overrideCursor(), nullptr); },
  });
}

// A task window shown without buttons grows when its program draws them later, one by one, so
// that the bar of buttons below its panel is not cut off.
TEST_F(QtFrontEndTest, ATaskWindowGrowsForTheButtonsDrawnAfterItWasShown) {
  short totals = 0;
  Drive({
      [&] {
        totals = xw_display_panel(0, "FORMS", "TOTALS", 1, nullptr, nullptr);
        front_->Main().MenuAction(1)->trigger();  // a window of input over it; both are placed
      },
      [&] {
        ASSERT_NE(qobject_cast<QMdiSubWindow*>(front_->Frame(totals)), nullptr);
        xw_draw_button(totals, 3, "~Save", 0, 0, 0);
      },
      [&] {
        // Each button drawn later widens the bar beyond the panel.
        for (short button = 4; button <= 9; ++button) xw_draw_button(totals, button, "~Finish", 0, 0, 0);
      },
      [&] {
        QWidget* frame = front_->Frame(totals);
        for (short button = 3; button <= 9; ++button) {
          QPushButton* shown = front_->ButtonWidget(totals, button);
          ASSERT_NE(shown, nullptr);
          EXPECT_TRUE(frame->rect().contains(QRect(shown->mapTo(frame, QPoint(0, 0)), shown->size())))
              << shown->text().toStdString() << " lies outside its window";
        }
        xw_cls_window(totals);
        xw_cls_window(ui::InputWindow());
      },
  });
}

// The main window draws the model's title, menus and tool bar; closing it asks the task
// windows to close first.
TEST_F(QtFrontEndTest, MainWindowMenusToolBarAndQuit) {
  qtui::MainWindow& main = front_->Main();
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(main.windowTitle(), "Accounts Receivable - Test Company");
  const QList<QAction*> bar = main.menuBar()->actions();
  ASSERT_EQ(bar.size(), 2);
  EXPECT_EQ(bar[0]->text(), "&File");
  EXPECT_EQ(bar[1]->text(), "&Tasks");
  EXPECT_EQ(main.MenuAction(1210)->text(), "&Print...");
  EXPECT_EQ(main.MenuAction(1210)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
  EXPECT_FALSE(main.MenuAction(9)->isEnabled());
  const QList<QAction*> tasks = bar[1]->menu()->actions();
  ASSERT_EQ(tasks.size(), 5);
  EXPECT_TRUE(tasks[2]->isSeparator());
  ASSERT_NE(tasks[3]->menu(), nullptr);
  EXPECT_EQ(tasks[3]->text(), "&More");
  QToolButton* split = main.ToolButton(1);
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->popupMode(), QToolButton::MenuButtonPopup);
  ASSERT_NE(split->menu(), nullptr);
  EXPECT_EQ(split->menu()->actions().size(), 2);

  // A change of the model's menus shows at once.
  xw_main_menu().EnableCommand(9, true);
  xw_draw_menu_bar();
  EXPECT_TRUE(front_->Main().MenuAction(9)->isEnabled());

  short entry = 0;
  Drive({
      [&] { front_->Main().ToolButton(1)->menu()->actions()[1]->trigger(); },  // "Quick..." is command 2
      [&] {
        EXPECT_EQ(ui::ReadOf(ui::InputWindow()), ui::Read::Key);
        QTest::keyClick(front_->View(ui::InputWindow()), Qt::Key_N);
      },
      [&] { QTest::keyClick(Box(), Qt::Key_Return); },
      [&] { front_->Main().ToolButton(1)->defaultAction()->trigger(); },
      [&] {
        entry = ui::InputWindow();
        QTest::keyClicks(Field(kCode), "C100");
        front_->Main().close();  // the typing is handed over, then the entry is asked to close
      },
      [&] {
        ASSERT_NE(Box(), nullptr);
        EXPECT_EQ(Box()->Text(), "Cancel the changes?");
        QTest::keyClick(Box(), Qt::Key_N);
      },
      [&] {
        // The entry stayed open: the program goes on.
        EXPECT_FALSE(front_->Ended());
        EXPECT_EQ(ui::InputWindow(), entry);
        front_->Main().close();
      },
      [&] { QTest::keyClick(Box(), Qt::Key_Y); },
  });
  EXPECT_TRUE(front_->Ended());
  EXPECT_EQ(ui::FindWindow(entry), nullptr);
}

}  // namespace

namespace {

// The test grid of 30 rows, ten lines shown, worked through by keyboard: the same transcript as
// the macro of the same keys; the table shows the model's lines, the cursor's cell and the line
// in edit. A picture of it is written to the build tree.
TEST_F(QtFrontEndTest, GridByKeyboardIsTheMacroOfTheSameKeys) {
  const auto grid_field = [](const testgrid::TestGrid& g, short line, short column) {
    return xg_field_num(g.grid, line, column);
  };
  std::ostringstream by_hand;
  {
    ui::Transcript transcript(by_hand);
    auto grid = std::make_unique<testgrid::TestGrid>(30, 10);
    QTableWidget* table = nullptr;
    const auto editor = [&] { return Field(xw_active_field(grid->window)); };
    Drive({
        [&] {
          auto* frame = front_->Frame(grid->window);
          ASSERT_NE(qobject_cast<QMdiSubWindow*>(frame), nullptr);
          table = frame->findChild<QTableWidget*>();
          ASSERT_NE(table, nullptr) << "the grid is drawn as a table";
          EXPECT_EQ(table->rowCount(), 10);
          EXPECT_EQ(table->columnCount(), 3);
          EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Description");
          EXPECT_EQ(table->item(0, 0)->text(), "R22");
          EXPECT_EQ(table->item(8, 2)->text(), "30.00");
          // The description column is wider than the code column, as their definitions say.
          EXPECT_GT(table->columnWidth(1), table->columnWidth(0));
          ASSERT_NE(editor(), nullptr);
          EXPECT_EQ(Focused(), editor());
          QTest::keyClick(editor(), Qt::Key_Up);
        },
        [&] { QTest::keyClick(editor(), Qt::Key_Tab); },
        [&] {
          EXPECT_EQ(xw_active_field(grid->window), grid_field(*grid, 9, testgrid::kDescription));
          QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
          QTest::keyClicks(editor(), "Changed");
          QTest::keyClick(editor(), Qt::Key_PageUp);
        },
        [&] {
          EXPECT_STREQ(grid->rows[29][testgrid::kDescription].alpha, "Changed");
          // Ten lines up: R20 on the same line, the screenful from R12.
          EXPECT_EQ(table->item(0, 0)->text(), "R12");
          EXPECT_EQ(table->item(8, 0)->text(), "R20");
          QTest::keyClick(editor(), Qt::Key_Down);
        },
        [&] {
          // A change not yet committed: the line is in edit and marked so. The cell entered by
          // the keyboard has its text selected; F2 edits it in place instead.
          QTest::keyClick(editor(), Qt::Key_F2);
          QTest::keyClicks(editor(), " and more");
          QTest::keyClick(editor(), Qt::Key_Tab);
        },
        [&] {
          EXPECT_TRUE(zg_line_in_edit(grid->grid));
          EXPECT_EQ(table->verticalHeaderItem(9)->text(), QStringLiteral("\u270E"));
          EXPECT_EQ(table->item(9, 1)->text(), "Row 21 and more");
          const QPixmap picture = front_->Frame(grid->window)->grab();
          EXPECT_TRUE(picture.save(QStringLiteral(GRID_SCREENSHOT), "PNG"));
          QTest::keyClick(editor(), Qt::Key_Up);
        },
        [&] {
          EXPECT_FALSE(zg_line_in_edit(grid->grid));
          EXPECT_STREQ(grid->rows[20][testgrid::kDescription].alpha, "Row 21 and more");
        },
    });
    grid.reset();
  }
  front_.reset();

  StartModel();
  std::ostringstream by_macro;
  {
    ui::Transcript transcript(by_macro);
    auto grid = std::make_unique<testgrid::TestGrid>(30, 10);
    ui::Script script("grid.mac", R"(
      key Up
      key Tab
      type 902 "Changed"
      key PageUp
      key Down
      type 1002 "Row 21 and more"
      key Tab
      key Up
    )");
    Replay(script);
    grid.reset();
  }
  EXPECT_EQ(by_hand.str(), by_macro.str());
  EXPECT_NE(by_hand.str().find("> type 1.902 \"Changed\""), std::string::npos) << by_hand.str();
}

// Qt's PDF writer makes a PDF file of a report's pages; a file it cannot open is a failure.
TEST_F(QtFrontEndTest, ReportPagesBecomeAPdfFile) {
  const auto pdf = std::filesystem::path(::testing::TempDir()) / "report_test.pdf";
  std::filesystem::remove(pdf);
  const std::vector<std::vector<std::string>> pages{{"Enter Invoice Journal", std::string(XP_WIDE, 'x')}, {"Page 2"}};
  std::string error;
  ASSERT_TRUE(qt_write_pdf(pdf, pages, XP_WIDE, &error)) << error;
  std::ifstream in(pdf, std::ios::binary);
  std::string start(5, '\0');
  in.read(start.data(), 5);
  EXPECT_EQ(start, "%PDF-");
  EXPECT_GT(std::filesystem::file_size(pdf), 500u);
  std::filesystem::remove(pdf);
  EXPECT_FALSE(qt_write_pdf(std::filesystem::path(::testing::TempDir()) / "no folder" / "x.pdf", pages, XP_NARROW, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace

namespace {

// A long run's progress shows as a dialog with its step and bar; its Cancel reaches the run as
// the user's Escape, which the run takes between records.
TEST_F(QtFrontEndTest, TheProgressDialogShowsTheStepAndCancelsTheRun) {
  ui::ShowProgress({"Age Receivable Balances", "Ageing customer ACME", 40});
  QProgressDialog* dialog = front_->ProgressDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), "Age Receivable Balances");
  EXPECT_EQ(dialog->labelText(), "Ageing customer ACME");
  EXPECT_EQ(dialog->value(), 40);
  ui::ShowProgress({"Age Receivable Balances", "Ageing customer CITY", 80});
  EXPECT_EQ(front_->ProgressDialog(), dialog) << "one dialog for the run";
  EXPECT_EQ(dialog->value(), 80);

  ui::SetInput(front_.get());
  EXPECT_FALSE(ui::TakeCancel());
  QPushButton* cancel = dialog->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(ui::TakeCancel());
  ui::SetInput(nullptr);
  ui::EndProgress();
  EXPECT_EQ(front_->ProgressDialog(), nullptr);
}

// The box a run shows its result in stands alone: the progress dialog gives way to it.
TEST_F(QtFrontEndTest, TheProgressDialogGivesWayToTheBoxOfTheResult) {
  ui::ShowProgress({"Create Released Transactions", "Invoice 1001", 100});
  ASSERT_NE(front_->ProgressDialog(), nullptr);
  Drive({
      [&] { front_->Main().MenuAction(3)->trigger(); },
      [&] {
        ASSERT_NE(Box(), nullptr);
        EXPECT_TRUE(Box()->frame->isVisible());
        EXPECT_FALSE(front_->ProgressDialog()->isVisible());
        QTest::keyClick(Box()->FocusTarget(*ui::FindWindow(ui::InputWindow())), Qt::Key_Return);
      },
  });
  ui::EndProgress();
}

}  // namespace

namespace {

// A record-setup window over a small customer file: the key panel and its pages in one task
// window; a tab or an icon clicked is the macro's "page" or "icon".
short DrawLinkIcon(x_setup_info* info) {
  xw_draw_icon(info->key_panel, 2, 45, 158, 0, 0);
  return 1;
}

class QtRecordSetupTest : public QtFrontEndTest {
 public:
  void SetUp() override {
    QtFrontEndTest::SetUp();
    folder_ = std::filesystem::path(::testing::TempDir()) / ("qt_setup_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    db::Company::open(folder_, db::FolderMissing::Create);
    xio_set_dictionary_dir(UI_TEST_DICTIONARIES);
    xio_define_prenamed("SMI", 1, "CUST.TST", "ui_records");
    xio_open_def def{};
    ASSERT_EQ(xio_open_prenamed_def(&def, "SMI", 1, XIO_UPDATE), 0);
    ASSERT_EQ(xio_open_prenamed_file(&def, true), 0);
    x_value_def v{};
    x_set_alpha(v, "C100");
    xio_put_field(def.file, 1, xio_num(def.file, 2, 1, "CUST"), &v);
    x_set_alpha(v, "Acme Supply");
    xio_put_field(def.file, 1, xio_num(def.file, 2, 1, "CNAME"), &v);
    ASSERT_EQ(xio_wr_record(def.file, 1), 0);
    xio_cls_file(def.file);
  }
  void TearDown() override {
    QtFrontEndTest::TearDown();
    xio_close_all();
    db::Company::close();
    std::filesystem::remove_all(folder_);
  }
  static void Install() {
    ui::AddScreenFolder(UI_TEST_SCREENS);
    ui::SetCommandHandler([](short) {
      x_setup_def d{};
      std::snprintf(d.title, sizeof d.title, "Customer Setup");
      d.application = 9;
      d.task = 1;
      std::snprintf(d.file_name, sizeof d.file_name, "smi");
      d.words[2] = 1;
      d.words[3] = 2;
      d.callbacks[X_SETUP_WINDOW_BUILT] = DrawLinkIcon;
      x_setup_file(&d);
      return true;
    });
  }
  std::filesystem::path folder_;
};

TEST_F(QtRecordSetupTest, PagesAndIconsByClicksAreTheMacroOfTheSameActions) {
  std::ostringstream by_hand;
  {
    Install();
    ui::Transcript transcript(by_hand);
    short key = 0;
    Drive({
        [&] { front_->Act({ui::InputEvent::Kind::Command, 0, 0, 50, {}}); },
        [&] {
          key = ui::InputWindow();
          QTest::keyClicks(Field(1), "C100");
          QTest::keyClick(Field(1), Qt::Key_Tab);
        },
        [&] {
          auto* body = front_->Frame(key)->findChild<QTabBar*>();
          ASSERT_NE(body, nullptr) << "the pages are tabs of the task window";
          ASSERT_EQ(body->count(), 3);
          EXPECT_EQ(body->tabText(2), "Information 3") << "the field no panel shows gets a page";
          body->setCurrentIndex(1);
        },
        [&] {
          const short page = ui::InputWindow();
          EXPECT_NE(page, key);
          EXPECT_EQ(front_->Frame(page), front_->Frame(key)) << "the page is drawn under its key panel";
          EXPECT_EQ(front_->Frame(key)->windowTitle(), "Customer Setup");
          qtui::ClickableIcon* icon = nullptr;
          for (QLabel* label : front_->View(key)->findChildren<QLabel*>())
            if (auto* clickable = dynamic_cast<qtui::ClickableIcon*>(label)) icon = clickable;
          ASSERT_NE(icon, nullptr);
          QTest::mouseClick(icon, Qt::LeftButton);
        },
        [&] { front_->Act({ui::InputEvent::Kind::Close, key, 0, 0, {}}); },
        [&] { EXPECT_EQ(ui::FindWindow(key), nullptr); },
    });
  }
  front_.reset();

  StartModel();
  std::ostringstream by_macro;
  {
    Install();
    ui::Transcript transcript(by_macro);
    ui::Script script("setup.mac", R"(
      command 50
      type 1 "C100"
      key Tab
      expect field 2 "Acme Supply"
      page 2
      icon SMI1/KEY 1
      close SMI1/KEY
    )");
    Replay(script);
  }
  EXPECT_EQ(by_hand.str(), by_macro.str());
  EXPECT_NE(by_hand.str().find("> page "), std::string::npos) << by_hand.str();
}

}  // namespace
