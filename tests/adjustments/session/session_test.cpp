// The Adjust Receivables session without its window: the set-up chain and what stops it, the
// adjustment views a company gets, the batch of source 3 and what a selected batch brings.
#include <functional>

#include "app/doc_number.h"
#include "entry/attachment_list.h"
#include "entry/views.h"
#include "tests/adjustments/session/adjust_company.h"

namespace adjusttest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// Gives the tests direct access to the company's files, so a state can be arranged before the
// session's set-up and what the session stored can be read back afterwards. PutSettings and the
// helpers are public because the arrange functions of FailingStep are not members and reach them
// through a reference.
class AdjustSession : public AdjustCompany {
 public:
  using AdjustCompany::PutSettings;

  // Removes a file of the module from the company.
  void RemoveFile(short (*opener)(arFileOpenRequest*, short, short), short kind) {
    // Both handles the fixture keeps are cleared, whichever file goes, so neither still names a
    // removed file. The file to remove gets a handle of its own from Open.
    transaction_file_ = activity_file_ = 0;
    ASSERT_EQ(xio_remove_file(Open(opener, kind)), XIO_OK);
  }

  // Header 1's conversion flag.
  void PutRetainageConverted(short converted) {
    const short master = Open(AR_OPEN_MASTER_FILE);
    // The header is read before the one field is put, so that writing it back leaves its other
    // fields as they were.
    ASSERT_EQ(xio_rd_header(master, 1, 1), XIO_OK);
    x_value_def value{};
    value.number = converted;
    ASSERT_EQ(xio_put_field(master, 0, xio_num(master, 1, 1, "RRTCRT"), &value), XIO_OK);
    ASSERT_EQ(xio_wr_header(master, 1), XIO_OK);
    xio_cls_file(master);
  }

  // The columns of a view of the view file, in order; empty when it has no such view.
  std::vector<std::string> ViewColumns(short record_type, const char* name) {
    const short view_file = Open(AR_OPEN_VIEW_FILE);
    std::vector<std::string> columns;
    // The two record types name their fields alike but for the first letter: an invoice-adjustment
    // view is found by AVIEW and read from AVCOL1 upwards, the other by DVIEW and DVCOL1.
    const char letter = record_type == AR_ADJUST_INV_VIEW ? 'A' : 'D';
    for (const Row& row : artest::rows(view_file, record_type)) {
      // The loop does not stop at a match. A second view of the same name would append its
      // columns, so a view added twice shows up as a longer list.
      if (row.text(std::string(1, letter) + "VIEW") != name) continue;
      for (int i = 1; i <= AR_VIEW_COLUMNS; ++i) {
        const std::string column = row.text(std::string(1, letter) + "VCOL" + std::to_string(i));
        // The first blank column ends the list; a column stored after a gap would not be returned.
        if (column.empty()) break;
        columns.push_back(column);
      }
    }
    xio_cls_file(view_file);
    return columns;
  }

  // The batch records of adjustments (source 3) in the transaction file.
  std::vector<Row> AdjustmentBatches() {
    // Reads the file anew on each call, so a test can compare the batches before and after a step.
    std::vector<Row> found;
    for (const Row& row : artest::rows(TransactionFile(), 2, 1))
      if (row.number("BSOURCE") == AR_SOURCE_ADJUSTMENTS) found.push_back(row);
    return found;
  }
};

// ---- the set-up ----------------------------------------------------------------------------

