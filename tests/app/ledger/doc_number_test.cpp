// Document numbers: draw numbers and adjustment ids from the settings' counters, their end, their
// giving back, another user's lock, manual and billing numbering, and invoice numbers.
#include <optional>
#include <string>

#include "app/doc_number.h"
#include "app/settings.h"
#include "tests/app/ledger/ledger_company.h"

namespace ledgertest {
namespace {

constexpr const char* kCompany = R"({
  "settings": {"SDRWNUM": 1, "SLSTINT": "DR", "SLSTINN": 99998, "SADJNUM": 1, "SNXTADJ": ""}})";

class DocNumbers : public LedgerCompany {
 protected:
  void SetUp() override {
    LedgerCompany::SetUp();
    Build(kCompany);
  }
  // Changes the settings as AR Settings does.
  template <class Change>
  void Settings(Change&& change) {
    arSettings settings(master_);
    ASSERT_EQ(settings.AttachColumns(true), 0);
    change(settings);
    ASSERT_EQ(settings.UpdateHeader(), 0);
  }
  double DrawCounter() {
    arSettings settings(master_);
    EXPECT_EQ(settings.AttachColumns(false), 0);
    return settings.SLSTINN.Get();
  }
  std::string NextAdjustment() {
    arSettings settings(master_);
    EXPECT_EQ(settings.AttachColumns(false), 0);
    return settings.SNXTADJ.Get();
  }
};

