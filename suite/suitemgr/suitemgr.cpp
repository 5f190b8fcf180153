// Suite manager: a sibling module of the suite, loaded by the module code "SUITEMGR". It serves
// the suite manager (program id "QVBrennSuiteManager.SuiteManager"), whose connection makes the
// data folder, module, file-list and access-checker objects (suite/interfaces/suite_manager.h),
// the publication registry's (publications.cpp) and the address book's (address_book.cpp).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/modules/module_identity.h"
#include "platform/modules/server.h"
#include "suite/interfaces/suite_manager.h"
#include "suite/suitemgr/internal.h"

// Serves one class from the module's entry point, the manager, and makes the other objects through
// the manager's connection. A caller asks the manager for its connection, initializes it, creates
// a data folder object, sets its path and selects it. Objects created afterwards receive a copy of
// that path, so the selection must come before the objects that depend on it. File lists carry the
// path on to the access checker, which reads the rights there and writes a status into each file
// of the list.
QV_MODULE_IDENTITY("SUITEMGR", QV_SUITE_MODULE_VERSION, "SUITEMGR")

namespace suitemgr {

nlohmann::json read_json_file(const std::filesystem::path& file) {
  std::error_code error;
  // The null pointer becomes a JSON null, which callers treat as "nothing kept" and not as an
  // error.
  if (!std::filesystem::exists(file, error)) return nullptr;
  const nlohmann::json unreadable(nlohmann::json::value_t::discarded);
  // A folder can be opened as a stream on some systems and fail only when read, so anything but a
  // regular file is turned away first.
  if (!std::filesystem::is_regular_file(file, error)) return unreadable;
  // A read that fails midway throws from the stream buffer, whatever its exception mask.
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) return unreadable;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return unreadable;
    // With exceptions turned off, a syntax error gives a discarded value. An empty file is one
    // such case, so it counts as unreadable and not as missing.
    return nlohmann::json::parse(text, nullptr, false);
  } catch (const std::exception&) {
    return unreadable;
  }
}

namespace {

// Holds a path and an open flag. Setting the path checks nothing; the check comes when the manager
// selects the folder through Open().
class DataFolder final : public qvComObject<ISuiteDataFolder> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<ISuiteDataFolder>(this, iid, IID_ISuiteDataFolder, object);
  }
  HRESULT SetPath(const BSTR& path) override {
    path_ = path.str();
    return S_OK;
  }
  HRESULT Close() override {
    open_ = false;
    return S_OK;
  }
  HRESULT IsOpen(VARIANT_BOOL* open) override {
    if (!open) return E_POINTER;
    *open = open_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // The manager selects it.
  HRESULT Open() {
    std::error_code error;
    // The error_code overload reports a failed lookup as "not a directory" instead of throwing. A
    // refused path leaves the open flag as it was.
    if (path_.empty() || !std::filesystem::is_directory(path_, error)) return E_INVALIDARG;
    open_ = true;
    return S_OK;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool open_ = false;
};

class Module final : public qvComObject<ISuiteModule> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    // A request for the component interface is answered as one for ISuiteModule, so the pointer
    // handed out is the ISuiteModule one.
    if (iid == IID_ISuiteComponent) return qv_query_interface<ISuiteModule>(this, IID_ISuiteModule, IID_ISuiteModule, object);
    return qv_query_interface<ISuiteModule>(this, iid, IID_ISuiteModule, object);
  }
  HRESULT SetModuleCode(const BSTR& code) override {
    code_ = code.str();
    return S_OK;
  }
  const std::string& Code() const { return code_; }

 private:
  std::string code_;
};

class ComponentList final : public qvComObject<ISuiteComponentList> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<ISuiteComponentList>(this, iid, IID_IDispatch, object);
  }
  HRESULT Register(const BSTR& progid, ISuiteModule* module) override {
    if (!module || progid.empty()) return E_INVALIDARG;
    // Only the module's code is copied, as it stands now: the list holds no reference to the
    // module, and a later SetModuleCode does not reach it. Registering a program id again replaces
    // its code.
    components_[progid.str()] = static_cast<Module*>(module)->Code();
    return S_OK;
  }
  // Removing a program id that is not registered is no error; S_FALSE tells it apart from a real
  // removal.
  HRESULT Remove(const BSTR& progid) override { return components_.erase(progid.str()) ? S_OK : S_FALSE; }

 private:
  std::map<std::string, std::string> components_;
};

// One file of a list. The code is what the access checker matches against the rights, while
// callers see the name and status through the interface.
class FileStatus final : public qvComObject<IFileStatus> {
 public:
  FileStatus(std::string code, std::string name) : code_(std::move(code)), name_(std::move(name)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IDispatch) return qv_query_interface<IFileStatus>(this, iid, IID_IDispatch, object);
    return qv_query_interface<IFileStatus>(this, iid, IID_IFileStatus, object);
  }
  HRESULT GetName(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = name_;
    return S_OK;
  }
  HRESULT GetStatus(int* status) override {
    if (!status) return E_POINTER;
    *status = status_;
    return S_OK;
  }
  const std::string& Code() const { return code_; }
  void SetStatus(int status) { status_ = status; }

 private:
  std::string code_;
  std::string name_;
  // Stays unchecked until AccessChecker::Check has run over the list that holds this file.
  int status_ = SUITE_FILE_UNCHECKED;
};

