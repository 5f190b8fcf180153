/*
 * Connects the module to the Billing server and wraps its invoices, draws, voids and code tables.
 * Initialize starts the server and sets module_, and a null module_ afterwards means that there is
 * no Billing, for which each method has its own answer. Interfaces are asked for when first needed
 * and kept in members until the destructor or a failed open releases them. The code-table methods
 * need the writer and the table pointers, so OpenTables has to come before them. Results of the
 * server become file statuses through StatusOf or a yes or no through Outcome and Accepted.
 */
#include "app/billing.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "app/constants.h"
#include "app/messages.h"
#include "app/panel_fields.h"
#include "platform/framework/application.h"
#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/io/io.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

// Messages of the AR common library's string table.
enum : int {
  kMsgCodeRequired = 10061,
  kMsgBillingCodeNotFound = 10070,
  kMsgTableCodeNotFound = 10071,
  kMsgNoDrawNumber = 10131,
};

// The module's own message of a Billing that cannot be used.
constexpr int kMsgBillingFailed = 11062;

constexpr const char* kCannotVoid =
    "The Billing interface is not set up correctly.  The <306> can not be voided in Billing [AR0709].";

short Show(int id, std::string_view a1 = wklReplacementNotSet, std::string_view a2 = wklReplacementNotSet) {
  return wklRCString("ARCOMMON").Display(102, id, a1, a2);
}

// Without an application object the run counts as interactive, so messages are shown.
bool Interactive() {
  const qvMainApp* app = QVGetApp();
  return !(app && app->InBackground());
}

short TaskId(qvTask* task) { return task ? static_cast<short>(task->ID()) : 0; }

// The file spec the server checks, from the module's constants.
blFileSpec Spec(std::string_view code, short variant) {
  // A code and variant that match no row leave the whole spec zero.
  blFileSpec spec{};
  for (const arBillingFileSpec& f : ar_billing_file_spec)
    if (f.code == code && f.variant == variant) {
      // Copying at most one byte less than the array holds keeps the last zero of the cleared spec
      // as the terminator.
      std::memcpy(spec.code, f.code.data(), std::min(f.code.size(), sizeof spec.code - 1));
      spec.variant = f.variant;
      spec.id = f.file_id;
    }
  return spec;
}

template <class I>
void ReleaseInterface(I*& pointer) {
  // Setting the pointer to null makes a second release harmless and lets Query fetch the interface
  // anew.
  if (pointer) pointer->Release();
  pointer = nullptr;
}

}  // namespace

// The interfaces are given back before the server is terminated, module_ being the last of them
// because the others were obtained through it.
IBillings::~IBillings() {
  ReleaseInterface(void_);
  ReleaseInterface(code3_);
  ReleaseInterface(table3_);
  ReleaseInterface(code8_);
  ReleaseInterface(table8_);
  ReleaseInterface(code4_);
  ReleaseInterface(table4_);
  ReleaseInterface(code10_);
  ReleaseInterface(table10_);
  ReleaseInterface(tables_);
  ReleaseInterface(write_);
  ReleaseInterface(read_);
  ReleaseInterface(draws_);
  ReleaseInterface(validation_);
  ReleaseInterface(module_);
  // Only the start this object made is undone: another user's server keeps running.
  if (server_started_) TerminateServer(CLSID_BillingServer);
}

template <class I>
bool IBillings::Query(IUnknown* from, const IID& iid, I** out) {
  // An interface already held is reused without asking again, so each member owns one reference
  // however often its method is called.
  if (*out) return true;
  if (!from) return false;
  void* object = nullptr;
  if (FAILED(from->QueryInterface(iid, &object))) return false;
  *out = static_cast<I*>(object);
  return *out != nullptr;
}

// Always answers true: a server that does not start is no failure, it only leaves module_ null.
// Once started, further calls do nothing.
bool IBillings::Initialize() {
  if (!server_started_ && InitializeServer(CLSID_BillingServer, "BL", 2, "AR", "BL", "9.2.18.0") == 1) {
    server_started_ = true;
    module_ = CreateInstance(CLSID_BillingServer, "BL");
  }
  return true;
}

// Maps three ranges of server results onto consecutive statuses: 1 to 4, 5 to 12 and 14 to 17. For
// example 0x80040207 is one past the start of the second range and gives 6. Whatever lies outside
// them, such as 0x80040205 or E_NOINTERFACE, gives 13. The value is compared unsigned because an
// HRESULT with the failure bit set is negative.
short IBillings::StatusOf(HRESULT result) {
  const auto code = static_cast<uint32_t>(result);
  if (result == S_OK) return 0;
  if (code >= 0x80040200u && code <= 0x80040203u) return static_cast<short>(code - 0x80040200u + 1);
  if (code >= 0x80040206u && code <= 0x8004020Du) return static_cast<short>(code - 0x80040206u + 5);
  if (code >= 0x8004020Fu && code <= 0x80040212u) return static_cast<short>(code - 0x8004020Fu + 14);
  return 13;
}

