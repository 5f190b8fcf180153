// The general-ledger account helper against the real general ledger: default accounts, prefixes,
// the ledger's prefix formats, and the period checks with their warnings, questions and
// edit-list lines.
#include <gmock/gmock.h>

#include <cstring>
#include <vector>

#include "app/gl_account_helper.h"
#include "platform/print/print_file.h"
#include "platform/text/format.h"
#include "tests/app/ledger/ledger_company.h"
#include "tests/support/text.h"

namespace ledgertest {
namespace {

using ::testing::ElementsAre;

constexpr const char* kCompany = R"({
  "control": {"formats": [{"code": 9, "mask": "9-9-9-9999", "prefix_sections": 3}]},
  "files": [{"module": "GL", "code": "GLM",
    "headers": {"2": {"GLCURYR": 2024, "GLCLSPST": 1, "GLPFXTYP": 1}},
    "records": {
      "1": [{"AACCT": "1-2-3-1200", "ATITLE": "Receivables", "AKIND": 32, "ASTATUS": 1},
            {"AACCT": "1-0-0-4000", "ATITLE": "Revenue", "AKIND": 64, "ASTATUS": 1}],
      "7": [{"FYEAR": 2023, "FPERIOD": 12, "FSTART": "2023-12-01", "FEND": "2023-12-31", "FSTATUS": 2},
            {"FYEAR": 2024, "FPERIOD": 1, "FSTART": "2024-01-01", "FEND": "2024-01-31", "FSTATUS": 2},
            {"FYEAR": 2024, "FPERIOD": 2, "FSTART": "2024-02-01", "FEND": "2024-02-29", "FSTATUS": 1},
            {"FYEAR": 2024, "FPERIOD": 3, "FSTART": "2024-03-01", "FEND": "2024-03-31", "FSTATUS": 1},
            {"FYEAR": 2024, "FPERIOD": 4, "FSTART": "2024-04-01", "FEND": "2024-04-30", "FSTATUS": 3},
            {"FYEAR": 2025, "FPERIOD": 1, "FSTART": "2025-01-01", "FEND": "2025-01-31", "FSTATUS": 3}]}}],
  "settings": {"SYED": "2024-12-31", "SDEFPRE": "100", "SARACT": "1-2-3-1200", "SRRACT": "1-2-3-1250",
               "STBACT": "1-0-0-4000", "SMATACT": "1-0-0-4100", "SFRMACT": "1-9-9-1900"}})";

class GlHelper : public LedgerCompany {
 protected:
  void SetUp() override {
    LedgerCompany::SetUp();
    Build(kCompany);
    ASSERT_EQ(zp_open_print_file(&edit_list_), 0);
    ASSERT_EQ(ar_load_gl_module("AR", "GL", ""), 1);
    gl_.command_id = 3101;
    gl_.master_file = Open(GL_OPEN_MASTER_FILE);
    context_.command_id = 3101;
    context_.master_file = master_;
    testsupport::put_text(node_.ACUST, "ACME");
    testsupport::put_text(node_.AINV, "1001");
    node_.ATYPE = AR_ACTIVITY_INVOICE;
    context_.current = &node_;
  }
  // A field of the ledger's header 2.
  void Ledger(const char* name, double value) {
    ASSERT_EQ(xio_rd_header(gl_.master_file, 2, 1), 0);
    x_value_def v{};
    v.number = value;
    ASSERT_EQ(xio_put_field(gl_.master_file, 0, xio_num(gl_.master_file, 1, 2, name), &v), 0);
    ASSERT_EQ(xio_wr_header(gl_.master_file, 2), 0);
  }

  arActivityInfo context_{};
  arActivityNode node_{};
  arGlUpdateContext gl_{};
  // The task's print file 202.
  zp_print_file_def edit_list_{2, 3101, ZP_ADDITIONAL_INFORMATION, 132, 0};
  std::vector<std::string> Lines() const { return zp_get_lines(edit_list_.handle); }
  void TearDown() override {
    zp_cls_print_file(edit_list_.handle);
    LedgerCompany::TearDown();
  }
};

