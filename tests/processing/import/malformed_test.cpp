// Malformed input at the level of the run: a good invoice, a bad group, a good invoice. The bad
// group is rejected whole with its reason and code, nothing of it is written, it stands byte for
// byte in the reject file, and the invoices around it are imported. Some inputs only look odd
// (quoted delimiters and line breaks, CRLF, a byte-order mark) and are imported.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/processing/import/import_company.h"
#include "tests/support/read_file.h"

namespace imptest {
namespace {

using ImportMalformed = ImportCompany;

const std::string kGood = I("ACME", "", "100.00") + D({.type = "1", .amount = "100.00"});
const std::string kLine = D({.type = "1", .amount = "100.00"});

struct Case {
  Case(const char* n, std::string g, std::string r, std::string rej = "", int imp = 2)
      : name(n), group(std::move(g)), reason(std::move(r)), rejected(std::move(rej)), imported(imp) {}
  const char* name;
  std::string group;     // between two good invoices
  std::string reason;    // how the listing line ends; "" when the group is imported
  std::string rejected;  // what goes to the reject file when not the whole group
  int imported;          // invoices imported when the group is rejected
};

TEST_F(ImportMalformed, EachBadGroupIsRejectedWholeAndTheGoodOnesAroundItAreImported) {
  if (HasFatalFailure()) return;
  const std::string nul(
      "D,1,,,,,NH,,,,100.\0"
      "00,,,,,\n",
      27);
  const std::string huge(1 << 20, '9');
  const Case cases[] = {
      {"I without D", I("ACME", "", "100.00"), "The group cannot end after record \"I\". (662)"},
      // A record the template does not know is a group of its own: the invoice before it is imported.
      {"unknown record id", I("ACME", "", "100.00") + kLine + "X,1\n",
       "The record id \"X\" is not in the template. (653)", "X,1\n", 3},
      {"too many fields", I("ACME", "", "100.00") + "D,1,,,,,NH,,,,100.00,,,,,,extra\n", "the template 15. (654)"},
      {"too few fields", "I,ACME,,,,2026-04-01,100.00\n" + kLine, "the template 10. (655)"},
      {"unterminated quote", "I,ACME,,,,2026-04-01,100.00,,\"open,,\n" + kLine, "(652)"},
      {"quoted delimiter", "I,ACME,,,,2026-04-01,100.00,,\"A,1\",,\n" + kLine, ""},
      {"quoted line break", "I,ACME,,,,2026-04-01,100.00,,,\"two\nlines\",\n" + kLine, ""},
      {"CRLF", "I,ACME,,,,2026-04-01,100.00,,,,\r\nD,1,,,,,NH,,,,100.00,,,,,\r\n", ""},
      {"Latin-1 byte in UTF-8", "I,ACME,,,,2026-04-01,100.00,,,CAF\xC9,\n" + kLine, "(651)"},
      {"NUL byte", I("ACME", "", "100.00") + nul, "(650)"},
      {"1 MB line", I("ACME", "", "100.00") + "D," + huge + "\n", "(650)"},
      {"customer longer than its field", I("ACMECONSTRUCTION", "", "100.00") + kLine, "(656)"},
      {"amount with letters", I("ACME", "", "1O0.00") + kLine, "is not a number. (657)"},
      {"amount with two points", I("ACME", "", "100.0.0") + kLine, "is not a number. (657)"},
      {"amount with three decimals", I("ACME", "", "100.000") + kLine, "(658)"},
      {"amount beyond the field", I("ACME", "", "99999999999999999.00") + kLine, "is beyond the field. (659)"},
      {"2026-02-30", I("ACME", "", "100.00", "", "2026-02-30") + kLine, "is not a date. (660)"},
      {"amount type -1", I("ACME", "", "100.00") + D({.type = "-1", .amount = "100.00"}),
       "Invalid amount type.: -1 (629)"},
      {"amount type 0", I("ACME", "", "100.00") + D({.type = "0", .amount = "100.00"}),
       "Invalid amount type.: 0 (629)"},
      {"amount type 11", I("ACME", "", "100.00") + D({.type = "11", .amount = "100.00"}),
       "Invalid amount type.: 11 (629)"},
      {"unknown customer", I("NOBODY", "", "100.00") + kLine, "Customer NOBODY not found. (625)"},
      {"inactive customer", I("DORMANT", "", "100.00") + kLine, "Customer DORMANT is inactive. (626)"},
      // The second invoice of the duplicate case is the group rejected.
      {"duplicate id in the file", I("ACME", "4000", "100.00") + kLine + I("CITY", "4000", "100.00") + kLine,
       "Invoice 4000 cannot be imported. (628)", I("CITY", "4000", "100.00") + kLine, 3},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> before = Invoices();
    const arImportTotals totals = Import(kGood + c.group + kGood);
    const int good = c.reason.empty() ? 3 : c.imported;
    EXPECT_EQ(totals.imported, good) << c.name << "\n" << report_;
    EXPECT_EQ(Invoices().size(), before.size() + static_cast<size_t>(good)) << c.name;
    if (c.reason.empty()) {
      EXPECT_TRUE(rejections_.empty()) << c.name << "\n" << report_;
      EXPECT_EQ(Rejects(), "") << c.name;
      continue;
    }
    ASSERT_EQ(rejections_.size(), 1u) << c.name << "\n" << report_;
    const std::string& line = rejections_[0];
    EXPECT_TRUE(line.ends_with(c.reason)) << c.name << ": " << line;
    EXPECT_NE(line.substr(0, 7), "       ") << c.name << ": a line of the reject file";
    EXPECT_EQ(Rejects(), c.rejected.empty() ? c.group : c.rejected) << c.name;
  }
}

TEST_F(ImportMalformed, FilesWithoutInvoicesImportNothing) {
  if (HasFatalFailure()) return;
  const std::vector<std::string> before = Invoices();
  struct FileCase {
    const char* name;
    std::string file;
    int imported;
    std::string reason;
  } const cases[] = {
      {"empty file", "", 0, "is empty: it holds nothing to import."},
      {"only D records", kLine + kLine, 0, "Record \"D\" cannot start a group. (661)"},
      {"byte-order mark", "\xEF\xBB\xBF" + kGood, 1, ""},
  };
  for (const FileCase& c : cases) {
    const size_t known = Invoices().size();
    EXPECT_EQ(Import(c.file).imported, c.imported) << c.name;
    EXPECT_EQ(Invoices().size(), known + static_cast<size_t>(c.imported)) << c.name;
    if (c.reason.empty()) {
      EXPECT_TRUE(rejections_.empty()) << c.name << "\n" << report_;
    } else {
      ASSERT_EQ(rejections_.size(), 1u) << c.name;
      EXPECT_TRUE(rejections_[0].ends_with(c.reason)) << rejections_[0];
      EXPECT_EQ(Rejects(), c.file) << c.name;
    }
  }
  EXPECT_GT(Invoices().size(), before.size());
}

// An import file that cannot be read, a reject file in a folder that cannot be written or the
// import file itself: a clear reason, nothing read, nothing written.
TEST_F(ImportMalformed, FilesThatCannotServeStopTheRunBeforeAnythingIsRead) {
  if (HasFatalFailure()) return;
  std::ofstream(ImportFile(), std::ios::binary) << kGood;
  const auto Existing = [&] {
    std::ofstream(folder_ / "kept.txt") << "kept";
    return folder_ / "kept.txt";
  };
  const std::vector<std::string> before = Invoices();
  struct PathCase {
    const char* name;
    fs::path import_file, reject_file;
    std::string reason;
  } const cases[] = {
      {"missing import file", folder_ / "none.txt", RejectFile(), "cannot be read"},
      {"import file is a folder", folder_, RejectFile(), "cannot be read"},
      {"reject folder missing", ImportFile(), folder_ / "no" / "rejects.txt", "of the reject file does not exist"},
      {"reject folder where no file can be made", ImportFile(), "/proc/rejects.txt", "cannot be written in /proc"},
      {"reject file is the import file", ImportFile(), ImportFile(), "The reject file cannot be the import file."},
      {"reject file exists, not confirmed", ImportFile(), Existing(), "exists"},
  };
  for (const PathCase& c : cases) {
    wkl_imp_options_block options = Options(c.reason != "exists");
    std::snprintf(options.options.import_file, sizeof options.options.import_file, "%s", c.import_file.c_str());
    std::snprintf(options.options.reject_file, sizeof options.options.reject_file, "%s", c.reject_file.c_str());
    std::vector<std::string> listing;
    std::string where;
    ui::SetBackground(true);
    const arImportTotals totals = ar_import_invoices(*app_.FindTask(AR_ID_IMPORT_INVOICES), options, &where, &listing);
    ui::SetBackground(false);
    EXPECT_EQ(totals.imported, 0) << c.name;
    ASSERT_FALSE(listing.empty()) << c.name;
    EXPECT_NE(listing[0].find(c.reason), std::string::npos) << c.name << ": " << listing[0];
    EXPECT_EQ(Invoices(), before) << c.name;
  }
  EXPECT_EQ(testsupport::ReadFile(ImportFile()), kGood) << "the import file is as it was";
  EXPECT_EQ(testsupport::ReadFile(folder_ / "kept.txt"), "kept")
      << "an existing reject file is replaced only when confirmed";
}

}  // namespace
}  // namespace imptest
