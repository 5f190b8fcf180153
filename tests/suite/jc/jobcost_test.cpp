// Job cost through its exports, its object and the objects of its factories.
#include <cstring>

#include "platform/modules/com.h"
#include "platform/modules/modules.h"
#include "platform/ui/window.h"
#include "suite/jc/jc.h"
#include "tests/platform/modules/slots.h"
#include "tests/support/company.h"
#include "tests/support/text.h"

namespace suitetest {
namespace {

// The tests build a small company from the JSON below, load the JC module and open its master
// file, whose number reaches the exports directly or through context_. They then call the module
// in three ways: its JC_ exports, an object queried for three interfaces, and objects made by
// factory functions. Results come back as flags, rewritten text, the last message shown or stored
// records. Setup must come in that order, and context_ keeps its codes from one call to the next
// within a test.
constexpr const char* kJobCost = R"({
  "files": [{"module": "JC", "code": "JCM",
    "headers": {"2": {"CTITLE": "Test", "CCOSTACT": "01-5000", "CCATUSE": 1, "CEXTRA": 2}},
    "records": {
      "1": [{"JOB": "J100", "JDESC": "Offices", "JSTATUS": 1, "JBILLVL": 1, "JGLPRE": "02", "JTXGR": "NH",
             "JREVACT": "01-4000", "JRETPCT": 10000, "JFCXMPT": 0, "JFCRT": 2, "JFCPERC": 15000, "JFCFLAT": 2500},
            {"JOB": "J200", "JDESC": "Kitchen", "JSTATUS": 1, "JBILLVL": 2, "JCNTRT": "C1"},
            {"JOB": "J300", "JDESC": "Shed", "JSTATUS": 2},
            {"JOB": "J900", "JDESC": "Warehouse", "JSTATUS": 3}],
      "2": [{"EJOB": "J100", "EXTRA": "CO1", "EDESC": "Lobby", "ESTATUS": 1, "EFCRT": 3, "EFCFLAT": 1000},
            {"EJOB": "J100", "EXTRA": "CO2", "EDESC": "Parking", "ESTATUS": 2}],
      "3": [{"PJOB": "J100", "PEXTRA": "", "PHASE": "0100-10", "PDESC": "Site work", "PSTATUS": 1, "PLEVEL": 1,
             "PCOSTACT": "01-5100"},
            {"PJOB": "J200", "PEXTRA": "", "PHASE": "0100-00", "PDESC": "Demolition", "PSTATUS": 1, "PLEVEL": 2},
            {"PJOB": "J200", "PEXTRA": "", "PHASE": "0100-10", "PDESC": "Demolition labor", "PSTATUS": 1, "PLEVEL": 1},
            {"PJOB": "J200", "PEXTRA": "", "PHASE": "0200-00", "PDESC": "Cabinets", "PSTATUS": 2, "PLEVEL": 2}],
      "4": [{"GJOB": "J100", "GEXTRA": "", "GPHASE": "0100-10", "CAT": "L", "GDESC": "Labor"}]}}]})";

using testsupport::D;
using testsupport::put_text;

class JobCost : public testsupport::CompanyTest {
 protected:
  // The company is built before the module loads and the file opens, because the open needs the
  // company's JCM file. A failed ASSERT here keeps the test body from running, so the bodies can
  // rely on file_ and context_.
  void SetUp() override {
    FixToday();
    Build(kJobCost);
    ASSERT_EQ(zd_load_dll("JC", "", "AR", "JC", &module_), ZD_LOADED);
    arFileOpenRequest request{};
    ASSERT_EQ(JC_OPEN_MASTER_FILE(&request, 0), 0);
    file_ = request.file;
    context_.command_id = 3001;
    context_.master_file = file_;
    context_.create_entries = 1;
  }
  // Takes things down in the reverse order of SetUp: the files close while the module is still
  // loaded, and the base class clears the company last.
  void TearDown() override {
    xio_close_all();
    zd_release_dll("JC", 8, &module_);
    CompanyTest::TearDown();
  }

  // Changes one field of header 2 in the stored file. The header is read first so that writing it
  // back keeps its other fields. A failed ASSERT returns from this helper, not from the test that
  // called it.
  void Control(const char* name, double value) {
    ASSERT_EQ(xio_rd_header(file_, 2, 1), 0);
    x_value_def v{};
    v.number = value;
    ASSERT_EQ(xio_put_field(file_, 0, xio_num(file_, 1, 2, name), &v), 0);
    ASSERT_EQ(xio_wr_header(file_, 2), 0);
  }

