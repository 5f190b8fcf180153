// Storing activity transactions through AR_UPDATE_ARA_INFORMATION and reading them back.
#include <chrono>
#include <cmath>
#include <functional>

#include "platform/base/fatal.h"
#include "platform/db/faults.h"
#include "platform/ui/database_wait.h"
#include "platform/ui/model.h"
#include "tests/suite/arcommon/fixture.h"
#include "tests/support/faults.h"

namespace artest {
namespace {

// Stores invoices, payments, adjustments and removals, then checks the records on file, the keys
// written back into the nodes and what a failed or refused store leaves behind. A test builds
// nodes, links them into a context's current or previous list and calls the store; the helpers
// here then fetch a customer's records or read the activity into a fresh context. For failures, a
// byte image of the context and a copy of the company's rows are taken before the store and
// compared afterwards. The order matters: a snapshot must follow the linking and any preparing
// stores, or it would differ for reasons of its own.
class Update : public ArCompany {
 protected:
  // The status, activity, distribution and transaction records of a customer.
  std::vector<Row> of(short file, short type, const char* field, const std::string& customer, short key = 0) {
    // Reads the full set of rows of the type and filters them here, so the result keeps the order
    // in which rows() delivers them for the given key.
    std::vector<Row> out;
    for (Row& r : rows(file, type, key))
      if (r.text(field) == customer) out.push_back(std::move(r));
    return out;
  }
  std::vector<Row> statuses(const std::string& c) { return of(activity_, 1, "SCUST", c); }
  std::vector<Row> activities(const std::string& c) { return of(activity_, 2, "ACUST", c); }
  std::vector<Row> distributions(const std::string& c) { return of(activity_, 3, "RCUST", c); }
  std::vector<Row> transactions(const std::string& c) { return of(transaction_, 1, "TCUST", c, 1); }

  // Positions the activity file on an activity and reads it into the context's current list.
  arActivityNode* read_back(const arActivityNode& stored) {
    const short type = 2;
    x_value_def v;
    auto put = [&](const char* name, auto set) {
      // One value is reused for the text, number and date parts of the key, so it is cleared each
      // time to keep the previous part out of the next field.
      x_clear_value(v);
      set(v);
      xio_put_field(activity_, type, xio_num(activity_, 2, type, name), &v);
    };
    // Clearing first keeps fields of an earlier record out of the search key, which is then built
    // from customer, status type, date, status sequence and activity sequence.
    xio_clr_record(activity_, type);
    put("ACUST", [&](x_value_def& x) { x_set_alpha(x, stored.ACUST); });
    put("ASTYPE", [&](x_value_def& x) { x.number = stored.ASTYPE; });
    put("ADATE", [&](x_value_def& x) { x.date = stored.ADATE; });
    put("ASSEQ", [&](x_value_def& x) { x.number = stored.ASSEQ; });
    put("ASEQ", [&](x_value_def& x) { x.number = stored.ASEQ; });
    // The reader below takes the activity from the record found here, so this read has to come
    // first. A failure is noted with EXPECT because the ASSERT macros cannot be used in a function
    // that returns a value.
    EXPECT_EQ(xio_rd_record(activity_, type, 0, 0), 0);
    arActivityInfo* reader = new_context(AR_SOURCE_INVOICES, kBatch);
    EXPECT_EQ(AR_READ_ACTIVITY_INFORMATION(reader), 0);
    return reader->current;
  }

