// Dialogs of dialog resources in the Qt front end: their controls at their dialog-unit places, and
// the user's keys and clicks reaching the model as the events of the macro of the same actions.
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/qt/dialog_view.h"
#include "platform/qt/front_end.h"
#include "platform/qt/panel_view.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/script.h"
#include "platform/ui/transcript.h"
#include "tests/support/drive_front_end.h"
#include "tests/support/offscreen_qt.h"
#include "tests/support/test_dialog.h"

namespace {

using testsupport::RangeDialog;

// The amount resource; without tax retainage its second line is hidden.
class AmountDialog : public qvDialog {
 public:
  explicit AmountDialog(bool tax) : qvDialog(153, 0), tax_(tax) {}

 protected:
  int OnInitDialog() override {
    ShowControl(1055, tax_);
    ShowControl(1042, tax_);
    SetControlText(1043, "1,450.00");
    SetControlText(1042, "0.00");
    return 1;
  }

 private:
  bool tax_;
};

// Every helper looks up the window that has the input at the moment of the call, so the same call
// can mean the dialog in one step and its message box in the next. Store the window number if a
// later step needs the earlier window.
class QtDialogTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }
  void SetUp() override { Start(); }
  // The front end goes before the model it draws. The handler is cleared last because it holds
  // references to locals of the test body, which have ended by now.
  void TearDown() override {
    front_.reset();
    ui::Reset();
    ui::SetCommandHandler(nullptr);
  }
  // Tests with a second run call this again, after dropping the old front end, to get an empty
  // model and a new front end.
  void Start() {
    ui::Reset();
    front_ = std::make_unique<qtui::FrontEnd>();
    ui::SetFrame({true, "Accounts Receivable - Test Company", "", ""});
  }
  // Runs the model with the front end as its input; each step runs when the front end waits.
  void Drive(std::vector<std::function<void()>> steps) {
    // Comparing the number of steps run with the number given makes a run that ends early fail,
    // rather than pass with its last checks skipped.
    EXPECT_EQ(testsupport::DriveSteps(*front_, steps), steps.size());
  }
  void Command() { front_->Act({ui::InputEvent::Kind::Command, 0, 0, 1, {}}); }
  // Null when the input window is of another kind, such as a message box, or has no view.
  qtui::DialogView* View() const { return dynamic_cast<qtui::DialogView*>(front_->View(ui::InputWindow())); }
  QWidget* Control(short id) const { return front_->FieldWidget(ui::InputWindow(), id); }
  // Asks the top-level window for its focus widget rather than the application, so the answer does
  // not depend on which window is active.
  QWidget* Focused() const {
    QWidget* frame = front_->Frame(ui::InputWindow());
    return frame ? frame->window()->focusWidget() : nullptr;
  }
  qtui::MessageBoxView* Box() const {
    auto* view = front_->View(ui::InputWindow());
    return view && view->IsMessageBox() ? static_cast<qtui::MessageBoxView*>(view) : nullptr;
  }

  std::unique_ptr<qtui::FrontEnd> front_;
};

TEST_F(QtDialogTest, ControlsAreDrawnAtTheirDialogUnitPlaces) {
  RangeDialog range;
  // DoModal runs inside the handler, so the step that gives the command starts the dialog and the
  // following steps run while the dialog waits for input.
  ui::SetCommandHandler([&](short) {
    range.DoModal();
    return true;
  });
  Drive({
      [&] { Command(); },
      [&] {
        qtui::DialogView* view = View();
        ASSERT_NE(view, nullptr);
        EXPECT_NE(qobject_cast<QDialog*>(front_->Frame(ui::InputWindow())), nullptr) << "a modal dialog";
        EXPECT_EQ(front_->Frame(ui::InputWindow())->windowTitle(), "Date Filter");
        // The expected places are computed from the view's own units, so the checks hold whatever
        // pixel size the font gives a dialog unit.
        const qvDialogUnit units = view->Units();
        EXPECT_EQ(view->size(), QSize(units.X(161), units.Y(143)));
        ASSERT_NE(qobject_cast<QLineEdit*>(Control(1025)), nullptr);
        EXPECT_EQ(Control(1025)->geometry(), QRect(units.X(90), units.Y(56), units.X(64), units.Y(12)));
        auto* invoice = qobject_cast<QRadioButton*>(Control(1023));
        ASSERT_NE(invoice, nullptr);
        EXPECT_EQ(invoice->text(), "Invoice Date");
        EXPECT_TRUE(invoice->isChecked());
        EXPECT_FALSE(qobject_cast<QRadioButton*>(Control(1024))->isChecked());
        ASSERT_NE(qobject_cast<QGroupBox*>(Control(32000)), nullptr);
        EXPECT_EQ(qobject_cast<QGroupBox*>(Control(32000))->title(), "Date Type");
        EXPECT_EQ(qobject_cast<QLabel*>(Control(32001))->text(), "Beginning Range Date:");
        QPushButton* ok = front_->ButtonWidget(ui::InputWindow(), 1);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), "&Ok");
        EXPECT_EQ(ok->geometry(), QRect(units.X(50), units.Y(122), units.X(50), units.Y(14)));
        EXPECT_EQ(Focused(), Control(1023));
        // Saving a picture does not create its folder. The picture must be taken before the Escape
        // below, which ends the dialog.
        std::filesystem::create_directories(DIALOG_SCREENSHOT_DIR);
        front_->Frame(ui::InputWindow())->grab().save(QStringLiteral(DIALOG_SCREENSHOT_DIR "/date_filter.png"));
        QTest::keyClick(Control(1023), Qt::Key_Escape);
      },
      [&] { EXPECT_EQ(ui::InputWindow(), 0); },
  });

  for (const bool tax : {true, false}) {
    // The front end's input ended with the run: a new one for the next dialog.
    front_.reset();
    // The old front end must be gone by here: assigning a new one over it would build the second
    // while the first still exists.
    Start();
    AmountDialog amount(tax);
    ui::SetCommandHandler([&](short) {
      amount.DoModal();
      return true;
    });
    Drive({
        [&] { Command(); },
        [&] {
          auto* edit = qobject_cast<QLineEdit*>(Control(1043));
          ASSERT_NE(edit, nullptr);
          EXPECT_EQ(edit->text(), "1,450.00");
          EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
          // isHidden tells the control's own state: with tax both controls must not be hidden,
          // without it both must be.
          EXPECT_EQ(Control(1042)->isHidden(), !tax);
          EXPECT_EQ(Control(1055)->isHidden(), !tax);
          if (tax) {
            std::filesystem::create_directories(DIALOG_SCREENSHOT_DIR);
            front_->Frame(ui::InputWindow())->grab().save(QStringLiteral(DIALOG_SCREENSHOT_DIR "/amount_to_bill.png"));
          }
          QTest::mouseClick(front_->ButtonWidget(ui::InputWindow(), 2), Qt::LeftButton);
        },
        [&] { EXPECT_EQ(ui::InputWindow(), 0); },
    });
  }
}

