// A contact that customers name, deleted in Contact Setup on the sample company, played through
// the program: the delete clears every customer's reference to it (its contacts and its billing
// contact) in the same transaction, so no customer is left naming a contact that is gone; the
// references to other contacts stay.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/app/sample_scenario.h"
#include "tests/suite/arcommon/records.h"

namespace {

namespace fs = std::filesystem;

class ContactInUse : public apptest::SampleScenario {
 protected:
  // The contact fields of a customer that are not empty: "field=contact".
  std::map<std::string, std::string> References(const std::string& customer) {
    std::map<std::string, std::string> found;
    for (const artest::Row& c : artest::rows(open(AR_OPEN_MASTER_FILE), 1)) {
      if (c.text("CUST") != customer) continue;
      for (int n = 1; n <= 10; ++n)
        if (const std::string name = "CCONT" + std::to_string(n); !c.text(name.c_str()).empty())
          found[name] = c.text(name.c_str());
      if (!c.text("CBCONT").empty()) found["CBCONT"] = c.text("CBCONT");
    }
    return found;
  }
  std::size_t Contacts(const std::string& contact) {
    std::size_t found = 0;
    for (const artest::Row& c : artest::rows(open(AR_OPEN_STANDARD_FILE), 1)) found += c.text("COCONT") == contact;
    return found;
  }
};

TEST_F(ContactInUse, DeletingAContactClearsTheCustomersReferencesToIt) {
  const fs::path macro = folder_.string() + ".contact.mac";
  std::ofstream(macro) <<  // ACME names AJONES twice and CPARK once.
      "command 4001\nexpect window ARM1/KEY\ntype 1 \"ACME\"\nkey Tab\npage Contacts\n"
      "type 1 \"AJONES\"\nkey Tab\ntype 2 \"CPARK\"\nkey Tab\npage Billing\ntype 9 \"AJONES\"\n"
      "key Tab\nbutton ARM1/KEY 3\nexpect field 1 \"\"\nclose ARM1/KEY\nexpect window none\n"
      // AJONES deleted.
      "command 4004\nexpect window ARS1/KEY\ntype 1 \"AJONES\"\nkey Tab\nbutton 21\n"
      "expect message \"Delete this record?\"\nanswer Yes\nexpect window SS/ABWARN\nbutton 13\n"
      "close ARS1/KEY\nexpect window none\n";
  PlayMacro(macro.c_str());
  if (HasFatalFailure()) return;
  EXPECT_EQ(Contacts("AJONES"), 0u);
  EXPECT_EQ(References("ACME"), (std::map<std::string, std::string>{{"CCONT2", "CPARK"}}));
}

}  // namespace
