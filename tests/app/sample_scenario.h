// The sample company in the running program, for scenarios a macro file plays as a user works;
// today is 16 March 2026, after the sample's own entries, in the ledger's year.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/binding.h"
#include "platform/db/company.h"
#include "platform/ui/script.h"
#include "shell/app.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/app/module_company.h"

namespace apptest {

// The application is the program's own, or a test's derived from it.
template <class App>
class SampleScenarioOf : public ModuleCompany<App> {
 protected:
  void SetUp() override {
    ASSERT_EQ(ar_open_sample_company(this->folder_), "");
    db::Company::close();
    ModuleCompany<App>::SetUp();
    xd_fix_date(testsupport::D(2026, 3, 16));
  }

  // Starts the program and plays the macro file in it. The sample's retainage conversion has not
  // run: its reminder shows once at the start.
  void PlayMacro(const char* macro) {
    ASSERT_EQ(this->start_interactive(user_), TRUE);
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
  ui::Script user_{"user", "answer OK\n"};
};

using SampleScenario = SampleScenarioOf<CARApp>;

}  // namespace apptest
