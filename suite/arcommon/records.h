// The records of the AR files as this library reads and writes them: one record type of an
// open data file with the fields it uses, addressed by field enums whose names follow the data
// dictionaries.
#pragma once

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/value.h"
#include "suite/arcommon/internal.h"

namespace arc {

// Record types.
inline constexpr short kStatusRecord = 1;        // activity file
inline constexpr short kActivityRecord = 2;      // activity file
inline constexpr short kDistributionRecord = 3;  // activity file
inline constexpr short kDepositRecord = 4;       // activity file
inline constexpr short kTransactionRecord = 1;   // transaction file
inline constexpr short kBatchRecord = 2;         // transaction file
inline constexpr short kCustomerRecord = 1;      // master file
inline constexpr short kCustomerTotalsRecord = 2;  // master file
inline constexpr short kContactRecord = 1;       // standard file

// Keys.
inline constexpr short kPrimaryKey = 0;
inline constexpr short kTransactionBatchKey = 1;     // TAPPL, TBATCH, TSOURCE, TENTLIN
inline constexpr short kTransactionActivityKey = 2;  // TCUST, TSTATYP, TACTDAT, TSTASEQ, TACTSEQ
inline constexpr short kBatchKey = 1;                // BAPPL, BATCH, BSOURCE
inline constexpr short kStatusInvoiceKey = 10;       // SINV
inline constexpr short kDistributionByOriginalKey = 9;  // RCUST, RORTYPE, RORDATE, RORSSEQ, RORASEQ

// The records in field order, with what each field holds in this library. A list names each
// field through the macro of its kind, which the user of the list passes:
//   OWN(field)               set by the code that writes the record: keys, statuses, locations
//   NODE(field, member)      a member of the activity node (arActivityNode)
//   FIRST(field, member)     a member of the activity node of the item's first activity
//   LINE(field, member)      a member of the line (arTransactionNode)
//   CENTS(field, member)     a double of the line that holds whole cents; anything else is refused
//   AMOUNT(field, member)    whole cents of ActivityAmounts, OpenAmounts or StatusTotals
//   SEQUENCE(field, member)  a sequence of StatusTotals
// The lists make the field enums below, the members of the structs of amounts (ledger.h,
// status.h) and the binding of fields to members both ways (record_members.h). The formatter
// leaves the lists alone: they keep several fields to a row.
// clang-format off
#define AR_STATUS_RECORD(OWN, FIRST, AMOUNT, SEQUENCE) \
  OWN(SCUST) OWN(STYPE) OWN(SDATE) OWN(SSEQ) OWN(SSTAT) \
  FIRST(SINV, AINV) FIRST(SDRAW, ADRAW) FIRST(SCNTRT, ACNTRT) FIRST(SCNTRTI, ACNTRTI) FIRST(SCJOB, AJOB) \
  FIRST(SCEXTRA, AEXTRA) FIRST(SCPHASE, APHASE) FIRST(SDUEDAT, ADUEDAT) \
  AMOUNT(SINVAMT, invoices) AMOUNT(SPMTAMT, payments) AMOUNT(SADJAMT, adjustments) \
  AMOUNT(SRETHLD, retainage_held) AMOUNT(SRETBLD, retainage_billed) AMOUNT(SDISAMT, discounts) \
  AMOUNT(SFCAMT, finance_charges) AMOUNT(SPPAMT, prepayments) AMOUNT(SBALAMT, balance) \
  AMOUNT(SBALFC, finance_balance) SEQUENCE(SACTSEQ, last_activity) SEQUENCE(SNDID, last_distribution)

#define AR_ACTIVITY_RECORD(NODE, AMOUNT) \
  NODE(ACUST, ACUST) NODE(ASTYPE, ASTYPE) NODE(ADATE, ADATE) NODE(ASSEQ, ASSEQ) NODE(ASEQ, ASEQ) \
  NODE(ATYPE, ATYPE) NODE(ASTAT, ASTAT) NODE(AINV, AINV) NODE(ADRAW, ADRAW) NODE(AINVDAT, AINVDAT) \
  NODE(ADUEDAT, ADUEDAT) NODE(ADISDAT, ADISDAT) NODE(AACTDAT, AACTDAT) NODE(APMTTYP, APMTTYP) NODE(APMT, APMT) \
  NODE(APMTBNK, APMTBNK) NODE(APMTDDT, APMTDDT) NODE(APMTDID, APMTDID) NODE(APMTDIM, APMTDIM) \
  NODE(AADJDAT, AADJDAT) NODE(AADJTA, AADJTA) NODE(AADJTYN, AADJTYN) NODE(AADJTYA, AADJTYA) NODE(AADJ, AADJ) \
  NODE(ACNTRT, ACNTRT) NODE(ACNTRTI, ACNTRTI) NODE(AJOB, AJOB) NODE(AEXTRA, AEXTRA) NODE(APHASE, APHASE) \
  NODE(AREF, AREF) NODE(ADESC, ADESC) \
  AMOUNT(AAMT, amount) AMOUNT(AFCAMT, finance_charge) AMOUNT(ARETHLD, retainage_held) \
  AMOUNT(ARETBLD, retainage_billed) AMOUNT(APPAMT, prepayment) AMOUNT(ADISAMT, discount)

#define AR_DISTRIBUTION_RECORD(LINE, CENTS, AMOUNT) \
  LINE(RCUST, TCUST) LINE(RSTYPE, RSTYPE) LINE(RDATE, RDATE) LINE(RSSEQ, RSSEQ) LINE(RASEQ, RASEQ) \
  LINE(RDSEQ, RDSEQ) LINE(RTYPE, TATYPE) \
  AMOUNT(RAMT, amount) AMOUNT(RPPAMT, prepayment) AMOUNT(RRETAMT, retainage) AMOUNT(RUNTBIL, units) \
  LINE(RCNTRT, TCNTRT) LINE(RCNTRTI, TCNTRTI) LINE(RJOB, TJOB) LINE(REXTRA, TEXTRA) LINE(RPHASE, TPHASE) \
  LINE(RTAXGP, TTAXGP) LINE(RTAXID, TTAXID) LINE(RTAXST, RTAXST) LINE(RTAXEX, TTAXEX) LINE(RTAXRAT, RTAXRAT) \
  CENTS(RTAXABL, TTAXABL) LINE(RVENDOR, TVEND) LINE(RAPINV, TAPINV) LINE(RAPINVD, TAPID) LINE(RADATE, TADATE) \
  LINE(RADA, TDA) LINE(RACA, TCA) LINE(RRETA, RRETA) LINE(RTXRTA, RTXRTA) LINE(RCDA, TDA2) LINE(RCCA, TCA2) \
  LINE(RICP, RICP) LINE(RICR, RICR) LINE(RWRKORD, RWRKORD) LINE(RWOITEM, RWOITEM) LINE(RSLNAME, RSLNAME) \
  LINE(RORTYPE, RORTYPE) LINE(RORDATE, RORDATE) LINE(RORSSEQ, RORSSEQ) LINE(RORASEQ, RORASEQ) \
  LINE(RORDSEQ, RORDSEQ)

#define AR_TRANSACTION_RECORD(OWN, LINE, CENTS) \
  LINE(TCUST, TCUST) LINE(TDATE, TDATE) LINE(TRUN, TRUN) LINE(TSEQ, TSEQ) LINE(TYPE, TYPE) LINE(TATYPE, TATYPE) \
  LINE(TINV, TINV) LINE(TDRAW, TDRAW) LINE(TREFDAT, TREFDAT) LINE(TDUEDAT, due_date) \
  LINE(TDISDAT, discount_date) LINE(TDEPTYN, TDEPTYN) LINE(TDEPTYA, TDEPTYA) LINE(TPMTTYP, TPMTTYP) \
  LINE(TPMT, TPMT) LINE(TBANK, TBANK) LINE(TDEPDAT, TDEPDAT) LINE(TDEPID, TDEPID) LINE(TDEPSEQ, TDEPSEQ) \
  LINE(TADJTA, adjustment_kind) LINE(TADJTYN, TADJTYN) LINE(TADJTYA, adjustment_type_text) \
  LINE(TADJ, adjustment_id) LINE(TCNTRT, TCNTRT) LINE(TCNTRTI, TCNTRTI) LINE(TJOB, TJOB) LINE(TEXTRA, TEXTRA) \
  LINE(TPHASE, TPHASE) LINE(TCAT, TCAT) LINE(TTAXGP, TTAXGP) LINE(TTAXID, TTAXID) LINE(TTAXEX, TTAXEX) \
  CENTS(TTAXABL, TTAXABL) LINE(TVEND, TVEND) LINE(TAPINV, TAPINV) LINE(TAPID, TAPID) LINE(TREF, TREF) \
  LINE(TDESC, TDESC) LINE(TDA, TDA) LINE(TCA, TCA) LINE(TDA2, TDA2) LINE(TCA2, TCA2) LINE(TADATE, TADATE) \
  LINE(TGLJRN, TGLJRN) OWN(TUNTBIL) OWN(TAMT) OWN(TRETAMT) LINE(TENTLIN, TENTLIN) LINE(TSTATYP, RSTYPE) \
  LINE(TACTDAT, RDATE) LINE(TSTASEQ, RSSEQ) LINE(TACTSEQ, RASEQ) LINE(TDSTSEQ, RDSEQ) LINE(TWRKORD, RWRKORD) \
  LINE(TWOITEM, RWOITEM) LINE(TSLNAME, RSLNAME) LINE(TAPPL, TAPPL) LINE(TBATCH, TBATCH) LINE(TSOURCE, TSOURCE) \
  OWN(TRDPLOC) OWN(TRETACT)

#define AR_BATCH_RECORD(OWN) \
  OWN(BAPPL) OWN(BATCH) OWN(BSOURCE) OWN(BDPLOC) OWN(BTYPE) OWN(BSTATUS) OWN(BDATE) OWN(BDESC) \
  OWN(BBANK) OWN(BDDATE) OWN(BDID)
#define AR_DEPOSIT_RECORD(OWN) OWN(DBANK) OWN(DDATE) OWN(DID) OWN(DPSTSTA)
#define AR_CUSTOMER_RECORD(OWN) OWN(CUST) OWN(CNAME) OWN(CSTATUS)
#define AR_CONTACT_RECORD(OWN) OWN(COCONT) OWN(CONAME) OWN(COCUST)
// The totals record: YEAR the amounts posting adds to, BALANCE those it recomputes.
#define AR_CUSTOMER_TOTALS_RECORD(OWN, YEAR, BALANCE) \
  OWN(CTCUST) OWN(CTAR0) OWN(CTAR1) OWN(CTAR2) OWN(CTAR3) OWN(CTAR4) OWN(CTAFUT) OWN(CTLADT) \
  BALANCE(CTARTOT, receivable) OWN(CTAOBAL) OWN(CTCALCS) \
  YEAR(CTBYTD, billed_this_year) YEAR(CTBNY, billed_next_year) \
  YEAR(CTPYTD, paid_this_year) YEAR(CTPNY, paid_next_year) \
  YEAR(CTTBILY, total_billed_this_year) YEAR(CTTBILN, total_billed_next_year) \
  YEAR(CTAADJY, adjusted_this_year) YEAR(CTAADJN, adjusted_next_year) \
  BALANCE(CTRETBL, retainage) OWN(CTTRTBL) BALANCE(CTCUPPB, customer_prepayments) \
  BALANCE(CTCNPPB, contract_prepayments) BALANCE(CTCRETB, retainage_for_entry)
// clang-format on

// For the lists: a field left out, and the member of a struct of amounts a field makes.
#define AR_NO_FIELD(...)
#define AR_CENTS_MEMBER(field, member) Cents member = 0;
#define AR_SHORT_MEMBER(field, member) short member = 0;

#define AR_FIELD_ENUM(field, ...) field,
namespace status {
enum Field { AR_STATUS_RECORD(AR_FIELD_ENUM, AR_FIELD_ENUM, AR_FIELD_ENUM, AR_FIELD_ENUM) };
}
namespace activity {
enum Field { AR_ACTIVITY_RECORD(AR_FIELD_ENUM, AR_FIELD_ENUM) };
}
namespace distribution {
enum Field { AR_DISTRIBUTION_RECORD(AR_FIELD_ENUM, AR_FIELD_ENUM, AR_FIELD_ENUM) };
}
namespace transaction {
enum Field { AR_TRANSACTION_RECORD(AR_FIELD_ENUM, AR_FIELD_ENUM, AR_FIELD_ENUM) };
}
namespace batch {
enum Field { AR_BATCH_RECORD(AR_FIELD_ENUM) };
}
namespace deposit {
enum Field { AR_DEPOSIT_RECORD(AR_FIELD_ENUM) };
}
namespace customer {
enum Field { AR_CUSTOMER_RECORD(AR_FIELD_ENUM) };
}
namespace contact {
enum Field { AR_CONTACT_RECORD(AR_FIELD_ENUM) };
}
namespace totals {
enum Field { AR_CUSTOMER_TOTALS_RECORD(AR_FIELD_ENUM, AR_FIELD_ENUM, AR_FIELD_ENUM) };
}
#undef AR_FIELD_ENUM

// The field names of each enum, in enum order.
std::span<const char* const> status_names();
std::span<const char* const> activity_names();
std::span<const char* const> distribution_names();
std::span<const char* const> transaction_names();
std::span<const char* const> batch_names();
std::span<const char* const> deposit_names();
std::span<const char* const> customer_names();
// Whether the master file holds a customer of the code (in the case typed, upper or lower case).
// A failure to read throws its status.
bool customer_on_file(short master_file, const std::string& code);
std::span<const char* const> contact_names();
std::span<const char* const> customer_totals_names();

// One record type of an open file: its buffer and the numbers of the named fields. A file
// made from another dictionary than expected (a missing field) gives XIO_NO_SUCH_FIELD.
class Record {
 public:
  Record(short file, short type, std::span<const char* const> names);

