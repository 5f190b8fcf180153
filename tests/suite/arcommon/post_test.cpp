// Posting batches, and payments that move the open items they pay.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <fstream>
#include <string>
#include <vector>
#include <stdexcept>

#include "platform/control/control.h"
#include "platform/modules/module_identity.h"
#include "platform/modules/modules.h"
#include "platform/print/print_file.h"
#include "platform/print/printer.h"
#include "platform/ui/model.h"
#include "suite/interfaces/posting.h"
#include "suite/interfaces/cashmgmt.h"
#include "suite/interfaces/contracts.h"
#include "suite/interfaces/retainage.h"
#include "tests/suite/arcommon/fixture.h"
#include "tests/suite/arcommon/gl_double.h"
#include "tests/support/faults.h"

namespace artest {
namespace {

// Fixture for posting tests. A test stores entries through a context, puts batch ids on a
// context's batch list and calls post; it then checks two sides: the records left in the activity,
// transaction and master files, and what the general ledger double took in. Amounts are whole
// cents held in doubles, so sums compare exactly.
class Posting : public ArCompany {
 protected:
  void SetUp() override {
    ArCompany::SetUp();
    // Set before the load below, since the environment lasts for the whole process; the 1 replaces
    // a value already there, and TearDown takes the variable out again for the tests that follow.
    setenv("AR_MODULE_DIR", ARCOMMON_MODULE_DIR, 1);
    ASSERT_EQ(zd_load_dll("GL", "", "AR", "GL", &gl_module_), ZD_LOADED);
    // The double hands out a pointer to its own record, so the tests read ledger_ after a posting
    // without fetching it again. The reset matters because they compare absolute figures, such as
    // calls 1 and debits 106000.
    ledger_ = reinterpret_cast<const glDoubleLedger* (*)()>(zd_function_address("GL", "GLTEST_LEDGER"))();
    reinterpret_cast<void (*)()>(zd_function_address("GL", "GLTEST_RESET"))();
    gl_.create_entries = 1;
    gl_.ready = 1;
  }
  void TearDown() override {
    // ledger_ came from this library, so nothing may read it once the library is released. The
    // base fixture is taken down last, in the reverse order of SetUp.
    zd_release_dll("GL", 4, &gl_module_);
    unsetenv("AR_MODULE_DIR");
    ArCompany::TearDown();
  }

  // Puts a batch into the context's batch list, as the posting step builds it.
  void list_batch(arActivityInfo* context, const std::string& batch, short source) {
    // The new entry goes to the head of the list, so the list runs in the reverse order of the
    // calls: listing B0002, D0001 and B0003 puts B0003 first. A batch is known by its id and
    // source alone, so a context can list batches that other contexts stored.
    auto* entry = static_cast<arBatchListEntry*>(x_alloc(sizeof(arBatchListEntry)));
    put_text(entry->application, "AR");
    put_text(entry->batch_id, batch);
    entry->source = source;
    entry->next = context->batch_list;
    context->batch_list = entry;
  }

  // Posts without contracts and cash management, whose arguments stay null; tests that need them
  // call AR_POST themselves. The answer is 1 when the listed batches went through, also when
  // nothing was left to post, and 0 when a batch was held back.
  short post(arActivityInfo* context) { return AR_POST(context, nullptr, &gl_, nullptr, nullptr); }

  // Gives the customer's first item in file order. A customer with several items, as after an
  // adjustment of type 6, needs a search of its own. When there is none the test is marked failed
  // but goes on with an empty row.
  const Row status_of(const std::string& customer) {
    for (Row& r : rows(activity_, 1))
      if (r.text("SCUST") == customer) return r;
    ADD_FAILURE() << "no status for " << customer;
    return {};
  }

  // What the ledger holds on an account: its debits less its credits.
  double ledger_net(const std::string& account) const {
    // An account may occur in more than one entry of the ledger, so they are all added up. Credits
    // count as negative, and an account never posted to gives 0.
    double net = 0;
    for (const auto& [name, amount] : ledger_->accounts)
      if (name == account) net += amount;
    return net;
  }

  // Stores an entry into a batch of its own and posts that batch.
  void store_and_post(short source, const std::string& batch, arActivityNode* node) {
    // The context outlives this call and keeps the node, so callers may still use the node
    // afterwards, for instance to build a payment of the invoice just posted.
    arActivityInfo* context = new_context(source, batch);
    store_entry(context, node);
    list_batch(context, batch, source);
    // A failed ASSERT leaves only this helper; the test that called it is marked failed but runs
    // on.
    ASSERT_EQ(post(context), 1);
  }

  // Counts by customer, because the tests that loop over cases keep all their records in the same
  // files and give each case a customer of its own.
  size_t activities_of(const std::string& customer) {
    size_t n = 0;
    for (const Row& a : rows(activity_, 2)) n += a.text("ACUST") == customer;
    return n;
  }
  size_t transactions_of(const std::string& customer) {
    size_t n = 0;
    for (const Row& t : rows(transaction_, 1, 1)) n += t.text("TCUST") == customer;
    return n;
  }

