// Files the user names to the program, unreadable: the import file of Import Invoices, the report
// design Age Receivable Balances prints with, the macro file played and the job of a background
// run; each a folder, an empty file, a truncated one or a foreign one in the file's place. Each is
// refused with a message that names it (an empty macro is replayed: it does nothing), the program
// does not end on it, nothing is imported, and the file is left as it was.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/support/program.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_company.h"
#include "tests/support/unreadable.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAgeDesign = "AR Age Receivables Journal.RPT";
// The message the user answers (the log says why the design cannot be read).
constexpr const char* kAgeDesignTold =
    "The journal design \"AR Age Receivables Journal.RPT\" cannot be read.  Choose another design in AR Settings";

class UnreadableInput : public testsupport::TempCompany {
 protected:
  void SetUp() override {
    ASSERT_EQ(ar_open_sample_company(sample_), "");
    xio_close_all();
    db::Company::close();
    // The program's resources, the designs each a link of their own, so that one can be replaced.
    fs::create_directories(resources_ / "designs");
    for (const auto& entry : fs::directory_iterator(x_resource_dir()))
      if (entry.path().filename() != "designs") fs::create_symlink(entry.path(), resources_ / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(x_resource_dir() / "designs"))
      fs::create_symlink(entry.path(), resources_ / "designs" / entry.path().filename());
  }
  void TearDown() override {
    fs::remove_all(sample_);
    fs::remove_all(resources_);
    fs::remove(folder_.string() + ".mac");
    fs::remove(folder_.string() + ".rejects.txt");
    TempCompany::TearDown();
  }

  // The sample as set up, in the company folder, for one run.
  void FreshCompany() {
    fs::remove_all(folder_);
    fs::copy(sample_, folder_, fs::copy_options::recursive);
  }
  // Runs the program on the company with the run mode and its file; its log into *log. A refused
  // file's run ends at the box that says so, with its task open.
  int Run(const char* mode, const fs::path& file, std::string* log) {
    return testsupport::RunProgram({AR_PROGRAM, "--company", folder_.string(), mode, file.string()}, log,
                                   {"AR_TODAY=2026-03-16", "AR_RESOURCE_DIR=" + resources_.string(),
                                    testsupport::kTaskLeftOpen});
  }
  int RunMacro(const char* mode, const std::string& lines, std::string* log) {
    const fs::path macro = folder_.string() + ".mac";
    std::ofstream(macro) << lines;
    return Run(mode, macro, log);
  }
  // The text of the reports printed in this run.
  std::string Reports() const {
    std::string text;
    for (const auto& entry : fs::directory_iterator(folder_ / "Reports", ignored_))
      if (entry.path().extension() == ".txt") text += testsupport::ReadFile(entry.path());
    return text;
  }

  const fs::path sample_ = folder_.string() + "_sample";
  const fs::path resources_ = folder_.string() + "_resources";
  mutable std::error_code ignored_;
};

TEST_F(UnreadableInput, EachIsRefusedNamingItAndLeftAsItWas) {
  struct Input {
    const char* what;
    fs::path file;
    // Runs the program on it: the exit status; what it said (its log and reports) into *said.
    std::function<int(const fs::path& file, std::string* said)> run;
    const char* named;  // how the program names it ("" the path)
    // For each kind of unreadable file, in the order of testsupport::kUnreadable: the program's
    // exit status and what it says.
    std::array<int, 4> status;
    std::array<const char*, 4> told;
  };
  const fs::path rejects = folder_.string() + ".rejects.txt";
  const Input inputs[] = {
      {"the import file", folder_.string() + ".invoices.txt",
       [&](const fs::path& file, std::string* said) {
         fs::remove(rejects);
         const int status = RunMacro("--macro",
                                     "command 7045\nexpect window IMPORT/HUB\ntype 1 \"" + file.string() + "\"\ntype 2 \"" +
                                         rejects.string() + "\"\nbutton Run\n",
                                     said);
         *said += Reports();
         return status;
       },
       "", {5, 5, 0, 0},
       {"cannot be read: it is not a file.", "is empty: it holds nothing to import.",
        "Number of invoices imported:                0", "Number of invoices imported:                0"}},
      {"the ageing report's design", resources_ / "designs" / kAgeDesign,
       [&](const fs::path&, std::string* said) { return RunMacro("--play", "command 3200\nanswer OK\n", said); },
       kAgeDesign, {5, 5, 5, 5},
       {kAgeDesignTold, kAgeDesignTold, kAgeDesignTold, kAgeDesignTold}},
      // An empty macro is replayed: it does nothing.
      {"the macro replayed", folder_.string() + ".replayed.mac",
       [&](const fs::path& file, std::string* said) { return Run("--macro", file, said); }, "", {5, 0, 5, 5},
       {"stopped: cannot read the macro file", "replayed.", ":1: unknown action", ":1: unknown action"}},
      {"a background job", folder_ / "background" / "age.job",
       [&](const fs::path& file, std::string* said) { return Run("--background", file, said); }, "", {4, 4, 4, 4},
       {"is refused: it is a folder, not a file.", "is refused: it is empty.", "is refused: it is damaged",
        "is refused: it is damaged"}},
  };
  for (const Input& input : inputs) {
    for (size_t k = 0; k < std::size(testsupport::kUnreadable); ++k) {
      const testsupport::Unreadable& kind = testsupport::kUnreadable[k];
      SCOPED_TRACE(std::string(input.what) + " as " + kind.what);
      FreshCompany();
      fs::create_directories(input.file.parent_path());
      fs::remove_all(input.file);
      kind.make(input.file);
      const std::string made = testsupport::Kept(input.file);
      std::string said;
      const int status = input.run(input.file, &said);
      EXPECT_EQ(status, input.status[k]) << said;
      EXPECT_NE(said.find(*input.named ? std::string(input.named) : input.file.string()), std::string::npos) << said;
      EXPECT_NE(said.find(input.told[k]), std::string::npos) << input.told[k] << "\n" << said;
      for (const char* never : {"basic_filebuf", "fatal", "invoices imported:                1"})
        EXPECT_EQ(said.find(never), std::string::npos) << never << "\n" << said;
      EXPECT_EQ(testsupport::Kept(input.file), made) << "nothing written over it";
      fs::remove_all(input.file);
    }
  }
}

}  // namespace
