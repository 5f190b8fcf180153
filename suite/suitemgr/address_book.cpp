// The address book of the suite manager: companies and persons read from the data folder's
// "addressbook.json", searches over them, and the selection control, a pick list of the
// window model.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/record_list.h"
#include "suite/interfaces/address_book.h"
#include "suite/suitemgr/internal.h"

namespace suitemgr {
namespace {

// One company or person as a plain value, copied between the book's JSON and the objects below. An
// empty id marks an entity that has not been saved yet.
struct EntityData {
  int type = 0;
  std::string id;
  std::string name;
  std::string sort_as;
  std::map<std::string, std::string> properties;  // all but the name
  // Read from the book but not written by save_entity, which leaves the stored list as it is.
  std::vector<std::string> locked;
};

// Every type other than AB_COMPANY is filed under persons.
const char* kind_key(int type) { return type == AB_COMPANY ? "companies" : "persons"; }

std::filesystem::path book_path(const std::string& folder) {
  return std::filesystem::path(folder) / "addressbook.json";
}

// The book as its file holds it: an object, null when there is no file, discarded when it
// cannot be read.
nlohmann::json read_document(const std::string& folder) {
  // No folder reads as no book, so searches simply find nothing; saving fails instead, because
  // BookLock cannot be held without a folder.
  if (folder.empty()) return nullptr;
  nlohmann::json json = read_json_file(book_path(folder));
  // A file holding valid JSON of another shape, such as a list, counts as unreadable; otherwise a
  // save could replace it with a new book.
  if (!json.is_null() && !json.is_object()) return nlohmann::json(nlohmann::json::value_t::discarded);
  return json;
}

// Returns false for an entity of the wrong shape, and load_book then gives up the whole book
// instead of skipping that entity.
bool read_entity(const nlohmann::json& entity, int type, EntityData* data) {
  if (!entity.is_object() || !entity.contains("id") || !entity["id"].is_string()) return false;
  *data = {type, entity["id"].get<std::string>(), entity.value("name", ""), entity.value("sort_as", ""), {}, {}};
  // Properties and locks may be missing, but when present they must be an object of texts and a
  // list of texts.
  if (const auto properties = entity.find("properties"); properties != entity.end()) {
    if (!properties->is_object()) return false;
    for (const auto& [name, value] : properties->items()) {
      if (!value.is_string()) return false;
      data->properties[name] = value.get<std::string>();
    }
  }
  if (const auto locked = entity.find("locked"); locked != entity.end()) {
    if (!locked->is_array()) return false;
    for (const auto& name : *locked) {
      if (!name.is_string()) return false;
      data->locked.push_back(name.get<std::string>());
    }
  }
  return true;
}

// The book of the folder, companies first, each kind in the file's order. E_FAIL for a book
// that cannot be read; no book is an empty one.
HRESULT load_book(const std::string& folder, std::vector<EntityData>* book) {
  // After a failure the vector may hold the entities read so far; the callers below return at once
  // and do not use it.
  book->clear();
  const nlohmann::json json = read_document(folder);
  if (json.is_null()) return S_OK;
  if (json.is_discarded()) return E_FAIL;
  for (const int type : {AB_COMPANY, AB_PERSON}) {
    const auto kind = json.find(kind_key(type));
    if (kind == json.end()) continue;
    if (!kind->is_array()) return E_FAIL;
    for (const auto& entity : *kind) {
      EntityData data;
      if (!read_entity(entity, type, &data)) return E_FAIL;
      book->push_back(std::move(data));
    }
  }
  return S_OK;
}

// One writer of the book at a time, across processes: a lock file beside it, held while the
// book is read, changed and put back whole (written aside, then renamed over it).
class BookLock {
 public:
  // The lock file is created when missing. O_CLOEXEC keeps the descriptor out of programs started
  // later, which would otherwise go on holding the lock.
  explicit BookLock(const std::string& folder)
      : fd_(folder.empty() ? -1 : ::open((std::filesystem::path(folder) / "addressbook.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    // Waits until another holder lets go. If the lock cannot be had, the descriptor is closed and
    // Held() is false.
    if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~BookLock() {
    // Closing the descriptor releases the lock; the lock file itself stays in the folder.
    if (fd_ >= 0) ::close(fd_);
  }
  // Two copies would close the same descriptor twice.
  BookLock(const BookLock&) = delete;
  BookLock& operator=(const BookLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Writes the entity into the book, a new one (no id) with an id of its own; E_FAIL when the book
// cannot be read or written.
HRESULT save_entity(const std::string& folder, EntityData* data) {
  // Taken before the book is read and released on return, after the rename. Reading first would
  // let two writers start from the same book, and the later rename would drop the earlier one's
  // change.
  const BookLock lock(folder);
  if (!lock.Held()) return E_FAIL;
  nlohmann::json json = read_document(folder);
  // A book that cannot be read is left alone, not replaced by a new one.
  if (json.is_discarded()) return E_FAIL;
  if (json.is_null()) json = nlohmann::json::object();
  // The index adds a null under a missing key, which the next line turns into an empty list.
  nlohmann::json& kind = json[kind_key(data->type)];
  if (kind.is_null()) kind = nlohmann::json::array();
  if (!kind.is_array()) return E_FAIL;
  if (data->id.empty()) {
    // Ids are never used twice: the next number after the kind's highest.
    const std::string prefix = data->type == AB_COMPANY ? "C-" : "P-";
    long highest = 0;
    for (const auto& entity : kind) {
      const std::string id = entity.value("id", "");
      // With "C-7" and "C-12" in the book the highest is 12 and the new company becomes "C-13";
      // the first one in an empty book is "C-1". Ids with another prefix are passed over, and one
      // without digits after the prefix counts as 0.
      if (id.starts_with(prefix)) highest = std::max(highest, std::strtol(id.c_str() + prefix.size(), nullptr, 10));
    }
    data->id = prefix + std::to_string(highest + 1);
  }
  nlohmann::json* stored = nullptr;
  for (auto& entity : kind)
    if (entity.is_object() && entity.value("id", "") == data->id) stored = &entity;
  // An id that is not in the book, as when the entity was taken out after it was loaded, is added
  // again under the same id.
  if (!stored) stored = &kind.emplace_back(nlohmann::json{{"id", data->id}});
  (*stored)["name"] = data->name;
  nlohmann::json& properties = (*stored)["properties"];
  if (!properties.is_object()) properties = nlohmann::json::object();
  // Merges into the stored entity: names held in data are replaced, while other properties,
  // "sort_as" and "locked" keep what the file has.
  for (const auto& [name, value] : data->properties) properties[name] = value;
  const std::filesystem::path path = book_path(folder);
  // Placed in the same folder so that the rename stays within one file system and swaps the book
  // in one step. Readers take no lock, and so find either the old book or the new one, not half of
  // one.
  const std::filesystem::path aside = path.string() + ".new";
  {
    std::ofstream out(aside, std::ios::trunc);
    out << json.dump(1);
    // A failed write, such as on a full disk, shows up here, before the rename, so the old book
    // remains. Leaving the block closes the file.
    if (!out.flush()) return E_FAIL;
  }
  std::error_code error;
  // The form with an error code reports a failure instead of throwing.
  std::filesystem::rename(aside, path, error);
  return error ? E_FAIL : S_OK;
}

// Names are matched exactly, case included, and depend on the kind: "JobTitle" is known for a
// person but not for a company.
bool known_property(int type, const std::string& name) {
  static const std::vector<std::string> kCompany = {
      "Name", "CompanyType", "Location", "StreetAddress1", "StreetAddress2", "StreetAddress3", "StreetAddress4",
      "StreetCity", "StreetState", "StreetPostalCode", "PrimaryPhone", "PrimaryFax", "EmailAddress"};
  static const std::vector<std::string> kPerson = {
      "Name", "JobTitle", "Department", "BusinessAddress1", "BusinessAddress2", "BusinessAddress3",
      "BusinessAddress4", "BusinessCity", "BusinessState", "BusinessPostalCode", "BusinessPhone", "BusinessFax",
      "MobilePhone", "Pager", "EmailAddress"};
  const auto& known = type == AB_COMPANY ? kCompany : kPerson;
  return std::find(known.begin(), known.end(), name) != known.end();
}

std::string lower(std::string text) {
  // Taking each character as unsigned matters: std::tolower is undefined for negative values,
  // which bytes above 127 can be where char is signed.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The part of a name or sort-as that a search compares.
constexpr size_t kComparedLength = 30;

class Entity final : public qvComObject<IABEntity> {
 public:
  // Holds its own copy, so later changes to the book or to the object it came from do not show in
  // it.
  explicit Entity(EntityData data) : data_(std::move(data)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IDispatch) return qv_query_interface<IABEntity>(this, iid, IID_IDispatch, object);
    return qv_query_interface<IABEntity>(this, iid, IID_IABEntity, object);
  }
  HRESULT GetId(BSTR* id) override {
    if (!id) return E_POINTER;
    *id = data_.id;
    return S_OK;
  }
  HRESULT GetName(BSTR* name) override {
    if (!name) return E_POINTER;
    *name = data_.name;
    return S_OK;
  }
  HRESULT GetType(int* type) override {
    if (!type) return E_POINTER;
    *type = data_.type;
    return S_OK;
  }

 private:
  EntityData data_;
};

class LockedProperties final : public qvComObject<IABLockedProperties> {
 public:
  explicit LockedProperties(std::string folder) : folder_(std::move(folder)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<IABLockedProperties>(this, iid, IID_IABLockedProperties, object);
  }
  // Reads the book on each call, so the answer follows what the file holds now. An unknown id, or
  // one of the other kind, gives an empty text with S_OK.
  HRESULT GetLocked(const BSTR& id, int type, BSTR* names) override {
    if (!names) return E_POINTER;
    std::vector<EntityData> book;
    if (const HRESULT read = load_book(folder_, &book); FAILED(read)) return read;
    std::string joined;
    // Names are joined by commas without blanks: locks on Name and Location give "Name,Location".
    for (const EntityData& entity : book)
      if (entity.type == type && entity.id == id.str())
        for (const std::string& name : entity.locked) joined += (joined.empty() ? "" : ",") + name;
    *names = joined;
    return S_OK;
  }

 private:
  std::string folder_;
};

// The company or person a setup window keeps; the kind is fixed when it is made.
class RecordEntity final : public qvComObject<IABRecordEntity> {
 public:
  RecordEntity(std::string folder, int type) : folder_(std::move(folder)) { data_.type = type; }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    // Only the last query returns this object itself. The other two make a new object and pass its
    // first reference to the caller; an Entity made this way carries a copy of data_, changes not
    // yet saved included.
    if (!object) return E_POINTER;
    *object = nullptr;
    // The entity as searches hand it out, and the company's locks: objects of their own.
    if (iid == IID_IABEntity) {
      *object = static_cast<IABEntity*>(new Entity(data_));
      return S_OK;
    }
    if (iid == IID_IABLockedProperties) {
      // A person has no locks object to give.
      if (data_.type != AB_COMPANY) return E_NOINTERFACE;
      *object = static_cast<IABLockedProperties*>(new LockedProperties(folder_));
      return S_OK;
    }
    return qv_query_interface<IABRecordEntity>(this, iid, data_.type == AB_COMPANY ? IID_IABCompany : IID_IABPerson, object);
  }
  HRESULT NewEntity() override {
    // Keeps the kind and empties the id, so the next Save adds a new entity rather than changing
    // the one loaded before.
    data_ = EntityData{data_.type, "", "", "", {}, {}};
    dirty_ = false;
    return S_OK;
  }
  HRESULT Load(const VARIANT& id) override {
    if (id.vt() != VT_BSTR) return E_INVALIDARG;
    std::vector<EntityData> book;
    if (const HRESULT read = load_book(folder_, &book); FAILED(read)) return read;
    // The kind must match as well as the id, so a company object does not load a person. data_ is
    // replaced only on a match; an unreadable book or an unknown id leaves the current entity and
    // its dirty mark alone.
    for (EntityData& entity : book)
      if (entity.type == data_.type && entity.id == id.bstrVal().str()) {
        data_ = std::move(entity);
        dirty_ = false;
        return S_OK;
      }
    return AB_E_NO_SUCH_ID;
  }
  HRESULT IsDirty(VARIANT_BOOL* dirty) override {
    if (!dirty) return E_POINTER;
    *dirty = dirty_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT Save() override {
    // Works on a copy because save_entity fills in a new id before it writes. If the write fails,
    // data_ still has no id and stays dirty, so a later Save starts over cleanly.
    EntityData saved = data_;
    if (const HRESULT result = save_entity(folder_, &saved); FAILED(result)) return result;
    data_ = std::move(saved);
    dirty_ = false;
    return S_OK;
  }
  HRESULT GetId(BSTR* id) override {
    if (!id) return E_POINTER;
    *id = data_.id;
    return S_OK;
  }
  HRESULT GetProperty(const BSTR& name, BSTR* value) override {
    if (!value) return E_POINTER;
    // A name that the kind does not have is an error, while a known one that was never set reads
    // as an empty text.
    if (!known_property(data_.type, name.str())) return E_INVALIDARG;
    if (name.str() == "Name") {
      *value = data_.name;
    } else {
      // Uses find, not the index, because the index would add an empty property that the next Save
      // would write to the book.
      const auto found = data_.properties.find(name.str());
      *value = found == data_.properties.end() ? std::string() : found->second;
    }
    return S_OK;
  }
  HRESULT SetProperty(const BSTR& name, const BSTR& value) override {
    if (!known_property(data_.type, name.str())) return E_INVALIDARG;
    // The name lives in its own member and the rest in the map, where the index creates an empty
    // text on first use.
    std::string& stored = name.str() == "Name" ? data_.name : data_.properties[name.str()];
    // Setting the value already held does not mark the entity dirty, and neither does setting an
    // empty text on a property not set before.
    if (stored != value.str()) dirty_ = true;
    stored = value.str();
    return S_OK;
  }

 private:
  std::string folder_;
  EntityData data_;
  bool dirty_ = false;
};

class Criterion final : public qvComObject<IABSearchCriterion> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<IABSearchCriterion>(this, iid, IID_IABSearchCriterion, object);
  }
  HRESULT SetJoin(int join) override {
    if (join != AB_JOIN_AND && join != AB_JOIN_OR) return E_INVALIDARG;
    join_ = join;
    return S_OK;
  }
  HRESULT SetFieldName(const BSTR& name) override {
    if (name.str() != "Type" && name.str() != "Name" && name.str() != "SortAs") return E_INVALIDARG;
    field_ = name.str();
    return S_OK;
  }
  // Equality is the one comparison there is, so nothing needs to be stored.
  HRESULT SetComparison(int comparison) override { return comparison == AB_COMPARE_EQUAL ? S_OK : E_INVALIDARG; }
  HRESULT SetValue(const VARIANT& value) override {
    if (value.vt() != VT_I2 && value.vt() != VT_I4 && value.vt() != VT_BSTR) return E_INVALIDARG;
    value_ = value;
    return S_OK;
  }

  int Join() const { return join_; }
  // The last test works as an exclusive or: Type needs a number, Name and SortAs need a text. Type
  // with a text gives true != true, and Name with a number gives false != false, so both are
  // incomplete.
  bool Complete() const { return !field_.empty() && value_.vt() != VT_EMPTY && (field_ == "Type") != (value_.vt() == VT_BSTR); }
  bool Matches(const EntityData& entity) const {
    // Relies on Complete(), which Filter::Add demands, for the value to be of the sort that the
    // field needs.
    if (field_ == "Type") return entity.type == value_.lVal();
    const std::string& text = field_ == "Name" ? entity.name : entity.sort_as;
    // Case is ignored and both sides are cut to 30 bytes. "ACME" equals "Acme" but not "Acme
    // Corp", while two long names that differ only after byte 30 are equal.
    return lower(text.substr(0, kComparedLength)) == lower(value_.bstrVal().str().substr(0, kComparedLength));
  }

 private:
  ~Criterion() override = default;
  std::string field_;
  int join_ = AB_JOIN_AND;
  VARIANT value_;
};

class Filter final : public qvComObject<IABFilter> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<IABFilter>(this, iid, IID_IABFilter, object);
  }
  HRESULT Add(IABSearchCriterion* criterion) override {
    if (!criterion) return E_POINTER;
    // The cast relies on the criterion being a Criterion, the class create_address_book_object
    // makes.
    auto* added = static_cast<Criterion*>(criterion);
    if (!added->Complete()) return E_INVALIDARG;
    // The filter shares the criterion instead of copying it and holds this reference until its own
    // destructor.
    added->AddRef();
    criteria_.push_back(added);
    return S_OK;
  }
  // Runs of criteria joined by "or" are alternatives; every run must hold.
  bool Matches(const EntityData& entity) const {
    // run collects the current group of alternatives and all the groups finished before it. For A,
    // or B, and C: run becomes A || B; at C it is folded into all and starts again with C, giving
    // (A || B) && C.
    bool all = true, run = false;
    for (size_t i = 0; i < criteria_.size(); ++i) {
      // The join of the first criterion is not looked at, as nothing stands before it.
      if (i > 0 && criteria_[i]->Join() != AB_JOIN_OR) {
        all = all && run;
        run = false;
      }
      run = run || criteria_[i]->Matches(entity);
    }
    // The last group has not been folded into all yet, so run is tested as well. A filter without
    // criteria lets every entity through.
    return criteria_.empty() || (all && run);
  }

 private:
  ~Filter() override {
    for (Criterion* criterion : criteria_) criterion->Release();
  }
  std::vector<Criterion*> criteria_;
};

class EntityList final : public qvComObject<IABEntityList> {
 public:
  explicit EntityList(std::vector<EntityData> entities) : entities_(std::move(entities)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<IABEntityList>(this, iid, IID_IDispatch, object);
  }
  HRESULT MoveNext(VARIANT_BOOL* more) override {
    if (!more) return E_POINTER;
    // Adding 1 to at_, rather than taking 1 from the size, keeps an empty list from wrapping
    // around. On three entities the calls give true, true, false, and after the last one Current
    // still returns the third.
    const bool next = at_ + 1 < entities_.size();
    if (next) ++at_;
    *more = next ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT Current(IABEntity** entity) override {
    if (!entity) return E_POINTER;
    // Only an empty list gets here, since MoveNext does not go past the last entity.
    if (at_ >= entities_.size()) return E_FAIL;
    *entity = new Entity(entities_[at_]);
    return S_OK;
  }
  void Rewind() { at_ = 0; }
  const std::vector<EntityData>& Entities() const { return entities_; }

 private:
  std::vector<EntityData> entities_;
  size_t at_ = 0;
};

class Search final : public qvComObject<IABSearch> {
 public:
  explicit Search(std::string folder) : folder_(std::move(folder)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IABSearchRun) return qv_query_interface<IABSearch>(this, iid, IID_IABSearchRun, object);
    return qv_query_interface<IABSearch>(this, iid, IID_IABSearch, object);
  }
  HRESULT SetFilter(IABFilter* filter) override {
    if (!filter) return E_POINTER;
    // The new filter is held before the old one is released, so setting the same filter again
    // cannot destroy it in between.
    filter->AddRef();
    if (filter_) filter_->Release();
    filter_ = static_cast<Filter*>(filter);
    return S_OK;
  }
  HRESULT Run(VARIANT_BOOL* end, IABEntityList** found) override {
    if (!end || !found) return E_POINTER;
    std::vector<EntityData> book, matching;
    if (const HRESULT read = load_book(folder_, &book); FAILED(read)) return read;
    for (EntityData& entity : book)
      if (!filter_ || filter_->Matches(entity)) matching.push_back(std::move(entity));
    // Reached only once the book has been read, so a failed run keeps the earlier result.
    if (found_) found_->Release();
    found_ = new EntityList(std::move(matching));
    // The list now has two owners, this search and the caller. Both use the same position, so
    // Rewind also moves the caller's list back to its first entity.
    found_->AddRef();
    *found = found_;
    *end = found_->Entities().empty() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT Rewind(VARIANT_BOOL from_first) override {
    if (from_first == VARIANT_TRUE && found_) found_->Rewind();
    return S_OK;
  }
  // What the last run found; empty before one.
  std::vector<EntityData> Found() const { return found_ ? found_->Entities() : std::vector<EntityData>{}; }

 private:
  ~Search() override {
    if (filter_) filter_->Release();
    if (found_) found_->Release();
  }
  std::string folder_;
  Filter* filter_ = nullptr;
  EntityList* found_ = nullptr;
};

class Selection final : public qvComObject<IABSelection> {
 public:
  explicit Selection(std::string folder) : folder_(std::move(folder)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<IABSelection>(this, iid, IID_IABSelection, object);
  }
  HRESULT SetOption(int option, int value) override {
    // Options other than these two are accepted and ignored.
    if (option == AB_OPTION_COMPANIES) companies_ = value != 0;
    if (option == AB_OPTION_PERSONS) persons_ = value != 0;
    return S_OK;
  }
  HRESULT ShowList(int kind, const BSTR&, const BSTR&, IABSearch* search, int) override {
    if (!search) return E_POINTER;
    // The kind is checked but not kept, so 9 and 10 lead to the same list.
    if (kind != 9 && kind != 10) return E_INVALIDARG;
    // Held before the old search is released, for the same reason as in Search::SetFilter.
    search->AddRef();
    if (listed_) listed_->Release();
    listed_ = static_cast<Search*>(search);
    return S_OK;
  }
  HRESULT SetPrompt(const BSTR& prompt) override {
    prompt_ = prompt.str();
    return S_OK;
  }
  HRESULT Run(int* result) override {
    if (!result) return E_POINTER;
    std::vector<EntityData> offered;
    if (listed_) {
      // Takes what the search found in its latest run, even one made after ShowList; a search that
      // has not run offers nothing. The company and person options do not apply to a listed
      // search.
      offered = listed_->Found();
    } else {
      std::vector<EntityData> book;
      if (const HRESULT read = load_book(folder_, &book); FAILED(read)) return read;
      for (EntityData& entity : book)
        if ((entity.type == AB_COMPANY && companies_) || (entity.type == AB_PERSON && persons_))
          offered.push_back(std::move(entity));
    }
    std::vector<std::string> lines;
    // Lines keep the order of the offered entities, so the line number picked leads straight back
    // to its entity.
    for (const EntityData& entity : offered) lines.push_back(entity.name);
    const short line = xl_pick_line(0, prompt_.empty() ? "Address Book" : prompt_, lines, 1, 0);
    // Cleared before the answer is looked at, so that leaving the list without a choice does not
    // keep the previous selection.
    selected_.reset();
    if (line > 0 && line <= static_cast<short>(offered.size())) selected_ = offered[static_cast<size_t>(line - 1)];
    *result = selected_ ? 1 : 2;
    return S_OK;
  }
  HRESULT GetSelected(IABEntity** entity) override {
    if (!entity) return E_POINTER;
    *entity = nullptr;
    // Until a Run has ended with a choice there is nothing to hand out.
    if (!selected_) return E_FAIL;
    *entity = new Entity(*selected_);
    return S_OK;
  }

