// The layout check of every panel of the program's screen libraries and every dialog of its
// dialog resources, as the Qt front end draws them offscreen in a main window of 1280x800 with
// the default font: no text cut, no sibling controls over each other, no control outside its
// window, no raw term code. Each window's picture stays in the build tree (LAYOUT_PICTURES).
#include <QApplication>
#include <QMdiArea>
#include <QPainter>
#include <QPixmap>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
