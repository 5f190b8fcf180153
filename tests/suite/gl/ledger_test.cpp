// The general ledger through its exports and objects: accounts, journals, sections, the fiscal
// entity, the account builder, lists and the entries of an update.
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/modules/modules.h"
#include "platform/ui/window.h"
#include "suite/gl/gl.h"
#include "tests/platform/modules/slots.h"
#include "tests/support/company.h"
#include "tests/support/text.h"

namespace suitetest {
namespace {

// Tests the general ledger against a small company of six accounts and five fiscal periods.
// Exported functions check accounts, journals and sections, show the account list and run updates,
// while factories make the fiscal entity, account builder and lister. An update goes from
// initializing the context through posting and completing to terminating it, and the tests read
// the master file directly to see what was stored. Two details recur in the expected values:
// accounts are written with a hyphen but stored without it, and periods have status 1 when open, 2
// when closed and 3 when in the future.
constexpr const char* kLedger = R"({
  "control": {"formats": [{"code": 9, "mask": "99-9999", "prefix_sections": 1}]},
  "files": [{"module": "GL", "code": "GLM",
    "headers": {"2": {"GLNAME": "Test", "GLCURYR": 2024, "GLCLSPST": 0, "GLPFXTYP": 1}},
    "records": {
      "1": [{"AACCT": "01-1000", "ATITLE": "Cash", "AKIND": 128, "ASTATUS": 1},
            {"AACCT": "01-1200", "ATITLE": "Receivables", "AKIND": 32, "ASTATUS": 1},
            {"AACCT": "01-2200", "ATITLE": "Tax payable", "AKIND": 4, "ASTATUS": 1},
            {"AACCT": "01-4000", "ATITLE": "Revenue", "AKIND": 64, "ASTATUS": 1},
            {"AACCT": "01-4990", "ATITLE": "Old revenue", "AKIND": 64, "ASTATUS": 2},
            {"AACCT": "02-4000", "ATITLE": "Revenue, east", "AKIND": 64, "ASTATUS": 1}],
      "2": [{"JNUM": 1, "JTITLE": "Sales"}],
      "3": [{"PAPRFX": "01", "PADESC": "Main office"}],
      "6": [{"BSBASE": "4000", "BSTITLE": "Revenue"}],
      "7": [{"FYEAR": 2024, "FPERIOD": 1, "FSTART": "2024-01-01", "FEND": "2024-01-31", "FSTATUS": 2},
            {"FYEAR": 2024, "FPERIOD": 2, "FSTART": "2024-02-01", "FEND": "2024-02-29", "FSTATUS": 1},
            {"FYEAR": 2024, "FPERIOD": 3, "FSTART": "2024-03-01", "FEND": "2024-03-31", "FSTATUS": 1},
            {"FYEAR": 2024, "FPERIOD": 4, "FSTART": "2024-04-01", "FEND": "2024-04-30", "FSTATUS": 3},
            {"FYEAR": 2025, "FPERIOD": 1, "FSTART": "2025-01-01", "FEND": "2025-01-31", "FSTATUS": 3}]}}]})";

using testsupport::D;
using testsupport::put_text;

// Loads the module and opens the master file for each test. The file number is shared: the ledger
// works through it in the context, and the tests use it to inspect or change records themselves.
class Ledger : public testsupport::CompanyTest {
 protected:
  void SetUp() override {
    FixToday();
    Build(kLedger);
    ASSERT_EQ(zd_load_dll("GL", "", "AR", "GL", &module_), ZD_LOADED);
    arFileOpenRequest request{};
    // The module must be loaded before its export can open the file, and TearDown goes the other
    // way, closing files before the module is released.
    ASSERT_EQ(GL_OPEN_MASTER_FILE(&request, 0, 0), 0);
    file_ = request.file;
    context_.command_id = 3001;
    context_.master_file = file_;
    context_.create_entries = 1;
  }
  void TearDown() override {
    xio_close_all();
    zd_release_dll("GL", 4, &module_);
    CompanyTest::TearDown();
  }

  // Sets the wanted kinds in the shared context for one call and clears them again, so that a
  // later check is not restricted by them. The status starts at -1 to prove that the call really
  // writes 0.
  short Valid(const char* account, short kinds, short required = 0) {
    context_.account_kind = kinds;
    short status = -1;
    const short flags = GL_VALID_ACCOUNT(&context_, 0, 0, account, required, 0, &status);
    context_.account_kind = 0;
    EXPECT_EQ(status, 0);
    return flags;
  }