  short file() const { return file_; }
  short type() const { return type_; }

  // Every field of the buffer empty or 0.
  void clear();
  void put(int field, std::string_view text);
  void put(int field, double number);
  void put(int field, const x_date_type& date);
  // Text fields that are texts of fixed-width node fields.
  template <size_t N>
  void put_field(int field, const char (&text)[N]) {
    put(field, std::string_view(text, strnlen(text, N)));
  }
  std::string text(int field) const;
  double number(int field) const;
  Cents amount(int field) const { return static_cast<Cents>(number(field)); }
  short whole(int field) const { return static_cast<short>(number(field)); }
  x_date_type date(int field) const;

  // Reads; they answer the engine's status (0, 9, 10, 11 ...).
  short read(short key, short lock = 0) { return xio_rd_record(file_, type_, key, lock); }
  short read_first(short key) { return xio_rd_first(file_, type_, key, 0); }
  short read_ge(short key) { return xio_rd_ge(file_, type_, key, 0); }
  short read_previous(short key) { return xio_rd_previous(file_, type_, key, 0); }
  short read_next(short key) { return xio_rd_next(file_, type_, key, 0); }
  // Set reads: the reads of the record type that follow fill only these fields and the keys'
  // (xio_read_fields); empty reads whole records again. Answers the engine's status.
  short read_only(std::span<const int> fields);
  // Writes; a failure throws its status.
  void write() { check(xio_wr_record(file_, type_)); }
  void replace() { check(xio_rep_record(file_, type_)); }
  void remove() { check(xio_del_record(file_, type_)); }