TEST_F(DocNumbers, DrawNumbersCountToTheEndAndNeverStartAgain) {
  arDocNumber draws(arDocNumber::kDraw, master_, nullptr, nullptr);
  arDocumentText out;
  ASSERT_EQ(draws.Next(out), 1);
  EXPECT_STREQ(out, "DR99999");
  x_value_def value{};
  draws.GetNumber(value);
  EXPECT_STREQ(value.alpha, "DR99999");
  // The next would be DR00001 again: refused, the user enters the number.
  EXPECT_EQ(draws.Next(out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(LastMessageId(), 10273);
  EXPECT_EQ(DrawCounter(), 99999);

  Settings([](arSettings& s) {
    s.SLSTINT.Set("");
    s.SLSTINN.Set(41);
  });
  arDocNumber plain(arDocNumber::kDraw, master_, nullptr, nullptr);
  ASSERT_EQ(plain.Next(out), 1);
  EXPECT_STREQ(out, "42");
  EXPECT_TRUE(plain.Rollback());
  EXPECT_EQ(DrawCounter(), 41);
  EXPECT_FALSE(plain.Rollback()) << "only the last number, once";
  EXPECT_EQ(DrawCounter(), 41);

  // Two users: A takes 42, B 43; A abandons, and the counter stays where B left it.
  arDocNumber other(arDocNumber::kDraw, master_, nullptr, nullptr);
  ASSERT_EQ(plain.Next(out), 1);
  EXPECT_STREQ(out, "42");
  ASSERT_EQ(other.Next(out), 1);
  EXPECT_STREQ(out, "43");
  EXPECT_FALSE(plain.Rollback());
  EXPECT_EQ(DrawCounter(), 43);
  EXPECT_TRUE(other.Rollback());
  EXPECT_EQ(DrawCounter(), 42);
}

TEST(AdjustmentIds, CountUpWithTheirCarriesAndNeverStartAgain) {
  const struct {
    const char* id;
    std::optional<std::string> next;
  } cases[] = {
      {"", "1"},          {"A9", "B0"},      {"AZ9", "BA0"},    {"99", "100"},     {"ZZ", "AAA"},
      {"zz", "Aaa"},      {"Z9", "AA0"},     {"9Z", "10A"},     {"AB-9", "AC-0"},  {"X 1", "X 2"},
      {"12 ", "121"},     {"3", "4"},        {"C", "D"},        {"q", "r"},
      {"-9", std::nullopt},                   // "-0" would come round again
      {"--", std::nullopt},
      {"999999999999999", std::nullopt},      // fifteen nines: "1" again
      {"99999999999999", "100000000000000"},  // fourteen nines grow to fifteen characters
  };
  for (const auto& c : cases) EXPECT_EQ(ar_next_adjustment_id(c.id), c.next) << '"' << c.id << '"';
}

TEST_F(DocNumbers, AdjustmentIdsComeFromTheSettingsAndGoBack) {
  arDocNumber ids(arDocNumber::kAdjustment, master_, nullptr, nullptr);
  arDocumentText out;
  ASSERT_EQ(ids.Next(out), 1);
  EXPECT_STREQ(out, "1");
  ASSERT_EQ(ids.Next(out), 1);
  EXPECT_STREQ(out, "2");
  EXPECT_TRUE(ids.Rollback());
  EXPECT_EQ(NextAdjustment(), "1");
  Settings([](arSettings& s) { s.SNXTADJ.Set("-9"); });
  EXPECT_EQ(ids.Next(out), 0);
  EXPECT_EQ(LastMessageId(), 10274);
  EXPECT_EQ(NextAdjustment(), "-9");
}

TEST_F(DocNumbers, SettingsInUseLeaveTheNumberToTheUser) {
  // Another user holds the settings (another opening of the master file).
  const short other = Open(AR_OPEN_MASTER_FILE);
  ASSERT_EQ(xio_rd_header(other, 2, 1), 0);
  arDocumentText out;
  arDocNumber draws(arDocNumber::kDraw, master_, nullptr, nullptr);
  EXPECT_EQ(draws.Next(out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(LastMessageId(), 10271);
  EXPECT_EQ(ui::LastMessage()->text,
            "The AR Master file Settings are currently in use.  The next available Draw number could not be "
            "accessed and will have to be assigned manually.");
  arDocNumber ids(arDocNumber::kAdjustment, master_, nullptr, nullptr);
  EXPECT_EQ(ids.Next(out), 0);
  EXPECT_EQ(LastMessageId(), 10272);
  xio_free_header(other, 2);
  EXPECT_EQ(draws.Next(out), 1);
}

TEST_F(DocNumbers, ManualAndBillingNumberingAndInvoiceNumbers) {
  arDocumentText out;
  Settings([](arSettings& s) {
    s.SDRWNUM.Set(3);
    s.SADJNUM.Set(2);
  });
  for (int kind : {arDocNumber::kDraw, arDocNumber::kAdjustment}) {
    arDocNumber manual(kind, master_, nullptr, nullptr);
    EXPECT_EQ(manual.Next(out), 1) << kind;
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(manual.Rollback());
  }
  // Settings that cannot be read: manual.
  arDocNumber unread(arDocNumber::kDraw, 0, nullptr, nullptr);
  EXPECT_EQ(unread.Mode(), 3);

  // From billing: without a contract the counter gives the number; a contract's draw is the
  // billing module's, and without it the user's.
  Settings([](arSettings& s) {
    s.SDRWNUM.Set(2);
    s.SLSTINN.Set(7);
  });
  arDocNumber billing(arDocNumber::kDraw, master_, nullptr, nullptr);
  EXPECT_EQ(billing.Next(out), 0);
  ASSERT_EQ(billing.NextFor(out, "", "ACME"), 1);
  EXPECT_STREQ(out, "DR00008");
  EXPECT_EQ(billing.Mode(), 2);
  EXPECT_EQ(billing.NextFor(out, "C100", "ACME"), 1);
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(billing.Rollback()) << "a billing number is never given back";
  EXPECT_EQ(DrawCounter(), 8);

  // Invoice numbers come from the common library, and without it there are none.
  arDocNumber invoices(arDocNumber::kInvoice, master_, nullptr, nullptr);
  EXPECT_EQ(invoices.Next(out), 1);
  EXPECT_STRNE(out, "");
  EXPECT_FALSE(invoices.Rollback());
  ar_release_ar_common_module();
  EXPECT_EQ(invoices.Next(out), 1);
  EXPECT_STREQ(out, "");
}

}  // namespace
}  // namespace ledgertest
