// Opening, creating, closing, removing and upgrading data files; dictionary queries.
#include <cstring>
#include <optional>

#include "platform/base/fatal.h"
#include "platform/db/company.h"
#include "platform/io/engine.h"

using namespace xio;
using namespace xio::detail;

namespace {

// The name of a file in the catalog: its path relative to the company folder. nullopt for a
// path outside the company.
std::optional<std::string> file_name_of(std::string_view path) {
  if (path.empty()) return std::nullopt;
  const std::filesystem::path company = db::Company::folder().lexically_normal();
  std::filesystem::path p(path);
  if (p.is_relative()) p = company / p;
  // Both sides are normalised as text, without asking the disk, so "a/../items" and "items" give
  // one catalog name. A path that climbs out of the company shows as a leading "..", and one on
  // another root gives an empty result; both are refused below.
  const std::filesystem::path relative = p.lexically_normal().lexically_relative(company);
  const std::string name = relative.generic_string();
  if (name.empty() || name == "." || name.starts_with("..") || name.ends_with("/")) return std::nullopt;
  return name;
}

// A text member of a C structure, which must end within the member.
std::optional<std::string_view> member_text(const char* text, size_t size) {
  // strnlen answers the full size when it meets no terminator, so n == size means the text runs to
  // the end of the member unterminated. The view returned points into the caller's structure and
  // copies nothing.
  const size_t n = strnlen(text, size);
  if (n == size) return std::nullopt;
  return std::string_view(text, n);
}

// A row of xio_files. The dictionary member is the canonical text of the layout the file's tables
// follow; opening compares it with the dictionary loaded now, and an upgrade parses it to learn
// the old layout.
struct CatalogEntry {
  int64_t id = 0;
  std::string kind;
  int version = 0;
  std::string dictionary;
};

// Answers nullopt when the catalog has no such name. The statement is the engine's shared one, so
// the row is copied out before the reset.
std::optional<CatalogEntry> find_entry(Engine& engine, const std::string& name) {
  db::Statement& find = engine.statement("SELECT id, kind, version, dictionary FROM xio_files WHERE name = ?1");
  find.bind(1, name);
  std::optional<CatalogEntry> entry;
  if (find.step())
    entry = CatalogEntry{find.column_int(0), find.column_text(1), static_cast<int>(find.column_int(2)),
                         find.column_text(3)};
  // The statement lives on in the engine: left on its row it would keep a read going and refuse
  // the next call's bind.
  find.reset();
  return entry;
}

// Answers null after logging the reason; callers turn that into XIO_BAD_DICTIONARY.
std::shared_ptr<const Dictionary> load_dictionary(std::string_view kind) {
  std::string error;
  auto dict = Dictionary::load(settings().dictionary_dir, kind, &error);
  if (!dict) x_log("XIO", error);
  return dict;
}

// Each column is preceded by a comma, so the result must follow at least one other column, such as
// xio_id.
std::string column_definitions(const Layout& layout) {
  std::string sql;
  for (const auto& f : layout.fields) sql += ", " + quoted(f.name) + " " + column_declaration(f.type);
  return sql;
}

// The table must exist already. A key over A and B gives an index on (A, B, xio_seq), or on (A, B)
// when unique: with xio_seq in it no two rows would ever be equal, and the index would enforce
// nothing.
void create_indexes(db::Database& db, int64_t id, const Layout& record) {
  for (const auto& key : record.keys) {
    std::string columns;
    for (int index : key.fields) columns += quoted(record.fields[static_cast<size_t>(index)].name) + ", ";
    // Equal keys keep the order they were written in: the write order ends the index.
    columns += key.unique ? std::string() : "xio_seq, ";
    // Each part was added with ", " behind it; the last two characters go.
    columns.resize(columns.size() - 2);
    db.exec(("CREATE " + std::string(key.unique ? "UNIQUE " : "") + "INDEX " +
             key_index(id, record.number, key.number) + " ON " + record_table(id, record.number) + "(" + columns + ")")
                .c_str());
  }
}

// A header is a table of exactly one row, with xio_id 1. The row is made here with the fields'
// initial values, so that a new file's header can be read before anything was written to it.
void create_header(db::Database& db, int64_t id, const Layout& header) {
  const std::string table = header_table(id, header.number);
  db.exec(("CREATE TABLE " + table + "(xio_id INTEGER PRIMARY KEY" + column_definitions(header) + ")").c_str());
  std::string columns, values;
  for (size_t i = 0; i < header.fields.size(); ++i) {
    columns += ", " + quoted(header.fields[i].name);
    values += ", ?" + std::to_string(i + 1);
  }
  // Fields A and B give (xio_id, A, B) VALUES(1, ?1, ?2), so parameter i + 1 belongs to field i.
  // It can be prepared only now that the table exists.
  db::Statement insert = db.prepare("INSERT INTO " + table + "(xio_id" + columns + ") VALUES(1" + values + ")");
  for (size_t i = 0; i < header.fields.size(); ++i)
    bind_cell(insert, static_cast<int>(i + 1), header.fields[i], header.fields[i].initial);
  insert.run();
}

void create_record(db::Database& db, int64_t id, const Layout& record) {
  // Record ids are never used again, so that an id held in memory never names another record.
  // The write order copies the id into a column an index can range over with the key.
  db.exec(("CREATE TABLE " + record_table(id, record.number) +
           "(xio_id INTEGER PRIMARY KEY AUTOINCREMENT, xio_seq INTEGER GENERATED ALWAYS AS (xio_id) VIRTUAL" +
           column_definitions(record) + ")")
              .c_str());
  // The indexes come after the table because those of keys that are not unique include its xio_seq
  // column.
  create_indexes(db, id, record);
}

// Runs several statements and opens no scope itself: the caller must hold one, so that a failure
// half-way leaves neither a catalog row without tables nor tables without a row.
int64_t create_file(Engine& engine, const std::string& name, const Dictionary& dict) {
  db::Statement add =
      engine.db().prepare("INSERT INTO xio_files(name, kind, version, dictionary) VALUES(?1, ?2, ?3, ?4)");
  add.bind(1, name).bind(2, dict.kind).bind(3, dict.version).bind(4, dict.canonical).run();
  // Taken at once: the id names the tables, and the row create_header inserts would replace it as
  // the connection's last one.
  const int64_t id = engine.db().last_insert_rowid();
  for (const auto& h : dict.headers) create_header(engine.db(), id, h);
  for (const auto& r : dict.records) create_record(engine.db(), id, r);
  return id;
}

// Builds the memory side of an open file and touches no table. The states point into the
// dictionary's layouts, which stay alive because the file shares ownership of it. The file's
// number is still 0 here.
std::unique_ptr<OpenFile> make_open_file(int64_t id, const std::string& name, std::shared_ptr<const Dictionary> dict,
                                         bool writable) {
  auto file = std::make_unique<OpenFile>();
  file->id = id;
  file->name = name;
  file->writable = writable;
  for (const auto& h : dict->headers) {
    HeaderState& state = file->headers.emplace_back();
    state.layout = &h;
    state.table = header_table(id, h.number);
    state.cells.resize(h.fields.size());
  }
  for (const auto& r : dict->records) {
    RecordState& state = file->records.emplace_back();
    state.layout = &r;
    state.table = record_table(id, r.number);
    state.cells.resize(r.fields.size());
    state.keys.resize(r.keys.size());
    for (size_t k = 0; k < r.keys.size(); ++k) state.keys[k].key = &r.keys[k];
  }
  // Runs only after both lists are complete: the slots keep addresses of records and cells, which
  // a growing vector would move. Field number 1 lands in slot 0, and so on.
  for (int number = 1; number <= dict->field_count(); ++number) {
    const auto ref = dict->field(number);
    OpenFile::FieldSlot& slot = file->field_slots.emplace_back();
    slot.field = &ref.layout->fields[static_cast<size_t>(ref.index)];
    slot.layout = ref.layout->number;
    slot.record = ref.layout->header ? nullptr : file->record(ref.layout->number);
    slot.cells = slot.record ? &slot.record->cells : &file->header(ref.layout->number)->cells;
    slot.index = static_cast<size_t>(ref.index);
  }
  // Moving the shared pointer leaves the dictionary itself where it is, so the layout pointers
  // taken above stay valid.
  file->dict = std::move(dict);
  return file;
}

// Whether an old layout's records fit a new one: every old field is there with the same
// type, and texts at least as long.
bool keeps_data(const Layout& from, const Layout* to) {
  // A header or record type missing from the new layout would lose its data, so it does not fit.
  if (!to) return false;
  for (const auto& f : from.fields) {
    const int i = to->field_index(f.name);
    if (i < 0) return false;
    const Field& g = to->fields[static_cast<size_t>(i)];
    // Only texts are compared by length: a text going from 20 to 30 fits, one from 30 to 20 does
    // not. Fields that exist only in the new layout are not looked at here; add_columns supplies
    // them.
    if (g.type != f.type || (storage_of(f.type) == Storage::Text && g.length < f.length)) return false;
  }
  return true;
}

// Adds the new layout's fields that the table lacks, with their defaults.
void add_columns(db::Database& db, const std::string& table, const Layout& from, const Layout& to) {
  // What the table lacks is judged from the old layout, not from the table, so that layout must be
  // the one the table was built with.
  for (const auto& f : to.fields) {
    if (from.field_index(f.name) >= 0) continue;
    db.exec(("ALTER TABLE " + table + " ADD COLUMN " + quoted(f.name) + " " + column_declaration(f.type)).c_str());
    // No WHERE: every row already stored gets the field's initial value.
    db::Statement fill = db.prepare("UPDATE " + table + " SET " + quoted(f.name) + " = ?1");
    bind_cell(fill, 1, f, f.initial);
    fill.run();
  }
}

// Every layout is checked before the scope opens, so these refusals change nothing. Going from
// version 3 to 2 is refused, while 3 to 3 with a changed layout goes on.
short upgrade(Engine& engine, const CatalogEntry& entry, const Dictionary& from, const Dictionary& to) {
  if (from.version > to.version) return XIO_INCOMPATIBLE;
  for (const auto& h : from.headers)
    if (!keeps_data(h, to.header(h.number))) return XIO_INCOMPATIBLE;
  for (const auto& r : from.records)
    if (!keeps_data(r, to.record(r.number))) return XIO_INCOMPATIBLE;
  db::Database& db = engine.db();
  // One scope holds the columns, tables, indexes and catalog row, so that the tables never follow
  // a layout other than the one the catalog records. Every return or exception before the commit
  // undoes them together.
  db::Scope scope(db);
  for (const auto& h : to.headers) {
    if (const Layout* old = from.header(h.number))
      add_columns(db, header_table(entry.id, h.number), *old, h);
    else
      create_header(db, entry.id, h);
  }
  for (const auto& r : to.records) {
    const Layout* old = from.record(r.number);
    if (!old) {
      create_record(db, entry.id, r);
      continue;
    }
    add_columns(db, record_table(entry.id, r.number), *old, r);
    // Index names are made from key numbers, and a new key may reuse an old number with other
    // fields. So all old indexes go first, by the old layout's numbers, which also removes those
    // of keys that no longer exist.
    for (const auto& key : old->keys)
      db.exec(("DROP INDEX IF EXISTS " + key_index(entry.id, r.number, key.number)).c_str());
    try {
      create_indexes(db, entry.id, r);
    } catch (const db::Error& error) {
      // The low byte is the primary result code: a unique violation may come as 2067, and 2067 &
      // 0xff is 19, SQLITE_CONSTRAINT. Any other failure goes on to with_engine, which makes a
      // status of it.
      if ((error.code() & 0xff) != SQLITE_CONSTRAINT) throw;
      x_log("XIO", "cannot upgrade: records hold equal values of a key that is now unique");
      return XIO_INCOMPATIBLE;  // the scope undoes the upgrade
    }
  }
  // From here on the stored layout equals the loaded dictionary, which is what xio_open_file asks
  // for.
  db::Statement update = db.prepare("UPDATE xio_files SET version = ?1, dictionary = ?2 WHERE id = ?3");
  update.bind(1, to.version).bind(2, to.canonical).bind(3, entry.id).run();
  scope.commit();
  return XIO_OK;
}

// The counterpart of with_file for calls that name a file by path: it makes sure of the catalog
// tables first, turns exceptions into statuses, and notes the status with the engine alone. With
// no company open there is no engine to note it in.
template <class Body>
short with_engine(bool write, Body&& body) {
  Engine* engine = Engine::get();
  if (!engine) return XIO_NO_DRIVE;
  if (const short status = engine->check_catalog()) return note(engine, nullptr, status, write);
  short status;
  try {
    status = body(*engine);
  } catch (const db::Error& error) {
    status = status_of(error, write);
  } catch (const std::exception& error) {
    status = unexpected(error);
  }
  return note(engine, nullptr, status, write);
}

}  // namespace

