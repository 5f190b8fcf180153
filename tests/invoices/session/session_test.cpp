// The Enter Invoices session without its window: the set-up chain and what stops it, the batch,
// the journal hub, the posting and its order, and a background run's set-up and batch checks,
// on the small company with its invoices stored through the AR common library.
#include <map>

#include "platform/framework/options.h"
#include "platform/print/hub.h"
#include "tests/invoices/session/session_company.h"

namespace sessiontest {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

constexpr const char* kJournal = "AR Enter Invoices Journal.RPT";
constexpr const char* kReport = "Enter Invoices - Standard 2024-03-15 1.txt";

class InvoiceSession : public SessionCompany<> {
 protected:
  // Runs the journal hub of a session while the user prints and answers as the script says.
  void RunHub(arInvoiceEntrySession* session, std::string_view answers) {
    PlayWhile("button Print\n" + std::string(answers), [&] { session->RunJournalHub(); });
  }

  // The recording ledger's calls, each its name and whether the journal was printed before it.
  std::vector<std::pair<std::string, bool>> LedgerCalls() {
    std::vector<std::pair<std::string, bool>> calls;
    for (const std::string& call : *ledger_calls_) {
      const size_t blank = call.rfind(' ');
      calls.emplace_back(call.substr(0, blank), std::stoi(call.substr(blank + 1)) > 3);
    }
    return calls;
  }

  // Whether the batch of the session is still waiting to be posted: its record and its invoices
  // unposted.
  bool BatchKept(const std::string& invoice = "2001") {
    if (BatchRecords(batch_).size() != 1) return false;
    const std::vector<Row> activities = Activities(invoice);
    return activities.size() == 1 && activities[0].number("ASTAT") == AR_ACTIVITY_UNPOSTED;
  }

