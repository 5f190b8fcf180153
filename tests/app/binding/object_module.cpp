// A module (code "TQ") whose factories make objects for the interface-object lookup: one that
// hands out interface ("TQ", 7), one factory that makes nothing. It counts its objects' releases.
#include <cctype>
#include <string>

#include "app/binding.h"
#include "platform/modules/module_identity.h"

QV_MODULE_IDENTITY("TQ", QV_SUITE_MODULE_VERSION, "TESTOBJECTS")

namespace {

int releases = 0;

// The interface: a number, and the object that gives it, released through it.
struct Interface7 {
  int number = 7;
  qvpoObject* object = nullptr;
};

class TestObject final : public qvpoObject {
 public:
  bool QueryInterface(const qvpoInterfaceID& id, void** interface) override {
    std::string module;
    for (char c : id.module) module += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (module != "TQ" || id.number != 7) return false;
    interface_.object = this;
    *interface = &interface_;
    return true;
  }
  void Release() override {
    ++releases;
    delete this;
  }

 private:
  ~TestObject() = default;
  Interface7 interface_;
};

}  // namespace

extern "C" qvpoObject* tq_new_object() { return new TestObject; }
extern "C" qvpoObject* tq_new_nothing() { return nullptr; }
extern "C" int tq_releases() { return releases; }