TEST_F(AdjustSession, TheSetUpReadsTheSettingsOpensTheFilesAndTakesARunNumber) {
  LoadModules();
  // SRVOID and SCASORD come back below through ReverseOnVoid() and CashOrder(), which shows that
  // the set-up read these values rather than defaults.
  PutSettings({}, {{"SRVOID", 1}, {"SBLICHG", 0}, {"SCASORD", 2}});
  auto* first = new arAdjustSession(Adjust(), 0);
  ASSERT_EQ(first->SetUp(), 1);
  EXPECT_STREQ(first->JournalDesignName(), "AR Adjust Receivables Journal.RPT");
  EXPECT_STREQ(first->MemoDesignName(), "AR Adjust Receivables Memo.RPT");
  EXPECT_EQ(first->AdjustmentJournal(), 3);
  EXPECT_EQ(first->PaymentJournal(), 2);
  EXPECT_TRUE(first->ReverseOnVoid());
  EXPECT_EQ(first->CashOrder(), 2);
  EXPECT_STREQ(first->Defaults().invoice_term, "invoice");
  EXPECT_EQ(first->Defaults().accounting_method, 1);
  const arActivityInfo& context = *first->Context();
  // A handle above 0 means the set-up opened the file. The two optional files checked after this
  // loop must stay at 0, as this company has no use for them.
  for (short file : {context.master_file, context.activity_file, context.transaction_file, context.standard_file,
                     first->ViewFile(), first->JobCostFile(), first->LedgerFile()})
    EXPECT_GT(file, 0);
  EXPECT_EQ(context.history_activity_file, 0) << "the company keeps no history";
  EXPECT_EQ(first->TaxFile(), 0) << "taxes are not used";
  // The print file registered for the module must be the very one the session holds, not merely
  // another open one with the same id.
  for (short id : {ZP_EDITED_TRANSACTIONS, ZP_ADDITIONAL_INFORMATION, ZP_RECAP})
    EXPECT_EQ(zp_find_print_file(kAdjust, id), first->PrintFile(id)->handle) << id;
  EXPECT_EQ(context.print_channel, first->PrintFile(ZP_ADDITIONAL_INFORMATION)->handle);
  EXPECT_EQ(context.next_entry_line, 1.0);
  // Copied before Free(), because context refers to data obtained from the session and must not be
  // read once the session is given up.
  const double run = context.run;
  EXPECT_GT(run, 0);
  first->Free();
  EXPECT_FALSE(Adjust().IsActive());
  EXPECT_EQ(zp_find_print_file(kAdjust, ZP_EDITED_TRANSACTIONS), 0) << "closed with the session";

  // The second session starts from what the first left in the company, so a run number that was
  // not stored would be handed out twice here. If the first run were 7, this one must be 8.
  auto* second = new arAdjustSession(Adjust(), 0);
  ASSERT_EQ(second->SetUp(), 1);
  EXPECT_EQ(second->Context()->run, run + 1) << "each run its own number";
  second->Free();
}

// A company that never customised its adjustments gets both views with every column it offers;
// a view the user changed is kept as it is.
TEST_F(AdjustSession, TheAdjustmentViewsAreAddedWithEveryColumnOnceAndThenKept) {
  LoadModules();
  // Without this check the test could not tell views added by the set-up from views the company
  // already had.
  ASSERT_THAT(ViewColumns(AR_ADJUST_INV_VIEW, "Adjustment"), IsEmpty());
  auto* session = new arAdjustSession(Adjust(), 0);
  ASSERT_EQ(session->SetUp(), 1);
  std::vector<std::string> offered;
  const ADJUST_INV_VIEW& view = *session->InvoiceView();
  // Available fields count from 1. The names are gathered in that order because the comparison
  // with the stored view below checks order as well as content, and before Free() because the view
  // is reached through the session.
  for (short index = 1; index <= view.AvailableCount(); ++index)
    if (view.FieldAvailable(view.GetAvailable(index).name)) offered.push_back(view.GetAvailable(index).name);
  ASSERT_THAT(offered, Not(IsEmpty()));
  session->Free();
  EXPECT_EQ(ViewColumns(AR_ADJUST_INV_VIEW, "Adjustment"), offered);
  EXPECT_THAT(ViewColumns(AR_ADJUST_PMT_VIEW, "Adj"), Not(IsEmpty()));

  const short view_file = Open(AR_OPEN_VIEW_FILE);
  {
    // The inner block ends the view object's life before the file it works on is closed.
    ADJUST_INV_VIEW changed(view_file, 0, 0);
    ASSERT_EQ(changed.Load("Adjustment", true), XIO_OK);
    // Position 1 is left alone, so the changed view holds just the first offered column. A set-up
    // that filled the view again would bring back the others and fail the last check.
    for (short position = 2; position <= AR_VIEW_COLUMNS; ++position) changed.ClearColumn(position);
    ASSERT_EQ(changed.Save(), XIO_OK);
  }
  xio_cls_file(view_file);
  session = new arAdjustSession(Adjust(), 0);
  ASSERT_EQ(session->SetUp(), 1);
  session->Free();
  EXPECT_THAT(ViewColumns(AR_ADJUST_INV_VIEW, "Adjustment"), ElementsAre(offered[0]));
}

// What stops the set-up, and the message the user sees; the task ends with status 0 and no print
// file stays open.
struct FailingStep {
  // Also becomes the end of the test's name, so it must be unique among the cases and made of
  // letters, digits or underscores.
  const char* what;
  // A plain function pointer, so the lambdas given here cannot capture anything; they work on the
  // fixture passed to them.
  void (*arrange)(AdjustSession&);
  const char* message;  // what the message the user sees ends with; empty: none of the task's own
};

// GoogleTest finds this through the namespace of FailingStep and prints the case by its name
// instead of its raw bytes.
void PrintTo(const FailingStep& step, std::ostream* out) { *out << step.what; }

