// The lists of the sibling modules called through the module's bindings: each export gets its
// arguments as the library reads and writes them, and the code picked comes back in the value
// and in the field of the window the list was asked from.
#include <cstdio>
#include <functional>
#include <string>

#include "platform/ui/window.h"
#include "tests/app/ledger/ledger_company.h"

namespace ledgertest {
namespace {

// The lists asked here find at least two lines to offer, so a pick can be told from a list that
// returns its first line. One account has kind 32 and two have kind 64, so the revenue list is
// expected to show two lines of the three. The contacts split two to C100 and one to C200, which
// keeps the by-customer list at two lines while the full one has three.
constexpr const char* kCompany = R"({
  "files": [
    {"module": "GL", "code": "GLM", "records": {"1": [
      {"AACCT": "1200", "ATITLE": "Receivables", "AKIND": 32, "ASTATUS": 1},
      {"AACCT": "4000", "ATITLE": "Revenue", "AKIND": 64, "ASTATUS": 1},
      {"AACCT": "4100", "ATITLE": "Materials", "AKIND": 64, "ASTATUS": 1}]}},
    {"module": "JC", "code": "JCM", "headers": {"2": {"CCATUSE": 1, "CEXTRA": 2}}, "records": {
      "1": [{"JOB": "J100", "JDESC": "Offices", "JSTATUS": 1, "JBILLVL": 1},
            {"JOB": "J200", "JDESC": "Kitchen", "JSTATUS": 1, "JBILLVL": 1}],
      "2": [{"EJOB": "J100", "EXTRA": "CO1", "EDESC": "Lobby", "ESTATUS": 1},
            {"EJOB": "J100", "EXTRA": "CO2", "EDESC": "Parking", "ESTATUS": 1}],
      "3": [{"PJOB": "J100", "PEXTRA": "", "PHASE": "100", "PDESC": "Site work", "PSTATUS": 1, "PLEVEL": 1},
            {"PJOB": "J100", "PEXTRA": "", "PHASE": "200", "PDESC": "Framing", "PSTATUS": 1, "PLEVEL": 1}],
      "4": [{"GJOB": "J100", "GEXTRA": "", "GPHASE": "100", "CAT": "L", "GDESC": "Labor"},
            {"GJOB": "J100", "GEXTRA": "", "GPHASE": "100", "CAT": "M", "GDESC": "Material"}]}},
    {"module": "TX", "code": "TXM", "records": {"2": [
      {"GROUP": "CITY", "GDESC": "City"}, {"GROUP": "TOWN", "GDESC": "Town"}]}}],
  "customers": [{"CUST": "C100", "CNAME": "Active Builders", "CSTATUS": 1},
                {"CUST": "C200", "CNAME": "Brick Works", "CSTATUS": 1}],
  "contacts": [{"COCONT": "ABROWN", "CONAME": "Al Brown", "COCUST": "C100"},
               {"COCONT": "JSMITH", "CONAME": "Jane Smith", "COCUST": "C100"},
               {"COCONT": "ZLEE", "CONAME": "Zoe Lee", "COCUST": "C200"}]})";

constexpr short kField = 1;

class Lists : public LedgerCompany {
 protected:
  // The order matters: Build opens the company and the master file, the sibling modules are bound
  // next, and their file openers are called after that because they go through those bindings.
  void SetUp() override {
    LedgerCompany::SetUp();
    Build(kCompany);
    ASSERT_EQ(ar_load_gl_module("AR", "GL", ""), 1);
    ASSERT_EQ(ar_load_jc_module("AR", "JC", ""), 1);
    ASSERT_EQ(ar_load_tx_module("AR", "TX", ""), 1);
    standard_ = Open(AR_OPEN_STANDARD_FILE);
    gl_ = Open(GL_OPEN_MASTER_FILE);
    tx_ = Open(TX_OPEN_MASTER_FILE);
    // The phase and category lists take this whole context, while the job and extra lists take
    // just its file number, so one opened file serves the four of them.
    arFileOpenRequest request{};
    jc_.command_id = 3101;
    jc_.master_file = ar_opened_file(JC_OPEN_MASTER_FILE(&request, 0), request);
    ASSERT_GT(jc_.master_file, 0);
    window_ = FieldWindow(3101, "Entry", kField, XW_ALPHA, 25);
  }