  // A context with its lists of nodes and their lines, as bytes.
  static std::string image(const arActivityInfo* context) {
    // The raw bytes include links, states and keys, so two images are equal only if the same nodes
    // hold the same values and are linked the same way. Images of two separately built contexts
    // would differ by their addresses alone.
    std::string bytes(reinterpret_cast<const char*>(context), sizeof *context);
    auto add = [&bytes](const auto* last) {
      // A list pointer may designate a node other than the first, so the walk goes back to the
      // head before it appends in order. Both loops end at a null link; a circular list must not
      // be passed in.
      const auto* item = last;
      while (item && item->previous) item = item->previous;
      for (; item; item = item->next) bytes.append(reinterpret_cast<const char*>(item), sizeof *item);
    };
    // Both lists are covered, as a removal has its entry in previous with current empty.
    for (const arActivityNode* list : {context->current, context->previous}) {
      add(list);
      const arActivityNode* node = list;
      while (node && node->previous) node = node->previous;
      for (; node; node = node->next) {
        add(node->lines);
        add(node->second_lines);
      }
    }
    return bytes;
  }
};

// Amounts are in cents: 100000 + 25050 + 1503 = 126553. Retainage of 10000 comes on top in the
// balance, which makes 136553. The same figures are checked in the returned keys, in the stored
// records and in the node read back.
TEST_F(Update, InvoiceOfThreeLinesIsStoredReadBackAndTotalledToTheCent) {
  arActivityNode* node = invoice("C100", "1001", D(2024, 3, 1),
                                 {{1, 100000, 10000}, {2, 25050, 0}, {AR_AMOUNT_TAX, 1503, 0}});
  store_entry(context_, node);

  // Keys given out and written back.
  EXPECT_EQ(node->ASSEQ, 1);
  EXPECT_EQ(node->ASEQ, 1);
  int sequence = 0;
  arTransactionNode* first = node->lines;
  while (first->previous) first = first->previous;
  for (arTransactionNode* line = first; line; line = line->next) {
    EXPECT_EQ(line->RSSEQ, 1);
    EXPECT_EQ(line->RASEQ, 1);
    // The counter advances in this check, so the TSEQ check further down compares with the same
    // number and has to stay after it.
    EXPECT_EQ(line->RDSEQ, ++sequence);
    EXPECT_EQ(line->TENTLIN, 1);
    EXPECT_EQ(line->TRUN, 1);
    EXPECT_EQ(line->TSEQ, sequence);
    EXPECT_STREQ(line->TBATCH, kBatch);
    // The entry date is the day on which the store runs, not the invoice date of 1 March.
    EXPECT_TRUE(line->TDATE == D(2024, 3, 15));
  }

  const auto status = statuses("C100");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].text("SINV"), "1001");
  EXPECT_EQ(status[0].number("SINVAMT"), 126553);
  // The status record holds retainage with the opposite sign of the node: 10000 held is stored as
  // -10000, while ARETHLD reads back as 10000 below.
  EXPECT_EQ(status[0].number("SRETHLD"), -10000);
  EXPECT_EQ(status[0].number("SBALAMT"), 136553);  // amounts and retainage held still owed
  EXPECT_EQ(status[0].number("SSTAT"), AR_ITEM_UNPOSTED);
  EXPECT_EQ(status[0].number("SNDID"), 3);
  EXPECT_EQ(distributions("C100").size(), 3u);
  EXPECT_EQ(transactions("C100").size(), 3u);
  EXPECT_EQ(rows(transaction_, 2, 1).size(), 1u);  // the batch record
  expect_books_hold();

  const arActivityNode* back = read_back(*node);
  EXPECT_STREQ(back->AINV, "1001");
  EXPECT_EQ(back->AAMT, 126553);
  EXPECT_EQ(back->ARETHLD, 10000);
  EXPECT_EQ(back->balance, 136553);
  EXPECT_EQ(back->state, AR_NODE_UNCHANGED);
}

// The first line of a node's lines.
arTransactionNode* first_line(const arActivityNode* node) {
  arTransactionNode* line = node->lines;
  while (line && line->previous) line = line->previous;
  return line;
}

