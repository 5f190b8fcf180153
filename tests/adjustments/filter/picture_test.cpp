// The main window of Adjust Receivables in "Filter activity" as the Qt front end draws it,
// offscreen: ACME's items on job J100 of every status, the filter's button marked active. The
// picture stays in the build tree (screenshots/adjust_filter.png).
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
#include "tests/adjustments/main_window/adjust_window_company.h"
#include "tests/support/drive_front_end.h"
#include "tests/support/offscreen_qt.h"

namespace adjusttest {
namespace {

// Fixture that puts the Qt front end over the company of the main window tests. Each test makes
// `front_` itself, after SetUp has switched the interface.
class FilterPicture : public AdjustWindowCompany {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  void SetUp() override {
    AdjustWindowCompany::SetUp();
    if (HasFatalFailure()) return;
    SwitchInterface("JC", true);
  }
  // The front end goes first, while the company beneath it still stands; left to the member's
  // destructor it would outlive the base class's TearDown.
  void TearDown() override {
    front_.reset();
    AdjustWindowCompany::TearDown();
  }
  // Makes a step to be run later: the arguments are copied into it, but `front_` is read only when
  // the step runs, so it must exist by then.
  std::function<void()> Act(ui::InputEvent::Kind kind, short field, short number, std::string text = {}) {
    return [=, this] { front_->Act({kind, 0, field, number, text}); };
  }

  std::unique_ptr<qtui::FrontEnd> front_;
};

TEST_F(FilterPicture, TheMainWindowInFilterActivity) {
  front_ = std::make_unique<qtui::FrontEnd>();
  front_->Main().resize(1400, 800);
  front_->Main().show();
  using Kind = ui::InputEvent::Kind;
  // Stays -1 when the list widget is not found or the step never runs, so the count expected below
  // cannot pass by accident.
  int lines = -1;
  std::string caption;
  // The order matters: the filter's fields are filled only after the activity choice in field 9,
  // and the picture is taken between accepting the filter and closing the main window.
  const std::vector<std::function<void()>> steps{
      Act(Kind::Command, 0, 1),
      Act(Kind::Type, 8, 0, "03/20/2024"),
      Act(Kind::Type, 1, 0, "ACME"),
      Act(Kind::Key, 0, XW_KEY_TAB),
      Act(Kind::Select, 9, AR_ADJUST_FILTER_ACTIVITY),
      Act(Kind::Type, 4, 0, "J100"),
      Act(Kind::Select, 7, 3),
      Act(Kind::Button, 0, 3),
      [&] {
        QCoreApplication::processEvents();
        auto* list = qobject_cast<QListWidget*>(front_->FieldWidget(Window().Panel(), arAdjustMainWindow::kList));
        if (!list) return;
        lines = list->count();
        for (const ui::Button& b : ui::FindWindow(Window().Panel())->buttons)
          if (b.number == arAdjustMainWindow::kFilterButton) caption = b.caption;
        std::filesystem::create_directories(AR_SCREENSHOT_DIR);
        EXPECT_TRUE(front_->Main().grab().save(QString(AR_SCREENSHOT_DIR "/adjust_filter.png"), "PNG"));
      },
      Act(Kind::Button, 0, arAdjustMainWindow::kCloseButton),
  };
  EXPECT_EQ(testsupport::DriveFrontEnd(*front_, [&] { Adjust().Start(); }, steps), steps.size());
  // The lines are 1001, 501, 1003 and 502; 1004 has no line on J100 and drops out.
  EXPECT_EQ(lines, 4) << "1001 and 1003 with their payments";
  EXPECT_EQ(caption, "* Filter... *");
  EXPECT_FALSE(Adjust().IsActive());
}

}  // namespace
}  // namespace adjusttest
