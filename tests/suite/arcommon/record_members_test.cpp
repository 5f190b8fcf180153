// The fields of the AR records bound to the members of the activity transaction's structs
// (suite/arcommon/record_members.h): every bound member, set to a value of its own that fills
// its width, is written with its record into the file and read back into a fresh struct.
#include <cstring>
#include <span>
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

// A struct to write, the struct to read it back into, and the fields bound to its members.
template <class S>
struct Bound {
  const S& written;
  S& back;
  std::span<const arc::MemberField<S>> fields;
};

// Puts the written structs into an empty buffer of the record with its key (put_key), writes the
// record into the file, reads it back by the key and gets the structs' members from it.
template <class PutKey, class... S>
void RoundTrip(arc::Record& record, short key, PutKey&& put_key, Bound<S>... bound) {
  record.clear();
  put_key();
  (arc::put_members(record, bound.written, bound.fields), ...);
  record.write();
  record.clear();
  put_key();
  ASSERT_EQ(record.read(key), XIO_OK);
  (arc::get_members(record, bound.back, bound.fields), ...);
}

// List callbacks for the structs of the tests, named node, amounts, first, totals, line and open,
// and *_back when read back: fill a member with the next value of its own (i counts), compare
// what came back with it.
#define FILL_NODE(field, member) Fill(node.member, i++);
#define FILL_AMOUNT(field, member) Fill(amounts.member, i++);
#define FILL_FIRST(field, member) Fill(first.member, i++);
#define FILL_TOTAL(field, member) Fill(totals.member, i++);
#define FILL_LINE(field, member) Fill(line.member, i++);
#define FILL_OPEN(field, member) Fill(open.member, i++);
#define SAME_NODE(field, member) EXPECT_EQ(AsText(node_back.member), AsText(node.member)) << #field;
#define SAME_AMOUNT(field, member) EXPECT_EQ(AsText(amounts_back.member), AsText(amounts.member)) << #field;
#define SAME_FIRST(field, member) EXPECT_EQ(AsText(first_back.member), AsText(first.member)) << #field;
#define SAME_TOTAL(field, member) EXPECT_EQ(AsText(totals_back.member), AsText(totals.member)) << #field;
#define SAME_LINE(field, member) EXPECT_EQ(AsText(line_back.member), AsText(line.member)) << #field;
#define SAME_OPEN(field, member) EXPECT_EQ(AsText(open_back.member), AsText(open.member)) << #field;

using RecordMembers = ArCompany;

TEST_F(RecordMembers, TheActivityRecordHoldsTheNodeAndItsAmounts) {
  arActivityNode node{}, node_back{};
  arc::ActivityAmounts amounts{}, amounts_back{};
  int i = 0;
  AR_ACTIVITY_RECORD(FILL_NODE, FILL_AMOUNT)
  arc::ActivityRecord record(activity_);
  RoundTrip(
      record, arc::kPrimaryKey, [&] { arc::put_members(record, node, arc::kActivityNodeFields); },
      Bound<arActivityNode>{node, node_back, arc::kActivityNodeFields},
      Bound<arc::ActivityAmounts>{amounts, amounts_back, arc::kActivityAmountFields});
  AR_ACTIVITY_RECORD(SAME_NODE, SAME_AMOUNT)
}

TEST_F(RecordMembers, TheStatusRecordHoldsItsFirstActivitysFieldsAndItsTotals) {
  arActivityNode first{}, first_back{};
  arc::StatusTotals totals{}, totals_back{};
  int i = 0;
  AR_STATUS_RECORD(AR_NO_FIELD, FILL_FIRST, FILL_TOTAL, FILL_TOTAL)
  const arc::StatusKey key{"C100", AR_STATUS_INVOICE, D(2024, 3, 1), 1};
  arc::StatusRecord record(activity_);
  RoundTrip(
      record, arc::kPrimaryKey, [&] { arc::put_status_key(record, key); },
      Bound<arActivityNode>{first, first_back, arc::kStatusFirstActivityFields},
      Bound<arc::StatusTotals>{totals, totals_back, arc::kStatusTotalFields});
  AR_STATUS_RECORD(AR_NO_FIELD, SAME_FIRST, SAME_TOTAL, SAME_TOTAL)
}

TEST_F(RecordMembers, TheDistributionRecordHoldsTheLineAndItsOpenAmounts) {
  arTransactionNode line{}, line_back{};
  arc::OpenAmounts open{}, open_back{};
  int i = 0;
  AR_DISTRIBUTION_RECORD(FILL_LINE, FILL_LINE, FILL_OPEN)
  arc::DistributionRecord record(activity_);
  RoundTrip(
      record, arc::kPrimaryKey, [&] { arc::put_members(record, line, arc::kDistributionLineFields); },
      Bound<arTransactionNode>{line, line_back, arc::kDistributionLineFields},
      Bound<arc::OpenAmounts>{open, open_back, arc::kDistributionOpenFields});
  AR_DISTRIBUTION_RECORD(SAME_LINE, SAME_LINE, SAME_OPEN)
}

TEST_F(RecordMembers, TheTransactionRecordHoldsTheLine) {
  arTransactionNode line{}, line_back{};
  int i = 0;
  AR_TRANSACTION_RECORD(AR_NO_FIELD, FILL_LINE, FILL_LINE)
  arc::TransactionRecord record(transaction_);
  RoundTrip(
      record, arc::kTransactionBatchKey, [&] { arc::put_members(record, line, arc::kTransactionLineFields); },
      Bound<arTransactionNode>{line, line_back, arc::kTransactionLineFields});
  AR_TRANSACTION_RECORD(AR_NO_FIELD, SAME_LINE, SAME_LINE)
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
