// The fields of the AR records bound to the members of the activity transaction's structs
// (suite/arcommon/record_members.h): every bound member, set to a value of its own that fills
// its width, is written with its record into the file and read back into a fresh struct.
#include <cstring>
#include <string>

#include "suite/arcommon/record_members.h"
#include "tests/suite/arcommon/fixture.h"

namespace artest {
namespace {

using arc::Cents;

template <size_t N>
void Fill(char (&text)[N], int i) {
  std::string value = std::to_string(i) + ":";
  while (value.size() < N - 1) value += static_cast<char>('a' + (value.size() + i) % 26);
  put_text(text, value);
}
void Fill(short& number, int i) { number = static_cast<short>(100 + i); }
void Fill(double& number, int i) { number = 1000 + i; }
void Fill(Cents& amount, int i) { amount = 100000 + i; }
void Fill(x_date_type& date, int i) { date = D(2020, 1 + i % 12, 1 + i % 28); }

template <size_t N>
std::string AsText(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}
std::string AsText(short number) { return std::to_string(number); }
std::string AsText(double number) { return std::to_string(number); }
std::string AsText(Cents amount) { return std::to_string(amount); }
std::string AsText(const x_date_type& d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

// Writes the record in the buffer, empties the buffer, puts the key back (put_key) and reads
// the record by the key.
template <class PutKey>
void WriteAndReadBack(arc::Record& record, short key, PutKey&& put_key) {
  record.write();
  record.clear();
  put_key();
  ASSERT_EQ(record.read(key), XIO_OK);
}

using RecordMembers = ArCompany;

TEST_F(RecordMembers, TheActivityRecordHoldsTheNodeAndItsAmounts) {
  arActivityNode node{}, node_back{};
  arc::ActivityAmounts amounts{}, amounts_back{};
  int i = 0;
#define FILL_NODE(field, member) Fill(node.member, i++);
#define FILL_AMOUNT(field, member) Fill(amounts.member, i++);
  AR_ACTIVITY_RECORD(FILL_NODE, FILL_AMOUNT)
#undef FILL_NODE
#undef FILL_AMOUNT

  arc::ActivityRecord record(activity_);
  record.clear();
  arc::put_members(record, node, arc::kActivityNodeFields);
  arc::put_members(record, amounts, arc::kActivityAmountFields);
  WriteAndReadBack(record, arc::kPrimaryKey, [&] { arc::put_members(record, node, arc::kActivityNodeFields); });
  arc::get_members(record, node_back, arc::kActivityNodeFields);
  arc::get_members(record, amounts_back, arc::kActivityAmountFields);

#define SAME_NODE(field, member) EXPECT_EQ(AsText(node_back.member), AsText(node.member)) << #field;
#define SAME_AMOUNT(field, member) EXPECT_EQ(AsText(amounts_back.member), AsText(amounts.member)) << #field;
  AR_ACTIVITY_RECORD(SAME_NODE, SAME_AMOUNT)
#undef SAME_NODE
#undef SAME_AMOUNT
}

TEST_F(RecordMembers, TheStatusRecordHoldsItsFirstActivitysFieldsAndItsTotals) {
  arActivityNode first{}, first_back{};
  arc::StatusTotals totals{}, totals_back{};
  int i = 0;
#define FILL_FIRST(field, member) Fill(first.member, i++);
#define FILL_TOTAL(field, member) Fill(totals.member, i++);
  AR_STATUS_RECORD(AR_NO_FIELD, FILL_FIRST, FILL_TOTAL, FILL_TOTAL)
#undef FILL_FIRST
#undef FILL_TOTAL

  const arc::StatusKey key{"C100", AR_STATUS_INVOICE, D(2024, 3, 1), 1};
  arc::StatusRecord record(activity_);
  record.clear();
  arc::put_status_key(record, key);
  arc::put_members(record, first, arc::kStatusFirstActivityFields);
  arc::put_members(record, totals, arc::kStatusTotalFields);
  WriteAndReadBack(record, arc::kPrimaryKey, [&] { arc::put_status_key(record, key); });
  arc::get_members(record, first_back, arc::kStatusFirstActivityFields);
  arc::get_members(record, totals_back, arc::kStatusTotalFields);

#define SAME_FIRST(field, member) EXPECT_EQ(AsText(first_back.member), AsText(first.member)) << #field;
#define SAME_TOTAL(field, member) EXPECT_EQ(AsText(totals_back.member), AsText(totals.member)) << #field;
  AR_STATUS_RECORD(AR_NO_FIELD, SAME_FIRST, SAME_TOTAL, SAME_TOTAL)
#undef SAME_FIRST
#undef SAME_TOTAL
}

TEST_F(RecordMembers, TheDistributionRecordHoldsTheLineAndItsOpenAmounts) {
  arTransactionNode line{}, line_back{};
  arc::OpenAmounts open{}, open_back{};
  int i = 0;
#define FILL_LINE(field, member) Fill(line.member, i++);
#define FILL_OPEN(field, member) Fill(open.member, i++);
  AR_DISTRIBUTION_RECORD(FILL_LINE, FILL_LINE, FILL_OPEN)
#undef FILL_LINE
#undef FILL_OPEN

  arc::DistributionRecord record(activity_);
  record.clear();
  arc::put_members(record, line, arc::kDistributionLineFields);
  arc::put_members(record, open, arc::kDistributionOpenFields);
  WriteAndReadBack(record, arc::kPrimaryKey, [&] { arc::put_members(record, line, arc::kDistributionLineFields); });
  arc::get_members(record, line_back, arc::kDistributionLineFields);
  arc::get_members(record, open_back, arc::kDistributionOpenFields);

#define SAME_LINE(field, member) EXPECT_EQ(AsText(line_back.member), AsText(line.member)) << #field;
#define SAME_OPEN(field, member) EXPECT_EQ(AsText(open_back.member), AsText(open.member)) << #field;
  AR_DISTRIBUTION_RECORD(SAME_LINE, SAME_LINE, SAME_OPEN)
#undef SAME_LINE
#undef SAME_OPEN
}

TEST_F(RecordMembers, TheTransactionRecordHoldsTheLine) {
  arTransactionNode line{}, line_back{};
  int i = 0;
#define FILL_LINE(field, member) Fill(line.member, i++);
  AR_TRANSACTION_RECORD(AR_NO_FIELD, FILL_LINE, FILL_LINE)
#undef FILL_LINE

  arc::TransactionRecord record(transaction_);
  record.clear();
  arc::put_members(record, line, arc::kTransactionLineFields);
  WriteAndReadBack(record, arc::kTransactionBatchKey,
                   [&] { arc::put_members(record, line, arc::kTransactionLineFields); });
  arc::get_members(record, line_back, arc::kTransactionLineFields);

#define SAME_LINE(field, member) EXPECT_EQ(AsText(line_back.member), AsText(line.member)) << #field;
  AR_TRANSACTION_RECORD(AR_NO_FIELD, SAME_LINE, SAME_LINE)
#undef SAME_LINE
}

// A line's amount fields hold whole cents: a taxable amount with a fraction of a cent is refused
// before anything is written.
TEST_F(RecordMembers, ALineAmountThatIsNotWholeCentsIsRefused) {
  arTransactionNode line{};
  line.TTAXABL = 10.5;
  arc::TransactionRecord record(transaction_);
  record.clear();
  try {
    arc::put_members(record, line, arc::kTransactionLineFields);
    ADD_FAILURE() << "taken";
  } catch (const arc::IoFailure& failure) {
    EXPECT_EQ(failure.status, XIO_BAD_VALUE);
  }
}

}  // namespace
}  // namespace artest
