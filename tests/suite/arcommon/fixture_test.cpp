// The sample company built from its fixture file through the library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/base/paths.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/books.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/suite/arcommon/records.h"

namespace artest {
namespace {

namespace fs = std::filesystem;

class SampleCompany : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) / ("arc_sample_" + std::to_string(getpid()));
    fs::remove_all(folder_);
  }
  void TearDown() override {
    xio_close_all();
    db::Company::close();
    fs::remove_all(folder_);
  }
  short open(short (*opener)(arFileOpenRequest*, short, short), short kind = 0) {
    arFileOpenRequest request{};
    request.kind = kind;
    EXPECT_EQ(opener(&request, 0, 0), 0);
    return request.file;
  }
  fs::path folder_;
};

TEST_F(SampleCompany, IsBuiltOnFirstUseWithConsistentOpenItems) {
  ASSERT_EQ(ar_open_sample_company(folder_), "");
  const short master = open(AR_OPEN_MASTER_FILE);
  const short activity = open(AR_OPEN_ACTIVITY_FILE, 1);
  const short transactions = open(AR_OPEN_TRANSACTION_FILE, 2);

  EXPECT_EQ(rows(master, 1).size(), 5u);
  const auto statuses = rows(activity, 1);
  ASSERT_EQ(statuses.size(), 4u);
  for (const Row& s : statuses) {
    if (s.text("SINV") == "1001") {
      EXPECT_EQ(s.number("SBALAMT"), 1200000 + 120000 + 450000 + 45000 + 82500 - 1080000);
      EXPECT_EQ(s.number("SSTAT"), AR_ITEM_UNPAID);
    }
    if (s.text("SINV") == "1003") {
      EXPECT_EQ(s.number("SSTAT"), AR_ITEM_UNPOSTED);
    }
  }
  // The posted batches are in the ledger, and the books hold with it.
  xio_open_def ledger;
  ASSERT_EQ(xio_open_prenamed_def(&ledger, "GLM", 1, XIO_READ_ONLY), 0);
  ASSERT_EQ(xio_open_prenamed_file(&ledger, false), 0);
  const auto violations = arc::books_violations({activity, transactions, ledger.file});
  EXPECT_TRUE(violations.empty()) << ::testing::PrintToString(violations);
  // The posted batches are gone from the batch records, the others wait to be posted.
  std::vector<std::string> waiting;
  for (const Row& b : rows(transactions, 2, 1)) waiting.push_back(b.text("BATCH"));
  EXPECT_EQ(waiting, (std::vector<std::string>{"DEP0311", "SAMPLE2"}));

  // The second use opens what is there.
  xio_close_all();
  db::Company::close();
  ASSERT_EQ(ar_open_sample_company(folder_), "");
  EXPECT_EQ(rows(open(AR_OPEN_ACTIVITY_FILE, 1), 1).size(), 4u);
}

TEST_F(SampleCompany, HoldsContractsDrawsAndBankAccountsOfTheSiblingModules) {
  ASSERT_EQ(ar_open_sample_company(folder_), "");
  const auto records = [](const char* code, short type) {
    xio_open_def def;
    if (xio_open_prenamed_def(&def, code, 1, XIO_READ_ONLY) != 0 || xio_open_prenamed_file(&def, false) != 0)
      return std::vector<Row>{};
    auto all = rows(def.file, type);
    xio_cls_file(def.file);
    return all;
  };
  const short master = open(AR_OPEN_MASTER_FILE);
  std::set<std::string> customers;
  for (const Row& c : rows(master, 1)) customers.insert(c.text("CUST"));
  const auto contracts = records("CNC", 1);
  EXPECT_FALSE(contracts.empty());
  for (const Row& c : contracts) EXPECT_TRUE(customers.contains(c.text("CCCUST"))) << c.text("CCC");
  EXPECT_FALSE(records("CNC", 2).empty());
  EXPECT_FALSE(records("BLW", 1).empty());
  const auto banks = records("CMM", 1);
  EXPECT_GE(banks.size(), 2u);
  for (const Row& b : banks) EXPECT_FALSE(b.text("KCASH").empty()) << b.text("KBANK");
}

TEST_F(SampleCompany, ABrokenFixtureSaysWhatIsWrong) {
  const fs::path fixture = fs::path(::testing::TempDir()) / ("arc_bad_" + std::to_string(getpid()) + ".json");
  {
    std::ofstream out(fixture);
    out << R"({"customers": [{"CUST": "X", "NOSUCH": 1}]})";
  }
  const std::string error = ar_build_company(folder_, fixture);
  EXPECT_NE(error.find("no field NOSUCH"), std::string::npos) << error;
  fs::remove(fixture);
}

// A sample whose build fails part way is removed, so that the next start builds it again rather
// than taking the half-built company for the sample.
TEST_F(SampleCompany, AHalfBuiltSampleIsRemoved) {
  const fs::path real = x_resource_dir();
  const fs::path resources = fs::path(::testing::TempDir()) / ("arc_res_" + std::to_string(getpid()));
  fs::remove_all(resources);
  fs::create_directories(resources / "fixtures");
  for (const auto& entry : fs::directory_iterator(real))
    if (entry.path().filename() != "fixtures") fs::create_directory_symlink(entry.path(), resources / entry.path().filename());
  for (const auto& entry : fs::directory_iterator(real / "fixtures"))
    fs::create_symlink(entry.path(), resources / "fixtures" / entry.path().filename());
  std::ofstream(resources / "fixtures" / "sample_zz.json") << R"({"customers": [{"CUST": "X", "NOSUCH": 1}]})";
  const std::string saved = real.string();
  setenv("AR_RESOURCE_DIR", resources.c_str(), 1);

  const std::string error = ar_open_sample_company(folder_);
  setenv("AR_RESOURCE_DIR", saved.c_str(), 1);
  fs::remove_all(resources);
  EXPECT_NE(error.find("sample_zz.json"), std::string::npos) << error;
  EXPECT_FALSE(db::Company::is_open());
  EXPECT_FALSE(fs::exists(folder_ / db::kCompanyDatabaseName));
  EXPECT_FALSE(fs::exists(folder_.parent_path() / ("." + folder_.filename().string() + ".building")));
}

}  // namespace
}  // namespace artest
