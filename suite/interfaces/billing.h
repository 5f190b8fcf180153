// The billing module ("BL") as its callers see it: the server class, the interfaces of its
// module object, access objects and code tables, and the results they answer. Operation
// numbers count QueryInterface, AddRef and Release as 0 to 2.
//
// The module keeps its data in the company's files "BLI" (the invoices Billing issued, variant 1
// current and 2 history), "BLW" (the draws issued per contract and customer, likewise) and
// "BLT" (its code tables). A caller binds an access object to its task and opens it at level 3
// (read) or 4 (write) before it reads or issues anything.
#pragma once

#include "platform/base/typed.h"
#include "platform/modules/com.h"

inline constexpr CLSID CLSID_BillingServer = qv_guid("{3BAA8EE0-0450-11D1-A940-000083F192C0}");

inline constexpr IID IID_IblAccess = qv_guid("{A18C456F-8863-4A0E-A89E-00F8FEAC4622}");
inline constexpr IID IID_IblInvoices = qv_guid("{878757A2-7B32-11D2-B565-0000A00E0B2E}");
// The suite's tables interface, as the contracts module has it too.
inline constexpr IID IID_IblTables = qv_guid("{A5953AF5-72E8-11D0-B5DA-000083225D64}");
inline constexpr IID IID_IblCodeTable10 = qv_guid("{66553190-E844-11D0-A8D4-C0A0B7000000}");
inline constexpr IID IID_IblCodeTable8 = qv_guid("{C2D62DB0-E818-11D0-A8D2-C635FB000000}");
inline constexpr IID IID_IblCodeTable3 = qv_guid("{0585D960-E83D-11D0-A8D3-8849EB000000}");
inline constexpr IID IID_IblCodeTable4 = qv_guid("{27BC0F50-E937-11D0-A8D7-F6C5B5000000}");
inline constexpr IID IID_IblVoid = qv_guid("{4204FF50-6151-11D3-937C-0090277B4717}");

// Failures carry a status of the data-file engine: 1 to 4 as 0x80040200 to 0x80040203, 5 to 17
// as 0x80040206 to 0x80040212 (13, 0x8004020E, is "Billing is not available to this run").
constexpr HRESULT bl_result(short status) {
  if (status == 0) return S_OK;
  if (status >= 1 && status <= 4) return qv_hresult(0x800401FFu + static_cast<unsigned>(status));
  if (status >= 5 && status <= 17) return qv_hresult(0x80040201u + static_cast<unsigned>(status));
  return E_FAIL;
}
inline constexpr HRESULT BL_E_NOT_FOUND = bl_result(3);         // 0x80040202: a file or record Billing does not have
inline constexpr HRESULT BL_E_NOT_AVAILABLE = bl_result(13);    // 0x8004020E: Billing is not installed
inline constexpr HRESULT BL_E_ALREADY_BOUND = qv_hresult(0x8004021F);  // the access is bound to this task already

// Open levels of an access object.
enum : short { BL_LEVEL_READ = 3, BL_LEVEL_WRITE = 4 };

// A file of Billing: its file-control code, variant and file id (1041 "BLI" 1, 1042 "BLI" 2,
// 1051 "BLW" 1, 1052 "BLW" 2, 1031 "BLT" 1).
struct blFileSpec {
  char code[4];
  short variant;
  short id;
};

