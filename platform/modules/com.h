// A minimal component model: interfaces whose first three operations are QueryInterface,
// AddRef and Release; classes and interfaces named by GUIDs; results as HRESULT values; text
// and variant values handed across interfaces by value.
//
// A server is a module library (modules.h) that exports qv_get_class_object, which hands out a
// class factory for each class it serves, and qv_can_unload_now (server.h writes both). The
// file components.json in the resources folder maps class ids and program ids to the module
// codes of their servers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

using HRESULT = int32_t;
using ULONG = uint32_t;

constexpr HRESULT qv_hresult(uint32_t value) { return static_cast<HRESULT>(value); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = qv_hresult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = qv_hresult(0x80004002);
inline constexpr HRESULT E_POINTER = qv_hresult(0x80004003);
inline constexpr HRESULT E_FAIL = qv_hresult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = qv_hresult(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = qv_hresult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = qv_hresult(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = qv_hresult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = qv_hresult(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = qv_hresult(0x80040154);
inline constexpr HRESULT CO_E_NOTINITIALIZED = qv_hresult(0x800401F0);
inline constexpr HRESULT CO_E_CLASSSTRING = qv_hresult(0x800401F3);

constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
constexpr bool FAILED(HRESULT result) { return result < 0; }

// ---- GUIDs ---------------------------------------------------------------------------------

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
      if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
  }
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional, either case); nullopt for
// anything else.
constexpr std::optional<GUID> qv_parse_guid(std::string_view text) {
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36) return std::nullopt;
  uint8_t bytes[16] = {};
  int n = 0;
  for (size_t i = 0; i < 36; ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    bytes[n / 2] = static_cast<uint8_t>(bytes[n / 2] * 16 + digit);
    ++n;
  }
  GUID guid{};
  guid.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
               (uint32_t{bytes[2]} << 8) | bytes[3];
  guid.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  guid.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) guid.Data4[i] = bytes[8 + i];
  return guid;
}

// A GUID written in the source; a malformed text does not compile.
consteval GUID qv_guid(std::string_view text) { return qv_parse_guid(text).value(); }

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::string qv_guid_text(const GUID& guid);

inline constexpr IID IID_IUnknown = qv_guid("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory = qv_guid("{00000001-0000-0000-C000-000000000046}");
inline constexpr IID IID_IDispatch = qv_guid("{00020400-0000-0000-C000-000000000046}");

// ---- Interfaces ----------------------------------------------------------------------------

// Operations 0 to 2 of every interface. Objects are destroyed by their last Release, never by
// delete through an interface.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// Operations 3 and 4: makes objects of one class.
struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(int lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// Operations 3 to 6 of automation interfaces; an interface derived from it numbers its own
// operations from 7. Late binding by name is not offered here: the four answer E_NOTIMPL.
struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(unsigned* count) {
    if (count) *count = 0;
    return E_NOTIMPL;
  }
  virtual HRESULT GetTypeInfo(unsigned, unsigned, void** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  virtual HRESULT GetIDsOfNames(REFIID, const char**, unsigned, unsigned, int32_t*) {
    return E_NOTIMPL;
  }
  virtual HRESULT Invoke(int32_t, REFIID, unsigned, unsigned short, void*, void*, void*,
                         unsigned*) {
    return E_NOTIMPL;
  }

 protected:
  ~IDispatch() = default;
};

// ---- Values --------------------------------------------------------------------------------

// Text handed across interfaces: UTF-8, by value. A null text reads as empty.
class BSTR {
 public:
  BSTR() = default;
  // Implicit, so that literals and strings pass where a COM string is asked for.
  BSTR(const char* text) : text_(text ? text : "") {}
  BSTR(std::string_view text) : text_(text) {}
  BSTR(std::string text) : text_(std::move(text)) {}
  const std::string& str() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  size_t Length() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  friend bool operator==(const BSTR&, const BSTR&) = default;

 private:
  std::string text_;
};

using VARIANT_BOOL = short;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : unsigned short {
  VT_EMPTY = 0,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_DATE = 7,  // an automation date: days since 30 December 1899, as a double
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
};

// One value of a type named by its VARENUM. A variant holding an object holds a reference to
// it (AddRef on copy, Release when destroyed).
class VARIANT {
 public:
  VARIANT() = default;
  explicit VARIANT(short value) : vt_(VT_I2), integer_(value) {}
  explicit VARIANT(int32_t value) : vt_(VT_I4), integer_(value) {}
  explicit VARIANT(double value, VARENUM type = VT_R8) : vt_(type), number_(value) {}
  explicit VARIANT(BSTR text) : vt_(VT_BSTR), text_(std::move(text)) {}
  // VT_UNKNOWN or VT_DISPATCH; takes a reference of its own.
  VARIANT(IUnknown* object, VARENUM type);
  static VARIANT Bool(bool value);

  VARIANT(const VARIANT& other);
  VARIANT(VARIANT&& other) noexcept;
  VARIANT& operator=(VARIANT other) noexcept;
  ~VARIANT();

  VARENUM vt() const { return vt_; }
  short iVal() const { return static_cast<short>(integer_); }
  int32_t lVal() const { return integer_; }
  double dblVal() const { return number_; }
  VARIANT_BOOL boolVal() const { return static_cast<VARIANT_BOOL>(integer_); }
  const BSTR& bstrVal() const { return text_; }
  IUnknown* punkVal() const { return object_; }

 private:
  VARENUM vt_ = VT_EMPTY;
  int32_t integer_ = 0;
  double number_ = 0.0;
  BSTR text_;
  IUnknown* object_ = nullptr;
};

// ---- Creating objects ----------------------------------------------------------------------

enum CLSCTX : unsigned {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_ALL = 0x17,
};

// Starts the component model on this thread; nested calls are counted (S_FALSE). The last
// CoUninitialize releases the servers CoCreateInstance loaded.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// Adds a class to the registry of this process, beside those of components.json.
HRESULT CoRegisterServer(REFCLSID clsid, const char* progid, const char* module_code);

// The class id registered for a program id; CO_E_CLASSSTRING when there is none.
HRESULT CLSIDFromProgID(const BSTR& progid, CLSID* clsid);

// Makes an object of a registered class and answers its interface `iid`, loading the class's
// server module when needed. CO_E_NOTINITIALIZED before CoInitialize, REGDB_E_CLASSNOTREG for
// a class that is not registered, CLASS_E_CLASSNOTAVAILABLE when its server is missing or does
// not serve it, otherwise the server's answer.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, unsigned context, REFIID iid,
                         void** object);

// The class library's server functions. InitializeServer starts the server of `clsid`: it
// loads module `code` when its version is at least `version` (for the interface from
// `caller_code` to `target_code`); 1 when the server runs, 0 otherwise (logged). Whether the
// module makes objects of the class shows at CreateInstance. `server_type` is reported in the log. Each start is
// counted; TerminateServer undoes one and releases the module on the last.
short InitializeServer(REFCLSID clsid, const char* code, short server_type,
                       const char* caller_code, const char* target_code, const char* version);
void TerminateServer(REFCLSID clsid);
// A new object of class `clsid` from the loaded module `code` (its IUnknown, one reference);
// null when the module is not loaded or does not serve the class.
IUnknown* CreateInstance(REFCLSID clsid, const char* code);

// Export names of a server library.
inline constexpr const char* QV_GET_CLASS_OBJECT = "qv_get_class_object";
inline constexpr const char* QV_CAN_UNLOAD_NOW = "qv_can_unload_now";
using qv_get_class_object_fn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
