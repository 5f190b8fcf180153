// The Enter Invoices window as the Qt front end draws it, offscreen, over a batch of three
// invoices: the invoice grid above the distribution grid, the totals, the information and the
// buttons beside them. The picture stays in the build tree (screenshots/invoice_entry.png).
#include <QApplication>
#include <QPixmap>

#include <functional>
#include <memory>
#include <vector>

#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include "tests/invoices/session/session_company.h"
#include "tests/support/drive_front_end.h"
#include "tests/support/offscreen_qt.h"

namespace sessiontest {
namespace {

class InvoiceWindowPicture : public SessionCompany<> {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  void TearDown() override {
    front_.reset();
    SessionCompany::TearDown();
  }
  // Runs the model with the front end as its input; each step runs when the front end waits
  // for the user.
  void Drive(const std::vector<std::function<void()>>& steps) {
    EXPECT_EQ(testsupport::DriveFrontEnd(*front_, [&] { Task().Start(); }, steps), steps.size());
  }
  void Act(ui::InputEvent::Kind kind, short window, short field, short number) {
    testsupport::Act(*front_, kind, window, field, number);
  }

  std::unique_ptr<qtui::FrontEnd> front_;
};

TEST_F(InvoiceWindowPicture, TheEntryWindowShowsTheBatchsInvoicesAboveTheirDistributions) {
  LoadModules();
  SetViewColumns({"AINV", "AINVDAT", "ADESC", "TAMT", "ARETHLD", "TJOB", "TDA", "TCA"});
  arInvoiceEntrySession* entered = OpenSession();
  StoreThreeInvoices(entered);
  entered->Free();

  front_ = std::make_unique<qtui::FrontEnd>();
  front_->Main().resize(1280, 800);
  front_->Main().show();
  short window = 0;
  Drive({
      [&] { Act(ui::InputEvent::Kind::Command, 0, 0, 1); },
      // The open batch of the three invoices is chosen.
      [&] { Act(ui::InputEvent::Kind::Select, ui::InputWindow(), 1, 1); },
      [&] { Act(ui::InputEvent::Kind::Button, ui::InputWindow(), 0, 1); },
      [&] {
        ASSERT_TRUE(Task().IsActive());
        QCoreApplication::processEvents();
        const QPixmap picture = front_->Main().grab();
        std::filesystem::create_directories(AR_SCREENSHOT_DIR);
        EXPECT_TRUE(picture.save(QStringLiteral(AR_SCREENSHOT_DIR "/invoice_entry.png"), "PNG"));
        window = ui::InputWindow();
        for (short handle : ui::OpenWindows())
          if (const ui::Window* w = ui::FindWindow(handle); w && w->library == "EI" && w->panel == "MAIN") window = handle;
        Act(ui::InputEvent::Kind::Close, window, 0, 0);
      },
  });
  EXPECT_FALSE(Task().IsActive());
  EXPECT_NE(window, 0);
}

}  // namespace
}  // namespace sessiontest
