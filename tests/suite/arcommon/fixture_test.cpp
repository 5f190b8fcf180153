// Companies built from fixture files through the library: the small company, whose every record
// the tests know, and the sample company, which holds whatever its fixture files say.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/base/paths.h"
#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/books.h"
#include "tests/suite/arcommon/records.h"
#include "tests/support/company.h"

namespace artest {
namespace {

namespace fs = std::filesystem;

// Tests that build whole companies from fixture files and then read the stored records back with
// rows(). Files are opened through the library's own exports, and the results are compared with
// figures known for the small company, or with rules that any sample must keep. The helpers are
// static because they use nothing of the test but the file numbers passed to them.
class Fixtures : public testsupport::CompanyTest {
 protected:
  // A function that returns a value cannot use ASSERT, so a failed open is reported here and the
  // test runs on with whatever number the request holds.
  static short open(short (*opener)(arFileOpenRequest*, short, short), short kind = 0) {
    arFileOpenRequest request{};
    request.kind = kind;
    EXPECT_EQ(opener(&request, 0, 0), 0);
    return request.file;
  }
  // The posted batches are in the ledger, and the books hold with it.
  static void expect_books_hold(short activity, short transactions) {
    // The ledger is opened read only by its prenamed code, because the books can only be compared
    // with posted batches when a ledger file is given. A failed ASSERT leaves this helper only;
    // the calling test continues.
    xio_open_def ledger;
    ASSERT_EQ(xio_open_prenamed_def(&ledger, "GLM", 1, XIO_READ_ONLY), 0);
    ASSERT_EQ(xio_open_prenamed_file(&ledger, false), 0);
    const auto violations = arc::books_violations({activity, transactions, ledger.file});
    EXPECT_TRUE(violations.empty()) << ::testing::PrintToString(violations);
  }
};

TEST_F(Fixtures, TheSmallCompanyHoldsItsCustomersOpenItemsAndTheBatchesItDoesNotPost) {
  BuildFrom(SMALL_COMPANY);
  const short master = open(AR_OPEN_MASTER_FILE);
  const short activity = open(AR_OPEN_ACTIVITY_FILE, 1);
  const short transactions = open(AR_OPEN_TRANSACTION_FILE, 2);

  EXPECT_EQ(rows(master, 1).size(), 3u);
  // Keyed by invoice, so two open items with the same number would collapse into the later one.
  std::map<std::string, std::pair<double, double>> items;  // invoice: balance, status
  for (const Row& s : rows(activity, 1)) items[s.text("SINV")] = {s.number("SBALAMT"), s.number("SSTAT")};
  // Comparing whole maps also catches a missing or an extra invoice. The sum for 1001 comes to
  // 100000.
  EXPECT_EQ(items, (std::map<std::string, std::pair<double, double>>{
                       {"1001", {100000 + 10000 + 50000 - 60000, AR_ITEM_UNPAID}},
                       {"1002", {0, AR_ITEM_PAID}},  // its payment waits, the invoice is posted
                       {"1003", {20000, AR_ITEM_UNPOSTED}}}));
  expect_books_hold(activity, transactions);
  // The posted batches are gone from the batch records, the others wait to be posted.
  std::vector<std::string> waiting;
  // The vector comparison fixes the order as well: DEP2 has to be read before INV2.
  for (const Row& b : rows(transactions, 2, 1)) waiting.push_back(b.text("BATCH"));
  EXPECT_EQ(waiting, (std::vector<std::string>{"DEP2", "INV2"}));
}

TEST_F(Fixtures, TheSampleCompanyIsBuiltOnFirstUseWithConsistentOpenItems) {
  // The answer is the error text, so an empty string means the company was opened.
  ASSERT_EQ(ar_open_sample_company(folder_), "");
  EXPECT_FALSE(rows(open(AR_OPEN_MASTER_FILE), 1).empty());
  const short activity = open(AR_OPEN_ACTIVITY_FILE, 1);
  const size_t items = rows(activity, 1).size();
  EXPECT_GT(items, 0u);
  expect_books_hold(activity, open(AR_OPEN_TRANSACTION_FILE, 2));

  // The second use opens what is there.
  xio_close_all();
  // With the files and the database both closed, the next call has to go back to the folder. An
  // equal item count then shows that nothing was added a second time.
  db::Company::close();
  ASSERT_EQ(ar_open_sample_company(folder_), "");
  EXPECT_EQ(rows(open(AR_OPEN_ACTIVITY_FILE, 1), 1).size(), items);
}

TEST_F(Fixtures, TheSampleCompanyHoldsContractsDrawsAndBankAccountsOfTheSiblingModules) {
  ASSERT_EQ(ar_open_sample_company(folder_), "");
  // A file that cannot be opened gives an empty list, so the checks below fail for a missing file
  // just as for one without records. The rows are held in the vector, so the file can be closed
  // before they are used.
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
  // Each contract must name a customer of the master file, which ties the sibling module's records
  // to this one's.
  for (const Row& c : contracts) EXPECT_TRUE(customers.contains(c.text("CCCUST"))) << c.text("CCC");
  EXPECT_FALSE(records("CNC", 2).empty());
  EXPECT_FALSE(records("BLW", 1).empty());
  const auto banks = records("CMM", 1);
  EXPECT_FALSE(banks.empty());
  for (const Row& b : banks) EXPECT_FALSE(b.text("KCASH").empty()) << b.text("KBANK");
}

// What adjusting and voiding a payment read: its deposit item, and the deposit's total and
// posting status; the default accounts of the adjustments are accounts of the ledger.
TEST_F(Fixtures, TheSamplesPaymentsAreItemsOfTheirDepositsAndItsAdjustmentAccountsAreInTheLedger) {
  ASSERT_EQ(ar_open_sample_company(folder_), "");
  const short activity = open(AR_OPEN_ACTIVITY_FILE, 1);
  // Summed by deposit id alone, although items are matched on four fields; deposits sharing an id
  // would be added together.
  std::map<std::string, double> deposited;  // deposit id: its items' amounts
  size_t payments = 0;
  for (const Row& a : rows(activity, 2)) {
    if (a.number("ATYPE") != AR_ACTIVITY_PAYMENT) continue;
    ++payments;
    bool found = false;
    // A payment finds its item by bank, deposit date, deposit id and sequence together. The scan
    // does not stop at a match, so a duplicate item would be added twice and upset the deposit's
    // total below.
    for (const Row& item : rows(activity, 5))
      if (item.text("PBANK") == a.text("APMTBNK") && item.date("PDEPDAT") == a.date("APMTDDT") &&
          item.text("PDEPID") == a.text("APMTDID") && item.number("PDEPSEQ") == a.number("APMTDIM")) {
        found = true;
        EXPECT_EQ(item.text("PCUST"), a.text("ACUST"));
        // The item carries the opposite sign and includes retainage: AAMT -500 with ARETHLD -100
        // calls for a PAMT of 600.
        EXPECT_EQ(item.number("PAMT"), -(a.number("AAMT") + a.number("ARETHLD")));
        deposited[item.text("PDEPID")] += item.number("PAMT");
      }
    EXPECT_TRUE(found) << "no deposit item for the payment " << a.text("APMT");
  }
  // Without this, a sample with no payments would pass the loop unchecked.
  EXPECT_GT(payments, 0u);
  std::map<std::string, double> posting;  // deposit id: DPSTSTA
  for (const Row& d : rows(activity, 4)) {
    // A deposit that no payment reached reads as 0 here, so it fails unless its own total is 0.
    EXPECT_EQ(d.number("DAMT"), deposited[d.text("DID")]) << d.text("DID");
    posting[d.text("DID")] = d.number("DPSTSTA");
  }
  EXPECT_EQ(posting, (std::map<std::string, double>{{"DEP0304", 3}, {"DEP0311", 1}}));

  xio_open_def ledger;
  ASSERT_EQ(xio_open_prenamed_def(&ledger, "GLM", 1, XIO_READ_ONLY), 0);
  ASSERT_EQ(xio_open_prenamed_file(&ledger, false), 0);
  std::set<std::string> accounts;
  for (const Row& account : rows(ledger.file, 1)) accounts.insert(account.text("AACCT"));
  const short master = open(AR_OPEN_MASTER_FILE);
  const auto setting = [master](const char* name) {
    x_value_def value;
    // The export answers 0 for a setting it does not know, so a misspelt name is reported apart
    // from an account missing in the ledger.
    EXPECT_NE(AR_GET_SETTINGS_VALUE(master, name, &value, 0), 0) << name;
    return std::string(value.alpha);
  };
  for (const char* name : {"SWOACT", "SBDACT", "SUCRACT", "SUCHACT", "SREFACT", "SNSFACT"})
    EXPECT_TRUE(accounts.contains(setting(name))) << name << " " << setting(name);
  xio_cls_file(ledger.file);
}

TEST_F(Fixtures, ABrokenFixtureSaysWhatIsWrong) {
  std::ofstream(fixture_) << R"({"customers": [{"CUST": "X", "NOSUCH": 1}]})";
  // Called directly because the error text is what is tested; CUST is a real field, so only NOSUCH
  // can be named.
  const std::string error = ar_build_company(folder_, fixture_);
  EXPECT_NE(error.find("no field NOSUCH"), std::string::npos) << error;
}

// A sample whose build fails part way is removed, so that the next start builds it again rather
// than taking the half-built company for the sample.
TEST_F(Fixtures, AHalfBuiltSampleIsRemoved) {
  const fs::path real = x_resource_dir();
  // Joined as text, so this is a sibling of the company folder and not inside it, where it would
  // disturb the checks on what the build leaves.
  const fs::path resources = folder_.string() + "_resources";
  fs::remove_all(resources);
  fs::create_directories(resources / "fixtures");
  // Everything but the fixtures is linked whole. That folder is made for real and its files linked
  // one by one, so the broken fixture can be added without writing into the program's own
  // resources.
  for (const auto& entry : fs::directory_iterator(real))
    if (entry.path().filename() != "fixtures") fs::create_directory_symlink(entry.path(), resources / entry.path().filename());
  for (const auto& entry : fs::directory_iterator(real / "fixtures"))
    fs::create_symlink(entry.path(), resources / "fixtures" / entry.path().filename());
  std::ofstream(resources / "fixtures" / "sample_zz.json") << R"({"customers": [{"CUST": "X", "NOSUCH": 1}]})";
  const std::string saved = real.string();
  setenv("AR_RESOURCE_DIR", resources.c_str(), 1);

  const std::string error = ar_open_sample_company(folder_);
  // The variable and the link tree are put back before the checks, since later tests in this
  // process read the same resources. Removing the tree deletes the links, not their targets.
  setenv("AR_RESOURCE_DIR", saved.c_str(), 1);
  fs::remove_all(resources);
  EXPECT_NE(error.find("sample_zz.json"), std::string::npos) << error;
  EXPECT_FALSE(db::Company::is_open());
  EXPECT_FALSE(fs::exists(folder_ / db::kCompanyDatabaseName));
  // The build folder sits beside the company's with a dot in front: for a folder named co it is
  // .co.building.
  EXPECT_FALSE(fs::exists(folder_.parent_path() / ("." + folder_.filename().string() + ".building")));
}

}  // namespace
}  // namespace artest
