// Contracts: a sibling module of the suite, loaded by the module code "CN". It serves the
// contracts class: a module object that tells whether the module can serve, registers the
// tasks' use of its files, shows lookup lists, validates codes, and hands out its tables and
// posting batches.
#include "platform/control/control.h"
#include "platform/db/company.h"
#include "platform/modules/module_identity.h"
#include "platform/text/terms.h"
#include "platform/ui/record_list.h"
#include "suite/cn/internal.h"

// Serves the contracts class through the class factory, with one module object answering five
// interfaces under one reference count. The object keeps no fields of its own: each lookup or
// validation opens the contracts file for that call alone and closes it on return. Registrations
// go to the module-wide register, so every instance sees the same uses. Codes from callers are
// trimmed before they reach a key, and a read that finds nothing is answered S_FALSE, apart from
// the error codes for bad arguments or an unavailable file.
QV_MODULE_IDENTITY("CN", QV_SUITE_MODULE_VERSION, "CN")

namespace cn {

namespace {

// The values of a code list as stored: trimmed texts.
std::string code_of(const x_value_def& value) {
  std::string text = value.alpha;
  // Only spaces at the two ends go; inner ones stay. For "  A 1 " first is 2 and last is 4, so
  // three characters, "A 1", remain. Text of nothing but spaces finds no first character and gives
  // an empty code.
  const auto first = text.find_first_not_of(' ');
  const auto last = text.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// S_OK or S_FALSE for a read; E_FAIL for a failure of the engine. A code longer than any the
// file holds is not found.
HRESULT found(short status) {
  if (status == XIO_OK) return S_OK;
  if (status == XIO_NO_RECORD || status == XIO_BAD_VALUE) return S_FALSE;
  return E_FAIL;
}

// Runs a look at the contracts file; a failure the records throw becomes its answer.
template <class Body>
HRESULT looked_up(Body&& body) {
  try {
    return body();
  } catch (const sib::IoFailure& failure) {
    // A key value too long for its field is thrown rather than returned, so without this catch an
    // overlong code would escape across the interface instead of being answered S_FALSE. Other
    // exception types still pass through.
    return found(failure.status);
  }
}

// Five interfaces on one object, with IcnStatus as the base that carries the reference count.
// There are no data members, so calls share nothing but the register behind file_uses().
class ContractsModule final : public qvComObject<IcnStatus>,
                              public IcnFileUse,
                              public IcnLookup,
                              public IcnValidation,
                              public IcnTables {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // A posting batch is a separate object, new at each request and already holding the caller's
    // one reference, so this branch returns before the AddRef below. Asking twice gives two
    // batches, each with its own Begin and End.
    if (iid == IID_IcnBatch) {
      *object = new_batch();
      return S_OK;
    }
    // IUnknown is reachable through all five bases. It must be answered through the same one every
    // time, since COM callers compare that pointer to tell whether two interfaces belong to one
    // object.
    if (iid == IID_IUnknown || iid == IID_IcnStatus) *object = static_cast<IcnStatus*>(this);
    else if (iid == IID_IcnFileUse) *object = static_cast<IcnFileUse*>(this);
    else if (iid == IID_IcnLookup) *object = static_cast<IcnLookup*>(this);
    else if (iid == IID_IcnValidation) *object = static_cast<IcnValidation*>(this);
    else if (iid == IID_IcnTables) *object = static_cast<IcnTables*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // Each base interface declares its own AddRef and Release. These overrides send them all to the
  // single count, so a reference taken through one interface may be released through another.
  ULONG AddRef() override { return qvComObject<IcnStatus>::AddRef(); }
  ULONG Release() override { return qvComObject<IcnStatus>::Release(); }

  // --- status ---
  HRESULT Ready() override {
    // S_FALSE is a success code in COM, so callers have to compare with S_OK; a SUCCEEDED test
    // would take "not ready" for ready.
    return db::Company::is_open() && xa_appl_installed("CN") == 1 ? S_OK : S_FALSE;
  }

  // --- file use ---
  HRESULT Register(short task, const BSTR& code, short, short exclusive, const BSTR& text) override {
    // True marks a use for update; RegisterForReading passes false. The two are kept as separate
    // entries, so each has to be withdrawn by its own counterpart.
    return file_uses().add(task, code.str(), true, exclusive != 0, text.str());
  }
  HRESULT RegisterForReading(short task, const BSTR& code, short, short exclusive, const BSTR& text) override {
    return file_uses().add(task, code.str(), false, exclusive != 0, text.str());
  }
  HRESULT Withdraw(short task, const BSTR& code, short) override { return file_uses().remove(task, code.str(), true); }
  HRESULT WithdrawForReading(short task, const BSTR& code, short) override {
    return file_uses().remove(task, code.str(), false);
  }
  HRESULT InUse(short task, const BSTR& code, short) override {
    // A use for update and one for reading count alike here; only the task and the code are
    // compared.
    return file_uses().in_use(task, code.str()) ? S_OK : CN_E_NOT_AVAILABLE;
  }
  HRESULT HasStatus(const BSTR& code, const BSTR& status) override {
    // The code may come in either case, but the status text must equal the constant exactly, case
    // included.
    const char* current = code_active(code.str()) ? CN_STATUS_ACTIVE : CN_STATUS_INACTIVE;
    return status.str() == current ? S_OK : S_FALSE;
  }

  // --- lookup lists ---
  HRESULT Show(short kind, short key_count, const x_value_def* keys, x_value_def* code) override {
    // The number of keys for each kind, indexed by kind. In the test below the range check stands
    // before the index, so an out-of-range kind is refused without reading the table.
    static constexpr short kKeys[] = {0, 0, 1, 1, 2};
    if (kind < CN_LOOKUP_CONTRACTS || kind > CN_LOOKUP_CUSTOMER_ITEMS || key_count != kKeys[kind] || !code ||
        (key_count > 0 && !keys))
      return E_INVALIDARG;
    const OpenFile contracts("CNC");
    if (contracts.status() != XIO_OK) return CN_E_NOT_AVAILABLE;
    const short file = contracts.file();
    const bool items = kind == CN_LOOKUP_ITEMS || kind == CN_LOOKUP_CUSTOMER_ITEMS;
    const short record_type = items ? kItem : kContract;
    x_value_def wanted;
    x_clear_value(wanted);
    if (kind == CN_LOOKUP_CUSTOMER_ITEMS) {
      // Only the items of a contract of this customer.
      sib::Record contract(file, kContract);
      // Here keys[0] is the customer and keys[1] the contract. A contract that is missing, or that
      // belongs to another customer, ends the call with S_FALSE before a list is shown. Both codes
      // are compared trimmed.
      const HRESULT result = looked_up([&] {
        const HRESULT read = found(read_contract(contract, code_of(keys[1])));
        return read == S_OK && contract.text("CCCUST") != code_of(keys[0]) ? S_FALSE : read;
      });
      if (result != S_OK) return result;
      x_set_alpha(wanted, code_of(keys[1]));
    } else if (key_count == 1) {
      x_set_alpha(wanted, code_of(keys[0]));
    }
    // Stays 0 for the plain list of contracts, which is unfiltered. Item lists are limited to one
    // contract through IIC, and the customer's contracts through CCCUST; wanted holds the matching
    // key by now.
    short conditions = 0;
    if (kind != CN_LOOKUP_CONTRACTS) {
      conditions = xc_init_conditions(0, file, record_type);
      xc_put_condition(conditions, items ? "IIC" : "CCCUST", XC_EQUAL, &wanted, XC_AND);
    }
    xio_clr_record(file, record_type);
    const std::string title = wklRepTermCode(items ? "<304IP>" : "<303IP>");
    const short chosen = xl_list_records(0, file, record_type, 0, items ? "IICI" : "CCC",
                                         items ? "IIDESC" : "CCDESC", title.c_str(), 0, conditions);
    // Released before the choice is looked at, so that a list left without a choice gives its
    // condition set back too.
    if (conditions) xc_term_conditions(conditions);
    if (!chosen) return S_FALSE;
    x_clear_value(*code);
    // The list leaves the chosen record in the file's buffer, and this record object reads the
    // code from there. It has to happen while the file is open, that is, before the return.
    x_set_alpha(*code, sib::Record(file, record_type).text(items ? "IICI" : "CCC"));
    return S_OK;
  }

  // --- validation ---
  HRESULT Validate(short kind, short count, const x_value_def* values) override {
    static constexpr short kValues[] = {0, 1, 2, 2, 3};
    if (kind < CN_VALID_CONTRACT || kind > CN_VALID_CUSTOMER_ITEM || count != kValues[kind] || !values)
      return E_INVALIDARG;
    const OpenFile contracts("CNC");
    if (contracts.status() != XIO_OK) return CN_E_NOT_AVAILABLE;
    // Codes come in the order contract, item, customer, without those the kind does not use. For a
    // customer's item with C1, I1 and K1, item I1 of C1 is read first, then contract C1, and last
    // its CCCUST is compared with K1. The first step that fails decides the answer.
    return looked_up([&]() -> HRESULT {
      const std::string code = code_of(values[0]);
      if (kind == CN_VALID_ITEM || kind == CN_VALID_CUSTOMER_ITEM) {
        sib::Record item(contracts.file(), kItem);
        if (const HRESULT result = found(read_item(item, code, code_of(values[1]))); result != S_OK) return result;
        // The item's key includes its contract, so finding the item is enough and the contract
        // record is not read.
        if (kind == CN_VALID_ITEM) return S_OK;
      }
      sib::Record contract(contracts.file(), kContract);
      if (const HRESULT result = found(read_contract(contract, code)); result != S_OK) return result;
      if (kind == CN_VALID_CONTRACT || kind == CN_VALID_ITEM) return S_OK;
      // The customer is the last value: index 1 after a contract alone, index 2 after a contract
      // and an item.
      const std::string customer = code_of(values[kind == CN_VALID_CUSTOMER_CONTRACT ? 1 : 2]);
      return contract.text("CCCUST") == customer ? S_OK : S_FALSE;
    });
  }

  // --- tables ---
  HRESULT Table(short number, IUnknown** table) override {
    if (!table) return E_POINTER;
    *table = nullptr;
    if (number != CN_TABLE_CONTRACTS) return E_INVALIDARG;
    // Checked here so that a caller learns at once that the file is missing. The table opens the
    // file again for each Add and Read, and can still answer not available later.
    if (!code_active("CNC")) return CN_E_NOT_AVAILABLE;
    *table = new_table(kContract);
    return S_OK;
  }
};

}  // namespace

}  // namespace cn

extern "C" HRESULT qv_get_class_object(REFCLSID clsid, REFIID iid, void** object) {
  if (clsid == CLSID_ContractsServer) return qvClassFactory<cn::ContractsModule>::Serve(iid, object);
  // A caller that ignores the result then finds null rather than an unset pointer.
  if (object) *object = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

QV_SERVER_CAN_UNLOAD_NOW()
