// Codes the setup windows do not know, on the sample company: a customer or contact with a
// change typed, then a code no module knows. The module that keeps the code says so when the
// field is left and again at the save; the window closes and nothing is stored, neither in the
// company's data files nor in its address book.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/control/control.h"
#include "platform/db/company.h"
#include "platform/text/format.h"
#include "tests/app/sample_scenario.h"
#include "tests/suite/arcommon/records.h"

namespace {

namespace fs = std::filesystem;

class UnknownCode : public apptest::SampleScenario {
 protected:
  // Every record and header of every data file as stored, a line each, and the address book.
  std::vector<std::string> Stored() {
    db::Database& database = db::Company::database();
    std::vector<std::string> lines;
    db::Statement tables = database.prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 'f[0-9]*_[rh][0-9]*' ORDER BY name");
    while (tables.step()) {
      const std::string table = tables.column_text(0);
      db::Statement rows = database.prepare("SELECT * FROM " + table + " ORDER BY xio_id");
      while (rows.step()) {
        std::string line = table;
        for (int column = 0; column < sqlite3_column_count(rows.handle()); ++column)
          line += rows.column_null(column) ? "|null" : "|" + rows.column_text(column);
        lines.push_back(line);
      }
    }
    std::ifstream book(folder_ / "addressbook.json", std::ios::binary);
    lines.emplace_back(std::istreambuf_iterator<char>(book), std::istreambuf_iterator<char>());
    return lines;
  }
};

void change_control(const std::function<void()>& change) {
  ASSERT_EQ(xc_open_control_file(1), 1);
  change();
  EXPECT_EQ(xc_wr_control_file(), 1);
  xc_cls_control_file();
}

struct Case {
  const char* name;
  std::function<void()> before;
  const char* window;  // the key panel
  const char* opening;  // opens a record and changes it
  const char* page;
  short field;
  const char* value;
  const char* message;  // as the macro expects it: an id, or the text in quotes
};

void nothing() {}

constexpr const char* kCustomerChanged =
    "command 4001\ntype 1 \"ACME\"\nkey Tab\npage General\ntype 12 \"603-555-0199\"\nkey Tab\n";
constexpr const char* kContactChanged =
    "command 4004\ntype 1 \"AJONES\"\nkey Tab\npage General\ntype 3 \"Site Lead\"\nkey Tab\n";

const Case kCases[] = {
    {"BillingCode", nothing, "ARM1/KEY", kCustomerChanged, "Billing", 10, "NOPE", "10070"},
    {"BillingTableCode", nothing, "ARM1/KEY", kCustomerChanged, "Tables", 7, "NOPE", "10071"},
    {"TaxGroup", nothing, "ARM1/KEY", kCustomerChanged, "Taxes", 2, "ZZ", "\"Tax group ZZ not set up.\""},
    // The ledger's accounts get a prefix section: the Status page takes a GL prefix.
    {"GLPrefix",
     [] { change_control([] { ASSERT_EQ(xc_put_format({XK_GL_ACCOUNT, "9999-99", 1}), XC_OK); }); },
     "ARM1/KEY", kCustomerChanged, "Status", 3, "0900", "\"0900 not found.\""},
    // The report path is asked for only while service management sends to receivables.
    {"ReportPath",
     [] {
       change_control([] {
         const xc_interface_def sm{"SM", "AR", 0, 0, 0};
         ASSERT_EQ(xc_activate_interface(&sm), XC_OK);
       });
     },
     "ARM1/KEY", kCustomerChanged, "Billing", 11, "/nonexistent/forms/invoice.rpt", "\"Invalid report format.\""},
    {"ContactsCustomer", nothing, "ARS1/KEY", kContactChanged, "General", 2, "NOPE", "10084"},
};

class UnknownCodeCase : public UnknownCode, public ::testing::WithParamInterface<Case> {};

TEST_P(UnknownCodeCase, IsToldAndNothingIsStored) {
  const Case& c = GetParam();
  c.before();
  if (HasFatalFailure()) return;
  const std::vector<std::string> before = Stored();
  ASSERT_GT(before.size(), 100u) << "the data files' records were not read";
  const std::string field = std::to_string(c.field);
  const std::string macro = folder_.string() + ".mac";
  std::ofstream(macro) << c.opening << "page " << c.page << "\ntype " << field << " \"" << c.value
                       << "\"\nkey Tab\nexpect message " << c.message << "\nanswer OK\nexpect active " << field
                       << "\nbutton " << c.window << " 3\nexpect message " << c.message << "\nanswer OK\nclose "
                       << c.window << "\nexpect window none\n";
  PlayInProcess(macro.c_str());
  fs::remove(macro);
  if (HasFatalFailure()) return;
  const std::vector<std::string> after = Stored();
  std::string changed;
  for (size_t line = 0; line < std::max(before.size(), after.size()); ++line)
    if (line >= before.size() || line >= after.size() || before[line] != after[line])
      changed += "\n  " + (line < before.size() ? before[line] : "(none)") + "\n  -> " +
                 (line < after.size() ? after[line] : "(none)");
  EXPECT_EQ(changed, "");
}

// The contact library keeps a contact that is not on file as the text typed (a name): the
// customer window names it not found and writes it.
TEST_F(UnknownCode, AContactNotOnFileIsKeptAsTypedAndSaidNotFound) {
  const std::string macro = folder_.string() + ".mac";
  std::ofstream(macro) << "command 4001\ntype 1 \"ACME\"\nkey Tab\npage Contacts\ntype 2 \"Dan Yard\"\nkey Tab\n"
                          "expect text 2 \"Contact not found\"\nexpect active 3\nbutton ARM1/KEY 3\n"
                          "expect field 1 \"\"\nclose ARM1/KEY\n";
  PlayInProcess(macro.c_str());
  fs::remove(macro);
  if (HasFatalFailure()) return;
  std::string contact = "no ACME";
  for (const artest::Row& c : artest::rows(open(AR_OPEN_MASTER_FILE), 1))
    if (c.text("CUST") == "ACME") contact = c.text("CCONT2");
  EXPECT_EQ(contact, "Dan Yard");
}

INSTANTIATE_TEST_SUITE_P(Setup, UnknownCodeCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

}  // namespace
