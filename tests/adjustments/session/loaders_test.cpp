// What the adjustment windows share of the session: the distribution lines of a loaded activity
// with their open amounts, line types and accounts, the two activity lists, the scan for later
// activity of an item and the account check of the lines before they are stored.
#include <cstring>
#include <tuple>

#include "app/activity.h"
#include "platform/base/date.h"
#include "platform/text/terms.h"
#include "tests/adjustments/session/adjust_company.h"

namespace adjusttest {
namespace {

using ::testing::ElementsAre;

class AdjustLoaders : public AdjustCompany {
 protected:
  void SetUp() override {
    AdjustCompany::SetUp();
    if (HasFatalFailure()) return;
    LoadModules();
    session_ = OpenSession();
    ui::SetBackground(true);
  }
  void TearDown() override {
    if (session_) session_->Free();
    AdjustCompany::TearDown();
  }

  arActivityNode& Current() { return *session_->Context()->current; }
  std::vector<arTransactionNode*> Lines() {
    std::vector<arTransactionNode*> lines;
    for (arTransactionNode* line = ar_first_line(Current().lines); line; line = line->next) lines.push_back(line);
    return lines;
  }

  // Rewrites ASTAT of the n-th activity record of the invoice.
  void PutActivityStatus(const char* customer, const char* invoice, int n, short status) {
    LoadActivity(*session_, customer, invoice, n);
    const short file = session_->Context()->activity_file;
    ASSERT_EQ(xio_lock_record(file, AR_ACTIVITY_RECORD), XIO_OK);
    ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASTAT", status);
    ASSERT_EQ(xio_rep_record(file, AR_ACTIVITY_RECORD), XIO_OK);
    session_->FreeActivityLists();
  }

  arAdjustSession* session_ = nullptr;
};

// Invoice 1004: its two distributions in order, each with its open amount, retainage and units, the
// invoice's own fields, and the accounting date of the record or of the session.
TEST_F(AdjustLoaders, AnInvoiceLoadsOneLinePerDistributionWithItsOpenAmounts) {
  LoadActivity(*session_, "BRIGHT", "1004");
  session_->LoadDistributions(false);
  std::vector<arTransactionNode*> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Current().lines, lines[0]) << "the line pointer rests on the first line";
  EXPECT_EQ(lines[0]->RDSEQ, 1);
  EXPECT_EQ(lines[1]->RDSEQ, 2);
  for (const arTransactionNode* line : lines) {
    EXPECT_EQ(line->TYPE, AR_TRAN_INVOICE);
    EXPECT_STREQ(line->TCUST, "BRIGHT");
    EXPECT_STREQ(line->TINV, "1004");
    EXPECT_EQ(line->state, AR_LINE_UNCHANGED);
    EXPECT_EQ(line->TAMT, 0);
    EXPECT_EQ(xd_compare_dates(&line->TADATE, &Current().ADATE), 0) << "the record's accounting date";
  }
  EXPECT_EQ(lines[0]->outstanding, 40000);
  EXPECT_EQ(lines[0]->outstanding_retainage, 0);
  EXPECT_EQ(lines[0]->RUNTBIL, 4);
  EXPECT_STREQ(lines[0]->TJOB, "J100");
  EXPECT_EQ(lines[1]->outstanding, 10000);
  EXPECT_EQ(lines[1]->outstanding_retainage, 1000);
  EXPECT_STREQ(lines[1]->RRETA, "1250-00");

