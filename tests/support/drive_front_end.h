// Runs the window model with a Qt front end as its input (a foreground run): each step runs when
// the front end waits for the user; after the last step the front end ends. Both answer how many
// steps ran; DriveFrontEnd first opens the task by its command handler, start.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/qt/front_end.h"
#include "platform/ui/model.h"

namespace testsupport {

// Runs the model on the windows already open, each step when the front end waits for the user.
inline size_t DriveSteps(qtui::FrontEnd& front, const std::vector<std::function<void()>>& steps) {
  size_t next = 0;
  front.OnIdle([&] {
    if (next < steps.size()) steps[next++]();
    else front.End();
  });
  ui::SetInput(&front);
  ui::Run();
  ui::SetInput(nullptr);
  front.OnIdle(nullptr);
  return next;
}

inline size_t DriveFrontEnd(qtui::FrontEnd& front, const std::function<void()>& start,
                            const std::vector<std::function<void()>>& steps) {
  ui::SetBackground(false);
  ui::SetCommandHandler([&](short) {
    start();
    return true;
  });
  const size_t ran = DriveSteps(front, steps);
  ui::SetCommandHandler(nullptr);
  return ran;
}

// The user's action on a window of the model, as the front end passes it on.
inline void Act(qtui::FrontEnd& front, ui::InputEvent::Kind kind, short window, short field, short number) {
  ui::InputEvent event;
  event.kind = kind;
  event.window = window;
  event.field = field;
  event.number = number;
  front.Act(event);
}

}  // namespace testsupport