TEST_F(GlHelper, DefaultAccountsComeFromTheSettings) {
  const arGLAccountHelper helper(&context_, &gl_, 0);
  const struct {
    short index;
    const char* account;
    short kind;
  } cases[] = {
      {0, "1231200", 32}, {1, "1231250", 32},
      {4, "", 4},                                 // no settings field
      {5, "1004000", 64}, {6, "1004000", 64},     // labor: empty, so the billing revenue account
      {7, "1004100", 64}, {13, "1004000", 68},    // deductions fall back too
      {16, "", 4},                                // write-off: no fallback
      {29, "1991900", 260},
  };
  for (const auto& c : cases) {
    arAccountText account;
    short kind = 0;
    helper.GetDefaultAccount(c.index, "", true, account, &kind);
    EXPECT_STREQ(account, c.account) << c.index;
    EXPECT_EQ(kind, c.kind) << c.index;
  }
  arAccountText out;
  helper.GetDefaultAccountWithDefaultPrefix(0, out, nullptr);
  EXPECT_STREQ(out, "1001200");
  helper.GetDefaultAccount(0, "2-3-4-9999", false, out, nullptr);  // cut to its prefix part
  EXPECT_STREQ(out, "2341200");
  helper.GetDefaultAccount(4, "234", true, out, nullptr);
  EXPECT_STREQ(out, "");
  helper.BuildAccount("", true, "1-2-3-5000", 0, out, nullptr);
  EXPECT_STREQ(out, "1235000");
  helper.BuildAccount("200", true, "", 6, out, nullptr);
  EXPECT_STREQ(out, "2004000");
  helper.ChoosePrefix3(nullptr, "", "777", out);
  EXPECT_STREQ(out, "777");
  helper.ChoosePrefix2("", nullptr, out);
  EXPECT_STREQ(out, "100");

  // Settings that cannot be read leave every default empty.
  arActivityInfo none{};
  const arGLAccountHelper without(&none, nullptr, 0);
  without.GetDefaultAccount(0, "", true, out, nullptr);
  EXPECT_STREQ(out, "");
  without.GetDefaultPrefix(out);
  EXPECT_STREQ(out, "");
}

TEST_F(GlHelper, PrefixesAreAppliedAndAccountsNormalizedOverThePrefixFormats) {
  arGLAccountHelper helper(&context_, &gl_, 0);
  const arGLAccountHelper plain(&context_, nullptr, 0);  // no general ledger: parts joined
  arAccountText out;
  for (const arGLAccountHelper* h : {static_cast<const arGLAccountHelper*>(&helper), &plain}) {
    h->ApplyPrefix("456", true, "1-2-3-1200", out);
    EXPECT_STREQ(out, "4561200");
    h->ApplyPrefix("", true, "1-2-3-1200", out);
    EXPECT_STREQ(out, "1231200");
  }

  const struct {
    short type;
    const char* account;
    const char* normalized;
  } cases[] = {
      {1, "1-2-3-1200", "1001200"}, {2, "1-2-3-1200", "1201200"}, {3, "1-2-3-1200", "1231200"},
      {4, "1-2-3-1200", "1231200"},  // another type leaves the prefix alone
      {2, "1-2-3-1200", "1201200"},
      {1, "9-8-7-1234", "9801234"},  // not in the chart: the type of the account known last
  };
  for (const auto& c : cases) {
    Ledger("GLPFXTYP", c.type);
    arAccountText account;
    std::snprintf(account, sizeof account, "%s", c.account);
    helper.NormalizeAccount(account);
    EXPECT_STREQ(account, c.normalized) << c.type << " " << c.account;
  }
  arGLAccountHelper no_ledger(&context_, nullptr, 0);
  arAccountText account = "1-2-3-1200";
  no_ledger.NormalizeAccount(account);
  EXPECT_STREQ(account, "1-2-3-1200");
}