  void* gl_module_ = nullptr;
  const glDoubleLedger* ledger_ = nullptr;
  // Value-initialized, so what SetUp does not set is zero. Each posting in these tests is given
  // this same context.
  arGlUpdateContext gl_{};
};

TEST_F(Posting, ABatchIsPostedOnceOnly) {
  // Each line is {type, amount, retainage}. The retainage comes on top of the amount: 60000 +
  // 40000 + 6000 makes the 106000 expected on both sides of the ledger.
  store_entry(context_, invoice("C100", "1001", D(2024, 3, 1), {{1, 60000, 6000}, {2, 40000, 0}}));
  ASSERT_EQ(AR_INIT_POST(context_), 1);
  list_batch(context_, kBatch, AR_SOURCE_INVOICES);
  ASSERT_EQ(post(context_), 1);

  EXPECT_EQ(ledger_->calls, 1);
  EXPECT_EQ(ledger_->debits, 106000);
  EXPECT_EQ(ledger_->credits, 106000);
  EXPECT_EQ(status_of("C100").number("SSTAT"), AR_ITEM_UNPAID);
  for (const Row& a : rows(activity_, 2)) EXPECT_EQ(a.number("ASTAT"), AR_ACTIVITY_POSTED);
  EXPECT_TRUE(rows(transaction_, 2, 1).empty());  // the batch record is gone

  // The context still has the batch listed, but its record went with the first posting. The second
  // run therefore answers 1 and sends nothing: calls and debits stay as they were.
  ASSERT_EQ(post(context_), 1);
  EXPECT_EQ(ledger_->calls, 1);
  EXPECT_EQ(ledger_->debits, 106000);

  // A posted batch takes no more entries.
  AR_FREE_ACTIVITY_TRANSACTIONS(&context_->current, 1);
  // Calls store and not store_entry, because the refusal code itself is what is being checked.
  set_current(context_, invoice("C100", "1002", D(2024, 3, 2), {{1, 100, 0}}));
  EXPECT_EQ(store(context_), XIO_NOT_AUTHORIZED);
}

// A user sees how far the posting of a batch is: its activities, then its items, to the end; the
// progress goes with the posting.
TEST_F(Posting, TheUserSeesHowFarThePostingIs) {
  struct Seen : ui::Observer {
    void ProgressChanged(const ui::Progress* progress) override {
      // A null progress is skipped, so steps holds real reports only. Each is copied as text at
      // the moment it comes, for instance "Posting the batch's activity 0", which keeps the order
      // of the reports for the checks below.
      if (progress) steps.push_back(progress->step + " " + std::to_string(progress->percent));
    }
    std::vector<std::string> steps;
  } seen;
  store_entry(context_, invoice("C100", "1001", D(2024, 3, 1), {{1, 60000, 6000}, {2, 40000, 0}}));
  store_entry(context_, invoice("C200", "1002", D(2024, 3, 2), {{1, 100, 0}}));
  list_batch(context_, kBatch, AR_SOURCE_INVOICES);
  // Kept to be put back after the posting, since the setting is shared by the whole process; the
  // test itself needs the foreground.
  const bool background = ui::InBackground();
  ui::AddObserver(&seen);
  ui::SetBackground(false);
  // EXPECT and not ASSERT: a return from here would skip the two lines that restore the background
  // setting and take the observer off, and seen is a local that would be gone while still
  // registered.
  EXPECT_EQ(post(context_), 1);
  ui::SetBackground(background);
  ui::RemoveObserver(&seen);
  const auto at = [&](const std::string& step) { return std::find(seen.steps.begin(), seen.steps.end(), step); };
  ASSERT_FALSE(seen.steps.empty());
  EXPECT_EQ(seen.steps.front(), "Posting the batch's activity 0");
  // The two positions must be neighbours: the first report of 100 for the activities is followed
  // directly by the first 0 for the items, with no report of either step in between.
  EXPECT_EQ(at("Posting the batch's activity 100") + 1, at("Updating the batch's items 0"));
  EXPECT_EQ(seen.steps.back(), "Updating the batch's items 100");
  EXPECT_EQ(ui::CurrentProgress(), nullptr);
}

// The recap of a batch goes to its print file, by account, before the batch is posted.
TEST_F(Posting, TheRecapOfABatchIsPrintedByAccount) {
  store_entry(context_, invoice("C100", "1001", D(2024, 3, 1), {{1, 60000, 6000}, {2, 40000, 0}}));
  // The recap needs only the prepared batch. Nothing is posted in this test.
  ASSERT_EQ(AR_INIT_POST(context_), 1);
  zp_print_file_def recap{2, 3101, ZP_RECAP, XP_WIDE, 0};
  ASSERT_EQ(zp_open_print_file(&recap), 0);
  AR_PRINT_RECAP(context_, nullptr);  // no print file: nothing to do
  AR_PRINT_RECAP(context_, &recap);
  const short printer = xp_open_printer({"Recap", "Recap", XP_WIDE, false});
  ASSERT_EQ(zp_print_file(3101, recap.handle, 0, printer, 0, ""), ZP_PRINTED);
  zp_cls_print_file(recap.handle);
  std::string where;
  // The printer has to be closed before the output can be read, as the closing is what gives its
  // path in where. If the closing fails, the same string is shown with the failure.
  ASSERT_EQ(xp_close_printer(printer, &where), XP_READY) << where;
  std::ifstream in(where);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Guards the reads below: the heading is at index 3 and the search for the amount starts at
  // index 4, which leaves the heading out. The text 1,060.00 is the batch's 106000 cents.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[3], "RECAP OF BATCH " + std::string(kBatch));
  EXPECT_THAT(std::vector<std::string>(lines.begin() + 4, lines.end()), ::testing::Contains(::testing::HasSubstr("1,060.00")));
}

TEST_F(Posting, ABatchAnotherUserEntersIntoIsLeftForLaterAndTheOthersArePosted) {
  // B0002 is stored by this process and C100, B0001 by the clerk and C200, so the customer of a
  // record tells which batch it belongs to.
  arActivityInfo* mine = new_context(AR_SOURCE_INVOICES, "B0002");
  store_entry(mine, invoice("C100", "2001", D(2024, 3, 1), {{1, 50000, 0}}));
  // Another clerk has entered an invoice into B0001 and is still at work in it.
  {
    AnotherUser clerk(folder_, [this] {
      // The clerk opens files of his own inside his process and does not use the fixture's
      // handles, so his work on B0001 counts as another user's.
      const arEntryFiles files{open(AR_OPEN_MASTER_FILE), open_activity(false), open(AR_OPEN_TRANSACTION_FILE, 2),
                               open(AR_OPEN_STANDARD_FILE)};
      arActivityInfo* context = ar_new_entry_context(files, 3001, AR_SOURCE_INVOICES, kBatch);
      set_current(context, invoice("C200", "1001", D(2024, 3, 1), {{1, 70000, 0}}));
      return store(context);
    });
    // Waits for the clerk's result, so that his invoice is on file and his mark on the batch is
    // set before this process tries to post. Without it the outcome would depend on timing.
    ASSERT_EQ(clerk.answer(), 0);
    list_batch(context_, kBatch, AR_SOURCE_INVOICES);
    list_batch(context_, "B0002", AR_SOURCE_INVOICES);
    EXPECT_EQ(post(context_), 0);  // not every batch was posted
    ASSERT_NE(ui::LastMessage(), nullptr);
    EXPECT_EQ(ui::LastMessage()->text, "Batch B0001 is in use by another user and cannot be posted now.");
    // The held batch does not stop the run: the 50000 of B0002 are in the ledger, while the
    // clerk's 70000 stay out and his batch record is the one left.
    EXPECT_EQ(ledger_->debits, 50000);  // B0002 alone
    const auto batches = rows(transaction_, 2, 1);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].text("BATCH"), kBatch);
    for (const Row& a : rows(activity_, 2))
      EXPECT_EQ(a.number("ASTAT"), a.text("ACUST") == "C100" ? AR_ACTIVITY_POSTED : AR_ACTIVITY_UNPOSTED);
    expect_books_hold();
  }  // the clerk's process ends: its mark goes with it
  // The same list is posted again. B0002 is in it too but has nothing left to post, so only the
  // clerk's 70000 are added: 50000 + 70000 = 120000.
  EXPECT_EQ(post(context_), 1);
  EXPECT_EQ(ledger_->debits, 120000);
  EXPECT_TRUE(rows(transaction_, 2, 1).empty());
  for (const Row& a : rows(activity_, 2)) EXPECT_EQ(a.number("ASTAT"), AR_ACTIVITY_POSTED);
  expect_books_hold();
}