// The parameter comes in through WithParamInterface because AdjustSession already brings the test
// base class; TestWithParam would add it a second time.
class AFailingStep : public AdjustSession, public ::testing::WithParamInterface<FailingStep> {};

TEST_P(AFailingStep, StopsTheTaskWithItsOwnMessageOrNone) {
  // Both designs share this tail, which closes the JSON object each of them opens. They differ in
  // the key: 5 is refused for the journal, while a later test has a journal design of record type
  // 1 and key 1 accepted.
  const std::string columns = R"("columns": [ { "field": "TINV", "heading": "Invoice", "width": 10 } ] })";
  UseDesigns({{"Key 5.RPT", R"({ "title": "J", "file": "ART", "record_type": 1, "key": 5, )" + columns},
              {"Transactions.RPT", R"({ "title": "M", "file": "ART", "record_type": 1, "key": 1, )" + columns}});
  LoadModules();
  // Arranged after LoadModules(), since some cases release a module that it has just loaded.
  GetParam().arrange(*this);
  ui::Reset();
  ui::SetBackground(true);
  Adjust().Start();
  EXPECT_FALSE(Adjust().IsActive());
  EXPECT_EQ(Adjust().LastStatus(), QV_TASK_SUCCEEDED);
  // No message at all is turned into an empty text, so both outcomes can be compared as strings.
  const std::string message = ui::LastMessage() ? ui::LastMessage()->text : "";
  // The empty case needs an exact comparison: every text ends with the empty string, so EndsWith
  // would accept an unexpected message.
  if (*GetParam().message == '\0') EXPECT_EQ(message, "");
  else EXPECT_THAT(message, ::testing::EndsWith(GetParam().message));
  for (short id : {ZP_EDITED_TRANSACTIONS, ZP_ADDITIONAL_INFORMATION, ZP_RECAP})
    EXPECT_EQ(zp_find_print_file(kAdjust, id), 0) << id;
}

INSTANTIATE_TEST_SUITE_P(
    SetUp, AFailingStep,
    ::testing::Values(
        FailingStep{"NoCommonLibrary", [](AdjustSession&) { ar_release_ar_common_module(); }, ""},
        FailingStep{"RetainageNotConverted", [](AdjustSession& fixture) { fixture.PutRetainageConverted(0); }, "(AR0714)"},
        FailingStep{"NoActivityFile", [](AdjustSession& fixture) { fixture.RemoveFile(AR_OPEN_ACTIVITY_FILE, 1); }, ""},
        FailingStep{"NoTransactionFile", [](AdjustSession& fixture) { fixture.RemoveFile(AR_OPEN_TRANSACTION_FILE, 2); }, ""},
        FailingStep{"NoCashManagement", [](AdjustSession&) { ar_release_cm_module(); }, ""},
        FailingStep{"JournalDesignOfAnotherKey", [](AdjustSession& fixture) { fixture.PutSettings({{"SADJDSN", "Key 5.RPT"}}, {}); },
                    "source entry [AR0007]"},
        FailingStep{"MemoDesignOfAnotherRecord",
                    [](AdjustSession& fixture) { fixture.PutSettings({{"SADJFRM", "Transactions.RPT"}}, {}); },
                    "customer, status type, status date, status seq [AR0006]"},
        FailingStep{"JournalDesignNamedByAPath",
                    [](AdjustSession& fixture) { fixture.PutSettings({{"SADJDSN", "../designs/Key 5.RPT"}}, {}); },
                    "Choose another design in AR Settings or in Customize Entry."}),
    [](const ::testing::TestParamInfo<FailingStep>& step) { return std::string(step.param.what); });

TEST_F(AdjustSession, TheUnconvertedCompanyIsToldWhatToRunFirstAndGetsNoWindow) {
  LoadModules();
  PutRetainageConverted(0);
  ui::SetBackground(true);
  Adjust().Start();
  // Fatal on failure, because the next lines dereference the message.
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_THAT(ui::LastMessage()->text, ::testing::HasSubstr("Create Retainage Released Transactions"));
  EXPECT_THAT(ui::LastMessage()->text, ::testing::HasSubstr("(AR0714)"));
  EXPECT_THAT(ui::OpenWindows(), IsEmpty()) << "no window";
}

