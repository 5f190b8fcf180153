// Billing: a sibling module of the suite, loaded by the module code "BL". It serves the billing
// class: a module object that knows the invoice numbers and draws Billing issued, issues the
// next draw of a contract, voids invoices and draws, and hands out access objects to its files.
#include <string>
#include <tuple>
#include <utility>

#include "platform/base/date.h"
#include "platform/modules/module_identity.h"
#include "platform/text/rcstring.h"
#include "suite/bl/internal.h"
#include "suite/support/support.h"

// Finds, numbers and voids invoices and draws through one COM object that offers two interfaces.
// NextDraw works on the shared Files object, which must be open at the write level at that moment;
// the lookups and voids open their own file for the length of the call. Each change runs as a step
// inside sib::all_or_nothing, whose status decides what the caller is told. The void of an invoice
// also voids its draw, and the void of a draw also voids the invoice named with it, so both paths
// meet in void_draw.
QV_MODULE_IDENTITY("BL", QV_SUITE_MODULE_VERSION, "BL")

namespace bl {

namespace {

// The module's files are known from the moment it is loaded.
[[maybe_unused]] const bool files_defined = [] {
  // Code and variant together pick a file, and open_file takes the same pair: for "BLI", variant 1
  // is the current invoices and variant 2 their history.
  xio_define_prenamed("BLI", 1, "INVOICE.BLI", "bl_invoices");
  xio_define_prenamed("BLI", 2, "HISTORY.BLI", "bl_invoices");
  xio_define_prenamed("BLW", 1, "DRAW.BLW", "bl_draws");
  xio_define_prenamed("BLW", 2, "HISTORY.BLW", "bl_draws");
  xio_define_prenamed("BLT", 1, "TABLE.BLT", "bl_tables");
  return true;
}();

// Takes off spaces at both ends, no other white space; text of spaces alone becomes empty. For "
// A1 " first is 2 and last is 3, so two characters are kept.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  const auto last = text.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// A file opened for one call, closed with it.
class OwnFile {
 public:
  OwnFile(const char* code, short variant) : status_(open_file(code, variant, false, &file_)) {}
  OwnFile(const OwnFile&) = delete;
  OwnFile& operator=(const OwnFile&) = delete;
  ~OwnFile() {
    // A failed open leaves no handle to close, so the status decides.
    if (status_ == XIO_OK) xio_cls_file(file_);
  }
  short status() const { return status_; }
  short file() const { return file_; }

 private:
  // Must stay declared before status_: members are initialized in this order, and open_file writes
  // the handle here while status_ is being initialized. The other way round, the 0 would wipe out
  // the handle.
  short file_ = 0;
  short status_;
};

// Has no fields of its own; what outlasts a call is in the files and in the object behind files().
class BillingModule final : public qvComObject<IblInvoices>, public IblVoid {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The access object is a separate, new one that already carries its single reference, so
    // AddRef of this object is not called for it.
    if (iid == IID_IblAccess) {
      *object = new_access();
      return S_OK;
    }
    // IUnknown is answered through the IblInvoices side each time, because COM compares these
    // pointers to tell whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IblInvoices) *object = static_cast<IblInvoices*>(this);
    else if (iid == IID_IblVoid) *object = static_cast<IblVoid*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // Both bases declare the reference calls; these overrides lead them to one counter, whichever
  // interface the caller holds.
  ULONG AddRef() override { return qvComObject<IblInvoices>::AddRef(); }
  ULONG Release() override { return qvComObject<IblInvoices>::Release(); }

  // Billing's current and history invoices.
  unsigned char InvoiceUsed(const qvAlpha& number) override {
    const std::string invoice = trimmed(number.Get());
    if (invoice.empty()) return 0;
    // Current invoices first, then history. A file that does not open is passed over, so a company
    // without history is still answered from the current file.
    for (short variant : {1, 2}) {
      OwnFile file("BLI", variant);
      if (file.status() != XIO_OK) continue;
      InvoiceCursor cursor(file.file());
      cursor.invoice.Set(invoice);
      if (cursor.Fetch() == XIO_OK) return 1;
    }
    return 0;
  }

