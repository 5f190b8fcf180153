// `ar --company DIR --macro FILE` on the sample company.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/db/company.h"
#include "platform/io/io.h"
#include "suite/arcommon/fixture/fixture.h"
#include "suite/arcommon/prenamed.h"
#include "tests/support/temp_company.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class ArProgram : public testsupport::TempCompany {
 protected:
  void SetUp() override {
    ASSERT_EQ(ar_open_sample_company(folder_), "");
    // The retainage conversion has not run yet in this company.
    ar_define_prenamed_files();
    xio_open_def def;
    ASSERT_EQ(xio_open_prenamed_def(&def, "ARM", AR_CURRENT_FILE, XIO_UPDATE), XIO_OK);
    ASSERT_EQ(xio_open_prenamed_file(&def, false), XIO_OK);
    ASSERT_EQ(xio_rd_header(def.file, 1, 1), XIO_OK);
    x_value_def zero{};
    ASSERT_EQ(xio_put_field(def.file, 0, xio_num(def.file, 1, 1, "RRTCRT"), &zero), XIO_OK);
    ASSERT_EQ(xio_wr_header(def.file, 1), XIO_OK);
    xio_close_all();
    db::Company::close();
  }
  int run_macro(const fs::path& macro) {
    const std::string company = folder_.string(), file = macro.string();
    const char* args[] = {AR_PROGRAM, "--company", company.c_str(), "--macro", file.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, AR_PROGRAM, nullptr, nullptr, const_cast<char* const*>(args), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(ArProgram, AMacroReplayFindsEveryTaskRegisteredAndNoReminder) {
  EXPECT_EQ(run_macro(STARTUP_MACRO), 0);
  // The same replay fails as soon as an assertion does not hold.
  std::ofstream(folder_ / "views.mac") << "expect task 3002\n";
  EXPECT_EQ(run_macro(folder_ / "views.mac"), 5);
}

}  // namespace