 private:
  short file_;
  short type_;
  const std::vector<short>* numbers_;
};

// Set reads of a record type for the object's life: for a pass over many records that writes
// none of them back.
class FieldReads {
 public:
  FieldReads(Record& record, std::initializer_list<int> fields) : record_(record) {
    check(record_.read_only(std::span<const int>(fields.begin(), fields.size())));
  }
  FieldReads(const FieldReads&) = delete;
  FieldReads& operator=(const FieldReads&) = delete;
  ~FieldReads() { record_.read_only({}); }

 private:
  Record& record_;
};

// Short names for the record types of the AR files.
struct StatusRecord : Record {
  explicit StatusRecord(short file) : Record(file, kStatusRecord, status_names()) {}
};
struct ActivityRecord : Record {
  explicit ActivityRecord(short file) : Record(file, kActivityRecord, activity_names()) {}
};
struct DistributionRecord : Record {
  explicit DistributionRecord(short file) : Record(file, kDistributionRecord, distribution_names()) {}
};
struct TransactionRecord : Record {
  explicit TransactionRecord(short file) : Record(file, kTransactionRecord, transaction_names()) {}
};
struct CustomerTotalsRecord : Record {
  explicit CustomerTotalsRecord(short file) : Record(file, kCustomerTotalsRecord, customer_totals_names()) {}
};
struct BatchRecord : Record {
  explicit BatchRecord(short file) : Record(file, kBatchRecord, batch_names()) {}
};
struct DepositRecord : Record {
  explicit DepositRecord(short file) : Record(file, kDepositRecord, deposit_names()) {}
};

// --- fields bound to members of structs ---------------------------------------------------

// A member's value into its field of the record's buffer and back, by the member's type.
template <size_t N>
void put_value(Record& record, int field, const char (&text)[N]) {
  record.put_field(field, text);
}
inline void put_value(Record& record, int field, short number) { record.put(field, static_cast<double>(number)); }
inline void put_value(Record& record, int field, double number) { record.put(field, number); }
inline void put_value(Record& record, int field, Cents amount) { record.put(field, static_cast<double>(amount)); }
inline void put_value(Record& record, int field, const x_date_type& date) { record.put(field, date); }
template <size_t N>
void get_value(const Record& record, int field, char (&text)[N]) {
  set_text(text, record.text(field));
}
inline void get_value(const Record& record, int field, short& number) { number = record.whole(field); }
inline void get_value(const Record& record, int field, double& number) { number = record.number(field); }
inline void get_value(const Record& record, int field, Cents& amount) { amount = record.amount(field); }
inline void get_value(const Record& record, int field, x_date_type& date) { date = record.date(field); }

// A field of a record type bound to a member of S: how the member goes into the field and back.
template <class S>
struct MemberField {
  int field;
  void (*put)(Record& record, int field, const S& object);
  void (*get)(const Record& record, int field, S& object);
};

template <class S, auto member>
constexpr MemberField<S> bound(int field) {
  return {field, [](Record& r, int f, const S& s) { put_value(r, f, s.*member); },
          [](const Record& r, int f, S& s) { get_value(r, f, s.*member); }};
}
// A double member that holds whole cents: any other value is refused (cents).
template <class S, double S::*member>
constexpr MemberField<S> bound_cents(int field) {
  return {field, [](Record& r, int f, const S& s) { r.put(f, static_cast<double>(cents(s.*member))); },
          [](const Record& r, int f, S& s) { s.*member = r.number(f); }};
}

// Puts the bound members of object into the record's buffer.
template <class S>
void put_members(Record& record, const S& object, std::span<const MemberField<std::type_identity_t<S>>> fields) {
  for (const MemberField<S>& f : fields) f.put(record, f.field, object);
}
// Reads the bound members of object from the record's buffer.
template <class S>
void get_members(const Record& record, S& object, std::span<const MemberField<std::type_identity_t<S>>> fields) {
  for (const MemberField<S>& f : fields) f.get(record, f.field, object);
}

// A header field by name: read and write through the header buffer.
short header_field(short file, short header, std::string_view name);

}  // namespace arc