  // Fills the codes the exports read from the context. Phase and category default to empty, so a
  // call also clears what an earlier step left in them.
  void Codes(const char* job, const char* extra, const char* phase = "", const char* category = "") {
    put_text(context_.job, job);
    put_text(context_.extra, extra);
    put_text(context_.cost_code, phase);
    put_text(context_.category, category);
  }

  // Filled in by zd_load_dll and handed back by address to zd_release_dll.
  void* module_ = nullptr;
  short file_ = 0;
  // Starts zeroed. Some validations write the stored spelling back into it, so a test sets the
  // codes again before each check that depends on them.
  arJcUpdateContext context_{};
};

// Steps through job, extra, cost code and category, each looked up under the codes above it. An
// empty code counts as valid but carries JC_NO_FURTHER_CHECK in place of JC_FOUND, while an
// inactive one is found without being valid.
TEST_F(JobCost, ValidationsAnswerTheirFlags) {
  const struct {
    const char* job;
    short flags;
    const char* spelling;
  } jobs[] = {
      {"J100", JC_VALID | JC_FOUND, "J100"}, {"j100", JC_VALID | JC_FOUND, "J100"},
      {"J300", JC_FOUND | JC_INACTIVE, "J300"}, {"J900", JC_FOUND | JC_INACTIVE, "J900"},
      {"J999", JC_NOT_FOUND, "J999"}, {"", JC_VALID | JC_NO_FURTHER_CHECK, ""},
  };
  for (const auto& j : jobs) {
    // The buffer is both input and output: "j100" goes in and "J100" comes back, so each row gets
    // a fresh copy. An unknown code such as J999 keeps its text.
    char text[AR_CODE_LEN];
    put_text(text, j.job);
    EXPECT_EQ(JC_VALID_JOB(&context_, 0, 0, 0, 0, 1, text, 1), j.flags) << j.job;
    EXPECT_STREQ(text, j.spelling);
  }
  // J300 and J900 answer the same flags although their stored statuses are 2 and 3, so the message
  // is what shows that J900 is closed.
  char closed[AR_CODE_LEN] = "J900";
  JC_VALID_JOB(&context_, 0, 0, 0, 1, 1, closed, 1);
  EXPECT_EQ(ui::LastMessage()->text, "Job J900 is closed.");

  Codes("J100", "");
  const std::pair<const char*, short> extras[] = {
      {"co1", JC_VALID | JC_FOUND}, {"CO2", JC_FOUND | JC_INACTIVE}, {"CO9", JC_NOT_FOUND}, {"", JC_VALID | JC_NO_FURTHER_CHECK}};
  for (const auto& [extra, flags] : extras) {
    // Unlike the job check, this one has no text argument: it takes the extra from the context and
    // rewrites it there, so each row must put its code in again.
    put_text(context_.extra, extra);
    EXPECT_EQ(JC_VALID_EXTRA(&context_, 0, 0, 0, 1, 1), flags) << extra;
  }
  put_text(context_.extra, "co1");
  JC_VALID_EXTRA(&context_, 0, 0, 0, 1, 1);
  EXPECT_STREQ(context_.extra, "CO1");  // the module's spelling

  // The code info decides which levels are acceptable. Cost code 0100-10 of J200 has PLEVEL 1, so
  // it is found at the wrong level under JC_CODES_BILLING but valid under JC_CODES_ANY, while
  // 0100-00 has PLEVEL 2 and passes for billing.
  const struct {
    const char* job;
    const char* phase;
    short code_info;
    short flags;
  } phases[] = {
      {"J200", "0100-00", JC_CODES_BILLING, JC_VALID | JC_FOUND},
      {"J200", "010000", JC_CODES_BILLING, JC_VALID | JC_FOUND},  // typed unformatted
      {"J200", "0100-10", JC_CODES_BILLING, JC_FOUND | JC_WRONG_LEVEL},
      {"J200", "0100-10", JC_CODES_ANY, JC_VALID | JC_FOUND},
      {"J200", "0200-00", JC_CODES_ANY, JC_FOUND | JC_INACTIVE},
      {"J100", "0100-00", JC_CODES_ANY, JC_NOT_FOUND},  // another job's cost code
      {"J200", "", JC_CODES_ANY, JC_VALID | JC_NO_FURTHER_CHECK},
  };
  for (const auto& p : phases) {
    // The job comes from the context but the cost code goes in through text, so the context's own
    // cost code stays empty here.
    Codes(p.job, "");
    char text[AR_COST_CODE_LEN];
    put_text(text, p.phase);
    EXPECT_EQ(JC_VALID_PHASE(&context_, 0, 0, 0, 0, p.code_info, text, 0, 1), p.flags) << p.job << " " << p.phase;
  }

  // Category L is stored under J100 with no extra and cost code 0100-10, so all of these codes
  // must be set for it to be found.
  Codes("J100", "", "0100-10", "L");
  EXPECT_EQ(JC_VALID_CATEGORY(&context_, 0, 0, 0, 1), JC_VALID | JC_FOUND);
  put_text(context_.category, "X");
  EXPECT_EQ(JC_VALID_CATEGORY(&context_, 0, 0, 0, 1), JC_NOT_FOUND);

  // What is not tracked is not valid.
  Control("CEXTRA", 1);
  // CO1 and L were valid under this job a few lines above. With CEXTRA changed from 2 to 1 and
  // CCATUSE from 1 to 2, the header is what turns both answers into JC_NOT_TRACKED.
  Control("CCATUSE", 2);
  put_text(context_.extra, "CO1");
  EXPECT_EQ(JC_VALID_EXTRA(&context_, 0, 0, 1, 1, 1), JC_NOT_TRACKED);
  EXPECT_EQ(ui::LastMessage()->text, "Job Cost is not set up to track extras.  Extra is not allowed.");
  put_text(context_.category, "L");
  EXPECT_EQ(JC_VALID_CATEGORY(&context_, 0, 0, 0, 1), JC_NOT_TRACKED);

  // A zeroed context has no master file, so even an existing job answers 0: no flag is set, not
  // even JC_NOT_FOUND.
  arJcUpdateContext none{};
  char text[AR_CODE_LEN] = "J100";
  EXPECT_EQ(JC_VALID_JOB(&none, 0, 0, 0, 0, 1, text, 1), 0);
}