TEST_F(Posting, EveryPostedBatchBalancesOnBothBases) {
  // The company is switched to keep both the accrual and the cash basis before anything is stored
  // or posted, so that both batches below are posted under that setting.
  xc_open_control_file(1);
  const xc_control_def both{XC_BOTH};
  xc_put_control_def(&both);
  xc_wr_control_file();
  store_entry(context_, invoice("C100", "1001", D(2024, 3, 1),
                                {{1, 60000, 6000}, {AR_AMOUNT_TAX, 3600, 0}, {AR_AMOUNT_CREDIT, 5000, 0}}));
  AR_FREE_ACTIVITY_TRANSACTIONS(&context_->current, 1);
  store_entry(context_, invoice("C200", "1002", D(2024, 3, 1), {{1, 12345, 0}}));
  list_batch(context_, kBatch, AR_SOURCE_INVOICES);
  ASSERT_EQ(post(context_), 1);

  arActivityInfo* receipts = new_context(AR_SOURCE_CASH_RECEIPTS, "D0001");
  // This node only names the invoice to be paid and is never stored itself, so ASSEQ has to be set
  // by hand. It has no lines, so freeing the node alone is enough, and payment has taken what it
  // needs by then.
  arActivityNode* paid = invoice("C200", "1002", D(2024, 3, 1), {});
  paid->ASSEQ = 1;
  store_entry(receipts, payment(*paid, {{1, 2345}}));
  x_free(paid);
  list_batch(receipts, "D0001", AR_SOURCE_CASH_RECEIPTS);
  ASSERT_EQ(post(receipts), 1);
  xc_cls_control_file();

  EXPECT_EQ(ledger_->calls, 2);
  // The double counts unbalanced postings and bad lines one by one. Equal totals alone would not
  // do, since two batches that are off in opposite directions would still add up to equal debits
  // and credits.
  EXPECT_EQ(ledger_->unbalanced, 0);
  EXPECT_EQ(ledger_->bad_lines, 0);
  EXPECT_EQ(ledger_->debits, ledger_->credits);
  EXPECT_EQ(ledger_->cash_debits, 2345);  // the payment on the cash basis
  double receivable = 0;
  for (const auto& [account, net] : ledger_->accounts)
    if (account == "1200-00") receivable += net;
  // Comes to 68600. The 6000 of retainage are not in it, because retainage held has an account of
  // its own.
  EXPECT_EQ(receivable, 60000 + 3600 - 5000 + 12345 - 2345);
}

TEST_F(Posting, ALineWithoutAnAccountRefusesTheBatchAndNothingIsPosted) {
  arActivityNode* node = invoice("C100", "1001", D(2024, 3, 1), {{1, 60000, 0}});
  // Empties the line's account before the entry is stored, so the gap reaches the batch on file.
  node->lines->TCA[0] = 0;
  store_entry(context_, node);
  // The entry can be stored without the account. The preparation answers 2 instead of 1 for it,
  // and the posting below refuses the batch before the ledger is called even once.
  EXPECT_EQ(AR_INIT_POST(context_), 2);
  list_batch(context_, kBatch, AR_SOURCE_INVOICES);
  EXPECT_EQ(post(context_), 0);
  EXPECT_EQ(ledger_->calls, 0);
  EXPECT_EQ(rows(transaction_, 2, 1).size(), 1u);
  EXPECT_EQ(status_of("C100").number("SSTAT"), AR_ITEM_UNPOSTED);
}

TEST_F(Posting, AGeneralLedgerThatRefusesLeavesTheBatchUnposted) {
  store_entry(context_, invoice("C100", "1001", D(2024, 3, 1), {{1, 60000, 0}}));
  // Makes the double answer 7 to the next call only, so the second posting below is accepted
  // without a reset in between. The cast must match the export's signature, here a function that
  // takes a short.
  reinterpret_cast<void (*)(short)>(zd_function_address("GL", "GLTEST_ANSWER_NEXT"))(7);
  list_batch(context_, kBatch, AR_SOURCE_INVOICES);
  EXPECT_EQ(post(context_), 0);
  EXPECT_EQ(rows(transaction_, 2, 1).size(), 1u);
  for (const Row& a : rows(activity_, 2)) EXPECT_EQ(a.number("ASTAT"), AR_ACTIVITY_UNPOSTED);
  // The batch stays on the context's list after the refusal and can be posted again as it is. The
  // 60000 in the ledger show that the refused attempt left nothing behind.
  ASSERT_EQ(post(context_), 1);  // posted when it is accepted
  EXPECT_EQ(ledger_->debits, 60000);
}

TEST_F(Posting, APaymentMovesTheOpenAmountsAndTheItemIsPaidAtZero) {
  arActivityNode* item = invoice("C100", "1001", D(2024, 3, 1), {{1, 60000, 0}, {2, 40000, 0}});
  store_entry(context_, item);
  list_batch(context_, kBatch, AR_SOURCE_INVOICES);
  ASSERT_EQ(post(context_), 1);

  arActivityInfo* receipts = new_context(AR_SOURCE_CASH_RECEIPTS, "D0001");
  arActivityNode* first = payment(*item, {{1, 60000}, {2, 10000}});
  store_entry(receipts, first);
  EXPECT_EQ(first->ASEQ, 2);
  // Storing the payment is what moves the item: batch D0001 is not posted at any point of this
  // test, yet the balance is already 100000 - 70000 = 30000.
  Row status = status_of("C100");
  EXPECT_EQ(status.number("SPMTAMT"), -70000);
  EXPECT_EQ(status.number("SBALAMT"), 30000);
  EXPECT_EQ(status.number("SSTAT"), AR_ITEM_UNPAID);
  double open_first = 0, open_second = 0, paid_by_first = 0;
  for (const Row& d : rows(activity_, 3)) {
    (d.number("RDSEQ") == 1 ? open_first : open_second) += d.number("RAMT");
    if (d.number("RASEQ") == 2) paid_by_first += d.number("RAMT");
  }
  EXPECT_EQ(open_first, 0);
  EXPECT_EQ(open_second, 30000);
  EXPECT_EQ(paid_by_first, -70000);  // the payment's own records hold what it applied
  expect_books_hold();

  AR_FREE_ACTIVITY_TRANSACTIONS(&receipts->current, 1);
  store_entry(receipts, payment(*item, {{2, 30000}}));
  status = status_of("C100");
  EXPECT_EQ(status.number("SBALAMT"), 0);
  EXPECT_EQ(status.number("SSTAT"), AR_ITEM_PAID);
  expect_books_hold();
}

// A run of several batches of the same customers leaves each customer's totals what its posted
// items make: those posted before, those each batch posts, and one a receipt moved since.
TEST_F(Posting, TheCustomersTotalsFollowEveryBatchOfARun) {
  arActivityNode* earlier = invoice("C100", "1001", D(2024, 3, 1), {{1, 60000, 6000}});
  store_entry(context_, earlier);
  list_batch(context_, kBatch, AR_SOURCE_INVOICES);
  ASSERT_EQ(post(context_), 1);

  arActivityInfo* second = new_context(AR_SOURCE_INVOICES, "B0002");
  store_entry(second, invoice("C100", "1002", D(2024, 3, 2), {{1, 20000, 2000}}));
  store_entry(second, invoice("C200", "1003", D(2024, 3, 2), {{1, 5000, 0}}));
  arActivityInfo* receipts = new_context(AR_SOURCE_CASH_RECEIPTS, "D0001");
  store_entry(receipts, payment(*earlier, {{1, 10000}}));
  arActivityInfo* third = new_context(AR_SOURCE_INVOICES, "B0003");
  store_entry(third, invoice("C100", "1004", D(2024, 3, 3), {{1, 30000, 0}}));
  // The batches were stored through three other contexts but are posted in one run from the first,
  // since the list goes by batch id. Two of them are invoices of C100, with a receipt of the same
  // customer between them.
  list_batch(context_, "B0002", AR_SOURCE_INVOICES);
  list_batch(context_, "D0001", AR_SOURCE_CASH_RECEIPTS);
  list_batch(context_, "B0003", AR_SOURCE_INVOICES);
  ASSERT_EQ(post(context_), 1);

  // The expected totals are worked out afresh from the items, independently of the figures the
  // posting keeps in the master file. SRETHLD has the opposite sign of CTRETBL, so it is
  // subtracted.
  std::map<std::string, std::pair<double, double>> owed;  // receivable and retainage of the posted items
  for (const Row& s : rows(activity_, 1)) {
    // An unposted item would be counted in the sums although the stored totals must leave it out,
    // so the comparison only holds when the whole run was posted.
    ASSERT_NE(s.number("SSTAT"), AR_ITEM_UNPOSTED);
    owed[s.text("SCUST")].first += s.number("SBALAMT");
    owed[s.text("SCUST")].second -= s.number("SRETHLD");
  }
  const auto totals = rows(master_, 2);
  ASSERT_EQ(totals.size(), 2u);
  for (const Row& t : totals) {
    SCOPED_TRACE(t.text("CTCUST"));
    EXPECT_EQ(t.number("CTARTOT"), owed[t.text("CTCUST")].first);
    EXPECT_EQ(t.number("CTRETBL"), owed[t.text("CTCUST")].second);
  }
  // One fixed figure besides the comparison, so that totals and items which are wrong in the same
  // way, for instance all zero, do not pass.
  EXPECT_EQ(owed["C200"].first, 5000);
  expect_books_hold();
}