class FileStatusList final : public qvComObject<IFileStatusList> {
 public:
  explicit FileStatusList(std::string folder) : folder_(std::move(folder)) {
    // The set is fixed and its order gives the indexes: ARM is 0 and ARV is 3. The first pair is
    // spelled out so that the type of the whole list can be deduced from it.
    for (const auto& [code, name] : {std::pair{"ARM", "AR master file"}, {"ARA", "AR activity file"},
                                     {"ART", "AR transaction file"}, {"ARV", "AR view file"}})
      files_.push_back(new FileStatus(code, name));
  }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<IFileStatusList>(this, iid, IID_IDispatch, object);
  }
  HRESULT Item(int index, VARIANT* item) override {
    if (!item) return E_POINTER;
    if (index < 0 || index >= static_cast<int>(files_.size())) return E_INVALIDARG;
    *item = VARIANT(files_[static_cast<size_t>(index)], VT_DISPATCH);
    return S_OK;
  }
  HRESULT Count(int* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<int>(files_.size());
    return S_OK;
  }
  // This accessor and the next are outside the interface; the access checker uses them to find the
  // rights file and reach the file objects directly.
  const std::string& Folder() const { return folder_; }
  const std::vector<FileStatus*>& Files() const { return files_; }

 private:
  ~FileStatusList() override {
    // The list owns the creating reference of each file and gives up only that one.
    for (FileStatus* file : files_) file->Release();
  }
  std::string folder_;
  std::vector<FileStatus*> files_;
};

class FileList final : public qvComObject<IModuleFileList> {
 public:
  explicit FileList(std::string folder) : folder_(std::move(folder)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<IModuleFileList>(this, iid, IID_IModuleFileList, object);
  }
  // Each call makes a new list with every file unchecked, so statuses set on an earlier list do
  // not carry over. The caller receives the list's creating reference.
  HRESULT GetFiles(IFileStatusList** list, short* flag) override {
    if (!list || !flag) return E_POINTER;
    *list = new FileStatusList(folder_);
    *flag = 0;
    return S_OK;
  }

 private:
  std::string folder_;
};

// Reads the access rights of the list's data folder ("suite.json").
class AccessChecker final : public qvComObject<IFileAccessChecker> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<IFileAccessChecker>(this, iid, IID_IFileAccessChecker, object);
  }
  // Collects the file codes under the two keys, then rates each file of the list. The unnamed flag
  // has no influence. A malformed rights file returns E_FAIL before any status or the result is
  // written.
  HRESULT Check(IFileStatusList* list, VARIANT_BOOL, VARIANT_BOOL* all_accessible) override {
    if (!list || !all_accessible) return E_POINTER;
    auto* files = static_cast<FileStatusList*>(list);
    std::set<std::string> no_access, incompatible;
    const std::filesystem::path rights = std::filesystem::path(files->Folder()) / "suite.json";
    // Without a rights file both sets stay empty and every file is accessible.
    if (const nlohmann::json json = read_json_file(rights); !json.is_null()) {
      // An unreadable file arrives as a discarded value, which is not an object, and so fails here
      // instead of granting access.
      if (!json.is_object()) return E_FAIL;
      for (const auto& [key, into] : {std::pair{"no_access", &no_access}, {"incompatible", &incompatible}}) {
        const auto found = json.find(key);
        // Either key may be left out, which means no file is restricted in that way.
        if (found == json.end()) continue;
        if (!found->is_array()) return E_FAIL;
        for (const auto& code : *found) {
          if (!code.is_string()) return E_FAIL;
          into->insert(code.get<std::string>());
        }
      }
    }
    bool all = true;
    for (FileStatus* file : files->Files()) {
      // No access outranks incompatible. With no_access ["ARA"] and incompatible ["ARA","ARV"],
      // ARA gets no access, ARV is incompatible, ARM and ART are accessible, and the overall
      // answer is false. Codes that match no file have no effect.
      const int status = no_access.count(file->Code())      ? SUITE_FILE_NO_ACCESS
                         : incompatible.count(file->Code()) ? SUITE_FILE_INCOMPATIBLE
                                                            : SUITE_FILE_ACCESSIBLE;
      file->SetStatus(status);
      // The loop does not stop at the first refusal, since the remaining files still need their
      // status.
      all = all && status == SUITE_FILE_ACCESSIBLE;
    }
    *all_accessible = all ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
};

class Manager;

// The manager's connection interface: a view of the manager with a reference of its own.
class Connection final : public qvComObject<ISuiteConnection> {
 public:
  // Takes a reference on the manager, so a connection stays usable after the caller has released
  // the manager.
  explicit Connection(Manager* manager);
  HRESULT QueryInterface(REFIID iid, void** object) override;
  HRESULT Initialize(const BSTR& application_id) override;
  HRESULT CreateObject(CLSID clsid, IID iid, void** object) override;