// A failed description lookup still fills the value, with a "not found" text that takes the place
// of the description.
TEST_F(JobCost, DescriptionsCostAccountsAndTheControlHeader) {
  x_value_def text{};
  JC_GET_JOB_DESCRIPTION(file_, "j100", &text);
  EXPECT_STREQ(text.alpha, "Offices");
  JC_GET_JOB_DESCRIPTION(file_, "J999", &text);
  EXPECT_STREQ(text.alpha, "Job not found");
  JC_GET_EXTRA_DESCRIPTION(file_, "J100", "CO1", &text);
  EXPECT_STREQ(text.alpha, "Lobby");
  JC_GET_PHASE_DESCRIPTION(file_, "J100", "", "0100-10", &text);
  EXPECT_STREQ(text.alpha, "Site work");
  // Cost code 0100-10 is stored with an empty extra. Asking for it under CO1 does not fall back to
  // the job's own cost code.
  JC_GET_PHASE_DESCRIPTION(file_, "J100", "CO1", "0100-10", &text);
  EXPECT_STREQ(text.alpha, "Cost code not found");
  JC_GET_CATEGORY_DESCRIPTION(file_, "J100", "", "0100-10", "L", &text);
  EXPECT_STREQ(text.alpha, "Labor");

  // The cost code's own account comes first: 0100-10 gives 01-5100, returned without its dash as
  // 015100. With no cost code the answer is the header's 01-5000. An unknown job answers 0 and an
  // empty account.
  const struct {
    const char* job;
    const char* phase;
    short answer;
    const char* account;
  } costs[] = {{"J100", "0100-10", 1, "015100"}, {"J100", "", 1, "015000"}, {"J999", "", 0, ""}};
  for (const auto& c : costs) {
    Codes(c.job, "", c.phase);
    // Starting with text in the buffer proves that the J999 row clears it instead of leaving an
    // old account behind.
    char account[AR_ACCOUNT_LEN] = "stale";
    EXPECT_EQ(JC_GET_COST_ACCOUNT(&context_, account, AR_ACCOUNT_LEN, 1), c.answer) << c.job << c.phase;
    EXPECT_STREQ(account, c.account);
  }

  // The header has to be read before its fields can be fetched, and it is freed once they have
  // been checked.
  ASSERT_EQ(JC_RD_CNTL_HEADER(3001, file_, 0), 0);
  x_value_def v{};
  xio_get_field(file_, 0, JCM_NUM(file_, 1, 2, 6), &v);
  EXPECT_EQ(v.number, 2);  // extras tracked
  xio_get_field(file_, 0, JCM_NUM(file_, 1, 2, 5), &v);
  EXPECT_EQ(v.number, 1);  // categories used
  xio_free_header(file_, 2);
  // Finding a field by its position must agree with finding it by name: field 1 of this record is
  // JOB.
  EXPECT_EQ(JCM_NUM(file_, 2, 1, 1), xio_num(file_, 2, 1, "JOB"));
  EXPECT_EQ(JC_RD_CNTL_HEADER(3001, 0, 0), XIO_NOT_OPEN);
}

