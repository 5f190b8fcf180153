// The publication registry of the suite manager: what the modules publish, kept in the data
// folder's "publications.json" as a list of publications, each an object of its properties.
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "suite/interfaces/suite_manager.h"
#include "suite/suitemgr/internal.h"

namespace suitemgr {
namespace {

using Properties = std::vector<std::pair<std::string, std::string>>;

// Holds publications as ordered lists of name and value strings and keeps them in a JSON file. A
// caller fills a property, adds it to a publication and gives that to the registry, which copies
// the strings out through the interface, so later changes to the caller's object do not reach it.
// Additions wait in memory, already visible to counting and indexing, until a save merges them
// into a fresh reading of the file. The three identifying properties decide whether an addition
// replaces a publication or is appended.
const std::string* find(const Properties& properties, const std::string& name) {
  for (const auto& [key, value] : properties)
    if (key == name) return &value;
  return nullptr;
}

// Replaces the value in place, so a name keeps its position and its index; an unknown name goes to
// the end.
void set(Properties& properties, const std::string& name, const std::string& value) {
  for (auto& [key, kept] : properties)
    if (key == name) {
      kept = value;
      return;
    }
  properties.emplace_back(name, value);
}

// Publications are one and the same when they name the same application, interface and class.
bool same_publication(const Properties& a, const Properties& b) {
  // A missing identifier on either side means "not the same", so two publications that both lack
  // one are never merged.
  for (const char* name : {PUBLICATION_APPLICATION_ID, PUBLICATION_INTERFACE_ID, PUBLICATION_CLASS_ID}) {
    const std::string *x = find(a, name), *y = find(b, name);
    if (!x || !y || *x != *y) return false;
  }
  return true;
}

// A match is replaced whole: properties that only the older one had are lost, not merged. It keeps
// its place in the list, so the indexes of the others do not shift.
void add_or_replace(std::vector<Properties>& publications, Properties publication) {
  for (Properties& kept : publications)
    if (same_publication(kept, publication)) {
      kept = std::move(publication);
      return;
    }
  publications.push_back(std::move(publication));
}

std::filesystem::path file_of(const std::string& folder) { return std::filesystem::path(folder) / "publications.json"; }

// The kept publications of the folder; E_FAIL for a file that cannot be read, none without one.
HRESULT load(const std::string& folder, std::vector<Properties>* publications) {
  publications->clear();
  // Without a data folder the registry starts empty instead of failing; only saving needs a
  // folder.
  if (folder.empty()) return S_OK;
  const nlohmann::json json = read_json_file(file_of(folder));
  if (json.is_null()) return S_OK;
  // A file that could not be parsed comes back as a discarded value, which is not an array, so it
  // ends here too and is not mistaken for an empty list.
  if (!json.is_array()) return E_FAIL;
  for (const auto& publication : json) {
    if (!publication.is_array()) return E_FAIL;
    Properties properties;
    for (const auto& property : publication) {
      // The expected shape is a list of lists of pairs, such as [[["name","value"]]]. One
      // malformed pair fails the whole load, and the output may then hold the publications read
      // before it, so callers must drop it on failure.
      if (!property.is_array() || property.size() != 2 || !property[0].is_string() || !property[1].is_string())
        return E_FAIL;
      properties.emplace_back(property[0].get<std::string>(), property[1].get<std::string>());
    }
    publications->push_back(std::move(properties));
  }
  return S_OK;
}

// Written beside the file and renamed over it: a reader finds the old list or the new one.
HRESULT store(const std::string& folder, const std::vector<Properties>& publications) {
  nlohmann::json json = nlohmann::json::array();
  for (const Properties& properties : publications) {
    nlohmann::json publication = nlohmann::json::array();
    // Each property becomes a two-string array, the shape load() accepts; an array also keeps the
    // order of the properties.
    for (const auto& [name, value] : properties) publication.push_back({name, value});
    json.push_back(std::move(publication));
  }
  const std::filesystem::path file = file_of(folder);
  std::filesystem::path written = file;
  // The process id keeps two processes from writing into the same temporary file. Staying in the
  // same folder lets the rename work within one file system.
  written += ".writing." + std::to_string(getpid());
  {
    std::ofstream out(written, std::ios::trunc);
    out << json.dump(1) << '\n';
    // Buffered output may fail only when it is written out, so the flush must come before the
    // stream is tested. The enclosing block then closes the file before the rename.
    out.flush();
    if (!out) {
      std::error_code error;
      std::filesystem::remove(written, error);
      return E_FAIL;
    }
  }
  std::error_code error;
  std::filesystem::rename(written, file, error);
  if (error) {
    // The old list is still in place here; only the temporary file is removed. The call reuses the
    // error variable, but the failure is returned whatever the removal does.
    std::filesystem::remove(written, error);
    return E_FAIL;
  }
  return S_OK;
}

class Property final : public qvComObject<IPublicationProperty> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<IPublicationProperty>(this, iid, IID_IPublicationProperty, object);
  }
  HRESULT GetName(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = name_;
    return S_OK;
  }
  HRESULT SetName(const BSTR& name) override {
    name_ = name.str();
    return S_OK;
  }
  HRESULT GetValue(VARIANT* value) override {
    if (!value) return E_POINTER;
    *value = VARIANT(BSTR(value_));
    return S_OK;
  }
  HRESULT SetValue(const VARIANT& value) override {
    // Values are stored as strings, so other variant types are refused and the earlier value
    // stays.
    if (value.vt() != VT_BSTR) return E_INVALIDARG;
    value_ = value.bstrVal().str();
    return S_OK;
  }

