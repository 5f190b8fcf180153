// Which level's setup charges a line and whether it is exempt, over finders that hold a small
// table of setups per level: the customer's exemption over everything, an item over its job, an
// item of rate type 1 handing on to its contract, an extra of rate type 1 skipping the job, the
// settings ending a lookup; each key read once per run.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "processing/finance_charge_context.h"

namespace {

// A stored setup: exempt flag, rate type, rate times 1,000,000 and flat amount in cents.
struct Stored {
  bool exempt;
  double rate_type, rate, flat;
};

// The setups of one level by key text ("J1", "J1,X1"); an unknown key is a record not found.
class TableFinder : public CARFCFinanceChargeFinder {
 public:
  TableFinder(CARFCProblemList& problems, int level, std::map<std::string, Stored> setups, int* reads)
      : CARFCFinanceChargeFinder(problems), level_(level), setups_(std::move(setups)), reads_(reads) {}
  int Open(short, short) override { return 0; }
  std::unique_ptr<CARFCFinanceChargeInfo> Find(const CARFCKeyValues& keys) override {
    std::string id;
    for (const auto& [key, text] : keys.Pairs()) id += (id.empty() ? "" : ",") + text;
    ++*reads_;
    const auto it = setups_.find(id);
    if (it == setups_.end()) return Unreadable(level_, "<16>", id, 11);
    const Stored& s = it->second;
    return Checked(level_, s.exempt, s.rate_type, s.rate, s.flat, "<16>", id);
  }

 private:
  int level_;
  std::map<std::string, Stored> setups_;
  int* reads_;
};

class Levels : public ::testing::Test {
 protected:
  void SetUp() override {
    const CARFCGenerationParameters parameters{};
    manager_ = CARFCListManager::Create(&parameters);
    const std::map<int, std::map<std::string, Stored>> setups = {
        {AR_FC_CUSTOMER,
         {{"FREE", {true, 1, 0, 0}},
          {"PAYS", {false, 1, 0, 0}},
          {"OWN", {false, 2, 20000, 0}},
          {"NEVER", {false, 0, 0, 0}}}},
        {AR_FC_JOB, {{"J1", {false, 2, 10000, 0}}, {"J2", {false, 1, 0, 0}}, {"J3", {false, 0, 0, 0}}}},
        {AR_FC_EXTRA, {{"J1,X1", {false, 1, 0, 0}}}},
        {AR_FC_CONTRACT, {{"C1", {false, 2, 30000, 0}}, {"C2", {false, 4, 15000, 0}}}},
        {AR_FC_CONTRACT_ITEM, {{"C1,I1", {true, 1, 0, 0}}, {"C1,I2", {false, 1, 0, 0}}, {"C2,I1", {false, 1, 0, 0}}}},
        {AR_FC_SETTINGS, {{"", {false, 4, 15000, 1000}}}},
    };
    for (const auto& [level, table] : setups)
      manager_->Register(level, std::make_unique<TableFinder>(manager_->Problems(), level, table, &reads_));
  }
  void TearDown() override { CARFCListManager::Destroy(); }

  static CARFCKeyValues Line(const char* customer, const char* job, const char* extra = "", const char* contract = "",
                             const char* item = "") {
    return CARFCKeyValues{{AR_FC_KEY_CUSTOMER, customer},
                          {AR_FC_KEY_JOB, job},
                          {AR_FC_KEY_EXTRA, extra},
                          {AR_FC_KEY_CONTRACT, contract},
                          {AR_FC_KEY_ITEM, item}};
  }

  CARFCListManager* manager_ = nullptr;
  int reads_ = 0;
};

TEST_F(Levels, TheExemptionAndTheSetupOfALineComeFromTheirLevelsInOrder) {
  struct Case {
    const char* what;
    CARFCKeyValues line;
    bool exempt;
    int level;  // of the setup that charges the line
    double rate;
  };
  const Case cases[] = {
      {"an exempt customer exempts a charged job", Line("FREE", "J1"), true, 0, 0},
      {"an exempt item over a charged job", Line("PAYS", "J1", "", "C1", "I1"), true, 0, 0},
      {"an item of rate type 1 hands on to its contract", Line("PAYS", "J1", "", "C1", "I2"), false, AR_FC_CONTRACT,
       0.03},
      {"a contract without an item is never asked", Line("PAYS", "J1", "", "C1"), false, AR_FC_JOB, 0.01},
      {"an extra of rate type 1 skips the job", Line("PAYS", "J1", "X1"), false, AR_FC_SETTINGS, 0.015},
      {"an extra of rate type 1 reaches the customer's own", Line("OWN", "J1", "X1"), false, AR_FC_CUSTOMER, 0.02},
      {"every level handing on ends at the settings", Line("PAYS", "J2"), false, AR_FC_SETTINGS, 0.015},
      {"a rate type never set hands on at every level", Line("NEVER", "J3"), false, AR_FC_SETTINGS, 0.015},
      {"a line of no job, contract or item", Line("OWN", ""), false, AR_FC_CUSTOMER, 0.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool error = true;
    EXPECT_EQ(manager_->IsExempt(c.line, false, &error), c.exempt);
    EXPECT_FALSE(error);
    if (c.exempt) continue;
    const auto info = manager_->FindFinanceChargeInfo(c.line);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->level, c.level);
    EXPECT_DOUBLE_EQ(info->rate, c.rate);
    EXPECT_TRUE(info->valid);
  }
  EXPECT_TRUE(manager_->Problems().Empty());
}

// A job job cost does not know, named by many lines: one warning for the run, and its lines are
// exempt with the error set (their invoices are not charged).
TEST_F(Levels, AnUnknownJobIsReadAndReportedOncePerRun) {
  for (int i = 0; i < 3; ++i) {
    bool error = false;
    EXPECT_TRUE(manager_->IsExempt(Line("PAYS", "J9"), false, &error));
    EXPECT_TRUE(error);
    const auto info = manager_->FindFinanceChargeInfo(Line("PAYS", "j9"));
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->valid);
  }
  ASSERT_EQ(manager_->Problems().Warnings().size(), 1u);
  EXPECT_EQ(manager_->Problems().Warnings()[0],
            "Could not retrieve finance charge information from job J9 because of the following error: No such "
            "record exists.");
  EXPECT_EQ(reads_, 2) << "the customer and the job, each once";
  // Skipping the job level (the invoice's own keys) leaves it out.
  bool error = true;
  EXPECT_FALSE(manager_->IsExempt(Line("PAYS", "J9"), true, &error));
  EXPECT_FALSE(error);
}