  session_->SetSessionDate(D(2024, 3, 31));
  session_->LoadDistributions(true);
  lines = Lines();
  ASSERT_EQ(lines.size(), 2u) << "loading again replaces the lines";
  for (const arTransactionNode* line : lines) {
    const x_date_type session_date = D(2024, 3, 31);
    EXPECT_EQ(xd_compare_dates(&line->TADATE, &session_date), 0);
    EXPECT_EQ(xd_compare_dates(&line->original_accounting_date, &session_date), 0);
  }
}

// Invoice 1001 has a payment after it: the payment's distributions are not the invoice's.
TEST_F(AdjustLoaders, TheLoadStopsAtTheFirstDistributionOfAnotherActivity) {
  LoadActivity(*session_, "ACME", "1001");
  session_->LoadDistributions(false);
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Lines()[0]->outstanding, 100000) << "the invoice's own distribution";
  EXPECT_EQ(Lines()[0]->outstanding_retainage, 10000);
  session_->FreeActivityLists();

  LoadActivity(*session_, "ACME", "1001", 2);
  ASSERT_EQ(Current().ATYPE, AR_ACTIVITY_PAYMENT);
  session_->LoadDistributions(false);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0]->TYPE, AR_TRAN_PAYMENT);
  EXPECT_GT(Lines()[0]->outstanding, 0) << "the payment's own part as it was entered, not as stored";
}

// The line type of an adjustment's lines by its adjustment type: write-offs (10) and types below 8
// are adjustments (4), the others other adjustments (5).
TEST_F(AdjustLoaders, TheLinesOfAnAdjustmentTakeTheirTypeFromTheAdjustmentType) {
  LoadActivity(*session_, "BRIGHT", "1004");
  Current().ATYPE = AR_ACTIVITY_ADJUSTMENT;
  // Units of adjustments only, in entry terms: a credit's are the stored ones negated.
  for (const auto& [adjustment_type, line_type, units] : std::vector<std::tuple<short, short, double>>{
           {1, 4, -4}, {7, 4, 4}, {8, 5, 0}, {9, 5, 0}, {10, 4, -4}, {11, 5, 0}}) {
    Current().AADJTYN = adjustment_type;
    session_->LoadDistributions(false);
    ASSERT_EQ(Lines().size(), 2u);
    EXPECT_EQ(Lines()[0]->TYPE, line_type) << adjustment_type;
    EXPECT_EQ(Lines()[0]->RUNTBIL, units) << adjustment_type;
  }
}

// Accrual only leaves the cash accounts empty, cash only the accrual, retainage and tax-retainage
// accounts; both keeps all.
TEST_F(AdjustLoaders, TheAccountsOfALineFollowTheAccountingMethod) {
  struct Case {
    short method;
    std::vector<std::string> accounts;  // accrual debit, credit, retainage, cash debit, credit
  };
  const Case cases[] = {{1, {"1200-00", "4000-00", "1250-00", "", ""}},
                        {2, {"", "", "", "1000-00", "4000-00"}},
                        {3, {"1200-00", "4000-00", "1250-00", "1000-00", "4000-00"}}};
  LoadActivity(*session_, "BRIGHT", "1004");
  for (const Case& c : cases) {
    session_->Defaults().accounting_method = c.method;
    session_->LoadDistributions(false);
    const arTransactionNode& line = *Lines()[1];
    EXPECT_EQ((std::vector<std::string>{line.TDA, line.TCA, line.RRETA, line.TDA2, line.TCA2}), c.accounts) << c.method;
  }
}

TEST_F(AdjustLoaders, MovingTheOpenAmountsIntoTheLinesAndBackKeepsThem) {
  LoadActivity(*session_, "BRIGHT", "1004");
  session_->LoadDistributions(false);
  session_->MoveOutstandingToAmounts(true);
  EXPECT_EQ(Lines()[1]->TAMT, 10000);
  EXPECT_EQ(Lines()[1]->retainage, 1000);
  EXPECT_EQ(Lines()[1]->outstanding, 0);
  EXPECT_EQ(Lines()[1]->outstanding_retainage, 0);
  session_->MoveOutstandingToAmounts(false);
  EXPECT_EQ(Lines()[1]->outstanding, 10000);
  EXPECT_EQ(Lines()[1]->outstanding_retainage, 1000);
  EXPECT_EQ(Lines()[1]->TAMT, 0);
  EXPECT_EQ(Lines()[1]->retainage, 0);
}