// The kinds are not the table numbers: kind 7 asks for table 8, 12 for table 3 and 13 for table 4.
// Other kinds need no table and are there as soon as Billing is.
bool IBillings::HasTable(short kind) const {
  if (!module_) return false;
  switch (kind) {
    case 7: return table8_ != nullptr;
    case 10: return table10_ != nullptr;
    case 12: return table3_ != nullptr;
    case 13: return table4_ != nullptr;
    default: return true;
  }
}

bool IBillings::Bind(IblAccess* access, qvTask* task, short mode, short level, short flag) {
  const HRESULT result = access->Bind(TaskId(task), mode, level, flag);
  // The same access is bound again by later calls, so already being bound has to count as success.
  return result == S_OK || result == BL_E_ALREADY_BOUND;
}

// Only binds the writer; the callers open it afterwards at the level they need.
HRESULT IBillings::BindWriter(qvTask* task) {
  if (!Query(module_, IID_IblAccess, &write_)) return E_NOINTERFACE;
  return Bind(write_, task, 1, 0, 0) ? S_OK : E_FAIL;
}

// ---- invoices and draws -----------------------------------------------------------------------

short IBillings::ValidateInvoice(qvTask* task, const std::string& invoice) {
  if (!module_) return AR_BILLING_INVOICE_FREE;
  // Failing to reach the access says nothing about the invoice, so the answer is unchecked and not
  // free.
  if (!Query(module_, IID_IblAccess, &read_) || !Bind(read_, task, 0, 3, 1)) return AR_BILLING_INVOICE_UNCHECKED;
  const HRESULT opened = read_->Open(BL_LEVEL_READ, 1);
  // Billing that takes no part, or has no invoices file yet, has issued no invoice.
  if (opened == BL_E_NOT_AVAILABLE || opened == BL_E_NOT_FOUND) return AR_BILLING_INVOICE_FREE;
  if (opened != S_OK || !Query(module_, IID_IblInvoices, &validation_)) return AR_BILLING_INVOICE_UNCHECKED;
  return validation_->InvoiceUsed(qvAlpha(invoice)) != 0 ? AR_BILLING_INVOICE_USED : AR_BILLING_INVOICE_FREE;
}

void IBillings::GetDrawNumber(qvTask* task, const std::string& contract, const std::string& customer,
                              std::string* draw) {
  // *draw is emptied first, so an empty text means that no number was had. Without Billing this
  // happens silently, otherwise with a message.
  if (!draw) return;
  draw->clear();
  if (!module_) return;
  if (!write_) {
    if (BindWriter(task) != S_OK || write_->Open(BL_LEVEL_WRITE, 1) != S_OK) {
      // A writer that is held is taken to be open, so one that failed to open is dropped and the
      // next call tries again.
      ReleaseInterface(write_);
      Show(kMsgNoDrawNumber);
      return;
    }
  }
  qvAlpha number;
  if (!Query(module_, IID_IblInvoices, &draws_) || draws_->NextDraw(qvAlpha(contract), qvAlpha(customer), &number) != S_OK) {
    Show(kMsgNoDrawNumber);
    return;
  }
  *draw = number.Get();
}

// ---- access -----------------------------------------------------------------------------------

short IBillings::OpenForRead(qvTask* task) {
  // Without Billing the answer is the status of a missing file. A missing interface or a failed
  // bind gives 13 through StatusOf.
  if (!module_) return XIO_NOT_FOUND;
  if (!Query(module_, IID_IblAccess, &read_)) return StatusOf(E_NOINTERFACE);
  if (!Bind(read_, task, 0, 3, 1)) return StatusOf(E_FAIL);
  return StatusOf(read_->Open(BL_LEVEL_READ, 1));
}

short IBillings::OpenForWrite(qvTask* task) {
  if (!module_) return XIO_NOT_FOUND;
  // A held writer needs no second open and counts as success.
  if (write_) return 0;
  HRESULT result = BindWriter(task);
  if (result == S_OK) result = write_->Open(BL_LEVEL_WRITE, 1);
  if (result != S_OK) ReleaseInterface(write_);
  return StatusOf(result);
}

