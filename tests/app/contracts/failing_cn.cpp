// A contracts module whose file-use interface fails with E_FAIL: the client must not take a
// failure for a granted use.
#include "platform/modules/module_identity.h"
#include "platform/modules/server.h"
#include "suite/interfaces/contracts.h"

// Serves an object that can be created and queried like a working one but answers every file-use
// call with E_FAIL. A client therefore holds a live interface and has to read each result, which
// having no object at all would not test.
QV_MODULE_IDENTITY("CN", QV_SUITE_MODULE_VERSION, "CN")

namespace {

class FailingModule final : public qvComObject<IcnFileUse> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<IcnFileUse>(this, iid, IID_IcnFileUse, object);
  }
  HRESULT Register(short, const BSTR&, short, short, const BSTR&) override { return E_FAIL; }
  HRESULT RegisterForReading(short, const BSTR&, short, short, const BSTR&) override { return E_FAIL; }
  HRESULT Withdraw(short, const BSTR&, short) override { return E_FAIL; }
  HRESULT WithdrawForReading(short, const BSTR&, short) override { return E_FAIL; }
  HRESULT InUse(short, const BSTR&, short) override { return E_FAIL; }
  HRESULT HasStatus(const BSTR&, const BSTR&) override { return E_FAIL; }
};

}  // namespace

extern "C" HRESULT qv_get_class_object(REFCLSID clsid, REFIID iid, void** object) {
  if (clsid == CLSID_ContractsServer) return qvClassFactory<FailingModule>::Serve(iid, object);
  // Another class id clears the caller's pointer before the error goes back, so no stale pointer
  // is left to be used or released.
  if (object) *object = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

QV_SERVER_CAN_UNLOAD_NOW()
