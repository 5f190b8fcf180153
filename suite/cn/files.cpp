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

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// may hold for letters outside ASCII.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Compares exact capitals, so callers pass the code through upper first.
bool module_code(const std::string& code) { return code == "CNC" || code == "CNT"; }

}  // namespace

OpenFile::OpenFile(const std::string& code) {
  xio_open_def def;
  // A code that is not the module's own is refused before the engine is asked. Each step runs only
  // if the one before succeeded, so status_ keeps the first failure.
  status_ = module_code(upper(code)) ? xio_open_prenamed_def(&def, upper(code), 1, XIO_UPDATE) : XIO_NOT_FOUND;
  if (status_ == XIO_OK) status_ = xio_open_prenamed_file(&def, false);
  if (status_ == XIO_OK) file_ = def.file;
}

OpenFile::~OpenFile() {
  // Only a file that was really opened is closed; after a failed open file_ is still 0.
  if (status_ == XIO_OK) xio_cls_file(file_);
}

bool code_active(const std::string& code) {
  return module_code(upper(code)) && xa_appl_installed("CN") == 1 && xio_file_exists(upper(code), 1);
}

FileUses& file_uses() {
  // One register for the whole module, created at first use and shared by all module objects.
  static FileUses uses;
  return uses;
}

HRESULT FileUses::add(short task, const std::string& code_text, bool update, bool exclusive,
                      const std::string& text) {
  const std::string code = upper(code_text);
  if (!code_active(code)) return CN_E_NOT_AVAILABLE;
  auto& uses = uses_[code];
  // Exclusive use conflicts in both directions. If task 5 reads a file and task 7 asks for it
  // exclusively, task 7 is refused; so is any other task once 7 holds it exclusively. A task's own
  // entries never stand in its way.
  const bool taken = std::any_of(uses.begin(), uses.end(), [&](const Use& use) {
    return use.task != task && (use.exclusive || exclusive);
  });
  if (taken) {
    wklRCString("CN").Display(103, kMsgFileInUse, text.empty() ? code : text);
    return CN_E_REFUSED;
  }
  // Registering again for the same purpose adds no second entry, so a single withdrawal ends the
  // use however often it was registered.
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
  // Uses find because operator[] would insert an empty list, which a const method cannot do.
  const auto it = uses_.find(upper(code));
  return it != uses_.end() && std::any_of(it->second.begin(), it->second.end(),
                                          [&](const Use& use) { return use.task == task; });
}

short read_contract(sib::Record& contract, const std::string& code, short lock) {
  // Clearing first keeps values of an earlier record out of the buffer. Lookups leave lock at 0;
  // posting passes 1 because it rewrites the record.
  contract.clear();
  contract.put("CCC", code);
  return contract.read(0, lock);
}

short read_item(sib::Record& item, const std::string& contract, const std::string& code, short lock) {
  item.clear();
  item.put("IIC", contract);
  item.put("IICI", code);
  return item.read(0, lock);
}

}  // namespace cn
