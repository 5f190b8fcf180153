// A company of a test's own, built from a fixture into a fresh folder below the test's temporary
// folder, with the window model in a background run (messages are logged and kept, so that
// ui::LastMessage() tells which was shown) unless the test plays a script. At the end the files
// and the company are closed, the window model, the date and the formats are reset and the
// folder is removed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/base/date.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "suite/arcommon/fixture/fixture.h"

namespace testsupport {

inline x_date_type D(int y, int m, int d) { return {short(y), short(m), short(d)}; }

class CompanyTest : public ::testing::Test {
 protected:
  CompanyTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name();
    folder_ = std::filesystem::path(::testing::TempDir()) / ("company_" + name);
    fixture_ = std::filesystem::path(::testing::TempDir()) / ("company_" + name + ".json");
    ui::Reset();
    ui::SetBackground(true);
  }
  void TearDown() override {
    xio_close_all();
    db::Company::close();
    ui::SetInput(nullptr);
    ui::Reset();
    ui::SetBackground(false);
    xd_release_date();
    xk_reset_formats();
    std::filesystem::remove_all(folder_);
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

  // The id of the last message shown, 0 when none was.
  static long LastMessageId() {
    const ui::Message* m = ui::LastMessage();
    return m ? m->id : 0;
  }

  std::filesystem::path folder_;
  std::filesystem::path fixture_;
};

}  // namespace testsupport