 private:
  std::string name_;
  std::string value_;
};

class Publication final : public qvComObject<IPublication> {
 public:
  Publication() = default;
  explicit Publication(Properties properties) : properties_(std::move(properties)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    // IDispatch is answered with the IPublication pointer, so a publication can travel in a
    // VT_DISPATCH variant, one of the two types Registry::Add takes.
    if (iid == IID_IDispatch) return qv_query_interface<IPublication>(this, iid, IID_IDispatch, object);
    return qv_query_interface<IPublication>(this, iid, IID_IPublication, object);
  }
  HRESULT GetProperty(const BSTR& name, BSTR* value) override {
    if (!value) return E_POINTER;
    const std::string* found = find(properties_, name.str());
    *value = found ? *found : std::string();
    // A missing property gives an empty string with S_FALSE, which SUCCEEDED() accepts; a caller
    // that must tell missing from empty has to compare with S_OK.
    return found ? S_OK : S_FALSE;
  }
  HRESULT GetPropertyName(int index, BSTR* name) override {
    if (!name) return E_POINTER;
    // S_FALSE marks the end of the names, and properties_of() relies on it to stop.
    if (index < 0 || index >= static_cast<int>(properties_.size())) return S_FALSE;
    *name = properties_[static_cast<size_t>(index)].first;
    return S_OK;
  }
  // Copies the name and value through the interface and keeps no reference to the property. Adding
  // a name again overwrites its value.
  HRESULT AddProperty(IPublicationProperty* property) override {
    if (!property) return E_POINTER;
    BSTR name;
    VARIANT value;
    HRESULT result = property->GetName(&name);
    if (SUCCEEDED(result)) result = property->GetValue(&value);
    if (FAILED(result)) return result;
    if (name.empty() || value.vt() != VT_BSTR) return E_INVALIDARG;
    set(properties_, name.str(), value.bstrVal().str());
    return S_OK;
  }

 private:
  Properties properties_;
};

// The properties of any publication, through its interface.
HRESULT properties_of(IPublication* publication, Properties* properties) {
  // Walks the indexes from 0 until S_FALSE. With two properties, indexes 0 and 1 are read and
  // index 2 ends the loop with S_OK.
  for (int index = 0;; ++index) {
    BSTR name, value;
    const HRESULT named = publication->GetPropertyName(index, &name);
    if (FAILED(named)) return named;
    if (named == S_FALSE) return S_OK;
    const HRESULT read = publication->GetProperty(name, &value);
    if (FAILED(read)) return read;
    set(*properties, name.str(), value.str());
  }
}

