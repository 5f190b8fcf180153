// An import that stores nothing leaves no batch record behind, played through the program on the
// small company: the run that imports (the suite's macro replay, as the background run imports)
// with every invoice rejected or a template it cannot use, and the run with the user, which only
// keeps the choices. A run that imports an invoice keeps its batch with it. The batch records of
// the import source are read back, and the books checked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "suite/interfaces/wire.h"
#include "tests/app/program_company.h"
#include "tests/support/read_file.h"

namespace imptest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

constexpr const char* kUnknownCustomer = "I,NOBODY,,9001,,2024-03-20,100.00,,,,\nD,1,,,,,,,,,100.00,,,,,\n";
constexpr const char* kAcme = "I,ACME,,9002,,2024-03-20,250.00,,,,\nD,1,,,,,,,,,250.00,,,,,\n";

struct Case {
  const char* name;
  std::string file;
  bool template_unusable;
  const char* reported;  // a line of the run's report
  int batches;           // import batches left
};

const Case kCases[] = {
    {"EveryInvoiceRejected", kUnknownCustomer, false, "Customer NOBODY not found. (625)", 0},
    {"TemplateUnusable", kAcme, true, "Processing Aborted", 0},
    {"OneOfTwoImported", std::string(kUnknownCustomer) + kAcme, false, "Number of invoices imported:                1",
     1},
};

class ImportBatch : public apptest::ProgramCompany {
 protected:
  ImportBatch() : ProgramCompany(SMALL_COMPANY, "2024-03-20") {}
  void TearDown() override {
    ProgramCompany::TearDown();
    for (const char* made : {".data", ".invoices.txt", ".rejects.txt", ".import.mac"})
      fs::remove_all(folder_.string() + made);
  }

  fs::path ImportFile() const { return folder_.string() + ".invoices.txt"; }
  fs::path RejectFile() const { return folder_.string() + ".rejects.txt"; }
  // The user's data folder of the program's runs, where its import template is kept.
  fs::path DataFolder() const { return folder_.string() + ".data"; }
  std::string ImportWindow() const {
    return "command 7045\nexpect window IMPORT/HUB\ntype 1 \"" + ImportFile().string() + "\"\ntype 2 \"" +
           RejectFile().string() + "\"\nbutton Run\n";
  }

  // The batch records of the import source, with their batch ids.
  std::vector<std::string> ImportBatches() {
    std::vector<std::string> found;
    for (const artest::Row& b : artest::rows(Transactions(), 2, 1))
      if (b.number("BSOURCE") == AR_SOURCE_IMPORT) found.push_back(b.text("BATCH"));
    return found;
  }
};

class ImportThatStores : public ImportBatch, public ::testing::WithParamInterface<Case> {};

TEST_P(ImportThatStores, KeepsABatchOnlyWithWhatItStored) {
  const Case& c = GetParam();
  if (c.template_unusable) {
    const fs::path templates = DataFolder() / "Accounting" / "Template";
    fs::create_directories(templates);
    std::ofstream(templates / "ARARAIMP.TPL") << "description = invoices\nversion = 3\nrecord I = ARA 2: NOFIELD\n";
  }
  std::ofstream(ImportFile(), std::ios::binary) << c.file;
  const fs::path macro = folder_.string() + ".import.mac";
  std::ofstream(macro) << ImportWindow();
  xio_close_all();
  std::string log;
  ASSERT_EQ(testsupport::RunProgram({AR_PROGRAM, "--company", folder_.string(), "--macro", macro.string()}, &log,
                                    {"AR_TODAY=2024-03-20", "XDG_DATA_HOME=" + DataFolder().string()}),
            0)
      << log;
  StartModules();
  std::string report;
  for (const auto& entry : fs::directory_iterator(folder_ / "Reports"))
    if (entry.path().filename().string().starts_with("Import Invoices")) report = testsupport::ReadFile(entry.path());
  EXPECT_THAT(report, HasSubstr(c.reported));
  EXPECT_THAT(ImportBatches(), SizeIs(c.batches));
  ExpectBooksHold();
}

INSTANTIATE_TEST_SUITE_P(Import, ImportThatStores, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// With the user the window only keeps the choices for a background run; without one to take them
// (the program runs none of its own) the batch the run selected is let go empty.
TEST_F(ImportBatch, TheRunWithTheUserLeavesNoBatch) {
  std::ofstream(ImportFile(), std::ios::binary) << kAcme;
  Play(ImportWindow() + "answer OK\nexpect window none\n");
  if (HasFatalFailure()) return;
  EXPECT_THAT(ImportBatches(), IsEmpty());
}

}  // namespace
}  // namespace imptest
