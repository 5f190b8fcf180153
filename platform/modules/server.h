// For module libraries that serve component classes: reference counting, a class factory and
// the two exports the component model looks for. In one source file of the library:
//
//   extern "C" HRESULT qv_get_class_object(REFCLSID clsid, REFIID iid, void** object) {
//     if (clsid == CLSID_Something) return qvClassFactory<Something>::Serve(iid, object);
//     return CLASS_E_CLASSNOTAVAILABLE;
//   }
//   QV_SERVER_CAN_UNLOAD_NOW()
#pragma once

#include <atomic>

#include "platform/modules/com.h"

// Objects and locks of this library that are alive. Hidden, so every library counts its own.
__attribute__((visibility("hidden"))) inline std::atomic<long> qv_server_live_objects{0};

// Reference counting for an object implementing `Interface`; the last Release deletes it.
template <class Interface>
class qvComObject : public Interface {
 public:
  qvComObject() { ++qv_server_live_objects; }
  qvComObject(const qvComObject&) = delete;
  qvComObject& operator=(const qvComObject&) = delete;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~qvComObject() { --qv_server_live_objects; }

 private:
  std::atomic<ULONG> references_{1};
};

// QueryInterface of an object with one interface (`own_iid`): the object itself, with a
// reference added, for IUnknown and that interface; E_NOINTERFACE for any other.
template <class Interface>
HRESULT qv_query_interface(Interface* self, REFIID iid, const IID& own_iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == own_iid) {
    self->AddRef();
    *object = self;
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// The class factory of `T`, which must be default-constructible and derive from qvComObject.
template <class T>
class qvClassFactory final : public qvComObject<IClassFactory> {
 public:
  static HRESULT Serve(REFIID iid, void** object) {
    auto* factory = new qvClassFactory;
    const HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<IClassFactory>(this, iid, IID_IClassFactory, object);
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    T* instance = new T;
    const HRESULT result = instance->QueryInterface(iid, object);
    instance->Release();
    return result;
  }
  HRESULT LockServer(int lock) override {
    qv_server_live_objects += lock ? 1 : -1;
    return S_OK;
  }
};

// S_OK when no object of the library is alive, so that it may be unloaded.
#define QV_SERVER_CAN_UNLOAD_NOW() \
  extern "C" HRESULT qv_can_unload_now() { return qv_server_live_objects == 0 ? S_OK : S_FALSE; }
