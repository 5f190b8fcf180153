// The accounts each adjustment type debits and credits. The sample is made over: every default
// account of the settings is an account of its own, and each case is a customer of its own with
// one open item (invoices of one 100.00 line to revenue, one of them holding 10.00 retainage; an
// unapplied payment of 50.00): a credit, a debit, a write-off of the amount, a bad debt, an
// unapplied credit and debit, a write-off and a refund. One macro makes every adjustment in one batch and posts it; then
// the lines the batch wrote are read back by customer, and the ledger's entries of the batch.
// With prefix sections the customers' lines and prefix are 02 while the settings' accounts carry
// 01: a default account takes the prefix of the line it replaces, or the customer's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "entry/activity_records.h"
#include "suite/interfaces/posting.h"
#include "tests/adjustments/scenario/adjust_sample.h"
#include "tests/suite/arcommon/records.h"

namespace {

using artest::Row;

constexpr const char* kBatch = "1";

// One line the batch wrote, as text: "debit / credit / retainage account : amount retainage" (the
// amounts in record terms: what lowers the receivable is negative).
std::string Line(const std::string& debit, const std::string& credit, const std::string& retainage_account,
                 double amount, double retainage) {
  return fmt::format("{} / {} / {} : {:.2f} {:.2f}", debit, credit, retainage_account, amount / 100, retainage / 100);
}

class EveryAdjustmentType : public adjusttest::OwnCompany, public ::testing::WithParamInterface<bool> {
 protected:
  EveryAdjustmentType() {
    prefixed_ = GetParam();
    for (const char* customer : {"CREDIT", "DEBIT", "WOAMT", "BADDEBT", "UNCREDIT", "UNDEBIT", "WRITEOFF", "REFUND"})
      customers_.push_back(Customer(customer));
    int number = 2001;
    for (const char* customer : {"CREDIT", "WOAMT", "BADDEBT", "UNCREDIT", "UNDEBIT"})
      invoices_.push_back(Invoice(customer, std::to_string(number++)));
    invoices_.push_back(Invoice("WRITEOFF", "2007", 1000));
    invoices_.push_back(Invoice("DEBIT", "2008"));
    payments_.push_back(Payment("REFUND", "", "601", 5000));
  }

  // The lines the batch wrote for the customer.
  std::vector<std::string> LinesOf(const std::string& customer) {
    std::vector<std::string> lines;
    for (const Row& t : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 1, 1))
      if (t.text("TBATCH") == kBatch && t.number("TSOURCE") == AR_SOURCE_ADJUSTMENTS && t.text("TCUST") == customer)
        lines.push_back(Line(InLedger(t.text("TDA")), InLedger(t.text("TCA")), InLedger(t.text("TRETACT")),
                             t.number("TAMT"), t.number("TRETAMT")));
    return lines;
  }
};

TEST_P(EveryAdjustmentType, DebitsAndCreditsTheAccountsOfItsType) {
  PlayMacro(EVERY_TYPE_MACRO);
  if (HasFatalFailure()) return;
  // Accounts as the ledger holds them: a line keeps the form it was entered in, a default
  // account is written without the mask's dashes.
  const auto account = [&](const char* base) { return InLedger(Own(base)); };
  const std::string receivable = account("1200"), revenue = account("4000");
  const std::map<std::string, std::vector<std::string>> expected = {
      {"CREDIT", {Line(revenue, receivable, "", -10000, 0)}},
      {"DEBIT", {Line(receivable, revenue, "", 2500, 0)}},
      {"WOAMT", {Line(account("6300"), receivable, "", -10000, 0)}},
      {"BADDEBT", {Line(account("6100"), receivable, "", -10000, 0)}},
      {"UNCREDIT", {Line(account("2120"), receivable, "", -4000, 0)}},
      {"UNDEBIT", {Line(receivable, account("2130"), "", 3000, 0)}},
      {"WRITEOFF", {Line(account("6300"), receivable, account("1250"), -10000, -1000)}},
      {"REFUND", {Line(account("2110"), account("2000"), "", 5000, 0)}}};
  for (const auto& [customer, lines] : expected) EXPECT_EQ(LinesOf(customer), lines) << customer;

  // Posted once, each entry balanced: what the lines above moved (the write-off takes the
  // retainage held with the amount).
  EXPECT_EQ(Posted(kBatch), (std::map<std::string, double>{{receivable, -38500},
                                                           {account("1250"), -1000},
                                                           {account("2000"), -5000},
                                                           {account("2110"), 5000},
                                                           {account("2120"), 4000},
                                                           {account("2130"), -3000},
                                                           {revenue, 7500},
                                                           {account("6100"), 10000},
                                                           {account("6300"), 21000}}));
  EXPECT_THAT(Books(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryAdjustmentType, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& format) { return format.param ? "WithPrefix" : "WithoutPrefix"; });

}  // namespace
