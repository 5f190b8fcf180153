// The suite-manager connection, the check that the company's files may be used and the module's
// publications, against the suite manager's own module: the check passes only when the suite's
// checker passed every file.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/suite_session.h"
#include "platform/ui/script.h"
#include "tests/app/module_company.h"
#include "tests/shell/publications.h"

namespace apptest {
namespace {

// A message the user answers with OK, as a script writes it.
std::string answered(const std::string& text) {
  // A script command takes one line, so each line break in the text is written as a backslash and
  // an n. The result ends with a line break, which lets several answers be joined with + in the
  // order the boxes appear.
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
    // Undoes SetUp in reverse: the connection holds COM objects and must be closed before
    // CoUninitialize, and the company goes last.
    ar_suite_session_close();
    CoUninitialize();
    ModuleCompany<ModuleApp>::TearDown();
  }
  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // check reads it. An older file is overwritten.
  void write_rights(const std::string& json) { std::ofstream(folder_ / "suite.json") << json; }
  // Runs the check with the user's answers in a script; the script must be played to its end.
  short check(short mode, const std::string& user_text) {
    // The script lives on the stack while the input keeps a pointer to it, so the input is reset
    // before returning. A script with lines left over means that an expected message did not come.
    ui::Script user("user", user_text);
    ui::SetInput(&user);
    const short answer = ar_check_file_access(nullptr, mode);
    EXPECT_TRUE(user.Finished()) << user_text;
    ui::SetInput(nullptr);
    return answer;
  }
};

// The answer is 1 only when every file passed. A refusal gives 0 together with one message per
// kind of trouble, first the files without access, then the incompatible ones.
TEST_F(SuiteAccess, TheFilesMayBeUsedOnlyWhenTheSuitesCheckPassedEveryOne) {
  struct Case {
    const char* what;
    const char* rights;  // nullptr: none written
    short mode;
    short answer;
    std::string user;
  };
  // Stops before the last words because they depend on the mode: opening a company adds "open
  // company.", a start-up "launch AR.".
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
    // Each case starts without rights, or those of the case before would still count. The error
    // code keeps a failed removal from throwing.
    std::filesystem::remove(folder_ / "suite.json", error);
    if (c.rights) write_rights(c.rights);
    EXPECT_EQ(check(c.mode, c.user), c.answer);
  }
}

TEST_F(SuiteAccess, WithoutTheSuiteManagerThereIsNoConnectionAndTheNextUseTriesAgain) {
  // Copied into a string before setenv, which may invalidate the pointer from getenv. The pointer
  // itself is later only tested for null, to tell a variable that was unset from an empty one.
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
  // The failed attempt must not be remembered: once the folder is back, the same process gets its
  // connection and the check passes.
  EXPECT_NE(ar_suite_session_get(), nullptr);
  EXPECT_EQ(check(AR_ACCESS_STARTUP, ""), 1);
}

TEST_F(SuiteAccess, EachModeRegistersItsPublicationsOnceWhateverIsRegisteredAgain) {
  arPublicationIds ids;
  ar_build_publication_ids(&ids);
  // Builds the expected entry from slot numbers, so the table below shows which interface goes
  // with which class and category.
  const auto as = [&](int interface_slot, int class_slot, const char* category) {
    return Publication{AR_PUBLISHING_APPLICATION_ID, ids.Slot(interface_slot), ids.Slot(class_slot), category};
  };
  EXPECT_EQ(ids.Slot(1), "{26CF969E-80D1-49A9-A17A-20EDD2C44ADF}");
  EXPECT_EQ(ids.Slot(10), "{AEAFE218-76B4-41F5-9B6A-4419C57FBF76}");
  // An interface may appear more than once: three and five share slot 7 but differ in class and
  // category, four and six share slot 8 but differ in class.
  const Publication one = as(1, 2, ""), two = as(3, 4, ""), three = as(7, 6, "{459DB7DD-ADE4-46b2-9FA9-692F46756583}"),
                    four = as(8, 10, ""), five = as(7, 5, "{1E87366E-3901-4d1a-A551-CF0DB2B8A599}"), six = as(8, 9, "");
  // Opening a company registers the two of the start-up, the two of the common library and two of
  // its own, one and two, which makes six.
  const std::pair<short, std::vector<Publication>> cases[] = {
      {AR_ACCESS_STARTUP, {three, four}},
      {AR_ACCESS_COMMON_LIBRARY, {five, six}},
      {AR_ACCESS_OPEN_COMPANY, {one, two, three, four, five, six}},
  };
  for (const auto& [mode, expected] : cases) {
    SCOPED_TRACE(mode);
    std::error_code error;
    // Each mode must start from an empty registry, or the publications of the mode before would
    // show up in its list.
    std::filesystem::remove(folder_ / "publications.json", error);
    ASSERT_EQ(ar_register_publications(mode), S_OK);
    EXPECT_EQ(published(), expected);
    // A later run registers the same publications again: the registry keeps each once.
    ASSERT_EQ(ar_register_publications(mode), S_OK);
    EXPECT_EQ(published(), expected);
  }
  EXPECT_TRUE(std::filesystem::exists(folder_ / "publications.json")) << "the registry keeps them in the data folder";
}

TEST_F(SuiteAccess, WithoutTheSuiteManagerNothingIsPublished) {
  const char* installed = getenv("AR_MODULE_DIR");
  const std::string modules = installed ? installed : "";
  setenv("AR_MODULE_DIR", (folder_ / "nowhere").c_str(), 1);
  // S_FALSE is a success code, so FAILED does not catch it: a module without the suite carries on.
  // Registering a single publication reports an error instead.
  EXPECT_EQ(ar_register_publications(AR_ACCESS_OPEN_COMPANY), S_FALSE);
  EXPECT_EQ(ar_register_publication(AR_PUBLISHING_APPLICATION_ID, "", "{26CF969E-80D1-49A9-A17A-20EDD2C44ADF}",
                                    "{054BFC50-0C20-444E-894E-4AB1615FAD84}"),
            E_UNEXPECTED);
  if (installed) setenv("AR_MODULE_DIR", modules.c_str(), 1);
  else unsetenv("AR_MODULE_DIR");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "publications.json"));
  // Asked only after the module folder is restored, because published() also returns an empty list
  // when there is no connection.
  EXPECT_TRUE(published().empty());
}

TEST_F(SuiteAccess, APublicationWithoutItsIdsIsRefusedAndNothingIsKept) {
  // The interface id is empty here while the class id is given; one missing id is enough for a
  // refusal.
  EXPECT_EQ(ar_register_publication(AR_PUBLISHING_APPLICATION_ID, "", "", "{054BFC50-0C20-444E-894E-4AB1615FAD84}"),
            E_INVALIDARG);
  EXPECT_TRUE(published().empty());
  std::ofstream(folder_ / "publications.json") << "[[\"damaged\"";
  // Both ids are given this time, so the failure can come only from the damaged file.
  EXPECT_TRUE(FAILED(ar_register_publication(AR_PUBLISHING_APPLICATION_ID, "", "{26CF969E-80D1-49A9-A17A-20EDD2C44ADF}",
                                             "{054BFC50-0C20-444E-894E-4AB1615FAD84}")));
  std::ifstream in(folder_ / "publications.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[[\"damaged\"") << "a registry it cannot read stays";
}

}  // namespace
}  // namespace apptest
