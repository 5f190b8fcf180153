// Customer Setup on a company whose ledger accounts have a prefix section: the customer's GL
// prefix is one of the ledger's, shown with its title; an unknown one is refused, also when the
// user saves without leaving the field, and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui/script.h"
#include "shell/app.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/app/module_company.h"
#include "tests/suite/arcommon/records.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// Replaces the base company with one whose ledger has account prefixes, plays scripts against it
// and reads ACME's stored prefix back from the master file.
class CustomerGLPrefix : public ModuleCompany<CARApp> {
 protected:
  void SetUp() override {
    ModuleCompany<CARApp>::SetUp();
    // Close the company before its folder goes, so that no open connection still refers to the
    // deleted files.
    db::Company::close();
    fs::remove_all(folder_);
    const fs::path fixture = folder_.string() + ".sectioned.json";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // build reads the file. With one prefix section, mask 99-9999 gives two-digit prefixes such as
    // 01 and 02.
    std::ofstream(fixture) << R"({
    "control": {"accounting_method": 1, "formats": [{"code": 9, "mask": "99-9999", "prefix_sections": 1}]},
    "settings": {"SYED": "2026-12-31", "STAXES": 0, "SFCS": 0}, "master_flags": {"RRTCRT": 1},
    "customers": [{"CUST": "ACME", "CNAME": "Acme Construction Ltd"}],
    "files": [{"module": "GL", "code": "GLM", "headers": {"2": {"GLCURYR": 2026}},
      "records": {"3": [{"PAPRFX": "01", "PADESC": "Main office"}, {"PAPRFX": "02", "PADESC": "North yard"}]}}]})";
    const std::string built = ar_build_company(folder_, fixture);
    // Removed before the assertion, which would return early on a failed build and leave the file
    // behind.
    fs::remove(fixture);
    ASSERT_EQ(built, "");
  }

  // A failed start returns from here only; the calling test goes on to its own checks.
  void Run(const std::string& text) {
    ui::Script user("user", text);
    ASSERT_EQ(start_interactive(user), TRUE);
    app_.SetInput(&user);
    app_.Run();
    EXPECT_TRUE(user.Finished());
  }

  std::string Prefix() {
    for (const artest::Row& c : artest::rows(open(AR_OPEN_MASTER_FILE), 1))
      if (c.text("CUST") == "ACME") return c.text("CGLPREF");
    // Differs from the empty text of an ACME without a prefix, so a lost customer cannot pass for
    // an unwritten one.
    return "no ACME";
  }
};

TEST_F(CustomerGLPrefix, AnUnknownPrefixIsRefusedAndAKnownOneShownAndWritten) {
  // 09 is refused on Tab and again at the save, staying in field 3; 02 then saves, and field 1
  // empties.
  Run("command 4001\ntype 1 \"ACME\"\nkey Tab\npage Status\nexpect state 3 visible\n"
      "type 3 \"09\"\nkey Tab\nexpect message \"09 not found.\"\nanswer OK\nexpect active 3\n"
      "button ARM1/KEY 3\nexpect message \"09 not found.\"\nanswer OK\nexpect value 3 \"09\"\n"
      "type 3 \"02\"\nkey Tab\nexpect text 3 \"North yard\"\nbutton ARM1/KEY 3\nexpect field 1 \"\"\n"
      "close ARM1/KEY\nexpect window none\n");
  EXPECT_EQ(Prefix(), "02");
}

TEST_F(CustomerGLPrefix, AnUnknownPrefixSavedWithoutLeavingTheFieldWritesNothing) {
  // No Tab follows 09, so the save itself has to check the field.
  Run("command 4001\ntype 1 \"ACME\"\nkey Tab\npage Status\ntype 3 \"09\"\nbutton ARM1/KEY 3\n"
      "expect message \"09 not found.\"\nanswer OK\nclose ARM1/KEY\nexpect window none\n");
  EXPECT_EQ(Prefix(), "");
}

}  // namespace
}  // namespace apptest
