// The main of every benchmark program: as the tests do (tests/support/test_main.cpp), it runs with
// a configuration folder and a data folder of its own, removed at the end, so that no benchmark
// reads or writes the preferences, window placements or templates of the user who runs it. Child
// processes inherit the folders.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tests/support/user_folders.h"

namespace {

namespace fs = std::filesystem;

class ProgramFolders {
 public:
  ProgramFolders() {
    std::error_code error;
    folder_ = userfolders::make(fs::temp_directory_path(error));
    if (!folder_.empty()) userfolders::point_to(folder_);
  }
  ~ProgramFolders() {
    // A forked child that returns through here leaves the folders to the process that made them.
    std::error_code ignored;
    if (!folder_.empty() && ::getpid() == owner_) fs::remove_all(folder_, ignored);
  }
  ProgramFolders(const ProgramFolders&) = delete;
  ProgramFolders& operator=(const ProgramFolders&) = delete;
  bool made() const { return !folder_.empty(); }

 private:
  fs::path folder_;
  pid_t owner_ = ::getpid();
};

}  // namespace

int main(int argc, char** argv) {
  const ProgramFolders folders;
  if (!folders.made()) {
    std::fprintf(stderr, "no temporary folder for the user's configuration\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
