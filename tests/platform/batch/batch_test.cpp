/*
 * Runs batch selection, release, background pickup, user questions, run numbers and batch list
 * editing against a temporary company, and checks the outcome mostly by reading the records back.
 * The master file's header holds the last batch number, and the transaction file holds both the
 * batch records and their entries. A second user is played by opening the transaction file again
 * in the same process. Where a method asks the user, a script supplies the answers, started
 * directly or through a command handler. SetUp opens both files before a batch is made, and
 * TearDown clears the ui, the running job and the open files.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/framework/application.h"
#include "platform/base/date.h"
#include "platform/base/memory.h"
#include "platform/batch/batch.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "tests/support/temp_company.h"

namespace {

constexpr unsigned short kTask = 3102;
// kBatch and kTransaction are record types of the transaction file, passed as the type argument of
// the helpers below.
constexpr short kBatch = 2;
constexpr short kTransaction = 1;

class Batches : public testsupport::TempCompany {
 protected:
  void SetUp() override {
    OpenCompany();
    master_ = open("MASTER.ARM", "ar_master");
    transactions_ = open("CURRENT.ART", "ar_transaction");
    ASSERT_GT(master_, 0);
    ASSERT_GT(transactions_, 0);
    const char* args[] = {"ar", "--company", folder_.c_str()};
    app_.SetCommandLine(*qvCommandLine::Parse(3, args, nullptr));
    ui::Reset();
  }
  void TearDown() override {
    ui::Reset();
    xm_set_running_job(std::nullopt);
    // The files are closed before the base class takes down the company they belong to.
    xio_close_all();
    TempCompany::TearDown();
  }

  // Gives the file number, or the failing status negated, so a single test for greater than 0
  // covers both.
  short open(const char* name, const char* kind) {
    xio_open_def def;
    short status = xio_init_open_def(&def, (folder_ / name).string(), XIO_UPDATE, 1, kind);
    if (status == 0) status = xio_open_file(&def);
    return status ? static_cast<short>(-status) : def.file;
  }

  // An invoice batch object of the test task on a transaction file.
  std::unique_ptr<zzBatch> batch(short file = 0) {
    // File 0 stands for the fixture's own transaction file; a test passes another open of it to
    // act as a second user. Source 2 is also what read_batch and write_transaction put in their
    // records, so the three must change together.
    auto b = std::make_unique<zzBatch>("AR", kTask, 0);
    b->SetSource(2);
    b->SetType(3);
    b->ApplPart("AR")->SetFileNumber(file ? file : transactions_);
    return b;
  }

  x_value_def field(short file, short type, const char* name) {
    x_value_def v;
    x_clear_value(v);
    // Type 0 means the header, as in last_batch_number; its fields are looked up with 1 and 1
    // instead of 2 and the record type.
    xio_get_field(file, type, xio_num(file, type ? 2 : 1, type ? type : 1, name), &v);
    return v;
  }
  void put(short file, short type, const char* name, std::string_view text) {
    x_value_def v;
    x_clear_value(v);
    x_set_alpha(v, text);
    xio_put_field(file, type, xio_num(file, 2, type, name), &v);
  }
  void put(short file, short type, const char* name, double number) {
    x_value_def v;
    x_clear_value(v);
    v.number = number;
    xio_put_field(file, type, xio_num(file, 2, type, name), &v);
  }
  // Reads the batch record of an invoice batch; its status.
  short read_batch(const char* id, short file = 0) {
    file = file ? file : transactions_;
    // The buffer is cleared first, so the key is made of these three fields alone. After a
    // successful read the record stays in the buffer, where field and put work on it and
    // xio_rep_record writes it back.
    xio_clr_record(file, kBatch);
    put(file, kBatch, "BAPPL", "AR");
    put(file, kBatch, "BATCH", id);
    put(file, kBatch, "BSOURCE", 2);
    return xio_rd_record(file, kBatch, 1, 0);
  }
  // Amounts are in cents: entries of 1000 and 500 appear as 15.00 in the balance question.
  short write_transaction(const char* batch_id, double line, double amount) {
    xio_init_record(transactions_, kTransaction);
    put(transactions_, kTransaction, "TAPPL", "AR");
    put(transactions_, kTransaction, "TBATCH", batch_id);
    put(transactions_, kTransaction, "TSOURCE", 2);
    put(transactions_, kTransaction, "TENTLIN", line);
    put(transactions_, kTransaction, "TAMT", amount);
    return xio_wr_record(transactions_, kTransaction);
  }
  double last_batch_number() {
    // Reads the header anew, so the number is the one on file after Select and not one left in the
    // buffer.
    xio_rd_header(master_, 1, 0);
    return field(master_, 0, "LASTBAT").number;
  }

  short master_ = 0;
  short transactions_ = 0;
  qvMainApp app_{"Accounts Receivable", "AR", qvVersion("9.8.45"), qvVersion("9.8.10")};
};

TEST_F(Batches, ANewBatchIsNumberedFromTheMasterFileAndRecorded) {
  x_date_type today{2026, 3, 14};
  // The date is set so that the BDATE of the new batch can be compared exactly.
  xd_fix_date(today);
  auto first = batch();
  ASSERT_EQ(first->Select(master_, 1, "LASTBAT", ZZ_SELECT_NEW), ZZ_SELECT_CHOSEN);
  EXPECT_STREQ(first->BatchID(), "1");
  EXPECT_STREQ(first->BatchAppl(), "AR");
  EXPECT_EQ(last_batch_number(), 1);
  ASSERT_EQ(read_batch("1"), XIO_OK);
  EXPECT_EQ(field(transactions_, kBatch, "BTYPE").number, 3);
  EXPECT_EQ(field(transactions_, kBatch, "BSTATUS").number, ZZ_BATCH_OPEN);
  EXPECT_EQ(field(transactions_, kBatch, "BDATE").date, today);
  EXPECT_EQ(xm_noted_batch(kTask), "1") << "a background run of the task will work in it";

  zzBatchInfo info{};
  info.owner_data = 77;
  // A part added for another application fills the matching file member: GL gives gl_file 9, while
  // jc_file stays 0 because no such part was added. Removing the part must bring gl_file back to
  // 0.
  first->AddAlienPart("GL");
  first->ApplPart("GL")->SetFileNumber(9);
  first->FillBatchStruct(&info);
  EXPECT_STREQ(info.application, "AR");
  EXPECT_STREQ(info.batch_id, "1");
  EXPECT_EQ(info.command_id, kTask);
  EXPECT_EQ(info.source, 2);
  EXPECT_EQ(info.type, 3);
  EXPECT_EQ(info.master_file, master_);
  EXPECT_EQ(info.transaction_file, transactions_);
  EXPECT_EQ(info.gl_file, 9);
  EXPECT_EQ(info.jc_file, 0);
  EXPECT_EQ(info.owner_data, 77) << "the owner's own member is left alone";
  EXPECT_EQ(first->RemoveAlienPart("GL"), 1);
  EXPECT_EQ(first->RemoveAlienPart("AR"), 0) << "the host part stays";
  first->FillBatchStruct(&info);
  EXPECT_EQ(info.gl_file, 0);

  // A batch number that is taken already is skipped.
  ASSERT_EQ(write_transaction("", 0, 0), XIO_OK);
  // Batch 2 is recorded by hand while LASTBAT still says 1. Select therefore meets 2 as taken,
  // goes on to 3 and leaves 3 in the header.
  xio_init_record(transactions_, kBatch);
  put(transactions_, kBatch, "BAPPL", "AR");
  put(transactions_, kBatch, "BATCH", "2");
  put(transactions_, kBatch, "BSOURCE", 2);
  ASSERT_EQ(xio_wr_record(transactions_, kBatch), XIO_OK);
  auto second = batch();
  ASSERT_EQ(second->Select(master_, 1, "LASTBAT", ZZ_SELECT_NEW), ZZ_SELECT_CHOSEN);
  EXPECT_STREQ(second->BatchID(), "3");
  EXPECT_EQ(last_batch_number(), 3);
  xd_release_date();
}

TEST_F(Batches, ASelectedBatchBelongsToItsRunUntilReleased) {
  auto first = batch();
  // Under the old method Terminate keeps a batch without entries. With the new one, batch 1 would
  // be gone before the other run could select it.
  first->SetOldReleaseMethod(true);
  ASSERT_EQ(first->Select(master_, 1, "LASTBAT", ZZ_SELECT_NEW), ZZ_SELECT_CHOSEN);

  // Another user (another open of the transaction file) cannot take it.
  const short other_file = open("CURRENT.ART", "ar_transaction");
  ASSERT_GT(other_file, 0);
  auto other = batch(other_file);
  other->SetOldReleaseMethod(true);
  // A batch in use and a missing one give the same answer, so it is the success after Terminate
  // that shows the hold was the reason here.
  EXPECT_EQ(other->SelectExisting("1"), ZZ_SELECT_FAILED);
  EXPECT_EQ(other->SelectExisting("42"), ZZ_SELECT_FAILED) << "no such batch";

  first->Terminate();
  EXPECT_EQ(other->SelectExisting("1"), ZZ_SELECT_CHOSEN) << "released, and kept under the old method";
  other->Terminate();
  EXPECT_EQ(read_batch("1"), XIO_OK);
}

TEST_F(Batches, AnEmptyBatchIsRemovedWhenReleasedUnderTheNewMethod) {
  auto empty = batch();
  ASSERT_EQ(empty->Select(master_, 1, "LASTBAT", ZZ_SELECT_NEW), ZZ_SELECT_CHOSEN);
  EXPECT_FALSE(empty->HasEntries());
  empty->Terminate();
  EXPECT_EQ(read_batch("1"), XIO_NO_RECORD);

  // The removed batch does not give its number back: LASTBAT stays at 1, so this batch is 2, and
  // its entry is written under that number.
  auto used = batch();
  ASSERT_EQ(used->Select(master_, 1, "LASTBAT", ZZ_SELECT_NEW), ZZ_SELECT_CHOSEN);
  ASSERT_EQ(write_transaction("2", 1, 1500), XIO_OK);
  EXPECT_TRUE(used->HasEntries());
  used->Terminate();
  EXPECT_EQ(read_batch("2"), XIO_OK);
}

TEST_F(Batches, ABackgroundRunWorksInTheBatchOfItsInteractiveRun) {
  auto interactive = batch();
  interactive->SetOldReleaseMethod(true);
  ASSERT_EQ(interactive->Select(master_, 1, "LASTBAT", ZZ_SELECT_OPEN_OR_NEW), ZZ_SELECT_CHOSEN);
  // The interactive run must let go of the batch first, or the background run would find it in
  // use; the old method keeps it although it is empty.
  interactive->Terminate();

  // The command line makes this a background run, and the running job names the batch to work in.
  // Select gets the same arguments as in the interactive run, so the difference comes from these
  // two alone.
  const char* args[] = {"ar", "--company", folder_.c_str(), "--background", "job"};
  app_.SetCommandLine(*qvCommandLine::Parse(5, args, nullptr));
  qvBackgroundJob job;
  job.task = kTask;
  job.batch = "1";
  xm_set_running_job(job);
  auto background = batch();
  ASSERT_EQ(background->Select(master_, 1, "LASTBAT", ZZ_SELECT_OPEN_OR_NEW), ZZ_SELECT_CHOSEN);
  EXPECT_STREQ(background->BatchID(), "1");
  EXPECT_EQ(last_batch_number(), 1) << "no new batch";

  job.batch = "9";  // posted meanwhile
  xm_set_running_job(job);
  // No batch 9 exists, and the run must fail: although the mode allows a new batch, a background
  // run does not make one in place of the batch it was given.
  auto gone = batch();
  EXPECT_EQ(gone->Select(master_, 1, "LASTBAT", ZZ_SELECT_OPEN_OR_NEW), ZZ_SELECT_FAILED);
}

TEST_F(Batches, InteractivelyTheUserChoosesAnOpenBatchOrANewOne) {
  xd_fix_date({2026, 3, 14});
  for (int i = 0; i < 3; ++i) {
    // Each object goes out of scope at the end of its pass without Terminate, and its batch must
    // be free again for the choices below.
    auto made = batch();
    made->SetOldReleaseMethod(true);
    ASSERT_EQ(made->Select(master_, 1, "LASTBAT", ZZ_SELECT_NEW), ZZ_SELECT_CHOSEN);
  }
  auto payments = std::make_unique<zzBatch>("AR", 3002, 0);  // another source: not offered
  payments->SetSource(4);
  payments->SetType(3);
  payments->ApplPart("AR")->SetFileNumber(transactions_);
  payments->SetOldReleaseMethod(true);
  ASSERT_EQ(payments->Select(master_, 1, "LASTBAT", ZZ_SELECT_NEW), ZZ_SELECT_CHOSEN);
  payments->Terminate();
  const short other_file = open("CURRENT.ART", "ar_transaction");
  auto in_use = batch(other_file);
  in_use->SetOldReleaseMethod(true);
  ASSERT_EQ(in_use->SelectExisting("3"), ZZ_SELECT_CHOSEN);

  // The loop made batches 1 to 3 and the payments batch took 4 from the same LASTBAT, so New gives
  // 5. The list still has three lines, with 3 disabled because in_use holds it. Only the first
  // case counts the lines, since New leaves batch 5 behind for the later ones. OK with nothing
  // chosen brings a message and keeps the window open.
  const struct { const char* script; short answer; const char* id; } cases[] = {
      {"expect window \"Select Batch\"\nexpect lines 1 3\nexpect line 1 3 \"3           2026-03-14    (in use)\" disabled\nselect 1 2\nbutton OK",
       ZZ_SELECT_CHOSEN, "2"},
      {"button New", ZZ_SELECT_CHOSEN, "5"},
      {"key Escape", ZZ_SELECT_CANCELLED, ""},
      {"button OK\nexpect message \"Choose a batch, or New for a new one.\"\nanswer OK\nselect 1 1\nbutton OK",
       ZZ_SELECT_CHOSEN, "1"},
  };
  for (const auto& c : cases) {
    auto chosen = batch();
    chosen->SetOldReleaseMethod(true);
    ui::Script script("choose", c.script);
    ui::SetInput(&script);
    EXPECT_EQ(chosen->Select(master_, 1, "LASTBAT", ZZ_SELECT_OPEN_OR_NEW), c.answer) << c.script;
    // The ui was given the script's address, so the input is taken away before the script goes out
    // of scope.
    ui::SetInput(nullptr);
    EXPECT_TRUE(script.Finished()) << c.script;
    if (c.answer == ZZ_SELECT_CHOSEN) {
      EXPECT_STREQ(chosen->BatchID(), c.id) << c.script;
    }
    EXPECT_TRUE(ui::OpenWindows().empty());
  }
  xd_release_date();
}

TEST_F(Batches, TheUserChangesTheBatchDateAndDescription) {
  auto b = batch();
  b->SetOldReleaseMethod(true);
  ASSERT_EQ(b->Select(master_, 1, "LASTBAT", ZZ_SELECT_NEW), ZZ_SELECT_CHOSEN);
  short answer = -1;
  // Each "command 1" of the script calls this handler, which opens the dialog. Both calls write to
  // answer, so the check after the run sees the result of the second.
  ui::SetCommandHandler([&](short) {
    answer = b->ChangeBatchInfo();
    return true;
  });
  ui::Script change("change", "command 1\nexpect window \"Batch 1\"\ntype 1 \"04/30/26\"\ntype 2 \"April billing\"\nbutton OK\n"
                              "command 1\ntype 2 \"Not kept\"\nbutton Cancel\n");
  ui::SetInput(&change);
  ui::Run();
  ui::SetInput(nullptr);
  EXPECT_EQ(answer, 0) << "the second change was cancelled";
  ASSERT_EQ(read_batch("1"), XIO_OK);
  EXPECT_STREQ(field(transactions_, kBatch, "BDESC").alpha, "April billing");
  EXPECT_EQ(field(transactions_, kBatch, "BDATE").date, (x_date_type{2026, 4, 30}));
  // The change must show in the batch object as well as in the record just read, and the cancelled
  // text in neither.
  zzBatchInfo info{};
  b->FillBatchStruct(&info);
  EXPECT_STREQ(info.description, "April billing");

  // Changing the batch record must not end the hold that Select took on it.
  const short other_file = open("CURRENT.ART", "ar_transaction");
  auto other = batch(other_file);
  EXPECT_EQ(other->SelectExisting("1"), ZZ_SELECT_FAILED) << "the batch is still held by its run";
}

TEST_F(Batches, BalanceAndPostingQuestions) {
  auto b = batch();
  ASSERT_EQ(b->Select(master_, 1, "LASTBAT", ZZ_SELECT_NEW), ZZ_SELECT_CHOSEN);
  ASSERT_EQ(write_transaction("1", 1, 1000), XIO_OK);
  ASSERT_EQ(write_transaction("1", 2, 500), XIO_OK);
  EXPECT_EQ(b->HostInBalance(108), 1) << "no batch amount to meet";

  // The record is read before it is changed, because xio_rep_record rewrites the one in the
  // buffer. The entries add up to 1000 + 500 = 1500, so this amount is met and the answer is 1
  // without a question.
  ASSERT_EQ(read_batch("1"), XIO_OK);
  put(transactions_, kBatch, "BAMT", 1500);
  ASSERT_EQ(xio_rep_record(transactions_, kBatch), XIO_OK);
  EXPECT_EQ(b->HostInBalance(108), 1);

  ASSERT_EQ(read_batch("1"), XIO_OK);
  // With 2000 against entries of 1500 the batch is out of balance, and HostInBalance has to ask.
  put(transactions_, kBatch, "BAMT", 2000);
  ASSERT_EQ(xio_rep_record(transactions_, kBatch), XIO_OK);
  short answer = -1;
  ui::SetCommandHandler([&](short id) {
    answer = id == 1 ? b->HostInBalance(108) : b->AskPost(kTask, "entries", 3203);
    return true;
  });
  // Going on with an unbalanced batch gives 2, apart from the 1 of a balanced one, and Enter alone
  // gives 0, so the default is not to go on. AskPost tells No (2) from Cancel (4).
  const struct { const char* script; short answer; } cases[] = {
      {"command 1\nexpect message \"Batch 1 is out of balance: its entries total 15.00, the batch amount is 20.00.\\n\\n"
       "Do you want to go on?\" type 108\nanswer Yes", 2},
      {"command 1\nkey Enter", 0},
      {"command 2\nexpect message \"Do you want to post the entries now?\" type 107\nanswer Yes", 1},
      {"command 2\nanswer No", 2},
      {"command 2\nanswer Cancel", 4},
  };
  for (const auto& c : cases) {
    ui::Script script("batch", c.script);
    ui::SetInput(&script);
    ui::Run();
    ui::SetInput(nullptr);
    EXPECT_EQ(answer, c.answer) << c.script;
  }
}

TEST_F(Batches, RunNumbersRiseUnderTheHeaderLock) {
  // With no waiting time, a header held by another user makes the call fail at once instead of
  // holding up the test.
  db::set_waits({.transaction = std::chrono::milliseconds(0)});
  EXPECT_EQ(zc_increment_lastrun(kTask, transactions_, 1), 1);
  EXPECT_EQ(zc_increment_lastrun(kTask, transactions_, 1), 2);
  const short other = open("CURRENT.ART", "ar_transaction");
  ASSERT_EQ(xio_rd_header(other, 1, 1), XIO_OK);  // another user holds the header
  // 0 means no number could be taken. The failed call uses none up, so the next one after the
  // release gives 3.
  EXPECT_EQ(zc_increment_lastrun(kTask, transactions_, 1), 0);
  xio_free_header(other, 1);
  EXPECT_EQ(zc_increment_lastrun(kTask, transactions_, 1), 3);
  db::set_waits({});
}

}  // namespace

namespace {

zzBatchListEntry* list_entry(const char* id) {
  // x_alloc gives zeroed memory, so next is null and the entry ends its list until another is
  // linked to it.
  auto* entry = static_cast<zzBatchListEntry*>(x_alloc(sizeof(zzBatchListEntry)));
  std::strcpy(entry->application, "AR");
  std::strcpy(entry->batch_id, id);
  entry->source = 2;
  return entry;
}

std::vector<std::string> ids(const zzBatchListEntry* list) {
  std::vector<std::string> out;
  for (; list; list = list->next) out.emplace_back(list->batch_id);
  return out;
}

}  // namespace

// After posting, the batches whose records are still there (not posted) leave the list for the
// list of those left, in their order; the posted ones stay for the modules' updates.
TEST_F(Batches, EditingABatchListKeepsThePostedBatchesOnly) {
  for (int i = 0; i < 2; ++i) {
    auto b = batch();
    // The old method keeps these empty batches after Terminate, which is what makes 1 and 2 count
    // as not posted.
    b->SetOldReleaseMethod(true);
    ASSERT_EQ(b->Select(master_, 1, "LASTBAT", ZZ_SELECT_NEW), ZZ_SELECT_CHOSEN);
    b->Terminate();
  }
  // Batches 1 and 2 are waiting; 7 and 9 have no record: they were posted.
  zzBatchListEntry* list = list_entry("7");
  // Posted and waiting batches alternate as 7, 1, 9, 2, so entries have to be unlinked both from
  // the middle and from the end.
  list->next = list_entry("1");
  list->next->next = list_entry("9");
  list->next->next->next = list_entry("2");
  // The second list starts with an entry of its own, which shows that moved entries are added
  // after it: 5, then 1 and 2.
  zzBatchListEntry* left = list_entry("5");
  EXPECT_EQ(zb_edit_batch_list(transactions_, &list, &left), 2);
  EXPECT_EQ(ids(list), (std::vector<std::string>{"7", "9"}));
  EXPECT_EQ(ids(left), (std::vector<std::string>{"5", "1", "2"}));
  // The result is the number of entries moved, so a second call finds only 7 and 9, moves nothing
  // and returns 0.
  EXPECT_EQ(zb_edit_batch_list(transactions_, &list, &left), 0);
  zb_free_batch_list(&list);
  zb_free_batch_list(&left);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(left, nullptr);
}
