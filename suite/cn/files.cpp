// The module's files and the register of the tasks that use them.
#include <algorithm>
#include <cctype>

#include "platform/control/control.h"
#include "platform/text/rcstring.h"
#include "suite/cn/internal.h"

namespace cn {

namespace {

// The module's files are known from the moment it is loaded, also to those who build a
// company's data (the fixture builder).
[[maybe_unused]] const bool files_defined = [] {
  xio_define_prenamed("CNC", 1, "CONTRACT.CNC", "cn_contracts");
  xio_define_prenamed("CNT", 1, "CONTRACT.CNT", "cn_transactions");
  return true;
}();

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool module_code(const std::string& code) { return code == "CNC" || code == "CNT"; }

}  // namespace

OpenFile::OpenFile(const std::string& code) {
  xio_open_def def;
  status_ = module_code(upper(code)) ? xio_open_prenamed_def(&def, upper(code), 1, XIO_UPDATE) : XIO_NOT_FOUND;
  if (status_ == XIO_OK) status_ = xio_open_prenamed_file(&def, false);
  if (status_ == XIO_OK) file_ = def.file;
}

OpenFile::~OpenFile() {
  if (status_ == XIO_OK) xio_cls_file(file_);
}

bool code_active(const std::string& code) {
  return module_code(upper(code)) && xa_appl_installed("CN") == 1 && xio_file_exists(upper(code), 1);
}

FileUses& file_uses() {
  static FileUses uses;
  return uses;
}

HRESULT FileUses::add(short task, const std::string& code_text, bool update, bool exclusive,
                      const std::string& text) {
  const std::string code = upper(code_text);
  if (!code_active(code)) return CN_E_NOT_AVAILABLE;
  auto& uses = uses_[code];
  const bool taken = std::any_of(uses.begin(), uses.end(), [&](const Use& use) {
    return use.task != task && (use.exclusive || exclusive);
  });
  if (taken) {
    wklRCString("CN").Display(103, kMsgFileInUse, text.empty() ? code : text);
    return CN_E_REFUSED;
  }
  const bool held = std::any_of(uses.begin(), uses.end(),
                                [&](const Use& use) { return use.task == task && use.update == update; });
  if (!held) uses.push_back(Use{task, update, exclusive});
  return S_OK;
}

HRESULT FileUses::remove(short task, const std::string& code, bool update) {
  auto& uses = uses_[upper(code)];
  const auto use = std::find_if(uses.begin(), uses.end(),
                                [&](const Use& u) { return u.task == task && u.update == update; });
  if (use == uses.end()) return CN_E_NOT_REGISTERED;
  uses.erase(use);
  return S_OK;
}

bool FileUses::in_use(short task, const std::string& code) const {
  const auto it = uses_.find(upper(code));
  return it != uses_.end() && std::any_of(it->second.begin(), it->second.end(),
                                          [&](const Use& use) { return use.task == task; });
}

short field_number(short file, short record_type, const std::string& name) {
  return xio_num(file, 2, record_type, name);
}

std::string get_text(short file, short record_type, const char* name) {
  x_value_def value;
  x_clear_value(value);
  xio_get_field(file, record_type, field_number(file, record_type, name), &value);
  return value.alpha;
}

double get_number(short file, short record_type, const char* name) {
  x_value_def value;
  x_clear_value(value);
  xio_get_field(file, record_type, field_number(file, record_type, name), &value);
  return value.number;
}

short put_text(short file, short record_type, const char* name, const std::string& text) {
  x_value_def value;
  x_clear_value(value);
  if (!x_set_alpha(value, text)) return XIO_BAD_VALUE;
  return xio_put_field(file, record_type, field_number(file, record_type, name), &value);
}

short put_number(short file, short record_type, const char* name, double number) {
  x_value_def value;
  x_clear_value(value);
  value.number = number;
  return xio_put_field(file, record_type, field_number(file, record_type, name), &value);
}

short put_date(short file, short record_type, const char* name, const x_date_type& date) {
  x_value_def value;
  x_clear_value(value);
  value.date = date;
  return xio_put_field(file, record_type, field_number(file, record_type, name), &value);
}

short read_contract(short file, const std::string& contract, short lock) {
  xio_clr_record(file, kContract);
  const short status = put_text(file, kContract, "CCC", contract);
  return status != XIO_OK ? status : xio_rd_record(file, kContract, 0, lock);
}

short read_item(short file, const std::string& contract, const std::string& item, short lock) {
  xio_clr_record(file, kItem);
  short status = put_text(file, kItem, "IIC", contract);
  if (status == XIO_OK) status = put_text(file, kItem, "IICI", item);
  return status != XIO_OK ? status : xio_rd_record(file, kItem, 0, lock);
}

}  // namespace cn
