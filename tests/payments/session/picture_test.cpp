// Enter Payments as the Qt front end draws it, offscreen: the deposit window over the payment
// window, as the task opens. The picture stays in the build tree (screenshots/payment_deposit.png).
#include <QApplication>
#include <QPixmap>

#include <filesystem>
#include <memory>

#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include "platform/ui/model.h"
#include "tests/payments/session/payment_session_company.h"
#include "tests/support/offscreen_qt.h"

namespace sessiontest {
namespace {

class PaymentWindowPicture : public PaymentSession<> {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  void TearDown() override {
    front_.reset();
    PaymentSession::TearDown();
  }
  std::unique_ptr<qtui::FrontEnd> front_;
};

TEST_F(PaymentWindowPicture, TheDepositWindowOpensOverThePaymentWindow) {
  LoadModules();
  front_ = std::make_unique<qtui::FrontEnd>();
  front_->Main().resize(1200, 800);
  front_->Main().show();
  bool started = false;
  std::string active;
  std::vector<std::string> open;
  front_->OnIdle([&] {
    if (!started) {
      started = true;
      ui::InputEvent start;
      start.kind = ui::InputEvent::Kind::Command;
      start.number = 1;
      front_->Act(start);
      return;
    }
    if (const ui::Window* window = ui::FindWindow(ui::ActiveWindow())) active = window->library + "/" + window->panel;
    for (short handle : ui::OpenWindows())
      if (const ui::Window* window = ui::FindWindow(handle)) open.push_back(window->library + "/" + window->panel);
    QCoreApplication::processEvents();
    std::filesystem::create_directories(AR_SCREENSHOT_DIR);
    EXPECT_TRUE(front_->Main().grab().save(QStringLiteral(AR_SCREENSHOT_DIR "/payment_deposit.png"), "PNG"));
    front_->End();
  });
  ui::SetBackground(false);
  ui::SetCommandHandler([&](short) {
    Payments().Start();
    return true;
  });
  ui::SetInput(front_.get());
  ui::Run();
  ui::SetInput(nullptr);
  ui::SetCommandHandler(nullptr);
  front_->OnIdle(nullptr);
  EXPECT_TRUE(Payments().IsActive());
  EXPECT_EQ(active, "EP/DEPOSIT") << "the deposit window comes up first";
  EXPECT_THAT(open, ::testing::Contains("EP/MAIN"));
  if (Payments().IsActive()) xw_send_message(ui::ActiveWindow(), XW_MSG_CLOSE_REQUEST, 0, XW_EVENT_CLOSE, 0, 0, 0);
  EXPECT_FALSE(Payments().IsActive());
}

}  // namespace
}  // namespace sessiontest