// An activity is read back with its lines: every stored field of each line as the store left it
// (amounts in the line's own terms, a credit line's too), in distribution order, with the open
// amounts of its distribution, which a payment lowers.
TEST_F(Update, AnInvoiceIsReadBackWithItsLinesAsStored) {
  arActivityNode* node = invoice("C100", "1001", D(2024, 3, 1),
                                 {{1, 100000, 10000, "J1"}, {AR_AMOUNT_TAX, 1503, 0}, {AR_AMOUNT_CREDIT, 2500, 0}});
  // These fields are set between building and storing, so that units, tax group and taxable amount
  // have values that a lost field would change.
  first_line(node)->RUNTBIL = 12;
  put_text(first_line(node)->TTAXGP, "GP1");
  first_line(node)->TTAXABL = 100000;
  store_entry(context_, node);
  // The payment goes through a context of its own and applies 40000 to the first distribution.
  // Without it, open amounts copied from the original line amounts would pass unnoticed.
  store_entry(new_context(AR_SOURCE_CASH_RECEIPTS, "D0001"), payment(*node, {{1, 40000}}));

  const arActivityNode* back = read_back(*node);
  std::vector<const arTransactionNode*> stored, read;
  for (const arTransactionNode* line = first_line(node); line; line = line->next) stored.push_back(line);
  for (const arTransactionNode* line = first_line(back); line; line = line->next) read.push_back(line);
  // Stops the test on a wrong count, because front() below needs a line and the loop indexes the
  // stored lines by the number read.
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(back->lines, read.front()) << "the list designates its first line";
  // What the store keeps of a line is all that comes back; the open amounts are the file's.
  auto kept = [](arTransactionNode line) {
    line.state = 0;
    line.outstanding = line.outstanding_retainage = line.retainage_billed = line.outstanding_units = 0;
    line.original_accounting_date = {};
    line.next = line.previous = nullptr;
    return std::string(reinterpret_cast<const char*>(&line), sizeof line);
  };
  for (size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kept(*read[i]), kept(*stored[i]));
    EXPECT_EQ(read[i]->state, AR_LINE_UNCHANGED);
    EXPECT_TRUE(read[i]->original_accounting_date == read[i]->TADATE);
  }
  EXPECT_EQ(read[0]->outstanding, 60000) << "100,000 less the payment's 40,000";
  EXPECT_EQ(read[0]->outstanding_retainage, 10000);
  // The payment names an amount but no units, so the 12 units remain open although 40000 of the
  // amount is paid.
  EXPECT_EQ(read[0]->outstanding_units, 12);
  EXPECT_EQ(read[1]->outstanding, 1503);
  EXPECT_EQ(read[2]->TAMT, 2500) << "a credit line in its own terms";
  EXPECT_EQ(read[2]->outstanding, -2500) << "open amounts in receivable terms";
}

TEST_F(Update, ChangedInvoiceRewritesItsLinesAndKeepsTheirEntryDates) {
  arActivityNode* node = invoice("C100", "1001", D(2024, 3, 1), {{1, 100000, 0}, {2, 50000, 0}});
  store_entry(context_, node);
  // Moves today five days on. If the rewrite stamped its own date, TDATE would read 20 March
  // instead of the 15 March expected below.
  xd_fix_date(D(2024, 3, 20));

  // The edit as an entry grid hands it: the node marked 4, its lines 4, one amount changed.
  node->state = AR_NODE_CHANGED;
  for (arTransactionNode* line = first_line(node); line; line = line->next) line->state = AR_LINE_CHANGED;
  first_line(node)->TAMT = 80000;
  // The activity amount has to follow the line: 80000 + 50000 = 130000. Left at 150000, the store
  // would be refused with message 10101, as a case further down shows.
  node->AAMT = 130000;
  ASSERT_EQ(store(context_), 0);

  const auto status = statuses("C100");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].number("SINVAMT"), 130000);
  EXPECT_EQ(status[0].number("SBALAMT"), 130000);
  // Still one activity: the change replaces the stored one and adds no second beside it.
  EXPECT_EQ(activities("C100").size(), 1u);
  const auto lines = transactions("C100");
  ASSERT_EQ(lines.size(), 2u);
  for (const Row& t : lines) EXPECT_TRUE(t.date("TDATE") == D(2024, 3, 15));
  double total = 0;
  // Adds up the distributions on file, so a leftover of the old 100000 line would raise the total
  // above 130000.
  for (const Row& d : distributions("C100")) total += d.number("RAMT");
  EXPECT_EQ(total, 130000);
  expect_books_hold();
}

TEST_F(Update, RemovingAnEntryTakesAwayItsItemWhenNothingElseIsLeft) {
  arActivityNode* keep = invoice("C100", "1001", D(2024, 3, 1), {{1, 100000, 0}});
  store_entry(context_, keep);
  // Empties the current list after the first store. Otherwise invoice 1001 would be in the list
  // that is moved to previous below, and the removal would cover it too.
  AR_FREE_ACTIVITY_TRANSACTIONS(&context_->current, 1);
  arActivityNode* node = invoice("C100", "1002", D(2024, 3, 1), {{1, 7000, 0}, {2, 3000, 0}});
  store_entry(context_, node);

  // Deleting an entry: only a previous list.
  context_->previous = context_->current;
  context_->current = nullptr;
  ASSERT_EQ(store(context_), 0);

  const auto status = statuses("C100");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].text("SINV"), "1001");
  EXPECT_EQ(activities("C100").size(), 1u);
  EXPECT_EQ(distributions("C100").size(), 1u);
  EXPECT_EQ(transactions("C100").size(), 1u);
  expect_books_hold();
}

