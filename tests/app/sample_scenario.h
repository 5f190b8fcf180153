// The sample company as a user works on it, today being 16 March 2026, after the sample's own
// entries, in the ledger's year. A scenario plays its macro file through the program itself
// (`ar --play` in a process of its own) and then reads back what was stored; a test of one task
// may start the program in this process instead and play into it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/binding.h"
#include "platform/db/company.h"
#include "platform/modules/com.h"
#include "platform/ui/script.h"
#include "shell/app.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/app/module_company.h"
#include "tests/support/program.h"

namespace apptest {

// The application is the program's own, or a test's derived from it.
template <class App>
class SampleScenarioOf : public ModuleCompany<App> {
 protected:
  void SetUp() override {
    ASSERT_EQ(ar_open_sample_company(this->folder_), "");
    // Beside the small company among the tests' own fixtures.
    if (pre_conversion_) {
      const auto fixture = std::filesystem::path(SMALL_COMPANY).replace_filename("pre_conversion.json");
      ASSERT_EQ(ar_build_company(this->folder_, fixture), "");
    }
    db::Company::close();
    ModuleCompany<App>::SetUp();
    xd_fix_date(testsupport::D(2026, 3, 16));
  }

  // Plays the macro file through the program, as a user's script runs it, and loads the sibling
  // modules here to read what it stored.
  void PlayMacro(const char* macro) {
    std::string log;
    ASSERT_EQ(testsupport::PlayProgram(this->folder_, macro, "2026-03-16", &log), 0) << log;
    if (this->started_) return;
    this->set_command_line("--macro", macro);  // modules without windows
    CoInitialize(nullptr);
    this->started_ = true;
    ASSERT_TRUE(this->app_.StartModules());
  }

  // Starts the program in this process with its windows, and plays the macro file in it; later
  // calls play into the same run.
  void PlayInProcess(const char* macro) {
    if (!this->started_) {
      // The user answers the conversion's reminder of a company that has one.
      user_.emplace("user", pre_conversion_ ? "answer OK\n" : "");
      ASSERT_EQ(this->start_interactive(*user_), TRUE);
    }
    std::string error;
    ASSERT_TRUE(this->app_.PlayMacro(macro, &error)) << error;
  }

  // Opens a file of a sibling module through its interface, as the task of the command asks.
  template <class Opener, class... Args>
  static short OpenThrough(unsigned short command, Opener opener, Args... args) {
    arFileOpenRequest request{};
    request.command_id = command;
    return ar_opened_file(opener(&request, args...), request);
  }

 private:
  std::optional<ui::Script> user_;

 protected:
  // The sample as a release before released retainage had transactions left it (set before
  // SetUp): ACME 1001's released retainage without its transaction, RRTCRT 0, so that the
  // program reminds the user of Create Retainage Released Transactions at the start.
  bool pre_conversion_ = false;
};

using SampleScenario = SampleScenarioOf<CARApp>;

}  // namespace apptest