void xio_set_dictionary_dir(const std::filesystem::path& dir) { settings().dictionary_dir = dir; }

short xio_init_open_def(xio_open_def* def, std::string_view path, short mode, short create, std::string_view kind) {
  if (!def) return XIO_BAD_VALUE;
  // The copies below write no terminator; these zeros are what end the texts. The file number
  // stays 0 until the file is opened.
  std::memset(def, 0, sizeof *def);
  if (path.size() > XIO_PATH_LEN || kind.size() > XIO_KIND_LEN) return XIO_BAD_VALUE;
  path.copy(def->path, path.size());
  kind.copy(def->kind, kind.size());
  def->mode = mode;
  def->create = create;
  return XIO_OK;
}

// Finds the file in the catalog, makes it when asked to, and checks its layout before any buffer
// is built. def->file is written only on success.
short xio_open_file(xio_open_def* def) {
  if (!def) return XIO_BAD_VALUE;
  const auto path = member_text(def->path, sizeof def->path);
  const auto kind = member_text(def->kind, sizeof def->kind);
  if (!path || !kind) return XIO_BAD_VALUE;
  return with_engine(false, [&](Engine& engine) -> short {
    const auto name = file_name_of(*path);
    if (!name) return XIO_NO_DRIVE;
    auto entry = find_entry(engine, *name);
    if (!entry) {
      if (def->create != 1) return XIO_NOT_FOUND;
      const auto dict = load_dictionary(*kind);
      if (!dict) return XIO_BAD_DICTIONARY;
      // The lookup is repeated and the tables are made inside this scope. When the second lookup
      // finds an entry there is nothing to commit, and the scope simply ends.
      db::Scope scope(engine.db());
      entry = find_entry(engine, *name);  // another process may have made it meanwhile
      if (!entry) {
        entry = CatalogEntry{create_file(engine, *name, *dict), dict->kind, dict->version, dict->canonical};
        scope.commit();
      }
    }
    // An empty kind accepts whatever kind the file has.
    if (!kind->empty() && *kind != entry->kind) return XIO_INCOMPATIBLE;
    // Loaded by the catalog's kind, since the caller's may be empty.
    const auto dict = load_dictionary(entry->kind);
    if (!dict) return XIO_BAD_DICTIONARY;
    // The whole canonical text is compared, not the version, so a layout changed under the same
    // version number is refused too until x_upgrade_file has run.
    if (dict->canonical != entry->dictionary) return XIO_INCOMPATIBLE;
    def->file = engine.add_file(make_open_file(entry->id, *name, dict, def->mode != XIO_READ_ONLY)).number;
    return XIO_OK;
  });
}