TEST_F(Update, ChangeOfCustomerStoresTheEntryAgainAsANewOne) {
  arActivityNode* old = invoice("C100", "1001", D(2024, 3, 1), {{1, 60000, 6000}, {2, 40000, 0}});
  store_entry(context_, old);
  // Read before the lines change nodes, because the old node has no first line once its list is
  // handed over.
  const double entry_line = first_line(old)->TENTLIN;

  // The grid keeps the lines aside, removes the stored entry and links the lines to a new node.
  arActivityNode* moved = invoice("C200", "1001", D(2024, 3, 1), {});
  // The lines are handed over, not copied, and the old node gives up its pointer so that two nodes
  // never share one list. The new node was built without lines, so its amount of 100000 and
  // retainage of 6000 are brought along as well.
  moved->lines = old->lines;
  moved->AAMT = old->AAMT;
  moved->ARETHLD = old->ARETHLD;
  old->lines = nullptr;
  for (arTransactionNode* line = first_line(moved); line; line = line->next) {
    put_text(line->TCUST, "C200");
    // Each line carries the new customer code and a mark that the customer changed; the node's own
    // ACUST does not reach the lines by itself.
    line->customer_changed = 1;
  }
  // Both lists are filled for one call, so the entry leaves C100 and appears under C200 in the
  // same store.
  context_->previous = old;
  context_->current = moved;
  ASSERT_EQ(store(context_), 0);

  EXPECT_TRUE(statuses("C100").empty());
  EXPECT_TRUE(distributions("C100").empty());
  EXPECT_TRUE(transactions("C100").empty());
  const auto status = statuses("C200");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].number("SINVAMT"), 100000);
  EXPECT_EQ(status[0].number("SRETHLD"), -6000);
  const auto lines = transactions("C200");
  ASSERT_EQ(lines.size(), 2u);
  // The lines keep the entry line number they had under C100, although their records are new.
  for (const Row& t : lines) EXPECT_EQ(t.number("TENTLIN"), entry_line);
  EXPECT_STREQ(first_line(moved)->TCUST, "C200");
  expect_books_hold();
}

// A store that fails at any of its writes or at its commit, as on a full disk.
using FailingStore = Update;