// Access to Billing's files for one task; a fresh object at every query. The tables of the
// code tables come from an opened access (IblTables).
struct IblAccess : IUnknown {
  // 3: mode 0 to read, 1 to write; BL_E_ALREADY_BOUND when bound to the task before.
  virtual HRESULT Bind(short task, short mode, short level, short flag) = 0;
  QV_UNUSED_SLOT(4)
  QV_UNUSED_SLOT(5)
  QV_UNUSED_SLOT(6)
  // 7: opens Billing's files at a level (3 to read, 4 or more to write); the write level makes
  // the current files when absent.
  // BL_E_NOT_AVAILABLE without Billing, BL_E_NOT_FOUND without its files (read level),
  // E_UNEXPECTED before Bind.
  virtual HRESULT Open(short level, short flag) = 0;
  // 8: checks one file: S_OK when it is there and of its layout; `create` 1 makes it when
  // absent, else BL_E_NOT_FOUND; bl_result(15) for another layout; BL_E_NOT_AVAILABLE without
  // Billing.
  virtual HRESULT CheckFile(const blFileSpec& spec, short create, short reserved1, short reserved2,
                            short reserved3) = 0;

 protected:
  ~IblAccess() = default;
};

// Billing's invoices and draws.
struct IblInvoices : IUnknown {
  QV_UNUSED_SLOT(3)
  // 4: non-zero when Billing has issued the invoice number.
  virtual unsigned char InvoiceUsed(const qvAlpha& invoice) = 0;
  // 5: issues the next draw number of the contract for the customer; needs an access opened to
  // write (E_UNEXPECTED otherwise).
  virtual HRESULT NextDraw(const qvAlpha& contract, const qvAlpha& customer, qvAlpha* draw) = 0;

 protected:
  ~IblInvoices() = default;
};

struct IblTables : IUnknown {
  virtual HRESULT Table(short number, IUnknown** table) = 0;  // 3: tables 10, 8, 3 and 4

 protected:
  ~IblTables() = default;
};

// Code tables. A pick shows the codes of the table as a list: S_OK with the chosen code, S_FALSE
// when none was chosen. A validation answers S_OK for a code of the table and S_FALSE (non-zero)
// for any other. Tables 3 and 4 list the codes valid at the date; table 4 holds codes per choice.
struct IblCodeTable10 : IUnknown {
  virtual HRESULT Pick(qvAlpha* code, short choice) = 0;  // 3
  virtual HRESULT Invalid(const qvAlpha& code) = 0;      // 4

 protected:
  ~IblCodeTable10() = default;
};

struct IblCodeTable8 : IUnknown {
  virtual HRESULT Pick(qvAlpha* code) = 0;           // 3
  virtual HRESULT Invalid(const qvAlpha& code) = 0;  // 4

 protected:
  ~IblCodeTable8() = default;
};

struct IblCodeTable3 : IUnknown {
  virtual HRESULT Pick(qvAlpha* code, const qvDate& date) = 0;  // 3
  QV_UNUSED_SLOT(4)
  virtual HRESULT Invalid(const qvAlpha& code) = 0;  // 5

 protected:
  ~IblCodeTable3() = default;
};

struct IblCodeTable4 : IUnknown {
  virtual HRESULT Pick(const qvChoice& choice, qvAlpha* code, const qvDate& date) = 0;  // 3
  QV_UNUSED_SLOT(4)
  virtual HRESULT Invalid(const qvChoice& choice, const qvAlpha& code) = 0;  // 5

 protected:
  ~IblCodeTable4() = default;
};

// Voids in Billing of what the receivables module voids.
struct IblVoid : IUnknown {
  // 3: an invoice of a customer (with its open item's status date and sequence): 2 voided in
  // Billing too, 1 Billing did not issue it (void in receivables only), 0 stop (Billing holds
  // it in use; the reason was shown).
  virtual HRESULT VoidInvoice(const qvAlpha& customer, const qvAlpha& invoice, const qvDate& status_date,
                              const qvNum<short>& status_sequence) = 0;
  // 4: a draw of a contract and customer, with its invoice: non-zero when Billing voided it, or
  // the void of that invoice (3) took it before.
  virtual unsigned char VoidDraw(const qvChoice& reinstate, const qvAlpha& customer, const qvAlpha& contract,
                                 const qvDate& status_date, const qvNum<short>& status_sequence,
                                 const qvAlpha& invoice, const qvAlpha& draw) = 0;

 protected:
  ~IblVoid() = default;
};
