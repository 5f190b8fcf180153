// The units of a move, called directly on small companies: a status record moved whole with its
// family or left whole in the source, deposits, transactions without their activity, empty
// batches, and the run's report of what was not moved.
#include <gtest/gtest.h>

#include "platform/db/faults.h"
#include "platform/io/qvio.h"
#include "platform/ui/record_list.h"
#include "suite/interfaces/prenamed.h"
#include "tests/processing/mover/mover_company.h"

namespace movertest {
namespace {

using Units = MoverCompany;

const std::vector<const char*> kTransactionFields{"TCUST", "TACTSEQ", "TRUN", "TSEQ"};

TEST_F(Units, PaidAndVoidItemsMoveWholeAndEachInvoiceTakesTheNextRun) {
  const Item acme{"ACME", AR_STATUS_INVOICE, D(2026, 2, 1)}, city{"CITY", AR_STATUS_INVOICE, D(2026, 3, 1)};
  paid_invoice(acme, "1001");
  paid_invoice(city, "1002");
  // A void invoice outside the dates moves; a paid one outside them, and an unpaid one, stay.
  const Item old_void{"ACME", AR_STATUS_INVOICE, D(2025, 6, 1)}, old_paid{"BRIGHT", AR_STATUS_INVOICE, D(2025, 6, 1)};
  const Item unpaid{"CITY", AR_STATUS_INVOICE, D(2026, 3, 2)};
  status(current_activity_, old_void, AR_ITEM_VOID, "0990");
  status(current_activity_, old_paid, AR_ITEM_PAID, "0991");
  status(current_activity_, unpaid, AR_ITEM_UNPAID, "1003");
  ASSERT_EQ(last_run(history_transactions_), 0);

  arInvoiceMover& mover = Mover();
  const std::string report = Run(mover);

  EXPECT_EQ(rows(history_activity_, kStatus, 0, {"SCUST", "SINV"}),
            (std::vector<std::string>{"ACME|0990", "ACME|1001", "CITY|1002"}));
  EXPECT_EQ(rows(current_activity_, kStatus, 0, {"SCUST", "SINV"}),
            (std::vector<std::string>{"BRIGHT|0991", "CITY|1003"}));
  EXPECT_EQ(count(history_activity_, kActivity), 4u);
  EXPECT_EQ(count(history_activity_, kDistribution), 4u);
  EXPECT_EQ(count(current_activity_, kActivity) + count(current_activity_, kDistribution), 0u);
  // Runs 1, 2 and 3 in the order met (the void invoice's run holds no transactions), each
  // invoice's transactions numbered from 1 again.
  EXPECT_EQ(rows(history_transactions_, kTransaction, 2, kTransactionFields),
            (std::vector<std::string>{"ACME|1|2|1", "ACME|2|2|2", "CITY|1|3|1", "CITY|2|3|2"}));
  EXPECT_EQ(last_run(history_transactions_), 3);
  EXPECT_EQ(count(current_transactions_, kTransaction, 1), 0u);

  arMoveTotals expected;
  expected.invoices_moved = 3;
  expected.void_moved = 1;
  expected.activities = expected.distributions = expected.transactions = 4;
  EXPECT_EQ(mover.Totals(), expected);
  EXPECT_NE(report.find("Void Records"), std::string::npos);
  EXPECT_EQ(report.find("Undetermined"), std::string::npos) << report;
}

TEST_F(Units, ADuplicateKeyInTheDestinationLeavesTheInvoiceWholeInTheSource) {
  const Item acme{"ACME", AR_STATUS_INVOICE, D(2026, 2, 1)};
  paid_invoice(acme, "1001");
  activity(history_activity_, acme, 2);  // already in history: the second activity cannot go there
  qvioAttachments notes(qvioDataFileReference(current_activity_), kActivity);
  ASSERT_EQ(xio_rd_first(current_activity_, kActivity, 0, 0), XIO_OK);
  ASSERT_EQ(notes.Find(), 0);
  notes.SetNotes("Paid by wire.");
  ASSERT_EQ(notes.Write(), 0);

  arInvoiceMover& mover = Mover();
  const std::string report = Run(mover);

  EXPECT_EQ(count(current_activity_, kStatus), 1u);
  EXPECT_EQ(count(current_activity_, kActivity), 2u);
  EXPECT_EQ(count(current_activity_, kDistribution), 2u);
  EXPECT_EQ(rows(current_transactions_, kTransaction, 2, kTransactionFields),
            (std::vector<std::string>{"ACME|1|7|1", "ACME|2|7|2"}));
  ASSERT_EQ(xio_rd_first(current_activity_, kActivity, 0, 0), XIO_OK);
  EXPECT_EQ(xio_find_notes(current_activity_, kActivity), 1);
  EXPECT_EQ(count(history_activity_, kActivity), 1u);
  EXPECT_EQ(count(history_activity_, kStatus) + count(history_activity_, kDistribution), 0u);
  EXPECT_EQ(count(history_transactions_, kTransaction, 1), 0u);
  EXPECT_EQ(last_run(history_transactions_), 0);

  arMoveTotals expected;
  expected.invoices_rejected = 1;
  EXPECT_EQ(mover.Totals(), expected);  // the counts of the undone unit are gone
  EXPECT_NE(report.find("ACME"), std::string::npos);
  EXPECT_NE(report.find("1001"), std::string::npos);
  EXPECT_NE(report.find("A duplicate key exists"), std::string::npos) << report;
}

// A run after another goes on from the run the first left in history: its invoice's transactions
// (lines 5 and 6 of run 7 in the current file) take the next run, numbered from 1 again.
TEST_F(Units, ARunAfterAnotherTakesTheNextRunNumberedFromOne) {
  paid_invoice({"ACME", AR_STATUS_INVOICE, D(2026, 2, 1)}, "1001");
  Run(Mover());
  const Item city{"CITY", AR_STATUS_INVOICE, D(2026, 3, 1)};
  status(current_activity_, city, AR_ITEM_PAID, "1002");
  for (short sequence = 1; sequence <= 2; ++sequence) {
    activity(current_activity_, city, sequence);
    distribution(current_activity_, city, sequence, sequence);
    transaction(current_transactions_, city, sequence, "P0001", static_cast<short>(sequence + 4));
  }
  Run(Mover());
  EXPECT_EQ(rows(history_transactions_, kTransaction, 2, kTransactionFields),
            (std::vector<std::string>{"ACME|1|1|1", "ACME|2|1|2", "CITY|1|2|1", "CITY|2|2|2"}));
  EXPECT_EQ(last_run(history_transactions_), 2);
}

// Each reason an item stays, with its line in the report.
TEST_F(Units, ItemsThatMayNotMoveAreListedWithTheirReason) {
  const Item unposted{"ACME", AR_STATUS_INVOICE, D(2026, 2, 1)};
  paid_invoice(unposted, "1001", "U0001");
  batch(current_transactions_, "U0001");  // its batch waits to be posted
  const Item billed{"BRIGHT", AR_STATUS_INVOICE, D(2026, 2, 1)}, held{"CITY", AR_STATUS_INVOICE, D(2026, 2, 1)};
  status(current_activity_, billed, AR_ITEM_PAID, "1002", 150.0);
  activity(current_activity_, billed, 1, 150.0);
  activity(current_activity_, billed, 2, -150.0);
  status(current_activity_, held, AR_ITEM_PAID, "1003", 150.0);
  activity(current_activity_, held, 1, 150.0);
  activity(current_activity_, held, 2, -149.0);
  const Item payment{"DELTA", AR_STATUS_UNAPPLIED, D(2026, 2, 1)};
  status(current_activity_, payment, AR_ITEM_VOID, "");
  const short conditions = xc_init_conditions(7041, current_activity_, kStatus);
  x_value_def delta{};
  x_set_alpha(delta, "DELTA");
  ASSERT_EQ(xc_put_condition(conditions, "SCUST", XC_NOT_EQUAL, &delta, XC_AND), 0);

  arInvoiceMover& mover = Mover();
  const std::string report = Run(mover, conditions);
  xc_term_conditions(conditions);

  EXPECT_EQ(rows(history_activity_, kStatus, 0, {"SCUST", "SINV"}), std::vector<std::string>{"BRIGHT|1002"});
  EXPECT_EQ(count(current_activity_, kStatus), 3u);
  for (const char* reason : {"Entries have not been posted", "Retainage has not been billed", "Conditionally rejected"})
    EXPECT_NE(report.find(reason), std::string::npos) << reason << "\n" << report;
  EXPECT_EQ(mover.Totals().invoices_rejected, 2);
  EXPECT_EQ(mover.Totals().payments_rejected, 1);
  EXPECT_EQ(mover.Totals().void_rejected, 1);
}

TEST_F(Units, DepositsMoveOnlyPostedAndWithoutCurrentTransactions) {
  deposit(current_activity_, "D1", D(2026, 3, 11), 3, 2);  // posted, nothing left of it: moves
  deposit(current_activity_, "D2", D(2026, 3, 12), 1, 1);  // not posted
  deposit(current_activity_, "D3", D(2026, 3, 13), 3, 1);  // a transaction still carries its key
  deposit(current_activity_, "D4", D(2025, 3, 13), 3, 1);  // before the dates
  const Item payment{"ACME", AR_STATUS_INVOICE, D(2026, 3, 13)};
  transaction(current_transactions_, payment, 1, "P0001", 1);
  ASSERT_EQ(xio_rd_first(current_transactions_, kTransaction, 1, 0), XIO_OK);
  put(current_transactions_, kTransaction, "TBANK", std::string("FIRST"));
  put(current_transactions_, kTransaction, "TDEPDAT", D(2026, 3, 13));
  put(current_transactions_, kTransaction, "TDEPID", std::string("D3"));
  ASSERT_EQ(xio_rep_record(current_transactions_, kTransaction), XIO_OK);

  arInvoiceMover& mover = Mover(arMoveDirection::CurrentToHistory, false);
  mover.MoveDeposits();
  EXPECT_EQ(rows(history_activity_, kDeposit, 0, {"DID"}), std::vector<std::string>{"D1"});
  EXPECT_EQ(rows(history_activity_, kDepositItem, 0, {"PDEPID", "PDEPSEQ"}),
            (std::vector<std::string>{"D1|1", "D1|2"}));
  EXPECT_EQ(rows(current_activity_, kDeposit, 0, {"DID"}), (std::vector<std::string>{"D4", "D2", "D3"}));
  EXPECT_EQ(mover.Totals().deposits, 1);
  EXPECT_EQ(mover.Totals().deposit_items, 2);
}

TEST_F(Units, CleanUpMovesPostedTransactionsWithoutActivityAndRemovesFreeEmptyBatches) {
  const Item gone{"ACME", AR_STATUS_INVOICE, D(2026, 2, 1)}, kept{"CITY", AR_STATUS_INVOICE, D(2026, 2, 1)};
  transaction(current_transactions_, gone, 1, "P0001", 1);
  transaction(current_transactions_, gone, 1, "P0001", 2);
  transaction(current_transactions_, gone, 2, "U0001", 3);  // its batch waits
  activity(current_activity_, kept, 1);
  transaction(current_transactions_, kept, 1, "P0001", 4);  // its activity is there
  batch(current_transactions_, "U0001");
  batch(current_transactions_, "E0001");  // empty
  batch(current_transactions_, "E0002");  // empty, but another user has it in hand
  const short other = open_kind(AR_OPEN_TRANSACTION_FILE, 2, false);
  put(other, kBatch, "BAPPL", std::string("AR"));
  put(other, kBatch, "BATCH", std::string("E0002"));
  put(other, kBatch, "BSOURCE", AR_SOURCE_INVOICES);
  ASSERT_EQ(xio_rd_record(other, kBatch, 1, 1), XIO_OK);

  arInvoiceMover& mover = Mover();
  mover.MoveUnassociatedTransactions();
  mover.RemoveEmptyBatches();

  // Moved as they were: run and sequence kept.
  EXPECT_EQ(rows(history_transactions_, kTransaction, 2, kTransactionFields),
            (std::vector<std::string>{"ACME|1|7|1", "ACME|1|7|2"}));
  EXPECT_EQ(rows(current_transactions_, kTransaction, 2, kTransactionFields),
            (std::vector<std::string>{"ACME|2|7|3", "CITY|1|7|4"}));
  EXPECT_EQ(rows(current_transactions_, kBatch, 1, {"BATCH"}), (std::vector<std::string>{"E0002", "U0001"}));
  EXPECT_EQ(mover.Totals().unassociated, 2);
  EXPECT_EQ(mover.Totals().batches_deleted, 1);
  xio_cls_file(other);
}

TEST_F(Units, HistoryToCurrentBringsItemsBackUnderNewRunsAndLeavesNoCurrentFileRemoved) {
  const Item acme{"ACME", AR_STATUS_INVOICE, D(2026, 2, 1)};
  paid_invoice(acme, "1001");
  deposit(current_activity_, "D1", D(2026, 2, 1), 3, 1);
  {
    arInvoiceMover& mover = Mover();
    Run(mover);
    EXPECT_EQ(mover.Totals().deposits, 1);
  }
  mover_.reset();  // the current files, empty now, stay
  EXPECT_TRUE(xio_file_exists("ARA", AR_CURRENT_FILE));
  EXPECT_TRUE(xio_file_exists("ART", AR_CURRENT_FILE));
  ASSERT_EQ(xio_rd_header(current_transactions_, 1, 1), XIO_OK);
  x_value_def run{};
  run.number = 40;
  xio_put_field(current_transactions_, 0, xio_num(current_transactions_, 1, 1, "LASTRUN"), &run);
  ASSERT_EQ(xio_wr_header(current_transactions_, 1), XIO_OK);

  arInvoiceMover& back = Mover(arMoveDirection::HistoryToCurrent);
  Run(back);
  EXPECT_EQ(rows(current_activity_, kStatus, 0, {"SCUST", "SINV"}), std::vector<std::string>{"ACME|1001"});
  EXPECT_EQ(count(current_activity_, kActivity), 2u);
  EXPECT_EQ(count(current_activity_, kDistribution), 2u);
  EXPECT_EQ(rows(current_transactions_, kTransaction, 2, kTransactionFields),
            (std::vector<std::string>{"ACME|1|41|1", "ACME|2|41|2"}));
  // The deposit follows the transactions that carry its key: none here, so it stays.
  EXPECT_EQ(back.Totals().deposits, 0);
  EXPECT_EQ(last_run(current_transactions_), 41);
}

}  // namespace
}  // namespace movertest

