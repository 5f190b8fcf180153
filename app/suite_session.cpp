#include "app/suite_session.h"

#include <memory>
#include <string>

#include "app/constants.h"
#include "platform/db/company.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"
#include "suite/interfaces/suite_manager.h"

namespace {

template <class I>
void release(I*& p) {
  if (p) p->Release();
  p = nullptr;
}

std::unique_ptr<arSuiteSession>& instance() {
  static std::unique_ptr<arSuiteSession> session;
  return session;
}

arSuiteSession* open_instance() {
  auto session = std::make_unique<arSuiteSession>();
  if (FAILED(session->Open())) return nullptr;
  instance() = std::move(session);
  return instance().get();
}

}  // namespace

HRESULT arSuiteSession::Open() {
  CLSID clsid{};
  HRESULT result = CLSIDFromProgID(SUITE_MANAGER_PROGID, &clsid);
  if (SUCCEEDED(result))
    result = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_ISuiteManager, reinterpret_cast<void**>(&manager_));
  if (SUCCEEDED(result)) result = manager_->QueryInterface(IID_ISuiteConnection, reinterpret_cast<void**>(&connection_));
  if (FAILED(result)) return result;
  result = connection_->Initialize(AR_SUITE_APPLICATION_ID);
  VARIANT_BOOL initialized = VARIANT_FALSE;
  manager_->GetInitialized(&initialized);
  if (SUCCEEDED(result)) result = SelectDataFolder();
  arComRef<ISuiteModule> module;
  arComRef<ISuiteComponentList> components;
  if (SUCCEEDED(GetObject(CLSID_SuiteModule, IID_ISuiteModule, module.out_void())) &&
      SUCCEEDED(module->SetModuleCode("AR")) && SUCCEEDED(manager_->GetComponentList(components.out())))
    components->Register(std::string(ar_address_book_initializer_progid), module.get());
  return result;
}

HRESULT arSuiteSession::SelectDataFolder() {
  if (!manager_) return E_UNEXPECTED;
  const std::string path = db::Company::is_open() ? db::Company::folder().string() : std::string();
  arComRef<ISuiteDataFolder> folder;
  HRESULT result = manager_->GetDataFolder(folder.out());
  if (FAILED(result)) return result;
  if (folder.get()) {
    VARIANT_BOOL open = VARIANT_FALSE;
    result = folder->IsOpen(&open);
    if (SUCCEEDED(result) && open == VARIANT_TRUE) result = folder->Close();
  } else {
    result = GetObject(CLSID_SuiteDataFolder, IID_ISuiteDataFolder, folder.out_void());
  }
  if (SUCCEEDED(result)) result = folder->SetPath(path);
  if (SUCCEEDED(result)) result = manager_->SelectDataFolder(folder.get());
  return result;
}

HRESULT arSuiteSession::GetObject(REFCLSID clsid, REFIID iid, void** object) {
  if (!connection_) return E_UNEXPECTED;
  return connection_->CreateObject(clsid, iid, object);
}

void arSuiteSession::Close() {
  if (manager_) {
    arComRef<ISuiteComponentList> components;
    HRESULT result = manager_->GetComponentList(components.out());
    if (SUCCEEDED(result)) result = components->Remove(std::string(ar_address_book_initializer_progid));
    arComRef<ISuiteDataFolder> folder;
    if (SUCCEEDED(result) && SUCCEEDED(manager_->GetDataFolder(folder.out())) && folder.get()) {
      VARIANT_BOOL open = VARIANT_FALSE;
      if (SUCCEEDED(folder->IsOpen(&open)) && open == VARIANT_TRUE) folder->Close();
    }
  }
  ReleaseAll();
}

void arSuiteSession::ReleaseAll() {
  release(connection_);
  release(manager_);
}

arSuiteSession* ar_suite_session_get() { return instance() ? instance().get() : open_instance(); }

arSuiteSession* ar_suite_session_refresh() {
  if (!instance()) return open_instance();
  if (FAILED(instance()->SelectDataFolder())) {
    instance().reset();
    return nullptr;
  }
  return instance().get();
}

void ar_suite_session_close() {
  if (!instance()) return;
  instance()->Close();
  instance().reset();
}

namespace {

// The names of the list's files of a status, joined with ", ".
std::string names_of(IFileStatusList* list, int wanted) {
  std::string names;
  int count = 0;
  list->Count(&count);
  for (int i = 0; i < count; ++i) {
    VARIANT item;
    if (FAILED(list->Item(i, &item)) || !item.punkVal()) continue;
    arComRef<IFileStatus> file;
    if (FAILED(item.punkVal()->QueryInterface(IID_IFileStatus, file.out_void()))) continue;
    BSTR name;
    int status = 0;
    if (FAILED(file->GetName(&name)) || FAILED(file->GetStatus(&status)) || status != wanted) continue;
    names = names.empty() ? name.str() : names + ", " + name.str();
  }
  return names;
}

}  // namespace

short ar_check_file_access(qvAppFrame*, short mode) {
  const bool common = mode == AR_ACCESS_COMMON_LIBRARY;
  wklRCString message(common ? "ARCOMMON" : "AR");
  const std::string action = mode == AR_ACCESS_OPEN_COMPANY ? "open the company" : "launch AR";
  // Only a check the suite's checker made and passed lets the files be used.
  arSuiteSession* session = ar_suite_session_refresh();
  arComRef<IModuleFileList> file_list;
  arComRef<IFileStatusList> files;
  arComRef<IFileAccessChecker> checker;
  short list_flag = 0;
  VARIANT_BOOL all_accessible = VARIANT_FALSE;
  const bool checked = session && SUCCEEDED(session->GetObject(CLSID_ARFileList, IID_IModuleFileList, file_list.out_void())) &&
                       SUCCEEDED(file_list->GetFiles(files.out(), &list_flag)) && files.get() &&
                       SUCCEEDED(session->GetObject(CLSID_FileAccessChecker, IID_IFileAccessChecker, checker.out_void())) &&
                       SUCCEEDED(checker->Check(files.get(), VARIANT_TRUE, &all_accessible));
  if (checked && all_accessible == VARIANT_TRUE) return 1;
  const std::string no_access = checked ? names_of(files.get(), SUITE_FILE_NO_ACCESS) : "";
  const std::string incompatible = checked ? names_of(files.get(), SUITE_FILE_INCOMPATIBLE) : "";
  if (!checked || all_accessible != VARIANT_FALSE || (no_access.empty() && incompatible.empty())) {
    message.Display(XW_MSG_STOP, common ? 10178 : 10696,
                    mode == AR_ACCESS_OPEN_COMPANY ? "open company" : "launch AR");
    return 0;
  }
  if (!no_access.empty()) message.Display(XW_MSG_STOP, common ? 10176 : 10694, no_access, action);
  if (!incompatible.empty()) message.Display(XW_MSG_STOP, common ? 10177 : 10695, incompatible, action);
  return 0;
}
