// The item list of held retainage read from distribution lines written as stored, and the
// billing builder that turns picked items into a billing invoice with its released activities.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "entry/activity_records.h"
#include "platform/base/memory.h"
#include "platform/control/control.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "retainage/bill_builder.h"
#include "retainage/by_invoice.h"
#include "retainage/item_list.h"
#include "tests/app/activity_company.h"

namespace apptest {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// A stored distribution line: the holding invoice by its status sequence (invoice "INV<n>").
struct Line {
  const char* customer;
  // Becomes both the status sequence in the key and the number in the stored texts, so 3 is found
  // as "INV3" with draw "D3". Lines that agree in customer, invoice and day share one status
  // record.
  short invoice;
  short distribution;
  // Tells apart the lines of one distribution: a hold of 10000 under activity 1 and a release of
  // -4000 under activity 2 are two records that the list folds into one item.
  short activity;
  short type;
  double retainage;  // RRETAMT as stored: held +, released -
  const char* job = "";
  const char* contract = "";
  const char* tax_id = "";
  const char* retainage_account = "1250-00";
  // Part of the stored key as well as a date: the same invoice number on another day would be a
  // second status record.
  short day = 1;  // of the invoice, in March 2024
};

// Puts records straight into the activity file that the base company opens, so ItemList::Build
// reads its lines from storage instead of taking a list made in memory.
class RetainageItems : public ActivityCompany {
 protected:
  void SetUp() override {
    ActivityCompany::SetUp();
    ui::SetBackground(true);  // messages are logged and kept
    context_->command_id = 3202;
    // The builder's expected entry lines count from here: the billing invoice's lines stand at 5
    // and the first holding invoice's at 6. Changing this value shifts every "@" number in those
    // cases.
    context_->next_entry_line = 5;
    set_job_cost(true);
  }

  // The switch is made between opening and writing the control file, so a list built after the
  // call finds the new setting. Both directions use the same definition, so turning it off removes
  // what turning it on added.
  static void set_job_cost(bool on) {
    xc_open_control_file(1);
    const xc_interface_def def{"AR", "JC", 0, 0, 0};
    on ? xc_activate_interface(&def) : xc_deactivate_interface(&def);
    xc_wr_control_file();
    xc_cls_control_file();
  }

  // Stores one distribution line, preceded by its invoice's status record if that is not there
  // yet. Several lines of one invoice can therefore be written in whatever order a case lists
  // them.
  void write(const Line& l) {
    const short file = context_->activity_file;
    arStatusKey key{};
    ar_put_fixed(key.customer, l.customer);
    key.status_type = AR_STATUS_INVOICE;
    key.status_date = D(2024, 3, l.day);
    key.status_sequence = l.invoice;
    ar_put_item_key(file, AR_STATUS_RECORD, key);
    if (xio_rd_record(file, AR_STATUS_RECORD, 0, 0) != XIO_OK) {
      // The key is put again after the read that found nothing, so the new record carries it
      // whatever that read left in the record buffer.
      ar_put_item_key(file, AR_STATUS_RECORD, key);
      ar_put_record_text(file, AR_STATUS_RECORD, "SINV", "INV" + std::to_string(l.invoice));
      ar_put_record_text(file, AR_STATUS_RECORD, "SDRAW", "D" + std::to_string(l.invoice));
      ar_put_record_number(file, AR_STATUS_RECORD, "SINVAMT", 100000);
      // A failed assertion here leaves write() but not the test that called it; the test goes on
      // with the line missing.
      ASSERT_EQ(xio_wr_record(file, AR_STATUS_RECORD), XIO_OK);
    }
    // The same invoice key goes into the distribution record, which ties the line to its status
    // record. Activity and distribution sequence then complete it.
    ar_put_item_key(file, AR_DISTRIBUTION_RECORD, key);
    ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RASEQ", l.activity);
    ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RDSEQ", l.distribution);
    ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RTYPE", l.type);
    ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RRETAMT", l.retainage);
    ar_put_record_text(file, AR_DISTRIBUTION_RECORD, "RJOB", l.job);
    ar_put_record_text(file, AR_DISTRIBUTION_RECORD, "RCNTRT", l.contract);
    ar_put_record_text(file, AR_DISTRIBUTION_RECORD, "RTAXID", l.tax_id);
    ar_put_record_text(file, AR_DISTRIBUTION_RECORD, "RADA", "1200-00");
    ar_put_record_text(file, AR_DISTRIBUTION_RECORD, "RACA", "4000-00");
    ar_put_record_text(file, AR_DISTRIBUTION_RECORD, "RRETA", l.retainage_account);
    ar_put_record_text(file, AR_DISTRIBUTION_RECORD, "RTXRTA", "2300-00");
    ASSERT_EQ(xio_wr_record(file, AR_DISTRIBUTION_RECORD), XIO_OK);
  }

