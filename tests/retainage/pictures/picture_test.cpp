// Retainage billing as the Qt front end draws it, offscreen, over the main window on the sample
// company: the BILL window with the amounts it proposes for CITY, the two pages of the Select
// Invoices window for ACME, and the progress dialog of the released-retainage conversion with its
// Cancel, and the print hub of a billing with its two reports. The pictures stay in the build tree
// (screenshots/bill_window.png, screenshots/bill_by_invoice.png,
// screenshots/bill_by_invoice_distributions.png, screenshots/conversion_progress.png,
// screenshots/bill_retainage_hub.png).
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include "app/activity.h"
#include "entry/activity_records.h"
#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include "platform/ui/desktop.h"
#include "platform/ui/message_box.h"
#include "retainage/by_invoice.h"

#include "tests/processing/processing_company.h"
#include "tests/support/drive_front_end.h"
#include "tests/support/layout_check.h"
#include "tests/support/offscreen_qt.h"

namespace {

using Kind = ui::InputEvent::Kind;

// Puts a front end over the company that ProcessingCompany sets up. Each test plays an empty
// script, calls StartFrontEnd and then hands a list of steps to DriveFrontEnd; the steps send
// input through Act and take pictures through Picture, both of which use front_ and so need
// StartFrontEnd first.
class RetainagePictures : public proctest::ProcessingCompany {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  void TearDown() override {
    // Reset here because a member would otherwise live until the fixture is destroyed, which is
    // after the base TearDown has run.
    front_.reset();
    proctest::ProcessingCompany::TearDown();
  }
  void StartFrontEnd() {
    front_ = std::make_unique<qtui::FrontEnd>();
    front_->Main().resize(1280, 800);
    front_->Main().show();
  }
  void Act(Kind kind, short field, short number, const std::string& text = "") {
    ui::InputEvent event;
    event.kind = kind;
    // A command is addressed to window 0; other input goes to the window that takes input at the
    // moment of the call, so a step reaches whichever window the steps before it have opened.
    event.window = kind == Kind::Command ? short{0} : ui::InputWindow();
    event.field = field;
    event.number = number;
    event.text = text;
    front_->Act(event);
  }
  // The main window with the windows over it where they stand, as a PNG in the build tree.
  bool Picture(const std::string& name, const std::vector<QWidget*>& over) {
    // Lets pending layout and paint events run, so that the check and the grab see the windows as
    // they finally stand.
    QCoreApplication::processEvents();
    // An expectation rather than an assertion: a layout fault fails the test, but the picture is
    // still written and can be looked at.
    EXPECT_THAT(testsupport::LayoutFaultsOfShownWindows(), ::testing::IsEmpty()) << name;
    qtui::MainWindow& main = front_->Main();
    QPixmap picture = main.grab();
    QPainter painter(&picture);
    // Grabbing the main window takes in only that widget and its children, so each window over it
    // is grabbed separately and painted at its screen position mapped back into the main window.
    // Later entries cover earlier ones, what lies beyond the main window is cut off, and a null
    // entry is skipped without changing the result.
    for (QWidget* frame : over)
      if (frame) painter.drawPixmap(main.mapFromGlobal(frame->mapToGlobal(QPoint(0, 0))), frame->grab());
    // The painter has to let go of the pixmap before it is saved.
    painter.end();
    std::filesystem::create_directories(AR_SCREENSHOT_DIR);
    return picture.save(QString::fromStdString(std::string(AR_SCREENSHOT_DIR) + "/" + name + ".png"), "PNG");
  }
  std::unique_ptr<qtui::FrontEnd> front_;
};

TEST_F(RetainagePictures, TheBillWindowWithTheAmountsItProposes) {
  Play("");
  // A fatal failure inside Play returns only from Play, so the test has to stop itself.
  if (HasFatalFailure()) return;
  StartFrontEnd();
  bool drawn = false;
  std::string proposed, available;
  // The steps write to the locals above by reference; the expectations read them after the drive
  // has ended.
  const std::vector<std::function<void()>> steps = {
      [&] { Act(Kind::Command, 0, 3202); },
      [&] { Act(Kind::Type, 1, 0, "CITY"); },
      [&] { Act(Kind::Key, 0, XW_KEY_TAB); },
      [&] { Act(Kind::Focus, 7, 0); },
      [&] { Act(Kind::Focus, 12, 0); },
      [&] {
        // Read and pictured before the button of this same step cancels the window. Without a
        // window both strings stay empty and the comparisons below fail.
        if (const ui::Window* bill = ui::FindWindow(ui::ActiveWindow())) {
          proposed = bill->fields.at(12).shown;
          available = bill->fields.at(14).shown;
        }
        drawn = Picture("bill_window", {front_->Frame(ui::ActiveWindow())});
        Act(Kind::Button, 0, 1);
      },
  };
  // The result is compared with the number of steps, so a run that stops partway fails here.
  EXPECT_EQ(testsupport::DriveFrontEnd(
                *front_, [&] { app_.StartTask(3202); }, steps),
            steps.size());
  EXPECT_EQ(proposed, "380.00");
  EXPECT_EQ(available, "380.00");
  EXPECT_TRUE(drawn);
  EXPECT_FALSE(app_.FindTask(3202)->IsActive()) << "cancelled";
}

// CITY billed what the window proposes, then Finish: the hub offers the journal and the invoices,
// each with where it goes; both are printed and the batch posted.
TEST_F(RetainagePictures, TheHubOfABillingWithItsTwoReports) {
  Play("");
  if (HasFatalFailure()) return;
  StartFrontEnd();
  bool drawn = false;
  std::string first, second;
  // Finds the button by its caption without the access key mark and presses it by number. A match
  // returns at once; with no window or no such caption the failure is recorded and the drive goes
  // on.
  const auto press = [&](const char* caption) {
    if (const ui::Window* window = ui::FindWindow(ui::InputWindow()))
      for (const ui::Button& button : window->buttons)
        if (ui::PlainCaption(button.caption) == caption) return Act(Kind::Button, 0, button.number);
    ADD_FAILURE() << "no button " << caption;
  };
  const std::vector<std::function<void()>> steps = {
      [&] { Act(Kind::Command, 0, 3202); },
      [&] { Act(Kind::Type, 1, 0, "CITY"); },
      [&] { Act(Kind::Key, 0, XW_KEY_TAB); },
      [&] { Act(Kind::Focus, 7, 0); },
      [&] { Act(Kind::Focus, 12, 0); },
      [&] { press("Bill"); },
      [&] { press("Finish"); },
      [&] {
        // Fields 1 and 5 hold the titles of the two reports. They are kept now, since Print at the
        // end of this step moves the run on to its questions.
        if (const ui::Window* hub = ui::FindWindow(ui::InputWindow())) {
          first = hub->fields.at(1).shown;
          second = hub->fields.at(5).shown;
        }
        drawn = Picture("bill_retainage_hub", {front_->Frame(ui::InputWindow())});
        press("Print");
      },
      [&] { Act(Kind::Answer, 0, IDYES); },
      [&] { Act(Kind::Answer, 0, IDOK); },
  };
  EXPECT_EQ(testsupport::DriveFrontEnd(
                *front_, [&] { app_.StartTask(3202); }, steps),
            steps.size());
  EXPECT_EQ(first, "Bill Retainage Journal");
  EXPECT_EQ(second, "Invoice Document");
  EXPECT_TRUE(drawn);
  EXPECT_FALSE(app_.FindTask(3202)->IsActive()) << "printed and posted";
}

TEST_F(RetainagePictures, TheSelectInvoicesWindowsTwoPages) {
  Play("");
  if (HasFatalFailure()) return;
  arActivityInfo* context = ar_new_activity_info(3202);
  context->master_file = open(AR_OPEN_MASTER_FILE);
  context->activity_file = open(AR_OPEN_ACTIVITY_FILE);
  ItemList items(context, nullptr);
  // The window is built directly on a hand-made context, without the BILL window before it, so the
  // customer is set by hand below.
  BBIMainWindow window(&items, context, nullptr);
  window.customer = "ACME";
  StartFrontEnd();
  bool invoices = false, distributions = false;
  std::string total;
  const std::vector<std::function<void()>> steps = {
      [&] { Act(Kind::Command, 0, 1); },
      [&] {
        // Wider than its least size: the window grows, its buttons stay at the bottom right.
        if (QWidget* frame = front_->Frame(ui::InputWindow())) frame->resize(940, 560);
        Act(Kind::GridClick, 0, 1, "CheckBox");
      },
      [&] {
        total = window.NoteBook()->InvoicePage().Text(BBI_INVOICE_RETAINAGE_TOTAL);
        invoices = Picture("bill_by_invoice", {front_->Frame(ui::InputWindow())});
        // Only switches the page; the second picture is left to the next step.
        Act(Kind::Tab, 0, 2);
      },
      [&] {
        distributions = Picture("bill_by_invoice_distributions", {front_->Frame(ui::InputWindow())});
        Act(Kind::Button, 0, 2);
      },
  };
  // What is driven here is the modal window itself, not a task.
  EXPECT_EQ(testsupport::DriveFrontEnd(
                *front_, [&] { window.DoModal(); }, steps),
            steps.size());
  // The ticked invoice 1001 holds retainage in two lines, 1,000.00 and 450.00.
  EXPECT_EQ(total, "1,450.00");
  EXPECT_TRUE(invoices);
  EXPECT_TRUE(distributions);
  xio_cls_file(context->activity_file);
  xio_cls_file(context->master_file);
  ar_free_activity_info(context);
}

// Takes the picture once the bar of the step named stands halfway or further.
class ProgressPicture : public ui::Observer {
 public:
  // Registers the object itself by address, so it must stay where it is until the destructor takes
  // it off the list.
  explicit ProgressPicture(std::function<void()> take) : take_(std::move(take)) { ui::AddObserver(this); }
  ~ProgressPicture() override { ui::RemoveObserver(this); }
  // A copy would not pass through the constructor that registers it, yet its destructor would
  // still remove it.
  ProgressPicture(const ProgressPicture&) = delete;
  ProgressPicture& operator=(const ProgressPicture&) = delete;
  void ProgressChanged(const ui::Progress* progress) override {
    // At 49 percent nothing happens, at 50 the picture is taken; null progress and other steps of
    // the work are passed over.
    if (taken || !progress || progress->step != "Processing ACTIVITY.ARA..." || progress->percent < 50) return;
    title = progress->title;
    // Set before the call because taking the picture processes events, which could report progress
    // again and start a second picture inside the first.
    taken = true;
    take_();
  }
  bool taken = false;
  std::string title;

