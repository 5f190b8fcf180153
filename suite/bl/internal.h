// Inner working of the billing module, shared by its source files. Not for callers.
#pragma once

#include <string>

#include "platform/io/qvio.h"
#include "platform/modules/server.h"
#include "suite/interfaces/billing.h"

namespace bl {

// Messages of the module's string table ("BL").
enum : int {
  kMsgInvoiceInUse = 1,
};

// Opens a file of Billing ("BLI", "BLW", "BLT") for update; 3 when the company has none and
// `create` is false.
short open_file(const char* code, short variant, bool create, short* file);

// Billing's current files and its history of invoices, open while some access object has them
// open. The read level opens those that exist (3 when the invoices file does not); the write
// level makes the current files that are absent. Either fails when a file that is there cannot
// be opened. close takes back one open of the level.
class Files {
 public:
  short open(short level);
  void close(short level);
  bool writable() const { return writers_ > 0; }
  short draws() const { return draws_; }
  short tables() const { return tables_; }

 private:
  void close_all();
  int readers_ = 0;
  int writers_ = 0;
  short invoices_ = 0;
  short history_ = 0;  // of invoices: only checked, InvoiceUsed reads it for itself
  short draws_ = 0;
  short tables_ = 0;
};
Files& files();

// An invoice Billing issued ("BLI", record type 1, key 0 BINV).
struct InvoiceCursor : qvioCursor {
  explicit InvoiceCursor(short file) : qvioCursor(qvioDataFileReference(file), 1, 0) { Initialize(); }
  void Initialize() override;
  qvAlpha invoice, customer, contract;
  qvNum<long> draw;
  qvChoice status;
};
enum : short { kInvoiceOpen = 1, kInvoiceVoid = 2 };

// A draw issued for a contract and customer ("BLW", record type 1, key 0 WCNTRT, WCUST, WNUM).
struct DrawCursor : qvioCursor {
  explicit DrawCursor(short file) : qvioCursor(qvioDataFileReference(file), 1, 0) { Initialize(); }
  void Initialize() override;
  qvAlpha contract, customer, invoice;
  qvNum<long> number;
  qvDate date;
  qvChoice status;
};
enum : short { kDrawIssued = 1, kDrawBilled = 2, kDrawVoid = 3 };

// A new access object (one reference).
IblAccess* new_access();
// A code table (one reference): 10, 8, 3 or 4.
IUnknown* new_code_table(short number);

}  // namespace bl
