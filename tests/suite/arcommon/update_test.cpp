// Storing activity transactions through AR_UPDATE_ARA_INFORMATION and reading them back.
#include "tests/suite/arcommon/fixture.h"

namespace artest {
namespace {

class Update : public ArCompany {
 protected:
  // The status, activity, distribution and transaction records of a customer.
  std::vector<Row> of(short file, short type, const char* field, const std::string& customer, short key = 0) {
    std::vector<Row> out;
    for (Row& r : rows(file, type, key))
      if (r.text(field) == customer) out.push_back(std::move(r));
    return out;
  }
  std::vector<Row> statuses(const std::string& c) { return of(activity_, 1, "SCUST", c); }
  std::vector<Row> activities(const std::string& c) { return of(activity_, 2, "ACUST", c); }
  std::vector<Row> distributions(const std::string& c) { return of(activity_, 3, "RCUST", c); }
  std::vector<Row> transactions(const std::string& c) { return of(transaction_, 1, "TCUST", c, 1); }

  void expect_invariant() {
    const auto problems = invariant_violations(activity_);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
  }

  // Positions the activity file on an activity and reads it into the context's current list.
  arActivityNode* read_back(const arActivityNode& stored) {
    const short type = 2;
    x_value_def v;
    auto put = [&](const char* name, auto set) {
      x_clear_value(v);
      set(v);
      xio_put_field(activity_, type, xio_num(activity_, 2, type, name), &v);
    };
    xio_clr_record(activity_, type);
    put("ACUST", [&](x_value_def& x) { x_set_alpha(x, stored.ACUST); });
    put("ASTYPE", [&](x_value_def& x) { x.number = stored.ASTYPE; });
    put("ADATE", [&](x_value_def& x) { x.date = stored.ADATE; });
    put("ASSEQ", [&](x_value_def& x) { x.number = stored.ASSEQ; });
    put("ASEQ", [&](x_value_def& x) { x.number = stored.ASEQ; });
    EXPECT_EQ(xio_rd_record(activity_, type, 0, 0), 0);
    arActivityInfo* reader = new_context(AR_SOURCE_INVOICES, kBatch);
    EXPECT_EQ(AR_READ_ACTIVITY_INFORMATION(reader), 0);
    return reader->current;
  }
};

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
    EXPECT_EQ(line->RDSEQ, ++sequence);
    EXPECT_EQ(line->TENTLIN, 1);
    EXPECT_EQ(line->TRUN, 1);
    EXPECT_EQ(line->TSEQ, sequence);
    EXPECT_STREQ(line->TBATCH, kBatch);
    EXPECT_TRUE(line->TDATE == D(2024, 3, 15));
  }

  const auto status = statuses("C100");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].text("SINV"), "1001");
  EXPECT_EQ(status[0].number("SINVAMT"), 126553);
  EXPECT_EQ(status[0].number("SRETHLD"), -10000);
  EXPECT_EQ(status[0].number("SBALAMT"), 136553);  // amounts and retainage held still owed
  EXPECT_EQ(status[0].number("SSTAT"), AR_ITEM_UNPOSTED);
  EXPECT_EQ(status[0].number("SNDID"), 3);
  EXPECT_EQ(distributions("C100").size(), 3u);
  EXPECT_EQ(transactions("C100").size(), 3u);
  EXPECT_EQ(rows(transaction_, 2, 1).size(), 1u);  // the batch record
  expect_invariant();

  const arActivityNode* back = read_back(*node);
  EXPECT_STREQ(back->AINV, "1001");
  EXPECT_EQ(back->AAMT, 126553);
  EXPECT_EQ(back->ARETHLD, 10000);
  EXPECT_EQ(back->balance, 136553);
  EXPECT_EQ(back->state, AR_NODE_UNCHANGED);
}

}  // namespace
}  // namespace artest
