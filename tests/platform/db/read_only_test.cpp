// A company that this user cannot write: its folder or one of its files read-only. It is refused
// when it is opened, naming what is read-only and what to do, and nothing of it is changed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/db/company.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_company.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class ReadOnlyCompany : public testsupport::TempCompany {
 protected:
  // Opens the company in a process of its own, as a user who owns nothing here (the root user
  // writes whatever the modes say): what the open threw, "" when it opened.
  std::string OpenAsAnotherUser() {
    int report[2];
    if (pipe(report) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      std::string outcome;
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) outcome = "cannot become another user";
      try {
        if (outcome.empty()) db::Company::open(folder_);
      } catch (const std::exception& e) {
        outcome = e.what();
      }
      if (write(report[1], outcome.data(), outcome.size()) < 0) _exit(1);
      _exit(0);  // no destructors, no exit handlers: the parent owns them
    }
    close(report[1]);
    std::string outcome;
    char buffer[256];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, static_cast<size_t>(n));
    close(report[0]);
    waitpid(child, nullptr, 0);
    return outcome;
  }
};

TEST_F(ReadOnlyCompany, IsRefusedNamingTheFolderOrFileAndWhatToDo) {
  struct Case {
    const char* what;
    fs::perms folder, database;
    std::string named;  // the start of the reason
  };
  const fs::path database = folder_ / db::kCompanyDatabaseName;
  const std::string what_to_do = "Make it writable for the user who runs the program";
  const Case cases[] = {
      {"a read-only folder", fs::perms(0555), fs::perms(0666),
       "The company folder " + folder_.string() + " is read-only"},
      {"a read-only database", fs::perms(0777), fs::perms(0444),
       "The company file " + database.string() + " is read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenCompany();
    db::Company::close();
    fs::permissions(folder_, c.folder);
    fs::permissions(database, c.database);
    const std::string bytes = testsupport::ReadFile(database);
    const std::string refused = OpenAsAnotherUser();
    EXPECT_THAT(refused, HasSubstr(c.named)) << refused;
    EXPECT_THAT(refused, HasSubstr(what_to_do));
    EXPECT_EQ(testsupport::ReadFile(database), bytes);
    fs::permissions(folder_, fs::perms(0755));
    fs::permissions(database, fs::perms(0644));
  }
  // Writable again, it opens.
  fs::permissions(folder_, fs::perms(0777));
  fs::permissions(database, fs::perms(0666));
  EXPECT_EQ(OpenAsAnotherUser(), "");
}

}  // namespace
