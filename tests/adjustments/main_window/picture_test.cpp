// The main window of Adjust Receivables as the Qt front end draws it, offscreen, with all of
// ACME's activity listed: the lines under their headings, the payment of the cleared deposit in
// its colour. The picture stays in the build tree (screenshots/adjust_main.png).
#include <QApplication>
#include <QListWidget>
#include <QPixmap>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include <gmock/gmock.h>

#include "tests/adjustments/main_window/adjust_window_company.h"
#include "tests/support/drive_front_end.h"
#include "tests/support/layout_check.h"
#include "tests/support/offscreen_qt.h"

namespace adjusttest {
namespace {

// Scripted input events open a customer's activity list in a real Qt window; one step among them
// reads the list widget and saves the picture while the window is still open, and the test judges
// the readings after the run.
class MainWindowPicture : public AdjustWindowCompany {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  void TearDown() override {
    // The front end goes first, while the company that the base class tears down still exists.
    front_.reset();
    AdjustWindowCompany::TearDown();
  }
  std::function<void()> Act(ui::InputEvent::Kind kind, short field, short number, std::string text = {}) {
    // The arguments are captured by copy because the step runs after this call has returned;
    // front_ is looked up only then, through this.
    return [=, this] { front_->Act({kind, 0, field, number, text}); };
  }

  std::unique_ptr<qtui::FrontEnd> front_;
};

TEST_F(MainWindowPicture, ACustomersActivityUnderItsHeadings) {
  front_ = std::make_unique<qtui::FrontEnd>();
  front_->Main().resize(1280, 800);
  front_->Main().show();
  using Kind = ui::InputEvent::Kind;
  // Stays -1 if the list is never found, which an empty list, 0, would not show.
  int lines = -1;
  bool cleared_coloured = false;
  const std::vector<std::function<void()>> steps{
      Act(Kind::Command, 0, 1),
      Act(Kind::Type, 8, 0, "03/20/2024"),
      Act(Kind::Type, 1, 0, "ACME"),
      Act(Kind::Key, 0, XW_KEY_TAB),
      Act(Kind::Select, 9, AR_ADJUST_ALL_ACTIVITY),
      [&] {
        QCoreApplication::processEvents();
        auto* list = qobject_cast<QListWidget*>(front_->FieldWidget(Window().Panel(), arAdjustMainWindow::kList));
        // Leaving early still lets the closing step run; the checks after the run then fail.
        if (!list) return;
        lines = list->count();
        // The count is tested first because item(1) is null in a list of one row.
        cleared_coloured = list->count() > 1 && list->item(1)->background() != list->item(0)->background();
        EXPECT_THAT(testsupport::LayoutFaultsOfShownWindows(), ::testing::IsEmpty());
        std::filesystem::create_directories(AR_SCREENSHOT_DIR);
        EXPECT_TRUE(front_->Main().grab().save(QString(AR_SCREENSHOT_DIR "/adjust_main.png"), "PNG"));
      },
      Act(Kind::Button, 0, arAdjustMainWindow::kCloseButton),
  };
  EXPECT_EQ(testsupport::DriveFrontEnd(*front_, [&] { Adjust().Start(); }, steps), steps.size());
  EXPECT_EQ(lines, 5) << "ACME's invoices and payments";
  EXPECT_TRUE(cleared_coloured) << "check 501 of the cleared deposit";
  EXPECT_FALSE(Adjust().IsActive());
}

}  // namespace
}  // namespace adjusttest