  // The draws of a contract for a customer are numbered 1, 2, 3 ...; the new one is kept as
  // issued, so that no one else gets its number.
  HRESULT NextDraw(const qvAlpha& contract, const qvAlpha& customer, qvAlpha* draw) override {
    if (!draw) return E_POINTER;
    // Only the contract is required; a blank customer is accepted and becomes part of the key like
    // any other.
    if (trimmed(contract.Get()).empty()) return E_INVALIDARG;
    // Needs an access object that holds the files open at the write level; a read level alone is
    // refused even if the draws file is open.
    if (!files().writable() || files().draws() == 0) return E_UNEXPECTED;
    long last = 0;
    const short status = sib::all_or_nothing([&]() -> short {
      DrawCursor cursor(files().draws());
      cursor.AddCondition("WCNTRT", qvioCursor::Equal, qvAlpha(trimmed(contract.Get())));
      cursor.AddCondition("WCUST", qvioCursor::Equal, qvAlpha(trimmed(customer.Get())));
      cursor.contract.Set(trimmed(contract.Get()));
      cursor.customer.Set(trimmed(customer.Get()));
      // Number 0 places the read before draw 1. As the key ends in the number, the records come in
      // rising order and the last one read has the highest: after 1, 2 and 3, last is 3 and the
      // new draw is 4. Void draws are read too, so their numbers are not given out again.
      cursor.number.Set(0);
      short read = cursor.FetchGE();
      for (; read == XIO_OK; read = cursor.FetchNext()) last = cursor.number.Value();
      // Running out of records is the normal end, and with no draw at all last stays 0 and the
      // first number is 1. Any other status stops here, since a number taken from an incomplete
      // read could exist already.
      if (read != XIO_END && read != XIO_EMPTY) return read;
      // The reads use the same fields as the insert, so the whole key is set again before the new
      // record is written.
      cursor.contract.Set(trimmed(contract.Get()));
      cursor.customer.Set(trimmed(customer.Get()));
      cursor.number.Set(static_cast<double>(last + 1));
      x_date_type today;
      xd_get_date(&today);
      cursor.date.Set(today);
      cursor.invoice.Set("");
      cursor.status.Set(kDrawIssued);
      return cursor.Insert();
    });
    if (status != XIO_OK) return bl_result(status);
    // The caller's text is set only once the draw is stored, so a failure leaves it untouched.
    draw->Set(std::to_string(last + 1));
    return S_OK;
  }

  // The answer is a plain code inside an HRESULT: 0 for failure, 1 when there was nothing to void,
  // 2 when the invoice was voided. SUCCEEDED holds for all three, so callers must compare the
  // value.
  HRESULT VoidInvoice(const qvAlpha& customer, const qvAlpha& number, const qvDate&, const qvNum<short>&) override {
    OwnFile invoices("BLI", 1);
    if (invoices.status() == XIO_NOT_FOUND) return 1;
    if (invoices.status() != XIO_OK) return 0;
    HRESULT answer = 0;
    const short status = sib::all_or_nothing([&]() -> short {
      InvoiceCursor invoice(invoices.file());
      invoice.invoice.Set(trimmed(number.Get()));
      // Fetched with a lock, because the record is updated below; the path that leaves it
      // unchanged has to unlock it.
      const short read = invoice.Fetch(true);
      if (read == XIO_LOCKED) {
        wklRCString("BL").Display(103, kMsgInvoiceInUse, invoice.invoice.Get());
        return read;
      }
      answer = 1;  // Billing did not issue it, or voided it before
      if (read == XIO_NO_RECORD) return XIO_OK;
      if (read != XIO_OK) return read;
      if (invoice.customer.Get() != trimmed(customer.Get()) || invoice.status.Get() == kInvoiceVoid)
        return xio_unlock_record(invoices.file(), 1);
      // Set before the writes, but passed on only if the whole step ends with XIO_OK; a failed
      // update still gives 0.
      answer = 2;
      invoice.status.Set(kInvoiceVoid);
      short written = invoice.Update();
      // A draw number of 0 means that no draw goes with the invoice. Otherwise the status of
      // void_draw becomes that of the whole step.
      if (written == XIO_OK && invoice.draw.Value() > 0)
        written = void_draw(invoice.contract.Get(), invoice.customer.Get(), invoice.draw.Value());
      return written;
    });
    return status == XIO_OK ? answer : 0;
  }

  unsigned char VoidDraw(const qvChoice&, const qvAlpha& customer, const qvAlpha& contract, const qvDate&,
                         const qvNum<short>&, const qvAlpha& invoice, const qvAlpha& draw) override {
    const std::string number = trimmed(draw.Get());
    // Digits only, so signs and decimals are refused. Nine digits at most keep std::stol in range
    // even where long has 32 bits: 999999999 is below 2147483647.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9) return 0;
    const short status = sib::all_or_nothing([&]() -> short {
      // Passing the invoice lets this call follow VoidInvoice: if that has already voided draw 3
      // of the invoice, void_draw reports XIO_OK here instead of a missing record.
      if (const short voided =
              void_draw(trimmed(contract.Get()), trimmed(customer.Get()), std::stol(number), trimmed(invoice.Get())))
        return voided;
      OwnFile invoices("BLI", 1);
      if (invoices.status() != XIO_OK || trimmed(invoice.Get()).empty()) return XIO_OK;
      InvoiceCursor billed(invoices.file());
      billed.invoice.Set(trimmed(invoice.Get()));
      if (billed.Fetch(true) != XIO_OK) return XIO_OK;
      billed.status.Set(kInvoiceVoid);
      return billed.Update();
    });
    return status == XIO_OK ? 1 : 0;
  }

