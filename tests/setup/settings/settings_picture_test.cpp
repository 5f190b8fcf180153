// AR Settings in the Qt front end, offscreen: the main panel with the finance-charge panel over
// it, its group boxes and the texts right of its fields, as a picture in the build tree.
#include <QApplication>
#include <QGroupBox>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>

#include <gmock/gmock.h>

#include <filesystem>

#include "platform/control/control.h"
#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "shell/app.h"
#include "tests/app/module_company.h"
#include "tests/support/layout_check.h"
#include "tests/support/offscreen_qt.h"

namespace apptest {
namespace {

class SettingsPicture : public ModuleCompany<CARApp> {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  void TearDown() override {
    front_.reset();
    ModuleCompany<CARApp>::TearDown();
  }
  std::unique_ptr<qtui::FrontEnd> front_;
};

TEST_F(SettingsPicture, TheFinanceChargePanelOverTheMainPanel) {
  make_master(1, 1, 1);
  front_ = std::make_unique<qtui::FrontEnd>();
  ui::Script user("user",
                  "command 1060\n"
                  "button 16\n"
                  "expect window CONTROL/FINCHG\n"
                  "select 8 \"Percentage\"\n"
                  "type 9 \"1.5\"\n");
  ASSERT_EQ(start_interactive(user), TRUE);
  app_.SetInput(&user);
  app_.Run();
  // The front end takes over as the user: once it waits, it shows what the model holds: the
  // main panel with its buttons and the finance-charge panel over it.
  QStringList boxes, main_buttons;
  std::vector<std::string> layout_faults;
  bool dialog = false;
  int settings_width = 0, main_width = 0;
  front_->OnIdle([&] {
    qtui::MainWindow& main = front_->Main();
    QWidget* panel = front_->Frame(ui::ActiveWindow());
    main_width = main.width();
    if (QWidget* settings = front_->Frame(ui::OpenWindows().front())) {
      settings_width = settings->width();
      for (const QPushButton* button : settings->findChildren<QPushButton*>()) main_buttons << button->text().remove('&');
    }
    layout_faults = testsupport::LayoutFaultsOfShownWindows();
    if (panel) {
      dialog = qobject_cast<QMdiSubWindow*>(panel) == nullptr;
      for (const QGroupBox* box : panel->findChildren<QGroupBox*>()) boxes << box->title();
      std::filesystem::create_directories(AR_SCREENSHOT_DIR);
      QPixmap picture = main.grab();
      QPainter painter(&picture);
      painter.drawPixmap(main.mapFromGlobal(panel->mapToGlobal(QPoint(0, 0))), panel->grab());
      painter.end();
      EXPECT_TRUE(picture.save(QString(AR_SCREENSHOT_DIR) + "/ar_settings.png", "PNG"));
    }
    front_->End();
  });
  app_.SetInput(front_.get());
  app_.Run();
  EXPECT_TRUE(dialog) << "the finance-charge panel is a dialog over the main window";
  EXPECT_THAT(layout_faults, ::testing::IsEmpty());
  EXPECT_TRUE(boxes.contains("Rate")) << boxes.join(", ").toStdString();
  EXPECT_TRUE(boxes.contains("Aging")) << boxes.join(", ").toStdString();
  for (const char* button : {"Interfaces...", "GL Entry...", "Forms..."})
    EXPECT_TRUE(main_buttons.contains(button)) << main_buttons.join(", ").toStdString();
  // Its eight buttons wrap rather than widen the window past the main window.
  EXPECT_LT(settings_width, main_width);
}

// GL Entry's boxes are drawn by the program over the panel's fields: a caption never stands over
// the field above its box, with a ledger account format with a prefix (panel GLTRAN) and without
// one (GLTRANS).
struct GLEntryPanel {
  xk_format_def format;
  const char* panel;
};
void PrintTo(const GLEntryPanel& c, std::ostream* out) { *out << c.panel; }

class GLEntryPicture : public SettingsPicture, public ::testing::WithParamInterface<GLEntryPanel> {};

TEST_P(GLEntryPicture, TheBoxesLeaveTheFieldsAboveThemClear) {
  make_master(1, 1, 1);
  ASSERT_NE(xc_open_control_file(1), -1);
  ASSERT_EQ(xc_put_format(GetParam().format), XC_OK);
  ASSERT_EQ(xc_wr_control_file(), 1);
  xc_cls_control_file();
  front_ = std::make_unique<qtui::FrontEnd>();
  ui::Script user("user", std::string("command 1060\nbutton 12\nexpect window CONTROL/") + GetParam().panel + "\n");
  ASSERT_EQ(start_interactive(user), TRUE);
  app_.SetInput(&user);
  app_.Run();
  std::vector<std::string> layout_faults;
  QStringList boxes;
  front_->OnIdle([&] {
    layout_faults = testsupport::LayoutFaultsOfShownWindows();
    if (QWidget* shown = front_->Frame(ui::ActiveWindow()))
      for (const QGroupBox* box : shown->findChildren<QGroupBox*>()) boxes << box->title();
    front_->End();
  });
  app_.SetInput(front_.get());
  app_.Run();
  EXPECT_FALSE(boxes.isEmpty()) << "the program drew its boxes";
  EXPECT_THAT(layout_faults, ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(AccountFormats, GLEntryPicture,
                         ::testing::Values(GLEntryPanel{{XK_GL_ACCOUNT, "99-9999", 1}, "GLTRAN"},
                                           GLEntryPanel{{XK_GL_ACCOUNT, "9999-99", 0}, "GLTRANS"}));

}  // namespace
}  // namespace apptest
