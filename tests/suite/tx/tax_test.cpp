// The tax module through its exports: validations, the tax-group buffer, the list and the set-up
// window.
#include <gmock/gmock.h>

#include "platform/modules/modules.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "suite/tx/tx.h"
#include "tests/support/company.h"

namespace suitetest {
namespace {

// Rates are stored in ten-thousandths of a percent: 50000 shows as 5.0000 in the set-up window.
// TOWN names ST and CITY, plus GONE, which has no tax record. OLD belongs to no group, so it can
// be deleted, while CITY cannot. A field left out, such as TARRETH of CITY, reads as 0.
constexpr const char* kTaxes = R"({
  "files": [{"module": "TX", "code": "TXM", "records": {
    "1": [{"TAX": "ST", "TDESC": "State", "TRATE": 50000, "TCACCT": "01-2200", "TARRETH": 1},
          {"TAX": "CITY", "TDESC": "City", "TRATE": 20000, "TCACCT": "01-2200"},
          {"TAX": "OLD", "TDESC": "No longer charged", "TRATE": 10000}],
    "2": [{"GROUP": "TOWN", "GDESC": "Town", "GSTATE": "New Hampshire", "GCOMP": 1, "GTAX1": "ST", "GTAX2": "CITY",
           "GTAX3": "GONE"},
          {"GROUP": "EXEMPT", "GDESC": "Exempt", "GTAXABL": 0}]}}]})";

class Tax : public testsupport::CompanyTest {
 protected:
  // Build leaves the company open, and TX_OPEN_MASTER_FILE needs that company to find the tax
  // file. The file number it answers goes into file_ and request_, through which the tests reach
  // the records.
  void SetUp() override {
    FixToday();
    Build(kTaxes);
    ASSERT_EQ(zd_load_dll("TX", "", "AR", "TX", &module_), ZD_LOADED);
    arFileOpenRequest open{};
    ASSERT_EQ(TX_OPEN_MASTER_FILE(&open, 0, 0), 0);
    file_ = open.file;
    request_.command_id = 3001;
    request_.tax_file = file_;
  }
  // The files are closed while the module that opened them is still loaded. The base TearDown has
  // to be called too: it resets the window model and removes the fixture file, which would
  // otherwise reach into the next test.
  void TearDown() override {
    xio_close_all();
    zd_release_dll("TX", 0x40, &module_);
    CompanyTest::TearDown();
  }
  // The set-up windows start by their command ids.
  void HandleSetupCommands() {
    // Command 4009 reaches its window as 4 and 9, command 4010 as 4 and 10. Any other id is
    // answered true as well, so it counts as handled though nothing opens.
    ui::SetCommandHandler([](short id) {
      if (id == 4009) TX_SETUP_TAX(4, 9);
      if (id == 4010) TX_SETUP_TAX_GROUP(4, 10);
      return true;
    });
  }
  // Every record of the tax file, field by field: what a set-up window may have written.
  std::string Records() {
    std::string all;
    for (short type : {1, 2}) {
      xio_rec_def def{};
      EXPECT_EQ(xio_get_rec_def(file_, type, &def), XIO_OK);
      xio_clr_record(file_, type);
      for (short read = xio_rd_first(file_, type, 0, 0); read == XIO_OK; read = xio_rd_next(file_, type, 0, 0)) {
        for (short n = 0; n < def.fields; ++n) {
          x_value_def v{};
          xio_get_field(file_, type, static_cast<short>(def.first_field + n), &v);
          // Both the text and the number are added whatever the field's type, so a change in
          // either shows. The bars keep neighbours apart: without them 1 and 23 would read like 12
          // and 3.
          all += std::string(v.alpha) + "|" + std::to_string(v.number) + "|";
        }
        all += "\n";
      }
    }
    return all;
  }
  // Changes just the code in request_; the command id and file from SetUp stay. A group that is
  // found is left in the record buffer, which TX_GET_TAX_GROUP and Text then read.
  short ValidGroup(const char* code) {
    std::snprintf(request_.code, sizeof request_.code, "%s", code);
    return TX_VALID_TAX_GROUP(&request_, 0, 0, 0);
  }

