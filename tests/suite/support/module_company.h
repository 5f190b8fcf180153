// A fresh company built from a small fixture text, as the sample company is built, for the tests
// of the general ledger, job cost and tax. Messages are logged (a background run) unless a test
// plays a script; ui::LastMessage() tells which was shown.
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
#include "suite/arcommon/fixture/fixture.h"

namespace suitetest {

namespace fs = std::filesystem;

inline x_date_type D(int y, int m, int d) { return {short(y), short(m), short(d)}; }

class ModuleCompany : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name();
    folder_ = fs::path(::testing::TempDir()) / ("suite_" + name);
    fixture_ = fs::path(::testing::TempDir()) / ("suite_" + name + ".json");
    fs::remove_all(folder_);
    ui::Reset();
    ui::SetBackground(true);
    xd_fix_date(D(2024, 3, 15));
  }
  void TearDown() override {
    xio_close_all();
    db::Company::close();
    ui::Reset();
    ui::SetBackground(false);
    xd_release_date();
    xk_reset_formats();
    fs::remove_all(folder_);
    fs::remove(fixture_);
  }

  // Builds the company from a fixture document; it stays open.
  void Build(std::string_view document) {
    {
      std::ofstream out(fixture_);
      out << document;
    }
    ASSERT_EQ(ar_build_company(folder_, fixture_), "");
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

  fs::path folder_;
  fs::path fixture_;
};

}  // namespace suitetest