  // Reads back what the field displays, which can differ from the stored code: account 4100 is
  // stored as 4100 and shown as 41-00.
  std::string Shown() const {
    x_value_def shown{};
    xw_get_field(window_, kField, &shown);
    return shown.alpha;
  }

  short standard_ = 0, gl_ = 0, tx_ = 0, window_ = 0;
  arJcUpdateContext jc_{};
};

// The table is built once, and its rows refer to text and value by address. The loop refills both
// before a row runs, so a row sees its own start code and its result is read from the same storage
// after the call.
TEST_F(Lists, EachListPutsThePickedCodeIntoTheValueAndTheField) {
  // The AR lists write the code as text; the other modules' lists into a value.
  char text[AR_DOCUMENT_LEN];
  x_value_def value;
  const struct {
    const char* list;
    std::function<short()> call;
    const char* result;           // text or value.alpha
    const char* start;            // the code in text or value before: the list opens on it
    const char* user;             // after the list opened
    const char* picked;           // the code as stored
    // Null means the field shows the code as stored; the account row is the one that sets it.
    const char* shown = nullptr;  // in the field's format, when it has one
  } cases[] = {
      {"AR_LIST_CUSTOMERS", [&] { return AR_LIST_CUSTOMERS(3101, master_, text, kField, 0); },
       text, "C2", "expect lines 1 2\n", "C200"},
      {"AR_LIST_CONTACTS", [&] { return AR_LIST_CONTACTS(3101, standard_, text, kField, 0); },
       text, "ZL", "expect lines 1 3\n", "ZLEE"},
      {"AR_LIST_CONTACTS_BY_CUSTOMER",
       [&] { return AR_LIST_CONTACTS_BY_CUSTOMER(3101, standard_, "C100", text, kField, 0); },
       text, "", "expect lines 1 2\nselect 1 2\n", "JSMITH"},
      {"AR_LIST_CONTACTS_BY_TYPE", [&] { return AR_LIST_CONTACTS_BY_TYPE(3101, standard_, "C200", text, kField, 0); },
       text, "", "expect lines 1 3\n", "ZLEE"},  // opens on the customer's first contact
      {"GL_LIST_ACCOUNTS", [&] { return GL_LIST_ACCOUNTS(3101, gl_, &value, kField, GL_KIND_REVENUE, 0); },
       value.alpha, "41", "expect lines 1 2\n", "4100", "41-00"},
      {"JC_LIST_JOBS", [&] { return JC_LIST_JOBS(3101, jc_.master_file, &value, kField, 0); },
       value.alpha, "", "expect lines 1 2\nselect 1 2\n", "J200"},
      {"JC_LIST_EXTRAS", [&] { return JC_LIST_EXTRAS(3101, jc_.master_file, "J100", &value, kField); },
       value.alpha, "CO2", "expect lines 1 2\n", "CO2"},
      {"JC_LIST_PHASES", [&] { return JC_LIST_PHASES(&jc_, "J100", "", &value, kField, JC_CODES_ANY); },
       value.alpha, "", "expect lines 1 2\nselect 1 2\n", "200"},
      {"JC_LIST_CATEGORIES", [&] { return JC_LIST_CATEGORIES(&jc_, "J100", "", "100", &value, kField, 0); },
       value.alpha, "", "expect lines 1 2\nselect 1 2\n", "M"},
      {"TX_LIST_TAX_GROUPS", [&] { return TX_LIST_TAX_GROUPS(3101, tx_, &value, kField); },
       value.alpha, "T", "expect lines 1 2\n", "TOWN"},
  };
  // One window serves the whole loop and its field is not cleared between rows. Neighbouring rows
  // pick different codes, so a list that leaves the field alone fails on the previous row's code.
  // Keep that when adding or moving rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    // Both holders get the start code because a row uses one or the other. Clearing value first
    // drops what the previous list left in it.
    std::snprintf(text, sizeof text, "%s", c.start);
    x_clear_value(value);
    x_set_alpha(value, c.start);
    // Starts at a value the check rejects, so a call that never ran cannot pass for a pick.
    short answer = -1;
    Play(std::string("command 1\n") + c.user + "button OK\n", [&] { answer = c.call(); });
    EXPECT_EQ(answer, 1);
    EXPECT_STREQ(c.result, c.picked);
    EXPECT_EQ(Shown(), c.shown ? c.shown : c.picked);
  }
}

}  // namespace
}  // namespace ledgertest
