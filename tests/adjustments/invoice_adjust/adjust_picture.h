// The invoice-adjustment company with the Qt front end drawn offscreen, for the pictures of the
// windows over an invoice; the pictures stay in the build tree (AR_SCREENSHOT_DIR).
#pragma once

#include <QApplication>
#include <QPixmap>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include <gmock/gmock.h>

#include "tests/adjustments/invoice_adjust/adjust_company.h"
#include "tests/support/drive_front_end.h"
#include "tests/support/layout_check.h"
#include "tests/support/offscreen_qt.h"

namespace adjusttest {

class AdjustInvoicePicture : public AdjustInvoiceCompany {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  void TearDown() override {
    front_.reset();
    AdjustInvoiceCompany::TearDown();
  }
  void ShowFrontEnd() {
    front_ = std::make_unique<qtui::FrontEnd>();
    front_->Main().resize(1280, 800);
    front_->Main().show();
  }
  void Act(ui::InputEvent::Kind kind, short window, short field, short number) {
    testsupport::Act(*front_, kind, window, field, number);
  }
  // The open panel of the library "ADJUST" by its name, 0 when none is open.
  short Panel(const char* panel) {
    for (short handle : ui::OpenWindows())
      if (const ui::Window* w = ui::FindWindow(handle); w && w->library == "ADJUST" && w->panel == panel) return handle;
    return 0;
  }
  // The front end's main window as it is drawn now, saved as the PNG file `name`.
  void SavePicture(const std::string& name) {
    QCoreApplication::processEvents();
    EXPECT_THAT(testsupport::LayoutFaultsOfShownWindows(), ::testing::IsEmpty()) << name;
    const QPixmap picture = front_->Main().grab();
    std::filesystem::create_directories(AR_SCREENSHOT_DIR);
    EXPECT_TRUE(picture.save(QString::fromStdString(std::string(AR_SCREENSHOT_DIR) + "/" + name), "PNG"));
  }

  std::unique_ptr<qtui::FrontEnd> front_;
};

}  // namespace adjusttest
