// Access objects to Billing's files, and its code tables.
#include <cstring>
#include <string>

#include "platform/control/control.h"
#include "platform/text/terms.h"
#include "platform/ui/record_list.h"
#include "suite/bl/internal.h"

namespace bl {

namespace {

// The files a check may name: code, variant and file id.
constexpr blFileSpec kCheckedFiles[] = {
    {"BLI", 1, 1041}, {"BLI", 2, 1042}, {"BLW", 1, 1051}, {"BLW", 2, 1052}, {"BLT", 1, 1031},
};

// One object serves both interfaces and keeps the state that orders the calls: Open and CheckFile
// refuse with E_UNEXPECTED until Bind has run, and Table does so until Open has gained a level.
// The level gained is held until the object is destroyed.
class Access final : public qvComObject<IblAccess>, public IblTables {
 public:
  ~Access() override {
    if (level_ != 0) files().close(level_);
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IblAccess) *object = static_cast<IblAccess*>(this);
    else if (iid == IID_IblTables) *object = static_cast<IblTables*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // Both interfaces bring their own AddRef and Release. Overriding them here sends both to one
  // count, so a reference taken through either keeps the whole object alive.
  ULONG AddRef() override { return qvComObject<IblAccess>::AddRef(); }
  ULONG Release() override { return qvComObject<IblAccess>::Release(); }

  HRESULT Bind(short task, short mode, short, short) override {
    // Only a repeat of the same task is refused; binding to another task replaces task and mode
    // and leaves an open level as it is.
    if (bound_ && task == task_) return BL_E_ALREADY_BOUND;
    bound_ = true;
    task_ = task;
    mode_ = mode;
    return S_OK;
  }

  // Levels above the write level (the code tables' 10) open to write.
  HRESULT Open(short level_asked, short) override {
    if (!bound_) return E_UNEXPECTED;
    if (level_asked < BL_LEVEL_READ) return E_INVALIDARG;
    // Everything from read up to just below write becomes read, so level_ only ever holds 0,
    // BL_LEVEL_READ or BL_LEVEL_WRITE.
    const short level = level_asked >= BL_LEVEL_WRITE ? BL_LEVEL_WRITE : BL_LEVEL_READ;
    if (xa_appl_installed("BL") != 1) return BL_E_NOT_AVAILABLE;
    if (level == BL_LEVEL_WRITE && mode_ == 0) return bl_result(XIO_NOT_AUTHORIZED);  // bound to read
    // A level already held covers lower requests: asking to read after opening to write changes
    // nothing.
    if (level_ >= level) return S_OK;
    // The new level is opened before the old one is closed, so a failed step from read to write
    // leaves the read level held and level_ still true.
    if (const short status = files().open(level); status != XIO_OK) return bl_result(status);
    if (level_ != 0) files().close(level_);
    level_ = level;
    return S_OK;
  }

  HRESULT CheckFile(const blFileSpec& spec, short create, short, short, short) override {
    if (!bound_) return E_UNEXPECTED;
    if (xa_appl_installed("BL") != 1) return BL_E_NOT_AVAILABLE;
    const std::string code(spec.code, strnlen(spec.code, sizeof spec.code));
    bool known = false;
    // Code, variant and id must match within one row: BLI, 1, 1041 passes, but BLI, 1, 1042 is
    // refused although each value occurs in the list.
    for (const blFileSpec& f : kCheckedFiles) known = known || (code == f.code && spec.variant == f.variant && spec.id == f.id);
    if (!known) return E_INVALIDARG;
    short file = 0;
    const short status = open_file(code.c_str(), spec.variant, create != 0, &file);
    // The file is opened only to learn the status, so it is closed at once; a nonzero create is
    // passed on to open_file.
    if (status == XIO_OK) xio_cls_file(file);
    return bl_result(status);
  }

  HRESULT Table(short number, IUnknown** table) override {
    if (!table) return E_POINTER;
    *table = nullptr;
    if (level_ == 0) return E_UNEXPECTED;
    // These are the four numbers for which CodeTable has an interface; a new table needs a change
    // in both places.
    if (number != 10 && number != 8 && number != 3 && number != 4) return E_INVALIDARG;
    if (files().tables() == 0) return BL_E_NOT_FOUND;
    *table = new_code_table(number);
    return S_OK;
  }

 private:
  bool bound_ = false;
  short task_ = 0;
  short mode_ = 0;
  short level_ = 0;
};

// One code table: the record type of its number in the tables file.
class CodeTable final : public qvComObject<IblCodeTable10>,
                        public IblCodeTable8,
                        public IblCodeTable3,
                        public IblCodeTable4 {
 public:
  // The prefix builds the field names: number 10 gives "C10", so field("CODE") is "C10CODE".
  explicit CodeTable(short number) : number_(number), prefix_("C" + std::to_string(number)) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // IUnknown is the same pointer for every number, but a table answers only to its own
    // interface: table 8 asked for IblCodeTable3 returns E_NOINTERFACE.
    if (iid == IID_IUnknown) *object = static_cast<IblCodeTable10*>(this);
    else if (iid == IID_IblCodeTable10 && number_ == 10) *object = static_cast<IblCodeTable10*>(this);
    else if (iid == IID_IblCodeTable8 && number_ == 8) *object = static_cast<IblCodeTable8*>(this);
    else if (iid == IID_IblCodeTable3 && number_ == 3) *object = static_cast<IblCodeTable3*>(this);
    else if (iid == IID_IblCodeTable4 && number_ == 4) *object = static_cast<IblCodeTable4*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return qvComObject<IblCodeTable10>::AddRef(); }
  ULONG Release() override { return qvComObject<IblCodeTable10>::Release(); }

