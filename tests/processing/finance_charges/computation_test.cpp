// The charges of selected lines in whole cents: a group's percentage rounded once and its flat
// amount charged once, spread by the lines' amounts with the difference on the last line; the
// minimum charge; finance-charge lines per account prefix; one invoice per customer or a charge
// on each invoice; and which invoices are past due and which lines chargeable.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/date.h"
#include "processing/finance_charge_context.h"
#include "suite/interfaces/gl_types.h"

namespace {

x_date_type D(const char* iso) { return *xd_from_iso(iso); }

// Accounts "BBBB-PP": the prefix is the last two characters, the base the first four.
// A ledger's account builder under the company's default account format ("99-9999", one prefix
// section): the prefix is the first two characters; an account is the prefix and the base joined.
class PrefixBuilder final : public glAccountBuilder {
 public:
  // Takes the first two characters, so "10-4000" gives "10". Lines whose accounts share this
  // prefix end up in one finance-charge line.
  void FirstPrefixSection(const char* account, char* out) override {
    std::strcpy(out, std::string(account).substr(0, 2).c_str());
  }
  // Does nothing because the tests keep the builder on their own stack; deleting it here would
  // free a local object.
  void Release() override {}
  void SecondPrefixSection(const char*, char* out) override { out[0] = 0; }
  void ThirdPrefixSection(const char*, char* out) override { out[0] = 0; }
  // Joins without a separator. With the two empty sections above, the joined prefix is just the
  // first one.
  void JoinPrefix(const char* first, const char* second, const char* third, char* out) override {
    std::strcpy(out, (std::string(first) + second + third).c_str());
  }
  // Puts no dash between prefix and base: "10" and the revenue account "4500" give "104500", the
  // form the tests expect in the generated lines.
  bool ApplyPrefix(short, const char* prefix, const char* base, short, char* out) override {
    std::strcpy(out, (std::string(prefix) + base).c_str());
    return true;
  }
};

// Each test gets a new context with the generation date 2026-04-30, so settings changed in one
// test do not reach the next. Amounts are whole cents held in doubles, which is why the tests can
// compare them exactly.
class Charges : public ::testing::Test {
 protected:
  void SetUp() override {
    CARFCGenerationParameters parameters{};
    parameters.generation_date = D("2026-04-30");
    context_ = &CARFCListManager::Create(&parameters)->Context();
    // Tests that look at prefixes install a PrefixBuilder of their own over this.
    context_->SetAccountBuilder(nullptr);
    CARFCSettings& s = context_->Settings();
    s.revenue_account = "4500";
    s.receivable_account = "1200";
    s.journal = 5;
  }
  void TearDown() override { CARFCListManager::Destroy(); }

  // Rate type 2 charges the percentage, 3 the flat amount and 4 both. The rate is a fraction
  // (0.015 is 1.5 %) and the flat amount is in cents.
  static std::unique_ptr<CARFCFinanceChargeInfo> Setup(int rate_type, double rate, double flat,
                                                       int level = AR_FC_CUSTOMER) {
    auto info = std::make_unique<CARFCFinanceChargeInfo>();
    info->rate_type = rate_type;
    info->rate = rate;
    info->flat = flat;
    info->level = level;
    return info;
  }
  // Each line gets its own clone of the setup, so lines belong to one group by what their setups
  // say, not by sharing one setup object.
  static std::unique_ptr<CARFCDistribution> Line(double amount, const CARFCFinanceChargeInfo& setup, short sequence = 1,
                                                 const char* account = "4000-00", double retainage = 0) {
    auto line = std::make_unique<CARFCDistribution>();
    line->customer = "ACME";
    line->amount = amount;
    line->retainage = retainage;
    line->distribution_sequence = sequence;
    line->activity_sequence = 1;
    line->accrual_credit = account;
    line->amount_type = 1;
    line->setup = setup.Clone();
    return line;
  }
  // Takes over the lines and stamps the invoice number on each, since Line leaves it unset.
  // next_distribution is the last sequence number in use: with 7, the first line added gets 8.
  static std::unique_ptr<CARFCInvoice> Invoice(const char* number,
                                               std::vector<std::unique_ptr<CARFCDistribution>> lines,
                                               short next_distribution = 0) {
    auto invoice = std::make_unique<CARFCInvoice>();
    invoice->customer = "ACME";
    invoice->status_type = 2;
    invoice->invoice = number;
    invoice->next_distribution = next_distribution;
    for (auto& line : lines) {
      line->invoice = number;
      invoice->lines.push_back(std::move(line));
    }
    return invoice;
  }
  // A braced list cannot hold unique_ptrs here, because the elements of an initializer list can
  // only be copied; hence the pushes one by one.
  static std::vector<std::unique_ptr<CARFCDistribution>> Lines(std::unique_ptr<CARFCDistribution> a,
                                                               std::unique_ptr<CARFCDistribution> b = nullptr) {
    std::vector<std::unique_ptr<CARFCDistribution>> lines;
    lines.push_back(std::move(a));
    if (b) lines.push_back(std::move(b));
    return lines;
  }

