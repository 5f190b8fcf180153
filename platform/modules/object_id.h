// Identifiers of objects that sibling modules make and of the interfaces asked of them, and
// what those objects offer.
#pragma once

#include <string_view>

// An interface of a sibling module's object: the module code and the interface's number. Two
// identifiers are equal when their numbers are equal and their module codes are equal ignoring
// case. The module code names a text that lives as long as the program (a literal).
struct qvpoInterfaceID {
  std::string_view module;
  short number = 0;

  friend constexpr bool operator==(const qvpoInterfaceID& a, const qvpoInterfaceID& b) {
    if (a.number != b.number || a.module.size() != b.module.size()) return false;
    for (size_t i = 0; i < a.module.size(); ++i) {
      const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
      if (lower(a.module[i]) != lower(b.module[i])) return false;
    }
    return true;
  }
};

// Where an object's factory is found.
enum : int {
  QVPO_MODULE_BY_CODE = 0,    // a library the module loader finds by its code
  QVPO_MODULE_BY_NAME = 1,    // any library already loaded into the process, by its name
};

// An object a sibling module makes: where its library is found, the library's code or name and
// the name of the factory export that makes it.
struct qvpoObjectID {
  int kind = QVPO_MODULE_BY_CODE;
  std::string_view module;
  std::string_view factory;
};

// An object a module's factory makes: it hands out its interfaces (slot 0: true with the
// interface in *interface) and is given back (slot 1). An interface shares the object's life.
struct qvpoObject {
  virtual bool QueryInterface(const qvpoInterfaceID& id, void** interface) = 0;
  virtual void Release() = 0;

 protected:
  ~qvpoObject() = default;
};
using qvpoFactory = qvpoObject* (*)();