TEST_F(JobCost, TheJobCostObjectAnswersThroughItsThreeInterfaces) {
  IUnknown* object = CreateInstance(CLSID_JobCost, "JC");
  ASSERT_NE(object, nullptr);
  IjcJob* job = nullptr;
  IjcLookup* lookup = nullptr;
  IjcJobEntry* entry = nullptr;
  // Each successful query adds a reference, so the three interfaces and the created object need
  // four releases at the end.
  ASSERT_EQ(object->QueryInterface(IID_IjcJob, reinterpret_cast<void**>(&job)), S_OK);
  ASSERT_EQ(object->QueryInterface(IID_IjcLookup, reinterpret_cast<void**>(&lookup)), S_OK);
  ASSERT_EQ(object->QueryInterface(IID_IjcJobEntry, reinterpret_cast<void**>(&entry)), S_OK);

  short answer = -1;
  // The answer is not the stored JSTATUS: J200 is stored with 1 but answers 2. It differs from
  // J100 in its billing level and in having a JCNTRT. An unknown job answers 0.
  for (const auto& [code, status] : {std::pair{"J200", 2}, {"j100", 1}, {"J999", 0}}) {
    job->CheckJobStatus(file_, code, &answer);
    EXPECT_EQ(answer, status) << code;
  }
  job->QueryJob(file_, "J200", &answer);
  EXPECT_EQ(answer, JC_BILL_BY_COST_CODE);
  // The billing answer from the call before goes in, and the code info replaces it in the same
  // variable.
  job->QueryJobCodeInfo(answer, &answer);
  EXPECT_EQ(answer, JC_CODES_BILLING);
  BSTR text;
  job->GetGlPrefix(file_, "J100", &text);
  EXPECT_EQ(text.str(), "02");
  job->GetRevenueAccount(file_, "J100", &text);
  EXPECT_EQ(text.str(), "014000");
  job->GetTaxGroup(file_, "J100", &text);
  EXPECT_EQ(text.str(), "NH");
  double percent = 0;
  job->GetRetainagePercent(file_, "J100", &percent);
  // The percentage comes back as the stored number, without scaling.
  EXPECT_EQ(percent, 10000);

  // The job-entry sequence of a line: the job, the edit list, the check, the flags, the text.
  entry->SetJob(file_, "j100");
  entry->SetEditList(3001, 0, 0, 202);
  // Validate leaves its result in the object, so Flags, FormattedJob and GetErrorText must be
  // called after it.
  entry->Validate(1, 1, 0);
  short flags = 0;
  entry->Flags(&flags);
  EXPECT_EQ(flags, JC_VALID | JC_FOUND);
  entry->FormattedJob(1, &text);
  EXPECT_EQ(text.str(), "J100");
  // The same object takes another job without setting the edit list again; the new Validate
  // replaces the earlier flags.
  entry->SetJob(file_, "J999");
  entry->Validate(1, 1, 0);
  entry->Flags(&flags);
  EXPECT_EQ(flags, JC_NOT_FOUND);
  entry->GetErrorText(&text, 0);
  EXPECT_EQ(text.str(), "Job J999 not found.");

  job->Release();
  lookup->Release();
  entry->Release();
  object->Release();
}