// Setups that cannot charge what their rate type says are not valid (10702): the exemption
// check treats them as exempt, and the lookup hands them back marked.
TEST_F(Levels, ASetupThatCannotChargeItsRateTypeIsNotValid) {
  struct Case {
    int rate_type;
    double rate, flat;
    bool valid;
  };
  for (const Case& c :
       {Case{2, 0.015, 0, true}, Case{4, 0.015, 0, false}, Case{3, 0, 1000, true}, Case{3, 0.015, 0, false},
        Case{2, 0, 1000, false}, Case{1, 0, 0, true}, Case{5, 0.01, 100, false}, Case{-1, 0.01, 100, false}}) {
    SCOPED_TRACE(c.rate_type);
    CARFCFinanceChargeInfo info;
    info.level = AR_FC_JOB;
    info.rate_type = c.rate_type;
    info.rate = c.rate;
    info.flat = c.flat;
    EXPECT_EQ(info.IsValid(), c.valid);
  }
  CARFCFinanceChargeInfo no_level;
  EXPECT_FALSE(no_level.IsValid()) << "a default info names no level";

  CARFCListManager::Destroy();
  const CARFCGenerationParameters parameters{};
  manager_ = CARFCListManager::Create(&parameters);
  manager_->Register(AR_FC_CONTRACT, std::make_unique<TableFinder>(
                                         manager_->Problems(), AR_FC_CONTRACT,
                                         std::map<std::string, Stored>{{"C2", {false, 4, 15000, 0}}}, &reads_));
  manager_->Register(AR_FC_CONTRACT_ITEM, std::make_unique<TableFinder>(
                                              manager_->Problems(), AR_FC_CONTRACT_ITEM,
                                              std::map<std::string, Stored>{{"C2,I1", {false, 1, 0, 0}}}, &reads_));
  const auto info = manager_->FindFinanceChargeInfo(Line("PAYS", "", "", "C2", "I1"));
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->valid);
  EXPECT_EQ(info->level, AR_FC_CONTRACT);
  ASSERT_EQ(manager_->Problems().Warnings().size(), 1u);
  EXPECT_EQ(manager_->Problems().Warnings()[0], "Retrieved invalid finance charge information from job C2.");
}

// Without a master file the customer level cannot be opened: 10700, and the run selects nothing.
TEST(Finders, ALevelThatCannotOpenStopsTheRun) {
  const CARFCGenerationParameters parameters{};
  CARFCListManager* manager = CARFCListManager::Create(&parameters);
  EXPECT_FALSE(manager->Run());
  ASSERT_EQ(manager->Problems().Errors().size(), 1u);
  EXPECT_EQ(manager->Problems().Errors()[0].rfind("Finance Charge information could not be read from the ARM because "
                                                  "of the following error: ",
                                                  0),
            0u)
      << manager->Problems().Errors()[0];
  EXPECT_TRUE(manager->Context().Customers().empty());
  CARFCListManager::Destroy();
}

// Lists are equal, and fold to the same text (the finders' cache), exactly when they hold the
// same keys with texts equal ignoring case.
TEST(KeyValues, EqualListsHoldTheSameKeysWithTextsEqualIgnoringCase) {
  const CARFCKeyValues a{{2, "J1"}, {3, "x1"}};
  CARFCKeyValues reset = a;
  reset.Set(3, "X2");
  EXPECT_EQ(reset.Pairs().size(), 2u) << "a key set again keeps its place";
  const std::pair<CARFCKeyValues, bool> cases[] = {
      {CARFCKeyValues{{3, "X1"}, {2, "j1"}}, true},
      {CARFCKeyValues{{2, "J1"}}, false},
      {CARFCKeyValues{{2, "J1"}, {4, "X1"}}, false},
      {reset, false},
      {CARFCKeyValues{{2, "J1x"}, {3, "1"}}, false},
      {CARFCKeyValues{{2, "J"}, {3, "1x1"}}, false},
  };
  for (const auto& [b, equal] : cases) {
    SCOPED_TRACE(b.Folded());
    EXPECT_EQ(a.Equals(b), equal);
    EXPECT_EQ(b.Equals(a), equal);
    EXPECT_EQ(a.Folded() == b.Folded(), equal);
  }
}

}  // namespace
