// Customers and contacts tied to the suite's address book, on the sample company: each case
// changes the sample's book or records, plays what the user does in the setup window, and reads
// back the records and the book.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/control/control.h"
#include "tests/app/sample_scenario.h"
#include "tests/suite/arcommon/records.h"

namespace {

using artest::Row;

class AddressBookLink : public apptest::SampleScenario {
 protected:
  void SetUp() override {
    apptest::SampleScenario::SetUp();
    macro_ = folder_.string() + ".mac";
  }
  void TearDown() override {
    std::remove(macro_.c_str());
    apptest::SampleScenario::TearDown();
  }

 public:
  void Play(const std::string& text) {
    std::ofstream(macro_) << text;
    PlayInProcess(macro_.c_str());
  }
  nlohmann::json Book() {
    std::ifstream in(folder_ / "addressbook.json");
    return nlohmann::json::parse(in, nullptr, false);
  }
  void WriteBook(const std::string& text) { std::ofstream(folder_ / "addressbook.json") << text; }
  void ChangeBook(const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json book = Book();
    change(book);
    WriteBook(book.dump(1));
  }
  nlohmann::json Entity(const char* kind, const std::string& id) {
    const nlohmann::json book = Book();
    if (book.is_object() && book.contains(kind))
      for (const auto& entity : book[kind])
        if (entity.value("id", "") == id) return entity;
    return nullptr;
  }
  // A text field of a customer or a contact set in its file, as another program left it.
  void SetText(short (*opener)(arFileOpenRequest*, short, short), const char* key_field, const std::string& key,
               const char* field, const std::string& value) {
    const short file = open(opener);
    ASSERT_EQ(xio_put_text(file, 1, xio_num(file, 2, 1, key_field), key), XIO_OK);
    ASSERT_EQ(xio_rd_record(file, 1, 0, 1), XIO_OK) << key;
    ASSERT_EQ(xio_put_text(file, 1, xio_num(file, 2, 1, field), value), XIO_OK) << field;
    ASSERT_EQ(xio_rep_record(file, 1), XIO_OK);
    xio_cls_file(file);
  }
  void SetCustomer(const std::string& customer, const char* field, const std::string& value) {
    SetText(AR_OPEN_MASTER_FILE, "CUST", customer, field, value);
  }
  // Finance charges used, and ACME charged a percentage, with a flat amount left from before.
  void ChargeAcme() {
    change_settings([](arSettings& settings) { settings.SFCS.Set(true); });
    const short master = open(AR_OPEN_MASTER_FILE);
    ASSERT_EQ(xio_put_text(master, 1, xio_num(master, 2, 1, "CUST"), "ACME"), XIO_OK);
    ASSERT_EQ(xio_rd_record(master, 1, 0, 1), XIO_OK);
    for (const auto& [field, number] : {std::pair{"CFCRT", 2.0}, {"CFCPERC", 15000.0}, {"CFCFLAT", 25.0}}) {
      x_value_def value{};
      value.number = number;
      ASSERT_EQ(xio_put_field(master, 1, xio_num(master, 2, 1, field), &value), XIO_OK) << field;
    }
    ASSERT_EQ(xio_rep_record(master, 1), XIO_OK);
    xio_cls_file(master);
  }
  std::vector<Row> Customers() { return artest::rows(open(AR_OPEN_MASTER_FILE), 1); }
  std::vector<Row> Contacts() { return artest::rows(open(AR_OPEN_STANDARD_FILE), 1); }
  // Billing installed or not, taxes used or not.
  void Install(short billing, short taxes) {
    xc_open_control_file(1);
    xc_put_appl_installed("BL", billing);
    xc_wr_control_file();
    xc_cls_control_file();
    change_settings([&](arSettings& settings) { settings.STAXES.Set(taxes != 0); });
  }
  Row Customer(const std::string& id) {
    for (const Row& c : Customers())
      if (c.text("CUST") == id) return c;
    ADD_FAILURE() << "no customer " << id;
    return {};
  }