  // The public overloads differ only in their filters; a null choice or date tells pick to leave
  // that condition out.
  HRESULT Pick(qvAlpha* code, short) override { return pick(code, nullptr, nullptr); }
  HRESULT Pick(qvAlpha* code) override { return pick(code, nullptr, nullptr); }
  HRESULT Pick(qvAlpha* code, const qvDate& date) override { return pick(code, nullptr, &date); }
  HRESULT Pick(const qvChoice& choice, qvAlpha* code, const qvDate& date) override { return pick(code, &choice, &date); }
  HRESULT Invalid(const qvAlpha& code) override { return invalid(code, nullptr); }
  HRESULT Invalid(const qvChoice& choice, const qvAlpha& code) override { return invalid(code, &choice); }

 private:
  std::string field(const char* name) const { return prefix_ + name; }

  // Lists the table's codes (of a choice; valid at a date: from their date on, an undated
  // code always).
  HRESULT pick(qvAlpha* code, const qvChoice* choice, const qvDate* date) {
    if (!code) return E_POINTER;
    const short file = files().tables();
    if (file == 0) return BL_E_NOT_FOUND;
    const short conditions = xc_init_conditions(0, file, number_);
    x_value_def value;
    if (choice) {
      x_clear_value(value);
      value.number = choice->Get();
      xc_put_condition(conditions, field("CHOICE").c_str(), XC_EQUAL, &value, XC_AND);
    }
    // An empty date adds no condition, so codes are then listed whatever their FROM date.
    if (date && !date->IsEmpty()) {
      x_clear_value(value);
      value.date = date->Get();
      xc_put_condition(conditions, field("FROM").c_str(), XC_LESS_OR_EQUAL, &value, XC_AND);
    }
    xio_clr_record(file, number_);
    static constexpr const char* kTitles[] = {"<321IP>", "<330IP>", "<320IP>", "<330IP>"};
    // Tables 3, 4, 8 and 10 take titles 0, 1, 2 and 3.
    const std::string title = wklRepTermCode(kTitles[number_ == 3 ? 0 : number_ == 4 ? 1 : number_ == 8 ? 2 : 3]);
    const short chosen = xl_list_records(0, file, number_, 0, field("CODE").c_str(), field("DESC").c_str(),
                                         title.c_str(), 0, conditions);
    // Released before the result is tested, so the conditions are freed whether or not a record
    // was chosen.
    xc_term_conditions(conditions);
    // Without a choice the caller's code stays untouched. S_FALSE passes SUCCEEDED, so callers
    // must compare with S_OK.
    if (!chosen) return S_FALSE;
    x_value_def picked;
    x_clear_value(picked);
    // No read comes between the list and this call: the code is taken from the record that the
    // list leaves current.
    xio_get_field(file, number_, xio_num(file, 2, number_, field("CODE")), &picked);
    code->Set(picked.alpha);
    return S_OK;
  }

  // Returns S_OK when the code is in the table, and under the given choice if there is one;
  // S_FALSE when it is not.
  HRESULT invalid(const qvAlpha& code, const qvChoice* choice) {
    const short file = files().tables();
    if (file == 0) return BL_E_NOT_FOUND;
    x_value_def value;
    x_clear_value(value);
    if (!x_set_alpha(value, code.Get())) return S_FALSE;
    // The record is cleared first so that the read below searches with the code alone, not with
    // values left from an earlier record.
    xio_clr_record(file, number_);
    xio_put_field(file, number_, xio_num(file, 2, number_, field("CODE")), &value);
    if (xio_rd_record(file, number_, 0, 0) != XIO_OK) return S_FALSE;
    if (!choice) return S_OK;
    // The choice is not part of the search, so it is compared afterwards: a code stored under
    // choice 2 gives S_FALSE when asked for with choice 1.
    xio_get_field(file, number_, xio_num(file, 2, number_, field("CHOICE")), &value);
    return value.number == choice->Get() ? S_OK : S_FALSE;
  }

  short number_;
  std::string prefix_;
};

}  // namespace

IblAccess* new_access() { return new Access; }

// CodeTable inherits IUnknown several times, so the cast must name one base; this is the one
// QueryInterface returns for IUnknown.
IUnknown* new_code_table(short number) { return static_cast<IblCodeTable10*>(new CodeTable(number)); }

}  // namespace bl