 private:
  std::function<void()> take_;
};

// On a company whose one-time conversion has not run.
class ConversionPicture : public RetainagePictures {
 protected:
  // Set in the constructor because GoogleTest runs SetUp after it, so the flag is in place when
  // the company is made.
  ConversionPicture() { pre_conversion_ = true; }
};

TEST_F(ConversionPicture, TheConversionsProgressWithItsCancel) {
  Play("");
  if (HasFatalFailure()) return;
  // More releases of the sample's older billing, so that the bar has a way to go.
  const short activity = open(AR_OPEN_ACTIVITY_FILE);
  // Looks for the first released line and uses it as the pattern for the copies; the break then
  // ends the search, which could otherwise go on into the copies just written.
  for (short r = xio_rd_first(activity, AR_DISTRIBUTION_RECORD, 0, 0); r == XIO_OK;
       r = xio_rd_next(activity, AR_DISTRIBUTION_RECORD, 0, 0)) {
    if (ar_record_value(activity, AR_DISTRIBUTION_RECORD, "RTYPE").number != AR_AMOUNT_RETAINAGE_RELEASED) continue;
    // Writes 40 copies, numbered 100 to 139, that differ from the pattern only in RDSEQ.
    for (short sequence = 100; sequence < 140; ++sequence) {
      ar_put_record_number(activity, AR_DISTRIBUTION_RECORD, "RDSEQ", sequence);
      ASSERT_EQ(xio_wr_record(activity, AR_DISTRIBUTION_RECORD), XIO_OK);
    }
    break;
  }
  xio_cls_file(activity);

  StartFrontEnd();
  bool drawn = false, with_cancel = false;
  // The picture is taken from within the progress report while the conversion is working, so it
  // has no step of its own below.
  ProgressPicture picture([&] {
    QProgressDialog* dialog = front_->ProgressDialog();
    // With no dialog this stays false, and it is this flag that fails the test: Picture skips the
    // null entry and can still return true.
    with_cancel = dialog && dialog->findChild<QPushButton*>() != nullptr;
    drawn = Picture("conversion_progress", {dialog});
  });
  const auto press = [&](const char* caption) {
    if (const ui::Window* window = ui::FindWindow(ui::InputWindow()))
      for (const ui::Button& button : window->buttons)
        if (ui::PlainCaption(button.caption) == caption) return Act(Kind::Button, 0, button.number);
    ADD_FAILURE() << "no button " << caption;
  };
  const std::vector<std::function<void()>> steps = {
      [&] { Act(Kind::Command, 0, 7046); }, [&] { Act(Kind::Answer, 0, IDYES); }, [&] { press("Print"); },
      [&] { Act(Kind::Answer, 0, IDOK); },  [&] { Act(Kind::Answer, 0, IDOK); },
  };
  EXPECT_EQ(testsupport::DriveFrontEnd(
                *front_, [&] { app_.StartTask(7046); }, steps),
            steps.size());
  // If the bar never reaches 50 on the named step, the title stays empty and both flags stay
  // false, so this line explains the failures after it.
  EXPECT_TRUE(picture.taken) << "the bar went halfway";
  EXPECT_EQ(picture.title, "Creating Retainage Released Transactions");
  EXPECT_TRUE(with_cancel);
  EXPECT_TRUE(drawn);
}

}  // namespace
