// The posting handed to a background run: the interactive run prints its journal and edit lists
// and saves its options and files; the program itself, started as a separate process on the job,
// selects the same batch, checks it and posts it.
#include "platform/framework/options.h"
#include "tests/invoices/session/session_company.h"

namespace sessiontest {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// The application of the interactive run: it hands work to background runs of the program.
class HandingApp : public apptest::ModuleApp {
 public:
  HandingApp() { SetBackgroundRuns(true); }
  fs::path BackgroundProgram() const override { return AR_PROGRAM; }
};

class BackgroundPosting : public SessionCompany<HandingApp> {};

TEST_F(BackgroundPosting, TheProgramPostsTheBatchItIsHandedInAProcessOfItsOwn) {
  LoadModules();
  arInvoiceEntrySession* session = OpenSession();
  StoreThreeInvoices(session);
  PlayWhile("button Print\nanswer Yes\nanswer OK\n", [&] { session->RunJournalHub(); });
  EXPECT_EQ(Task().LastStatus(), QV_TASK_SUCCEEDED);

  // This run printed the journal of its batch, with the edit lists, and posted nothing.
  ASSERT_THAT(Reports(), SizeIs(1));
  const std::string journal = Report(Reports()[0]);
  EXPECT_THAT(journal, AllOf(HasSubstr("2001"), HasSubstr("2003"), HasSubstr("RECAP OF BATCH " + batch_)));
  EXPECT_THAT(journal, Not(HasSubstr("1003"))) << "only this batch's transactions";
  app_.WaitForBackgroundRuns();

  EXPECT_THAT(logged("ended with exit status"), Contains(HasSubstr("ended with exit status 0")));
  EXPECT_TRUE(fs::is_empty(folder_ / "background")) << "a finished job is removed";
  EXPECT_THAT(BatchRecords(batch_), IsEmpty()) << "posted by the background run";
  ASSERT_THAT(Activities("200"), SizeIs(3));
  for (const Row& a : Activities("200")) EXPECT_EQ(a.number("ASTAT"), AR_ACTIVITY_POSTED);
  double debits = 0;
  const short ledger = LedgerFile();
  for (const Row& e : artest::rows(ledger, AR_GL_ENTRY_RECORD))
    if (e.text("EBATCH") == batch_)
      for (const Row& l : artest::rows(ledger, AR_GL_ENTRY_LINE_RECORD))
        if (l.number("LNUM") == e.number("ENUM")) debits += l.number("LDEBIT");
  EXPECT_EQ(debits, 297075) << "the ledger file was handed over";
  ASSERT_THAT(Reports(), SizeIs(2)) << "the background run's journal beside this run's";
  EXPECT_THAT(Report(Reports()[1]), AllOf(HasSubstr("2002"), Not(HasSubstr("1003"))));
  EXPECT_THAT(BatchRecords("INV2"), SizeIs(1));
}

// What the user does not post is not handed over: the journal is printed here and no process is
// started.
TEST_F(BackgroundPosting, WhatTheUserDoesNotPostStaysHere) {
  LoadModules();
  arInvoiceEntrySession* session = OpenSession();
  Store(session, "ACME", "2001", {{1, 10000}});
  PlayWhile("button Print\nanswer No\nanswer OK\n", [&] { session->RunJournalHub(); });
  app_.WaitForBackgroundRuns();
  EXPECT_THAT(logged("ended with exit status"), IsEmpty());
  EXPECT_FALSE(fs::exists(folder_ / "background"));
  EXPECT_THAT(BatchRecords(batch_), SizeIs(1));
  EXPECT_THAT(Report(Reports().at(0)), HasSubstr("RECAP OF BATCH"));
}

}  // namespace
}  // namespace sessiontest