  // A closed period may be posted to, or not.
  void ClosedPostable(bool postable) {
    // The header is read first because the write stores the whole header. The year and the prefix
    // format beside the changed field are thus kept.
    ASSERT_EQ(xio_rd_header(file_, 2, 1), 0);
    x_value_def v{};
    v.number = postable;
    ASSERT_EQ(xio_put_field(file_, 0, xio_num(file_, 1, 2, "GLCLSPST"), &v), 0);
    ASSERT_EQ(xio_wr_header(file_, 2), 0);
  }

  // Counts the records of a type by walking through them, with 0 for an empty type. This moves the
  // file's position, so a test that wants a record afterwards must read the first one again.
  int Count(short type) {
    int n = 0;
    for (short s = xio_rd_first(file_, type, 0, 0); s == 0; s = xio_rd_next(file_, type, 0, 0)) ++n;
    return n;
  }

  // Asks a new object for an interface by module name and number. If the object refuses, it is
  // released here and null is returned; otherwise the caller holds the one reference and must
  // Release it.
  template <class Interface>
  Interface* Make(qvpoObject* (*factory)(), short number) {
    qvpoObject* object = factory();
    void* found = nullptr;
    if (!object->QueryInterface({"gl", number}, &found)) object->Release();  // names match in any case
    return static_cast<Interface*>(found);
  }

  void* module_ = nullptr;
  short file_ = 0;
  // Carries the file, the kinds wanted and the state of an update between calls.
  arGlUpdateContext context_{};
};