  // Borrowed from the list manager, so it is not to be used after TearDown destroys that manager.
  CARFCGenerationContext* context_ = nullptr;
};

TEST_F(Charges, AGroupIsChargedItsRoundedPercentageAndItsFlatAmountOnceSpreadByAmount) {
  struct Case {
    const char* what;
    int rate_type;
    double rate, flat;
    std::vector<double> amounts;
    std::vector<double> percentage, flat_parts;
    double charge;
  };
  const Case cases[] = {
      {"percentage and flat", 4, 0.015, 1000, {10000, 20000, 30000}, {150, 300, 450}, {167, 333, 500}, 1900},
      {"percentage only", 2, 0.015, 1000, {10000, 20000, 30000}, {150, 300, 450}, {167, 333, 500}, 900},
      {"flat only", 3, 0.015, 1000, {10000, 20000, 30000}, {150, 300, 450}, {167, 333, 500}, 1000},
      {"thirds of a flat amount", 3, 0, 1000, {10000, 10000, 10000}, {0, 0, 0}, {333, 333, 334}, 1000},
      {"the rounding of the percentage on the last line", 2, 0.015, 0, {33, 33, 34}, {0, 0, 2}, {0, 0, 0}, 2},
      {"a credit larger than the charge", 2, 0.015, 0, {10000, -20000}, {150, -300}, {0, 0}, -150},
      {"lines that sum to nothing", 4, 0.015, 1000, {10000, -10000}, {0, 0}, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto setup = Setup(c.rate_type, c.rate, c.flat);
    std::vector<std::unique_ptr<CARFCDistribution>> owned;
    std::vector<CARFCDistribution*> lines;
    for (double amount : c.amounts) {
      owned.push_back(Line(amount, *setup));
      lines.push_back(owned.back().get());
    }
    context_->ComputeGroupCharges(lines);
    double charge = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      // Both parts are worked out whatever the rate type; only Charge() chooses between them.
      // "percentage only" therefore still expects flat parts of 167, 333 and 500, yet a charge of
      // 900.
      EXPECT_EQ(lines[i]->percentage_charge, c.percentage[i]) << i;
      EXPECT_EQ(lines[i]->flat_charge, c.flat_parts[i]) << i;
      charge += lines[i]->Charge();
    }
    EXPECT_EQ(charge, c.charge);
  }
}

TEST_F(Charges, RetainageIsChargedWithItsLineAndEachSetupIsAGroupOfItsOwn) {
  const auto customer = Setup(4, 0.015, 1000);
  const auto job = Setup(3, 0, 500, AR_FC_JOB);
  auto held = Line(10000, *customer, 1, "4000-00", 1000);
  auto on_j1 = Line(20000, *job, 2);
  on_j1->job = "J1";
  auto on_j2 = Line(20000, *job, 3);
  // The lower-case key has to match "J1". The two lines then share one flat 500, 250 each by their
  // equal amounts; a comparison that minds case would charge 500 twice.
  on_j2->job = "j1";
  auto other_job = Line(20000, *job, 4);
  other_job->job = "J2";
  context_->ComputeGroupCharges({held.get(), on_j1.get(), on_j2.get(), other_job.get()});
  EXPECT_EQ(held->Charge(), 165 + 1000) << "1.5 % of 110.00 and the whole flat amount";
  EXPECT_EQ(on_j1->Charge() + on_j2->Charge(), 500) << "one flat amount for J1, its key's case aside";
  EXPECT_EQ(other_job->Charge(), 500);
}

TEST_F(Charges, TheMinimumChargeRaisesASmallTotalOverTheLines) {
  context_->Settings().minimum_charge = 2500;
  const auto setup = Setup(2, 0.015, 0);
  // ApplyMinimumCharge reads the line amounts as charges already computed, not as billed amounts:
  // 400 and 1500 make up the 1900 passed in. Raised to 2500, the first line becomes 400 x 2500 /
  // 1900 = 526 and the last takes the remaining 1974.
  auto invoice = Invoice("", Lines(Line(400, *setup), Line(1500, *setup)));
  invoice->lines[0]->amount = 400;
  invoice->lines[1]->amount = 1500;
  context_->ApplyMinimumCharge(*invoice, 1900);
  EXPECT_EQ(invoice->finance_charge, 2500);
  EXPECT_EQ(invoice->lines[0]->amount, 526);
  EXPECT_EQ(invoice->lines[1]->amount, 1974);

  // The lines still add up to 2500 from the call before. That they keep their amounts shows that a
  // total above the minimum sets only the invoice's charge and spreads nothing.
  context_->ApplyMinimumCharge(*invoice, 3000);
  EXPECT_EQ(invoice->finance_charge, 3000) << "a total at or above the minimum stays";
  EXPECT_EQ(invoice->lines[1]->amount, 1974);
}

// Per customer the flat amount spans the customer's invoices; per invoice each invoice pays it,
// its charge added as lines from SNDID + 1, one line per account prefix.
TEST_F(Charges, OnePerCustomerChargesTheFlatAmountOnceAndOnePerInvoiceOnEachInvoice) {
  const auto flat = Setup(3, 0, 1000);
  CARFCCustomerEntry entry;
  entry.customer = "ACME";
  entry.days_due = 30;
  entry.invoices.push_back(Invoice("1001", Lines(Line(10000, *flat))));
  entry.invoices.push_back(Invoice("1004", Lines(Line(30000, *flat))));
  // Were this invoice not left out, it would come back in the list as a fourth entry.
  auto not_valid = Invoice("1005", Lines(Line(50000, *flat)));
  not_valid->valid = false;
  entry.invoices.push_back(std::move(not_valid));
  CARFCInvoiceList by_customer = context_->GenerateByCustomer(entry);
  ASSERT_EQ(by_customer.invoices.size(), 3u) << "the finance-charge invoice and the two it was charged on";
  const CARFCInvoice& charge = *by_customer.invoices[0];
  EXPECT_EQ(charge.finance_charge, 1000);
  EXPECT_EQ(charge.invoice_amount, 1000);
  EXPECT_EQ(charge.balance, 1000);
  // The generation date plus the customer's 30 days_due.
  EXPECT_EQ(xd_to_iso(charge.due_date), "2026-05-30");
  EXPECT_EQ(xd_to_iso(charge.status_date), "2026-04-30");
  ASSERT_EQ(charge.lines.size(), 1u);
  // The charge stands on a new invoice, so its lines count from 1. The shares of 250 and 750 fall
  // together into one line of 1000.
  EXPECT_EQ(charge.lines[0]->distribution_sequence, 1);
  EXPECT_EQ(charge.lines[0]->amount_type, 22);
  EXPECT_EQ(charge.lines[0]->journal, 5);
  EXPECT_EQ(by_customer.invoices[1]->invoice, "1001");
  EXPECT_EQ(by_customer.invoices[2]->invoice, "1004");
  // Invoice 1004 still has just its billed line: per customer, nothing is added to the invoices
  // charged on.
  EXPECT_EQ(by_customer.invoices[2]->lines.size(), 1u);

  PrefixBuilder builder;
  context_->SetAccountBuilder(&builder);
  CARFCCustomerEntry charged_by_invoice;
  charged_by_invoice.invoices.push_back(
      Invoice("1001", Lines(Line(10000, *flat, 1, "10-4000"), Line(30000, *flat, 2, "20-4100")), 7));
  charged_by_invoice.invoices.push_back(
      Invoice("1004", Lines(Line(10000, *flat, 1, "10-4000"), Line(30000, *flat, 2, "10-4100")), 2));
  // The invoices returned hold only the new charge lines, not the billed ones. The first splits
  // its 1000 by 10000 to 30000 into 250 for prefix 10 and 750 for prefix 20, numbered 8 and 9
  // after its 7.
  CARFCInvoiceList by_invoice = context_->GenerateByInvoice(charged_by_invoice);
  ASSERT_EQ(by_invoice.invoices.size(), 2u);
  const CARFCInvoice& first = *by_invoice.invoices[0];
  EXPECT_EQ(first.finance_charge, 1000);
  ASSERT_EQ(first.lines.size(), 2u) << "two prefixes, two lines";
  EXPECT_EQ(first.lines[0]->distribution_sequence, 8);
  EXPECT_EQ(first.lines[0]->amount, 250);
  EXPECT_EQ(first.lines[0]->accrual_credit, "104500");
  EXPECT_EQ(first.lines[0]->accrual_debit, "101200");
  EXPECT_EQ(first.lines[1]->distribution_sequence, 9);
  EXPECT_EQ(first.lines[1]->amount, 750);
  EXPECT_EQ(first.lines[1]->accrual_credit, "204500");
  EXPECT_EQ(first.lines[1]->invoice, "1001");
  const CARFCInvoice& second = *by_invoice.invoices[1];
  ASSERT_EQ(second.lines.size(), 1u) << "one prefix, one line with the sum";
  EXPECT_EQ(second.lines[0]->distribution_sequence, 3);
  EXPECT_EQ(second.lines[0]->amount, 1000);
}

// A line's prefix comes from its own account, whatever the numbers of the customer's other
// invoices and lines (invoice 1001's line 12 beside invoice 10011's line 2).
TEST_F(Charges, EachLineTakesThePrefixOfItsOwnInvoicesLine) {
  const auto flat = Setup(3, 0, 1000);
  PrefixBuilder builder;
  context_->SetAccountBuilder(&builder);
  CARFCCustomerEntry entry;
  entry.customer = "ACME";
  entry.days_due = 30;
  // Invoice and line numbers written one after the other read "100112" for both of these lines, so
  // a lookup by such a joined key would give one line the other's prefix.
  entry.invoices.push_back(Invoice("1001", Lines(Line(10000, *flat, 12, "10-4000"))));
  entry.invoices.push_back(Invoice("10011", Lines(Line(30000, *flat, 2, "20-4100"))));
  CARFCInvoiceList charges = context_->GenerateByCustomer(entry);
  ASSERT_FALSE(charges.invoices.empty());
  const CARFCInvoice& charge = *charges.invoices[0];
  ASSERT_EQ(charge.lines.size(), 2u) << "two prefixes, two lines";
  EXPECT_EQ(charge.lines[0]->accrual_credit, "104500");
  EXPECT_EQ(charge.lines[0]->amount, 250);
  EXPECT_EQ(charge.lines[1]->accrual_credit, "204500");
  EXPECT_EQ(charge.lines[1]->amount, 750);
}

// Invoice 1001 gives 20 x 0.015 = 0.3, which rounds to 0; 1002 sums to -30000, a credit, and would
// give -450. Neither these nor their sum is a positive charge, so the list stays empty, without
// even the two source invoices.
TEST_F(Charges, AChargeThatRoundsToNothingMakesNoInvoice) {
  const auto percentage = Setup(2, 0.015, 0);
  CARFCCustomerEntry entry;
  entry.customer = "ACME";
  entry.invoices.push_back(Invoice("1001", Lines(Line(20, *percentage))));
  entry.invoices.push_back(Invoice("1002", Lines(Line(-40000, *percentage), Line(10000, *percentage, 2))));
  EXPECT_TRUE(context_->GenerateByCustomer(entry).invoices.empty());
}

TEST_F(Charges, AnInvoiceIsPastDueByDaysOrByCalendarMonths) {
  struct Case {
    const char* what;
    short method, period, period_value;
    const char* age_date;
    bool past_due;
  };
  // By days, an invoice is past due from one day less than the period's number: 31 is reached 30
  // days before, and 0 already by an invoice dated the day after. The ageing periods differ here,
  // as 30 days is still current under a limit of 31. By months only the calendar month counts, so
  // one day separates 2026-03-31 from 2026-04-01.
  const Case cases[] = {
      {"31 days: 30 days before", 1, 1, 31, "2026-03-31", true},
      {"31 days: 29 days before", 1, 1, 31, "2026-04-01", false},
      {"the second period's 61 days", 1, 2, 61, "2026-03-01", true},
      {"the second period's 61 days, a day short", 1, 2, 61, "2026-03-02", false},
      {"a period of no days: due on the day", 1, 1, 0, "2026-05-01", true},
      {"one month: the last day of the month before", 2, 1, 1, "2026-03-31", true},
      {"one month: the first day of the same month", 2, 1, 1, "2026-04-01", false},
      {"two months over a year end", 2, 1, 2, "2025-12-31", true},
      {"no such period counts as none", 1, 5, 31, "2026-04-30", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CARFCSettings& s = context_->Settings();
    s.age_method = c.method;
    s.past_due_period = c.period;
    // With the other periods at 0, reading the wrong one would turn the cases expected to be false
    // into past due.
    std::fill(std::begin(s.periods), std::end(s.periods), short{0});
    // Period 5 has no number to set; it counts as 0 days, so an invoice of the generation date
    // itself is past due.
    if (c.period >= 1 && c.period <= 4) s.periods[c.period - 1] = c.period_value;
    EXPECT_EQ(context_->IsPastDue(D(c.age_date)), c.past_due);
  }
}

TEST_F(Charges, TaxAndFinanceChargeLinesAreChargeableOnlyWhenTheSettingsSaySo) {
  CARFCSettings& s = context_->Settings();
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    // Both settings change together, so this test shows that types 9, 12 and 22 depend on them,
    // not which setting governs which type. Type 22 is the one the generated charge lines carry,
    // so with the settings off an earlier finance charge is not charged again.
    s.charge_tax = s.charge_finance_charges = on;
    for (short type : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11}) EXPECT_TRUE(context_->IsChargeableType(type)) << type;
    for (short type : {9, 12, 22}) EXPECT_EQ(context_->IsChargeableType(type), on) << type;
    for (short type : {0, 13, 14, 15, 16, 17, 18, 20, 21}) EXPECT_FALSE(context_->IsChargeableType(type)) << type;
  }
}

}  // namespace
