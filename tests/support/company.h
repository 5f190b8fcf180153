// A company of a test's own (temp_company.h) built from a fixture as the sample company is
// built, with the window model in a background run (messages are logged and kept, so that
// ui::LastMessage() tells which was shown) unless the test plays a script or runs in the
// foreground. At the end the window model and the formats are reset as well.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/support/temp_company.h"

namespace testsupport {

class CompanyTest : public TempCompany {
 protected:
  CompanyTest() : fixture_(folder_.string() + ".json") {
    ui::Reset();
    ui::SetBackground(true);
  }
  void TearDown() override {
    xio_close_all();
    TempCompany::TearDown();
    ui::SetInput(nullptr);
    ui::Reset();
    ui::SetBackground(false);
    xk_reset_formats();
    std::filesystem::remove(fixture_);
  }

  // A window of a command built in code with one field of a type and width, to pick codes into.
  static short FieldWindow(short command, const char* title, short field, short type, short width) {
    const short window = xw_open_window(command, title, 40, 5, nullptr, nullptr);
    xw_field_def def{};
    def.number = field;
    def.type = type;
    def.row = def.column = 1;
    def.width = def.length = width;
    EXPECT_EQ(xw_define_field(window, &def), 0);
    return window;
  }

  // Builds the company from a fixture file; it stays open.
  void BuildFrom(const std::filesystem::path& fixture) {
    std::filesystem::remove_all(folder_);
    ASSERT_EQ(ar_build_company(folder_, fixture), "");
  }
  // Builds the company from a fixture document.
  void Build(std::string_view document) {
    std::ofstream(fixture_) << document;
    BuildFrom(fixture_);
  }

  // Plays a script against the window model (a foreground run); a refused action or failed
  // assertion throws ui::input_error.
  void Play(std::string_view text) {
    ui::SetBackground(false);
    ui::Script script("test", text);
    ui::SetInput(&script);
    struct Detach {
      ~Detach() {
        ui::SetInput(nullptr);
        ui::SetBackground(true);
      }
    } detach;
    ui::Run();
  }

  // Plays a script whose commands run body (a foreground run).
  template <class Body>
  void Play(std::string_view text, Body&& body) {
    ui::SetCommandHandler([&](short) {
      body();
      return true;
    });
    struct Detach {
      ~Detach() { ui::SetCommandHandler(nullptr); }
    } detach;
    Play(text);
  }

  // Switches the interface from AR to a module on or off in the control file.
  static void SwitchInterface(const char* to, bool on) {
    ASSERT_NE(xc_open_control_file(1), -1);
    xc_interface_def def{};
    std::snprintf(def.from, sizeof def.from, "AR");
    std::snprintf(def.to, sizeof def.to, "%s", to);
    if (on) xc_activate_interface(&def);
    else xc_deactivate_interface(&def);
    ASSERT_EQ(xc_wr_control_file(), 1);
    xc_cls_control_file();
  }

  // A field of the record in the buffer, by name.
  static std::string Text(short file, short type, const char* name) {
    x_value_def v{};
    xio_get_field(file, type, xio_num(file, 2, type, name), &v);
    return v.alpha;
  }
  static double Number(short file, short type, const char* name) {
    x_value_def v{};
    xio_get_field(file, type, xio_num(file, 2, type, name), &v);
    return v.number;
  }

  // The id of the last message shown, 0 when none was.
  static long LastMessageId() {
    const ui::Message* m = ui::LastMessage();
    return m ? m->id : 0;
  }

  std::filesystem::path fixture_;
};

}  // namespace testsupport