// Does not go through with_file, which writes the status into the file after its body has run,
// when the file would be closed already.
short xio_cls_file(short number) {
  Engine* engine = Engine::get();
  OpenFile* file = engine ? engine->file(number) : nullptr;
  if (!file) return XIO_NOT_OPEN;
  engine->close_file(*file);
  return XIO_OK;
}

void xio_close_all() {
  if (Engine* engine = Engine::get()) engine->close_all();
}

// Removes the file's tables and every catalog, lock and note row of it in one scope, then closes
// this handle. On any other status the file stays open and whole.
short xio_remove_file(short number) {
  Engine* engine = Engine::get();
  OpenFile* file = engine ? engine->file(number) : nullptr;
  if (!file) return XIO_NOT_OPEN;
  const short status = with_file(number, true, [](Engine& e, OpenFile& f) -> short {
    if (!f.writable) return XIO_NOT_AUTHORIZED;
    db::Scope scope(e.db());
    // The lock rows are copied out and the select is reset before going on, because SQLite refuses
    // to drop a table while the connection still has a read under way.
    std::vector<std::pair<int, int64_t>> locked;
    db::Statement holders = e.db().prepare("SELECT area, row FROM xio_locks WHERE file = ?1");
    holders.bind(1, f.id);
    while (holders.step()) locked.emplace_back(static_cast<int>(holders.column_int(0)), holders.column_int(1));
    holders.reset();
    // One lock with another live holder is enough to refuse the removal; locks whose holder is
    // gone do not count.
    for (const auto& [area, row] : locked)
      if (check_lock(e, f, area, row)) return XIO_LOCKED;
    for (const auto& h : f.headers) e.db().exec(("DROP TABLE " + h.table).c_str());
    for (const auto& r : f.records) e.db().exec(("DROP TABLE " + r.table).c_str());
    db::Statement drop = e.db().prepare("DELETE FROM xio_files WHERE id = ?1");
    drop.bind(1, f.id).run();
    db::Statement unlock = e.db().prepare("DELETE FROM xio_locks WHERE file = ?1");
    unlock.bind(1, f.id).run();
    db::Statement notes = e.db().prepare("DELETE FROM xio_notes WHERE file = ?1");
    notes.bind(1, f.id).run();
    scope.commit();
    // Only after the commit: until then a rollback restores the lock table from this set, which
    // must still name the locks.
    f.locks.clear();
    return XIO_OK;
  });
  // Waits until with_file has returned, since that still notes the status in the file.
  if (status == XIO_OK) engine->close_file(*file);
  return status;
}