// A batch of cash receipts carries its deposit's key; the deposit is posted with the batch, in
// its transaction: a posting that fails at any write leaves the deposit open.
TEST_F(Posting, ADepositIsPostedWithItsBatchAllOrNothing) {
  arActivityNode* item = invoice("C100", "1001", D(2024, 3, 1), {{1, 60000, 0}});
  store_entry(context_, item);
  list_batch(context_, kBatch, AR_SOURCE_INVOICES);
  ASSERT_EQ(post(context_), 1);
  arActivityInfo* receipts = new_context(AR_SOURCE_CASH_RECEIPTS, "D0001");
  store_entry(receipts, payment(*item, {{1, 25000}}));
  list_batch(receipts, "D0001", AR_SOURCE_CASH_RECEIPTS);
  // Finds the field's number by name within its record type and sets it in the record buffer.
  // Nothing reaches the file until the record is written or replaced.
  const auto put = [](short file, short type, const char* name, const x_value_def& value) {
    ASSERT_EQ(xio_put_field(file, type, xio_num(file, 2, type, name), &value), XIO_OK);
  };
  x_value_def bank, date, id, open;
  for (x_value_def* v : {&bank, &date, &id, &open}) x_clear_value(*v);
  x_set_alpha(bank, "FIRST");
  date.date = D(2024, 3, 15);
  x_set_alpha(id, "DEP1");
  open.number = AR_DEPOSIT_OPEN;
  xio_init_record(activity_, 4);
  put(activity_, 4, "DBANK", bank);
  put(activity_, 4, "DDATE", date);
  put(activity_, 4, "DID", id);
  put(activity_, 4, "DPSTSTA", open);
  ASSERT_EQ(xio_wr_record(activity_, 4), XIO_OK);
  // The record must be read before its fields are set, because xio_rep_record below rewrites the
  // record that was read. Reading the first one is enough, as the invoices' batch record went with
  // its posting.
  ASSERT_EQ(xio_rd_first(transaction_, 2, 1, 1), XIO_OK);  // the receipts' batch, the only one left
  // Bank, date and id must equal DBANK, DDATE and DID of the deposit written above: these three
  // fields are what ties the batch to its deposit.
  put(transaction_, 2, "BBANK", bank);
  put(transaction_, 2, "BDDATE", date);
  put(transaction_, 2, "BDID", id);
  ASSERT_EQ(xio_rep_record(transaction_, 2), XIO_OK);

  // The step tells whether the posting went through. The checks that follow need it to have
  // succeeded in the end, since they expect the deposit posted, and still a single record of it.
  testsupport::for_each_fault({[&] { return post(receipts) == 1; }});
  ASSERT_THAT(rows(activity_, 4), ::testing::SizeIs(1));
  EXPECT_EQ(rows(activity_, 4)[0].number("DPSTSTA"), AR_DEPOSIT_POSTED);
}

TEST_F(Posting, TheLibraryIsFoundByItsModuleCode) {
  void* module = nullptr;
  ASSERT_EQ(zd_load_dll("AR", QV_SUITE_MODULE_VERSION, "AR", "AR", &module), ZD_LOADED);
  // The address must be that of the function this test is linked with: the module code AR leads to
  // the ARCOMMON library already in the process and not to a second copy with data of its own. An
  // unknown export gives null.
  EXPECT_EQ(zd_function_address("AR", "AR_UPDATE_ARA_INFORMATION"), reinterpret_cast<void*>(&AR_UPDATE_ARA_INFORMATION));
  EXPECT_NE(xdll_dll_loaded("ARCOMMON"), nullptr);
  EXPECT_EQ(zd_function_address("AR", "AR_NO_SUCH_EXPORT"), nullptr);
  zd_release_dll("AR", 0x800, &module);
}

TEST_F(Posting, AReloadedPaymentIsOfferedWhatWasOpenBeforeIt) {
  arActivityNode* item = invoice("C100", "1001", D(2024, 3, 1), {{1, 60000, 6000}, {2, 40000, 0}});
  store_entry(context_, item);
  arActivityInfo* receipts = new_context(AR_SOURCE_CASH_RECEIPTS, "D0001");
  arActivityNode* paid = payment(*item, {{1, 50000}});
  store_entry(receipts, paid);

  // The payment read back (its lines as a deposit grid loads them: type, sequence) gets the
  // balances before it, in payment terms, and its line amounts cleared.
  arActivityNode* list = paid;
  // With 0 the lines are freed but the node stays, and the next line goes on using it.
  AR_FREE_ACTIVITY_TRANSACTIONS(&list, 0);
  arTransactionNode* line = new_line(*paid, {1, 50000, 0}, AR_TRAN_PAYMENT);
  line->RDSEQ = 1;
  ADDBALANCEANDZERODISTRIBUTIONS(receipts, 0, 0);
  // What was open before the payment, 60000, and not the 10000 left after it. The sign is negative
  // because a payment's amounts are. The line was built with 50000, so the 0 in TAMT shows that it
  // was cleared.
  EXPECT_EQ(line->outstanding, -60000);
  EXPECT_EQ(line->outstanding_retainage, -6000);
  EXPECT_EQ(line->TAMT, 0);
}

TEST_F(Posting, AVoidThatReversesLeavesTheItemAtZero) {
  arActivityNode* item = invoice("C100", "1001", D(2024, 3, 1), {{1, 60000, 6000}, {AR_AMOUNT_CREDIT, 5000, 0}});
  store_entry(context_, item);

  // The void as the adjustment window builds it: the stored lines' open amounts as line amounts,
  // reversed, every line in state 5, the node in state 5.
  arActivityInfo* adjust = new_context(AR_SOURCE_ADJUSTMENTS, "ADJ1");
  auto* voided = static_cast<arActivityNode*>(x_alloc(sizeof(arActivityNode)));
  *voided = *item;
  // The assignment above copied the pointers too. They are cleared so that the two nodes do not
  // share lines or neighbours; the void gets lines of its own below.
  voided->lines = voided->second_lines = nullptr;
  voided->previous = voided->next = nullptr;
  voided->state = AR_NODE_REVERSED;
  for (const Row& d : rows(activity_, 3)) {
    arTransactionNode* line = new_line(*voided, {short(d.number("RTYPE")), d.number("RAMT"), d.number("RRETAMT")},
                                       AR_TRAN_INVOICE);
    line->RDSEQ = short(d.number("RDSEQ"));
  }
  // A node's lines member points at its latest line, so the list is walked back to its first line,
  // which the reversal and the loop after it start from.
  arTransactionNode* first = voided->lines;
  while (first->previous) first = first->previous;
  ar_reverse_tran_sign(first);
  for (arTransactionNode* l = first; l; l = l->next) l->state = AR_LINE_VOIDED;
  store_entry(adjust, voided);

  const Row status = status_of("C100");
  EXPECT_EQ(status.number("SBALAMT"), 0);
  EXPECT_EQ(status.number("SINVAMT"), 0);  // the invoice and its reversal
  int reversed = 0;
  for (const Row& a : rows(activity_, 2)) reversed += a.number("ASTAT") == AR_ACTIVITY_HIDDEN;
  // Of the two activities just one is hidden here. A void in place, tested further down, leaves
  // both the voided activity and its reversal hidden.
  EXPECT_EQ(reversed, 1);
  EXPECT_EQ(rows(activity_, 2).size(), 2u);
  expect_books_hold();
}