  void* module_ = nullptr;
  short file_ = 0;
  txRequest request_{};
};

TEST_F(Tax, ValidationsFindCodesInAnyCase) {
  // The flags are compared whole, so an extra bit fails too. An empty code counts as valid but not
  // as found, while an unknown one lacks the valid bit.
  for (const auto& [code, flags] : {std::pair{"TOWN", TX_VALID | TX_FOUND}, {"town", TX_VALID | TX_FOUND},
                                     {"NONE", TX_NOT_FOUND}, {"", TX_VALID | TX_EMPTY}})
    EXPECT_EQ(ValidGroup(code), flags) << code;
  std::snprintf(request_.code, sizeof request_.code, "city");
  EXPECT_EQ(TX_VALID_TAX(&request_, 0, 0, 1), TX_VALID | TX_FOUND);
  EXPECT_EQ(Text(file_, 1, "TAX"), "CITY");  // the found record stays in the buffer
  // With 1 as the last argument a refusal is also shown as a message. The fixture runs in the
  // background, where messages are kept, so the text can be read afterwards.
  std::snprintf(request_.code, sizeof request_.code, "XX");
  EXPECT_EQ(TX_VALID_TAX(&request_, 0, 0, 1), TX_NOT_FOUND);
  EXPECT_EQ(ui::LastMessage()->text, "Tax XX not found.");
  // ST exists in the fixture, but this request carries no tax file: the answer is 0, with no flag
  // set.
  txRequest closed{};
  std::snprintf(closed.code, sizeof closed.code, "ST");
  EXPECT_EQ(TX_VALID_TAX(&closed, 0, 0, 0), 0);
  EXPECT_EQ(TXM_NUM(file_, 2, 2, 1), xio_num(file_, 2, 2, "GROUP"));
}

TEST_F(Tax, TheGroupBufferHoldsEachTaxWithItsRate) {
  ASSERT_EQ(ValidGroup("TOWN"), TX_VALID | TX_FOUND);
  txTaxGroup group;
  // The call takes no group code, so it works on the record the validation left in the buffer.
  // Filling the memory with 0xAB first exposes any byte the call fails to set; memory that
  // happened to be zero would pass as an empty level.
  std::memset(group.bytes, 0xAB, sizeof group.bytes);
  TX_GET_TAX_GROUP(file_, &group);
  EXPECT_STREQ(tx_group_id(group), "TOWN");
  EXPECT_EQ(tx_group_compound(group), 1);
  EXPECT_STREQ(tx_level_tax(group, 0), "ST");
  EXPECT_EQ(tx_level_rate(group, 0), 50000);
  EXPECT_EQ(tx_level_retainage(group, 0), 1);
  EXPECT_STREQ(tx_level_tax(group, 1), "CITY");
  EXPECT_EQ(tx_level_rate(group, 1), 20000);
  EXPECT_EQ(tx_level_retainage(group, 1), 0);
  EXPECT_STREQ(tx_level_tax(group, 2), "GONE");  // a tax id without its record: no rate
  EXPECT_EQ(tx_level_rate(group, 2), 0);
  // The fixture fills levels 0 to 2, from GTAX1 to GTAX3; the levels above must be cleared to
  // empty strings.
  for (int level = 3; level < TX_LEVELS; ++level) EXPECT_STREQ(tx_level_tax(group, level), "");
  EXPECT_EQ(Text(file_, 2, "GROUP"), "TOWN");  // the group's record is left in its buffer
}

TEST_F(Tax, TheGroupListPutsTheChoiceIntoTheField) {
  FieldWindow(3001, "Entry", 37, XW_ALPHA, 6);
  x_value_def value{};
  // No group is called F. EXEMPT sorts before it and TOWN after it, so the list is expected to
  // open on TOWN, the next group in order.
  x_set_alpha(value, "F");
  // Neither a choice nor a cancel is assumed: -1 remains if the command never runs.
  short chosen = -1;
  ui::SetCommandHandler([&](short) {
    chosen = TX_LIST_TAX_GROUPS(3001, file_, &value, 37);
    return true;
  });
  Play("command 1\nexpect title \"Tax Groups\"\nexpect field 1 \"TOWN    Town  \"\nbutton OK\nexpect field 37 \"TOWN\"\n");
  EXPECT_EQ(chosen, 1);
  EXPECT_STREQ(value.alpha, "TOWN");
}

