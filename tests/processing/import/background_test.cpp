// Import Invoices handed to a background run on the sample company: the interactive run selects
// the batch and keeps the choices, the program started on the job imports into that batch, and a
// batch that ends up holding nothing goes. A window cancelled hands nothing over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "suite/interfaces/wire.h"
#include "tests/processing/import/import_company.h"
#include "tests/processing/processing_company.h"

namespace imptest {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class ImportInBackground : public proctest::ProcessingCompanyOf<proctest::HandingApp> {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (folder_.string() + ".data").c_str(), 1);
    ProcessingCompanyOf::SetUp();
  }
  void TearDown() override {
    ProcessingCompanyOf::TearDown();
    for (const char* made : {".data", ".invoices.txt", ".rejects.txt"}) fs::remove_all(folder_.string() + made);
    unsetenv("XDG_DATA_HOME");
  }

  fs::path ImportFile() const { return folder_.string() + ".invoices.txt"; }
  fs::path RejectFile() const { return folder_.string() + ".rejects.txt"; }

  // The batch records of the import source.
  std::vector<std::string> ImportBatches() {
    std::vector<std::string> found;
    for (const Row& b : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 2, 1))
      if (b.number("BSOURCE") == AR_SOURCE_IMPORT) found.push_back(b.text("BATCH"));
    return found;
  }
  // The batch of each transaction of an invoice.
  std::vector<std::string> BatchesOf(const std::string& invoice) {
    std::vector<std::string> found;
    for (const Row& t : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 1, 1))
      if (t.text("TINV") == invoice) found.push_back(t.text("TBATCH"));
    return found;
  }
};

// ACME's 4401 is imported into a new batch; then NOBODY's invoice, rejected, into a new batch,
// which goes, and into ACME's batch, chosen by the user, which keeps 4401.
TEST_F(ImportInBackground, TheBackgroundRunImportsIntoTheBatchHandedToItAndLeavesNoEmptyOne) {
  const std::string nobody = I("NOBODY", "4402", "100.00") + D({.type = "1", .amount = "100.00"});
  const struct {
    std::string file;
    const char* batch_chosen;  // the user's answer to the batch selection, none when it is not asked
  } cases[] = {
      {I("ACME", "4401", "100.00") + D({.type = "1", .amount = "100.00"}), ""},
      {nobody, "button New\n"},
      {nobody, "select 1 1\nbutton OK\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.batch_chosen);
    std::ofstream(ImportFile(), std::ios::binary) << c.file;
    fs::remove(RejectFile());
    Play("command 7045\n" + std::string(c.batch_chosen) + "expect window IMPORT/HUB\ntype 1 \"" +
         ImportFile().string() + "\"\ntype 2 \"" + RejectFile().string() +
         "\"\nbutton Run\nexpect message \"The Import runs in the background; its report is printed there.\"\n"
         "answer OK\n");
    app_.WaitForBackgroundRuns();
    ASSERT_THAT(ImportBatches(), SizeIs(1));
    EXPECT_THAT(BatchesOf("4401"), Contains(ImportBatches().front()));
  }
}

TEST_F(ImportInBackground, ACancelledWindowStartsNoRunAndLeavesNoBatch) {
  Play("command 7045\nexpect window IMPORT/HUB\nbutton Cancel\n");
  app_.WaitForBackgroundRuns();
  EXPECT_THAT(logged("started as process "), IsEmpty());
  EXPECT_THAT(ImportBatches(), IsEmpty());
}

}  // namespace
}  // namespace imptest