// Three loaded activities: rewinding without the lines only moves to the last node; with them
// every node's line pointer goes back to its first line.
TEST_F(AdjustLoaders, RewindingTheListEndsOnTheLastNodeAndRewindsTheLinesWhenAsked) {
  for (const char* invoice : {"1001", "1003", "1004"}) {
    LoadActivity(*session_, invoice[3] == '4' ? "BRIGHT" : "ACME", invoice);
    session_->LoadDistributions(false);
    Current().lines = ar_first_line(Current().lines)->next ? ar_first_line(Current().lines)->next : Current().lines;
  }
  arActivityNode* first = ar_first_activity(session_->Context()->current);
  arTransactionNode* second_line_of_first = first->lines;
  session_->Context()->current = first;
  arActivityNode* last = session_->RewindActivityList(false);
  EXPECT_STREQ(last->AINV, "1004");
  EXPECT_EQ(session_->Context()->current, last);
  EXPECT_EQ(first->lines, second_line_of_first) << "the lines untouched";

  session_->Context()->current = first;
  session_->RewindActivityList(true);
  for (arActivityNode* node = first; node; node = node->next)
    EXPECT_EQ(node->lines, ar_first_line(node->lines)) << node->AINV;

  session_->Context()->previous = session_->Context()->current;
  session_->Context()->current = nullptr;
  LoadActivity(*session_, "BRIGHT", "1004");
  session_->FreeActivityLists();
  EXPECT_EQ(session_->Context()->current, nullptr);
  EXPECT_EQ(session_->Context()->previous, nullptr);
}

// The later activity of an item: none, only hidden (ASTAT 3), or one that is not hidden even after
// hidden ones.
TEST_F(AdjustLoaders, TheLaterActivityOfAnItemIsNoneOnlyHiddenOrNotHidden) {
  LoadActivity(*session_, "BRIGHT", "1004");
  EXPECT_EQ(session_->LaterActivityState(), AR_NO_LATER_ACTIVITY) << "the last activity of its item";
  session_->FreeActivityLists();

  LoadActivity(*session_, "ACME", "1001");
  EXPECT_EQ(session_->LaterActivityState(), AR_LATER_ACTIVITY) << "the posted payment";
  session_->FreeActivityLists();

  PutActivityStatus("ACME", "1001", 2, AR_ACTIVITY_HIDDEN);
  LoadActivity(*session_, "ACME", "1001");
  EXPECT_EQ(session_->LaterActivityState(), AR_LATER_HIDDEN_ACTIVITY);
  EXPECT_STREQ(ar_record_value(session_->Context()->activity_file, AR_ACTIVITY_RECORD, "AINV").alpha, "1001");
  EXPECT_EQ(ar_record_value(session_->Context()->activity_file, AR_ACTIVITY_RECORD, "ATYPE").number,
            AR_ACTIVITY_INVOICE)
      << "the file's position is given back";
}

