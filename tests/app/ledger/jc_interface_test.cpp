// The module's client of the job-cost object: the order of the job-entry calls, the answers of
// the real job-cost module, and the neutral answers without it.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/jc_interface.h"
#include "platform/modules/modules.h"
#include "platform/ui/window.h"
#include "tests/app/ledger/ledger_company.h"

namespace ledgertest {
namespace {

// Runs JcInterface against a recording module that logs the calls it gets, against the real
// job-cost module over the records below, and with no object behind it. Each test builds the
// company, loads a module or leaves it out, and calls Create before asking anything. The log pins
// down the order and arguments of the calls, the records pin down the values, and the last test
// pins down the answers a caller gets when there is no job cost.
constexpr const char* kCompany = R"({
  "files": [{"module": "JC", "code": "JCM", "records": {
    "1": [{"JOB": "J100", "JDESC": "Offices", "JSTATUS": 1, "JBILLVL": 1, "JGLPRE": "02", "JTXGR": "NH",
           "JREVACT": "01-4000", "JRETPCT": 10000},
          {"JOB": "J200", "JDESC": "Kitchen", "JSTATUS": 1, "JBILLVL": 2, "JCNTRT": "C1"},
          {"JOB": "J900", "JDESC": "Warehouse", "JSTATUS": 3}]}}]})";

class JobCostClient : public LedgerCompany {
 protected:
  void SetUp() override {
    LedgerCompany::SetUp();
    Build(kCompany);
  }
  void TearDown() override {
    // The variable belongs to the whole process, so a test run after the recording one would
    // otherwise inherit its module directory. TearDown also runs when an ASSERT has ended the test
    // early.
    unsetenv("AR_MODULE_DIR");
    LedgerCompany::TearDown();
  }
  // The result is not checked here: the caller must assert a number above 0 before passing it on
  // as the job-cost file.
  short OpenJobCost() {
    arFileOpenRequest request{};
    return ar_opened_file(JC_OPEN_MASTER_FILE(&request, 0), request);
  }
};

TEST_F(JobCostClient, TheJobOfALineGoesThroughTheJobEntryCallsInTheirOrder) {
  // Must come before the load, which picks the recording module by this directory.
  setenv("AR_MODULE_DIR", RECORDING_MODULE_DIR, 1);
  ASSERT_EQ(ar_load_jc_module("AR", "JC", ""), 1);
  // Both helpers are looked up by name in the loaded module, and the casts must match their real
  // signatures, as nothing checks them. The pointer is fetched once and shows the log as it grows.
  const auto calls = reinterpret_cast<const std::vector<std::string>* (*)()>(zd_function_address("JC", "rjc_calls"))();
  const auto reset = reinterpret_cast<void (*)(short)>(zd_function_address("JC", "rjc_reset"));
  JcInterface jc;
  ASSERT_EQ(jc.Create(), 1);

  // Sets the flags the next validation will answer and empties the log, so each comparison below
  // sees one validation only.
  reset(JC_VALID);
  char job[AR_CODE_LEN] = "j100";
  EXPECT_EQ(jc.ValidateJobEntry(5, 0, 0, job, 7, 3001, 1, 1, 1, 1, 2, 9, 202), JC_VALID);
  // The edit list and the job are set before Validate, the contract state after it. The arguments
  // change places on the way: 7, 3001, 9 and 202 arrive as 3001 7 9 202.
  EXPECT_EQ(*calls, (std::vector<std::string>{"4 SetJob 5 j100", "5 SetEditList 3001 7 9 202", "9 Validate 1 1 1",
                                              "15 SetContractState 2", "14 Flags", "13 FormattedJob 0"}));
  EXPECT_STREQ(job, "J-100") << "the module's spelling";

  // From a panel's field, no edit list, no contract state: only what applies.
  reset(JC_VALID);
  EXPECT_EQ(jc.ValidateJobEntry(5, 12, 16, nullptr, 0, 0, 0, 1, 1, 1, 0, 0, 202), JC_VALID);
  // The edit-list call is left out although 202 is still passed, and with no job buffer there is
  // no formatted job to fetch.
  EXPECT_EQ(*calls, (std::vector<std::string>{"3 SetJobFromPanel 5 12 16", "9 Validate 1 1 0", "14 Flags"}));

  // A job that needs no further checks keeps the text as typed; a refused one too.
  for (short flags : {short(JC_VALID | JC_NO_FURTHER_CHECK), JC_NOT_FOUND}) {
    reset(flags);
    // Filled again each round, since the first validation left J-100 in it.
    std::snprintf(job, sizeof job, "%s", "j 1");
    EXPECT_EQ(jc.ValidateJobEntry(5, 0, 0, job, 0, 0, 0, 1, 1, 1, 0, 0, 202), flags);
    EXPECT_STREQ(job, "j 1");
    // Ending with the flags means the formatted job was not asked for, which is why the text stays
    // as typed.
    EXPECT_EQ(calls->back(), "14 Flags");
  }
  EXPECT_EQ(jc.GetErrorText(), "refused");
  // The object refuses its look-up interface: the neutral answer.
  EXPECT_EQ(jc.ListJobs(3101, 5, nullptr, 16, 0, 1), 1);
  EXPECT_EQ(jc.QueryJob(5, "J100"), 1);
}

