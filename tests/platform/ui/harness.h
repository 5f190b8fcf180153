// Test harness for the window model: a recording window procedure and script replay.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "tests/support/temp_company.h"

namespace uitest {

// Every message a recorded window receives, in a short readable form.
inline std::vector<std::string> log;
// What the recorded procedure answers; by default 1 (go on).
inline std::function<short(short, short, short, short, short, long, long)> behave;

inline std::string Describe(short message, short field, short type, short id, long a5, long a6) {
  const std::string m = std::to_string(message);
  switch (message) {
    case XW_MSG_CREATED:
    case XW_MSG_BUILT:
    case XW_MSG_DESTROYED:
    case XW_MSG_CLOSING:
      return m;
    case XW_MSG_ACTIVATED:
    case XW_MSG_DEACTIVATED:
      return m + " w" + std::to_string(field) + " t" + std::to_string(type) + " i" + std::to_string(id);
    case XW_MSG_FIELD_ENTERED:
      return m + " f" + std::to_string(field) + " t" + std::to_string(type) + " from" + std::to_string(a5);
    case XW_MSG_FIELD_EVENT:
      return m + " f" + std::to_string(field) + " t" + std::to_string(type) + " i" + std::to_string(id) + " to" +
             std::to_string(a5);
    case XW_MSG_VALUE_CHANGING:
      return m + " f" + std::to_string(field);
    default:
      return m + " f" + std::to_string(field) + " t" + std::to_string(type) + " i" + std::to_string(id) + " " +
             std::to_string(a5) + " " + std::to_string(a6);
  }
}

inline short Recorder(short window, short message, short field, short type, short id, long a5, long a6) {
  log.push_back(Describe(message, field, type, id, a5, a6));
  return behave ? behave(window, message, field, type, id, a5, a6) : 1;
}

// The window model on the test panels; a test that needs a company opens its own.
class UiTest : public testsupport::TempCompany {
 public:
  void SetUp() override {
    ui::Reset();
    ui::AddScreenFolder(UI_TEST_SCREENS);
    log.clear();
    behave = nullptr;
  }
  void TearDown() override {
    ui::Reset();
    behave = nullptr;
    TempCompany::TearDown();
  }
  // Opens a test panel with the recording procedure and lets the focus settle.
  short Open(const char* panel) {
    const short w = xw_display_panel(0, "TEST", panel, 7, Recorder, nullptr);
    ui::Idle();
    return w;
  }
  // Replays a script; an action refused or an assertion failed throws ui::input_error.
  void Play(std::string_view text) {
    ui::Script script("test", text);
    ui::SetInput(&script);
    struct Detach {
      ~Detach() { ui::SetInput(nullptr); }
    } detach;
    ui::Run();
  }
  // The error text of a script that must fail.
  std::string Failure(std::string_view text) {
    try {
      Play(text);
    } catch (const ui::input_error& e) {
      return e.what();
    }
    return "(no failure)";
  }
  std::string Shown(short window, short field) { return ui::FindWindow(window)->FindField(field)->shown; }
};

}  // namespace uitest
