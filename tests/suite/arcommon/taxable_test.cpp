// Taxable amounts of tax lines through the export, against the tax groups of the real tax module.
#include <cstring>
#include <string>
#include <vector>

#include "platform/modules/modules.h"
#include "suite/arcommon/arcommon.h"
#include "suite/interfaces/tx_exports.h"
#include "tests/support/company.h"

namespace suitetest {
namespace {

// Runs AR_CHECK_AND_COMPUTE_TAXABLE over small linked lists of distribution lines and compares its
// answer, the tax ids it reports and the taxable amounts it leaves. SetUp builds a company from
// these taxes, loads the tax module and opens its master file, whose number Check passes on with
// the list. Lines owns the nodes and links them, since the function walks from the first line and
// judges a tax line by the base line before it. FED is in neither group and CITY is missing from
// STATE, which gives the tests ids that a group lacks.
constexpr const char* kTaxes = R"({
  "files": [{"module": "TX", "code": "TXM", "records": {
    "1": [{"TAX": "ST", "TRATE": 50000}, {"TAX": "CITY", "TRATE": 20000}, {"TAX": "FED", "TRATE": 10000}],
    "2": [{"GROUP": "TOWN", "GTAX1": "ST", "GTAX2": "CITY"}, {"GROUP": "STATE", "GTAX1": "ST"}]}}]})";

// A distribution line: amount type, tax group, tax id, exempt status, amount, taxable amount.
struct L {
  short type;
  std::string group;
  std::string tax;
  std::string exempt;
  double amount;
  double taxable = 0;
};

// The lines of an activity, linked in order.
class Lines {
 public:
  // The vector gets its full size before the first link is made and does not grow afterwards, so
  // the addresses stored in previous and next stay valid. The outer ends keep the null links of
  // the value-initialised nodes.
  explicit Lines(const std::vector<L>& lines) : nodes_(lines.size()) {
    for (size_t i = 0; i < lines.size(); ++i) {
      arTransactionNode& n = nodes_[i];
      n.TATYPE = lines[i].type;
      std::snprintf(n.TTAXGP, sizeof n.TTAXGP, "%s", lines[i].group.c_str());
      std::snprintf(n.TTAXID, sizeof n.TTAXID, "%s", lines[i].tax.c_str());
      std::snprintf(n.TTAXEX, sizeof n.TTAXEX, "%s", lines[i].exempt.c_str());
      n.TAMT = lines[i].amount;
      n.TTAXABL = lines[i].taxable;
      if (i > 0) {
        n.previous = &nodes_[i - 1];
        nodes_[i - 1].next = &n;
      }
    }
  }
  // A copied object would hold nodes whose links still lead into the vector of the original.
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;
  arTransactionNode* first() { return nodes_.data(); }
  std::vector<double> taxable() const {
    std::vector<double> amounts;
    for (const arTransactionNode& n : nodes_) amounts.push_back(n.TTAXABL);
    return amounts;
  }

 private:
  std::vector<arTransactionNode> nodes_;
};

class Taxable : public testsupport::CompanyTest {
 protected:
  void SetUp() override {
    // The company must exist before the module is loaded for it, and the open function is looked
    // up by name in the loaded module. The file number it returns in the request is what the tests
    // hand over.
    FixToday();
    Build(kTaxes);
    ASSERT_EQ(zd_load_dll("TX", "", "AR", "TX", &module_), ZD_LOADED);
    const auto open = reinterpret_cast<TX_OPEN_MASTER_FILE_fn*>(zd_function_address("TX", "TX_OPEN_MASTER_FILE"));
    ASSERT_NE(open, nullptr);
    arFileOpenRequest request{};
    ASSERT_EQ(open(&request, 0, 0), 0);
    tax_file_ = request.file;
  }
  void TearDown() override {
    // Files are closed while the tax module that opened the master file is still loaded.
    xio_close_all();
    zd_release_dll("TX", 0x40, &module_);
    CompanyTest::TearDown();
  }

  // The export's answer; *ids gets its out text.
  short Check(Lines& lines, short check_only, std::string* ids, short file = -1) {
    char text[AR_TAX_ID_LIST_LEN];
    // The text starts with a value that no test expects, so a call that returns without setting it
    // shows up as "stale" instead of passing for an empty list.
    std::snprintf(text, sizeof text, "stale");
    // A negative file selects the tax file opened in SetUp. Zero is passed through as it is and
    // stands for a company without a tax file.
    const short answer = AR_CHECK_AND_COMPUTE_TAXABLE(lines.first(), file < 0 ? tax_file_ : file, text, check_only);
    *ids = text;
    return answer;
  }

  void* module_ = nullptr;
  short tax_file_ = 0;
};

