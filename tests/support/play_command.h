// Plays a script against the window model whose commands run `body` (a foreground run); a refused
// action or a failed assertion throws ui::input_error. The script may carry assertions of the
// caller's own (ui::Script::AddAssertion) when given as an object.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/model.h"
#include "platform/ui/script.h"

namespace testsupport {

inline void PlayCommand(ui::Script& script, const std::function<void()>& body) {
  ui::SetCommandHandler([&](short) {
    body();
    return true;
  });
  ui::SetInput(&script);
  struct Detach {
    ~Detach() {
      ui::SetInput(nullptr);
      ui::SetCommandHandler(nullptr);
    }
  } detach;
  ui::Run();
}

inline void PlayCommand(std::string_view text, const std::function<void()>& body) {
  ui::Script script("test", text);
  PlayCommand(script, body);
}

}  // namespace testsupport
