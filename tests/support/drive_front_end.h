// Runs the window model with a Qt front end as its input (a foreground run): the command handler
// runs start, and each step runs when the front end waits for the user; after the last step the
// front end ends. Answers how many steps ran.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/qt/front_end.h"
#include "platform/ui/model.h"

namespace testsupport {

inline size_t DriveFrontEnd(qtui::FrontEnd& front, const std::function<void()>& start,
                            const std::vector<std::function<void()>>& steps) {
  size_t next = 0;
  front.OnIdle([&] {
    if (next < steps.size()) steps[next++]();
    else front.End();
  });
  ui::SetBackground(false);
  ui::SetCommandHandler([&](short) {
    start();
    return true;
  });
  ui::SetInput(&front);
  ui::Run();
  ui::SetInput(nullptr);
  ui::SetCommandHandler(nullptr);
  front.OnIdle(nullptr);
  return next;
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