// The user types a date the formatter refuses, answers its message, types it again, picks the
// other date type with the mouse and presses OK by its access key: the events of the macro.
TEST_F(QtDialogTest, TheDialogByKeyboardAndMouseIsTheMacroOfTheSameActions) {
  // Held by pointer so that the macro run can start with a new dialog, free of the date and choice
  // entered by hand.
  auto range = std::make_unique<RangeDialog>(true);
  int result = 0;
  ui::SetCommandHandler([&](short) {
    result = range->DoModal();
    return true;
  });
  std::ostringstream by_hand;
  {
    // The transcript lives only for this block, so it covers just this run and has ended before
    // its text is compared.
    ui::Transcript transcript(by_hand);
    Drive({
        [&] { Command(); },
        [&] {
          QTest::keyClick(Control(1023), Qt::Key_Tab);
        },
        [&] {
          QTest::keyClick(Control(1024), Qt::Key_Tab);
        },
        [&] {
          EXPECT_EQ(Focused(), Control(1025));
          QTest::keyClicks(Control(1025), "13/45/2026");
          QTest::keyClick(Control(1025), Qt::Key_Tab);
        },
        [&] {
          ASSERT_NE(Box(), nullptr);
          EXPECT_EQ(Box()->Text(), "\"13/45/2026\" is not a date. Enter it as MM/DD/YYYY.");
          QTest::keyClick(Box()->FocusTarget(*ui::FindWindow(ui::InputWindow())), Qt::Key_Return);
        },
        [&] {
          EXPECT_EQ(Focused(), Control(1025));
          // Selecting everything first makes the typing replace what the field holds, as the
          // macro's second "type 1025" does.
          QTest::keyClick(Control(1025), Qt::Key_A, Qt::ControlModifier);
          QTest::keyClicks(Control(1025), "6/1/26");
          QTest::keyClick(Control(1025), Qt::Key_Tab);
        },
        [&] {
          EXPECT_EQ(qobject_cast<QLineEdit*>(Control(1025))->text(), "06/01/2026");
          EXPECT_EQ(Focused(), Control(1026));
          // The focus is on 1026, so this one click stands for two macro lines, "focus 1024" and
          // "toggle 1024".
          QTest::mouseClick(Control(1024), Qt::LeftButton);
        },
        [&] {
          EXPECT_TRUE(qobject_cast<QRadioButton*>(Control(1024))->isChecked());
          EXPECT_FALSE(qobject_cast<QRadioButton*>(Control(1023))->isChecked());
          // The access key comes from the caption "&Ok" and is sent to the radio button, not to
          // the button it presses; the macro says "button 1".
          QTest::keyClick(Control(1024), Qt::Key_O, Qt::AltModifier);
        },
        [&] { EXPECT_EQ(ui::InputWindow(), 0); },
    });
  }
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(range->kind, 1);
  EXPECT_EQ(range->from.Get(), (x_date_type{2026, 6, 1}));
  front_.reset();

  Start();
  range = std::make_unique<RangeDialog>(true);
  ui::SetCommandHandler([&](short) {
    result = range->DoModal();
    return true;
  });
  // Cleared so that the IDOK expected below can only come from the macro run, not be left over
  // from the run by hand.
  result = 0;
  std::ostringstream by_macro;
  {
    ui::Transcript transcript(by_macro);
    ui::Script script("range.mac", R"(
      command 1
      key Tab
      key Tab
      type 1025 "13/45/2026"
      key Tab
      answer OK
      type 1025 "6/1/26"
      key Tab
      focus 1024
      toggle 1024
      button 1
    )");
    ui::SetInput(&script);
    ui::Run();
    // The script is a local of this block, so the model must let go of it before the block ends.
    ui::SetInput(nullptr);
  }
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(by_hand.str(), by_macro.str());
  // Two transcripts that both missed the click would also be equal; this proves that the toggle
  // was recorded.
  EXPECT_NE(by_hand.str().find("> toggle"), std::string::npos) << by_hand.str();
}

}  // namespace