// Callers reach these operations by position. IUnknown fills slots 0 to 2, so an interface's own
// operations start at 3. Adding or moving one ahead of those listed would send callers to the
// wrong operation.
TEST(JobCostObject, OperationsSitInTheSlotsCallersUse) {
  EXPECT_EQ(qv_slot_of(&IjcJob::CheckJobStatus), 3);
  EXPECT_EQ(qv_slot_of(&IjcJob::QueryJob), 4);
  EXPECT_EQ(qv_slot_of(&IjcJob::GetGlPrefix), 5);
  EXPECT_EQ(qv_slot_of(&IjcJob::QueryJobCodeInfo), 6);
  EXPECT_EQ(qv_slot_of(&IjcJob::GetRevenueAccount), 8);
  EXPECT_EQ(qv_slot_of(&IjcJob::GetTaxGroup), 9);
  EXPECT_EQ(qv_slot_of(&IjcJob::GetRetainagePercent), 10);
  EXPECT_EQ(qv_slot_of(&IjcLookup::ListJobs), 3);
  EXPECT_EQ(qv_slot_of(&IjcJobEntry::SetJobFromPanel), 3);
  EXPECT_EQ(qv_slot_of(&IjcJobEntry::SetJob), 4);
  EXPECT_EQ(qv_slot_of(&IjcJobEntry::SetEditList), 5);
  EXPECT_EQ(qv_slot_of(&IjcJobEntry::Validate), 9);
  EXPECT_EQ(qv_slot_of(&IjcJobEntry::GetErrorText), 10);
  EXPECT_EQ(qv_slot_of(&IjcJobEntry::FormattedJob), 13);
  EXPECT_EQ(qv_slot_of(&IjcJobEntry::Flags), 14);
  EXPECT_EQ(qv_slot_of(&IjcJobEntry::SetContractState), 15);
}

// The factories return plain objects that the caller owns, so these are deleted rather than
// released.
TEST_F(JobCost, TheFactoriesObjectsCheckCodesAndReadTables) {
  IjcValidExtra* extra = x_jc_new_valid_extra();
  extra->SetFiles(file_, 0, 3001, 0);
  extra->SetJob("J100", "", 1);
  extra->SetExtra("co1");
  EXPECT_EQ(extra->Validate(), JC_VALID | JC_FOUND);
  EXPECT_EQ(extra->Spelling(), "CO1");
  // One object can check several codes in turn. Active still answers 1 after a code that was not
  // found.
  extra->SetExtra("CO9");
  EXPECT_EQ(extra->Validate(), JC_NOT_FOUND);
  EXPECT_EQ(extra->Active(), 1);
  delete extra;

  IjcValidPhase* phase = x_jc_new_valid_phase();
  phase->SetFiles(file_, 0, 3001, 0, 0);
  phase->SetJob("J200", "", 0, 0, 0);
  phase->SetCostCode("010010");
  phase->SetCodeInfo(JC_CODES_BILLING);
  EXPECT_EQ(phase->Validate(), JC_FOUND | JC_WRONG_LEVEL);
  // Changing the code info alone turns the same cost code from wrong level to valid. It was typed
  // as 010010, and Spelling(1) gives it back as 0100-10.
  phase->SetCodeInfo(JC_CODES_ANY);
  EXPECT_EQ(phase->Validate(), JC_VALID | JC_FOUND);
  EXPECT_EQ(phase->Spelling(1), "0100-10");
  delete phase;

  IjcmJobTable* jobs = x_jc_new_jcm_job_interface();
  // The table needs its own Open; the file the test already holds open does not count.
  EXPECT_EQ(jobs->Find("J100"), XIO_NOT_OPEN);
  ASSERT_EQ(jobs->Open(0, 3001), 0);
  ASSERT_EQ(jobs->Find("j100"), 0);
  x_value_def v{};
  // The first expected value is 0, so starting from -1 proves that ReadField wrote it. The four
  // numbers are J100's JFCXMPT, JFCRT, JFCPERC and JFCFLAT in that order.
  v.number = -1;
  const double expected[4] = {0, 2, 15000, 2500};
  for (int i = 0; i < 4; ++i) {
    jobs->ReadField(JC_JOB_FC_FIELDS[i], &v, 0);
    EXPECT_EQ(v.number, expected[i]) << JC_JOB_FC_FIELDS[i];
  }
  v.number = -1;
  jobs->ReadField(999, &v, 0);
  EXPECT_EQ(v.number, -1);  // other ids leave the value alone
  EXPECT_EQ(jobs->Find("J999"), XIO_NO_RECORD);
  delete jobs;

  IjcmExtraTable* extras = x_jc_new_jcm_extra_interface();
  ASSERT_EQ(extras->Open(0, 3001), 0);
  ASSERT_EQ(extras->Find("J100", "CO1"), 0);
  extras->ReadField(JC_EXTRA_FC_FIELDS[3], &v, 0);
  EXPECT_EQ(v.number, 1000);
  delete extras;
}