// A prefix and a base account make one account, stored unformatted, under formats with and
// without a prefix part and with prefixes of every length; the ledger's account builder and the
// joining without a ledger agree. A base account is a base part alone or a whole account.
TEST_F(GlHelper, PrefixAndBaseMakeOneUnformattedAccountUnderEveryFormat) {
  const arGLAccountHelper helper(&context_, &gl_, 0);
  const arGLAccountHelper plain(&context_, nullptr, 0);
  const struct {
    const char* mask;
    short prefix_sections;
    const char* prefix;
    bool whole;
    const char* base;
    const char* account;
  } cases[] = {
      // No prefix part: a prefix has nowhere to go; the account is stored unformatted.
      {"9999-99", 0, "", true, "4000-00", "400000"},
      {"9999-99", 0, "01", true, "4000-00", "400000"},
      {"9999-99", 0, "01", true, "400000", "400000"},
      // One prefix section of two: the settings keep base parts ("4000").
      {"99-9999", 1, "", true, "4000", "4000"},
      {"99-9999", 1, "01", true, "4000", "014000"},
      {"99-9999", 1, "01", true, "02-4000", "014000"},
      {"99-9999", 1, "01", true, "024000", "014000"},
      {"99-9999", 1, "01-", true, "4000", "014000"},
      {"99-9999", 1, "03-1200", false, "4000", "034000"},  // cut to its prefix part
      {"99-9999", 1, "1", true, "4000", "14000"},           // too short: joined, not an account
      {"99-9999", 1, "012", true, "4000", "0124000"},       // too long: joined, not an account
      // One prefix section of three: prefixes of one, two and three characters.
      {"999-99999", 1, "1", true, "45678", "145678"},
      {"999-99999", 1, "12", true, "45678", "1245678"},
      {"999-99999", 1, "123", true, "45678", "12345678"},
      {"999-99999", 1, "123", true, "999-45678", "12345678"},
      // Two and three prefix sections.
      {"99-99-9999", 2, "0102", true, "4000", "01024000"},
      {"99-99-9999", 2, "01-02", true, "99-99-4000", "01024000"},
      {"9-9-9-9999", 3, "123", true, "4000", "1234000"},
      {"9-9-9-9999", 3, "123", true, "1-0-0-4000", "1234000"},
      {"9-9-9-9999", 3, "12", true, "4000", "124000"},
      {"9-9-9-9999", 3, "", true, "1-0-0-4000", "1004000"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(xk_set_format({XK_GL_ACCOUNT, c.mask, c.prefix_sections}));
    for (const arGLAccountHelper* h : {&helper, &plain}) {
      arAccountText out;
      h->ApplyPrefix(c.prefix, c.whole, c.base, out);
      EXPECT_STREQ(out, c.account) << c.mask << " " << c.prefix << " + " << c.base << (h == &plain ? " joined" : "");
    }
  }
}

TEST_F(GlHelper, CheckGLDateAnswersForEachKindOfPeriod) {
  arGLAccountHelper helper(&context_, &gl_, edit_list_.handle);
  const char* account = "1-2-3-1200";
  short kind = 0, status = 0;
  std::string text;
  auto check = [&](x_date_type date, bool quiet = false) { return helper.CheckGLDate(account, date, quiet); };

  EXPECT_EQ(check(D(2024, 3, 10)), 1);
  helper.GetPeriodResult(&kind, &status, &text);
  EXPECT_EQ(kind, GL_PERIOD_PRESENT);
  EXPECT_EQ(status, GL_STATUS_OPEN);
  EXPECT_EQ(helper.CheckGLDate("", D(2023, 1, 1), false), 1) << "no account, nothing to check";

  // A date in no period is refused as invalid.
  EXPECT_EQ(check(D(2023, 6, 1)), 0);
  EXPECT_EQ(LastMessageId(), 10328);
  helper.GetPeriodResult(&kind, &status, &text);
  EXPECT_EQ(status, GL_STATUS_REFUSED);
  EXPECT_EQ(text, "The accounting date 06/01/2023 lies in no General Ledger accounting period.");
  // Quiet: no window, refused.
  EXPECT_EQ(check(D(2024, 1, 10), true), 0);
  EXPECT_EQ(check(D(2024, 4, 10), true), 0);
  EXPECT_TRUE(ui::OpenWindows().empty());

  // Closed: the user answers.
  short answer = -1;
  const auto closed = [&] { answer = check(D(2024, 1, 10)); };
  Play("command 1\nexpect window GLWARN/CLOSEGL\n"
       "expect value 1 \"Period 1 of fiscal year 2024 (01/01/2024 to 01/31/2024) is closed.\"\nkey n\n",
       closed);
  EXPECT_EQ(answer, 0);
  EXPECT_TRUE(Lines().empty());
  Play("command 1\nkey Y\nexpect window none\n", closed);
  EXPECT_EQ(answer, 1);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0],
            "Customer ACME  Invoice 1001  General-Ledger Account 1-2-3-1200  was posted to a closed General Ledger "
            "accounting period.");
  Play("command 1\nkey d\n", closed);
  EXPECT_EQ(answer, 1);
  ASSERT_EQ(Lines().size(), 3u);
  EXPECT_EQ(Lines()[2], "Closed GL accounting period warnings disabled.");
  EXPECT_EQ(check(D(2024, 1, 20)), 1) << "no longer asked";
  EXPECT_EQ(check(D(2024, 1, 20), true), 1) << "nor refused when quiet";
  EXPECT_EQ(Lines().size(), 3u);

  // Future: the buttons answer as the keys do.
  const auto future = [&] { answer = check(D(2024, 4, 10)); };
  Play("command 1\nexpect window GLWARN/FUTGLM\nexpect value 1 \"Posting to future General Ledger accounting "
       "period.\"\nbutton 1\n",
       future);
  EXPECT_EQ(answer, 0);
  Play("command 1\nbutton 4\n", future);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(Lines().back(), "Future GL accounting period warnings disabled.");
  EXPECT_EQ(check(D(2025, 1, 5)), 1);

  // The fiscal year's bounds.
  EXPECT_EQ(helper.CheckGLDateAndYear(account, D(2024, 2, 10), false), 1);
  EXPECT_EQ(helper.CheckGLDateAndYear(account, D(2025, 1, 5), false), 0);
  helper.GetPeriodResult(&kind, &status, &text);
  EXPECT_EQ(kind, GL_PERIOD_FUTURE);
  EXPECT_EQ(status, GL_STATUS_OPEN);
  EXPECT_EQ(helper.CheckGLDateAndYear(account, D(2023, 12, 15), false), 0);
  helper.GetPeriodResult(&kind, &status, &text);
  EXPECT_EQ(kind, GL_PERIOD_PRESENT);
  EXPECT_EQ(status, GL_STATUS_CLOSED);

  // A ledger that takes nothing in closed periods refuses them, warnings or not.
  Ledger("GLCLSPST", 0);
  EXPECT_EQ(check(D(2024, 1, 10)), 0);
  helper.GetPeriodResult(&kind, &status, &text);
  EXPECT_EQ(status, GL_STATUS_REFUSED);
  EXPECT_NE(text.find("does not accept entries in closed periods"), std::string::npos);
  EXPECT_EQ(helper.CheckGLDateAndYear(account, D(2023, 12, 15), true), 0);

  // The list checks one account per prefix, until one refuses.
  EXPECT_EQ(helper.ValidateAccountList({"", "1-2-3-1200", "1-2-3-4000", "1-0-0-4000"}, D(2024, 3, 1), true), 1);
  EXPECT_EQ(helper.ValidateAccountList({"1-2-3-1200"}, D(2023, 6, 1), true), 0);
}