 private:
  ~Selection() override {
    if (listed_) listed_->Release();
  }
  std::string folder_;
  // Both kinds start switched off, so without a listed search the options must be set before Run
  // offers anything.
  bool companies_ = false;
  bool persons_ = false;
  Search* listed_ = nullptr;
  std::string prompt_;
  std::optional<EntityData> selected_;
};

}  // namespace

HRESULT create_address_book_object(REFCLSID clsid, REFIID iid, const std::string& folder, void** object) {
  if (clsid == CLSID_ABSearchCriterion)
    return hand_out<IABSearchCriterion>(new Criterion, iid, IID_IABSearchCriterion, object);
  if (clsid == CLSID_ABFilter) return hand_out<IABFilter>(new Filter, iid, IID_IABFilter, object);
  if (clsid == CLSID_ABSearch) return hand_out<IABSearch>(new Search(folder), iid, IID_IABSearch, object);
  if (clsid == CLSID_ABSelection) return hand_out<IABSelection>(new Selection(folder), iid, IID_IABSelection, object);
  if (clsid == CLSID_ABCompany || clsid == CLSID_ABPerson) {
    auto* entity = new RecordEntity(folder, clsid == CLSID_ABCompany ? AB_COMPANY : AB_PERSON);
    // The new object starts with a reference of its own. The query adds the caller's and Release
    // drops the first; when the query is refused, Release destroys the object.
    const HRESULT result = entity->QueryInterface(iid, object);
    entity->Release();
    return result;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace suitemgr
