// The module's files and the register of the tasks that use them.
#include <algorithm>
#include <cctype>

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

}  // namespace

short open_file(const std::string& code, short* file) {
  xio_open_def def;
  short status = xio_open_prenamed_def(&def, upper(code), 1, XIO_UPDATE);
  if (status == XIO_OK) status = xio_open_prenamed_file(&def, false);
  if (status == XIO_OK) *file = def.file;
  return status;
}

FileUses& file_uses() {
  static FileUses uses;
  return uses;
}

HRESULT FileUses::add(short task, const std::string& code_text, bool update, bool exclusive,
                      const std::string& text) {
  const std::string code = upper(code_text);
  if (code != "CNC" && code != "CNT") return CN_E_NOT_AVAILABLE;
  const auto it = uses_.find(code);
  if (it == uses_.end()) {
    short file = 0;
    if (open_file(code, &file) != XIO_OK) return CN_E_NOT_AVAILABLE;
    uses_[code] = Code{file, {Use{task, update, exclusive}}};
    return S_OK;
  }
  auto& uses = it->second.uses;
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

HRESULT FileUses::remove(short task, const std::string& code_text, bool update) {
  const auto it = uses_.find(upper(code_text));
  if (it == uses_.end()) return CN_E_NOT_REGISTERED;
  auto& uses = it->second.uses;
  const auto use = std::find_if(uses.begin(), uses.end(),
                                [&](const Use& u) { return u.task == task && u.update == update; });
  if (use == uses.end()) return CN_E_NOT_REGISTERED;
  uses.erase(use);
  if (uses.empty()) {
    xio_cls_file(it->second.file);
    uses_.erase(it);
  }
  return S_OK;
}

bool FileUses::in_use(short task, const std::string& code) const {
  const auto it = uses_.find(upper(code));
  return it != uses_.end() && std::any_of(it->second.uses.begin(), it->second.uses.end(),
                                          [&](const Use& use) { return use.task == task; });
}

bool FileUses::active(const std::string& code) const { return uses_.contains(upper(code)); }

short FileUses::file(const std::string& code) const {
  const auto it = uses_.find(upper(code));
  return it == uses_.end() ? 0 : it->second.file;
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