TEST_F(GlHelper, TheClosedPeriodQuestionKeepsCancelsOrChangesTheDate) {
  arGLAccountHelper helper(&context_, &gl_, 0);
  x_date_type date = D(2024, 1, 10);
  short answer = -1;
  auto ask = [&](bool allowed) { return [&, allowed] { answer = helper.AskClosedPeriod(D(2024, 1, 31), &date, allowed); }; };

  Play("command 1\nexpect window GLWARN/CLSPER\nexpect value 3 \"01/31/2024\"\nexpect active 2\n"
       "expect state 4 output\nbutton OK\nexpect window none\n",
       ask(true));
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(date, D(2024, 1, 10));

  Play("command 1\nselect 2 2\nexpect state 4 enterable\ntype 4 \"02/05/2024\"\nbutton OK\n", ask(true));
  EXPECT_EQ(answer, 3);
  EXPECT_EQ(date, D(2024, 2, 5));

  // Without closed periods: a new date is needed, and one the settings take.
  Play("command 1\nexpect state 2 disabled\nexpect active 4\nbutton OK\nexpect message 10239\nanswer OK\n"
       "type 4 \"06/01/2026\"\nbutton OK\nexpect message 10088\nanswer OK\nexpect window GLWARN/CLSPER\n"
       "type 4 \"02/06/2024\"\nbutton OK\nexpect window none\n",
       ask(false));
  EXPECT_EQ(answer, 3);
  EXPECT_EQ(date, D(2024, 2, 6));

  Play("command 1\nbutton Cancel\n", ask(false));
  EXPECT_EQ(answer, 2);
  EXPECT_EQ(date, D(2024, 2, 6));
}