class Registry final : public qvComObject<IPublicationRegistry> {
 public:
  explicit Registry(std::string folder) : folder_(std::move(folder)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<IPublicationRegistry>(this, iid, IID_IPublicationRegistry, object);
  }
  // Reads what the folder keeps.
  HRESULT Load() { return load(folder_, &kept_); }

  HRESULT Count(int* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<int>(Merged().size());
    return S_OK;
  }
  HRESULT Add(const VARIANT& publication) override {
    if ((publication.vt() != VT_DISPATCH && publication.vt() != VT_UNKNOWN) || !publication.punkVal())
      return E_INVALIDARG;
    IPublication* given = nullptr;
    HRESULT result = publication.punkVal()->QueryInterface(IID_IPublication, reinterpret_cast<void**>(&given));
    if (FAILED(result)) return result;
    Properties properties;
    result = properties_of(given, &properties);
    // Released before the result is tested, so the reference taken by QueryInterface is given back
    // on failure as well.
    given->Release();
    if (FAILED(result)) return result;
    for (const char* name : {PUBLICATION_APPLICATION_ID, PUBLICATION_INTERFACE_ID, PUBLICATION_CLASS_ID}) {
      const std::string* id = find(properties, name);
      // All three identifiers must be present and not empty, as same_publication() could not match
      // the publication otherwise.
      if (!id || id->empty()) return E_INVALIDARG;
    }
    add_or_replace(added_, std::move(properties));
    return S_OK;
  }
  HRESULT Item(int index, IPublication** publication) override {
    if (!publication) return E_POINTER;
    *publication = nullptr;
    // Indexes run over the merged list: kept publications first, then additions that replaced
    // none. The caller gets a copy, so editing it changes the registry only once it is passed to
    // Add.
    const std::vector<Properties> all = Merged();
    if (index < 0 || index >= static_cast<int>(all.size())) return E_INVALIDARG;
    *publication = new Publication(all[static_cast<size_t>(index)]);
    return S_OK;
  }
  HRESULT Save() override {
    if (folder_.empty()) return E_UNEXPECTED;
    // Another registry may have kept publications since this one was made.
    std::vector<Properties> now;
    HRESULT result = load(folder_, &now);
    if (FAILED(result)) return result;
    // If the file now holds A and C and this registry added B, the result is A, C, B. An addition
    // with the identifiers of C would take C's place instead.
    for (const Properties& publication : added_) add_or_replace(now, publication);
    result = store(folder_, now);
    if (FAILED(result)) return result;
    // Memory changes only after the file is written, so a failed save leaves the additions waiting
    // and Save can be called again.
    kept_ = std::move(now);
    added_.clear();
    return S_OK;
  }

 private:
  // Applies the additions to a copy of the kept list. With A and B kept, and a new B and a C
  // added, it yields three publications, the new B in second place.
  std::vector<Properties> Merged() const {
    std::vector<Properties> all = kept_;
    for (const Properties& publication : added_) add_or_replace(all, publication);
    return all;
  }

  std::string folder_;
  std::vector<Properties> kept_;
  std::vector<Properties> added_;
};

}  // namespace

HRESULT create_publication_object(REFCLSID clsid, REFIID iid, const std::string& folder, void** object) {
  if (clsid == CLSID_PublicationProperty)
    return hand_out<IPublicationProperty>(new Property, iid, IID_IPublicationProperty, object);
  if (clsid == CLSID_Publication) return hand_out<IPublication>(new Publication, iid, IID_IPublication, object);
  if (clsid != CLSID_PublicationRegistry) return CLASS_E_CLASSNOTAVAILABLE;
  auto* registry = new Registry(folder);
  // An unreadable file makes the creation itself fail. The registry is released here because
  // hand_out(), which otherwise drops the creating reference, is not reached.
  if (const HRESULT loaded = registry->Load(); FAILED(loaded)) {
    registry->Release();
    return loaded;
  }
  return hand_out<IPublicationRegistry>(registry, iid, IID_IPublicationRegistry, object);
}

}  // namespace suitemgr
