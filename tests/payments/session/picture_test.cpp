// Enter Payments as the Qt front end draws it, offscreen: first the deposit window in the frame
// of the payment window, above its panel, as the task opens, then the selection window with its check list over the
// grids, then the window with a check of a customer entered and applied to an open invoice: the
// deposit items above the payments and the distributions, the counters, the information and the
// buttons beside them. The pictures stay in the build tree (screenshots/payment_deposit.png,
// screenshots/payment_select.png, screenshots/payment_entry.png).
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
#include "platform/ui/model.h"
#include <gmock/gmock.h>

#include "tests/payments/session/payment_session_company.h"
#include "tests/support/drive_front_end.h"
#include "tests/support/layout_check.h"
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
  // Runs the model with the front end as its input; each step runs when the front end waits
  // for the user.
  void Drive(const std::vector<std::function<void()>>& steps) {
    EXPECT_EQ(testsupport::DriveFrontEnd(*front_, [&] { Payments().Start(); }, steps), steps.size());
  }
  // A step: the user's action.
  std::function<void()> Act(ui::InputEvent::Kind kind, short field, short number, std::string text = {},
                            const char* panel = nullptr) {
    return [=, this] {
      ui::InputEvent event;
      event.kind = kind;
      event.window = panel ? Window(panel) : short{0};
      event.field = field;
      event.number = number;
      event.text = text;
      front_->Act(event);
    };
  }
  std::function<void()> Type(short field, const char* text) { return Act(ui::InputEvent::Kind::Type, field, 0, text); }
  std::function<void()> Tab() { return Act(ui::InputEvent::Kind::Key, 0, XW_KEY_TAB); }
  std::function<void()> Picture(const char* file) {
    return [=, this] {
      QCoreApplication::processEvents();
      EXPECT_THAT(testsupport::LayoutFaultsOfShownWindows(), ::testing::IsEmpty()) << file;
      std::filesystem::create_directories(AR_SCREENSHOT_DIR);
      EXPECT_TRUE(front_->Main().grab().save(QString::fromStdString(std::string(AR_SCREENSHOT_DIR "/") + file), "PNG"));
    };
  }
  // The open window of a panel ("EP/MAIN"), or 0.
  static short Window(const std::string& panel) {
    for (short handle : ui::OpenWindows())
      if (const ui::Window* w = ui::FindWindow(handle); w && w->library + "/" + w->panel == panel) return handle;
    return 0;
  }
  static std::string Active() {
    const ui::Window* window = ui::FindWindow(ui::ActiveWindow());
    return window ? window->library + "/" + window->panel : "";
  }

  std::unique_ptr<qtui::FrontEnd> front_;
};

TEST_F(PaymentWindowPicture, TheDepositWindowOpensFirstAndTheGridsShowTheEnteredCheck) {
  LoadModules();
  SetViewColumns({"PCUST", "PAYMENT", "PAMT", "PREF", "TINV", "TCA"}, AR_PAYMENT_VIEW);
  front_ = std::make_unique<qtui::FrontEnd>();
  front_->Main().resize(1280, 800);
  front_->Main().show();
  using Kind = ui::InputEvent::Kind;
  std::string first_active;
  bool main_open = false;
  bool one_frame = false;
  std::string after_deposit;
  int stored_items = -1;
  bool checked = false;
  Drive({
      Act(Kind::Command, 0, 1),
      [&] {
        first_active = Active();
        main_open = Window("EP/MAIN") != 0;
        one_frame = main_open && front_->Frame(Window("EP/DEPOSIT")) &&
                    front_->Frame(Window("EP/DEPOSIT")) == front_->Frame(Window("EP/MAIN"));
      },
      Picture("payment_deposit.png"),
      // Deposit D1 of bank FIRST, today, one item of 200.00.
      Type(1, "FIRST"), Tab(), Tab(), Type(4, "D1"), Tab(), Type(6, "1"), Tab(), Type(7, "200.00"),
      Act(Kind::Button, 0, 3),
      [&] { after_deposit = Active(); },
      // A check of ACME for 200.00, applied to invoice 1003 in the selection window.
      Type(101, "ACME"), Tab(), Type(102, "CHK100"), Tab(), Type(103, "200.00"), Tab(),
      Act(Kind::Button, 0, 3, {}, "EP/MAIN"),
      Act(Kind::Toggle, 11, 2),
      [&] {
        const auto* list = qobject_cast<const QListWidget*>(front_->FieldWidget(Window("EP/SELECT"), 11));
        checked = list && list->count() >= 2 && list->item(1)->checkState() == Qt::Checked;
      },
      Picture("payment_select.png"),
      Act(Kind::Button, 0, 3),
      [&] { stored_items = static_cast<int>(artest::rows(ActivityFile(), AR_DEPOSIT_ITEM_RECORD).size()); },
      Picture("payment_entry.png"),
      Act(Kind::Close, 0, 0, {}, "EP/MAIN"),
  });
  EXPECT_EQ(first_active, "EP/DEPOSIT") << "the deposit window comes up first";
  EXPECT_TRUE(main_open);
  EXPECT_TRUE(one_frame) << "the deposit is drawn in the payment window's frame, not a window of its own";
  EXPECT_EQ(after_deposit, "EP/DIFGRID") << "the deposit accepted, the deposit items take the keys";
  EXPECT_TRUE(checked) << "the selection window's check list shows the invoice checked";
  EXPECT_EQ(stored_items, 1) << "the pictured check is stored";
  EXPECT_FALSE(Payments().IsActive());
}

}  // namespace
}  // namespace sessiontest
