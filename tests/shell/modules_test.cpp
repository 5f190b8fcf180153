// Loading the sibling modules in their seven steps, and releasing them all, in their order.
#include <cstdlib>

#include "app/task.h"
#include "platform/framework/options.h"
#include "platform/modules/modules.h"
#include "platform/ui/menu.h"
#include "platform/ui/script.h"
#include "shell/app.h"
#include "tests/app/module_company.h"

namespace apptest {
namespace {

class Modules : public ModuleCompany<CARApp> {
 protected:
  // A module folder holding every sibling module but `missing` ("" none).
  void install_modules_but(const std::string& missing) {
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path dir = folder_ / ("modules_without_" + missing);
    fs::create_directories(dir);
    // The suite manager is installed with the suite: the start-up access check asks it.
    for (const char* code : {"ar", "cm", "tx", "jc", "cn", "gl", "suitemgr"}) {
      const std::string file = std::string("libsuite_") + code + ".so";
      if (code != missing) fs::create_symlink(bin / file, dir / file);
    }
    setenv("AR_MODULE_DIR", dir.c_str(), 1);
  }

  // The codes of the modules released since the log had `from` lines, in order.
  std::vector<std::string> released_since(size_t from) const {
    std::vector<std::string> codes;
    const auto lines = log_lines();
    for (size_t i = from; i < lines.size(); ++i) {
      const size_t at = lines[i].find("MODULES: Module ");
      if (at != std::string::npos && lines[i].find(" released") != std::string::npos)
        codes.push_back(lines[i].substr(at + 16, lines[i].find(' ', at + 16) - at - 16));
    }
    return codes;
  }

  static std::vector<std::string> loaded_modules() {
    std::vector<std::string> codes;
    for (const char* code : {"AR", "CM", "TX", "JC", "CN", "GL"})
      if (xdll_dll_loaded(code)) codes.push_back(code);
    return codes;
  }
};

using Codes = std::vector<std::string>;

TEST_F(Modules, AStepThatFailsReleasesEveryModuleInTheReleaseOrder) {
  // Step 1, the accounting library of this platform, is always at its version.
  struct Case {
    int step;
    std::string missing;
    Codes released;
  };
  const Case cases[] = {
      {2, "ar", {}},
      {3, "cm", {"AR"}},
      {4, "tx", {"CM", "AR"}},
      {5, "jc", {"TX", "CM", "AR"}},
      {6, "cn", {"JC", "TX", "CM", "AR"}},
      {7, "gl", {"CN", "JC", "TX", "CM", "AR"}},
  };
  set_command_line();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    install_modules_but(c.missing);
    const size_t before = log_lines().size();
    EXPECT_FALSE(app_.LoadSiblingModules());
    EXPECT_EQ(released_since(before), c.released);
    EXPECT_EQ(loaded_modules(), Codes{});
  }

  install_modules_but("");
  ASSERT_TRUE(app_.LoadSiblingModules());
  EXPECT_EQ(loaded_modules().size(), 6u);
  const size_t before = log_lines().size();
  app_.ReleaseSiblingModules();
  app_.ReleaseSiblingModules();  // releasing again releases nothing twice
  EXPECT_EQ(released_since(before), (Codes{"GL", "CN", "JC", "TX", "CM", "AR"}));
}

TEST_F(Modules, ARunWithoutWindowsWhoseModulesDoNotStartEndsWithAFailure) {
  make_master(1, 0, 1);
  install_modules_but("gl");
  qvBackgroundJob job;
  job.application = "AR";
  job.program_version = "9.8.45";
  job.task = 4002;
  job.company = folder_.string();
  const fs::path job_file = folder_ / "background" / "test.job";
  fs::create_directories(job_file.parent_path());
  job.Write(job_file);
  const fs::path macro = folder_ / "empty.mac";
  std::ofstream(macro) << "# nothing\n";

  for (const auto& [mode, file] : {std::pair<const char*, fs::path>{"--background", job_file}, {"--macro", macro}}) {
    SCOPED_TRACE(mode);
    set_command_line(mode, file.string());
    started_ = true;
    EXPECT_EQ(app_.InitInstance(), FALSE);
    EXPECT_EQ(app_.ExitStatus(), QV_EXIT_NOT_STARTED);
    EXPECT_EQ(app_.MainWindow(), nullptr) << "no interactive start-up that would wait for a user";
    EXPECT_EQ(loaded_modules(), Codes{});
    app_.ExitInstance();
    started_ = false;
    app_.SetExitStatus(QV_EXIT_OK);
  }
  EXPECT_EQ(logged("The sibling modules could not be started").size(), 2u);
  EXPECT_TRUE(fs::exists(job_file)) << "the job is kept for another run";
}

TEST_F(Modules, ReloadingTheModulesOrChangingTheDataFolderLoadsThemAgainInOrder) {
  make_master(0, 0, 1);
  install_modules_but("");
  ui::Script user("user", "");
  ASSERT_EQ(start_interactive(user), TRUE);

  size_t before = log_lines().size();
  EXPECT_TRUE(app_.ReloadModules(true));
  EXPECT_EQ(released_since(before), (Codes{"GL", "CN", "JC", "TX", "CM", "AR"}));
  EXPECT_EQ(loaded_modules().size(), 6u);

  // The data folder changed: modules, settings, task list and menus are those of the new folder.
  app_.ReleaseSiblingModules();
  make_master(1, 1, 1);
  EXPECT_TRUE(app_.OnDataFolderChanged());
  EXPECT_EQ(loaded_modules().size(), 6u);
  EXPECT_TRUE(registered(AR_ID_TAX_RATES));
  EXPECT_NE(xw_main_menu().FindPath({"Tasks", "Generate Finance Charges"}), nullptr);

  // A module missing now: nothing stays loaded.
  install_modules_but("tx");
  before = log_lines().size();
  EXPECT_FALSE(app_.ReloadModules(true));
  EXPECT_EQ(released_since(before), (Codes{"GL", "CN", "JC", "TX", "CM", "AR", "CM", "AR"}));
  EXPECT_EQ(loaded_modules(), Codes{});
  EXPECT_FALSE(app_.OnDataFolderChanged());
}

}  // namespace
}  // namespace apptest
