// The import hub drawn by the Qt front end, offscreen: the user picks the import file with Qt's
// file dialog, types the reject file and runs by the keyboard, and the model receives the same
// events as from the macro of the same actions. The window's picture stays in the build tree
// (screenshots/import_window.png).
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/import/hub.h"
#include "platform/print/printer.h"
#include "platform/qt/front_end.h"
#include "platform/qt/panel_view.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/transcript.h"
#include "platform/ui/window.h"
#include "tests/platform/import/hub_company.h"
#include "tests/support/drive_front_end.h"
#include "tests/support/offscreen_qt.h"
#include "tests/support/play_command.h"

namespace {

namespace fs = std::filesystem;

// A run that reports what it was given.
short TestRun(void*, wkl_imp_run_def* run) {
  // The result of wkl_imp_progress goes unread: this run ignores a cancel, writes its one line and
  // returns 0, which the hub reports as XH_DONE.
  wkl_imp_progress(run, 100);
  xp_wr_line(run->printer, 1, (std::string("Imported from ") + run->options->import_file).c_str(), 0);
  return 0;
}

// Holds the hub's setup, the front end and the hub's result. front_ is made in the test, not in
// SetUp, because the same actions are then played again without Qt.
class ImportHubQt : public importtest::HubCompany {
 public:
  // Runs once before the suite's tests, since Qt needs its application object before a widget is
  // made.
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  void SetUp() override {
    HubCompany::SetUp();
    // Does nothing, but a template callback must be set: without one the hub has no template
    // button, and a step below expects it enabled.
    setup_.template_format = [](void*, short) {};
    setup_.run = TestRun;
  }
  void TearDown() override {
    // The widgets go before the model they draw is reset.
    front_.reset();
    HubCompany::TearDown();
  }

  void Start() { result_ = wkl_imp_process_hub(&setup_); }

  QWidget* Field(short window, short field) const { return front_->FieldWidget(window, field); }

  std::unique_ptr<qtui::FrontEnd> front_;
  short result_ = -1;
};

TEST_F(ImportHubQt, FilesPickedAndRunByKeyboardAreTheMacroOfTheSameActions) {
  using Kind = ui::InputEvent::Kind;
  std::ostringstream by_hand;
  {
    ui::Transcript transcript(by_hand);
    front_ = std::make_unique<qtui::FrontEnd>();
    // Set in the second step and read by later ones: once a dialog or message box is open,
    // ui::InputWindow() no longer gives the hub.
    short hub = 0;
    // A step looks up its window when it runs, because the step before may have opened or closed
    // one. A failed ASSERT leaves that step's lambda, not the test.
    const std::vector<std::function<void()>> steps{
        [&] { front_->Act({Kind::Command, 0, 0, 1, {}}); },
        [&] {
          hub = ui::InputWindow();
          ASSERT_NE(front_->Frame(hub), nullptr);
          EXPECT_EQ(front_->Frame(hub)->windowTitle(), "Import");
          QPushButton* print_template = front_->ButtonWidget(hub, WKL_IMP_BUTTON_TEMPLATE);
          ASSERT_NE(print_template, nullptr);
          EXPECT_TRUE(print_template->isEnabled());
          QTest::mouseClick(front_->ButtonWidget(hub, WKL_IMP_BUTTON_BROWSE_IMPORT), Qt::LeftButton);
        },
        [&] {
          QFileDialog* dialog = front_->FileDialog(ui::InputWindow());
          ASSERT_NE(dialog, nullptr) << "Browse opens Qt's file dialog";
          EXPECT_EQ(dialog->windowTitle(), "Import File");
          EXPECT_EQ(dialog->nameFilters().value(0), "Text Files (*.txt)");
          EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
          // The user types the file's path into the dialog's name field and presses Enter.
          auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          ASSERT_NE(name, nullptr);
          QTest::keyClicks(name, QString::fromStdString(import_.string()));
          QTest::keyClick(name, Qt::Key_Return);
        },
        [&] {
          EXPECT_EQ(ui::InputWindow(), hub);
          EXPECT_EQ(ui::FindWindow(hub)->active_field, WKL_IMP_FIELD_IMPORT);
          QTest::keyClick(Field(hub, WKL_IMP_FIELD_IMPORT), Qt::Key_Tab);
        },
        [&] {
          EXPECT_EQ(ui::FindWindow(hub)->active_field, WKL_IMP_FIELD_REJECT);
          QTest::keyClicks(Field(hub, WKL_IMP_FIELD_REJECT), QString::fromStdString(reject_.string()));
        },
        [&] {
          // The window as the user sees it before running.
          QWidget* frame = front_->Frame(hub);
          // The new size and the pending events are handled first, so that grab() draws the
          // finished layout.
          frame->resize(frame->sizeHint());
          QCoreApplication::processEvents();
          fs::create_directories(AR_SCREENSHOT_DIR);
          EXPECT_TRUE(frame->grab().save(QStringLiteral(AR_SCREENSHOT_DIR "/import_window.png"), "PNG"));
          // Sent to the reject field, where the typing ended, so the shortcut is tried without
          // moving to the button.
          QTest::keyClick(Field(hub, WKL_IMP_FIELD_REJECT), Qt::Key_U, Qt::AltModifier);  // R~un
        },
        [&] {
          auto* box = dynamic_cast<qtui::MessageBoxView*>(front_->View(ui::InputWindow()));
          ASSERT_NE(box, nullptr);
          EXPECT_EQ(box->Text().toStdString(),
                    "The Import report was printed to " + (xp_report_folder() / "Import Invoices 2024-03-15 1.txt").string() + ".");
          QTest::keyClick(box->FocusTarget(*ui::FindWindow(ui::InputWindow())), Qt::Key_Return);
        },
        [&] { EXPECT_EQ(ui::FindWindow(hub), nullptr); },
    };
    // The count returned must equal the number of steps, so a hub that ends early fails here, with
    // the transcript so far to show where.
    EXPECT_EQ(testsupport::DriveFrontEnd(*front_, [this] { Start(); }, steps), steps.size()) << by_hand.str();
    front_.reset();
  }
  EXPECT_EQ(result_, XH_DONE);
  fs::remove_all(xp_report_folder());  // the second run's report takes the same name

  // The transcripts are compared as text, window numbers included, so the second run must start
  // from a reset model as the first did.
  ui::Reset();
  std::ostringstream by_macro;
  {
    ui::Transcript transcript(by_macro);
    // The steps above in script form: "button 7" is the click on Browse, "file" the path typed
    // into Qt's dialog, "button Run" the Alt+U and "answer OK" the Enter in the message box.
    ui::Script script("import.mac", "command 1\nbutton 7\nfile \"" + import_.string() + "\"\nkey Tab\ntype 2 \"" +
                                        reject_.string() + "\"\nbutton Run\nanswer OK\n");
    testsupport::PlayCommand(script, [this] { Start(); });
    EXPECT_TRUE(script.Finished());
  }
  EXPECT_EQ(result_, XH_DONE);
  EXPECT_EQ(by_hand.str(), by_macro.str());
  // Two empty transcripts would be equal too, so one known event must be found.
  EXPECT_NE(by_hand.str().find("> button 1 3"), std::string::npos) << by_hand.str();
}

}  // namespace
