// The layout check of every panel of the program's screen libraries, every dialog of its dialog
// resources and windows built at run time, as the Qt front end draws them offscreen in a main window of 1280x800 with
// the default font: no text cut, no sibling controls over each other, no control outside its
// window, no raw term code. Each window's picture stays in the build tree (LAYOUT_PICTURES).
#include <QApplication>
#include <QMdiArea>
#include <QPainter>
#include <QPixmap>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include "platform/ui/dialog.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"
#include "tests/support/drive_front_end.h"
#include "tests/support/layout_check.h"
#include "tests/support/offscreen_qt.h"
#include "tests/support/test_grid.h"

namespace {

class EveryWindowLayout : public ::testing::Test {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  void SetUp() override { ui::Reset(); }
  void TearDown() override { ui::Reset(); }

  // Draws what the model shows now, as the user's screen shows it; answers its layout's faults,
  // each after `name`, and keeps its picture under that name.
  std::vector<std::string> Check(const std::string& name, const std::function<void()>& start = {}) {
    qtui::FrontEnd front;
    front.Main().resize(1280, 800);
    front.Main().show();
    std::vector<std::string> faults;
    const std::vector<std::function<void()>> steps = {[&] {
      QCoreApplication::processEvents();
      for (const std::string& fault : testsupport::LayoutFaultsOfShownWindows()) faults.push_back(name + ": " + fault);
      std::filesystem::create_directories(LAYOUT_PICTURES);
      QPixmap picture = front.Main().grab();
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &front.Main() && top->isVisible() && !top->inherits("QMenu")) {
          QPainter painter(&picture);
          painter.drawPixmap(front.Main().mapFromGlobal(top->mapToGlobal(QPoint(0, 0))), top->grab());
        }
      picture.save(QString::fromStdString(std::string(LAYOUT_PICTURES "/") + name + ".png"), "PNG");
      if (start) testsupport::Act(front, ui::InputEvent::Kind::Key, ui::InputWindow(), 0, XW_KEY_ESCAPE);
    }};
    if (start) testsupport::DriveFrontEnd(front, start, steps);
    else testsupport::DriveSteps(front, steps);
    return faults;
  }
};

// The libraries and their panels of the screen files in the resources.
std::vector<std::pair<std::string, std::string>> Panels() {
  std::vector<std::pair<std::string, std::string>> panels;
  for (const auto& file : std::filesystem::directory_iterator(x_resource_path("screens"))) {
    if (file.path().extension() != ".json") continue;
    std::ifstream in(file.path());
    const nlohmann::json screen = nlohmann::json::parse(in);
    if (!screen.contains("panels")) continue;
    for (const nlohmann::json& panel : screen["panels"])
      panels.emplace_back(screen["library"].get<std::string>(), panel["panel"].get<std::string>());
  }
  std::sort(panels.begin(), panels.end());
  return panels;
}

TEST_F(EveryWindowLayout, EveryPanelFitsItsWindow) {
  const auto panels = Panels();
  ASSERT_GT(panels.size(), 50u);
  std::vector<std::string> faults;
  for (const auto& [library, panel] : panels) {
    const short window = xw_display_panel(0, library.c_str(), panel.c_str(), 0, nullptr, nullptr);
    if (window == 0) {
      faults.push_back(library + "/" + panel + ": does not open");
      continue;
    }
    for (std::string& fault : Check(library + "_" + panel)) faults.push_back(std::move(fault));
    xw_cls_window(window);
  }
  EXPECT_THAT(faults, ::testing::IsEmpty());
}

TEST_F(EveryWindowLayout, EveryDialogFitsItsWindow) {
  std::vector<std::string> faults;
  for (const auto& file : std::filesystem::directory_iterator(x_resource_path("dialogs"))) {
    const std::string stem = file.path().stem().string();
    if (file.path().extension() != ".json" || stem.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto number = static_cast<short>(std::stoi(stem));
    for (std::string& fault : Check("dialog_" + stem, [number] { qvDialog(number, 0).DoModal(); }))
      faults.push_back(std::move(fault));
  }
  EXPECT_THAT(faults, ::testing::IsEmpty());
}

// Windows a program builds at run time: a window of fields defined one by one from a record's
// fields (as the tax set-up windows), an entry grid, and a panel drawn in another's frame (the
// deposit in the payment window's).
TEST_F(EveryWindowLayout, WindowsBuiltAtRunTimeFitTheirWindows) {
  std::vector<std::string> faults;
  const auto add = [&faults](std::vector<std::string> more) {
    for (std::string& fault : more) faults.push_back(std::move(fault));
  };
  {
    const short window = xw_open_window(1, "Setup Test Rates", 66, 7, nullptr, nullptr);
    const struct {
      short type, width, format;
      const char* label;
    } fields[] = {{XW_ALPHA, 6, 0, "Tax ID"},
                  {XW_ALPHA, 30, 0, "Description"},
                  {XW_RATE, 14, 0, "Rate (percent)"},
                  {XW_ALPHA, 25, 9, "Retainage credit account"},
                  {XW_CHECK, 1, 0, "Retainage is taxed"}};
    short number = 0;
    for (const auto& f : fields) {
      xw_field_def def{};
      def.number = ++number;
      def.type = f.type;
      def.row = def.label_row = number;
      def.column = 27;
      def.width = def.length = f.width;
      def.format = f.format;
      def.height = 1;
      def.label_column = 1;
      std::snprintf(def.label, sizeof def.label, "%s", f.label);
      xw_define_field(window, &def);
    }
    x_value_def rate{};
    rate.number = 1000000;
    xw_put_field(window, 3, &rate);
    xw_wr_panel(window);
    for (const auto& [button, caption] : {std::pair{3, "~Save"}, {2, "~Delete"}, {5, "~List"}, {1, "~Close"}})
      xw_draw_button(window, static_cast<short>(button), caption, 0, 0, 0);
    add(Check("runtime_record_fields"));
    xw_cls_window(window);
  }
  {
    testgrid::TestGrid grid(30, 10);
    add(Check("runtime_grid"));
  }
  {
    const short payments = xw_display_panel(0, "EP", "MAIN", 0, nullptr, nullptr);
    const short deposit = xw_display_panel(0, "EP", "DEPOSIT", 0, nullptr, nullptr);
    ASSERT_EQ(xw_draw_in(deposit, payments), XW_OK);
    add(Check("runtime_drawn_in"));
    xw_cls_window(deposit);
    xw_cls_window(payments);
  }
  EXPECT_THAT(faults, ::testing::IsEmpty());
}

}  // namespace
