// Objects that a sibling library makes through a factory export: found by the library's code
// (or its library name, "GLCOMMON") and the factory's export name, and asked for an interface
// by module name and number. The factory takes no arguments and answers a qvpoObject.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

// An interface: the module that defines it and its number there. Two ids are equal when their
// numbers are equal and their module names are equal without regard to case.
struct qvpoInterfaceID {
  std::string module;
  short number = 0;
  friend bool operator==(const qvpoInterfaceID& a, const qvpoInterfaceID& b) {
    return a.number == b.number &&
           std::equal(a.module.begin(), a.module.end(), b.module.begin(), b.module.end(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  }
};

// An object: how its library is found (kind 0 through the module loader, 1 among the libraries
// already loaded into the process), the library and the factory export.
struct qvpoObjectID {
  int kind = 0;
  std::string module;
  std::string factory;
};

// What a factory answers. Slot 0 hands out an interface of the object (null when it has none of
// that id); the interface shares the object's life and is released through its own slot 1.
// Slot 1 releases an object no interface was taken from.
class qvpoObject {
 public:
  virtual void* QueryInterface(const qvpoInterfaceID& id) = 0;
  virtual void Release() = 0;

 protected:
  ~qvpoObject() = default;
};

using qvpo_factory_fn = qvpoObject* (*)();
