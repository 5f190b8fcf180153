// The invoice-adjustment window as the Qt front end draws it, offscreen: a credit of invoice 1001
// typed in the panel, its distributions open in the grid below. The picture stays in the build
// tree (screenshots/invoice_adjust.png).
#include <QApplication>
#include <QPixmap>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include "tests/adjustments/invoice_adjust/adjust_company.h"
#include "tests/support/drive_front_end.h"
#include "tests/support/offscreen_qt.h"

namespace adjusttest {
namespace {

class InvoiceAdjustPicture : public AdjustInvoiceCompany {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  void TearDown() override {
    front_.reset();
    AdjustInvoiceCompany::TearDown();
  }
  void Act(ui::InputEvent::Kind kind, short window, short field, short number) {
    testsupport::Act(*front_, kind, window, field, number);
  }
  short Panel(const char* panel) {
    for (short handle : ui::OpenWindows())
      if (const ui::Window* w = ui::FindWindow(handle); w && w->library == "ADJUST" && w->panel == panel) return handle;
    return 0;
  }

  std::unique_ptr<qtui::FrontEnd> front_;
};

TEST_F(InvoiceAdjustPicture, ThePanelShowsTheBalancesAboveTheDistributionsOfTheAdjustment) {
  LoadInvoice("ACME", "1001");
  front_ = std::make_unique<qtui::FrontEnd>();
  front_->Main().resize(1700, 800);
  front_->Main().show();
  const std::vector<std::function<void()>> steps = {
      [&] { Act(ui::InputEvent::Kind::Command, 0, 0, 1); },
      [&] { Act(ui::InputEvent::Kind::Button, Panel("INVADJ"), 0, ADJ_BUTTON_DISTRIBUTIONS); },
      [&] {
        ASSERT_NE(Panel("INVSGRD"), 0);
        QCoreApplication::processEvents();
        const QPixmap picture = front_->Main().grab();
        std::filesystem::create_directories(AR_SCREENSHOT_DIR);
        EXPECT_TRUE(picture.save(QStringLiteral(AR_SCREENSHOT_DIR "/invoice_adjust.png"), "PNG"));
        Act(ui::InputEvent::Kind::Close, Panel("INVADJ"), 0, 0);
      },
  };
  EXPECT_EQ(testsupport::DriveFrontEnd(
                *front_, [&] { OpenWindow(); }, steps),
            steps.size());
  EXPECT_EQ(Panel("INVADJ"), 0);
}

}  // namespace
}  // namespace adjusttest