TEST_F(Tax, TheSetUpWindowAddsChangesAndDeletesTaxes) {
  HandleSetupCommands();
  // One window serves three taxes in turn, since saving and deleting leave it open. The refused
  // rate of 200 keeps the new record's other entries, so typing 0.1 is enough to save it. Codes
  // typed in lower case find ST and OLD.
  Play(R"(command 4009
expect title "Setup Tax Rates"
type TAX "st"
key Tab
expect field TDESC "State"
expect field TRATE "5.0000"
expect field TCACCT "01-2200"
type TRATE "6.25"
button Save
expect status "ST saved."
type TAX "NEW"
key Tab
expect status "Adding NEW."
type TDESC "New tax"
type TCACCT "01-2300"
type TRATE "200"
button Save
expect message 111
answer OK
type TRATE "0.1"
button Save
type TAX "old"
key Tab
button Delete
expect message 112
answer Yes
button Close
expect window none
)");
  // Each validation reads the record from the file into the buffer again, so it must come before
  // the Number and Text calls that check it. The rate typed as 6.25 is stored as 6.25 x 10000 =
  // 62500.
  txRequest check{3001, file_, "ST"};
  ASSERT_EQ(TX_VALID_TAX(&check, 0, 0, 0), TX_VALID | TX_FOUND);
  EXPECT_EQ(Number(file_, 1, "TRATE"), 62500);
  EXPECT_EQ(Text(file_, 1, "TCACCT"), "012200");  // the rest of the record is kept
  std::snprintf(check.code, sizeof check.code, "NEW");
  ASSERT_EQ(TX_VALID_TAX(&check, 0, 0, 0), TX_VALID | TX_FOUND);
  EXPECT_EQ(Text(file_, 1, "TDESC"), "New tax");
  EXPECT_EQ(Number(file_, 1, "TRATE"), 1000) << "0.1 percent typed";
  EXPECT_EQ(Text(file_, 1, "TCACCT"), "012300") << "an account typed through its mask is stored unformatted";
  std::snprintf(check.code, sizeof check.code, "OLD");
  EXPECT_EQ(TX_VALID_TAX(&check, 0, 0, 0), TX_NOT_FOUND);
}

// Each field of a set-up window is labelled with its record field's whole description.
TEST_F(Tax, TheSetUpWindowsLabelEachFieldWhole) {
  HandleSetupCommands();
  for (const auto& [command, type] : {std::pair{"4009", 1}, std::pair{"4010", 2}}) {
    SCOPED_TRACE(command);
    ui::Script user("test", std::string("command ") + command + "\nexpect labels whole\nbutton Close\n");
    // The check runs inside the script because the labels exist just while the window is open. An
    // empty answer means the assertion holds; other text is the reason it fails.
    user.AddAssertion("labels", [this, type](const std::vector<std::string>&) -> std::string {
      const ui::Window* window = ui::FindWindow(ui::InputWindow());
      xio_rec_def record{};
      if (!window || xio_get_rec_def(file_, static_cast<short>(type), &record) != XIO_OK) return "no set-up window";
      std::string cut;
      // Window fields are numbered from 1 in the order of the record's fields, so record field
      // first_field + n is compared with window field n + 1. A missing field counts as cut, and
      // the loop goes on so that one failure names them all.
      for (short n = 0; n < record.fields; ++n) {
        xio_fld_def def{};
        xio_get_fld_def(file_, static_cast<short>(record.first_field + n), &def);
        const ui::Field* field = window->FindField(static_cast<short>(n + 1));
        if (!field || def.description != std::string(field->def.label)) cut += std::string(" ") + def.description;
      }
      return cut.empty() ? "" : "labels cut:" + cut;
    });
    // Play makes its own script and could not take the added assertion, so its steps are done by
    // hand here. The input must be detached before user goes out of scope, or the model would keep
    // a pointer to a destroyed script.
    ui::SetBackground(false);
    ui::SetInput(&user);
    ui::Run();
    ui::SetInput(nullptr);
    ui::SetBackground(true);
    EXPECT_TRUE(user.Finished());
  }
}