// Each case yields a context that is ready for one store. The fault helper gets that store, the
// image of the nodes and the contents of the books, so memory and files can both be compared
// around a failure.
TEST_F(FailingStore, TakesBackAllItWroteAndPutsTheNodesBack) {
  // The cases are functions so that their preparing stores run inside the loop, just before their
  // own faults. Each uses a different customer, which keeps the records of earlier cases apart.
  const std::pair<const char*, std::function<arActivityInfo*()>> cases[] = {
      {"a new invoice",
       [&] {
         arActivityInfo* context = new_context(AR_SOURCE_INVOICES, kBatch);
         set_current(context, invoice("C100", "1001", D(2024, 3, 1),
                                      {{1, 100000, 10000}, {2, 25050, 0}, {AR_AMOUNT_TAX, 1503, 0}}));
         return context;
       }},
      {"a changed invoice",
       [&] {
         arActivityInfo* context = new_context(AR_SOURCE_INVOICES, kBatch);
         arActivityNode* node = invoice("C200", "2001", D(2024, 3, 1), {{1, 100000, 0}, {2, 50000, 0}});
         store_entry(context, node);
         node->state = AR_NODE_CHANGED;
         for (arTransactionNode* line = first_line(node); line; line = line->next) line->state = AR_LINE_CHANGED;
         // Line and activity are changed together, 80000 + 50000 = 130000, so the store passes its
         // checks and gets as far as writing.
         first_line(node)->TAMT = 80000;
         node->AAMT = 130000;
         return context;
       }},
      {"a removed entry",
       [&] {
         arActivityInfo* context = new_context(AR_SOURCE_INVOICES, kBatch);
         store_entry(context, invoice("C300", "3001", D(2024, 3, 1), {{1, 7000, 0}, {2, 3000, 0}}));
         // Only the previous list is filled here, and likewise in the void further down.
         context->previous = context->current;
         context->current = nullptr;
         return context;
       }},
      {"a write-off",
       [&] {
         arActivityNode* item = invoice("C500", "5001", D(2024, 3, 1), {{1, 60000, 0}});
         store_entry(new_context(AR_SOURCE_INVOICES, kBatch), item);
         arActivityInfo* context = new_context(AR_SOURCE_ADJUSTMENTS, "ADJ1");
         // The adjustment covers the full 60000 of the item.
         set_current(context, adjustment(*item, 10, 60000));
         return context;
       }},
      {"an invoice voided in place",
       [&] {
         arActivityNode* item = invoice("C600", "6001", D(2024, 3, 1), {{1, 60000, 6000}, {2, 40000, 0}});
         store_entry(new_context(AR_SOURCE_INVOICES, kBatch), item);
         arActivityInfo* context = new_context(AR_SOURCE_ADJUSTMENTS, "ADJ1");
         context->previous = voided_in_place(*item);
         return context;
       }},
      {"a payment of two lines",
       [&] {
         arActivityNode* item = invoice("C400", "4001", D(2024, 3, 1), {{1, 60000, 6000}, {2, 40000, 0}});
         store_entry(new_context(AR_SOURCE_INVOICES, kBatch), item);
         arActivityInfo* context = new_context(AR_SOURCE_CASH_RECEIPTS, "D0001");
         // Pays 60000 on the first line and 10000 of the 40000 on the second, so one store lowers
         // two distributions, one of them partly.
         set_current(context, payment(*item, {{1, 60000}, {2, 10000}}));
         return context;
       }},
  };
  for (const auto& [name, prepare] : cases) {
    SCOPED_TRACE(name);
    arActivityInfo* context = prepare();
    // Taken before the store runs. A removal and a void have no current list, so the code then
    // comes from previous.
    const std::string customer = (context->current ? context->current : context->previous)->ACUST;
    // Reports success as true. On a failure it first checks that message 10080 names the customer,
    // since a failed store must tell the user whose entry was not kept.
    const auto stored = [=, this] {
      if (store(context) == XIO_OK) return true;
      const auto* shown = ui::LastMessage();
      EXPECT_TRUE(shown && shown->id == 10080 && shown->text.find(customer) != std::string::npos)
          << "the failure names the customer " << customer << ": " << (shown ? shown->text : "no message");
      return false;
    };
    testsupport::for_each_fault({stored, [=] { return image(context); }, [this] { return books(); }});
  }
}

TEST_F(FailingStore, InsideTheCallersTransactionTakesBackOnlyItsOwnWrites) {
  arActivityNode* other = invoice("C300", "3001", D(2024, 3, 1), {{1, 500, 0}});
  arActivityNode* node = invoice("C100", "1001", D(2024, 3, 1), {{1, 100000, 0}, {2, 50000, 0}});
  arActivityInfo* second = new_context(AR_SOURCE_INVOICES, kBatch);

  // The caller's transaction is opened first and already holds the store of 3001 when the second
  // store fails inside it.
  ASSERT_EQ(xio_start_transaction(), 0);
  store_entry(context_, other);
  set_current(second, node);
  // The image is taken once the node is linked in, because the linking is the test's work and is
  // not to be undone by the store.
  const std::string before = image(second);
  // Failing the second write means that one write has already happened, so there is something to
  // take back. A failure of the first would prove less.
  db::testing::fail_nth_write(2);  // a write after its first
  EXPECT_EQ(store(second), XIO_DISK_FULL);
  // Without this check the test could not tell the planned failure from another disk-full answer.
  EXPECT_TRUE(db::testing::fault_fired());
  // The commit has to succeed: the failed store must leave the caller's transaction open and
  // usable.
  ASSERT_EQ(xio_commit_transaction(), 0);

  EXPECT_EQ(statuses("C300").size(), 1u);  // the caller's own store stands
  EXPECT_TRUE(activities("C100").empty());
  EXPECT_TRUE(transactions("C100").empty());
  EXPECT_EQ(image(second), before);
  expect_books_hold();
}

