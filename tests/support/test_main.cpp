// The main of every test program: each test runs with a configuration folder and a data folder
// of its own ($XDG_CONFIG_HOME, $XDG_DATA_HOME), made empty before it and removed after it, so
// that no test reads or writes the user's preferences, window placements or templates, and no
// test sees what another one kept. What runs outside a test (suite set-up, discovery) has a
// folder of the program's own. Child processes inherit the folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "tests/support/user_folders.h"

namespace {

namespace fs = std::filesystem;

class UserFolders : public ::testing::EmptyTestEventListener {
 public:
  explicit UserFolders(fs::path program) : program_(std::move(program)), owner_(::getpid()) {
    userfolders::point_to(program_);
  }
  ~UserFolders() override { Remove(program_); }

  void OnTestStart(const ::testing::TestInfo&) override {
    test_ = userfolders::make(program_);
    if (test_.empty()) {
      ADD_FAILURE() << "no configuration folder of the test's own";
      return;
    }
    userfolders::point_to(test_);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    Remove(test_);
    test_.clear();
    userfolders::point_to(program_);
  }

 private:
  // A forked child that returns through here leaves the folders to the process that made them.
  void Remove(const fs::path& folder) const {
    std::error_code ignored;
    if (!folder.empty() && ::getpid() == owner_) fs::remove_all(folder, ignored);
  }

  fs::path program_, test_;
  pid_t owner_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  std::error_code error;
  const fs::path program = userfolders::make(fs::temp_directory_path(error));
  if (program.empty()) {
    std::fprintf(stderr, "no temporary folder for the user's configuration\n");
    return 1;
  }
  ::testing::UnitTest::GetInstance()->listeners().Append(new UserFolders(program));
  return RUN_ALL_TESTS();
}