  // The set-up of a new session, which is freed; the task's end status.
  short SetUpOnly() {
    auto* session = new arInvoiceEntrySession(Task(), 0);
    const short answer = session->SetUp();
    session->Free();
    EXPECT_FALSE(Task().IsActive());
    return answer == 1 ? short{QV_TASK_SUCCEEDED} : Task().LastStatus();
  }
};

// ---- the set-up ----------------------------------------------------------------------------

TEST_F(InvoiceSession, TheSetUpReadsTheSettingsOpensTheFilesAndTakesARunNumber) {
  LoadModules();
  PutSettings({}, {{"SINVJRN", 7}, {"SDRWNUM", 2}, {"SDUPINV", 1}});
  auto* first = new arInvoiceEntrySession(Task(), 0);
  ASSERT_EQ(first->SetUp(), 1);
  EXPECT_STREQ(first->DesignName(), kJournal) << "the settings' design";
  EXPECT_EQ(first->InvoicesJournal(), 7);
  EXPECT_EQ(first->Defaults().draw_numbering, 2);
  EXPECT_TRUE(first->Defaults().duplicate_invoices);
  EXPECT_STREQ(first->Defaults().invoice_term, "invoice");
  EXPECT_GT(first->JobCostFile(), 0);
  EXPECT_GT(first->LedgerFile(), 0);
  EXPECT_EQ(first->TaxFile(), 0) << "taxes are not used";
  for (short id : {ZP_EDITED_TRANSACTIONS, ZP_ADDITIONAL_INFORMATION, ZP_RECAP})
    EXPECT_EQ(zp_find_print_file(kTask, id), first->PrintFile(id).handle) << id;
  EXPECT_EQ(first->Context()->print_channel, first->PrintFile(ZP_ADDITIONAL_INFORMATION).handle);
  const double run = first->Context()->run;
  EXPECT_GT(run, 0);
  first->Free();
  EXPECT_EQ(zp_find_print_file(kTask, ZP_EDITED_TRANSACTIONS), 0) << "closed with the session";

  auto* second = new arInvoiceEntrySession(Task(), 0);
  ASSERT_EQ(second->SetUp(), 1);
  EXPECT_EQ(second->Context()->run, run + 1) << "each run its own number";
  second->Free();
}

// What stops the set-up, and the message the user sees; with taxes on the tax columns must be in
// the view, and no print file is opened before that is known.
TEST_F(InvoiceSession, AViewWithoutTheTaxColumnsStopsTheTaskBeforeAnyPrintFileIsOpened) {
  LoadModules();
  PutSettings({}, {{"STAXES", 1}});
  ui::SetBackground(true);
  auto* session = new arInvoiceEntrySession(Task(), 0);
  EXPECT_EQ(session->SetUp(), 0);
  EXPECT_EQ(LastMessageId(), 10326);
  EXPECT_EQ(zp_find_print_file(kTask, ZP_EDITED_TRANSACTIONS), 0);
  session->Free();
  EXPECT_EQ(Task().LastStatus(), QV_TASK_FAILED);
}

TEST_F(InvoiceSession, WithTheHistorySearchedButNoHistoryFileTheTaskStillStarts) {
  LoadModules();
  PutSettings({}, {{"SCHKHIS", 1}});
  auto* session = new arInvoiceEntrySession(Task(), 0);
  ASSERT_EQ(session->SetUp(), 1);
  EXPECT_TRUE(session->Defaults().search_history);
  EXPECT_EQ(session->Context()->history_activity_file, 0);
  session->Free();
}

// A journal design must be read in key 5 of the transaction file and driven by its transaction
// record; the name of one that is not comes into the message as it stands, "%" and all.
TEST_F(InvoiceSession, AJournalDesignOfAnotherKeyOrRecordStopsTheTaskWithItsName) {
  const std::string columns = R"("columns": [ { "field": "TINV", "heading": "Invoice", "width": 10 } ] })";
  UseDesigns({{"100% Key 1.RPT", R"({ "title": "J", "file": "ART", "record_type": 1, "key": 1, )" + columns},
              {"Batches.RPT", R"({ "title": "J", "file": "ART", "record_type": 2, "key": 5,
                                   "columns": [ { "field": "BATCH", "heading": "Batch", "width": 10 } ] })"}});
  LoadModules();
  ui::SetBackground(true);
  for (const char* design : {"100% Key 1.RPT", "Batches.RPT"}) {
    PutSettings({{"SINVDSN", design}}, {});
    EXPECT_EQ(SetUpOnly(), QV_TASK_FAILED) << design;
    ASSERT_NE(ui::LastMessage(), nullptr);
    EXPECT_EQ(ui::LastMessage()->text,
              std::string(design) + " is not valid.  The transaction must be the driving record of the report and the "
                                    "sort order needs to be appl, batch, source entry [AR0003]");
  }
}

// A design is named by a plain name of the design folder, whether the settings or the view name
// it; any other name is refused with a message that shows it as it stands.
TEST_F(InvoiceSession, AJournalDesignNamedByAPathOrNotThereIsRefusedAndShownAsItStands) {
  LoadModules();
  ui::SetBackground(true);
  for (const char* design : {"../designs/AR Enter Invoices Journal.RPT", "/etc/passwd", "%s%n%x.RPT", ""}) {
    PutSettings({{"SINVDSN", design}}, {});
    EXPECT_EQ(SetUpOnly(), QV_TASK_FAILED) << design;
    EXPECT_EQ(LastMessageId(), 10361) << design;
    ASSERT_NE(ui::LastMessage(), nullptr);
    EXPECT_THAT(ui::LastMessage()->text, HasSubstr(std::string("\"") + design + "\" cannot be read")) << design;
  }
}

TEST_F(InvoiceSession, AViewNamingItsDesignByAPathKeepsTheSettingsDesign) {
  LoadModules();
  const short view_file = Open(AR_OPEN_VIEW_FILE);
  ASSERT_EQ(xio_rd_first(view_file, AR_INVOICE_VIEW, 0, 1), XIO_OK);
  ASSERT_EQ(xio_put_text(view_file, AR_INVOICE_VIEW, xio_num(view_file, 2, AR_INVOICE_VIEW, "MVJDSGN"), "../../etc/passwd"),
            XIO_OK);
  ASSERT_EQ(xio_rep_record(view_file, AR_INVOICE_VIEW), XIO_OK);
  xio_cls_file(view_file);
  auto* session = new arInvoiceEntrySession(Task(), 0);
  short set_up = 0;
  // The user is told, not only the log.
  PlayWhile("expect message \"The entry view \\\"Standard\\\" names the journal design \\\"../../etc/passwd\\\", which is "
            "not a plain file name; the design of the AR settings is used.\"\nanswer OK\n",
            [&] { set_up = session->SetUp(); });
  ASSERT_EQ(set_up, 1);
  EXPECT_STREQ(session->DesignName(), kJournal);
  session->Free();
}

// ---- printing and posting -------------------------------------------------------------------

TEST_F(InvoiceSession, PostingPrintsTheJournalOfTheBatchWithItsEditListsAndPostsItOnceToTheLedgerAndJobCost) {
  LoadModules();
  arInvoiceEntrySession* session = OpenSession();
  StoreThreeInvoices(session);
  RunHub(session, "answer Yes\nanswer OK\n");
  EXPECT_FALSE(Task().IsActive());
  EXPECT_EQ(Task().LastStatus(), QV_TASK_SUCCEEDED);

  ASSERT_THAT(Reports(), ElementsAre(kReport));
  const std::string journal = Report(kReport);
  EXPECT_THAT(journal, AllOf(HasSubstr("Enter Invoice Journal"), HasSubstr("Batch " + batch_), HasSubstr("2001"),
                             HasSubstr("2002"), HasSubstr("2003"), HasSubstr("2,850.75")));
  EXPECT_THAT(journal, Not(HasSubstr("1003"))) << "the unposted batch INV2 is not this run's";
  EXPECT_THAT(journal, HasSubstr("RECAP OF BATCH " + batch_)) << "the edit lists follow the journal";

  EXPECT_THAT(BatchRecords(batch_), IsEmpty()) << "posted: the batch record is gone";
  ASSERT_THAT(Activities("200"), SizeIs(3));
  for (const Row& a : Activities("200")) {
    EXPECT_EQ(a.number("ASTAT"), AR_ACTIVITY_POSTED) << a.text("AINV");
  }
  EXPECT_THAT(BatchRecords("INV2"), SizeIs(1)) << "another batch is not posted";

  const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(LedgerFile(), batch_);
  ASSERT_THAT(entries, SizeIs(1)) << "one journal, date and basis";
  EXPECT_EQ(entries[0].debits, 297075);
  EXPECT_EQ(entries[0].credits, 297075);
  EXPECT_EQ(entries[0].accounts, (std::map<std::string, double>{{"120000", 285075}, {"125000", 12000}, {"400000", -297075}}));

  std::vector<std::pair<std::string, double>> billings;
  for (const Row& x : artest::rows(JobCostFile(), 5))
    if (x.text("XBATCH") == batch_) billings.emplace_back(x.text("XDOC") + " " + x.text("XJOB"), x.number("XAMT"));
  EXPECT_THAT(billings, ::testing::UnorderedElementsAre(std::pair<std::string, double>{"2001 J100", 120000},
                                                        std::pair<std::string, double>{"2003 J100", 80000}));
}

// The answer to the posting question: Yes posts after the journal, No prints the journal and the
// edit lists and posts nothing, Cancel prints and posts nothing. The ledger's init comes before
// the journal, its update after it, its term last.
TEST_F(InvoiceSession, TheAnswerToThePostingQuestionDecidesWhatIsPrintedAndPosted) {
  LoadModules(true);
  struct Case {
    const char* answer;
    const char* more;  // what the user answers after the question
    short status;
    bool printed, posted;
    std::vector<std::pair<std::string, bool>> calls;
  };
  const Case cases[] = {
      {"Yes", "answer OK\n", QV_TASK_SUCCEEDED, true, true,
       {{"GL_INIT_UPDATE", false}, {"GL_POST_AR_ENTRIES", true}, {"GL_UPDATE", true}, {"GL_TERM_UPDATE", true}}},
      {"No", "answer OK\n", QV_TASK_SUCCEEDED, true, false, {}},
      {"Cancel", "", QV_TASK_CANCELLED, false, false, {}},
  };
  int reports = 0;
  bool other_open_batches = false;
  for (const Case& c : cases) {
    reset_ledger_(1, 0);
    arInvoiceEntrySession* session = OpenSession(other_open_batches);
    const std::string invoice = c.answer + std::string("1");
    Store(session, "ACME", invoice.c_str(), {{1, 10000}});
    RunHub(session, std::string("answer ") + c.answer + "\n" + c.more);
    EXPECT_EQ(Task().LastStatus(), c.status) << c.answer;
    EXPECT_EQ(LedgerCalls(), c.calls) << c.answer;
    reports += c.printed ? 1 : 0;
    ASSERT_THAT(Reports(), SizeIs(reports)) << c.answer;
    if (c.printed) {
      EXPECT_THAT(Report(Reports().back()), HasSubstr("RECAP OF BATCH")) << c.answer;
    }
    EXPECT_EQ(BatchKept(invoice), !c.posted) << c.answer;
    other_open_batches = other_open_batches || !c.posted;
  }
}

// A report folder that cannot be made fails the journal: nothing is posted, the ledger's term
// still follows its init, and the user is told why.
TEST_F(InvoiceSession, APrinterThatFailsPostsNothingAndStillEndsThePosting) {
  LoadModules(true);
  arInvoiceEntrySession* session = OpenSession();
  Store(session, "ACME", "2001", {{1, 10000, 0, "J100"}});
  std::ofstream(xp_report_folder()) << "a file where the report folder should be";
  RunHub(session, "answer Yes\nanswer OK\n");
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_THAT(ui::LastMessage()->text, HasSubstr("The report folder " + xp_report_folder().string() + " cannot be created"));
  EXPECT_EQ(Task().LastStatus(), QV_TASK_FAILED);
  EXPECT_EQ(LedgerCalls(), (std::vector<std::pair<std::string, bool>>{{"GL_INIT_UPDATE", false},
                                                                      {"GL_TERM_UPDATE", true}}));
  EXPECT_TRUE(BatchKept());
}

// A posting the ledger refuses leaves the batch as it was: no update, and the term calls run.
TEST_F(InvoiceSession, WhenThePostingFailsNoUpdateRunsButTheTermCallsDo) {
  LoadModules(true);
  arInvoiceEntrySession* session = OpenSession();
  Store(session, "ACME", "2001", {{1, 10000}});
  reset_ledger_(1, XIO_DISK_FULL);
  RunHub(session, "answer Yes\nanswer OK\nanswer OK\n");
  EXPECT_EQ(LedgerCalls(), (std::vector<std::pair<std::string, bool>>{
                               {"GL_INIT_UPDATE", false}, {"GL_POST_AR_ENTRIES", true}, {"GL_TERM_UPDATE", true}}));
  EXPECT_TRUE(BatchKept());
}

// A ledger that cannot take entries now cancels the run before the journal; the init of the
// receivables took the batch, so its term still runs, and the batch is kept.
TEST_F(InvoiceSession, ALedgerThatCannotTakeEntriesCancelsTheRunAndKeepsTheBatch) {
  LoadModules(true);
  arInvoiceEntrySession* session = OpenSession();
  Store(session, "ACME", "2001", {{1, 10000}});
  reset_ledger_(2, 0);
  RunHub(session, "answer Yes\n");
  EXPECT_EQ(Task().LastStatus(), QV_TASK_CANCELLED);
  EXPECT_EQ(LedgerCalls(), (std::vector<std::pair<std::string, bool>>{{"GL_INIT_UPDATE", false}}));
  EXPECT_THAT(Reports(), IsEmpty());
  EXPECT_TRUE(BatchKept());
}

TEST_F(InvoiceSession, ABatchWithoutEntriesIsNotOfferedForPosting) {
  LoadModules(true);
  arInvoiceEntrySession* session = OpenSession();
  EXPECT_FALSE(session->HasEntries(true, false));
  RunHub(session, "answer OK\n");  // the journal's place, and no question
  EXPECT_EQ(Task().LastStatus(), QV_TASK_SUCCEEDED);
  EXPECT_THAT(*ledger_calls_, IsEmpty());
  EXPECT_THAT(Reports(), SizeIs(1));
}

TEST_F(InvoiceSession, EntriesAreTheBatchsOwnOfThisRunWhenAskedOrLinesOfItsEditLists) {
  LoadModules();
  arInvoiceEntrySession* session = OpenSession();
  EXPECT_FALSE(session->HasEntries(true, false));
  zp_put_line(session->PrintFile(ZP_ADDITIONAL_INFORMATION).handle, "a note");
  EXPECT_FALSE(session->HasEntries(false, false));
  EXPECT_TRUE(session->HasEntries(true, false));
  zp_empty_print_file(session->PrintFile(ZP_ADDITIONAL_INFORMATION).handle);
  Store(session, "ACME", "2001", {{1, 10000}});
  EXPECT_TRUE(session->HasEntries(false, true));
  session->Context()->run += 1;  // as a later run of the batch sees it
  EXPECT_FALSE(session->HasEntries(false, true));
  EXPECT_TRUE(session->HasEntries(false, false));
  session->Free();
}

// ---- a background run's own set-up, in this process ------------------------------------------

class BackgroundSession : public InvoiceSession {
 protected:
  // Makes this process the background run of a job for the task with these options and batch.
  void RunAsBackground(const std::string& batch, const std::string& design, double run = 1) {
    qvBackgroundJob job;
    job.application = "AR";
    job.task = kTask;
    job.company = folder_.string();
    job.batch = batch;
    char name[256] = {};
    std::strncpy(name, design.c_str(), sizeof name - 1);
    const auto bytes = [](const void* data, size_t size) {
      const auto* first = static_cast<const uint8_t*>(data);
      return std::vector<uint8_t>(first, first + size);
    };
    const short handed = 1, no = 0;
    job.options = {{1, 0, bytes(&run, sizeof run)}, {2, 0, bytes(name, sizeof name)}, {3, 0, bytes(&handed, 2)},
                   {4, 0, bytes(&handed, 2)},       {5, 0, bytes(&no, 2)},          {6, 0, bytes(&no, 2)}};
    xm_set_running_job(job);
    set_command_line("--background", (folder_ / "job").string());
    ui::SetBackground(true);
    xh_set_windows(false);
  }
  void TearDown() override {
    xm_set_running_job(std::nullopt);
    InvoiceSession::TearDown();
  }
  // A batch of the task with one invoice, entered interactively; its id.
  std::string EnteredBatch() {
    arInvoiceEntrySession* session = OpenSession();
    Store(session, "ACME", "2001", {{1, 10000}});
    session->Free();
    return batch_;
  }
};

TEST_F(BackgroundSession, NoSettingsAreReadTheDesignComesFromItsOptionAndNoTaxFileIsOpened) {
  LoadModules();
  PutSettings({{"SINVDSN", "Not There.RPT"}}, {{"STAXES", 1}});
  RunAsBackground("B1", kJournal);
  auto* session = new arInvoiceEntrySession(Task(), 0);
  ASSERT_EQ(session->SetUp(), 1) << "neither the settings' design nor the view's tax columns matter";
  EXPECT_STREQ(session->DesignName(), kJournal);
  EXPECT_EQ(session->TaxFile(), 0);
  EXPECT_EQ(session->PrintFile(ZP_EDITED_TRANSACTIONS).handle, 0);
  session->Free();
}

TEST_F(BackgroundSession, ADesignOptionThatIsAPathIsRefused) {
  LoadModules();
  for (const char* design : {"../designs/AR Enter Invoices Journal.RPT", "/etc/passwd"}) {
    RunAsBackground("B1", design);
    auto* session = new arInvoiceEntrySession(Task(), 0);
    EXPECT_EQ(session->SetUp(), 0) << design;
    session->Free();
  }
}

// The batch a background run is handed is checked against the data before anything is posted.
TEST_F(BackgroundSession, OnlyAnOpenBatchOfInvoiceEntryThatNobodyWorksInIsPosted) {
  LoadModules();
  const std::string entered = EnteredBatch();
  struct Case {
    const char* name;
    std::string batch;
    bool posted;
  };
  const Case cases[] = {
      {"no batch handed", "", false},
      {"a batch that is not there", "99999", false},
      {"a batch posted before", "INV1", false},
      {"a batch of cash receipts", "DEP2", false},
      {"a batch of another kind", "INV2", false},
      {"the batch in use by another user", entered, false},
      {"the batch entered", entered, true},
  };
  for (const Case& c : cases) {
    RunAsBackground(c.batch, kJournal);
    // Another user works in the batch: another open of the transaction file holds its record.
    const short other = c.name == std::string("the batch in use by another user") ? Open(AR_OPEN_TRANSACTION_FILE, 2) : 0;
    if (other) {
      xio_clr_record(other, 2);
      xio_put_text(other, 2, xio_num(other, 2, 2, "BAPPL"), "AR");
      xio_put_text(other, 2, xio_num(other, 2, 2, "BATCH"), c.batch);
      x_value_def source{};
      source.number = AR_SOURCE_INVOICES;
      xio_put_field(other, 2, xio_num(other, 2, 2, "BSOURCE"), &source);
      ASSERT_EQ(xio_rd_record(other, 2, 1, 1), XIO_OK);
    }
    auto* session = new arInvoiceEntrySession(Task(), 0);
    ASSERT_EQ(session->SetUp(), 1) << c.name;
    session->SelectBatch();
    if (other) xio_cls_file(other);
    EXPECT_FALSE(Task().IsActive()) << c.name;
    EXPECT_EQ(Task().LastStatus(), c.posted ? QV_TASK_SUCCEEDED : QV_TASK_FAILED) << c.name;
    EXPECT_EQ(BatchRecords(entered).empty(), c.posted) << c.name;
    EXPECT_THAT(BatchRecords("INV2"), SizeIs(1)) << c.name;
  }
  for (const Row& a : Activities("2001")) EXPECT_EQ(a.number("ASTAT"), AR_ACTIVITY_POSTED);
}

}  // namespace
}  // namespace sessiontest