// Asks the catalog, not the disk. A path outside the company, no open company and a database
// failure all answer false.
bool xio_data_file_exists(std::string_view path) {
  bool exists = false;
  with_engine(false, [&](Engine& engine) -> short {
    const auto name = file_name_of(path);
    exists = name && find_entry(engine, *name).has_value();
    return XIO_OK;
  });
  return exists;
}

// The new layout comes from the dictionary folder and the old one from the text in the catalog, so
// the old dictionary file is not needed. A file whose layout is already current answers XIO_OK
// without a change to its tables.
short x_upgrade_file(std::string_view path) {
  return with_engine(true, [&](Engine& engine) -> short {
    const auto name = file_name_of(path);
    if (!name) return XIO_NO_DRIVE;
    const auto entry = find_entry(engine, *name);
    if (!entry) return XIO_NOT_FOUND;
    for (const auto& f : engine.files)
      if (f && f->id == entry->id) return XIO_LOCKED;  // its buffers follow the old layout
    const auto to = load_dictionary(entry->kind);
    if (!to) return XIO_BAD_DICTIONARY;
    if (to->canonical == entry->dictionary) return XIO_OK;
    std::string error;
    const auto from = Dictionary::parse(entry->dictionary, entry->kind, &error);
    if (!from) {
      x_log("XIO", *name + ": the stored layout is damaged: " + error);
      return XIO_CORRUPT;
    }
    return upgrade(engine, *entry, *from, *to);
  });
}