  // invoice/distribution: held billed tax-held tax-billed, one string an item.
  static std::vector<std::string> shown(const ItemList& list) {
    std::vector<std::string> out;
    for (const Items& i : list.items)
      out.push_back(std::string(i.item.invoice) + "/" + std::to_string(i.item.distribution_sequence) + ": " +
                    std::to_string(static_cast<long>(i.item.held)) + " " +
                    std::to_string(static_cast<long>(i.item.billed)) + " " +
                    std::to_string(static_cast<long>(i.item.tax_held)) + " " +
                    std::to_string(static_cast<long>(i.item.tax_billed)));
    return out;
  }

  // Answers an empty text when no message has been kept, so a missing message fails the comparison
  // instead of dereferencing null.
  static std::string last_message() {
    const ui::Message* m = ui::LastMessage();
    return m ? m->text : "";
  }
};

TEST_F(RetainageItems, ADistributionsLinesBecomeOneItemWithItsTotalsInKeyOrder) {
  struct Case {
    const char* name;
    std::vector<Line> lines;
    std::vector<std::string> items;
    const char* message = nullptr;  // shown when the build fails
  } cases[] = {
      {"held and partly released",
       {{"C100", 1, 1, 1, 1, 10000}, {"C100", 1, 1, 2, AR_AMOUNT_RETAINAGE_RELEASED, -4000}},
       {"INV1/1: 10000 4000 0 0"}},
      {"released in full leaves nothing to bill",
       {{"C100", 1, 1, 1, 1, 10000}, {"C100", 1, 1, 2, AR_AMOUNT_RETAINAGE_RELEASED, -10000}},
       {},
       "No Distributions To Bill."},
      {"two invoices of two distributions, in key order; another customer's lines unread",
       {{"C200", 1, 1, 1, 1, 999},
        {"C100", 2, 2, 1, 1, 2200},
        {"C100", 1, 2, 1, 1, 1200},
        {"C100", 2, 1, 1, 1, 2100},
        {"C100", 1, 1, 1, 1, 1100}},
       {"INV1/1: 1100 0 0 0", "INV1/2: 1200 0 0 0", "INV2/1: 2100 0 0 0", "INV2/2: 2200 0 0 0"}},
      {"tax with its release, the billing's own lines left out",
       {{"C100", 1, 1, 1, AR_AMOUNT_TAX, 500},
        {"C100", 1, 1, 2, AR_AMOUNT_TAX_RETAINAGE_RELEASED, -200},
        {"C100", 1, 2, 1, AR_AMOUNT_RETAINAGE_BILLED, 7000}},
       {"INV1/1: 0 0 500 200"}},
      {"a contract's lines are not taken without the contract asked for",
       {{"C100", 1, 1, 1, 1, 1000, "", "K1"}, {"C100", 1, 2, 1, 1, 3000}},
       {"INV1/2: 3000 0 0 0"}},
      {"an overbilled line refuses the whole list",
       {{"C100", 1, 1, 1, 1, 1000}, {"C100", 3, 1, 1, AR_AMOUNT_RETAINAGE_OVERBILLED, -50}},
       {},
       "Overbilled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Deletes the first record and reads the first again until none is found, so no reading
    // position has to survive a deletion. Lines left from one case would otherwise still be there
    // when the next case builds its list.
    for (short s = xio_rd_first(context_->activity_file, 3, 0, 0); s == XIO_OK;
         s = xio_rd_first(context_->activity_file, 3, 0, 0))
      xio_del_record(context_->activity_file, 3);
    // Written in the order given, which in the two-invoice case starts with INV2/2. The sorted
    // result therefore comes from the keys, not from the order of writing.
    for (const Line& l : c.lines) write(l);
    ItemList list(context_, nullptr);
    const bool built = list.Build("C100", "", "", "", "", "");
    EXPECT_EQ(built, c.message == nullptr);
    // Compared after a failed build too: the overbilled case holds a good line of 1000 on INV1,
    // yet the list must stay empty.
    EXPECT_EQ(shown(list), c.items);
    // Messages are kept from case to case, so the last one says nothing about a build that
    // succeeded and is read just where a failure is expected.
    if (c.message) {
      EXPECT_THAT(last_message(), ::testing::HasSubstr(c.message));
    }
  }
  // The overbilled line's message names its invoice.
  EXPECT_THAT(last_message(), ::testing::HasSubstr("INV3"));
}

TEST_F(RetainageItems, CriteriaTaxTrackingAndJobCostDecideWhatIsListed) {
  // One invoice with three distributions: two that belong to jobs and a tax line without a job.
  // Each block below leaves out a different part of them.
  write({"C100", 1, 1, 1, 1, 1000, "J100"});
  write({"C100", 1, 2, 1, 1, 2000, "J200"});
  write({"C100", 1, 3, 1, AR_AMOUNT_TAX, 300});
  {
    ItemList list(context_, nullptr);
    ASSERT_TRUE(list.Build("C100", "", "", "J200", "", ""));
    EXPECT_EQ(shown(list), std::vector<std::string>{"INV1/2: 2000 0 0 0"});
    // Built once: other criteria later find the list as it is.
    ASSERT_TRUE(list.Build("C100", "", "", "J100", "", ""));
    EXPECT_EQ(list.items.size(), 1u);
  }
  {
    ItemList list(context_, nullptr);
    // Must be set before Build. With tracking off, the stored tax line of 300 refuses the whole
    // list, so the two job lines are not offered either.
    list.tax_retainage_tracked = false;
    EXPECT_FALSE(list.Build("C100", "", "", "", "", ""));
    EXPECT_TRUE(list.items.empty());
    EXPECT_THAT(last_message(), ::testing::HasSubstr("tracking tax retainage is turned off"));
  }
  set_job_cost(false);
  {
    // Another new list, with tax tracking as it is by default. Distributions 1 and 2 name jobs and
    // drop out while job cost is off; the tax line names none and stays.
    ItemList list(context_, nullptr);
    ASSERT_TRUE(list.Build("C100", "", "", "", "", ""));
    EXPECT_EQ(shown(list), std::vector<std::string>{"INV1/3: 0 0 300 0"}) << "job lines wait for job cost";
  }
}

// The Bill By Invoice window over a built list. A first showing builds it and Cancel leaves it
// empty. A date filter replaces the list and its backup alike, so Cancel after it keeps the
// filtered list without the selections made; the filter's dates stay for the next showing.
TEST_F(RetainageItems, TheBillByInvoiceWindowBuildsFiltersAndCancels) {
  ui::SetBackground(false);  // the window and its dialogs are answered by the scripts
  write({"C100", 1, 1, 1, 1, 10000});
  // Dated the 5th while the first invoice is dated the 1st, so a filter from 03/05/2024 keeps this
  // one and drops the other.
  write({"C100", 2, 1, 1, 1, 20000, "", "", "", "1250-00", 5});
  ItemList list(context_, nullptr);
  // One window serves all the showings below, so the list and the filter dates left by one are
  // what the next starts from. The showings cannot be reordered or run singly.
  BBIMainWindow window(&list, context_, nullptr);
  window.customer = "C100";
  struct Showing {
    const char* name;
    const char* script;
    // What DoModal answers: 1 after OK, 2 after Cancel.
    short result;
    std::vector<std::string> items;  // invoice, cents to bill, and whether selected
  };
  const Showing showings[] = {
      {"first showing, Select All, Cancel", "expect rows 2\nbutton \"Select All\"\nbutton Cancel", 2, {}},
      {"built again, Select All, OK", "expect rows 2\nbutton \"Select All\"\nbutton OK", 1,
       {"INV1 10000 selected", "INV2 20000 selected"}},
      {"a filter from the 5th, a tick, Cancel",
       "button \"Date Filter\"\nexpect dialog 152\ntype 1025 \"03/05/2024\"\nbutton OK\nexpect message 10441\nanswer Yes\n"
       "expect rows 1\nexpect cell 1 Invoice INV2\nexpect cell 1 CheckBox false\nexpect control 1014 \"0.00\"\n"
       "tick 1\nexpect control 1014 \"200.00\"\nbutton Cancel",
       2, {"INV2 0"}},
      {"the filter's dates shown again", "button \"Date Filter\"\nexpect field 1025 \"03/05/2024\"\nbutton Cancel\nbutton Cancel",
       2, {"INV2 0"}},
      // The distributions shown come from the filtered list too: nothing ticked is carried back.
      {"a filter while the distributions are shown",
       "tab 2\ntick 1\nexpect control 1018 \"200.00\"\nbutton \"Date Filter\"\nbutton OK\nanswer Yes\n"
       "expect tab 2\nexpect cell 1 CheckBox false\nexpect control 1018 \"0.00\"\ntab 1\n"
       "expect cell 1 Ret_Amount_To_Bill \"0.00\"\nexpect control 1014 \"0.00\"\nbutton OK",
       1, {"INV2 0"}},
  };
  for (const Showing& s : showings) {
    SCOPED_TRACE(s.name);
    ui::Script script("test", s.script);
    ui::SetInput(&script);
    EXPECT_EQ(window.DoModal(), s.result);
    // The script lives for one pass of the loop, so it is detached before it goes out of scope.
    ui::SetInput(nullptr);
    // Catches a window that closed early, with steps of the script still unplayed.
    EXPECT_TRUE(script.Finished());
    std::vector<std::string> items;
    for (const Items& i : list.items)
      items.push_back(std::string(i.item.invoice) + " " + std::to_string(static_cast<long>(i.item.to_bill)) +
                      (i.item.selected ? " selected" : ""));
    EXPECT_EQ(items, s.items);
  }
}

// Consolidation keeps what a window chose to bill on a distribution's lines and copies its keys
// and texts from the first line.
TEST(RetainageConsolidation, AGroupTakesTheAmountsToBillOfTheLinesThatAddAndTheFirstLinesTexts) {
  // Makes one unconsolidated line. r is the signed stored amount, held positive and released
  // negative, while the two amounts to bill stand for what a window chose on that line.
  auto raw = [](short dseq, short type, double r, double to_bill, double tax_to_bill, const char* job_text) {
    Items i;
    ar_put_fixed(i.item.customer, "C100");
    i.item.status_type = 2;
    i.item.status_sequence = 1;
    i.item.distribution_sequence = dseq;
    i.item.amount_type = type;
    i.item.to_bill = to_bill;
    i.item.tax_to_bill = tax_to_bill;
    i.distribution_retainage = r;
    ItemTexts texts;
    texts.job_description = job_text;
    i.texts = std::make_shared<const ItemTexts>(std::move(texts));
    return i;
  };
  ItemList list;
  // Three lines share distribution 1: 10000 is held, -2500 counts as 2500 billed, and the
  // miscellaneous 999 adds to neither. The tax line of distribution 2 forms a group of its own.
  list.Consolidate({raw(1, 1, 10000, 0, 0, "first"), raw(1, AR_AMOUNT_RETAINAGE_RELEASED, -2500, 1500, 0, "second"),
                    raw(1, AR_AMOUNT_MISCELLANEOUS, 999, 777, 777, "third"), raw(2, AR_AMOUNT_TAX, 400, 0, 300, "")});
  ASSERT_EQ(list.items.size(), 2u);
  const Items& a = list.items[0];
  EXPECT_EQ(a.Texts().job_description, "first");
  EXPECT_EQ(a.item.held, 10000);
  EXPECT_EQ(a.item.billed, 2500);
  // Held less billed: 10000 - 2500.
  EXPECT_EQ(a.item.available(), 7500);
  EXPECT_EQ(a.item.to_bill, 1500) << "the released line's choice; the miscellaneous line carries nothing";
  EXPECT_EQ(a.item.tax_to_bill, 0);
  EXPECT_EQ(list.items[1].item.tax_available(), 400);
  EXPECT_EQ(list.items[1].item.tax_to_bill, 300);
}

class RetainageBuilder : public RetainageItems {
 protected:
  // The built list: activity type, invoice-key sequence, job, retainage held/billed, and per
  // line amount type, retainage and entry line.
  static std::vector<std::string> shape(const arActivityNode* first) {
    std::vector<std::string> out;
    // A null first activity gives an empty list, which is what the case with nothing selected
    // expects.
    for (const arActivityNode* a = first; a; a = a->next) {
      // An invoice activity shows ARETBLD and the others ARETHLD. Both are expected positive
      // although a released activity's lines are negative, as in "4 seq1 job'' 5000: 13/-5000@6".
      std::string s = std::to_string(a->ATYPE) + " seq" + std::to_string(a->ASSEQ) + " job'" + a->AJOB + "' " +
                      std::to_string(static_cast<long>(a->ATYPE == AR_ACTIVITY_INVOICE ? a->ARETBLD : a->ARETHLD)) +
                      ":";
      for (const arTransactionNode* l = ar_first_line(a->lines); l; l = l->next)
        s += " " + std::to_string(l->TATYPE) + "/" + std::to_string(static_cast<long>(l->retainage)) + "@" +
             std::to_string(static_cast<long>(l->TENTLIN));
      out.push_back(s);
    }
    return out;
  }

  // Makes an item as a window would leave it. A tax type puts the amount into tax_to_bill instead
  // of to_bill, and an amount of zero gives an unselected item.
  Items item(short invoice, short dseq, const char* job, double to_bill, short type = 1, const char* tax_id = "") {
    Items i;
    ar_put_fixed(i.item.customer, "C100");
    i.item.status_type = AR_STATUS_INVOICE;
    i.item.status_date = D(2024, 3, 1);
    i.item.status_sequence = invoice;
    i.item.distribution_sequence = dseq;
    i.item.amount_type = type;
    ar_put_fixed(i.item.job, job);
    ar_put_fixed(i.item.tax_id, tax_id);
    // The accounts are the same for all items made here, so selected items of one invoice fall
    // into one billed line: 3000 and 2000 become 5000.
    ar_put_fixed(i.item.accrual_debit, "1200-00");
    ar_put_fixed(i.item.retainage_account, "1250-00");
    (type == AR_AMOUNT_TAX ? i.item.tax_to_bill : i.item.to_bill) = to_bill;
    i.item.selected = to_bill != 0;
    return i;
  }
};

TEST_F(RetainageBuilder, SelectedItemsGroupByHoldingInvoiceAndAccountsOnConsecutiveEntryLines) {
  struct Case {
    const char* name;
    std::vector<Items> items;
    std::vector<std::string> shape;
    double next;  // the entry line the builder leaves
  } cases[] = {
      {"one item", {item(1, 1, "", 5000)}, {"1 seq0 job'' 5000: 11/5000@5", "4 seq1 job'' 5000: 13/-5000@6"}, 6},
      {"a tax item with a tax id",
       {item(1, 1, "", 500, AR_AMOUNT_TAX, "T1")},
       {"1 seq0 job'' 500: 12/500@5", "4 seq1 job'' 500: 20/-500@6"},
       6},
      {"two items of one invoice, one billed line; the unselected one left",
       {item(1, 1, "J1", 3000), item(1, 2, "J1", 0), item(1, 3, "J1", 2000)},
       {"1 seq0 job'J1' 5000: 11/5000@5", "4 seq1 job'J1' 5000: 13/-3000@6 13/-2000@6"},
       6},
      {"two invoices on two jobs: a billed line each, the billing without a job",
       {item(1, 1, "J1", 3000), item(2, 1, "J2", 4000)},
       {"1 seq0 job'' 7000: 11/3000@5 11/4000@5", "4 seq1 job'J1' 3000: 13/-3000@6",
        "4 seq2 job'J2' 4000: 13/-4000@7"},
       7},
      {"nothing selected", {item(1, 1, "", 0)}, {}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemList list;
    list.items = c.items;
    // Cleared first, so that finding the bill there afterwards shows that Build put it there.
    context_->current = nullptr;
    RetainageBillBuilder builder(list, context_);
    builder.SetInvoice("RB-1");
    builder.SetDraw("3");
    builder.SetTransactionDate(D(2024, 4, 1));
    builder.SetAccountingDate(D(2024, 4, 1));
    // Thirty days from April 1 is May 1, the date checked below.
    builder.SetDueDate(30);
    arActivityNode* bill = builder.Build();
    EXPECT_EQ(shape(bill), c.shape);
    EXPECT_EQ(builder.NextEntryLine(), c.next);
    // Holds for an empty selection too, where both are null.
    EXPECT_EQ(context_->current, bill);
    if (bill) {
      EXPECT_EQ(xd_to_iso(bill->ADUEDAT), "2024-05-01");
      // The activity after the billing is the first holding invoice's; it and its line carry the
      // number and draw given to the builder.
      EXPECT_STREQ(bill->next->AINV, "RB-1");
      EXPECT_STREQ(ar_first_line(bill->next->lines)->TDRAW, "3");
    }
    ar_free_retainage_bill(bill);
    // The context still points at the list just freed, so the pointer is cleared before the next
    // case or the teardown can follow it.
    context_->current = nullptr;
  }
}

TEST(RetainageSplit, AnAmountOfBothKindsSplitsInTheRatioAvailableToTheCent) {
  struct Case {
    // The available amount includes the tax part: 15000 with 5000 of tax leaves 10000 of
    // retainage. Of 1001, 1001 * 10000 / 15000 = 667.33 rounds to 667, and the tax gets the
    // remaining 334, so the parts add up to the amount.
    double amount, available, tax_available;
    bool split;
    double retainage, tax;
  } cases[] = {
      {1001, 15000, 5000, true, 667, 334},    // 667.33 cents, half up
      {15000, 15000, 5000, true, 10000, 5000},
      {15000, 15000, 0, true, 15000, 0},      // no tax: all of it retainage
      {-300, -1500, -500, true, -200, -100},
      {1, 15000, 14999, true, 0, 1},
      {100, 0, 500, false, 0, 0},             // nothing to divide by while tax is available
  };
  for (const Case& c : cases) {
    double retainage = 0, tax = 0;
    EXPECT_EQ(ar_split_retainage(c.amount, c.available, c.tax_available, &retainage, &tax), c.split) << c.amount;
    // The two results are compared just where the split succeeds; a refused split is judged by its
    // return value.
    if (c.split) {
      EXPECT_EQ(retainage, c.retainage) << c.amount;
      EXPECT_EQ(tax, c.tax) << c.amount;
    }
  }
}

}  // namespace
}  // namespace apptest