// Another user's work holds the database while a clerk stores: the store waits, the status line
// says so, and Escape ends the wait with the retry status and nothing written. Once the other
// user's work is done the entry stores.
TEST_F(Update, AStoreWaitsForAnotherUsersWorkAndTheUserMayEndTheWait) {
  db::set_waits({.wait_shown = std::chrono::milliseconds(0)});  // shown at once
  ui::DatabaseWait shown;
  // The observer is a local object, so it is unregistered at the end of the test, before it goes
  // out of scope.
  db::set_wait_observer(&shown);
  arActivityNode* node = invoice("C100", "1001", D(2024, 3, 1), {{1, 100000, 0}});
  db::Database other = db::Database::open(sqlite3_db_filename(db::Company::database().handle(), "main"));
  // In SQLite this takes the write lock at once while others can still read. That is why the store
  // has to wait but the rows can be listed below with the lock still held.
  other.exec("BEGIN IMMEDIATE");
  set_current(context_, node);
  const std::vector<std::string> rows = testsupport::company_rows();
  const std::string nodes = image(context_);
  // The wait and its Escape need a user at the screen, so background mode is off for just this one
  // store.
  ui::SetBackground(false);
  // The script expects the wait text, ends the wait with Escape and then acknowledges the message
  // that follows.
  EXPECT_EQ(as_user("expect wait \"Waiting for another user...\"\nkey Escape\nanswer OK", [&] { return store(context_); }),
            XIO_RETRY);
  ui::SetBackground(true);
  EXPECT_FALSE(ui::Waiting());
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_NE(ui::LastMessage()->text.find("A transaction cannot be started now; try again"), std::string::npos);
  EXPECT_EQ(testsupport::company_rows(), rows);
  EXPECT_EQ(image(context_), nodes);

  other.exec("COMMIT");
  // The same context is stored without being rebuilt, which shows that the ended wait left it
  // ready for another try.
  EXPECT_EQ(store(context_), 0);
  EXPECT_EQ(activities("C100").size(), 1u);
  expect_books_hold();
  db::set_wait_observer(nullptr);
  db::set_waits({});
}

// In a debug build a store that would leave an open item off its records ends the run, and
// nothing of it stays.
TEST_F(Update, AStoreThatLeavesAnItemOffItsRecordsEndsTheRunInADebugBuild) {
#ifdef NDEBUG
  // The skip leaves the test at this point, so a build with NDEBUG never writes the stray record.
  GTEST_SKIP() << "the books are checked in debug builds";
#endif
  // A stray distribution under the key that the invoice's new open item takes.
  const short type = 3;
  // The record is written directly, without a status or an activity of its own. It shares
  // customer, type, date and sequence 1 with the coming invoice, while activity sequence 9 keeps
  // it from colliding with the invoice's own distribution. The item's distributions then come to
  // 100500 against a balance of 100000.
  xio_clr_record(activity_, type);
  auto put = [&](const char* name, auto set) {
    x_value_def v;
    x_clear_value(v);
    set(v);
    ASSERT_EQ(xio_put_field(activity_, type, xio_num(activity_, 2, type, name), &v), 0);
  };
  put("RCUST", [](x_value_def& v) { x_set_alpha(v, "C100"); });
  put("RSTYPE", [](x_value_def& v) { v.number = AR_STATUS_INVOICE; });
  put("RDATE", [](x_value_def& v) { v.date = D(2024, 3, 1); });
  put("RSSEQ", [](x_value_def& v) { v.number = 1; });
  put("RASEQ", [](x_value_def& v) { v.number = 9; });
  put("RDSEQ", [](x_value_def& v) { v.number = 1; });
  put("RAMT", [](x_value_def& v) { v.number = 500; });
  ASSERT_EQ(xio_wr_record(activity_, type), 0);

  arActivityNode* node = invoice("C100", "1001", D(2024, 3, 1), {{1, 100000, 0}});
  set_current(context_, node);
  // The store ends with an exception instead of a status, and still its writes are gone and the
  // node's sequence is back at 0.
  EXPECT_THROW(store(context_), x_fatal_error);
  EXPECT_TRUE(statuses("C100").empty());
  EXPECT_TRUE(activities("C100").empty());
  EXPECT_EQ(node->ASSEQ, 0);
}

TEST_F(Update, TwoNewItemsOfOneCustomerAndDateInOneCallGetTheirOwnSequences) {
  store_entry(context_, invoice("C100", "1001", D(2024, 3, 1), {{1, 100, 0}}));
  // The first invoice is on file under sequence 1. Freeing the list keeps it out of the next call,
  // so that call has just the two new items.
  AR_FREE_ACTIVITY_TRANSACTIONS(&context_->current, 1);
  arActivityNode* second = invoice("C100", "1002", D(2024, 3, 1), {{1, 200, 0}});
  arActivityNode* third = invoice("C100", "1003", D(2024, 3, 1), {{1, 300, 0}});
  set_current(context_, second);
  set_current(context_, third);
  ASSERT_EQ(store(context_), 0);
  // The third item must count the second, which is stored in the same call; looking at the earlier
  // records alone would give both sequence 2.
  EXPECT_EQ(second->ASSEQ, 2);
  EXPECT_EQ(third->ASSEQ, 3);
  EXPECT_EQ(statuses("C100").size(), 3u);
  expect_books_hold();
}