// The invoice-adjustment view may name a journal design of its own; the design checks then run on
// it.
TEST_F(AdjustSession, AnInvoiceAdjustmentViewNamingADesignReplacesTheSettingsDesign) {
  LoadModules();
  const std::string design = R"({ "title": "Mine", "file": "ART", "record_type": 1, "key": 1,
                                  "columns": [ { "field": "TINV", "heading": "Invoice", "width": 10 } ] })";
  UseDesigns({{"Mine.RPT", design}});
  auto* first = new arAdjustSession(Adjust(), 0);
  ASSERT_EQ(first->SetUp(), 1);
  // SetDesignName changes the view held by the session and Save stores it. The first session chose
  // its journal design during its set-up, so a second session is needed to see the stored name
  // take effect.
  ASSERT_TRUE(first->InvoiceView()->SetDesignName("Mine.RPT"));
  ASSERT_EQ(first->InvoiceView()->Save(), XIO_OK);
  first->Free();
  auto* second = new arAdjustSession(Adjust(), 0);
  ASSERT_EQ(second->SetUp(), 1);
  EXPECT_STREQ(second->JournalDesignName(), "Mine.RPT");
  second->Free();
}

// ---- the batch -------------------------------------------------------------------------------

TEST_F(AdjustSession, ASelectedBatchIsOfSourceThreeAndTypeOneWithTheObjectsTheWindowsUse) {
  LoadModules();
  // OpenSession() returns a session whose batch is already selected, with the batch's id in
  // batch_; a session that has only been through SetUp() has yet to select one.
  arAdjustSession* session = OpenSession();
  ASSERT_THAT(AdjustmentBatches(), SizeIs(1));
  EXPECT_EQ(AdjustmentBatches()[0].text("BATCH"), batch_);
  EXPECT_EQ(AdjustmentBatches()[0].number("BTYPE"), 1);
  const arBatchInfo& info = *session->Context()->batch_info;
  EXPECT_EQ(info.source, AR_SOURCE_ADJUSTMENTS);
  EXPECT_EQ(info.type, 1);
  EXPECT_STREQ(info.batch_id, batch_.c_str());
  // The batch information points back to the session that selected it.
  EXPECT_EQ(info.owner, session);
  ASSERT_NE(session->AccountHelper(), nullptr);
  ASSERT_NE(session->Attachments(), nullptr);
  EXPECT_EQ(session->Attachments()->Count(), 6) << "customer, contact, job, extra, status and activity";
  ASSERT_NE(session->AdjustmentNumbers(), nullptr);
  session->Free();
  EXPECT_EQ(Adjust().LastStatus(), QV_TASK_SUCCEEDED);
}

// An adjustment abandoned gives its id back: the next adjustment gets the same id.
TEST_F(AdjustSession, AnAdjustmentIdGivenBackIsIssuedAgain) {
  LoadModules();
  arAdjustSession* session = OpenSession();
  arDocNumber& numbers = *session->AdjustmentNumbers();
  arDocumentText first{}, again{}, next{};
  ASSERT_EQ(numbers.Next(first), 1);
  EXPECT_STREQ(first, "WO0002") << "the one after the settings' last";
  // Traced through: Next gives WO0002, Rollback returns it, Next gives WO0002 again, and as that
  // one is kept the following Next moves on to WO0003.
  EXPECT_TRUE(numbers.Rollback());
  ASSERT_EQ(numbers.Next(again), 1);
  EXPECT_STREQ(again, first);
  ASSERT_EQ(numbers.Next(next), 1);
  EXPECT_STREQ(next, "WO0003");
  session->Free();
}

// With another open batch of adjustments the user chooses in the batch window; Cancel ends the
// task quietly, with status 0.
TEST_F(AdjustSession, CancellingTheBatchSelectionEndsTheTaskQuietly) {
  LoadModules();
  // Leaves an open batch behind, so that the next session has something to choose from.
  OpenSession()->Free();
  ASSERT_THAT(AdjustmentBatches(), SizeIs(1)) << "an empty batch is kept open";
  // Built by hand rather than through OpenSession(), which would select a batch before the script
  // could cancel.
  auto* session = new arAdjustSession(Adjust(), 0);
  ASSERT_EQ(session->SetUp(), 1);
  ui::Reset();
  // The script plays while SelectBatch() runs. No Free() follows, because cancelling ends the
  // task, as the check of IsActive() shows; the session pointer is not used again.
  Play("command 1\nbutton Cancel\n", [&] { session->SelectBatch(); });
  EXPECT_FALSE(Adjust().IsActive());
  EXPECT_EQ(Adjust().LastStatus(), QV_TASK_SUCCEEDED);
  EXPECT_EQ(LastMessageId(), 0);
  // Cancelling neither removes the earlier batch nor leaves a new one beside it.
  EXPECT_THAT(AdjustmentBatches(), SizeIs(1));
}

}  // namespace
}  // namespace adjusttest