// The list opens inside a command handler because the call waits for a choice, which the Play
// script then makes with OK. The handlers capture local variables by reference, so they must run
// before the test returns.
TEST_F(JobCost, ListsShowTheActiveCodesOfTheJob) {
  const short window = FieldWindow(3001, "Entry", 18, XW_ALPHA, 12);
  x_value_def value{};
  short chosen = -1;
  ui::SetCommandHandler([&](short) {
    chosen = JC_LIST_PHASES(&context_, "J200", "", &value, 18, JC_CODES_BILLING);
    return true;
  });
  // Of J200's three cost codes, 0200-00 is inactive and 0100-10 has the wrong level, which leaves
  // 0100-00. The value receives it unformatted as 010000, while window field 18 shows it
  // formatted.
  Play("command 1\nexpect title \"Cost Codes\"\nexpect lines 1 1\nbutton OK\n");
  EXPECT_EQ(chosen, 1);
  EXPECT_STREQ(value.alpha, "010000");
  x_value_def shown{};
  xw_get_field(window, 18, &shown);
  EXPECT_STREQ(shown.alpha, "0100-00");

  ui::SetCommandHandler([&](short) {
    chosen = JC_LIST_EXTRAS(3001, file_, "J100", &value, 0);
    return true;
  });
  // J100 has two extras, but CO2 has status 2 and is left out.
  Play("command 1\nexpect lines 1 1\nbutton OK\n");
  EXPECT_STREQ(value.alpha, "CO1");
}

// Builds an entry that starts zeroed and varies in job, codes and amounts. Customer, document,
// batch and date are the same for all.
arJcEntry Billing(const char* job, const char* extra, const char* phase, double amount, double retainage) {
  arJcEntry e{};
  put_text(e.job, job);
  put_text(e.extra, extra);
  put_text(e.cost_code, phase);
  e.amount = amount;
  e.retainage = retainage;
  e.date = D(2024, 3, 1);
  put_text(e.customer, "ACME");
  put_text(e.document, "1001");
  put_text(e.application, "AR");
  put_text(e.batch_id, "B1");
  e.source = AR_SOURCE_INVOICES;
  return e;
}

TEST_F(JobCost, AnUpdateWritesBillingsAndTheirTotalsOrNothing) {
  ASSERT_EQ(JC_INIT_UPDATE(&context_), 1);
  // The first entry is good and the second names an unknown job. Record type 5 must still be empty
  // afterwards, which proves that the first was not kept on its own.
  const arJcEntry bad[] = {Billing("J100", "", "", 5000, 0), Billing("J999", "", "", 100, 0)};
  EXPECT_EQ(JC_POST_AR_ENTRIES(&context_, bad, 2), XIO_BAD_VALUE);
  EXPECT_EQ(LastMessageId(), 132);
  EXPECT_EQ(xio_rd_first(file_, 5, 0, 0), XIO_EMPTY);

  // The second entry bills an extra with a negative amount, so the totals below have to net the
  // two: 10000 - 2500 = 7500.
  const arJcEntry good[] = {Billing("j100", "", "0100-10", 10000, 1000), Billing("J100", "co1", "", -2500, 0)};
  ASSERT_EQ(JC_POST_AR_ENTRIES(&context_, good, 2), 0);
  EXPECT_EQ(JC_UPDATE(&context_, 0, 0, 0, 0, 0), 1);
  JC_TERM_UPDATE(&context_);

  x_value_def v{};
  x_set_alpha(v, "J100");
  // The job code goes into the record's key field first, because the read that follows finds the
  // record by it.
  xio_put_field(file_, 1, xio_num(file_, 2, 1, "JOB"), &v);
  ASSERT_EQ(xio_rd_record(file_, 1, 0, 0), 0);
  // The extra's billing counts in the job's total, and nothing of the refused 5000 is in it.
  // Retainage is 1000 + 0.
  EXPECT_EQ(Number(file_, 1, "JBILLED"), 7500);
  EXPECT_EQ(Number(file_, 1, "JRETHLD"), 1000);
  ASSERT_EQ(xio_rd_first(file_, 5, 0, 0), 0);
  EXPECT_EQ(Text(file_, 5, "XJOB"), "J100");
  // Billings are stored with the module's spelling and without formatting: j100 became J100 and
  // 0100-10 became 010010.
  EXPECT_EQ(Text(file_, 5, "XPHASE"), "010010");
  EXPECT_EQ(Number(file_, 5, "XAMT"), 10000);
  ASSERT_EQ(xio_rd_first(file_, 6, 0, 0), 0);
  EXPECT_EQ(Number(file_, 6, "UENTRIES"), 2);
  EXPECT_EQ(Number(file_, 6, "UAMOUNT"), 7500);
}

}  // namespace
}  // namespace suitetest