TEST_F(Update, AmountsThatAreNotWholeCentsAreRefusedBeforeAnythingIsWritten) {
  // Half a cent is the smallest sign that the amount is not in whole cents. The store must refuse
  // it and not round, and even the batch record may not appear.
  arActivityNode* node = invoice("C100", "1001", D(2024, 3, 1), {{1, 100000.5, 0}});
  set_current(context_, node);
  EXPECT_EQ(store(context_), XIO_BAD_VALUE);
  EXPECT_TRUE(rows(activity_, 2).empty());
  EXPECT_TRUE(rows(transaction_, 2, 1).empty());
}

TEST_F(Update, AListWhoseLinksRunInACircleIsRefused) {
  arActivityNode* node = invoice("C100", "1001", D(2024, 3, 1), {{1, 100, 0}, {1, 200, 0}});
  arTransactionNode* first = first_line(node);
  // The node's pointer designates the last line, so joining both ends leaves no null link in
  // either direction. A walk that waits for one would never end.
  first->previous = node->lines;  // the last line
  node->lines->next = first;
  set_current(context_, node);
  EXPECT_EQ(store(context_), XIO_BAD_VALUE);
  // The circle is opened again before the test ends, so that later walks over these lines reach an
  // end.
  node->lines->next = nullptr;
  first->previous = nullptr;
}

