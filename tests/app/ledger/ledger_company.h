// A company built from a small fixture text, with the sibling modules bound as the application
// binds them, for the tests of the module's general-ledger helper, job-cost client and document
// numbers. Messages are logged (a background run) unless a test plays a script.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/binding.h"
#include "platform/base/date.h"
#include "platform/control/control.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "suite/arcommon/fixture/fixture.h"

namespace ledgertest {

namespace fs = std::filesystem;

inline x_date_type D(int y, int m, int d) { return {short(y), short(m), short(d)}; }

class LedgerCompany : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name();
    folder_ = fs::path(::testing::TempDir()) / ("ledger_" + name);
    fixture_ = fs::path(::testing::TempDir()) / ("ledger_" + name + ".json");
    fs::remove_all(folder_);
    ui::Reset();
    ui::SetBackground(true);
    xd_fix_date(D(2024, 3, 15));
  }
  void TearDown() override {
    xio_close_all();
    ar_release_tx_module();
    ar_release_jc_module();
    ar_release_gl_module();
    ar_release_ar_common_module();
    db::Company::close();
    ui::SetInput(nullptr);
    ui::Reset();
    ui::SetBackground(false);
    xd_release_date();
    xk_reset_formats();
    fs::remove_all(folder_);
    fs::remove(fixture_);
  }

  // Builds the company from a fixture document and binds the common library; it stays open.
  void Build(std::string_view document) {
    {
      std::ofstream out(fixture_);
      out << document;
    }
    ASSERT_EQ(ar_build_company(folder_, fixture_), "");
    ASSERT_EQ(ar_load_ar_common_module("AR", "AR", ""), 1);
    master_ = Open(AR_OPEN_MASTER_FILE);
  }
  static short Open(short (*opener)(arFileOpenRequest*, short, short)) {
    arFileOpenRequest request{};
    request.command_id = 3101;
    const short file = ar_opened_file(opener(&request, 0, 0), request);
    EXPECT_GT(file, 0);
    return file;
  }

  // Switches an interface from AR to a module on or off.
  static void Interface(const char* to, bool on) {
    ASSERT_NE(xc_open_control_file(1), -1);
    xc_interface_def def{};
    std::snprintf(def.from, sizeof def.from, "AR");
    std::snprintf(def.to, sizeof def.to, "%s", to);
    if (on) xc_activate_interface(&def);
    else xc_deactivate_interface(&def);
    ASSERT_EQ(xc_wr_control_file(), 1);
    xc_cls_control_file();
  }

  // Plays a script against the window model (a foreground run) from a command that runs body.
  template <class Body>
  void Play(std::string_view text, Body&& body) {
    ui::SetBackground(false);
    ui::SetCommandHandler([&](short) {
      body();
      return true;
    });
    ui::Script script("test", text);
    ui::SetInput(&script);
    struct Detach {
      ~Detach() {
        ui::SetInput(nullptr);
        ui::SetCommandHandler(nullptr);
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

  fs::path folder_;
  fs::path fixture_;
  short master_ = 0;
};

}  // namespace ledgertest
