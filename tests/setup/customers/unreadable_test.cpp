// Files of the suite that Customer Setup reads, unreadable on the sample company, played through
// the program: a folder in the file's place, an empty file, a truncated one and a foreign one. The
// program does not end; the customer window opens and closes, and nothing is written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/sample_scenario.h"
#include "tests/support/program.h"
#include "tests/support/read_file.h"
#include "tests/support/unreadable.h"

namespace {

namespace fs = std::filesystem;

class UnreadableSuiteFile : public apptest::SampleScenario {};

TEST_F(UnreadableSuiteFile, EachIsToldOrPassedOverWithoutAnEndOfTheProgramAndIsLeftAsItWas) {
  struct File {
    const char* name;
    std::string lines;  // what the user meets after the start
    int status;         // the program's exit status
  };
  const std::string book = (folder_ / "addressbook.json").string();
  const File files[] = {
      // The customer's link to the book is kept; the user is told once.
      {"addressbook.json",
       "command 4001\nexpect window ARM1/KEY\ntype 1 \"ACME\"\nkey Tab\nexpect message \"The address book " + book +
           " cannot be read.  The links to it are kept as they are.\"\nanswer OK\nclose ARM1/KEY\n"
           "expect window none\n",
       0},
      // Customer Setup does not need the publications.
      {"publications.json",
       "command 4001\nexpect window ARM1/KEY\ntype 1 \"ACME\"\nkey Tab\nclose ARM1/KEY\nexpect window none\n", 0},
      // Without the files' rights the program does not start, and says so.
      {"suite.json",
       "answer OK\nexpect message \"Could not determine the compatibility and security status of one or more of the "
       "following "
       "files:\\nAB master file, AP master file, PJ master file, PJ document file.\\n\\nUnable to launch AR.\"\n"
       "answer OK\n",
       0},
  };
  for (const File& f : files) {
    for (const testsupport::Unreadable& kind : testsupport::kUnreadable) {
      SCOPED_TRACE(std::string(f.name) + " as " + kind.what);
      const fs::path file = folder_ / f.name;
      const bool existed = fs::is_regular_file(file);
      const std::string original = existed ? testsupport::ReadFile(file) : "";
      fs::remove_all(file);
      kind.make(file);
      const std::string made = testsupport::Kept(file);
      const fs::path macro = folder_.string() + ".unreadable.mac";
      std::ofstream(macro) << f.lines;
      std::string log;
      EXPECT_EQ(testsupport::PlayProgram(folder_, macro, "2026-03-16", &log), f.status) << log;
      EXPECT_EQ(log.find("basic_filebuf"), std::string::npos) << log;
      EXPECT_EQ(testsupport::Kept(file), made) << "nothing written over it";
      fs::remove_all(file);
      if (existed) std::ofstream(file, std::ios::binary) << original;
    }
  }
}

}  // namespace