// Entries that cannot be trusted are refused whole with the reason, before anything is written.
TEST_F(Update, EntriesThatCannotBeTrustedAreRefusedWithTheReasonAndNothingWritten) {
  struct Case {
    const char* what;
    int reason;  // the message that names it
    std::function<arActivityInfo*()> prepare;
    bool names_customer = true;  // a code that is not text is not shown
  };
  // A new invoice of C100 with its lines, then edited, in a context of its own.
  auto new_invoice = [&](std::initializer_list<Line> lines, const std::function<void(arActivityNode&)>& edit) {
    arActivityNode* node = invoice("C100", "1001", D(2024, 3, 1), lines);
    edit(*node);
    arActivityInfo* context = new_context(AR_SOURCE_INVOICES, kBatch);
    set_current(context, node);
    return context;
  };
  // For cases whose fault is already in the lines, nothing is edited.
  auto keep = [](arActivityNode&) {};
  const Case cases[] = {
      {"an invoice whose amount is not the sum of its lines", 10101,
       [&] { return new_invoice({{1, 20000, 0}}, [](arActivityNode& n) { n.AAMT = 999; }); }},
      {"an invoice whose credit line is counted as a charge", 10101,
       [&] {
         // A credit line lowers the amount: 20000 - 500 = 19500 would be accepted, and 20500
         // counts it with the wrong sign.
         return new_invoice({{1, 20000, 0}, {AR_AMOUNT_CREDIT, 500, 0}}, [](arActivityNode& n) { n.AAMT = 20500; });
       }},
      {"a changed invoice whose amount stayed when a line changed", 10101,
       [&] {
         arActivityNode* node = invoice("C200", "2001", D(2024, 3, 1), {{1, 100000, 0}, {2, 50000, 0}});
         arActivityInfo* context = new_context(AR_SOURCE_INVOICES, kBatch);
         store_entry(context, node);
         node->state = AR_NODE_CHANGED;
         for (arTransactionNode* line = first_line(node); line; line = line->next) line->state = AR_LINE_CHANGED;
         // The lines now come to 80000 + 50000 = 130000, while the activity still says 150000.
         first_line(node)->TAMT = 80000;
         return context;
       }},
      {"a payment whose amount is not what its lines apply", 10101,
       [&] {
         arActivityNode* item = invoice("C300", "3001", D(2024, 3, 1), {{1, 60000, 0}, {2, 40000, 0}});
         store_entry(new_context(AR_SOURCE_INVOICES, kBatch), item);
         arActivityNode* node = payment(*item, {{1, 60000}, {2, 10000}});
         // The lines apply 60000 + 10000 = 70000, so an activity amount of 60000 does not match.
         node->AAMT = 60000;
         arActivityInfo* context = new_context(AR_SOURCE_CASH_RECEIPTS, "D0001");
         set_current(context, node);
         return context;
       }},
      {"an unknown activity type", 10096,
       [&] { return new_invoice({{1, 20000, 0}}, [](arActivityNode& n) { n.ATYPE = 77; }); }},
      {"an unknown amount type", 10097, [&] { return new_invoice({{1, 20000, 0}, {77, 100, 0}}, keep); }},
      {"an unknown state of the activity", 10098,
       [&] { return new_invoice({{1, 20000, 0}}, [](arActivityNode& n) { n.state = 77; }); }},
      {"an unknown state of a line", 10098,
       [&] { return new_invoice({{1, 20000, 0}, {2, 100, 0}}, [](arActivityNode& n) { n.lines->state = 1; }); }},
      {"an invoice without lines", 10099, [&] { return new_invoice({}, keep); }},
      {"a customer that is not on file", 10106,
       [&] { return new_invoice({{1, 20000, 0}}, [](arActivityNode& n) { put_text(n.ACUST, "NOSUCH"); }); }},
      {"a customer code of bytes that are not UTF-8", 10107,
       [&] { return new_invoice({{1, 20000, 0}}, [](arActivityNode& n) { put_text(n.ACUST, "C\xFF\xFE"); }); },
       false},
      {"open-item type 99", 10108,
       [&] { return new_invoice({{1, 20000, 0}}, [](arActivityNode& n) { n.ASTYPE = 99; }); }},
      {"lines whose sum is beyond what a sum holds", 10100,
       [&] {
         return new_invoice({}, [&](arActivityNode& n) {
           // Each line is at the largest permitted amount, so no single one is wrong. Their sum is
           // 9300 × 1e15 = 9.3e18, above the 9.22e18 that a signed 64-bit integer can hold.
           for (int line = 0; line < 9300; ++line) new_line(n, {1, 1e15, 0}, AR_TRAN_INVOICE);
           n.AAMT = 1e15;
         });
       }},
      {"a line of no number", 10100,
       [&] { return new_invoice({{1, std::nan(""), 0}}, [](arActivityNode& n) { n.AAMT = 0; }); }},
      {"retainage of infinity", 10100,
       [&] { return new_invoice({{1, 100, HUGE_VAL}}, [](arActivityNode& n) { n.ARETHLD = 0; }); }},
      {"an amount beyond the range of amounts", 10100,
       [&] { return new_invoice({{1, 1e15 + 1, 0}}, [](arActivityNode& n) { n.AAMT = 1e15 + 1; }); }},
      {"retainage whose sum is beyond what the files hold", 10100,
       [&] {
         // Each retainage is within the limit of 1e15, but together they make 1.2e15. The
         // activity's own field is 0, so the sum has to be formed from the lines.
         return new_invoice({{1, 100, 6e14}, {2, 100, 6e14}},
                            [](arActivityNode& n) { n.ARETHLD = 0; });  // the activity's own fields hold theirs
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    arActivityInfo* context = c.prepare();
    // Taken after the preparation, because some cases store an invoice first and those rows belong
    // to the state that must not change.
    const std::vector<std::string> rows = testsupport::company_rows();
    const std::string nodes = image(context);
    EXPECT_EQ(store(context), XIO_BAD_VALUE);
    ASSERT_NE(ui::LastMessage(), nullptr);
    EXPECT_EQ(ui::LastMessage()->id, c.reason);
    if (c.names_customer) {
      // The name is read from the node after the edit, so for the customer that is not on file the
      // message has to show NOSUCH.
      EXPECT_NE(ui::LastMessage()->text.find(context->current->ACUST), std::string::npos);
    }
    if (c.reason == 10100) {
      // The limit is shown in whole currency units with two decimals: 1e15 cents is
      // 10,000,000,000,000.00.
      EXPECT_NE(ui::LastMessage()->text.find("out of range (the largest amount is 10,000,000,000,000.00)"),
                std::string::npos);
    }
    EXPECT_EQ(testsupport::company_rows(), rows);
    EXPECT_EQ(image(context), nodes);  // no keys written back
  }
  expect_books_hold();
}

}  // namespace
}  // namespace artest