TEST_F(Ledger, AccountsAreValidatedByChartStatusAndKind) {
  // Kinds are bits, and one match is enough: 68 is 64 plus 4, so the revenue account of kind 64
  // passes, while the receivables account of kind 32 fails against 64. A failed check still
  // reports that the account was found. An empty account is valid unless one is required.
  const struct {
    const char* account;
    short kinds;
    short required;
    short flags;
  } cases[] = {
      {"01-1200", 0, 1, GL_VALID | GL_FOUND},
      {"011200", 32, 0, GL_VALID | GL_FOUND},  // typed unformatted
      {"01-4000", 68, 0, GL_VALID | GL_FOUND},
      {"01-1200", 64, 0, GL_FOUND | GL_WRONG_KIND},
      {"01-4990", 0, 0, GL_FOUND | GL_INACTIVE},
      {"01-9999", 0, 0, GL_NOT_FOUND},
      {"AB-CDEF", 0, 0, GL_NOT_FOUND},  // letters where the format wants digits
      {"01-12000", 0, 0, GL_NOT_FOUND},  // longer than the format
      {"", 0, 0, GL_VALID | GL_EMPTY},
      {"", 0, 1, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Valid(c.account, c.kinds, c.required), c.flags) << c.account << " " << c.kinds;

  // Shown when asked to report.
  EXPECT_EQ(GL_VALID_ACCOUNT(&context_, 0, 0, "01-9999", 1, 1, nullptr), GL_NOT_FOUND);
  // The call above passed a null status, which the function accepts.
  EXPECT_EQ(LastMessageId(), 101);
  EXPECT_EQ(ui::LastMessage()->text, "General-ledger account 01-9999 not found.");

  // Without a ledger file nothing is valid, and the status says why.
  arGlUpdateContext none{};
  // Starts at 0 here, so the error code below must come from the call.
  short status = 0;
  EXPECT_EQ(GL_VALID_ACCOUNT(&none, 0, 0, "01-1200", 1, 0, &status), 0);
  EXPECT_EQ(status, XIO_NOT_OPEN);
}

TEST_F(Ledger, JournalsSectionsAndFieldNumbers) {
  const short window = FieldWindow(3001, "Journal", 1, XW_NUMBER, 4);
  // Journal 1 exists and 7 does not. Zero counts as valid, as no journal was entered.
  for (const auto& [journal, answer] : {std::pair{1.0, GL_VALID}, {0.0, GL_VALID}, {7.0, GL_JOURNAL_INVALID}}) {
    x_value_def v{};
    v.number = journal;
    xw_put_field(window, 1, &v);
    EXPECT_EQ(GL_VALID_JOURNAL(&context_, window, 1, 0), answer) << journal;
  }

  // An existing section gives 9, an empty optional one 5 and an empty required one 0. Kind 8 is
  // neither prefix nor base, so even the existing text "01" is not found under it.
  const struct {
    short kind;
    const char* text;
    short required;
    short answer;
  } sections[] = {
      {XK_PREFIX, "01", 1, 9}, {XK_PREFIX, "03", 1, GL_NOT_FOUND}, {XK_PREFIX, "", 0, 5}, {XK_PREFIX, "", 1, 0},
      {XK_BASE, "4000", 0, 9}, {XK_BASE, "1234", 0, GL_NOT_FOUND}, {8, "01", 0, GL_NOT_FOUND},
  };
  for (const auto& s : sections)
    EXPECT_EQ(GL_VALID_SECTION(&context_, s.kind, 0, 0, s.text, s.required, nullptr), s.answer) << s.kind << s.text;

  // Turns a position within a record type into the file's field number, with 0 where there is no
  // such position. The second argument separates records from headers: type 2 means the journal
  // records with 2 and the ledger header with 1.
  EXPECT_EQ(GLM_NUM(file_, 2, 1, 1), xio_num(file_, 2, 1, "AACCT"));
  EXPECT_EQ(GLM_NUM(file_, 2, 2, 2), xio_num(file_, 2, 2, "JTITLE"));
  EXPECT_EQ(GLM_NUM(file_, 1, 2, 2), xio_num(file_, 1, 2, "GLCURYR"));
  EXPECT_EQ(GLM_NUM(file_, 2, 2, 3), 0);
  EXPECT_EQ(GLM_NUM(file_, 2, 1, 0), 0);
}

// Takes one entity through dates in closed, open, future and missing periods, once for each
// setting of the closed-period switch.
TEST_F(Ledger, TheFiscalEntityAnswersForEachKindOfPeriod) {
  glFiscalEntity* entity = Make<glFiscalEntity>(_gl_new_fiscal_entity, 2);
  ASSERT_NE(entity, nullptr);
  // An entity must be selected with an account before it is asked anything, and an empty account
  // is refused.
  EXPECT_FALSE(entity->Select(file_, "", 0));
  EXPECT_TRUE(entity->Select(file_, "01-1200", 0));
  EXPECT_EQ(entity->PrefixFormatType(), 1);

  struct Case {
    x_date_type date;
    bool found;
    short kind;
    short status;  // closed periods not postable
    short status_postable;
    const char* message;
  };
  // The setting changes the answer for January 2024 alone, from refused to closed. February 29
  // lies inside period 2, whereas February 30 is no date and finds no period. A future period has
  // its own kind, yet its status is open.
  const Case cases[] = {
      {D(2024, 1, 15), true, GL_PERIOD_PRESENT, GL_STATUS_REFUSED, GL_STATUS_CLOSED, "Period 1 of fiscal year 2024"},
      {D(2024, 2, 29), true, GL_PERIOD_PRESENT, GL_STATUS_OPEN, GL_STATUS_OPEN, ""},
      {D(2024, 4, 1), true, GL_PERIOD_FUTURE, GL_STATUS_OPEN, GL_STATUS_OPEN, "is a future period"},
      {D(2025, 1, 5), true, GL_PERIOD_FUTURE, GL_STATUS_OPEN, GL_STATUS_OPEN, "fiscal year 2025"},
      {D(2023, 6, 1), false, 0, 0, 0, ""},
      {D(2024, 2, 30), false, 0, 0, 0, ""},  // no such day
  };
  for (bool postable : {false, true}) {
    // The entity was selected before this change and is not selected again, so it must read the
    // header anew to give the right answer.
    ClosedPostable(postable);
    EXPECT_EQ(entity->ClosedPeriodsPostable(), postable);
    for (const Case& c : cases) {
      x_date_type period{};
      ASSERT_EQ(entity->FindPeriod(&c.date, &period), c.found) << xd_to_iso(c.date);
      if (!c.found) continue;
      char message[GL_MESSAGE_LEN];
      // FindPeriod hands back a date that stands for the period. It is the key for the number and
      // the kind, while the status is asked by number.
      const short number = entity->PeriodNumber(&period, 1, message);
      EXPECT_GT(number, 0);
      EXPECT_EQ(entity->PeriodKind(&period), c.kind) << xd_to_iso(c.date);
      EXPECT_EQ(entity->PeriodStatus(number), postable ? c.status_postable : c.status) << xd_to_iso(c.date);
      EXPECT_NE(std::string(message).find(c.message), std::string::npos) << message;
    }
  }
  // A number that belongs to no period is refused.
  EXPECT_EQ(entity->PeriodStatus(99), GL_STATUS_REFUSED);

  x_date_type first{}, last{};
  ASSERT_TRUE(entity->FirstDateOfYear(&first));
  ASSERT_TRUE(entity->LastDateOfYear(&last));
  EXPECT_EQ(first, D(2024, 1, 1));
  // The year ends with its last period on file. The fixture has four periods for 2024, so this is
  // April 30 and not December 31.
  EXPECT_EQ(last, D(2024, 4, 30));
  entity->Release();

  // An interface the object does not have is refused.
  qvpoObject* object = _gl_new_fiscal_entity();
  // Starts as a non-null value to show that a refused request clears the pointer. The object
  // itself remains the caller's to release.
  void* builder = reinterpret_cast<void*>(1);
  EXPECT_FALSE(object->QueryInterface({"GL", 4}, &builder));
  EXPECT_EQ(builder, nullptr);
  object->Release();
}

TEST(GeneralLedgerObjects, OperationsSitInTheSlotsCallersUse) {
  // Callers find these operations by position, and Release sits at 1 in the three interfaces
  // checked. Adding a virtual function ahead of a listed one would move it.
  EXPECT_EQ(qv_slot_of(&glFiscalEntity::Select), 0);
  EXPECT_EQ(qv_slot_of(&glFiscalEntity::Release), 1);
  EXPECT_EQ(qv_slot_of(&glFiscalEntity::FindPeriod), 2);
  EXPECT_EQ(qv_slot_of(&glFiscalEntity::PeriodKind), 8);
  EXPECT_EQ(qv_slot_of(&glFiscalEntity::PeriodNumber), 9);
  EXPECT_EQ(qv_slot_of(&glFiscalEntity::PrefixFormatType), 13);
  EXPECT_EQ(qv_slot_of(&glFiscalEntity::PeriodStatus), 14);
  EXPECT_EQ(qv_slot_of(&glFiscalEntity::ClosedPeriodsPostable), 18);
  EXPECT_EQ(qv_slot_of(&glFiscalEntity::FirstDateOfYear), 23);
  EXPECT_EQ(qv_slot_of(&glFiscalEntity::LastDateOfYear), 24);
  EXPECT_EQ(qv_slot_of(&glAccountBuilder::Release), 1);
  EXPECT_EQ(qv_slot_of(&glAccountBuilder::ApplyPrefix), 16);
  EXPECT_EQ(qv_slot_of(&glAccountLister::List), 0);
  EXPECT_EQ(qv_slot_of(&glAccountLister::Release), 1);
}

// Builds accounts by putting a prefix before the base part of another account. The result is
// unformatted, as the ledger stores it.
TEST_F(Ledger, TheAccountBuilderComposesPrefixAndBase) {
  glAccountBuilder* builder = Make<glAccountBuilder>(_gl_new_account_builder, 4);
  ASSERT_NE(builder, nullptr);
  char out[GL_TEXT_LEN];
  // The format has two prefix digits and four base digits, so "02" and the 4000 of "01-4000" make
  // "024000". If the prefix is marked as whole it must fit those two digits; "0203" does not, and
  // the output is left empty.
  const struct {
    const char* prefix;
    const char* base;
    short whole;
    bool composed;
    const char* account;
  } cases[] = {
      {"02", "01-4000", 1, true, "024000"},
      {"02-1234", "01-4000", 0, true, "024000"},  // not whole: cut to its prefix part
      {"", "01-4000", 1, true, "014000"},         // no prefix: the account as it is
      {"0203", "01-4000", 1, false, ""},          // longer than the prefix part
  };
  for (const auto& c : cases) {
    EXPECT_EQ(builder->ApplyPrefix(file_, c.prefix, c.base, c.whole, out), c.composed) << c.prefix;
    EXPECT_STREQ(out, c.account) << c.prefix;
  }

  // Now three sections form the prefix, six digits in all, so that the functions for single
  // sections have something to separate.
  ASSERT_TRUE(xk_set_format({XK_GL_ACCOUNT, "99-99-99-9999", 3}));
  const char* account = "01-02-03-4000";
  builder->FirstPrefixSection(account, out);
  EXPECT_STREQ(out, "01");
  builder->SecondPrefixSection(account, out);
  EXPECT_STREQ(out, "02");
  builder->ThirdPrefixSection(account, out);
  EXPECT_STREQ(out, "03");
  builder->JoinPrefix("01", "02", "03", out);
  EXPECT_STREQ(out, "010203");
  // The hyphens are dropped: 090807 takes the place of 010203 before 4000.
  EXPECT_TRUE(builder->ApplyPrefix(file_, "09-08-07", "01-02-03-4000", 1, out));
  EXPECT_STREQ(out, "0908074000");
  builder->Release();
}

TEST_F(Ledger, TheAccountListShowsTheActiveAccountsOfTheKindsAsked) {
  const short window = FieldWindow(3001, "Entry", 3, XW_ALPHA, 25);
  x_value_def value{};
  // Starts at a value that neither answer uses, so a handler that never ran would be noticed.
  short chosen = -1;
  ui::SetCommandHandler([&](short) {
    // The list waits for the user, so it is called inside the handler while the script selects.
    chosen = GL_LIST_ACCOUNTS(3001, file_, &value, 3, GL_KIND_REVENUE, 1);
    return true;
  });
  // Revenue accounts only, and not the inactive one.
  Play("command 1\nexpect title \"General-Ledger Accounts\"\nexpect lines 1 2\nselect 1 2\nbutton OK\n");
  EXPECT_EQ(chosen, 1);
  EXPECT_STREQ(value.alpha, "024000");
  x_value_def shown{};
  xw_get_field(window, 3, &shown);
  EXPECT_STREQ(shown.alpha, "02-4000");

  glAccountLister* lister = Make<glAccountLister>(_gl_new_account_lister, 15);
  ASSERT_NE(lister, nullptr);
  ui::SetCommandHandler([&](short) {
    // Kinds combine as bits: cash brings 01-1000 and receivables bring 01-1200, hence two lines.
    // The value may be null when the caller does not need it.
    chosen = lister->List(3001, file_, nullptr, 3, GL_KIND_CASH | GL_KIND_RECEIVABLE, 1);
    return true;
  });
  Play("command 1\nexpect lines 1 2\nbutton Cancel\n");
  EXPECT_EQ(chosen, 0);
  lister->Release();
}

// One entry of two lines: a debit and a credit.
struct Entry {
  arGlEntry entry{};
  arGlEntryLine lines[2]{};
  Entry(x_date_type date, const char* debit_account, double debit, const char* credit_account, double credit) {
    entry.journal = 1;
    entry.date = date;
    entry.basis = AR_BASIS_ACCRUAL;
    put_text(entry.application, "AR");
    put_text(entry.batch_id, "B1");
    entry.source = AR_SOURCE_INVOICES;
    put_text(lines[0].account, debit_account);
    lines[0].debit = debit;
    put_text(lines[1].account, credit_account);
    lines[1].credit = credit;
    put_text(lines[0].document, "1001");
    entry.line_count = 2;
    // The entry points at the lines inside this same object, so the object must outlive any copy
    // of the entry.
    entry.lines = lines;
  }
  // A copy's entry would still point at the lines of the original.
  Entry(const Entry&) = delete;
};

TEST_F(Ledger, AnUpdateWritesBalancedEntriesAndRecordsItsRun) {
  // Initializing sets ready, posting relies on it, and terminating clears it.
  ASSERT_EQ(GL_INIT_UPDATE(&context_), 1);
  EXPECT_EQ(context_.ready, 1);
  const Entry first(D(2024, 3, 1), "01-1200", 10000, "01-4000", 10000);
  const Entry second(D(2024, 4, 2), "01-1000", 2500, "011200", 2500);  // a future period takes entries
  // These are shallow copies whose lines remain in first and second, which stay alive until the
  // posting is done.
  const arGlEntry entries[] = {first.entry, second.entry};
  ASSERT_EQ(GL_POST_AR_ENTRIES(&context_, entries, 2), 0);
  EXPECT_EQ(GL_UPDATE(&context_), 1);
  GL_TERM_UPDATE(&context_);
  EXPECT_EQ(context_.ready, 0);

  EXPECT_EQ(Count(8), 2);
  ASSERT_EQ(Count(9), 4);
  // Counting left the position behind the last line, so the first is read again.
  ASSERT_EQ(xio_rd_first(file_, 9, 0, 0), 0);
  // The account was given as "01-1200" and is stored without its hyphen.
  EXPECT_EQ(Text(file_, 9, "LACCT"), "011200");
  EXPECT_EQ(Number(file_, 9, "LDEBIT"), 10000);
  EXPECT_EQ(Text(file_, 9, "LDOC"), "1001");
  ASSERT_EQ(xio_rd_first(file_, 10, 0, 0), 0);
  EXPECT_EQ(Number(file_, 10, "URUN"), 1);
  EXPECT_EQ(Number(file_, 10, "UENTRIES"), 2);
  // 10000 from the first entry and 2500 from the second. Credits come to the same sum, since each
  // entry balances.
  EXPECT_EQ(Number(file_, 10, "UDEBITS"), 12500);
  EXPECT_EQ(Number(file_, 10, "UCREDITS"), 12500);

  // Without entries to create the ledger takes part in nothing.
  arGlUpdateContext quiet = context_;
  quiet.create_entries = 0;
  EXPECT_EQ(GL_INIT_UPDATE(&quiet), 1);
  // Initialization succeeds with 1 while ready stays 0, so callers must not take the return value
  // as proof that an update is running.
  EXPECT_EQ(quiet.ready, 0);
  // A ledger that is not open stops the posting.
  arGlUpdateContext closed{};
  closed.create_entries = 1;
  // The context has no master file. The answer 2 stands apart from the 1 of a ledger that takes no
  // part.
  EXPECT_EQ(GL_INIT_UPDATE(&closed), 2);
  EXPECT_EQ(LastMessageId(), 112);
}

// Puts a good entry ahead of each bad one. No stored entry may remain, which shows that the good
// one is not kept when its companion is refused.
TEST_F(Ledger, EntriesTheLedgerCannotTakeAreRefusedWhole) {
  ASSERT_EQ(GL_INIT_UPDATE(&context_), 1);
  // Each row breaks one rule. The rows for message 117 have equal debit and credit, so apart from
  // NAN, which equals nothing, they balance and fail on the amount itself. 1e15 + 1 is held
  // exactly by a double, so it really is one beyond 1e15.
  const struct {
    x_date_type date;
    const char* debit;
    double debit_amount;
    const char* credit;
    double credit_amount;
    long message;
  } cases[] = {
      {D(2024, 3, 1), "01-1200", 10000, "01-4000", 9999, 113},   // does not balance
      {D(2024, 3, 1), "01-1200", 10000, "01-9999", 10000, 114},  // not in the chart
      {D(2024, 3, 1), "01-1200", 10000, "01-4990", 10000, 114},  // inactive
      {D(2023, 3, 1), "01-1200", 10000, "01-4000", 10000, 115},  // in no period
      {D(2024, 1, 9), "01-1200", 10000, "01-4000", 10000, 116},  // closed, not postable
      {D(2024, 3, 1), "01-1200", 100.5, "01-4000", 100.5, 117},  // not whole cents
      {D(2024, 3, 1), "01-1200", -100, "01-4000", -100, 117},    // negative
      {D(2024, 3, 1), "01-1200", NAN, "01-4000", NAN, 117},      // no number
      {D(2024, 3, 1), "01-1200", 1e15 + 1, "01-4000", 1e15 + 1, 117},  // beyond the range of amounts
  };
  const Entry good(D(2024, 3, 1), "01-1200", 500, "01-4000", 500);
  for (const auto& c : cases) {
    const Entry bad(c.date, c.debit, c.debit_amount, c.credit, c.credit_amount);
    const arGlEntry entries[] = {good.entry, bad.entry};
    EXPECT_NE(GL_POST_AR_ENTRIES(&context_, entries, 2), 0) << c.message;
    EXPECT_EQ(LastMessageId(), c.message);
    EXPECT_EQ(Count(8), 0) << c.message;
  }
  // More lines than the ledger numbers.
  Entry wide(D(2024, 3, 1), "01-1200", 0, "01-4000", 0);
  // One line more than the limit, with amounts of zero so that the balance cannot be the cause.
  // The vector must live until the posting returns, as the entry merely points to it.
  const std::vector<arGlEntryLine> lines(AR_GL_MAX_ENTRY_LINES + 1, wide.lines[0]);
  wide.entry.line_count = static_cast<int>(lines.size());
  wide.entry.lines = lines.data();
  EXPECT_EQ(GL_POST_AR_ENTRIES(&context_, &wide.entry, 1), XIO_BAD_VALUE);
  EXPECT_EQ(LastMessageId(), 119);
  EXPECT_EQ(Count(8), 0);
  GL_TERM_UPDATE(&context_);
  const arGlEntry entries[] = {good.entry};
  // The entry was good, so the refusal comes from the terminated update alone.
  EXPECT_EQ(GL_POST_AR_ENTRIES(&context_, entries, 1), XIO_NOT_OPEN);  // no update started
  EXPECT_EQ(LastMessageId(), 118);
  EXPECT_EQ(Count(8), 0);
}

}  // namespace
}  // namespace suitetest
