// A server library for the component-model tests: module code "TS", serving the test counter.
#include "platform/modules/module_identity.h"
#include "platform/modules/server.h"
#include "tests/platform/modules/test_interfaces.h"

// Serves one counter class to callers that ask for it by class id: a request for CLSID_TestCounter
// goes to a class factory for TestCounter, whose objects keep a running total from 0, and any
// other class id is refused.
QV_MODULE_IDENTITY("TS", QV_SUITE_MODULE_VERSION, "TESTSERVER")

namespace {

class TestCounter final : public qvComObject<ITestCounter> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<ITestCounter>(this, iid, IID_ITestCounter, object);
  }
  HRESULT Add(int32_t amount, int32_t* total) override {
    // Checked before the addition, so a refused call leaves the total unchanged.
    if (!total) return E_POINTER;
    *total = total_ += amount;
    return S_OK;
  }

 private:
  int32_t total_ = 0;
};

}  // namespace

extern "C" HRESULT qv_get_class_object(REFCLSID clsid, REFIID iid, void** object) {
  if (clsid == CLSID_TestCounter) return qvClassFactory<TestCounter>::Serve(iid, object);
  // Clears the caller's pointer, so a refusal leaves no stale value there.
  if (object) *object = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

QV_SERVER_CAN_UNLOAD_NOW()
