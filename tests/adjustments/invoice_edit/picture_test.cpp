// The invoice-edit window as the Qt front end draws it, offscreen: invoice 1001, to which a
// payment was applied, opened restricted (its amounts output only) above its distributions. The
// picture stays in the build tree (screenshots/invoice_edit.png).
#include <QApplication>
#include <QPixmap>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "adjustments/invoice_adjust_window.h"
#include "adjustments/invoice_edit_window.h"
#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include "platform/ui/message_box.h"
#include "tests/adjustments/invoice_adjust/adjust_company.h"
#include "tests/support/drive_front_end.h"
#include "tests/support/offscreen_qt.h"

namespace adjusttest {
namespace {

class InvoiceEditPicture : public AdjustInvoiceCompany {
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

TEST_F(InvoiceEditPicture, ARestrictedInvoiceShowsItsAmountsAboveItsDistributions) {
  LoadInvoice("ACME", "1001");
  front_ = std::make_unique<qtui::FrontEnd>();
  front_->Main().resize(1700, 800);
  front_->Main().show();
  const std::vector<std::function<void()>> steps = {
      [&] { Act(ui::InputEvent::Kind::Command, 0, 0, 1); },
      // "Changes to this invoice are restricted ..."
      [&] { Act(ui::InputEvent::Kind::Answer, 0, 0, IDOK); },
      [&] { Act(ui::InputEvent::Kind::Button, Panel("INVEDT"), 0, ADJ_BUTTON_DISTRIBUTIONS); },
      [&] {
        ASSERT_NE(Panel("INVFGRD"), 0);
        QCoreApplication::processEvents();
        const QPixmap picture = front_->Main().grab();
        std::filesystem::create_directories(AR_SCREENSHOT_DIR);
        EXPECT_TRUE(picture.save(QStringLiteral(AR_SCREENSHOT_DIR "/invoice_edit.png"), "PNG"));
        Act(ui::InputEvent::Kind::Close, Panel("INVEDT"), 0, 0);
      },
  };
  EXPECT_EQ(testsupport::DriveFrontEnd(
                *front_, [&] { ASSERT_TRUE(ar_open_edit_window(*session_)); }, steps),
            steps.size());
  EXPECT_EQ(Panel("INVEDT"), 0);
}

}  // namespace
}  // namespace adjusttest
