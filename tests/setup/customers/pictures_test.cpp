// Customer Setup, its totals window and Contact Setup in the Qt front end, offscreen, on the
// sample company: each a task window with its key panel over the tabs of its pages, as pictures
// in the build tree.
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTabBar>

#include <filesystem>
#include <string>

#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include "platform/qt/panel_view.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "tests/app/sample_scenario.h"
#include "tests/support/offscreen_qt.h"

namespace {

class SetupPictures : public apptest::SampleScenario {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  void TearDown() override {
    front_.reset();
    apptest::SampleScenario::TearDown();
  }

  // Plays the script in the running program, then lets the front end draw and takes the task
  // window in hand as a picture; answers the tabs of its pages, and keeps the resources of the
  // icons drawn in it.
  QStringList Picture(const std::string& script, const char* file) {
    front_.reset();
    ui::Script user("user", script);
    app_.SetInput(&user);
    app_.Run();
    EXPECT_TRUE(user.Finished());
    // A front end of its own draws what is open now.
    front_ = std::make_unique<qtui::FrontEnd>();
    QStringList tabs;
    front_->OnIdle([&] {
      QWidget* window = front_->Frame(ui::InputWindow());
      if (window) {
        if (auto* bar = window->findChild<QTabBar*>())
          for (int i = 0; i < bar->count(); ++i) tabs << bar->tabText(i);
        icons_.clear();
        for (const QLabel* label : window->findChildren<QLabel*>())
          if (dynamic_cast<const qtui::ClickableIcon*>(label) && label->isVisible()) icons_ << label->toolTip();
        std::filesystem::create_directories(AR_SCREENSHOT_DIR);
        EXPECT_TRUE(window->grab().save(QString(AR_SCREENSHOT_DIR) + "/" + file, "PNG"));
      }
      front_->End();
    });
    app_.SetInput(front_.get());
    app_.Run();
    return tabs;
  }

  std::unique_ptr<qtui::FrontEnd> front_;
  QStringList icons_;
};

TEST_F(SetupPictures, CustomerTotalsAndContactWindows) {
  ui::Script start("start", "");
  ASSERT_EQ(start_interactive(start), TRUE);
  app_.SetInput(&start);
  app_.Run();
  EXPECT_EQ(Picture("command 4001\ntype 1 \"ACME\"\nkey Tab\npage General\n", "customer_setup.png").join(", "),
            "General, Status, Contacts, Billing, Tables, Taxes, Checklist, Text 1, Text 2, Information 10");
  // The address-book button and the link to the company, right of the name.
  EXPECT_EQ(icons_.join(", ").toStdString(), "158, 11001");
  EXPECT_EQ(Picture("button 11\nexpect window ARM2/KEY\n", "customer_totals.png").join(", "),
            "Aging, Balances, Other Billings, Miscellaneous");
  EXPECT_EQ(Picture("close ARM2/KEY\nclose ARM1/KEY\ncommand 4004\ntype 1 \"AJONES\"\nkey Tab\npage General\n",
                    "contact_setup.png")
                .join(", "),
            "General, Information 2");
  EXPECT_EQ(icons_.join(", ").toStdString(), "158, 11001");
}

}  // namespace