// Answers 0 when no such file is open.
short xio_data_version(short number) {
  Engine* engine = Engine::get();
  OpenFile* file = engine ? engine->file(number) : nullptr;
  return file ? static_cast<short>(file->dict->version) : 0;
}

// The number moves when another connection commits, not by this connection's own commits. It means
// something only compared with an earlier answer in the same company.
int64_t xio_company_version() {
  try {
    Engine* engine = Engine::get();
    return engine ? engine->data_version() : -1;
  } catch (const std::exception&) {
    return -1;  // unknown: nothing kept holds
  }
}

// --- Dictionary queries -----------------------------------------------------------------------

short xio_num(short number, short kind, short n, std::string_view name) {
  Engine* engine = Engine::get();
  OpenFile* file = engine ? engine->file(number) : nullptr;
  if (!file) return 0;
  const Dictionary& dict = *file->dict;
  // Kind 1 looks in header n and kind 2 in record type n. Kind 0 with n 0 searches the whole file,
  // headers first, so a name found in both gives the header's field. Whatever is not found answers
  // 0.
  const Layout* layout = kind == 1 ? dict.header(n) : kind == 2 ? dict.record(n) : nullptr;
  if (layout) {
    const int i = layout->field_index(name);
    return i < 0 ? 0 : static_cast<short>(layout->fields[static_cast<size_t>(i)].number);
  }
  if (kind != 0 || n != 0) return 0;
  for (const auto* group : {&dict.headers, &dict.records})
    for (const auto& l : *group)
      if (const int i = l.field_index(name); i >= 0) return static_cast<short>(l.fields[static_cast<size_t>(i)].number);
  return 0;
}

