// The records of the activity file as the builders of payment applications and write-offs read
// them: fields by name, an open item's key, and the distribution record (type 3) read into a
// transaction node with its open amounts.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "suite/interfaces/wire.h"

inline constexpr short AR_STATUS_RECORD = 1;
inline constexpr short AR_ACTIVITY_RECORD = 2;
inline constexpr short AR_DISTRIBUTION_RECORD = 3;
// Key of the distribution records: customer, status type, status date, status sequence, then
// distribution sequence and activity sequence (every activity's share of one distribution
// together, the invoice's own first).
inline constexpr short AR_DISTRIBUTION_BY_SEQUENCE_KEY = 15;

// The key of an open item as one value.
struct arStatusKey {
  char customer[AR_CODE_LEN];  // SCUST
  short status_type;           // STYPE
  x_date_type status_date;     // SDATE
  short status_sequence;       // SSEQ
};

// A field of the record in the buffer of a record type, by name (empty when there is none).
x_value_def ar_record_value(short file, short record_type, const char* name);
// The same field as text, a number, a whole number or a date.
inline std::string ar_record_text(short file, short record_type, const char* name) {
  return ar_record_value(file, record_type, name).alpha;
}
inline double ar_record_number(short file, short record_type, const char* name) {
  return ar_record_value(file, record_type, name).number;
}
inline short ar_record_short(short file, short record_type, const char* name) {
  return static_cast<short>(ar_record_value(file, record_type, name).number);
}
inline x_date_type ar_record_date(short file, short record_type, const char* name) {
  return ar_record_value(file, record_type, name).date;
}
void ar_put_record_number(short file, short record_type, const char* name, double number);
void ar_put_record_text(short file, short record_type, const char* name, std::string_view text);
void ar_put_record_date(short file, short record_type, const char* name, const x_date_type& date);
// Clears the buffer of a status, activity or distribution record and puts the item's key into it.
void ar_put_item_key(short file, short record_type, const arStatusKey& key);
// The key of the status record in the buffer.
arStatusKey ar_status_key_in_buffer(short file);
// Whether the record in the buffer belongs to the item (the customer without regard to case).
bool ar_record_of_item(short file, short record_type, const arStatusKey& key);

// The item key's fields of a status, activity or distribution record, looked up once: the key of
// the record in the buffer, for lists that read it from every record.
class arItemKeyFields {
 public:
  arItemKeyFields(short file, short record_type);
  // The customer is cut to its width.
  arStatusKey Read() const;

 private:
  short file_, type_;
  short fields_[4];  // customer, status type, date, sequence
};

// The records of one customer's items (activity or distributions) read in one pass of their key,
// beside a pass over the customer's items in the same order: each item's records are reached by
// reading on from the last item's, not by a query an item. The record read is in the buffer.
class arItemRecords {
 public:
  arItemRecords(short file, short record_type, std::string_view customer);
  // The item's first record, past the records of the items before it; false when it has none.
  // Items are asked for in key order.
  bool First(const arStatusKey& item);
  // The item's next record; false past its last.
  bool Next();

 private:
  // Whether the record read (one of the customer's) is of an item before `item`.
  bool Before(const arStatusKey& item) const;
  // Whether it is of the item asked for (the customer's, as Take found).
  bool OfItem() const;
  // Takes the outcome of a read: whether it gave a record of the customer, and its key.
  void Take(short read);
  short file_, type_;
  arItemKeyFields key_fields_;
  std::string customer_;
  arStatusKey item_{};
  arStatusKey read_{};  // the key of the record read
  bool started_ = false;
  bool on_record_ = false;  // the last read gave a record of the customer
};

// The fields copied from a distribution record into a line: X(line member, record field).
#define AR_DISTRIBUTION_LINE_FIELDS(X) \
  X(TCUST, RCUST) \
  X(RSTYPE, RSTYPE) \
  X(RDATE, RDATE) \
  X(RSSEQ, RSSEQ) \
  X(RASEQ, RASEQ) \
  X(RDSEQ, RDSEQ) \
  X(TATYPE, RTYPE) \
  X(TCNTRT, RCNTRT) \
  X(TCNTRTI, RCNTRTI) \
  X(TJOB, RJOB) \
  X(TEXTRA, REXTRA) \
  X(TPHASE, RPHASE) \
  X(TTAXGP, RTAXGP) \
  X(TTAXID, RTAXID) \
  X(RTAXST, RTAXST) \
  X(TTAXEX, RTAXEX) \
  X(RTAXRAT, RTAXRAT) \
  X(TTAXABL, RTAXABL) \
  X(TVEND, RVENDOR) \
  X(TAPINV, RAPINV) \
  X(TAPID, RAPINVD) \
  X(TDA, RADA) \
  X(TCA, RACA) \
  X(RRETA, RRETA) \
  X(RTXRTA, RTXRTA) \
  X(TDA2, RCDA) \
  X(TCA2, RCCA) \
  X(RICP, RICP) \
  X(RICR, RICR) \
  X(RWRKORD, RWRKORD) \
  X(RWOITEM, RWOITEM) \
  X(RSLNAME, RSLNAME)

// The open amounts of a distribution record (whole cents).
struct arDistributionOpen {
  double amount = 0;      // RAMT
  double prepayment = 0;  // RPPAMT
  double retainage = 0;   // RRETAMT
};

// The distribution record in the activity file's buffer into the line's fields above; texts are
// cut to their widths. The line's other fields stay as they are.
void ar_read_distribution_line(short activity_file, arTransactionNode& line);
arDistributionOpen ar_read_distribution_open(short activity_file);

// Copies text into a fixed-width field, cut so that the terminating zero fits; the rest of the
// field is zero.
template <size_t N>
void ar_put_fixed(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N - 1);
}

// A record value into a member of a node or record struct: a text cut to the member's width, a
// whole number, an amount or a date.
template <size_t N>
void ar_take_value(char (&member)[N], const x_value_def& value) {
  ar_put_fixed(member, value.alpha);
}
inline void ar_take_value(short& member, const x_value_def& value) { member = static_cast<short>(value.number); }
inline void ar_take_value(double& member, const x_value_def& value) { member = value.number; }
inline void ar_take_value(x_date_type& member, const x_value_def& value) { member = value.date; }
