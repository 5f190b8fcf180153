// The selection and the charges of a run on the sample company after Post Entries posted its
// waiting batches, with finance charges set up in the settings: which customers, invoices and
// lines are charged, and what each customer is charged.
#include <gtest/gtest.h>

#include <map>

#include "app/binding.h"
#include "platform/base/date.h"
#include "processing/finance_charge_context.h"
#include "tests/processing/finance_charges/finance_charge_company.h"

namespace {

class Selection : public fctest::FinanceChargeCompany {
 protected:
  void TearDown() override {
    CARFCListManager::Destroy();
    for (short file : {master_, activity_})
      if (file > 0) xio_cls_file(file);
    FinanceChargeCompany::TearDown();
  }
  // Selects on the date in a manager of this process, as the task would (with a finder of the job
  // level when given).
  CARFCGenerationContext& Select(const char* date, std::unique_ptr<CARFCFinanceChargeFinder> jobs = nullptr) {
    CARFCListManager::Destroy();
    if (master_ <= 0) master_ = open(AR_OPEN_MASTER_FILE);
    if (activity_ <= 0) activity_ = open(AR_OPEN_ACTIVITY_FILE);
    CARFCGenerationParameters parameters{};
    parameters.command_id = 3201;
    parameters.master_file = master_;
    parameters.activity_file = activity_;
    parameters.generation_date = *xd_from_iso(date);
    CARFCListManager* manager = CARFCListManager::Create(&parameters);
    if (jobs) manager->Register(AR_FC_JOB, std::move(jobs));
    EXPECT_TRUE(manager->Run());
    return manager->Context();
  }
  // The customers with their invoices, each selected as the run selects it.
  static std::vector<CARFCCustomerEntry>& Selected(CARFCGenerationContext& context) {
    for (CARFCCustomerEntry& entry : context.Customers()) context.SelectInvoices(entry);
    return context.Customers();
  }
  // The charges of the run, every customer's in turn.
  static CARFCInvoiceList Charges(CARFCGenerationContext& context) {
    CARFCInvoiceList all;
    context.Generate([&](const CARFCCustomerEntry&, CARFCInvoiceList& charges) {
      for (auto& invoice : charges.invoices) all.invoices.push_back(std::move(invoice));
    });
    return all;
  }
  short master_ = 0, activity_ = 0;
  CARFCProblemList problems_;
};

TEST_F(Selection, ThePastDueChargeableLinesOfTheActiveCustomersAreCharged) {
  if (HasFatalFailure()) return;
  CARFCGenerationContext& context = Select("2026-04-30");
  std::vector<std::string> customers;
  for (const auto& entry : Selected(context)) customers.push_back(entry.customer);
  EXPECT_EQ(customers, (std::vector<std::string>{"ACME", "BRIGHT", "CITY"})) << "DORMANT and SLOWPAY are not active";
  const auto& acme = context.Customers()[0];
  ASSERT_EQ(acme.invoices.size(), 3u) << "1001, 1004 and 1001R, the older billing of 1001's retainage";
  EXPECT_EQ(acme.invoices[0]->invoice, "1001");
  double base = 0;
  for (const auto& line : acme.invoices[0]->lines) {
    EXPECT_NE(line->amount_type, 9) << "the tax line is not charged";
    base += line->Base();
  }
  EXPECT_EQ(base, 735000) << "13,200.00 and 4,950.00 less the 10,800.00 paid";
  EXPECT_TRUE(context.Customers()[1].invoices.empty()) << "BRIGHT paid";

  CARFCInvoiceList charges = Charges(context);
  ASSERT_EQ(charges.invoices.size(), 6u);
  EXPECT_EQ(charges.invoices[0]->customer, "ACME");
  EXPECT_EQ(charges.invoices[0]->finance_charge, 13825) << "1.5 % of 8,550.00 plus 10.00";
  EXPECT_EQ(xd_to_iso(charges.invoices[0]->due_date), "2026-05-30");
  EXPECT_EQ(charges.invoices[4]->customer, "CITY");
  EXPECT_EQ(charges.invoices[4]->finance_charge, 16570);
  EXPECT_EQ(xd_to_iso(charges.invoices[4]->due_date), "2026-06-14");
  ASSERT_EQ(charges.invoices[4]->lines.size(), 1u);
  // Accounts as stored: unformatted.
  EXPECT_EQ(charges.invoices[4]->lines[0]->accrual_credit, "450000");
  EXPECT_EQ(charges.invoices[4]->lines[0]->accrual_debit, "120000");
}

// Status records of the later types (prepayments, payments on account) follow a customer's
// invoices in the key; unpaid and past due as they may be, the scan takes none of them.
TEST_F(Selection, OnlyInvoicesAreScannedNotTheStatusRecordsThatFollowThem) {
  if (HasFatalFailure()) return;
  activity_ = open(AR_OPEN_ACTIVITY_FILE);
  constexpr short kStatus = 1;
  const auto put = [&](const char* name, x_value_def value) {
    xio_put_field(activity_, kStatus, xio_num(activity_, 2, kStatus, name), &value);
  };
  for (short type : {AR_STATUS_PREPAYMENT, AR_STATUS_UNAPPLIED}) {
    xio_init_record(activity_, kStatus);
    x_value_def v{};
    x_set_alpha(v, "CITY");
    put("SCUST", v);
    x_set_alpha(v, "P" + std::to_string(type));
    put("SINV", v);
    x_clear_value(v);
    v.number = type;
    put("STYPE", v);
    v.number = 1;
    put("SSEQ", v);
    v.number = AR_ITEM_UNPAID;
    put("SSTAT", v);
    v.number = 50000;
    put("SBALAMT", v);
    put("SINVAMT", v);
    x_clear_value(v);
    v.date = *xd_from_iso("2026-01-15");
    put("SDATE", v);
    put("SDUEDAT", v);
    ASSERT_EQ(xio_wr_record(activity_, kStatus), XIO_OK) << type;
  }
  std::vector<std::string> invoices;
  for (const auto& entry : Selected(Select("2026-04-30")))
    if (entry.customer == "CITY")
      for (const auto& invoice : entry.invoices) invoices.push_back(invoice->invoice);
  EXPECT_EQ(invoices, std::vector<std::string>{"1003"});
}

// Jobs' setups: JX exempt, any other job charged 2 % of its own.
class JobSetups : public CARFCFinanceChargeFinder {
 public:
  using CARFCFinanceChargeFinder::CARFCFinanceChargeFinder;
  int Open(short, short) override { return 0; }
  std::unique_ptr<CARFCFinanceChargeInfo> Find(const CARFCKeyValues& keys) override {
    const std::string* job = keys.Get(AR_FC_KEY_JOB);
    if (!job || job->empty()) return nullptr;
    return Checked(AR_FC_JOB, *job == "JX", AR_FC_RATE_PERCENTAGE, 20000, 0, "<16>", *job);
  }
};

// A customer's lines are read in one pass beside its invoices: each invoice selected gets its own
// lines, whether invoices passed over (paid) or without lines lie between, or it shares its date;
// and each line its own job's exemption and setup, whatever the line before it had.
TEST_F(Selection, EachInvoiceSelectedIsChargedOnItsOwnLines) {
  if (HasFatalFailure()) return;
  activity_ = open(AR_OPEN_ACTIVITY_FILE);
  constexpr short kStatus = 1, kLine = 3;
  const auto put = [&](short type, const char* name, double number, const char* text = nullptr,
                       const char* date = nullptr) {
    x_value_def v{};
    v.number = number;
    if (text) x_set_alpha(v, text);
    if (date) v.date = *xd_from_iso(date);
    xio_put_field(activity_, type, xio_num(activity_, 2, type, name), &v);
  };
  struct Line {
    double amount;
    const char* job;
  };
  struct Item {
    const char* invoice;
    const char* date;
    short sequence;
    bool paid;
    std::vector<Line> lines;
  };
  const Item items[] = {
      {"Z1", "2026-01-05", 1, false, {{10000, ""}, {15000, "JX"}, {20000, "J1"}, {25000, "J1"}}},
      {"Z2", "2026-01-06", 1, true, {{30000, ""}}},
      {"Z3", "2026-01-07", 1, false, {}},
      {"Z4", "2026-01-08", 1, false, {{40000, "J1"}}},
      {"Z5", "2026-01-08", 2, false, {{50000, "J1"}, {60000, ""}}},
  };
  for (const Item& item : items) {
    xio_init_record(activity_, kStatus);
    put(kStatus, "SCUST", 0, "CITY");
    put(kStatus, "SINV", 0, item.invoice);
    put(kStatus, "STYPE", AR_STATUS_INVOICE);
    put(kStatus, "SSEQ", item.sequence);
    put(kStatus, "SSTAT", item.paid ? AR_ITEM_PAID : AR_ITEM_UNPAID);
    put(kStatus, "SBALAMT", item.paid ? 0 : 90000);
    put(kStatus, "SINVAMT", 90000);
    put(kStatus, "SDATE", 0, nullptr, item.date);
    put(kStatus, "SDUEDAT", 0, nullptr, item.date);
    ASSERT_EQ(xio_wr_record(activity_, kStatus), XIO_OK) << item.invoice;
    for (size_t i = 0; i < item.lines.size(); ++i) {
      xio_init_record(activity_, kLine);
      put(kLine, "RCUST", 0, "CITY");
      put(kLine, "RSTYPE", AR_STATUS_INVOICE);
      put(kLine, "RDATE", 0, nullptr, item.date);
      put(kLine, "RSSEQ", item.sequence);
      put(kLine, "RASEQ", 1);
      put(kLine, "RDSEQ", static_cast<double>(i + 1));
      put(kLine, "RTYPE", 1);
      put(kLine, "RAMT", item.lines[i].amount);
      put(kLine, "RJOB", 0, item.lines[i].job);
      ASSERT_EQ(xio_wr_record(activity_, kLine), XIO_OK) << item.invoice << i;
    }
  }
  // Each line as its amount and the level of its setup.
  std::map<std::string, std::vector<std::string>> read;
  for (const auto& entry : Selected(Select("2026-04-30", std::make_unique<JobSetups>(problems_))))
    if (entry.customer == "CITY")
      for (const auto& invoice : entry.invoices)
        for (auto& lines = read[invoice->invoice]; const auto& line : invoice->lines)
          lines.push_back(std::to_string(static_cast<int>(line->amount)) + "@" +
                          std::to_string(line->setup ? line->setup->level : 0));
  const std::map<std::string, std::vector<std::string>> expected = {
      {"Z1", {"10000@6", "20000@2", "25000@2"}}, {"Z3", {}}, {"Z4", {"40000@2"}}, {"Z5", {"50000@2", "60000@6"}}};
  for (const auto& [invoice, amounts] : expected) EXPECT_EQ(read[invoice], amounts) << invoice;
  EXPECT_EQ(read.count("Z2"), 0u) << "paid";
}

// The minimum balance: per customer over the chargeable lines of all its invoices; per invoice
// on each invoice's balance and its chargeable lines.
TEST_F(Selection, TheMinimumBalanceIsKeptPerCustomerOrPerInvoice) {
  if (HasFatalFailure()) return;
  struct Case {
    const char* what;
    short level;
    double minimum;
    std::vector<std::string> charged;
  };
  const Case cases[] = {
      {"per customer, ACME's 8,550.00 reach it", 1, 855000, {"ACME", "CITY"}},
      {"per customer, ACME's 8,550.00 fall short", 1, 855001, {"CITY"}},
      {"per invoice, 1004's 1,000.00 reach it", 2, 100000, {"1001", "1004", "1003"}},
      {"per invoice, 1004's balance falls short", 2, 100001, {"1001", "1003"}},
      {"per invoice, 1001's chargeable lines fall short", 2, 800000, {"1003"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    change_settings([&](arSettings& s) {
      s.SFCGLVL.Set(c.level);
      s.SMINBAL.Set(c.minimum);
    });
    std::vector<std::string> charged;
    for (const auto& invoice : Charges(Select("2026-04-30")).invoices)
      if (invoice->lines.size() && invoice->lines[0]->amount_type == 22)
        charged.push_back(c.level == 1 ? invoice->customer : invoice->invoice);
    EXPECT_EQ(charged, c.charged);
  }
}

// A setup that cannot charge what its rate type says (1.5 % of nothing at the settings) is
// reported once and charges nothing: its invoices are not charged from it.
TEST_F(Selection, AnInvalidSetupThatWouldChargeALineLeavesItsInvoiceUncharged) {
  if (HasFatalFailure()) return;
  change_settings([](arSettings& s) {
    s.SFCRT.Set(2);
    s.SFCPERC.Set(0);
  });
  CARFCGenerationContext& context = Select("2026-04-30");
  for (const auto& entry : Selected(context))
    for (const auto& invoice : entry.invoices) EXPECT_FALSE(invoice->valid) << invoice->invoice;
  EXPECT_TRUE(Charges(context).invoices.empty());
  const auto& errors = context.Manager().Problems().Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Retrieved invalid finance charge information from AR Settings", 0), 0u) << errors[0];
}

}  // namespace
