// The hub window of Generate Finance Charges in the Qt front end, offscreen: the accounting date
// follows the mode (shown only in a trial run, entered to create entries), as a picture in the
// build tree.
#include <QApplication>
#include <QPainter>

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "processing/finance_charge_task.h"
#include "tests/app/sample_scenario.h"
#include "tests/support/offscreen_qt.h"

namespace {

// Plays a user's session as a list of steps, one for each idle callback of the front end, so the
// application handles an event before the next step looks at the window. The steps leave what they
// saw in local flags, and the expectations read these after the run has ended.
class GenerateFinanceChargesPicture : public apptest::SampleScenario {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  // Left to the fixture's destructor, the front end would outlive the base class's teardown.
  void TearDown() override {
    front_.reset();
    apptest::SampleScenario::TearDown();
  }
  std::unique_ptr<qtui::FrontEnd> front_;
};

TEST_F(GenerateFinanceChargesPicture, TheHubWindowWithTheModeAndItsDates) {
  change_settings([](arSettings& s) {
    s.SFCS.Set(true);
    s.SFCDATE.Set(*xd_from_iso("2026-03-31"));
  });
  front_ = std::make_unique<qtui::FrontEnd>();
  // This first run has an empty script for input; the front end takes over as input only for the
  // second run.
  ui::Script user("user", "");
  ASSERT_EQ(start_interactive(user), TRUE);
  app_.SetInput(&user);
  app_.Run();
  const auto output_only = [](short field) {
    xw_field_def def{};
    xw_get_field_def(ui::InputWindow(), field, &def);
    return def.output_only != 0;
  };
  const auto act = [&](ui::InputEvent::Kind kind, short field, short number, const char* text = "") {
    ui::InputEvent event;
    event.kind = kind;
    // A command goes out with window 0; other events go to the input window at the time of the
    // call.
    event.window = kind == ui::InputEvent::Kind::Command ? short{0} : ui::InputWindow();
    event.field = field;
    event.number = number;
    event.text = text;
    front_->Act(event);
  };
  bool drawn = false, trial_run_output = false, create_entries_enterable = false;
  // Order matters: the accounting date is read before mode 2 is selected, and again one step
  // later, once the selection has been handled.
  const std::vector<std::function<void()>> steps = {
      [&] { act(ui::InputEvent::Kind::Command, 0, 3201); },
      [&] {
        trial_run_output = output_only(AR_GFC_FIELD_ACCOUNTING_DATE);
        act(ui::InputEvent::Kind::Select, AR_GFC_FIELD_MODE, 2);
      },
      [&] {
        create_entries_enterable = !output_only(AR_GFC_FIELD_ACCOUNTING_DATE);
        act(ui::InputEvent::Kind::Type, AR_GFC_FIELD_GENERATION_DATE, 0, "04/30/2026");
      },
      [&] { act(ui::InputEvent::Kind::Type, AR_GFC_FIELD_ACCOUNTING_DATE, 0, "04/30/2026"); },
      [&] {
        qtui::MainWindow& main = front_->Main();
        // Without a frame the picture is skipped and drawn stays false, but the close is still
        // sent so the run can end.
        if (QWidget* panel = front_->Frame(ui::ActiveWindow())) {
          std::filesystem::create_directories(AR_SCREENSHOT_DIR);
          QPixmap picture = main.grab();
          QPainter painter(&picture);
          // Going through global coordinates gives the panel's place within the main window: a
          // panel at (130, 90) over a main window at (100, 50) is drawn at (30, 40).
          painter.drawPixmap(main.mapFromGlobal(panel->mapToGlobal(QPoint(0, 0))), panel->grab());
          painter.end();
          drawn = picture.save(QString(AR_SCREENSHOT_DIR) + "/generate_finance_charges.png", "PNG");
        }
        act(ui::InputEvent::Kind::Close, 0, 0);
      },
  };
  size_t next = 0;
  // The index advances before its step runs; with five steps, the sixth idle call ends the run.
  front_->OnIdle([&] {
    if (next < steps.size()) steps[next++]();
    else front_->End();
  });
  app_.SetInput(front_.get());
  app_.Run();
  EXPECT_EQ(next, steps.size());
  EXPECT_TRUE(trial_run_output) << "a trial run takes no accounting date";
  EXPECT_TRUE(create_entries_enterable);
  EXPECT_TRUE(drawn);
}

}  // namespace