bool IBillings::OpenTables(qvTask* task, short level) {
  // With no Billing there is nothing to open, which is not a failure.
  if (!module_) return true;
  HRESULT result = BindWriter(task);
  if (result == S_OK) result = write_->Open(level, 1);
  if (result == S_OK) result = Query(write_, IID_IblTables, &tables_) ? S_OK : E_NOINTERFACE;
  if (result == S_OK) {
    for (auto [number, table] : {std::pair{10, &table10_}, {8, &table8_}, {3, &table3_}, {4, &table4_}}) {
      // Table overwrites the pointer, so a reference from an earlier opening is given back first.
      ReleaseInterface(*table);
      result = tables_->Table(static_cast<short>(number), table);
    }
  }
  return Outcome(task, "its code tables could not be opened", result);
}

bool IBillings::CheckTables(qvTask* task) {
  if (!module_) return true;
  HRESULT result = BindWriter(task);
  if (result == S_OK) result = write_->CheckFile(Spec("BLW", 1), 1, 1, 0, 0);
  if (result == S_OK) result = write_->CheckFile(Spec("BLI", 1), 1, 1, 0, 0);
  if (result == S_OK) result = write_->CheckFile(Spec("BLW", 2), 0, 1, 0, 0);
  if (result == S_OK || result == BL_E_NOT_FOUND || result == bl_result(XIO_LOCKED)) {
    result = write_->CheckFile(Spec("BLI", 2), 0, 1, 0, 0);
    // A history file is made when Billing first moves invoices to history: until then none is
    // there, and nothing is missing.
    if (result == BL_E_NOT_FOUND) result = S_OK;
  }
  return Outcome(task, "its files did not check out", result);
}

// Turns a result into yes or no. Billing that is not available gives a silent no; other failures
// are logged, shown and set on the task, which may be null.
bool IBillings::Outcome(qvTask* task, const char* failure, HRESULT result) {
  if (result == S_OK) return true;
  if (result == BL_E_NOT_AVAILABLE) return false;
  const std::string reason(ar_file_status_text(StatusOf(result)));
  x_log("AR", std::string("Billing: ") + failure + ": " + reason);
  wklRCString().Display(XW_MSG_STOP, kMsgBillingFailed, failure, reason);
  if (task) task->SetStatus(1);
  return false;
}

// ---- voids ------------------------------------------------------------------------------------

short IBillings::VoidInvoice(const qvAlpha& customer, const qvAlpha& invoice, const qvDate& status_date,
                             const qvNum<short>& status_sequence) {
  if (!module_) {
    ar_message_box(kCannotVoid, MB_OK, 0, 0);
    return 0;
  }
  if (!Query(module_, IID_IblVoid, &void_)) return 0;
  // Only the low 16 bits are kept: 0x00010003 becomes 3, and 0xFFFF becomes -1 as a short.
  return static_cast<short>(void_->VoidInvoice(customer, invoice, status_date, status_sequence) & 0xFFFF);
}

unsigned char IBillings::VoidDraw(const qvChoice& reinstate, const qvAlpha& customer, const qvAlpha& contract,
                                  const qvDate& status_date, const qvNum<short>& status_sequence, const qvAlpha& invoice,
                                  const qvAlpha& draw) {
  if (!module_) {
    ar_message_box(kCannotVoid, MB_OK, 0, 0);
    return 0;
  }
  // Shares void_ with VoidInvoice, so whichever runs first fetches the interface.
  if (!Query(module_, IID_IblVoid, &void_)) return 0;
  return void_->VoidDraw(reinstate, customer, contract, status_date, status_sequence, invoice, draw);
}

// ---- code tables ------------------------------------------------------------------------------

bool IBillings::Picked(HRESULT result, short panel, short field, const qvAlpha& code) {
  // Anything but S_OK leaves the field alone and answers false. With panel or field 0 the pick
  // still succeeds, but the code is written nowhere.
  if (result != S_OK) return false;
  if (panel != 0 && field != 0) {
    x_value_def value;
    x_clear_value(value);
    x_set_alpha(value, code.Get());
    ar_set_field_changed(panel, field, &value);
  }
  return true;
}

bool IBillings::PickCode1(short panel, short field) {
  // A missing module, writer or table answers false here, whereas the other three pick methods
  // answer true in that case without changing the field.
  if (!module_ || !write_ || !table10_ || !Query(table10_, IID_IblCodeTable10, &code10_)) return false;
  qvAlpha code;
  return Picked(code10_->Pick(&code, 0), panel, field, code);
}

bool IBillings::PickCode2(short panel, short field) {
  if (!module_ || !write_ || !table8_) return true;
  if (!Query(table8_, IID_IblCodeTable8, &code8_)) return false;
  qvAlpha code;
  return Picked(code8_->Pick(&code), panel, field, code);
}

