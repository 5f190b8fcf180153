// Every item of the main window's menus on the sample company, chosen as a user does: each one
// must do something (open its window, ask, tell), never answer that there is no such command.
// Whatever an item opens is cancelled, or closed, before the next item is chosen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/application.h"
#include "platform/ui/message_box.h"
#include "platform/ui/menu.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"
#include "tests/app/sample_scenario.h"

namespace apptest {
namespace {

using ::testing::IsEmpty;

// The command ids of a menu and its popups, in menu order.
void collect(const qvMenu& menu, std::vector<short>* ids) {
  for (int p = 0; p < menu.Count(); ++p) {
    const qvMenu::Item& item = menu.At(p);
    if (item.popup) collect(*item.popup, ids);
    else if (!item.separator && item.id != 0) ids->push_back(item.id);
  }
}

// The user: chooses each command in turn and cancels whatever it opens (a message box with its
// Cancel, No or OK, a window with its Cancel button, Escape or its close box); Exit comes last.
class MenuWalker : public ui::InputSource {
 public:
  explicit MenuWalker(std::vector<short> commands) : commands_(std::move(commands)) {}

  std::optional<ui::InputEvent> Next() override {
    using Kind = ui::InputEvent::Kind;
    if (ui::Waiting() || !ui::OpenWindows().empty()) {
      if (++steps_ > kMostSteps) {
        unclosed_.push_back(Current() + " leaves " + Describe(ui::InputWindow()) + " open");
        return std::nullopt;
      }
      const ui::Window* input = ui::FindWindow(ui::InputWindow());
      if (input && input->kind == ui::WindowKind::MessageBox) {
        for (const short answer : {IDCANCEL, IDNO, IDOK})
          if (input->FindButton(answer)) return ui::InputEvent{Kind::Answer, 0, 0, answer, {}};
      }
      const short top = input ? input->handle : ui::OpenWindows().back();
      if (const ui::Window* w = ui::FindWindow(top); w && steps_ % 3 == 1)
        for (const ui::Button& button : w->buttons)
          if (button.enabled && (button.caption == "Cancel" || button.caption == "~Cancel" || button.caption == "Close"))
            return ui::InputEvent{Kind::Button, top, 0, button.number, {}};
      if (steps_ % 3 != 0) return ui::InputEvent{Kind::Key, 0, 0, XW_KEY_ESCAPE, {}};
      return ui::InputEvent{Kind::Close, top, 0, 0, {}};
    }
    if (next_ >= commands_.size()) return std::nullopt;
    steps_ = 0;
    return ui::InputEvent{Kind::Command, 0, 0, commands_[next_++], {}};
  }

  void Refused(const ui::InputEvent& event, const std::string& reason) override {
    if (event.kind == ui::InputEvent::Kind::Command) refused_.push_back(std::to_string(event.number) + ": " + reason);
  }

  const std::vector<std::string>& RefusedCommands() const { return refused_; }
  const std::vector<std::string>& Unclosed() const { return unclosed_; }
  size_t Chosen() const { return next_; }

 private:
  static constexpr int kMostSteps = 40;

  std::string Current() const { return next_ == 0 ? "the start" : "command " + std::to_string(commands_[next_ - 1]); }
  static std::string Describe(short window) {
    const ui::Window* w = ui::FindWindow(window);
    return w ? "\"" + (w->kind == ui::WindowKind::MessageBox ? w->box_text : w->title) + "\"" : "a window";
  }

  std::vector<short> commands_;
  size_t next_ = 0;
  int steps_ = 0;
  std::vector<std::string> refused_;
  std::vector<std::string> unclosed_;
};

class MenuWalk : public SampleScenario {};

TEST_F(MenuWalk, EveryItemOfTheMainWindowsMenusDoesWhatItSays) {
  // The sample's start, answered as the walk answers everything.
  MenuWalker start({});
  set_command_line();
  ui::SetInput(&start);
  started_ = true;
  ASSERT_EQ(app_.InitInstance(), TRUE);

  std::vector<short> commands;
  collect(xw_main_menu(), &commands);
  ASSERT_GT(commands.size(), 30u);
  // Exit ends the walk.
  std::erase(commands, static_cast<short>(QV_ID_EXIT));
  commands.push_back(QV_ID_EXIT);
  MenuWalker user(commands);
  app_.SetInput(&user);
  app_.Run();

  EXPECT_EQ(user.Chosen(), commands.size());
  EXPECT_THAT(user.Unclosed(), IsEmpty());
  std::vector<std::string> missing;
  for (const std::string& refusal : user.RefusedCommands())
    if (refusal.find("there is no command") != std::string::npos) missing.push_back(refusal);
  EXPECT_THAT(missing, IsEmpty());
}

}  // namespace
}  // namespace apptest
