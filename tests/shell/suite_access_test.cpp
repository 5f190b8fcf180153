// The suite-manager connection and the check that the company's files may be used, against the
// suite manager's own module: the check passes only when the suite's checker passed every file.
#include <fstream>
#include <string>

#include "app/suite_session.h"
#include "platform/ui/script.h"
#include "tests/app/module_company.h"

namespace apptest {
namespace {

// A message the user answers with OK, as a script writes it.
std::string answered(const std::string& text) {
  std::string quoted;
  for (char c : text) quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
  return "expect message \"" + quoted + "\"\nanswer OK\n";
}

class SuiteAccess : public ModuleCompany<ModuleApp> {
 protected:
  void SetUp() override {
    ModuleCompany<ModuleApp>::SetUp();
    CoInitialize(nullptr);
  }
  void TearDown() override {
    ar_suite_session_close();
    CoUninitialize();
    ModuleCompany<ModuleApp>::TearDown();
  }
  void write_rights(const std::string& json) { std::ofstream(folder_ / "suite.json") << json; }
  // Runs the check with the user's answers in a script; the script must be played to its end.
  short check(short mode, const std::string& user_text) {
    ui::Script user("user", user_text);
    ui::SetInput(&user);
    const short answer = ar_check_file_access(nullptr, mode);
    EXPECT_TRUE(user.Finished()) << user_text;
    ui::SetInput(nullptr);
    return answer;
  }
};

TEST_F(SuiteAccess, TheFilesMayBeUsedOnlyWhenTheSuitesCheckPassedEveryOne) {
  struct Case {
    const char* what;
    const char* rights;  // nullptr: none written
    short mode;
    short answer;
    std::string user;
  };
  const std::string unknown =
      "Could not determine the compatibility and security status of one or more of the following files:\n"
      "AB master file, AP master file, PJ master file, PJ document file.\n\nUnable to ";
  const Case cases[] = {
      {"no rights kept: every file may be used", nullptr, AR_ACCESS_STARTUP, 1, ""},
      {"one file without access, one incompatible", R"({"no_access": ["ARM"], "incompatible": ["ARV"]})",
       AR_ACCESS_OPEN_COMPANY, 0,
       answered("You do not have access to the following files:\nAR master file.\n\nUnable to open the company.") +
           answered("The following files are incompatible:\nAR view file.\n\nUnable to open the company.")},
      {"the common library's messages", R"({"no_access": ["ARA", "ART"]})", AR_ACCESS_COMMON_LIBRARY, 0,
       answered("You do not have access to the following files:\nAR activity file, AR transaction file.")},
      // The checker fails: nothing was checked, whatever it left in its answer.
      {"rights that cannot be read", "{\"no_access\": \"ARM\"}", AR_ACCESS_OPEN_COMPANY, 0,
       answered(unknown + "open company.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code error;
    std::filesystem::remove(folder_ / "suite.json", error);
    if (c.rights) write_rights(c.rights);
    EXPECT_EQ(check(c.mode, c.user), c.answer);
  }
}

TEST_F(SuiteAccess, WithoutTheSuiteManagerThereIsNoConnectionAndTheNextUseTriesAgain) {
  const char* installed = getenv("AR_MODULE_DIR");
  const std::string modules = installed ? installed : "";
  setenv("AR_MODULE_DIR", (folder_ / "nowhere").c_str(), 1);
  EXPECT_EQ(ar_suite_session_get(), nullptr);
  EXPECT_EQ(check(AR_ACCESS_STARTUP, answered("Could not determine the compatibility and security status of one or "
                                               "more of the following files:\nAB master file, AP master file, PJ "
                                               "master file, PJ document file.\n\nUnable to launch AR.")),
            0);
  if (installed) setenv("AR_MODULE_DIR", modules.c_str(), 1);
  else unsetenv("AR_MODULE_DIR");
  EXPECT_NE(ar_suite_session_get(), nullptr);
  EXPECT_EQ(check(AR_ACCESS_STARTUP, ""), 1);
}

}  // namespace
}  // namespace apptest