bool IBillings::PickCode3(short panel, short field) {
  if (!module_ || !write_ || !table3_) return true;
  if (!Query(table3_, IID_IblCodeTable3, &code3_)) return false;
  // This table's pick takes a date, and the current one is passed.
  x_date_type today;
  xd_get_date(&today);
  qvAlpha code;
  return Picked(code3_->Pick(&code, qvDate(today)), panel, field, code);
}

bool IBillings::PickCode4(short panel, short field, const qvChoice& choice) {
  if (!module_ || !write_ || !table4_) return true;
  if (!Query(table4_, IID_IblCodeTable4, &code4_)) return false;
  x_date_type today;
  xd_get_date(&today);
  qvAlpha code;
  // The caller's choice goes to the table along with today's date, so the pick can depend on both.
  return Picked(code4_->Pick(choice, &code, qvDate(today)), panel, field, code);
}

// Prepares the code for the validating methods. True means there is a code to look up; false means
// the matter is settled and *answer is the validation's result.
bool IBillings::CodeToCheck(short panel, short field, const char* text, bool report_empty, bool report_errors,
                            std::string* code, bool* answer) {
  *code = text ? text : "";
  // A null or empty text falls back to what the panel's field holds, provided both numbers are
  // given.
  if (code->empty() && panel != 0 && field != 0) *code = ar_field_text_to_bstr(panel, field).str();
  // Only blanks are trimmed. In "  A1 " the first other character is at 2 and the last at 3, so
  // two characters from 2 give "A1"; a text of blanks alone becomes empty.
  const auto first = code->find_first_not_of(' ');
  *code = first == std::string::npos ? std::string() : code->substr(first, code->find_last_not_of(' ') - first + 1);
  if (!code->empty()) return true;
  *answer = !(report_empty && report_errors && Interactive());
  if (!*answer) Show(kMsgCodeRequired);
  return false;
}

// Unlike an empty code, an unknown one is refused in a background run too; there and without
// report_errors only the message is left out.
bool IBillings::Accepted(HRESULT result, bool report_errors, const char* label, const std::string& code) {
  if (result == S_OK) return true;
  if (report_errors && Interactive()) {
    if (label) Show(kMsgTableCodeNotFound, label, code);
    else Show(kMsgBillingCodeNotFound, code);
  }
  return false;
}

// The four validating methods share this order: accept when there is nothing to check against,
// settle an empty code, then ask the table. An empty code can therefore be refused before the
// table's interface is even requested.
bool IBillings::ValidateCode1(short panel, short field, const char* text, bool report_empty, bool report_errors) {
  if (!module_ || !write_ || !table10_) return true;
  std::string code;
  bool answer = true;
  if (!CodeToCheck(panel, field, text, report_empty, report_errors, &code, &answer)) return answer;
  if (!Query(table10_, IID_IblCodeTable10, &code10_)) return true;
  // Despite its name, Invalid answers S_OK for a code that is accepted. The null label selects the
  // message that names just the code.
  return Accepted(code10_->Invalid(qvAlpha(code)), report_errors, nullptr, code);
}

bool IBillings::ValidateCode2(short panel, short field, const char* text, bool report_empty, bool report_errors) {
  if (!module_ || !write_ || !table8_) return true;
  std::string code;
  bool answer = true;
  if (!CodeToCheck(panel, field, text, report_empty, report_errors, &code, &answer)) return answer;
  if (!Query(table8_, IID_IblCodeTable8, &code8_)) return true;
  // The label selects the message that names the table as well as the code.
  return Accepted(code8_->Invalid(qvAlpha(code)), report_errors, "<320F>", code);
}

bool IBillings::ValidateCode3(short panel, short field, const char* text, bool report_empty, bool report_errors) {
  if (!module_ || !write_ || !table3_) return true;
  std::string code;
  bool answer = true;
  if (!CodeToCheck(panel, field, text, report_empty, report_errors, &code, &answer)) return answer;
  if (!Query(table3_, IID_IblCodeTable3, &code3_)) return true;
  return Accepted(code3_->Invalid(qvAlpha(code)), report_errors, "<321F> table", code);
}

bool IBillings::ValidateCode4(const qvChoice& choice, short panel, short field, const char* text, bool report_empty,
                              bool report_errors) {
  if (!module_ || !write_ || !table4_) return true;
  std::string code;
  bool answer = true;
  if (!CodeToCheck(panel, field, text, report_empty, report_errors, &code, &answer)) return answer;
  if (!Query(table4_, IID_IblCodeTable4, &code4_)) return true;
  // The code is checked for the given choice, so the same code may be accepted for one choice and
  // refused for another.
  return Accepted(code4_->Invalid(choice, qvAlpha(code)), report_errors, "<330F>", code);
}