  std::string macro_;
};

// The customer window's lines that open a customer and change its phone on the General page.
std::string change_phone(const std::string& customer, const std::string& phone) {
  return "command 4001\ntype 1 \"" + customer + "\"\nkey Tab\npage General\ntype 12 \"" + phone + "\"\nkey Tab\n";
}

// The lines that check the fields a company's locked properties hold: its address on the
// General page (5 to 11) and its name on the key panel.
std::string locked_fields(const std::string& state) {
  std::string lines = "expect state ARM1/KEY 2 " + state + "\n";
  for (int field = 5; field <= 11; ++field) lines += "expect state " + std::to_string(field) + " " + state + "\n";
  return lines;
}

constexpr const char* kLongName = "Acme Construction and Engineering Group Ltd";
constexpr const char* kLocked =
    R"(["Name", "StreetAddress1", "StreetAddress2", "StreetAddress3", "StreetAddress4", "StreetCity", "StreetState", "StreetPostalCode"])";

struct Case {
  const char* name;
  std::function<void(AddressBookLink&)> before;
  std::string macro;
  std::function<void(AddressBookLink&)> check;
};

void nothing(AddressBookLink&) {}

// A finance-charge case on ACME's Billing page: what the user does there, and ACME's exempt
// mark, rate type, percentage and flat amount once saved.
Case finance_charge(const char* name, const std::string& steps, std::array<double, 4> stored) {
  return {name, [](AddressBookLink& t) { t.ChargeAcme(); },
          "command 4001\ntype 1 \"ACME\"\nkey Tab\npage Billing\n" + steps +
              "button ARM1/KEY 3\nexpect field 1 \"\"\nclose ARM1/KEY\n",
          [stored](AddressBookLink& t) {
            const Row acme = t.Customer("ACME");
            EXPECT_EQ((std::array{acme.number("CFCXMPT"), acme.number("CFCRT"), acme.number("CFCPERC"),
                                  acme.number("CFCFLAT")}),
                      stored);
          }};
}

const Case kCases[] = {
    {"NoMatchSavesANewCompany", nothing,
     "command 4001\ntype 1 \"NEWCO\"\nkey Tab\ntype 2 \"Nobody Known Ltd\"\nkey Tab\n"
     "page General\ntype 9 \"Dover\"\nkey Tab\nbutton ARM1/KEY 3\nexpect field 1 \"\"\nclose ARM1/KEY\n",
     [](AddressBookLink& t) {
       EXPECT_EQ(t.Customer("NEWCO").text("CCOMPID"), "C-5");
       const nlohmann::json company = t.Entity("companies", "C-5");
       ASSERT_TRUE(company.is_object());
       EXPECT_EQ(company["name"], "Nobody Known Ltd");
       EXPECT_EQ(company["properties"]["StreetCity"], "Dover");
     }},
    {"OneMatchRefusedSavesANewCompany", nothing,
     "command 4001\ntype 1 \"HARBOUR\"\nkey Tab\ntype 2 \"Harbour Electric Co\"\nkey Tab\nexpect message 10689\n"
     "answer No\nbutton ARM1/KEY 3\nexpect field 1 \"\"\nclose ARM1/KEY\n",
     [](AddressBookLink& t) {
       const Row harbour = t.Customer("HARBOUR");
       EXPECT_EQ(harbour.text("CCOMPID"), "C-5");
       EXPECT_EQ(harbour.text("CADD1"), "");
       EXPECT_EQ(t.Entity("companies", "C-4")["properties"]["StreetAddress1"], "7 Quay Street");
     }},
    {"SeveralMatchesOfferThePickList",
     [](AddressBookLink& t) {
       t.ChangeBook([](nlohmann::json& book) {
         book["companies"].push_back({{"id", "C-9"}, {"name", "Harbour Electric Co"},
                                      {"properties", {{"Location", "Dover"}, {"StreetCity", "Dover"}}}});
       });
     },
     "command 4001\ntype 1 \"HARBOUR\"\nkey Tab\ntype 2 \"Harbour Electric Co\"\nkey Tab\nexpect message 10690\n"
     "answer Yes\nexpect title \"Select company:\"\nexpect lines 1 2\nselect 1 2\nbutton OK\n"
     "page General\nexpect field 9 \"Dover\"\nbutton ARM1/KEY 3\nclose ARM1/KEY\n",
     [](AddressBookLink& t) {
       const Row harbour = t.Customer("HARBOUR");
       EXPECT_EQ(harbour.text("CCOMPID"), "C-9");
       EXPECT_EQ(harbour.text("CCITY"), "Dover");
     }},
    {"RenameRefusedRestoresTheName", nothing,
     "command 4001\ntype 1 \"ACME\"\nkey Tab\ntype 2 \"Acme Builders\"\nkey Tab\nexpect message 10691\nanswer No\n"
     "expect field 2 \"Acme Construction Ltd\"\nbutton ARM1/KEY 3\nclose ARM1/KEY\n",
     [](AddressBookLink& t) {
       EXPECT_EQ(t.Customer("ACME").text("CNAME"), "Acme Construction Ltd");
       EXPECT_EQ(t.Entity("companies", "C-1")["name"], "Acme Construction Ltd");
     }},
    {"RenameTakenSendsThirtyCharacters", nothing,
     std::string("command 4001\ntype 1 \"ACME\"\nkey Tab\ntype 2 \"") + kLongName +
         "\"\nkey Tab\nexpect message 10691\nanswer Yes\nbutton ARM1/KEY 3\nclose ARM1/KEY\n",
     [](AddressBookLink& t) {
       EXPECT_EQ(t.Customer("ACME").text("CNAME"), kLongName);
       EXPECT_EQ(t.Entity("companies", "C-1")["name"], std::string(kLongName).substr(0, 30));
     }},
    {"CompanyHeldElsewhereOkStopsTheWrite",
     [](AddressBookLink& t) { t.SetCustomer("BRIGHT", "CCOMPID", "C-1"); },
     change_phone("BRIGHT", "603-555-0199") +
         "button ARM1/KEY 3\nexpect message 10688\nanswer OK\nexpect title \"Address Book\"\nbutton Cancel\n"
         "close ARM1/KEY\n",
     [](AddressBookLink& t) {
       const Row bright = t.Customer("BRIGHT");
       EXPECT_EQ(bright.text("CPHONE"), "603-555-0144");
       EXPECT_EQ(bright.text("CCOMPID"), "C-1");
       EXPECT_TRUE(t.Entity("companies", "C-5").is_null());
     }},
    {"CompanyHeldElsewhereCancelMakesANewOne",
     [](AddressBookLink& t) { t.SetCustomer("BRIGHT", "CCOMPID", "C-1"); },
     change_phone("BRIGHT", "603-555-0199") +
         "button ARM1/KEY 3\nexpect message 10688\nanswer Cancel\nexpect field 1 \"\"\nclose ARM1/KEY\n",
     [](AddressBookLink& t) {
       const Row bright = t.Customer("BRIGHT");
       EXPECT_EQ(bright.text("CPHONE"), "603-555-0199");
       EXPECT_EQ(bright.text("CCOMPID"), "C-5");
       const nlohmann::json company = t.Entity("companies", "C-5");
       EXPECT_EQ(company["name"], "Bright Homes Inc");
       EXPECT_EQ(company["properties"]["PrimaryPhone"], "603-555-0199");
       EXPECT_EQ(t.Entity("companies", "C-1")["properties"]["PrimaryPhone"], "603-555-0101");
     }},
    // A contact whose person another contact holds: Cancel makes a new person of its own.
    {"PersonHeldElsewhereCancelMakesANewOne",
     [](AddressBookLink& t) { t.SetText(AR_OPEN_STANDARD_FILE, "COCONT", "CPARK", "COPERID", "P-1"); },
     "command 4004\ntype 1 \"CPARK\"\nkey Tab\npage General\ntype 13 \"603-555-0198\"\nkey Tab\n"
     "button ARS1/KEY 3\nexpect message 10684\nanswer Cancel\nexpect field 1 \"\"\nclose ARS1/KEY\n",
     [](AddressBookLink& t) {
       std::string person;
       for (const Row& c : t.Contacts())
         if (c.text("COCONT") == "CPARK") person = c.text("COPERID");
       EXPECT_THAT(person, ::testing::Not(::testing::AnyOf("", "P-1", "P-2", "P-3")));
       const nlohmann::json created = t.Entity("persons", person);
       EXPECT_EQ(created["name"], "Carol Park");
       EXPECT_EQ(created["properties"]["BusinessPhone"], "603-555-0198");
       EXPECT_EQ(t.Entity("persons", "P-1")["name"], "Alice Jones");
     }},
    // The book cannot be read: the customer is written, keeps its id, and the user is told when
    // the customer is read (the warning names the book's file) and when it is written.
    {"BookOutOfReachKeepsTheIdAndTells", [](AddressBookLink& t) { t.WriteBook("not a book"); },
     "command 4001\ntype 1 \"ACME\"\nkey Tab\nanswer OK\nexpect icon 2 11002\npage General\ntype 12 \"603-555-0111\"\nkey Tab\n"
     "button ARM1/KEY 3\nexpect message 10697\nanswer OK\nexpect field 1 \"\"\nclose ARM1/KEY\n",
     [](AddressBookLink& t) {
       const Row acme = t.Customer("ACME");
       EXPECT_EQ(acme.text("CPHONE"), "603-555-0111");
       EXPECT_EQ(acme.text("CCOMPID"), "C-1");
     }},
    // An id the book no longer holds: the customer gets a new company at its next write.
    {"IdNoLongerInTheBookGetsANewCompany", [](AddressBookLink& t) { t.SetCustomer("ACME", "CCOMPID", "C-77"); },
     "command 4001\ntype 1 \"ACME\"\nkey Tab\nexpect icon 2 11002\npage General\ntype 12 \"603-555-0111\"\nkey Tab\n"
     "button ARM1/KEY 3\nexpect field 1 \"\"\nclose ARM1/KEY\n",
     [](AddressBookLink& t) {
       EXPECT_EQ(t.Customer("ACME").text("CCOMPID"), "C-5");
       const nlohmann::json company = t.Entity("companies", "C-5");
       EXPECT_EQ(company["name"], "Acme Construction Ltd");
       EXPECT_EQ(company["properties"]["PrimaryPhone"], "603-555-0111");
     }},
    // Locked address fields and the locked name are disabled while the company is shown; undo,
    // save and delete enable them again.
    {"LockedPropertiesDisableTheirFieldsUntilUndoSaveOrDelete",
     [](AddressBookLink& t) {
       t.ChangeBook([](nlohmann::json& book) {
         for (auto& company : book["companies"])
           if (company["id"] == "C-1" || company["id"] == "C-4") company["locked"] = nlohmann::json::parse(kLocked);
       });
       t.SetCustomer("DORMANT", "CCOMPID", "C-4");
     },
     "command 4001\ntype 1 \"ACME\"\nkey Tab\npage General\n" + locked_fields("disabled") +
         "expect state 12 enabled\nexpect state 1 enabled\n"
         "button ARM1/KEY 1\n" + locked_fields("enabled") + "focus 12\n" + locked_fields("disabled") +
         "button ARM1/KEY 3\npage General\n" + locked_fields("enabled") +
         "focus ARM1/KEY 1\ntype 1 \"DORMANT\"\nkey Tab\npage General\n" + locked_fields("disabled") +
         "button ARM1/KEY 21\nanswer Yes\nexpect window SM/ABWARN\nbutton 13\npage General\n" +
         locked_fields("enabled") + "close ARM1/KEY\n",
     [](AddressBookLink& t) {
       for (const Row& c : t.Customers()) EXPECT_NE(c.text("CUST"), "DORMANT");
     }},
    // The delete warning, once ticked off, stays away for the rest of that window only.
    {"DeleteWarningSuppressedPerWindow", nothing,
     "command 4004\ntype 1 \"CPARK\"\nkey Tab\nbutton 21\nanswer Yes\nexpect window SS/ABWARN\ntoggle 1\nbutton 13\n"
     "focus ARS1/KEY 1\ntype 1 \"BLEE\"\nkey Tab\nbutton 21\nanswer Yes\nexpect window ARS1/KEY\nclose ARS1/KEY\n"
     "command 4004\ntype 1 \"AJONES\"\nkey Tab\nbutton 21\nanswer Yes\nexpect window SS/ABWARN\nbutton 13\n"
     "close ARS1/KEY\n",
     [](AddressBookLink& t) { EXPECT_TRUE(t.Contacts().empty()); }},
    // The address-book button beside the name: the company picked fills the new customer.
    {"ButtonPicksACompany", nothing,
     "command 4001\ntype 1 \"NEWCO\"\nkey Tab\nicon ARM1/KEY 1\n"
     "expect title \"Address Book\"\nexpect icon ARM1/KEY 1 159\nselect 1 4\nbutton OK\nexpect field 2 \"Harbour Electric Co\"\n"
     "page General\nexpect field 9 \"Portsmouth\"\nbutton ARM1/KEY 3\nexpect field 1 \"\"\nclose ARM1/KEY\n",
     [](AddressBookLink& t) {
       const Row newco = t.Customer("NEWCO");
       EXPECT_EQ(newco.text("CCOMPID"), "C-4");
       EXPECT_EQ(newco.text("CNAME"), "Harbour Electric Co");
       EXPECT_EQ(newco.text("CADD1"), "7 Quay Street");
     }},
    // CITY has no totals yet, only an invoice of a batch not posted: it stays, and the user is
    // told which invoice keeps it.
    {"DeleteRefusedForAnUnpostedInvoice", nothing,
     "command 4001\ntype 1 \"CITY\"\nkey Tab\nbutton 21\nanswer Yes\nexpect message \"This customer still contains "
     "active totals.  Unable to delete.\\n\\nInvoice 1003 is not posted yet.\"\nanswer OK\n"
     "close ARM1/KEY\n",
     [](AddressBookLink& t) { EXPECT_EQ(t.Customer("CITY").text("CNAME"), "City of Concord"); }},
    // The pages and the list button by what the company uses: billing's code tables and taxes.
    {"PagesAndListButtonWithBillingAndTaxes", [](AddressBookLink& t) { t.Install(1, 1); },
     "command 4001\ntype 1 \"ACME\"\nkey Tab\npage Billing\nfocus 10\nexpect button 5 enabled\nfocus 8\n"
     "expect button 5 disabled\npage Tables\nfocus 7\nexpect button 5 enabled\npage Taxes\nfocus 2\n"
     "expect button 5 enabled\npage 5\nexpect page Tables\npage 6\nexpect page Taxes\nclose ARM1/KEY\n",
     nothing},
    {"PagesAndListButtonWithoutBillingAndTaxes", [](AddressBookLink& t) { t.Install(0, 0); },
     "command 4001\ntype 1 \"ACME\"\nkey Tab\npage Billing\nexpect state 10 hidden\nexpect state 12 hidden\n"
     "page Checklist\nexpect page 7\nclose ARM1/KEY\n",
     nothing},
    // The finance-charge fields follow the exempt mark and the rate type; a rate type chosen
    // clears the amounts it does not charge, a page shown clears nothing.
    finance_charge("FinanceChargesShownAsStored",
                   "expect state 16 enabled\nexpect state 17 enabled\nexpect state 18 enabled\n"
                   "expect state 19 disabled\ntype 8 \"billing@acme.example\"\nkey Tab\n",
                   {0, 2, 15000, 25}),
    finance_charge("RateTypeNoneClearsBothAmounts",
                   "select 17 \"None\"\nexpect state 18 disabled\nexpect state 19 disabled\n", {0, 1, 0, 0}),
    finance_charge("RateTypeFlatClearsThePercentage",
                   "select 17 \"Flat amount\"\nexpect state 18 disabled\nexpect state 19 enabled\n", {0, 3, 0, 25}),
    finance_charge("RateTypePercentageClearsTheFlatAmount",
                   "select 17 \"Percentage and flat amount\"\nexpect state 18 enabled\nexpect state 19 enabled\n"
                   "select 17 \"Percentage\"\nexpect state 18 enabled\nexpect state 19 disabled\n",
                   {0, 2, 15000, 0}),
    finance_charge("RateTypeBothKeepsBothAmounts",
                   "select 17 \"Percentage and flat amount\"\nexpect state 18 enabled\nexpect state 19 enabled\n",
                   {0, 4, 15000, 25}),
    finance_charge("ExemptDisablesTheRate",
                   "toggle 16\nexpect state 17 disabled\nexpect state 18 disabled\nexpect state 19 disabled\n",
                   {1, 2, 15000, 25}),
    // A person of the typed name: its title is in the question, Yes takes its values.
    {"OneMatchingPersonTakenOver",
     [](AddressBookLink& t) {
       t.ChangeBook([](nlohmann::json& book) {
         book["persons"].push_back({{"id", "P-7"}, {"name", "Eve Stone"},
                                    {"properties", {{"JobTitle", "Estimator"}, {"BusinessCity", "Dover"}}}});
       });
     },
     "command 4004\ntype 1 \"ESTONE\"\nkey Tab\ntype 2 \"Eve Stone\"\nkey Tab\n"
     "expect message \"A person with this name exists in the Address Book.\\n\\nName:  Eve Stone\\nTitle: Estimator"
     "\\n\\nWould you like to use the information from this person?\"\nanswer Yes\n"
     "page General\nexpect field 3 \"Estimator\"\nexpect field 10 \"Dover\"\ntype 2 \"ACME\"\nkey Tab\n"
     "button ARS1/KEY 3\nexpect field 1 \"\"\nclose ARS1/KEY\n",
     [](AddressBookLink& t) {
       const std::vector<Row> contacts = t.Contacts();
       bool found = false;
       for (const Row& c : contacts)
         if (c.text("COCONT") == "ESTONE") {
           found = true;
           EXPECT_EQ(c.text("COPERID"), "P-7");
           EXPECT_EQ(c.text("COTITLE"), "Estimator");
         }
       EXPECT_TRUE(found);
     }},
};

// Another process changing ACME holds its lock: this one is refused the change and writes nothing.
TEST_F(AddressBookLink, ACustomerChangedInAnotherProcessIsRefusedHere) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    setenv("AR_CUSTOMER_STOP_AT", "changed", 1);
    setenv("AR_CUSTOMER_STOP_FD", std::to_string(pipe_fds[1]).c_str(), 1);
    db::Company::open(folder_);  // a connection of its own
    Play(change_phone("ACME", "603-555-0122"));
    _exit(1);  // not stopped: the parent reads no point
  }
  close(pipe_fds[1]);
  std::string point;
  for (char c; read(pipe_fds[0], &c, 1) == 1 && c != '\n';) point += c;
  close(pipe_fds[0]);
  ASSERT_EQ(point, "changed");
  Play("command 4001\ntype 1 \"ACME\"\nkey Tab\npage General\ntype 12 \"603-555-0133\"\n"
       "expect message \"This record is being changed by another user.\"\nanswer OK\nclose ARM1/KEY\n");
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Customer("ACME").text("CPHONE"), "603-555-0101");
}