TEST_F(JobCostClient, TheJobCostModuleAnswersForItsJobs) {
  ASSERT_EQ(ar_load_jc_module("AR", "JC", ""), 1);
  const short master = OpenJobCost();
  ASSERT_GT(master, 0);
  JcInterface jc;
  jc.Create();
  // Without an object the answer would be 1, so the 2 for J200 shows that the module was asked.
  EXPECT_EQ(jc.CheckJobStatus(master, "J200"), 2);
  EXPECT_EQ(jc.CheckJobStatus(master, "J100"), 1);
  EXPECT_EQ(jc.QueryJob(master, "J200"), JC_BILL_BY_COST_CODE);
  EXPECT_EQ(jc.QueryJobCodeInfo(jc.QueryJob(master, "J200")), JC_CODES_BILLING);
  EXPECT_EQ(jc.QueryJobCodeInfo(jc.QueryJob(master, "J100")), JC_CODES_ANY);
  EXPECT_EQ(jc.GetJobText5(master, "j100"), "02");
  // The account comes back without its hyphen and keeps its own prefix: 01-4000 gives 014000, not
  // the 02 of the job's JGLPRE.
  EXPECT_EQ(jc.GetJobText8(master, "J100"), "014000");
  EXPECT_EQ(jc.GetJobText9(master, "J100"), "NH");
  EXPECT_EQ(jc.GetJobValue(master, "J100"), 10000);

  // Valid and found are separate flags: J900, with status 3, is found but not valid, while the
  // empty job is valid but not found.
  const struct {
    const char* typed;
    short flags;
    const char* after;
  } jobs[] = {{"j100", JC_VALID | JC_FOUND, "J100"},
              {"J900", JC_FOUND | JC_INACTIVE, "J900"},
              {"J999", JC_NOT_FOUND, "J999"},
              {"", JC_VALID | JC_NO_FURTHER_CHECK, ""}};
  for (const auto& j : jobs) {
    char job[AR_CODE_LEN];
    std::snprintf(job, sizeof job, "%s", j.typed);
    EXPECT_EQ(jc.ValidateJobEntry(master, 0, 0, job, 0, 3101, 0, 1, 1, 1, 1, 0, 202), j.flags) << j.typed;
    EXPECT_STREQ(job, j.after);
  }
  // The error text follows the latest validation: J999 was refused one round earlier, and the
  // empty job after it leaves no text.
  EXPECT_EQ(jc.GetErrorText(), "") << "the empty job was not refused";
  char unknown[AR_CODE_LEN] = "J999";
  jc.ValidateJobEntry(master, 0, 0, unknown, 0, 3101, 0, 1, 1, 1, 1, 0, 202);
  EXPECT_EQ(jc.GetErrorText(), "Job J999 not found.");

  x_value_def value{};
  short chosen = -1;
  Play("command 1\nexpect title \"Jobs\"\nexpect lines 1 2\nselect 1 2\nbutton OK\n",
       [&] { chosen = jc.ListJobs(3101, master, &value, 0, 0, 1); });
  EXPECT_EQ(chosen, 1);
  EXPECT_STREQ(value.alpha, "J200");
}

TEST_F(JobCostClient, WithoutJobCostEveryAnswerIsNeutral) {
  // Used for both ways of having no object, so they cannot drift apart. The job text must come
  // back as typed, because no module is there to respell it.
  const auto neutral = [](JcInterface& jc) {
    char job[AR_CODE_LEN] = "j100";
    EXPECT_EQ(jc.CheckJobStatus(1, "J100"), 1);
    EXPECT_EQ(jc.QueryJob(1, "J100"), 1);
    EXPECT_EQ(jc.QueryJobCodeInfo(2), 0);
    EXPECT_EQ(jc.GetJobText5(1, "J100"), "");
    EXPECT_EQ(jc.GetJobText8(1, "J100"), "");
    EXPECT_EQ(jc.GetJobText9(1, "J100"), "");
    EXPECT_EQ(jc.GetJobValue(1, "J100"), 0.0);
    EXPECT_EQ(jc.ListJobs(3101, 1, nullptr, 16, 0, 1), 1);
    EXPECT_EQ(jc.GetErrorText(), "");
    EXPECT_EQ(jc.ValidateJobEntry(1, 0, 0, job, 0, 3101, 1, 1, 1, 1, 1, 0, 202), 1);
    EXPECT_STREQ(job, "j100");
  };
  {
    // The module is not loaded: no object.
    JcInterface jc;
    // Create answers 1 without an object too, so its result does not tell whether job cost is
    // there.
    EXPECT_EQ(jc.Create(), 1);
    neutral(jc);
  }
  // The interface is off: no object is made, even with the module there.
  SwitchInterface("JC", false);
  // The load succeeds even with the interface off, so only the switch keeps Create from making an
  // object. It comes after the first case, which needs the module not loaded.
  ASSERT_EQ(ar_load_jc_module("AR", "JC", ""), 1);
  JcInterface jc;
  EXPECT_EQ(jc.Create(), 1);
  neutral(jc);
  EXPECT_TRUE(ui::OpenWindows().empty());
}

}  // namespace
}  // namespace ledgertest