// The answer adds two findings: 1 for tax ids outside the group, 2 for tax lines left without a
// taxable base. In the last case CITY under STATE gives 1 and CITY under the non-taxable TOWN line
// gives 2, so the answer is 3 and just the first is listed.
TEST_F(Taxable, TaxLinesAreCheckedAgainstTheGroupOfTheirBaseLineAndTakeItsAmount) {
  const std::string T = "Taxable", N = "Non-Taxable";
  struct Case {
    const char* name;
    std::vector<L> lines;
    short answer;
    std::string ids;
    std::vector<double> computed;  // the taxable amounts after the call with check_only 0
  };
  const Case cases[] = {
      {"each tax of a taxable line takes its amount",
       {{2, "TOWN", "", T, 100000}, {9, "", "ST", N, 5000}, {9, "", "CITY", N, 2000}}, 0, "", {0, 100000, 100000}},
      {"a credit line's taxes take its amount negated", {{10, "TOWN", "", T, 4000}, {9, "", "ST", N, -200}}, 0, "",
       {0, -4000}},
      {"codes and the status match in any case", {{1, "town", "", "TAXABLE", 10000}, {9, "", "city", N, 200}}, 0, "",
       {0, 10000}},
      {"a taxable amount entered or built is kept", {{1, "TOWN", "", T, 10000}, {9, "", "ST", N, 500, 8000}}, 0, "",
       {0, 8000}},
      {"a tax line before any other line keeps 0",
       {{9, "", "ST", N, 500}, {1, "TOWN", "", T, 10000}, {9, "", "ST", N, 500}}, 2, "", {0, 0, 10000}},
      {"a tax line before any other line keeps its own amount", {{9, "", "ST", N, 500, 300}}, 0, "", {300}},
      {"tax ids outside the base line's group are listed once",
       {{1, "STATE", "", T, 10000}, {9, "", "CITY", N, 200}, {9, "", "FED", N, 100},
        {1, "", "", T, 5000}, {9, "", "city", N, 100}},
       1, "CITY, FED", {0, 0, 0, 0, 0}},
      {"a group the tax file lacks holds no tax", {{1, "GONE", "", T, 100}, {9, "", "ST", N, 5}}, 1, "ST", {0, 0}},
      {"a non-taxable base line", {{1, "TOWN", "", N, 10000}, {9, "", "ST", N, 500}}, 2, "", {0, 0}},
      {"a non-taxable base line, the taxable amount entered", {{1, "TOWN", "", N, 10000}, {9, "", "ST", N, 500, 7000}},
       2, "", {0, 7000}},
      {"a base line of zero", {{1, "TOWN", "", T, 0}, {9, "", "ST", N, 0}}, 2, "", {0, 0}},
      {"both answers, each tax line against its own base line",
       {{1, "STATE", "", T, 10000}, {9, "", "ST", N, 500}, {9, "", "CITY", N, 200},
        {2, "TOWN", "", N, 500}, {9, "", "CITY", N, 10}},
       3, "CITY", {0, 10000, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines(c.lines);
    const std::vector<double> before = lines.taxable();
    std::string ids;
    // The check runs before the computing call on the same nodes, because computing fills in
    // amounts and a filled amount is kept from then on.
    EXPECT_EQ(Check(lines, 1, &ids), c.answer);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(lines.taxable(), before);  // a check only leaves the lines as entered
    EXPECT_EQ(Check(lines, 0, &ids), c.answer);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(lines.taxable(), c.computed);
  }
}

TEST_F(Taxable, ALongListOfTaxIdsStaysInsideTheCallersText) {
  std::vector<L> many{{1, "STATE", "", "Taxable", 10000}};
  // Sixty ids of 6 characters with 59 separators of 2 would need 478 characters. The expected
  // ending ", ..." shows that the list is cut before that.
  for (int i = 1; i <= 60; ++i) many.push_back({9, "", "TX" + std::to_string(1000 + i), "Non-Taxable", 1});
  Lines lines(many);
  // The 16 bytes behind the permitted length are a guard: a write past the limit would replace
  // some of the '#' characters.
  char text[AR_TAX_ID_LIST_LEN + 16];
  std::memset(text, '#', sizeof text);
  EXPECT_EQ(AR_CHECK_AND_COMPUTE_TAXABLE(lines.first(), tax_file_, text, 1), 1);
  // The bounded length keeps this read inside the buffer even without a terminator. The list would
  // then be AR_TAX_ID_LIST_LEN long and the next assertion would stop the test.
  const std::string list(text, strnlen(text, AR_TAX_ID_LIST_LEN));
  ASSERT_LT(list.size(), size_t(AR_TAX_ID_LIST_LEN));
  EXPECT_EQ(list.substr(0, 14), "TX1001, TX1002");
  EXPECT_EQ(list.substr(list.size() - 5), ", ...");
  EXPECT_EQ(std::string(text + AR_TAX_ID_LIST_LEN, 16), std::string(16, '#'));
}

TEST_F(Taxable, WithoutTheTaxModuleOrItsFileNothingIsCheckedOrChanged) {
  // With the module and its file, ST would take 10000 and FED, which STATE lacks, would give the
  // answer 1. Zeros and an empty text therefore show that neither step ran.
  Lines lines({{1, "STATE", "", "Taxable", 10000}, {9, "", "ST", "Non-Taxable", 500}, {9, "", "FED", "", 1}});
  std::string ids;
  EXPECT_EQ(Check(lines, 0, &ids, 0), 0);  // taxes not used: no tax file
  EXPECT_EQ(ids, "");
  EXPECT_EQ(lines.taxable(), (std::vector<double>{0, 0, 0}));
  zd_release_dll("TX", 0x40, &module_);
  // The file number is still the one from SetUp; what is gone this time is the module.
  EXPECT_EQ(Check(lines, 0, &ids), 0);
  EXPECT_EQ(ids, "");
  EXPECT_EQ(lines.taxable(), (std::vector<double>{0, 0, 0}));
  // With the module released, a null list and a null text are accepted and answered with 0.
  EXPECT_EQ(AR_CHECK_AND_COMPUTE_TAXABLE(nullptr, tax_file_, nullptr, 0), 0);
}

}  // namespace
}  // namespace suitetest