// Codes of billing's tables are checked: an unknown one is refused and nothing is written.
TEST_F(AddressBookLink, BillingCodesAreCheckedAgainstTheirTables) {
  Play("command 4001\ntype 1 \"ACME\"\nkey Tab\npage Billing\ntype 10 \"NOPE\"\nkey Tab\nexpect message 10070\n"
       "answer OK\nexpect active 10\ntype 10 \"PROG\"\nkey Tab\npage Tables\ntype 7 \"NOPE\"\nbutton ARM1/KEY 3\n"
       "expect message 10071\nanswer OK\ntype 7 \"STD\"\nkey Tab\ntype 1 \"LAB\"\nkey Tab\ntype 8 \"AIA\"\nkey Tab\n"
       "button ARM1/KEY 3\nexpect field 1 \"\"\nclose ARM1/KEY\n");
  if (HasFatalFailure()) return;
  const Row acme = Customer("ACME");
  EXPECT_EQ(acme.text("CBILCOD"), "PROG");
  EXPECT_EQ(acme.text("CBTAB3"), "STD");
  EXPECT_EQ(acme.text("CBTAB41"), "LAB");
  EXPECT_EQ(acme.text("CBTAB8"), "AIA");
}

class AddressBookCase : public AddressBookLink, public ::testing::WithParamInterface<Case> {};

TEST_P(AddressBookCase, Plays) {
  GetParam().before(*this);
  if (HasFatalFailure()) return;
  Play(GetParam().macro);
  if (HasFatalFailure()) return;
  GetParam().check(*this);
}

INSTANTIATE_TEST_SUITE_P(Customers, AddressBookCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

}  // namespace
