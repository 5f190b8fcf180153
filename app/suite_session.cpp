/*
 * Keeps one process-wide session with the suite manager and runs the file access check and the
 * publication registrations through it. The session sits in a function-local holder that is filled
 * only after a successful Open. Refreshing it selects the company folder again and drops the
 * session if that fails, so callers must take the pointer anew instead of keeping it. The access
 * check and each single registration begin with such a refresh and then create their suite objects
 * through the session's connection.
 */
#include "app/suite_session.h"

#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "app/constants.h"
#include "platform/base/fatal.h"
#include "platform/db/company.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"
#include "suite/interfaces/suite_manager.h"

namespace {

// Clearing the pointer makes a second call harmless, which matters because Close releases both
// interfaces and the destructor then does so again.
template <class I>
void release(I*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Returned by reference so that callers can fill, test and empty the one holder.
std::unique_ptr<arSuiteSession>& instance() {
  static std::unique_ptr<arSuiteSession> session;
  return session;
}

// The session is stored only once it is open. A failed one is destroyed on return, which releases
// whatever interfaces it had already obtained.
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
  // This adds a second counted reference beside manager_, so each of the two pointers needs its
  // own release.
  if (SUCCEEDED(result)) result = manager_->QueryInterface(IID_ISuiteConnection, reinterpret_cast<void**>(&connection_));
  // The lines below use both pointers without testing them, so a failure up to here has to leave
  // at once. From here on a failure is only carried in result.
  if (FAILED(result)) return result;
  result = connection_->Initialize(AR_SUITE_APPLICATION_ID);
  VARIANT_BOOL initialized = VARIANT_FALSE;
  manager_->GetInitialized(&initialized);
  if (SUCCEEDED(result)) result = SelectDataFolder();
  arComRef<ISuiteModule> module;
  arComRef<ISuiteComponentList> components;
  // The chain stops at the first failure, so components is used only when the list was obtained,
  // and the module has its code before it is registered.
  if (SUCCEEDED(GetObject(CLSID_SuiteModule, IID_ISuiteModule, module.out_void())) &&
      SUCCEEDED(module->SetModuleCode("AR")) && SUCCEEDED(manager_->GetComponentList(components.out())))
    components->Register(std::string(ar_address_book_initializer_progid), module.get());
  return result;
}

HRESULT arSuiteSession::SelectDataFolder() {
  if (!manager_) return E_UNEXPECTED;
  // Without an open company the path is empty, and it is still set and selected like any other.
  const std::string path = db::Company::is_open() ? db::Company::folder().string() : std::string();
  arComRef<ISuiteDataFolder> folder;
  HRESULT result = manager_->GetDataFolder(folder.out());
  if (FAILED(result)) return result;
  // A folder the manager already has is reused, and closed before its path changes; otherwise a
  // new one is created through the connection. Both branches leave their status in result, so
  // SetPath runs only on a folder that is ready.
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
  // The connection is null before Open and after Close, so a call at those times answers
  // E_UNEXPECTED.
  if (!connection_) return E_UNEXPECTED;
  return connection_->CreateObject(clsid, iid, object);
}

void arSuiteSession::Close() {
  if (manager_) {
    arComRef<ISuiteComponentList> components;
    HRESULT result = manager_->GetComponentList(components.out());
    if (SUCCEEDED(result)) result = components->Remove(std::string(ar_address_book_initializer_progid));
    arComRef<ISuiteDataFolder> folder;
    // The folder is looked up only when the component was removed. Both local references end with
    // this block, before ReleaseAll gives up the manager they came from.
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
  // A newly opened session has already selected the folder in Open, so it is not selected a second
  // time.
  if (!instance()) return open_instance();
  if (FAILED(instance()->SelectDataFolder())) {
    // This destroys the session, so pointers handed out by earlier calls are dead from here on.
    instance().reset();
    return nullptr;
  }
  return instance().get();
}

void ar_suite_session_close() {
  if (!instance()) return;
  // Close must come before the reset: the destructor only releases the interfaces and would leave
  // the component registered and the folder open.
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
    // Entries that cannot be read are skipped, so an empty result can also mean that no entry was
    // readable.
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
  // Each step needs the object from the step before, and the chain stops at the first failure.
  // Testing files.get() covers a call that succeeds without delivering a list, so checked also
  // guarantees a list for names_of below.
  const bool checked = session && SUCCEEDED(session->GetObject(CLSID_ARFileList, IID_IModuleFileList, file_list.out_void())) &&
                       SUCCEEDED(file_list->GetFiles(files.out(), &list_flag)) && files.get() &&
                       SUCCEEDED(session->GetObject(CLSID_FileAccessChecker, IID_IFileAccessChecker, checker.out_void())) &&
                       SUCCEEDED(checker->Check(files.get(), VARIANT_TRUE, &all_accessible));
  if (checked && all_accessible == VARIANT_TRUE) return 1;
  const std::string no_access = checked ? names_of(files.get(), SUITE_FILE_NO_ACCESS) : "";
  const std::string incompatible = checked ? names_of(files.get(), SUITE_FILE_INCOMPATIBLE) : "";
  // Covers a check that was not made, an unexpected answer, and a refusal for which no file can be
  // named. Without the last case the function would answer 0 and show the user nothing.
  if (!checked || all_accessible != VARIANT_FALSE || (no_access.empty() && incompatible.empty())) {
    message.Display(XW_MSG_STOP, common ? 10178 : 10696,
                    mode == AR_ACCESS_OPEN_COMPANY ? "open company" : "launch AR");
    return 0;
  }
  // Both messages can appear in one call, one after the other, when files of both kinds exist.
  if (!no_access.empty()) message.Display(XW_MSG_STOP, common ? 10176 : 10694, no_access, action);
  if (!incompatible.empty()) message.Display(XW_MSG_STOP, common ? 10177 : 10695, incompatible, action);
  return 0;
}

void ar_build_publication_ids(arPublicationIds* ids) {
  // The order is fixed: the registration table refers to these entries by position, counted from
  // 1, so slot 7 is kSlots[6]. Moving an entry would publish the wrong ids.
  static constexpr GUID kSlots[] = {
      qv_guid("{26CF969E-80D1-49A9-A17A-20EDD2C44ADF}"), qv_guid("{054BFC50-0C20-444E-894E-4AB1615FAD84}"),
      qv_guid("{04F288FD-3CA3-4B9D-AE50-59D28FFE3502}"), qv_guid("{A5D9074E-9627-4944-B6DA-20EEF9671181}"),
      qv_guid("{F1EE6179-4478-4DA2-99FA-501C4010438B}"), qv_guid("{BC03BDAB-6699-49F7-92A1-4592A62DC520}"),
      qv_guid("{C83C3EB0-F468-4D21-88FE-1EEA370B1607}"), qv_guid("{97184771-0B72-49ED-9A70-8E4FDF52B782}"),
      qv_guid("{3A6F9C2B-B3BB-4D04-81EA-48C6F5859DCD}"), qv_guid("{AEAFE218-76B4-41F5-9B6A-4419C57FBF76}"),
  };
  static_assert(std::size(kSlots) == std::tuple_size_v<decltype(arPublicationIds::slots)>);
  for (size_t i = 0; i < ids->slots.size(); ++i) ids->slots[i] = qv_guid_text(kSlots[i]);
}

HRESULT ar_register_publications(short mode) {
  struct Registration {
    bool startup, common_library;  // registered in those modes besides AR_ACCESS_OPEN_COMPANY
    int interface_slot, class_slot;
    const char* category;
  };
  // The third row, for example, is registered at start-up and when a company opens, with slot 7 as
  // its interface and slot 6 as its class. The fifth uses the same interface with class slot 5 for
  // the common library.
  static constexpr Registration kRegistrations[] = {
      {false, false, 1, 2, ""},
      {false, false, 3, 4, ""},
      {true, false, 7, 6, "{459DB7DD-ADE4-46b2-9FA9-692F46756583}"},
      {true, false, 8, 10, ""},
      {false, true, 7, 5, "{1E87366E-3901-4d1a-A551-CF0DB2B8A599}"},
      {false, true, 8, 9, ""},
  };
  try {
    arPublicationIds ids;
    ar_build_publication_ids(&ids);
    // S_FALSE is a success code, so a caller that tests with FAILED does not take a missing
    // session for an error.
    if (!ar_suite_session_get()) return S_FALSE;
    for (const Registration& r : kRegistrations) {
      const bool registered = mode == AR_ACCESS_OPEN_COMPANY || (mode == AR_ACCESS_STARTUP && r.startup) ||
                              (mode == AR_ACCESS_COMMON_LIBRARY && r.common_library);
      if (!registered) continue;
      const HRESULT result = ar_register_publication(AR_PUBLISHING_APPLICATION_ID, r.category,
                                                     ids.Slot(r.interface_slot), ids.Slot(r.class_slot));
      if (FAILED(result))
        x_log("AR", "The publication of " + ids.Slot(r.class_slot) + " could not be registered with the suite (" +
                        std::to_string(result) + ").");
    }
    return S_OK;
  } catch (const x_fatal_error&) {
    throw;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

HRESULT ar_register_publication(const std::string& application_id, const std::string& category,
                                const std::string& interface_id, const std::string& class_id) {
  try {
    // The refresh runs for every publication, so after a failed one has dropped the session the
    // next call tries to open it again.
    arSuiteSession* session = ar_suite_session_refresh();
    if (!session) return E_UNEXPECTED;
    arComRef<IPublicationRegistry> registry;
    arComRef<IPublicationProperty> property;
    arComRef<IPublication> publication;
    HRESULT result = session->GetObject(CLSID_PublicationRegistry, IID_IPublicationRegistry, registry.out_void());
    if (SUCCEEDED(result))
      result = session->GetObject(CLSID_PublicationProperty, IID_IPublicationProperty, property.out_void());
    if (SUCCEEDED(result)) result = session->GetObject(CLSID_Publication, IID_IPublication, publication.out_void());
    const std::pair<const char*, const std::string*> properties[] = {
        {PUBLICATION_APPLICATION_ID, &application_id},
        {PUBLICATION_INTERFACE_ID, &interface_id},
        {PUBLICATION_CLASS_ID, &class_id},
        {PUBLICATION_CATEGORY, &category},
    };
    // One property object is refilled for each pair and added after each refill. Once a step
    // fails, the SUCCEEDED tests skip all later ones, so the first failure is what the caller gets
    // and the registry is not saved.
    for (const auto& [name, value] : properties) {
      if (SUCCEEDED(result)) result = property->SetName(name);
      if (SUCCEEDED(result)) result = property->SetValue(VARIANT(BSTR(*value)));
      if (SUCCEEDED(result)) result = publication->AddProperty(property.get());
    }
    if (SUCCEEDED(result)) result = registry->Add(VARIANT(publication.get(), VT_DISPATCH));
    if (SUCCEEDED(result)) result = registry->Save();
    return result;
  } catch (const x_fatal_error&) {
    throw;
  } catch (const std::exception&) {
    return E_FAIL;
  }
}