TEST_F(Tax, WhatAFieldCannotHoldIsRefusedWithItsReasonAndNothingIsWritten) {
  HandleSetupCommands();
  const struct {
    const char* name;
    const char* steps;  // in the open window
    const char* message;
  } cases[] = {
      {"rate beyond the field", "type TAX \"NEW\"\nkey Tab\ntype TRATE \"12345678901234567890\"\nbutton Save\n",
       "The record was not saved: The rate must lie between 0 and 100 percent."},
      {"account beyond its format", "type TAX \"NEW\"\nkey Tab\ntype TCACCT \"01-22A\"\nbutton Save\n",
       "The record was not saved: Credit account: 0122A does not fit the code's format."},
      {"blank tax code", "type TAX \"   \"\nkey Tab\ntype TDESC \"Blank\"\nbutton Save\n", "Enter the code first."},
      {"description not UTF-8", "type TAX \"ST\"\nkey Tab\ntype TDESC \"Caf\xE9\"\nbutton Save\n",
       "The record was not saved: Description holds text that is not valid UTF-8."},
      {"code not UTF-8", "type TAX \"\xFF\xFE\"\nkey Tab\nbutton Save\n",
       "The record was not saved: Tax ID holds text that is not valid UTF-8."},
      {"tax of a group deleted", "type TAX \"city\"\nkey Tab\nbutton Delete\n",
       "Tax CITY is used by tax group TOWN: it cannot be deleted."},
      {"blank group code", "command 4010\ntype GROUP \" \"\nbutton Save\n", "Enter the code first."},
      {"group description not UTF-8", "command 4010\ntype GROUP \"TOWN\"\nkey Tab\ntype GDESC \"\xC3\"\nbutton Save\n",
       "The record was not saved: Description holds text that is not valid UTF-8."},
  };
  // Taken once before the first case: as no case may write anything, the same text serves for all
  // of them.
  const std::string records = Records();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Steps that begin with command 4010 open the group window themselves; the others get command
    // 4009 put in front.
    const bool group = std::string_view(c.steps).starts_with("command 4010");
    // Play throws when an expectation in the script fails; catching that here lets the remaining
    // cases run. Closing after the refusal must leave no window and no further question.
    EXPECT_NO_THROW(Play(std::string(group ? "" : "command 4009\n") + c.steps + "expect message \"" + c.message +
                         "\"\nanswer OK\nbutton Close\nexpect window none\n"));
    EXPECT_EQ(Records(), records);
  }
}

TEST_F(Tax, ARatePreciserThanItsFieldIsRefusedWhereItIsTyped) {
  const std::string records = Records();
  // Both rates have five decimal places where the field holds four: 0.00005 percent would be half
  // of the smallest stored unit.
  for (const char* rate : {"0.00005", "12.34567"}) {
    SCOPED_TRACE(rate);
    // Set again on each turn, because ui::Reset at the end of the loop drops the handler.
    HandleSetupCommands();
    try {
      Play(std::string("command 4009\ntype TAX \"ST\"\nkey Tab\ntype TRATE \"") + rate + "\"\nbutton Save\n");
      // Reached when Play returns without throwing. The refusal is expected at the type step, so
      // the script never gets as far as Save.
      ADD_FAILURE() << "the rate was taken";
    } catch (const ui::input_error& refused) {
      EXPECT_THAT(refused.what(), ::testing::HasSubstr(std::string("\"") + rate + "\" has more than 4 decimal places"));
    }
    ui::Reset();  // the window the refused typing left open, and the command handler
    EXPECT_EQ(Records(), records);
  }
}

}  // namespace
}  // namespace suitetest