 private:
  // Marks a draw void; 11 when Billing has no such draw, or it is void already. A draw of the
  // invoice named that is void already counts as voided: the void of its invoice took it.
  static short void_draw(const std::string& contract, const std::string& customer, long number,
                         const std::string& of_invoice = "") {
    // Opens the draws by itself instead of using files(), so voiding does not depend on an access
    // object holding them open.
    OwnFile draws("BLW", 1);
    if (draws.status() != XIO_OK) return draws.status();
    DrawCursor draw(draws.file());
    draw.contract.Set(contract);
    draw.customer.Set(customer);
    draw.number.Set(static_cast<double>(number));
    short status = draw.Fetch(true);
    if (status != XIO_OK) return status;
    if (draw.status.Get() == kDrawVoid) {
      xio_unlock_record(draws.file(), 1);
      return !of_invoice.empty() && draw.invoice.Get() == of_invoice ? XIO_OK : XIO_NO_RECORD;
    }
    draw.status.Set(kDrawVoid);
    return draw.Update();
  }
};

}  // namespace

short open_file(const char* code, short variant, bool create, short* file) {
  xio_open_def def;
  short status = xio_open_prenamed_def(&def, code, variant, XIO_UPDATE);
  if (status == XIO_OK) status = xio_open_prenamed_file(&def, create);
  // The handle is written only on success; callers start it at 0 and may take 0 to mean not open.
  if (status == XIO_OK) *file = def.file;
  return status;
}

// Made on the first call and shared by the whole module, so the counts cover every access object
// together.
Files& files() {
  static Files all;
  return all;
}

short Files::open(short level) {
  const bool create = level == BL_LEVEL_WRITE;
  // Runs for the first open, and again when the first writer joins readers. If a reader found no
  // tables file, tables_ is still 0, and the writer's pass creates it while skipping the handles
  // already open.
  if (readers_ + writers_ == 0 || (create && writers_ == 0)) {
    // The history of invoices is made when invoices are first moved there, never here.
    const std::tuple<const char*, short, short*> wanted[] = {
        {"BLI", 1, &invoices_}, {"BLI", 2, &history_}, {"BLW", 1, &draws_}, {"BLT", 1, &tables_}};
    for (const auto& [code, variant, file] : wanted) {
      if (*file != 0) continue;
      const short status = open_file(code, variant, create && variant == 1, file);
      // Missing history is accepted at both levels, missing draws or tables only at the read
      // level. Missing invoices at the read level are returned as XIO_NOT_FOUND.
      if (status == XIO_NOT_FOUND && (variant == 2 || (!create && file != &invoices_))) continue;  // read what there is
      if (status != XIO_OK) {
        // With nobody counted yet, the files this call opened are closed again. With readers
        // present they stay open, as closing would take the handles from under them.
        if (readers_ + writers_ == 0) close_all();
        return status;
      }
    }
  }
  // Counted only after success, so a failed open must not be matched by a close.
  ++(create ? writers_ : readers_);
  return XIO_OK;
}

// The level must be the one given to open, or the wrong count drops. When the last writer leaves
// while readers remain, the files stay open but writable() turns false.
void Files::close(short level) {
  --(level == BL_LEVEL_WRITE ? writers_ : readers_);
  if (readers_ + writers_ == 0) close_all();
}

void Files::close_all() {
  for (short* file : {&invoices_, &history_, &draws_, &tables_}) {
    if (*file != 0) xio_cls_file(*file);
    *file = 0;
  }
}

// Ties columns to members, which fetches fill and writes take their values from. The constructor
// calls it itself, because a virtual call from the base constructor would not reach this override.
void InvoiceCursor::Initialize() {
  AttachColumn("BINV", invoice);
  AttachColumn("BCUST", customer);
  AttachColumn("BCNTRT", contract);
  AttachColumn("BDRAW", draw);
  AttachColumn("BSTAT", status);
}

void DrawCursor::Initialize() {
  AttachColumn("WCNTRT", contract);
  AttachColumn("WCUST", customer);
  AttachColumn("WNUM", number);
  AttachColumn("WDATE", date);
  AttachColumn("WINV", invoice);
  AttachColumn("WSTAT", status);
}

}  // namespace bl

extern "C" HRESULT qv_get_class_object(REFCLSID clsid, REFIID iid, void** object) {
  if (clsid == CLSID_BillingServer) return qvClassFactory<bl::BillingModule>::Serve(iid, object);
  if (object) *object = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

QV_SERVER_CAN_UNLOAD_NOW()