// Before the update every new or changed line's accounts are checked at its accounting date; lines
// as loaded are not. An account the ledger does not know, and an empty one the books need, are
// refused with the account's kind.
TEST_F(AdjustLoaders, TheAccountsOfNewOrChangedLinesAreCheckedBeforeTheUpdate) {
  struct Case {
    const char* what;
    void (*change)(arTransactionNode& line);
    const char* message;  // empty: accepted
  };
  const Case cases[] = {
      {"as loaded", [](arTransactionNode&) {}, ""},
      {"an unknown credit", [](arTransactionNode& l) { std::strcpy(l.TCA, "9999-99"); }, "accrual credit <9> 9999-99"},
      {"no debit", [](arTransactionNode& l) { l.TDA[0] = '\0'; }, "accrual debit <9> "},
      {"an unknown retainage account", [](arTransactionNode& l) { std::strcpy(l.RRETA, "1299-00"); },
       "retainage <9> 1299-00"},
      {"an unknown cash account of accrual books", [](arTransactionNode& l) { std::strcpy(l.TDA2, "9999-99"); },
       "cash debit <9> 9999-99"},
      {"no cash accounts in accrual books", [](arTransactionNode& l) { l.TDA2[0] = l.TCA2[0] = '\0'; }, ""},
  };
  LoadActivity(*session_, "BRIGHT", "1004");
  for (const Case& c : cases) {
    session_->LoadDistributions(false);
    session_->MoveOutstandingToAmounts(true);
    c.change(*Lines()[1]);
    ui::Reset();
    ui::SetBackground(true);
    EXPECT_TRUE(session_->ValidateLineAccounts()) << c.what << ": nothing changed yet";
    Lines()[1]->state = AR_LINE_ADJUSTED;
    EXPECT_EQ(session_->ValidateLineAccounts(), *c.message == '\0') << c.what;
    const std::string shown = ui::LastMessage() ? ui::LastMessage()->text : "";
    if (*c.message) {
      EXPECT_THAT(shown, ::testing::HasSubstr(wklRepTermCode(std::string("Invalid ") + c.message))) << c.what;
    } else {
      EXPECT_EQ(shown, "") << c.what;
    }
  }
}

// The store of an adjustment: its memo key joins the session's only when the library wrote it, so
// that a store tried again after a failure queues no memo of an adjustment that is not there.
TEST_F(AdjustLoaders, AnAdjustmentGetsItsMemoKeyOnlyWhenItWasStored) {
  struct Case {
    const char* what;
    short status_sequence;  // of the open item the adjustment is of
    const char* debit;
    bool stored;
  };
  const Case cases[] = {{"an item that is not there", 9, "6300-00", false},
                        {"an account the ledger does not know", 1, "9999-99", false},
                        {"the invoice's item", 1, "6300-00", true}};
  for (const Case& c : cases) {
    arActivityNode* node = ar_new_activity_node();
    put_text(node->ACUST, "BRIGHT");
    node->ASTYPE = AR_STATUS_INVOICE;
    node->ADATE = D(2024, 3, 6);
    node->ASSEQ = c.status_sequence;
    node->ATYPE = AR_ACTIVITY_ADJUSTMENT;
    node->ASTAT = AR_ACTIVITY_UNPOSTED;
    node->AADJTA = 2;
    node->AADJTYN = 1;
    put_text(node->AINV, "1004");
    node->AACTDAT = node->AADJDAT = D(2024, 3, 15);
    node->AAMT = 1000;
    node->state = AR_NODE_ADDED;
    arTransactionNode* line = ar_new_transaction_node();
    put_text(line->TCUST, "BRIGHT");
    put_text(line->TINV, "1004");
    line->TYPE = AR_TRAN_ADJUSTMENT;
    line->TATYPE = 1;
    line->TADJTYN = 1;
    line->RDSEQ = 1;
    line->TAMT = 1000;
    line->TADATE = D(2024, 3, 15);
    put_text(line->TDA, c.debit);
    put_text(line->TCA, "1200-00");
    line->state = AR_LINE_ADDED;
    ar_link_line(&node->lines, line);
    ar_link_activity(&session_->Context()->current, node);
    ui::Reset();
    ui::SetBackground(true);
    EXPECT_EQ(session_->UpdateActivity(true) == 0, c.stored) << c.what;
    EXPECT_EQ(session_->MemoKeys().size(), c.stored ? 1u : 0u) << c.what;
    if (!c.stored) {
      EXPECT_NE(ui::LastMessage(), nullptr) << c.what << ": the user is told why";
    }
    session_->FreeActivityLists();
  }
  ASSERT_EQ(session_->MemoKeys().size(), 1u);
  EXPECT_STREQ(session_->MemoKeys()[0].customer, "BRIGHT");
  EXPECT_EQ(session_->MemoKeys()[0].activity_sequence, 2) << "the key the library gave the adjustment";
}

}  // namespace
}  // namespace adjusttest