short xio_get_fld_def(short number, short field, xio_fld_def* def) {
  return with_file(number, false, [&](Engine&, OpenFile& file) -> short {
    const auto ref = file.dict->field(field);
    // An unknown field is reported before a null def, so the status tells the two apart.
    if (!ref.layout || !def) return ref.layout ? XIO_BAD_VALUE : XIO_NO_SUCH_FIELD;
    const Field& f = ref.layout->fields[static_cast<size_t>(ref.index)];
    std::memset(def, 0, sizeof *def);
    // Names and descriptions too long for their member are cut; the zeros set above end them.
    f.name.copy(def->name, sizeof def->name - 1);
    f.description.copy(def->description, sizeof def->description - 1);
    // The public type code is the FieldType value plus XIO_ALPHA, so both must keep the same
    // order.
    def->type = static_cast<short>(static_cast<int>(f.type) + XIO_ALPHA);
    def->length = static_cast<short>(f.length);
    def->decimals = static_cast<short>(f.decimals);
    def->format = static_cast<short>(f.format);
    (ref.layout->header ? def->header : def->record_type) = static_cast<short>(ref.layout->number);
    def->key = f.in_key ? 1 : 0;
    def->items = static_cast<short>(f.items.size());
    x_set_alpha(def->initial, f.initial.text);
    def->initial.number = f.initial.number;
    def->initial.date = f.initial.date;
    return XIO_OK;
  });
}

short xio_get_rec_def(short number, short record_type, xio_rec_def* def) {
  return with_file(number, false, [&](Engine&, OpenFile& file) -> short {
    const Layout* layout = file.dict->record(record_type);
    if (!layout || !def) return layout ? XIO_BAD_VALUE : XIO_NO_SUCH_FIELD;
    std::memset(def, 0, sizeof *def);
    layout->name.copy(def->name, sizeof def->name - 1);
    def->type = static_cast<short>(layout->number);
    // Rests on a record type having at least one field.
    def->first_field = static_cast<short>(layout->fields.front().number);
    def->fields = static_cast<short>(layout->fields.size());
    def->keys = static_cast<short>(layout->keys.size());
    def->notes = static_cast<short>(layout->notes);
    return XIO_OK;
  });
}

short xio_get_item_alpha(short number, short field, short item, char* text, size_t size) {
  return with_file(number, false, [&](Engine&, OpenFile& file) -> short {
    const auto ref = file.dict->field(field);
    if (!ref.layout) return XIO_NO_SUCH_FIELD;
    const auto& items = ref.layout->fields[static_cast<size_t>(ref.index)].items;
    // Items are numbered from 1, so a field without items refuses every number.
    if (item < 1 || item > static_cast<short>(items.size())) return XIO_NO_SUCH_FIELD;
    if (!text || size == 0) return XIO_BAD_VALUE;
    const std::string& s = items[static_cast<size_t>(item - 1)];
    // copy answers how many characters it wrote, which is where the terminator belongs: "Open"
    // into 4 bytes becomes "Ope" with the terminator at index 3.
    text[s.copy(text, size - 1)] = '\0';
    return XIO_OK;
  });
}