TEST_F(Posting, EachAdjustmentTypeMovesItsItemAndTheReceivableAccountAlikeToTheCent) {
  // Types 1, 3, 5 and 10 credit the receivable by the amount typed, 2 and 4 debit it; 6 is a
  // credit of the customer's own (status type 4).
  const struct {
    short type;
    double amount;
    int sign;
    // Moves by the same amount as the receivable in the other direction: type 2 with 7501 brings
    // the item to 107501 and takes 4000-00 down by 7501. Type 10 takes the whole 100000, which
    // makes the item paid.
    const char* offset;  // the other account of the adjustment's line
  } cases[] = {
      {1, 50000, -1, "6300-00"}, {2, 7501, 1, "4000-00"},  {3, 12345, -1, "6300-00"}, {4, 1, 1, "4000-00"},
      {5, 99999, -1, "6300-00"}, {6, 2575, -1, "2300-00"}, {10, 100000, -1, "6300-00"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string customer = "C" + std::to_string(++n);
    arActivityNode* item = invoice(customer, "1001", D(2024, 3, 1), {{1, 100000, 0}});
    store_and_post(AR_SOURCE_INVOICES, "I" + customer, item);
    // The ledger is not reset between the cases, so each case compares with what the accounts held
    // before its adjustment.
    const double receivable = ledger_net("1200-00"), offset = ledger_net(c.offset);

    arActivityNode* adjusting = adjustment(*item, c.type, c.amount);
    if (c.type == 6) {
      // Turns the adjustment into a credit that belongs to no invoice: without an invoice number
      // and with ASSEQ 0 it opens an item of its own instead of moving the invoice's. Both the
      // node and its line must lose the number.
      adjusting->ASTYPE = AR_STATUS_UNAPPLIED;
      adjusting->ASSEQ = 0;
      arTransactionNode* line = adjusting->lines;  // its only line
      adjusting->AINV[0] = line->TINV[0] = '\0';
      line->TATYPE = AR_AMOUNT_ON_ACCOUNT;
      line->RDSEQ = 0;
      put_text(line->TDA, c.offset);
    }
    store_and_post(AR_SOURCE_ADJUSTMENTS, "A" + customer, adjusting);

    const Row invoiced = status_of(customer);
    const double moved = c.sign * c.amount;
    if (c.type == 6) {
      EXPECT_EQ(invoiced.number("SBALAMT"), 100000);
      // The credit is a second item of the customer, so it is looked up by its status type: -2575
      // there, while the invoice keeps its 100000.
      double credit = 0;
      for (const Row& r : rows(activity_, 1))
        if (r.text("SCUST") == customer && r.number("STYPE") == AR_STATUS_UNAPPLIED) credit += r.number("SBALAMT");
      EXPECT_EQ(credit, moved);
    } else {
      EXPECT_EQ(invoiced.number("SADJAMT"), moved);
      EXPECT_EQ(invoiced.number("SBALAMT"), 100000 + moved);
      EXPECT_EQ(invoiced.number("SSTAT"), 100000 + moved == 0 ? AR_ITEM_PAID : AR_ITEM_UNPAID);
    }
    EXPECT_EQ(ledger_net("1200-00") - receivable, moved);
    EXPECT_EQ(ledger_net(c.offset) - offset, -moved);
    expect_books_hold();
  }
  EXPECT_EQ(ledger_->unbalanced, 0);
  EXPECT_EQ(ledger_->bad_lines, 0);
}

TEST_F(Posting, AVoidInPlaceKeepsEveryRecordAndTakesBackWhatWasPosted) {
  const struct {
    const char* what;
    bool payment;           // the payment of the invoice is voided, not the invoice
    double balance;         // of the invoice's item afterwards
    short item_status;
  } cases[] = {
      {"the invoice", false, 0, AR_ITEM_VOID},
      {"a payment of it", true, 100000, AR_ITEM_UNPAID},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string customer = "V" + std::to_string(++n);
    const double before = ledger_net("1200-00");
    arActivityNode* item = invoice(customer, "1001", D(2024, 3, 1), {{1, 60000, 0}, {2, 40000, 0}});
    store_and_post(AR_SOURCE_INVOICES, "I" + customer, item);
    arActivityNode* voided = item;
    if (c.payment) {
      voided = payment(*item, {{1, 25000}, {2, 15000}});
      store_and_post(AR_SOURCE_CASH_RECEIPTS, "D" + customer, voided);
    }
    const size_t activities = activities_of(customer), transactions = transactions_of(customer);

    arActivityInfo* adjust = new_context(AR_SOURCE_ADJUSTMENTS, "A" + customer);
    // The entry to take back goes into previous, and no current entry is set, because nothing new
    // takes its place.
    adjust->previous = voided_in_place(*voided);
    ASSERT_EQ(store(adjust), 0);
    EXPECT_EQ(transactions_of(customer), transactions + 2) << "the reversed lines join the posted ones";
    list_batch(adjust, "A" + customer, AR_SOURCE_ADJUSTMENTS);
    ASSERT_EQ(post(adjust), 1);

    // The records stay: the voided activity is hidden, a hidden reversal with its lines joins it,
    // and the reversed lines are posted in the adjustment batch.
    EXPECT_EQ(activities_of(customer), activities + 1);
    int hidden = 0;
    for (const Row& a : rows(activity_, 2)) hidden += a.text("ACUST") == customer && a.number("ASTAT") == AR_ACTIVITY_HIDDEN;
    // The voided activity and its reversal, both hidden.
    EXPECT_EQ(hidden, 2);
    const Row status = status_of(customer);
    EXPECT_EQ(status.number("SBALAMT"), c.balance);
    EXPECT_EQ(status.number("SSTAT"), c.item_status);
    // For the invoice its 100000 and their reversal cancel out, so the account is back at its
    // former net. For the payment the 40000 taken off the receivable come back, which leaves the
    // full 100000.
    EXPECT_EQ(ledger_net("1200-00"), before + c.balance) << "the ledger is taken back, never deleted from";
    expect_books_hold();
  }
  EXPECT_EQ(ledger_->unbalanced, 0);
}

// A posted invoice or payment edited later: its posted transactions stay, and the adjustment
// batch carries only what the edit changes, so that the ledger counts nothing twice; an edit
// stored again before posting replaces the batch's part and not what was posted.
TEST_F(Posting, AnEditOfAPostedEntryPostsOnlyWhatItChanges) {
  // The n-th line of a node (1 the first).
  const auto line_of = [](arActivityNode* node, int n) {
    // Goes back from the latest line to the first and then n - 1 steps forward. The node must have
    // at least n lines.
    arTransactionNode* line = node->lines;
    while (line->previous) line = line->previous;
    while (--n > 0) line = line->next;
    return line;
  };
  const struct {
    const char* what;
    bool payment;                                      // the invoice's posted payment of 250.00 is edited
    std::vector<std::function<void(arActivityNode*)>> edits;  // each stored in the adjustment batch
    // Has to name 1200-00 in every case, as that figure is also compared with the item's balance
    // at the end.
    std::map<std::string, double> ledger;              // net of accounts in the ledger afterwards
    size_t batch_lines;                                // transactions of the adjustment batch
    double second_retainage = 0;                       // retainage held on the invoice's second line
  } cases[] = {
      {"an amount changed",
       false,
       {[&](arActivityNode* n) {
         line_of(n, 1)->state = AR_LINE_ADJUSTED;
         line_of(n, 1)->TAMT = 65000;
         // The node's total is kept in step with its lines by hand: 65000 + 40000. The batch gets
         // one transaction for the difference of 5000, since 60000 of the line are posted already.
         n->AAMT = 105000;
       }},
       {{"1200-00", 105000}, {"4000-00", -105000}},
       1},
      {"an amount changed twice before posting",
       false,
       {[&](arActivityNode* n) {
          line_of(n, 1)->state = AR_LINE_ADJUSTED;
          line_of(n, 1)->TAMT = 70000;
          n->AAMT = 110000;
        },
        [&](arActivityNode* n) {
          // Starts from the node as the first store left it. The batch must end with a single
          // transaction that brings 100000 to 105000, and not with one for each of the two edits.
          line_of(n, 1)->TAMT = 65000;
          n->AAMT = 105000;
        }},
       {{"1200-00", 105000}, {"4000-00", -105000}},
       1},
      {"an account changed",
       false,
       {[&](arActivityNode* n) {
         // The amount stays, so the receivable does not move. Two transactions are needed: one
         // takes the 60000 back from 4000-00, leaving -40000 there, and one puts them on 4100-00.
         line_of(n, 1)->state = AR_LINE_CHANGED;
         put_text(line_of(n, 1)->TCA, "4100-00");
       }},
       {{"1200-00", 100000}, {"4000-00", -40000}, {"4100-00", -60000}},
       2},
      {"a line removed",
       false,
       {[&](arActivityNode* n) {
         // A removed line stays on the node and is only marked, so that the store still sees what
         // to take back: 40000 in one transaction.
         line_of(n, 2)->state = AR_LINE_VOIDED;
         n->AAMT = 60000;
       }},
       {{"1200-00", 60000}, {"4000-00", -60000}},
       1},
      {"a line with retainage removed",
       false,
       {[&](arActivityNode* n) {
         line_of(n, 2)->state = AR_LINE_VOIDED;
         n->AAMT = 60000;
         // The retainage held goes with the line. Its 4000 were posted to 1250-00, and the same
         // single transaction that takes back the 40000 brings that account to zero.
         n->ARETHLD = 0;
       }},
       {{"1200-00", 60000}, {"4000-00", -60000}, {"1250-00", 0}},
       1,
       4000},
      {"a payment lowered",
       true,
       {[&](arActivityNode* n) {
         line_of(n, 1)->state = AR_LINE_ADJUSTED;
         // The payment drops from 25000 to 20000, so 5000 go back: the receivable ends at 100000 -
         // 20000 and cash at 20000.
         line_of(n, 1)->TAMT = 20000;
         n->AAMT = 20000;
       }},
       {{"1200-00", 80000}, {"1000-00", 20000}},
       1},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset for each case, so that the table can give whole account figures and not differences.
    reinterpret_cast<void (*)()>(zd_function_address("GL", "GLTEST_RESET"))();
    const std::string customer = "E" + std::to_string(++n);
    arActivityInfo* invoices = new_context(AR_SOURCE_INVOICES, "I" + customer);
    arActivityNode* edited =
        invoice(customer, "1001", D(2024, 3, 1), {{1, 60000, 0}, {2, 40000, c.second_retainage}});
    store_entry(invoices, edited);
    list_batch(invoices, "I" + customer, AR_SOURCE_INVOICES);
    ASSERT_EQ(post(invoices), 1);
    arActivityInfo* owner = invoices;
    if (c.payment) {
      arActivityInfo* receipts = new_context(AR_SOURCE_CASH_RECEIPTS, "D" + customer);
      edited = payment(*edited, {{1, 25000}});
      store_entry(receipts, edited);
      list_batch(receipts, "D" + customer, AR_SOURCE_CASH_RECEIPTS);
      ASSERT_EQ(post(receipts), 1);
      owner = receipts;
    }
    // Two contexts must not hold the same node, so the one that stored it lets go before the
    // adjustment context takes it over.
    owner->current = nullptr;  // the node moves to the adjustment context

    arActivityInfo* adjust = new_context(AR_SOURCE_ADJUSTMENTS, "A" + customer);
    adjust->current = edited;
    // As the loaders read it back: every line unchanged until the edit marks it.
    edited->state = AR_NODE_ADJUSTED;
    for (arTransactionNode* line = edited->lines; line; line = line->previous) line->state = AR_LINE_UNCHANGED;
    for (const auto& edit : c.edits) {
      edit(edited);
      ASSERT_EQ(store(adjust), 0);
    }
    size_t batch_lines = 0;
    // Counts the adjustment batch alone; the customer's posted transactions stay in the file under
    // their own batch ids.
    for (const Row& t : rows(transaction_, 1, 1)) batch_lines += t.text("TBATCH") == "A" + customer;
    EXPECT_EQ(batch_lines, c.batch_lines);
    list_batch(adjust, "A" + customer, AR_SOURCE_ADJUSTMENTS);
    ASSERT_EQ(post(adjust), 1);

    for (const auto& [account, net] : c.ledger) EXPECT_EQ(ledger_net(account), net) << account;
    // Ledger and item can be compared directly, because since the reset the receivable holds this
    // one invoice and nothing else.
    EXPECT_EQ(status_of(customer).number("SBALAMT"), c.ledger.at("1200-00"));
    expect_books_hold();
  }
  EXPECT_EQ(ledger_->unbalanced, 0);
}

// A posted payment taken back whole (its application unapplied): the ledger gets its amounts back
// in the adjustment batch, dated and journalled as the taken-back lines say, entered on the day
// of the take-back, and the invoice is open again.
TEST_F(Posting, APostedPaymentTakenBackIsReversedInTheBatch) {
  arActivityNode* item = invoice("U1", "1001", D(2024, 3, 1), {{1, 60000, 0}, {2, 40000, 0}});
  store_entry(context_, item);
  list_batch(context_, kBatch, AR_SOURCE_INVOICES);
  ASSERT_EQ(post(context_), 1);
  arActivityInfo* receipts = new_context(AR_SOURCE_CASH_RECEIPTS, "DU1");
  arActivityNode* paid = payment(*item, {{1, 25000}, {2, 15000}});
  store_entry(receipts, paid);
  list_batch(receipts, "DU1", AR_SOURCE_CASH_RECEIPTS);
  ASSERT_EQ(post(receipts), 1);
  ASSERT_EQ(ledger_net("1200-00"), 60000);

  receipts->current = nullptr;
  arActivityInfo* adjust = new_context(AR_SOURCE_ADJUSTMENTS, "AU1");
  // Unlike the void in place, the state, dates and journal are set here by hand on the payment
  // that was stored.
  paid->state = AR_NODE_REPLACED;
  for (arTransactionNode* line = paid->lines; line; line = line->previous) {
    line->TADATE = D(2024, 3, 20);
    line->TGLJRN = 3;
  }
  adjust->previous = paid;
  // Fixes today's date two days after the accounting date given to the lines, so that the checks
  // can tell the two apart: TADATE must be the 20th from the line and TDATE the 22nd, the day of
  // the store.
  xd_fix_date(D(2024, 3, 22));
  ASSERT_EQ(store(adjust), 0);
  // Counted so that the checks in the loop cannot pass merely because no transaction of the batch
  // was found. The payment had two lines, hence 2.
  size_t taken_back = 0;
  for (const Row& t : rows(transaction_, 1, 1)) {
    if (t.text("TBATCH") != "AU1") continue;
    ++taken_back;
    EXPECT_TRUE(t.date("TADATE") == D(2024, 3, 20));
    EXPECT_TRUE(t.date("TDATE") == D(2024, 3, 22));
    EXPECT_EQ(t.number("TGLJRN"), 3);
  }
  EXPECT_EQ(taken_back, 2u);
  list_batch(adjust, "AU1", AR_SOURCE_ADJUSTMENTS);
  ASSERT_EQ(post(adjust), 1);
  EXPECT_EQ(ledger_net("1200-00"), 100000) << "the receivable holds the whole invoice again";
  EXPECT_EQ(ledger_net("1000-00"), 0);
  EXPECT_EQ(status_of("U1").number("SBALAMT"), 100000);
  expect_books_hold();
  EXPECT_EQ(ledger_->unbalanced, 0);
}

// Posting with the contracts module's batch and cash management's application object.
class PostingToContractsAndCash : public Posting {
 protected:
  void SetUp() override {
    Posting::SetUp();
    // The server must be there before an instance is created from it below. The test data,
    // contract C100 with its item 1 and bank FIRST, is written before the module's objects are
    // made.
    ASSERT_EQ(InitializeServer(CLSID_ContractsServer, "CN", 1, "AR", "CN", "9.2.18.0"), 1);
    ASSERT_EQ(zd_load_dll("CM", "", "AR", "CM", &cm_module_), ZD_LOADED);
    contracts_file_ = create("CNC");
    xio_init_record(contracts_file_, 1);
    put(contracts_file_, 1, "CCC", "C100");
    put(contracts_file_, 1, "CCCUST", "C100");
    ASSERT_EQ(xio_wr_record(contracts_file_, 1), 0);
    xio_init_record(contracts_file_, 2);
    put(contracts_file_, 2, "IIC", "C100");
    put(contracts_file_, 2, "IICI", "1");
    ASSERT_EQ(xio_wr_record(contracts_file_, 2), 0);
    // Created empty and closed at once: the module opens it itself after the Register call below.
    // The contracts file, in contrast, stays open for the checks.
    xio_cls_file(create("CNT"));
    const short banks = create("CMM");
    xio_init_record(banks, 1);
    put(banks, 1, "KBANK", "FIRST");
    ASSERT_EQ(xio_wr_record(banks, 1), 0);
    xio_cls_file(banks);

    module_ = CreateInstance(CLSID_ContractsServer, "CN");
    ASSERT_NE(module_, nullptr);
    ASSERT_EQ(module_->QueryInterface(IID_IcnFileUse, reinterpret_cast<void**>(&files_)), S_OK);
    // The number 3203 is the same in Register, Begin and Start, and Withdraw in TearDown must name
    // it again.
    ASSERT_EQ(files_->Register(3203, "CNT", 0, 0, ""), S_OK);
    ASSERT_EQ(module_->QueryInterface(IID_IcnBatch, reinterpret_cast<void**>(&batch_)), S_OK);
    ASSERT_EQ(batch_->Begin(3203, 1, 1, 0), S_OK);
    auto get = reinterpret_cast<_qvcmdllgetclassobject_fn*>(zd_function_address("CM", CM_GET_CLASS_OBJECT));
    ASSERT_EQ(get(CLSID_cmApplication, IID_IcmApplication, reinterpret_cast<void**>(&cash_)), S_OK);
    // Start answers 1 on success, unlike the calls above that return S_OK, which is 0.
    ASSERT_EQ(cash_->Start(3203), 1);
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT ended SetUp early, so each pointer may still be null. The
    // objects' code lives in the modules, so they are released before the server is terminated and
    // the library let go.
    if (cash_) cash_->Release();
    if (batch_) batch_->Release();
    if (files_) {
      files_->Withdraw(3203, "CNT", 0);
      files_->Release();
    }
    if (module_) module_->Release();
    xio_cls_file(contracts_file_);
    TerminateServer(CLSID_ContractsServer);
    zd_release_dll("CM", 2, &cm_module_);
    Posting::TearDown();
  }
  static short create(const char* code) {
    xio_open_def def;
    // EXPECT, because ASSERT cannot be used in a function that returns a value. The caller gets
    // the open file and has to close it.
    EXPECT_EQ(xio_open_prenamed_def(&def, code, 1, XIO_UPDATE), 0);
    EXPECT_EQ(xio_open_prenamed_file(&def, true), 0);
    return def.file;
  }
  static void put(short file, short type, const char* name, const char* text) {
    x_value_def v;
    x_clear_value(v);
    x_set_alpha(v, text);
    xio_put_field(file, type, xio_num(file, 2, type, name), &v);
  }
  Row contract() { return rows(contracts_file_, 1).at(0); }
  // An invoice of contract C100: a line of item 1 and a line of the contract as a whole.
  arActivityNode* contract_invoice(const std::string& contract_code) {
    arActivityNode* node = invoice("C100", "1001", D(2024, 3, 1), {{1, 60000, 6000}, {AR_AMOUNT_TAX, 3000, 0}});
    put_text(node->ACNTRT, contract_code);
    for (arTransactionNode* line = node->lines; line; line = line->previous) {
      put_text(line->TCNTRT, contract_code);
      // Only the line of type 1 names an item. The tax line names just the contract, so it counts
      // toward the contract's billed amount but not the item's.
      if (line->TATYPE == 1) put_text(line->TCNTRTI, "1");
    }
    return node;
  }

  void* cm_module_ = nullptr;
  IUnknown* module_ = nullptr;
  IcnFileUse* files_ = nullptr;
  IcnBatch* batch_ = nullptr;
  IcmApplication* cash_ = nullptr;
  short contracts_file_ = 0;
};

TEST_F(PostingToContractsAndCash, ContractLinesAreRecordedAgainstTheirContractWithTheBatch) {
  store_entry(context_, contract_invoice("C100"));
  list_batch(context_, kBatch, AR_SOURCE_INVOICES);
  ASSERT_EQ(AR_POST(context_, nullptr, &gl_, batch_, cash_), 1);
  // 60000 + 3000 of tax for the contract, but only the 60000 for its item. The retainage of 6000
  // is kept apart from both.
  EXPECT_EQ(contract().number("CCBILLD"), 63000);
  EXPECT_EQ(contract().number("CCRETHD"), 6000);
  EXPECT_EQ(rows(contracts_file_, 2).at(0).number("IIBILLD"), 60000);
  // The entries are checked after this call, which names the batch by module and id; status 2 is
  // expected of them from then on.
  ASSERT_EQ(batch_->SendKeys({{"AR", kBatch}}, nullptr), S_OK);
  xio_open_def def;
  ASSERT_EQ(xio_open_prenamed_def(&def, "CNT", 1, XIO_READ_ONLY), 0);
  ASSERT_EQ(xio_open_prenamed_file(&def, false), 0);
  const auto entries = rows(def.file, 1);
  // Closed before the checks, so that a failed ASSERT does not leave the file open. The rows are
  // copies and stay usable.
  xio_cls_file(def.file);
  ASSERT_EQ(entries.size(), 2u);
  for (const Row& e : entries) {
    EXPECT_EQ(e.text("NBATCH"), kBatch);
    EXPECT_EQ(e.text("NDOC"), "1001");
    EXPECT_EQ(e.number("NSTAT"), 2);  // confirmed
  }
}

// A billing of held retainage makes it an ordinary receivable: debit the receivable account,
// credit the retainage account; the contract takes it out of its retainage held.
TEST_F(PostingToContractsAndCash, BilledRetainageMovesFromTheRetainageAccountAndOutOfTheContractsRetainageHeld) {
  arActivityNode* item = contract_invoice("C100");
  store_entry(context_, item);
  list_batch(context_, kBatch, AR_SOURCE_INVOICES);
  ASSERT_EQ(AR_POST(context_, nullptr, &gl_, batch_, cash_), 1);
  const double receivable = ledger_net("1200-00"), retainage = ledger_net("1250-00");
  // The invoice has put its 6000 of retainage on the debit side of the account; the billing below
  // moves 4000 of them.
  ASSERT_EQ(retainage, 6000);

  qvpoObject* made = _ar_new_bill_retainage();
  void* interface = nullptr;
  ASSERT_TRUE(made->QueryInterface(ar_bill_retainage_interface_id, &interface));
  auto* engine = static_cast<arBillRetainageEngine*>(interface);
  engine->Initialize(activity_);
  engine->SetCustomer("C100");
  engine->SetContract("C100");
  engine->SetInvoice("RB-1");
  const x_date_type date = D(2024, 4, 1);
  engine->SetAccountingDate(&date);
  engine->SetTransactionDate(&date);
  engine->SetRetainageAmount(4000);
  arActivityInfo* billing = new_context(AR_SOURCE_RETAINAGE_BILLING, "RB01");
  auto* node = static_cast<arActivityNode*>(x_alloc(sizeof(arActivityNode)));
  // The engine fills a node that the test allocated, so the engine can be released before the node
  // is stored.
  ASSERT_TRUE(engine->BuildActivity(node, nullptr, billing->next_entry_line));
  engine->Release();
  billing->current = node;
  ASSERT_EQ(store(billing), 0);
  list_batch(billing, "RB01", AR_SOURCE_RETAINAGE_BILLING);
  ASSERT_EQ(AR_POST(billing, nullptr, &gl_, batch_, cash_), 1);

  EXPECT_EQ(ledger_net("1200-00"), receivable + 4000);
  EXPECT_EQ(ledger_net("1250-00"), retainage - 4000);
  EXPECT_EQ(contract().number("CCRETHD"), 2000);
  EXPECT_EQ(contract().number("CCBILLD"), 63000) << "billing retainage bills nothing new";
  EXPECT_EQ(ledger_->unbalanced, 0);
  expect_books_hold();
}

TEST_F(PostingToContractsAndCash, AContractTheModuleLacksRefusesTheWholeBatch) {
  // The entry can be stored with a contract that does not exist; only C100 is on file. The check
  // comes with the posting, and nothing may have moved by then, neither the item nor the contract.
  store_entry(context_, contract_invoice("C999"));
  list_batch(context_, kBatch, AR_SOURCE_INVOICES);
  EXPECT_EQ(AR_POST(context_, nullptr, &gl_, batch_, cash_), 0);
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_EQ(ui::LastMessage()->text,
            "Batch B0001 cannot be posted: a contract or contract item of it is not in the contracts file");
  EXPECT_EQ(rows(transaction_, 2, 1).size(), 1u);
  EXPECT_EQ(status_of("C100").number("SSTAT"), AR_ITEM_UNPOSTED);
  EXPECT_EQ(contract().number("CCBILLD"), 0);
}

TEST_F(PostingToContractsAndCash, AModuleThatFailsUnexpectedlyLeavesTheBatchUnposted) {
  struct FailingBatch final : IcnBatch {
    // Lives on the stack, so AddRef and Release keep no count and never delete it.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Begin(short, short, short, short) override { return S_OK; }
    HRESULT End() override { return S_OK; }
    // Fails by an exception and not by an error code, so the posting has to turn it into the
    // answer 0 and undo what it had written.
    HRESULT PostEntries(const arCnEntry*, int) override { throw std::runtime_error("the contracts file is damaged"); }
    HRESULT SendKeys(const CContractBatchKeyList&, const cnReportRequest*) override { return S_OK; }
  } failing;
  store_entry(context_, contract_invoice("C100"));
  list_batch(context_, kBatch, AR_SOURCE_INVOICES);
  EXPECT_EQ(AR_POST(context_, nullptr, &gl_, &failing, cash_), 0);
  EXPECT_EQ(rows(transaction_, 2, 1).size(), 1u);
  EXPECT_EQ(status_of("C100").number("SSTAT"), AR_ITEM_UNPOSTED);
}

TEST_F(PostingToContractsAndCash, TheReceiptsOfADepositEnterCashManagement) {
  arActivityNode* item = invoice("C100", "1001", D(2024, 3, 1), {{1, 60000, 0}});
  store_entry(context_, item);
  list_batch(context_, kBatch, AR_SOURCE_INVOICES);
  ASSERT_EQ(AR_POST(context_, nullptr, &gl_, batch_, cash_), 1);

  arActivityInfo* receipts = new_context(AR_SOURCE_CASH_RECEIPTS, "D0001");
  for (double amount : {25000.0, 5000.0}) {
    arActivityNode* paid = payment(*item, {{1, amount}});
    for (arTransactionNode* line = paid->lines; line; line = line->previous) {
      // Both receipts carry the same bank, date and deposit id on their lines, which is what makes
      // them one deposit.
      put_text(line->TBANK, "FIRST");
      line->TDEPDAT = D(2024, 3, 15);
      put_text(line->TDEPID, "DEP1");
    }
    AR_FREE_ACTIVITY_TRANSACTIONS(&receipts->current, 1);
    store_entry(receipts, paid);
  }
  list_batch(receipts, "D0001", AR_SOURCE_CASH_RECEIPTS);
  ASSERT_EQ(AR_POST(receipts, nullptr, &gl_, batch_, cash_), 1);

  xio_open_def def;
  ASSERT_EQ(xio_open_prenamed_def(&def, "CMM", 1, XIO_READ_ONLY), 0);
  ASSERT_EQ(xio_open_prenamed_file(&def, false), 0);
  const auto deposits = rows(def.file, 2);
  xio_cls_file(def.file);
  ASSERT_EQ(deposits.size(), 1u);
  EXPECT_EQ(deposits[0].text("DRID"), "DEP1");
  // 25000 + 5000 in a single record: cash management gets the deposit as a whole and not each
  // receipt.
  EXPECT_EQ(deposits[0].number("DRAMT"), 30000);
  EXPECT_EQ(deposits[0].text("DRBATCH"), "D0001");
  EXPECT_EQ(deposits[0].number("DRSTAT"), CM_DEPOSIT_OUTSTANDING);
}

}  // namespace
}  // namespace artest
