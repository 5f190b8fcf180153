// Tables of the contracts file: a record of the fields a caller named, read by its key.
#include <map>
#include <vector>

#include "suite/cn/internal.h"

namespace cn {

namespace {

// Holds a set of named fields with their values and fills them from one record of the contracts
// file. A caller first adds the fields it wants, among them the key fields, then sets the key
// values, reads, and gets the results. The values live in the object between calls, while the file
// is opened anew for each Add and Read, so no lock or position is carried from one read to the
// next. A table of contracts also hands out tables of items; a table of items does not.
class DataTable final : public qvComObject<IcnRecord>, public IcnFieldList, public IcnTables {
 public:
  explicit DataTable(short record_type) : record_type_(record_type) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // IcnTables is offered by contract tables only, so asking an item table for it gives
    // E_NOINTERFACE.
    if (iid == IID_IUnknown || iid == IID_IcnRecord) *object = static_cast<IcnRecord*>(this);
    else if (iid == IID_IcnFieldList) *object = static_cast<IcnFieldList*>(this);
    else if (iid == IID_IcnTables && record_type_ == kContract) *object = static_cast<IcnTables*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return qvComObject<IcnRecord>::AddRef(); }
  ULONG Release() override { return qvComObject<IcnRecord>::Release(); }

  HRESULT Add(const BSTR& name) override {
    const OpenFile contracts("CNC");
    if (contracts.status() != XIO_OK) return CN_E_NOT_AVAILABLE;
    // Field number 0 means the record type has no such field. Refusing it here lets Read look up
    // the numbers of the stored names without checking again.
    if (xio_num(contracts.file(), 2, record_type_, name.str()) == 0) return E_INVALIDARG;
    // Adding a name twice keeps the value already set.
    if (!values_.contains(name.str())) {
      x_value_def empty;
      x_clear_value(empty);
      values_[name.str()] = empty;
    }
    return S_OK;
  }

  HRESULT Get(const BSTR& name, x_value_def* value) override {
    const auto it = values_.find(name.str());
    // Only names added before are known; others are refused, not created.
    if (it == values_.end() || !value) return E_INVALIDARG;
    *value = it->second;
    return S_OK;
  }

  HRESULT Set(const BSTR& name, const x_value_def* value) override {
    const auto it = values_.find(name.str());
    if (it == values_.end() || !value) return E_INVALIDARG;
    it->second = *value;
    return S_OK;
  }

  // Reads by key 0 (the contract; the contract and the item) with the key values set.
  HRESULT Read(short key, short exact) override {
    const OpenFile contracts("CNC");
    if (contracts.status() != XIO_OK) return CN_E_NOT_AVAILABLE;
    const short file = contracts.file();
    if (key != 0) return E_INVALIDARG;
    xio_clr_record(file, record_type_);
    const std::vector<const char*> keys =
        record_type_ == kContract ? std::vector<const char*>{"CCC"} : std::vector<const char*>{"IIC", "IICI"};
    for (const char* name : keys) {
      const auto it = values_.find(name);
      // The key fields must have been added, even by a caller who does not want them back.
      if (it == values_.end()) return E_INVALIDARG;
      if (xio_put_field(file, record_type_, xio_num(file, 2, record_type_, name), &it->second) != XIO_OK)
        return S_FALSE;  // a code longer than any stored
    }
    // With codes A1 and A3 stored and A2 set, an exact read answers S_FALSE, while the other takes
    // the next higher key and loads A3.
    const short status = exact ? xio_rd_record(file, record_type_, 0, 0) : xio_rd_ge(file, record_type_, 0, 0);
    if (status == XIO_NO_RECORD || status == XIO_END) return S_FALSE;
    if (status != XIO_OK) return E_FAIL;
    // Every named field is overwritten, the keys included, so after an inexact read they show
    // which record was found. The earlier returns leave the values as they were.
    for (auto& [name, value] : values_) xio_get_field(file, record_type_, xio_num(file, 2, record_type_, name), &value);
    return S_OK;
  }

  HRESULT Table(short number, IUnknown** table) override {
    if (!table) return E_POINTER;
    *table = nullptr;
    // The item table starts with no fields and does not take over this table's contract; the
    // caller adds and sets IIC and IICI itself.
    if (number != CN_TABLE_ITEMS) return E_INVALIDARG;
    *table = new_table(kItem);
    return S_OK;
  }

 private:
  short record_type_;
  std::map<std::string, x_value_def> values_;
};

}  // namespace

// The cast picks one base, since the conversion from DataTable straight to IUnknown would be
// ambiguous. It is the same base QueryInterface answers for IUnknown.
IUnknown* new_table(short record_type) { return static_cast<IcnRecord*>(new DataTable(record_type)); }

}  // namespace cn
