// The records of the AR files as this library reads and writes them: one record type of an
// open data file with the fields it uses, addressed by field enums whose names follow the data
// dictionaries.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/value.h"
#include "suite/arcommon/internal.h"

namespace arc {

// Record types.
inline constexpr short kStatusRecord = 1;        // activity file
inline constexpr short kActivityRecord = 2;      // activity file
inline constexpr short kDistributionRecord = 3;  // activity file
inline constexpr short kTransactionRecord = 1;   // transaction file
inline constexpr short kBatchRecord = 2;         // transaction file
inline constexpr short kCustomerRecord = 1;      // master file
inline constexpr short kContactRecord = 1;       // standard file

// Keys.
inline constexpr short kPrimaryKey = 0;
inline constexpr short kTransactionBatchKey = 1;     // TAPPL, TBATCH, TSOURCE, TENTLIN
inline constexpr short kTransactionActivityKey = 2;  // TCUST, TSTATYP, TACTDAT, TSTASEQ, TACTSEQ
inline constexpr short kBatchKey = 1;                // BAPPL, BATCH, BSOURCE
inline constexpr short kStatusInvoiceKey = 10;       // SINV

namespace status {
enum Field {
  SCUST, STYPE, SDATE, SSEQ, SSTAT, SINV, SDRAW, SCNTRT, SCNTRTI, SCJOB, SCEXTRA, SCPHASE, SDUEDAT,
  SINVAMT, SPMTAMT, SADJAMT, SRETHLD, SRETBLD, SDISAMT, SFCAMT, SPPAMT, SBALAMT, SBALFC, SACTSEQ, SNDID,
  kCount
};
}
namespace activity {
enum Field {
  ACUST, ASTYPE, ADATE, ASSEQ, ASEQ, ATYPE, ASTAT, AINV, ADRAW, AINVDAT, ADUEDAT, ADISDAT, AACTDAT,
  APMTTYP, APMT, APMTBNK, APMTDDT, APMTDID, APMTDIM, AADJDAT, AADJTA, AADJTYN, AADJTYA, AADJ, ACNTRT,
  ACNTRTI, AJOB, AEXTRA, APHASE, AREF, ADESC, AAMT, AFCAMT, ARETHLD, ARETBLD, APPAMT, ADISAMT,
  kCount
};
}
namespace distribution {
enum Field {
  RCUST, RSTYPE, RDATE, RSSEQ, RASEQ, RDSEQ, RTYPE, RAMT, RPPAMT, RRETAMT, RUNTBIL, RCNTRT, RCNTRTI,
  RJOB, REXTRA, RPHASE, RTAXGP, RTAXID, RTAXST, RTAXEX, RTAXRAT, RTAXABL, RVENDOR, RAPINV, RAPINVD,
  RADATE, RADA, RACA, RRETA, RTXRTA, RCDA, RCCA, RICP, RICR, RWRKORD, RWOITEM, RSLNAME, RORTYPE,
  RORDATE, RORSSEQ, RORASEQ, RORDSEQ,
  kCount
};
}
namespace transaction {
enum Field {
  TCUST, TDATE, TRUN, TSEQ, TYPE, TATYPE, TINV, TDRAW, TREFDAT, TDUEDAT, TDISDAT, TDEPTYN, TDEPTYA,
  TPMTTYP, TPMT, TBANK, TDEPDAT, TDEPID, TDEPSEQ, TADJTA, TADJTYN, TADJTYA, TADJ, TCNTRT, TCNTRTI,
  TJOB, TEXTRA, TPHASE, TCAT, TTAXGP, TTAXID, TTAXEX, TTAXABL, TVEND, TAPINV, TAPID, TREF, TDESC,
  TDA, TCA, TDA2, TCA2, TADATE, TGLJRN, TUNTBIL, TAMT, TRETAMT, TENTLIN, TSTATYP, TACTDAT, TSTASEQ,
  TACTSEQ, TDSTSEQ, TWRKORD, TWOITEM, TSLNAME, TAPPL, TBATCH, TSOURCE, TRDPLOC,
  kCount
};
}
namespace batch {
enum Field { BAPPL, BATCH, BSOURCE, BDPLOC, BTYPE, BSTATUS, BDATE, BDESC, kCount };
}
namespace customer {
enum Field { CUST, CNAME, CSTATUS, kCount };
}
namespace contact {
enum Field { COCONT, CONAME, COCUST, kCount };
}

// The field names of each enum, in enum order.
std::span<const char* const> status_names();
std::span<const char* const> activity_names();
std::span<const char* const> distribution_names();
std::span<const char* const> transaction_names();
std::span<const char* const> batch_names();
std::span<const char* const> customer_names();
std::span<const char* const> contact_names();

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
  // Writes; a failure throws its status.
  void write() { check(xio_wr_record(file_, type_)); }
  void replace() { check(xio_rep_record(file_, type_)); }
  void remove() { check(xio_del_record(file_, type_)); }

 private:
  short file_;
  short type_;
  const std::vector<short>* numbers_;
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
struct BatchRecord : Record {
  explicit BatchRecord(short file) : Record(file, kBatchRecord, batch_names()) {}
};

// A header field by name: read and write through the header buffer.
short header_field(short file, short header, std::string_view name);

}  // namespace arc