 private:
  ~Connection() override;
  Manager* manager_;
};

// Holds the state that its connections share: the initialized flag, the selected folder and the
// component list.
class Manager final : public qvComObject<ISuiteManager> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_ISuiteConnection) {
      // Every request makes a new connection, whose creating reference goes to the caller. The
      // manager keeps no pointer to it, so the two do not keep each other alive in a cycle.
      if (!object) return E_POINTER;
      *object = static_cast<ISuiteConnection*>(new Connection(this));
      return S_OK;
    }
    return qv_query_interface<ISuiteManager>(this, iid, IID_ISuiteManager, object);
  }
  HRESULT SelectDataFolder(ISuiteDataFolder* folder) override {
    if (!folder) return E_POINTER;
    auto* chosen = static_cast<DataFolder*>(folder);
    // A folder that cannot be opened leaves the earlier selection in place.
    const HRESULT opened = chosen->Open();
    if (FAILED(opened)) return opened;
    // The new reference is taken before the old one is dropped, so selecting the same folder again
    // cannot destroy it in between.
    chosen->AddRef();
    if (folder_) folder_->Release();
    folder_ = chosen;
    return S_OK;
  }
  HRESULT GetDataFolder(ISuiteDataFolder** folder) override {
    if (!folder) return E_POINTER;
    *folder = folder_;
    // With no folder selected the caller gets a null pointer and S_OK, so it must test the pointer
    // as well as the result.
    if (folder_) folder_->AddRef();
    return S_OK;
  }
  HRESULT GetInitialized(VARIANT_BOOL* initialized) override {
    if (!initialized) return E_POINTER;
    *initialized = initialized_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT GetComponentList(ISuiteComponentList** list) override {
    if (!list) return E_POINTER;
    components_->AddRef();
    *list = components_;
    return S_OK;
  }

  // The application id only has to be non-empty; it is not stored. Calling again is harmless, and
  // nothing resets the flag.
  HRESULT Initialize(const BSTR& application_id) {
    if (application_id.empty()) return E_INVALIDARG;
    initialized_ = true;
    return S_OK;
  }
  HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Even the data folder object is made here, so Initialize must come before a folder can be
    // created and selected.
    if (!initialized_) return CO_E_NOTINITIALIZED;
    // The path is read anew for each creation and copied into the object, so selecting another
    // folder later does not move objects already made. Before any selection it is empty.
    const std::string folder = folder_ ? folder_->Path() : std::string();
    if (clsid == CLSID_SuiteDataFolder) return hand_out<ISuiteDataFolder>(new DataFolder, iid, IID_ISuiteDataFolder, object);
    if (clsid == CLSID_SuiteModule) return hand_out<ISuiteModule>(new Module, iid, IID_ISuiteModule, object);
    if (clsid == CLSID_ARFileList) return hand_out<IModuleFileList>(new FileList(folder), iid, IID_IModuleFileList, object);
    if (clsid == CLSID_FileAccessChecker)
      return hand_out<IFileAccessChecker>(new AccessChecker, iid, IID_IFileAccessChecker, object);
    // Only "not my class" passes the request on to the address book. Any other failure, such as an
    // unreadable publications file, is returned as it is.
    if (const HRESULT made = create_publication_object(clsid, iid, folder, object); made != CLASS_E_CLASSNOTAVAILABLE)
      return made;
    return create_address_book_object(clsid, iid, folder, object);
  }

 private:
  ~Manager() override {
    if (folder_) folder_->Release();
    components_->Release();
  }
  bool initialized_ = false;
  DataFolder* folder_ = nullptr;
  // Created with the manager and held until its destructor, so it is never null and
  // GetComponentList needs no test.
  ComponentList* components_ = new ComponentList;
};

// These members are defined after Manager because they call into it, and at the class above it was
// only declared.
Connection::Connection(Manager* manager) : manager_(manager) { manager_->AddRef(); }
Connection::~Connection() { manager_->Release(); }
HRESULT Connection::QueryInterface(REFIID iid, void** object) {
  // Leads back to the manager itself, so a caller holding only a connection can still select a
  // folder.
  if (iid == IID_ISuiteManager) return manager_->QueryInterface(iid, object);
  return qv_query_interface<ISuiteConnection>(this, iid, IID_ISuiteConnection, object);
}
HRESULT Connection::Initialize(const BSTR& application_id) { return manager_->Initialize(application_id); }
HRESULT Connection::CreateObject(CLSID clsid, IID iid, void** object) {
  return manager_->CreateObject(clsid, iid, object);
}

}  // namespace
}  // namespace suitemgr

extern "C" HRESULT qv_get_class_object(REFCLSID clsid, REFIID iid, void** object) {
  if (clsid == CLSID_SuiteManager) return qvClassFactory<suitemgr::Manager>::Serve(iid, object);
  // The out pointer is cleared so that a caller who overlooks the error finds null there and not a
  // stale value.
  if (object) *object = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

QV_SERVER_CAN_UNLOAD_NOW()