namespace movertest {
namespace {

// A write that fails at any point of a run leaves every invoice whole in one file: its status,
// activities, distributions and transactions all in the source or all in the destination.
TEST_F(Units, AFailedWriteAnywhereLeavesEveryInvoiceWholeInOneFile) {
  const Item acme{"ACME", AR_STATUS_INVOICE, D(2026, 2, 1)}, city{"CITY", AR_STATUS_INVOICE, D(2026, 3, 1)};
  paid_invoice(acme, "1001");
  paid_invoice(city, "1002");
  auto family = [&](short activity, short transactions, const std::string& customer) {
    size_t records = 0;
    for (short type : {kStatus, kActivity, kDistribution})
      for (const std::string& row : rows(activity, type, 0,
                                         {type == kStatus     ? "SCUST"
                                          : type == kActivity ? "ACUST"
                                                              : "RCUST"}))
        records += row == customer;
    for (const std::string& row : rows(transactions, kTransaction, 2, {"TCUST"})) records += row == customer;
    return records;
  };
  bool fired = true;
  for (int n = 1; fired; ++n) {
    SCOPED_TRACE(n);
    arInvoiceMover& mover = Mover();
    db::testing::fail_nth_write(n);
    Run(mover);
    fired = db::testing::fault_fired();
    db::testing::clear_fault();
    for (const std::string customer : {"ACME", "CITY"}) {
      const size_t here = family(current_activity_, current_transactions_, customer);
      const size_t there = family(history_activity_, history_transactions_, customer);
      EXPECT_TRUE((here == 7 && there == 0) || (here == 0 && there == 7)) << customer << " " << here << "/" << there;
    }
    // Put everything back for the next write to fail.
    arInvoiceMover& back = Mover(arMoveDirection::HistoryToCurrent);
    Run(back);
    ASSERT_EQ(family(current_activity_, current_transactions_, "ACME") +
                  family(current_activity_, current_transactions_, "CITY"),
              14u);
  }
}

}  // namespace
}  // namespace movertest
