// Service management: a sibling module of the suite, loaded by the module code "SM". It serves
// the automation object through which the receivables void an invoice service management issued.
#include "platform/base/date.h"
#include "platform/modules/module_identity.h"
#include "platform/modules/server.h"
#include "suite/interfaces/service_mgmt.h"
#include "suite/support/support.h"

QV_MODULE_IDENTITY("SM", QV_SUITE_MODULE_VERSION, "SM")

namespace sm {

namespace {

[[maybe_unused]] const bool files_defined = [] {
  xio_define_prenamed("SMI", 1, "INVOICE.SMI", "sm_invoices");
  return true;
}();

constexpr short kInvoiceRecord = 1;
constexpr short kVoid = 2;  // MSTAT
constexpr short kYes = 2;              // MARVOID
const x_date_type kAutomationEpoch{1899, 12, 30};

class Automation final : public qvComObject<IsmAutomation> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<IsmAutomation>(this, iid, IID_IsmAutomation, object);
  }

  short Initialize() override {
    if (file_ != 0) return XIO_OK;
    xio_open_def def;
    short status = xio_open_prenamed_def(&def, "SMI", 1, XIO_UPDATE);
    if (status == XIO_OK) status = xio_open_prenamed_file(&def, false);
    if (status == XIO_OK) file_ = def.file;
    return status;
  }

  // Written inside the caller's transaction when one is open, so that the receivables' void and
  // this one are kept or taken back together.
  short VoidInvoice(double date, const qvAlpha& invoice, const qvAlpha& customer, short in_sm) override {
    if (file_ == 0) return XIO_NOT_OPEN;
    return sib::all_or_nothing([&]() -> short {
      sib::Record record(file_, kInvoiceRecord);
      record.clear();
      record.put("MINV", invoice.Get());
      const short found = record.read(0, 1);
      if (found != XIO_OK) return found;
      if (record.text("MCUST") != customer.Get() || record.whole("MSTAT") == kVoid) {
        xio_unlock_record(file_, kInvoiceRecord);
        return record.text("MCUST") != customer.Get() ? XIO_NO_RECORD : XIO_NOT_AUTHORIZED;
      }
      record.put("MARVOID", kYes);
      if (in_sm) {
        record.put("MSTAT", kVoid);
        record.put("MVDATE", xd_from_days(xd_to_days(kAutomationEpoch) + static_cast<long>(date)));
      }
      record.replace();
      return XIO_OK;
    });
  }

  void Close() override {
    if (file_ != 0) xio_cls_file(file_);
    file_ = 0;
  }

 private:
  ~Automation() override { Close(); }

  short file_ = 0;
};

}  // namespace

}  // namespace sm

extern "C" HRESULT qv_get_class_object(REFCLSID clsid, REFIID iid, void** object) {
  if (clsid == CLSID_smAutomation) return qvClassFactory<sm::Automation>::Serve(iid, object);
  if (object) *object = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

QV_SERVER_CAN_UNLOAD_NOW()