TEST_F(GlHelper, AQuestionNobodyCanAnswerFollowsTheLedgersRuleAndIsNoted) {
  arGLAccountHelper helper(&context_, &gl_, edit_list_.handle);
  const char* account = "1-2-3-1200";
  ui::SetBackground(true);  // a run without windows: nobody to answer

  // A future period: nothing in the ledger allows it without the user's consent.
  EXPECT_EQ(helper.CheckGLDate(account, D(2024, 4, 10), false), 0);
  EXPECT_THAT(Lines(), ElementsAre("Customer ACME  Invoice 1001  was refused: nobody could answer the General Ledger's "
                                   "question:",
                                   "Posting to future General Ledger accounting period."));
  // A closed period the ledger takes entries in goes on, noted: why, and where it went.
  EXPECT_EQ(helper.CheckGLDate(account, D(2024, 1, 10), false), 1);
  ASSERT_EQ(Lines().size(), 5u);
  EXPECT_NE(Lines()[2].find("was kept as the General Ledger allows"), std::string::npos);
  EXPECT_NE(Lines()[4].find("was posted to a closed General Ledger accounting period."), std::string::npos);

  // The closed-period question keeps the date only where the ledger allows closed periods; its
  // long question is noted whole, over lines of at most 100 characters.
  x_date_type date = D(2024, 1, 10);
  EXPECT_EQ(helper.AskClosedPeriod(D(2024, 1, 31), &date, true), 1);
  const size_t before = Lines().size();
  EXPECT_EQ(helper.AskClosedPeriod(D(2024, 1, 31), &date, false), 2);
  EXPECT_EQ(date, D(2024, 1, 10));
  ASSERT_EQ(Lines().size(), before + 3);
  EXPECT_NE(Lines()[before].find("was refused: nobody could answer"), std::string::npos);
  EXPECT_EQ(Lines()[before + 1] + " " + Lines()[before + 2],
            "The accounting date falls in a closed General Ledger accounting period (closed through 01/31/2024), and "
            "the General Ledger does not accept entries in closed periods.  Enter a new accounting date.");
  EXPECT_TRUE(ui::OpenWindows().empty());
}

TEST_F(GlHelper, WithoutTheGeneralLedgerEveryAccountAndDateIsAccepted) {
  // The module is not there: no objects, and its validation answers valid.
  ar_release_gl_module();
  arGLAccountHelper helper(&context_, &gl_, edit_list_.handle);
  EXPECT_TRUE(helper.ValidateAccount("9-9-9-9999", 1, 1));
  EXPECT_EQ(helper.CheckGLDate("1-2-3-1200", D(2023, 6, 1), false), 1);
  EXPECT_EQ(helper.CheckGLDateAndYear("1-2-3-1200", D(2030, 6, 1), false), 1);
  arAccountText out;
  helper.ApplyPrefix("4567", true, "1-2-3-1200", out);
  EXPECT_STREQ(out, "45671200");
  // The interface off: no update context.
  arGLAccountHelper off(&context_, nullptr, 0);
  EXPECT_TRUE(off.ValidateAccount("9-9-9-9999", 1, 1));
  EXPECT_EQ(off.CheckGLDate("1-2-3-1200", D(2023, 6, 1), false), 1);
  EXPECT_TRUE(ui::OpenWindows().empty());
}

}  // namespace
}  // namespace ledgertest
