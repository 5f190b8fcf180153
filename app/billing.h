// The module's client of the Billing module's server ("BL"). The invoice grid asks it whether
// Billing knows an invoice number, document numbering asks it for a contract's next draw
// number, and other tasks open Billing's files and code tables through it, check its files and
// void invoices and draws in Billing. Each user makes its own object; Initialize starts the
// server and the destructor stops it again. Without the server every operation answers a fixed
// default.
#pragma once

#include <string>

#include "platform/base/typed.h"
#include "suite/interfaces/billing.h"

class qvTask;

// What ValidateInvoice knows of an invoice number.
enum : short {
  AR_BILLING_INVOICE_FREE = 0,       // Billing has not issued it (takes no part, or has no invoices file)
  AR_BILLING_INVOICE_USED = 1,       // Billing issued it
  AR_BILLING_INVOICE_UNCHECKED = 2,  // Billing could not be asked (its files unreadable): the caller refuses the id
};

class IBillings {
 public:
  IBillings() = default;
  virtual ~IBillings();
  IBillings(const IBillings&) = delete;
  IBillings& operator=(const IBillings&) = delete;

  // Starts the server and makes the module object when it runs. Always true; the operations
  // test for the object.
  bool Initialize();

  // Whether a code table was opened (OpenTables): kind 7 table 8, 10 table 10, 12 table 3,
  // 13 table 4; any other kind true. False without the module object.
  bool HasTable(short kind) const;

  // AR_BILLING_INVOICE_*; FREE without the module object, when Billing is not available and
  // while it has no invoices file.
  short ValidateInvoice(qvTask* task, const std::string& invoice);
  // The next draw number of a contract for a customer into *draw (empty when none could be
  // had: message 10131 says so).
  void GetDrawNumber(qvTask* task, const std::string& contract, const std::string& customer, std::string* draw);

  // Statuses of the data-file engine (StatusOf); 3 without the module object. A write access is
  // opened once and kept.
  short OpenForRead(qvTask* task);
  short OpenForWrite(qvTask* task);
  // Opens code tables 10, 8, 3 and 4 at a level. False when Billing is not available, and
  // after a failure, which is shown, logged and sets the task's status to 1. True without the
  // module object.
  bool OpenTables(qvTask* task, short level);
  // Checks Billing's invoice and draw files (the current ones are made when missing; the history
  // files may be missing). False when Billing is not available, and after a failure, which is
  // shown, logged and sets the task's status to 1. True without the module object.
  bool CheckTables(qvTask* task);

  // Voids in Billing: without the module object the user is told that Billing cannot void and
  // the answer is 0. VoidInvoice answers 0 stop, 1 void in receivables only, 2 voided in
  // Billing too; VoidDraw non-zero when Billing voided the draw.
  short VoidInvoice(const qvAlpha& customer, const qvAlpha& invoice, const qvDate& status_date,
                    const qvNum<short>& status_sequence);
  unsigned char VoidDraw(const qvChoice& reinstate, const qvAlpha& customer, const qvAlpha& contract,
                         const qvDate& status_date, const qvNum<short>& status_sequence, const qvAlpha& invoice,
                         const qvAlpha& draw);

  // Code tables 10, 8, 3 and 4: a pick lists the codes and writes the chosen one into the panel
  // field (marked changed); a validation checks a code (from code, else from the panel field)
  // with messages 10061, 10070 and 10071. Without the module, the write access or the table,
  // PickCode1 answers false and everything else true.
  bool PickCode1(short panel, short field);
  bool PickCode2(short panel, short field);
  bool PickCode3(short panel, short field);
  bool PickCode4(short panel, short field, const qvChoice& choice);
  bool ValidateCode1(short panel, short field, const char* code, bool report_empty, bool report_errors);
  bool ValidateCode2(short panel, short field, const char* code, bool report_empty, bool report_errors);
  bool ValidateCode3(short panel, short field, const char* code, bool report_empty, bool report_errors);
  bool ValidateCode4(const qvChoice& choice, short panel, short field, const char* code, bool report_empty,
                     bool report_errors);

  // A server result as a status of the data-file engine: 0x80040200 to 0x80040203 give 1 to 4,
  // 0x80040206 to 0x8004020D give 5 to 12, 0x8004020F to 0x80040212 give 14 to 17, S_OK 0;
  // every other result, 0x8004020E (Billing not available) included, 13.
  static short StatusOf(HRESULT result);

 private:
  template <class I>
  static bool Query(IUnknown* from, const IID& iid, I** out);
  // Binds an access to the task; true also when it was bound to it before.
  static bool Bind(IblAccess* access, qvTask* task, short mode, short level, short flag);
  // The write access, bound to the task (got when missing); the result of the bind.
  HRESULT BindWriter(qvTask* task);
  // The code a validation checks; false with its answer in *answer when the table need not be
  // asked (an empty code).
  static bool CodeToCheck(short panel, short field, const char* text, bool report_empty, bool report_errors,
                          std::string* code, bool* answer);
  // The answer of a table's validation, with its message.
  static bool Accepted(HRESULT result, bool report_errors, const char* label, const std::string& code);
  // The answer of OpenTables and CheckTables: true on success; false when Billing is not
  // available, and after a failure, which the user is shown and which goes into the task's
  // status (1) and the log.
  static bool Outcome(qvTask* task, const char* failure, HRESULT result);
  // The answer of a pick: the chosen code into the panel field.
  static bool Picked(HRESULT result, short panel, short field, const qvAlpha& code);

  IUnknown* module_ = nullptr;
  IblInvoices* validation_ = nullptr;
  IblInvoices* draws_ = nullptr;
  IblAccess* read_ = nullptr;
  IblAccess* write_ = nullptr;
  IblTables* tables_ = nullptr;
  IUnknown* table10_ = nullptr;
  IblCodeTable10* code10_ = nullptr;
  IUnknown* table4_ = nullptr;
  IblCodeTable4* code4_ = nullptr;
  IUnknown* table8_ = nullptr;
  IblCodeTable8* code8_ = nullptr;
  IUnknown* table3_ = nullptr;
  IblCodeTable3* code3_ = nullptr;
  IblVoid* void_ = nullptr;
  bool server_started_ = false;  // by this object's Initialize
};
