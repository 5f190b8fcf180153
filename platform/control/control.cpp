/*
 * Keeps a company's settings as one value held twice while the control file is open: the state the
 * database is known to hold and a working copy that takes the changes. Reads go through
 * read_state, which copies the working state or, with nothing open, loads the tables afresh.
 * Changes go through changing, which gives the working state only after an open with mode 1.
 * Writing stores the difference between the two states. Descriptions, formats and lists also live
 * in the text layer's tables, so opening, re-reading and abandoning changes must bring those
 * tables back in line with the stored state.
 */
#include "platform/control/control.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "platform/base/fatal.h"
#include "platform/db/company.h"
#include "platform/text/custom_lists.h"
#include "platform/text/terms.h"

namespace {

// The control-file layout this code reads and writes.
constexpr int kVersion = 1;
// The module this program is: an empty sending module means it.
constexpr std::string_view kProgramModule = "AR";

// The folder is kept relative to the company folder, and an empty one means the company folder
// itself. Absolute paths are built only when a definition is handed out.
struct FileControl {
  std::string folder;
  short flag = 0;
  bool operator==(const FileControl&) const = default;
};

// The equality operators of these records let write_changes skip rows that did not change, so a
// new member needs a column in the reading and writing statements too.
struct Interface {
  short active = 0;
  short detail = 1;
  short create_entries = 0;
  bool operator==(const Interface&) const = default;
};

// A term has an entry only while the company has its own words for it; the default words stay in
// the text layer.
struct Description {
  std::string singular;
  std::string plural;
  bool operator==(const Description&) const = default;
};

using Pair = std::pair<std::string, std::string>;

// The company's words of a custom list's entries, by entry number.
using ListWords = std::map<short, std::string>;

// Everything the control file holds, as a plain value: copying it gives an independent snapshot
// and comparing two shows whether anything is waiting to be written. A member added here must also
// be handled in load and write_changes, or a change to it would be reported as written without
// reaching the database.
struct State {
  short accounting_method = XC_ACCRUAL;
  std::string company_name;  // empty: none given
  std::map<std::string, FileControl> files;
  std::map<Pair, Interface> interfaces;
  std::map<std::string, short> modules;
  std::map<short, Description> descriptions;
  std::map<short, xk_format_def> formats;
  std::map<short, ListWords> lists;
  bool operator==(const State&) const = default;
};

// Used only to fill the tables of a company that has none. A stored control file is loaded without
// these values, so a code added here later does not appear in existing companies.
State default_state() {
  State s;
  for (const char* code : {"ARM", "ARV", "ARA", "ART", "ARS", "GLM", "JCM", "CNC", "CNT", "CNA", "TXM", "CMM",
                           "BLI", "BLM", "BLS", "BLT", "BLW", "SMI"})
    s.files[code] = FileControl{};
  for (const char* code : {"AR", "GL", "JC", "CN", "TX", "CM", "BL"}) s.modules[code] = 1;
  s.modules["SM"] = 0;
  s.interfaces[{"AR", "GL"}] = Interface{1, 1, 1};
  s.interfaces[{"AR", "JC"}] = Interface{1, 1, 1};
  s.interfaces[{"AR", "CN"}] = Interface{1, 2, 1};
  s.interfaces[{"AR", "TX"}] = Interface{1, 1, 1};
  s.interfaces[{"AR", "CM"}] = Interface{1, 1, 1};
  s.interfaces[{"SM", "AR"}] = Interface{0, 1, 0};
  // The formats are copied from the text layer's defaults into the company's own rows, so a later
  // change of those defaults does not alter companies already created.
  for (const auto& format : xk_default_formats()) s.formats[format.code] = format;
  return s;
}

// --- validation ----------------------------------------------------------------------------

// A module or file-control code: one to three letters or digits, kept in upper case.
std::optional<std::string> normal_code(std::string_view code) {
  // Map keys are compared exactly, so codes from callers pass through here first: "arm" becomes
  // "ARM", while "", "ARMS" and "A-R" are refused.
  if (code.empty() || code.size() > 3) return std::nullopt;
  std::string out;
  for (char c : code) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

// Only the sending side of an interface may be left empty; receivers and plain module codes go
// through normal_code, which refuses an empty one.
std::optional<std::string> normal_module(std::string_view code) {
  return normal_code(code.empty() ? kProgramModule : code);
}

// A folder below the company folder, written with "/" and without a trailing one.
std::optional<std::string> normal_folder(std::string_view folder) {
  // A backslash separates folders on Windows but is an ordinary character elsewhere, so it is
  // refused to keep a stored folder meaning the same on both.
  if (folder.size() > 200 || folder.find('\\') != std::string_view::npos) return std::nullopt;
  const std::filesystem::path path(folder);
  // Appending a rooted path to the company folder would replace that folder instead of going below
  // it.
  if (path.has_root_path()) return std::nullopt;
  std::filesystem::path out;
  // Rebuilding part by part gives one spelling per folder: "./data//old/" becomes "data/old", and
  // "." becomes the empty folder. Any ".." is refused, even in "a/../b", which would stay below
  // the company folder.
  for (const auto& part : path) {
    const std::string name = part.string();
    if (name == "..") return std::nullopt;
    for (char c : name)
      if (std::iscntrl(static_cast<unsigned char>(c))) return std::nullopt;
    if (!name.empty() && name != ".") out /= part;
  }
  return out.generic_string();
}

// The two switches take 0 or 1, but detail takes 1 or 2, so a zero-filled definition is refused.
bool valid_interface(const Interface& i) {
  return (i.active == 0 || i.active == 1) && (i.detail == 1 || i.detail == 2) &&
         (i.create_entries == 0 || i.create_entries == 1);
}

// The length is bounded by the array, so a field filled to its last character without a terminator
// is read no further than its end. A four-character code read this way is then refused by
// normal_code.
std::string field(const char* chars, size_t size) { return std::string(chars, strnlen(chars, size)); }

// Gives the map key for a definition: from "" and to "gl" make the pair AR, GL. An empty receiver
// or a malformed code gives no pair.
std::optional<Pair> pair_of(const xc_interface_def& def) {
  auto from = normal_module(field(def.from, sizeof def.from));
  auto to = normal_code(field(def.to, sizeof def.to));
  if (!from || !to) return std::nullopt;
  return Pair{*from, *to};
}

// --- database ------------------------------------------------------------------------------

// Writes what differs between two states.
void write_changes(db::Database& database, const State& from, const State& to) {
  // The definition row already exists by now, because create_if_absent inserts it, so an update is
  // enough.
  if (from.accounting_method != to.accounting_method) {
    database.prepare("UPDATE control_definition SET accounting_method = ?1 WHERE id = 1")
        .bind(1, to.accounting_method)
        .run();
  }
  if (from.company_name != to.company_name) {
    // Companies made before the name was kept have no table for it yet.
    database.exec("CREATE TABLE IF NOT EXISTS control_company(id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT NOT NULL);");
    database.prepare("INSERT OR REPLACE INTO control_company(id, name) VALUES (1, ?1)").bind(1, to.company_name).run();
  }
  // Codes missing from the new state are not deleted here, nor are interfaces, modules or formats,
  // since the change functions only add or replace them. A function that removes one would need a
  // delete like the one for descriptions.
  for (const auto& [code, file] : to.files) {
    if (auto it = from.files.find(code); it != from.files.end() && it->second == file) continue;
    database.prepare("INSERT OR REPLACE INTO control_file_code(code, folder, flag) VALUES (?1, ?2, ?3)")
        .bind(1, code).bind(2, file.folder).bind(3, file.flag).run();
  }
  for (const auto& [pair, i] : to.interfaces) {
    if (auto it = from.interfaces.find(pair); it != from.interfaces.end() && it->second == i) continue;
    database
        .prepare("INSERT OR REPLACE INTO control_interface(from_code, to_code, active, detail, create_entries) "
                 "VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, pair.first).bind(2, pair.second).bind(3, i.active).bind(4, i.detail).bind(5, i.create_entries)
        .run();
  }
  for (const auto& [code, installed] : to.modules) {
    if (auto it = from.modules.find(code); it != from.modules.end() && it->second == installed) continue;
    database.prepare("INSERT OR REPLACE INTO control_module(code, installed) VALUES (?1, ?2)")
        .bind(1, code).bind(2, installed).run();
  }
  // A term returned to its default word is absent from the new state, so its row has to be
  // removed, or the old words would come back at the next load.
  for (const auto& [term, words] : from.descriptions) {
    if (!to.descriptions.contains(term))
      database.prepare("DELETE FROM control_description WHERE term = ?1").bind(1, term).run();
  }
  for (const auto& [term, words] : to.descriptions) {
    if (auto it = from.descriptions.find(term); it != from.descriptions.end() && it->second == words) continue;
    database.prepare("INSERT OR REPLACE INTO control_description(term, singular, plural) VALUES (?1, ?2, ?3)")
        .bind(1, term).bind(2, words.singular).bind(3, words.plural).run();
  }
  for (const auto& [code, format] : to.formats) {
    if (auto it = from.formats.find(code); it != from.formats.end() && it->second == format) continue;
    database.prepare("INSERT OR REPLACE INTO control_format(code, mask, prefix_sections) VALUES (?1, ?2, ?3)")
        .bind(1, code).bind(2, format.mask).bind(3, format.prefix_sections).run();
  }
  if (from.lists != to.lists) {
    // Companies made before the lists were kept have no table for them yet.
    database.exec("CREATE TABLE IF NOT EXISTS control_list(list INTEGER NOT NULL, number INTEGER NOT NULL,"
                  " text TEXT NOT NULL, PRIMARY KEY (list, number));");
    // A list changed is written whole.
    std::map<short, ListWords> changed;
    // Each list stored before starts with no words, and the next loop fills in those that still
    // exist. With lists 1 and 2 before and only 2 now, list 1 stays empty, so its rows are deleted
    // and none inserted.
    for (const auto& [list, words] : from.lists) changed[list];
    for (const auto& [list, words] : to.lists) changed[list] = words;
    for (const auto& [list, words] : changed) {
      const auto before = from.lists.find(list);
      // A list equal to its stored form is passed over, so changing one list leaves the rows of
      // the others alone.
      if (before != from.lists.end() && before->second == words) continue;
      database.prepare("DELETE FROM control_list WHERE list = ?1").bind(1, list).run();
      for (const auto& [number, text] : words)
        database.prepare("INSERT INTO control_list(list, number, text) VALUES (?1, ?2, ?3)")
            .bind(1, list).bind(2, number).bind(3, text).run();
    }
  }
}

bool has_row(db::Database& database, std::string_view sql) { return database.prepare(sql).step(); }

// Creates the control file of a company that has none, with the defaults.
void create_if_absent(db::Database& database) {
  // The usual case ends here, before any transaction is begun, so loading an existing control file
  // writes nothing.
  if (has_row(database, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'control_definition'")) return;
  db::Scope scope(database);
  database.exec(
      "CREATE TABLE IF NOT EXISTS control_definition(id INTEGER PRIMARY KEY CHECK (id = 1),"
      " version INTEGER NOT NULL, accounting_method INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS control_file_code(code TEXT PRIMARY KEY, folder TEXT NOT NULL,"
      " flag INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS control_interface(from_code TEXT NOT NULL, to_code TEXT NOT NULL,"
      " active INTEGER NOT NULL, detail INTEGER NOT NULL, create_entries INTEGER NOT NULL,"
      " PRIMARY KEY (from_code, to_code));"
      "CREATE TABLE IF NOT EXISTS control_module(code TEXT PRIMARY KEY, installed INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS control_description(term INTEGER PRIMARY KEY, singular TEXT NOT NULL,"
      " plural TEXT NOT NULL);"
      "CREATE TABLE IF NOT EXISTS control_format(code INTEGER PRIMARY KEY, mask TEXT NOT NULL,"
      " prefix_sections INTEGER NOT NULL);");
  // Another process may have created it meanwhile; the immediate transaction makes this check final.
  if (!has_row(database, "SELECT 1 FROM control_definition")) {
    const State defaults = default_state();
    database.prepare("INSERT INTO control_definition(id, version, accounting_method) VALUES (1, ?1, ?2)")
        .bind(1, kVersion).bind(2, defaults.accounting_method).run();
    State nothing;
    // The definition row was just inserted with this method, so making both states agree on it
    // keeps write_changes from updating it again. Everything else differs from the empty state and
    // is written.
    nothing.accounting_method = defaults.accounting_method;
    write_changes(database, nothing, defaults);
  }
  scope.commit();
}

short as_short(int64_t value) { return static_cast<short>(value); }

// Reads the stored control file. Rows that are not valid (written by something else than this
// layer) are left out and logged, so that no bad folder or format is ever used.
State load(db::Database& database) {
  // This must come before the queries below, which need the tables to exist. It also means that a
  // mere read can create the control file.
  create_if_absent(database);
  State s;
  auto definition = database.prepare("SELECT version, accounting_method FROM control_definition WHERE id = 1");
  // Both refusals are thrown as database errors, so callers handle them in the same catch as a
  // failed query. A version equal to or below kVersion is accepted.
  if (!definition.step()) throw db::Error(0, "the control file has no definition");
  if (definition.column_int(0) > kVersion) throw db::Error(0, "the control file is of a newer version");
  s.accounting_method = as_short(definition.column_int(1));
  // The table exists only once a name has been written, so its absence is normal and leaves the
  // name empty.
  if (has_row(database, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'control_company'")) {
    auto company = database.prepare("SELECT name FROM control_company WHERE id = 1");
    if (company.step()) s.company_name = company.column_text(0);
  }

  // Codes and folders are normalised again on the way in, so lookups find a row stored in lower
  // case and no stored folder can lead outside the company folder.
  auto files = database.prepare("SELECT code, folder, flag FROM control_file_code");
  while (files.step()) {
    auto code = normal_code(files.column_text(0));
    auto folder = normal_folder(files.column_text(1));
    if (code && folder) s.files[*code] = FileControl{*folder, as_short(files.column_int(2))};
    else x_log("CONTROL", "file-control code \"" + files.column_text(0) + "\" is not valid and is ignored");
  }
  auto interfaces = database.prepare("SELECT from_code, to_code, active, detail, create_entries FROM control_interface");
  while (interfaces.step()) {
    s.interfaces[{interfaces.column_text(0), interfaces.column_text(1)}] =
        Interface{as_short(interfaces.column_int(2)), as_short(interfaces.column_int(3)),
                  as_short(interfaces.column_int(4))};
  }
  auto modules = database.prepare("SELECT code, installed FROM control_module");
  while (modules.step()) s.modules[modules.column_text(0)] = as_short(modules.column_int(1));
  auto descriptions = database.prepare("SELECT term, singular, plural FROM control_description");
  while (descriptions.step()) {
    s.descriptions[as_short(descriptions.column_int(0))] =
        Description{descriptions.column_text(1), descriptions.column_text(2)};
  }
  // Masks are taken as stored; it is apply_to_text that learns whether the text layer accepts
  // them. A refused format stays in the state but not in the text layer.
  auto formats = database.prepare("SELECT code, mask, prefix_sections FROM control_format");
  while (formats.step()) {
    const short code = as_short(formats.column_int(0));
    s.formats[code] = xk_format_def{code, formats.column_text(1), as_short(formats.column_int(2))};
  }
  if (has_row(database, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'control_list'")) {
    auto lists = database.prepare("SELECT list, number, text FROM control_list");
    while (lists.step()) s.lists[as_short(lists.column_int(0))][as_short(lists.column_int(1))] = lists.column_text(2);
  }
  return s;
}

// Puts the company's words and formats into the text layer's tables.
void apply_to_text(const State& s) {
  // Each table is reset before it is filled, otherwise words of the previous company, or of
  // changes being dropped, would remain for every term this state does not mention.
  xk_reset_custom_descriptions();
  for (const auto& [term, words] : s.descriptions) {
    if (!xk_set_custom_description(term, words.singular, words.plural))
      x_log("CONTROL", "custom description of term " + std::to_string(term) + " is not valid and is ignored");
  }
  xk_reset_formats();
  for (const auto& [code, format] : s.formats) {
    if (!xk_set_format(format))
      x_log("CONTROL", "field format " + std::to_string(code) + " \"" + format.mask + "\" is not valid and is ignored");
  }
  xk_reset_custom_lists();
  for (const auto& [list, words] : s.lists) {
    // The map is turned into the container the text layer takes, in ascending entry number. A
    // refused list is logged and the others are still set.
    cListContainer entries;
    for (const auto& [number, text] : words) entries.push_back({number, text});
    if (!xk_set_custom_list(list, entries))
      x_log("CONTROL", "the words of custom list " + std::to_string(list) + " are not valid and are ignored");
  }
}

// --- the open control file -----------------------------------------------------------------

struct OpenFile {
  // The company folder ties the settings to the company they were read from. The open count and
  // the update right are shared by all nested opens.
  std::filesystem::path company;
  int opens = 0;
  bool update = false;
  State stored;   // as the database holds it
  State current;  // with the changes not written yet
};

// There is at most one for the process, so every caller that opens the control file works on the
// same pending changes.
std::optional<OpenFile> open_file;

// The open control file of the open company; a control file left open on a company that has
// since been closed or replaced is dropped.
OpenFile* current_file() {
  // Run before each use, so settings of one company are never read or written as another's.
  // Dropping also discards pending changes and the open count, whatever number of closes is still
  // due. The pointer returned leads into open_file and is good only until that is reset.
  if (open_file && (!db::Company::is_open() || db::Company::folder() != open_file->company)) open_file.reset();
  return open_file ? &*open_file : nullptr;
}

// The state the reads see: the open control file with its changes, or the stored one.
std::optional<State> read_state() {
  // The result is a full copy, so it stays valid whatever happens to the open file. With nothing
  // open each call loads all the tables; a caller making many reads saves that by opening the
  // control file first.
  if (OpenFile* file = current_file()) return file->current;
  if (!db::Company::is_open()) return std::nullopt;
  try {
    return load(db::Company::database());
  } catch (const db::Error& e) {
    // The failure is only logged, so to the readers an unreadable control file looks the same as
    // no open company.
    x_log("CONTROL", std::string("control file cannot be read: ") + e.what());
    return std::nullopt;
  }
}

// The state a change goes into; nullptr when the control file is not open for update.
State* changing() {
  // The pointer leads to the working state, never the stored one, so that write_changes can still
  // see the difference.
  OpenFile* file = current_file();
  return file && file->update ? &file->current : nullptr;
}

}  // namespace

short xc_open_control_file(short mode) {
  if ((mode != 0 && mode != 1) || !db::Company::is_open()) return -1;
  if (OpenFile* file = current_file()) {
    // A nested open does not read the database again and sees the changes already pending. The
    // update right only grows: opening with 0, then 1, then closing once leaves the file open for
    // update.
    ++file->opens;
    file->update = file->update || mode == 1;
    return 1;
  }
  try {
    // Loading into a local first means that a failure leaves open_file and the text layer as they
    // were. Both states then start equal, with an open count of 1.
    State stored = load(db::Company::database());
    open_file = OpenFile{db::Company::folder(), 1, mode == 1, stored, stored};
  } catch (const db::Error& e) {
    x_log("CONTROL", std::string("control file cannot be opened: ") + e.what());
    return -1;
  }
  apply_to_text(open_file->stored);
  return 1;
}

void xc_cls_control_file() {
  OpenFile* file = current_file();
  // Only the close that brings the count to 0 goes on: after two opens, the first close takes it
  // from 2 to 1 and returns with the changes still pending.
  if (file == nullptr || --file->opens > 0) return;
  // Descriptions, formats and lists reach the text layer as soon as they are changed, so
  // abandoning them means putting the stored ones back. The stored state must be applied before
  // the reset destroys it.
  if (!(file->current == file->stored)) apply_to_text(file->stored);
  open_file.reset();
}

short xc_rd_control_file() {
  OpenFile* file = current_file();
  if (file == nullptr) return 0;
  try {
    // If loading throws, the assignment does not take place and both states keep their values,
    // pending changes included. The open count and update right are untouched either way.
    file->stored = load(db::Company::database());
  } catch (const db::Error& e) {
    x_log("CONTROL", std::string("control file cannot be read: ") + e.what());
    return 0;
  }
  file->current = file->stored;
  // Applied even when nothing was pending here, because another process may have written new words
  // since the last load.
  apply_to_text(file->stored);
  return 1;
}

short xc_wr_control_file() {
  OpenFile* file = current_file();
  if (file == nullptr || !file->update) return 0;
  // Compares whole states, so a value changed and then set back counts as nothing to write.
  if (file->current == file->stored) return 1;
  try {
    db::Database& database = db::Company::database();
    db::Scope scope(database);
    // The comparison is with the state last loaded or written, not with the rows as they are now.
    // A row changed meanwhile by another process is therefore overwritten only if this process
    // changed it too.
    write_changes(database, file->stored, file->current);
    scope.commit();
  } catch (const db::Error& e) {
    x_log("CONTROL", std::string("control file cannot be written: ") + e.what());
    return 0;
  }
  // Done only after the commit. On a failure the states stay different, so calling again attempts
  // the same changes.
  file->stored = file->current;
  return 1;
}

short xc_get_control_def(xc_control_def* def) {
  // On any status but XC_OK the caller's record is left untouched; the other get functions keep to
  // this as well.
  const auto s = read_state();
  if (!s) return XC_NOT_FOUND;
  def->accounting_method = s->accounting_method;
  return XC_OK;
}

short xc_put_control_def(const xc_control_def* def) {
  State* s = changing();
  // The update right is checked before the values, so a bad value on a file not open for update
  // answers XC_NOT_OPEN. The other put functions use the same order.
  if (s == nullptr) return XC_NOT_OPEN;
  if (def->accounting_method < XC_ACCRUAL || def->accounting_method > XC_BOTH) return XC_BAD_VALUE;
  s->accounting_method = def->accounting_method;
  return XC_OK;
}

std::string xc_company_name() {
  const auto s = read_state();
  // An open company whose control file cannot be read also falls through to the folder's name.
  if (s && !s->company_name.empty()) return s->company_name;
  if (!db::Company::is_open()) return "";
  const std::filesystem::path& folder = db::Company::folder();
  // A path ending in a separator has no filename of its own, so its parent is taken first:
  // "/data/acme/" and "/data/acme" both give "acme".
  return (folder.has_filename() ? folder : folder.parent_path()).filename().string();
}

short xc_put_company_name(std::string_view name) {
  State* s = changing();
  if (s == nullptr) return XC_NOT_OPEN;
  // The limit counts bytes, not characters, so a name with multi-byte letters reaches it sooner.
  // Exactly 60 bytes are accepted.
  if (name.size() > XC_COMPANY_NAME_LEN) return XC_BAD_VALUE;
  for (const char c : name)
    if (std::iscntrl(static_cast<unsigned char>(c))) return XC_BAD_VALUE;
  s->company_name = std::string(name);
  return XC_OK;
}

bool xc_file_control_folder(std::string_view code, std::string* folder) {
  const auto key = normal_code(code);
  const auto s = read_state();
  if (!key || !s) return false;
  const auto it = s->files.find(*key);
  if (it == s->files.end()) return false;
  *folder = it->second.folder;
  return true;
}

short xc_get_file_control_def(xc_file_control_def* def) {
  const auto key = normal_code(field(def->code, sizeof def->code));
  const auto s = read_state();
  if (!key || !s) return XC_NOT_FOUND;
  const auto it = s->files.find(*key);
  if (it == s->files.end()) return XC_NOT_FOUND;
  // Joining an empty folder may already leave a trailing slash while "data" does not, so one is
  // added only where it is missing.
  std::string folder = (db::Company::folder() / it->second.folder).generic_string();
  if (!folder.ends_with('/')) folder += '/';
  // The terminator needs a byte too: 255 characters fit the 256-byte array and 256 are refused,
  // since a shortened path would name another folder.
  if (folder.size() >= sizeof def->folder) return XC_BAD_VALUE;
  std::memcpy(def->folder, folder.c_str(), folder.size() + 1);
  def->flag = it->second.flag;
  return XC_OK;
}

short xc_put_file_control_def(std::string_view code, std::string_view folder, short flag) {
  State* s = changing();
  if (s == nullptr) return XC_NOT_OPEN;
  const auto key = normal_code(code);
  const auto relative = normal_folder(folder);
  if (!key || !relative) return XC_BAD_VALUE;
  // Defines the code or replaces both its folder and its flag; there is no way to change one and
  // keep the other. The folder is not checked for existence.
  s->files[*key] = FileControl{*relative, flag};
  return XC_OK;
}

short xc_get_interface_def(xc_interface_def* def) {
  const auto pair = pair_of(*def);
  const auto s = read_state();
  if (!pair || !s) return XC_NOT_FOUND;
  // A definition that is switched off is still found and answers XC_OK, so callers must look at
  // active themselves.
  const auto it = s->interfaces.find(*pair);
  if (it == s->interfaces.end()) return XC_NOT_FOUND;
  def->active = it->second.active;
  def->detail = it->second.detail;
  def->create_entries = it->second.create_entries;
  return XC_OK;
}

short xc_put_interface_def(const xc_interface_def* def) {
  State* s = changing();
  if (s == nullptr) return XC_NOT_OPEN;
  const auto pair = pair_of(*def);
  // The values are gathered and checked as a whole before the map is touched, so one bad member
  // leaves the previous definition intact.
  const Interface i{def->active, def->detail, def->create_entries};
  if (!pair || !valid_interface(i)) return XC_BAD_VALUE;
  s->interfaces[*pair] = i;
  return XC_OK;
}

namespace {
short switch_interface(const xc_interface_def* def, short active) {
  State* s = changing();
  if (s == nullptr) return XC_NOT_OPEN;
  const auto pair = pair_of(*def);
  if (!pair) return XC_BAD_VALUE;
  // An existing definition keeps its other values: AR to CN, with detail 2, still has detail 2
  // after being switched off and on. Switching off an undefined pair adds nothing and answers
  // XC_OK.
  auto it = s->interfaces.find(*pair);
  if (it != s->interfaces.end()) it->second.active = active;
  else if (active) s->interfaces[*pair] = Interface{1, 1, 1};
  return XC_OK;
}

// The pointer leads into the state passed in, so the caller must hold that state in a variable for
// as long as it uses the result, as both callers below do.
const Interface* interface_of(const std::optional<State>& s, std::string_view from, std::string_view to) {
  const auto f = normal_module(from);
  const auto t = normal_code(to);
  if (!s || !f || !t) return nullptr;
  const auto it = s->interfaces.find({*f, *t});
  return it == s->interfaces.end() ? nullptr : &it->second;
}
}  // namespace

short xc_activate_interface(const xc_interface_def* def) { return switch_interface(def, 1); }
short xc_deactivate_interface(const xc_interface_def* def) { return switch_interface(def, 0); }

short zc_interface_active(std::string_view from, std::string_view to) {
  const auto s = read_state();
  const Interface* i = interface_of(s, from, to);
  // An undefined pair, a malformed code and an unreadable control file all answer 0, the same as
  // an interface switched off.
  return i != nullptr && i->active == 1 ? 1 : 0;
}

short zc_create_entries(std::string_view from, std::string_view to) {
  const auto s = read_state();
  const Interface* i = interface_of(s, from, to);
  // The setting counts only while the interface is on: active 0 with create_entries 1 answers 0.
  return i != nullptr && i->active == 1 && i->create_entries == 1 ? 1 : 0;
}

short xa_appl_installed(std::string_view code) {
  // An empty code does not stand for this program's module here, unlike an interface's sender; it
  // answers 0.
  const auto key = normal_code(code);
  const auto s = read_state();
  if (!key || !s) return 0;
  const auto it = s->modules.find(*key);
  return it != s->modules.end() && it->second == 1 ? 1 : 0;
}

short xc_put_appl_installed(std::string_view code, short installed) {
  State* s = changing();
  if (s == nullptr) return XC_NOT_OPEN;
  const auto key = normal_code(code);
  // Only 0 and 1 are let in, which matches xa_appl_installed, where nothing but 1 counts as
  // installed.
  if (!key || (installed != 0 && installed != 1)) return XC_BAD_VALUE;
  s->modules[*key] = installed;
  return XC_OK;
}

short xc_put_custom_description(short term, std::string_view singular, std::string_view plural) {
  State* s = changing();
  if (s == nullptr) return XC_NOT_OPEN;
  // The text layer judges the words, and the state changes only if it accepts them. This must
  // follow the update check, or a refused caller would already have altered the texts on display.
  if (!xk_set_custom_description(term, singular, plural)) return XC_BAD_VALUE;
  // Erasing the term makes write_changes delete its row. Otherwise the plural is read back from
  // the text layer, so the state stores the form that layer answers with rather than the argument.
  if (singular.empty()) s->descriptions.erase(term);
  else s->descriptions[term] = Description{std::string(singular), xk_description(term, 1)};
  return XC_OK;
}

short xc_put_custom_list(short list, const cListContainer& entries) {
  State* s = changing();
  if (s == nullptr) return XC_NOT_OPEN;
  if (!xk_set_custom_list(list, entries)) return XC_BAD_VALUE;
  ListWords words;
  // The container replaces the list's earlier words entirely instead of adding to them. When two
  // entries have the same number, the later one is kept.
  for (const cListEntry& entry : entries) words[entry.number] = entry.text;
  // A list without words is removed rather than kept empty, so the state equals one that never had
  // the list, as it would be after a load.
  if (words.empty()) s->lists.erase(list);
  else s->lists[list] = std::move(words);
  return XC_OK;
}

short xc_put_format(const xk_format_def& def) {
  State* s = changing();
  if (s == nullptr) return XC_NOT_OPEN;
  // As with descriptions, the text layer accepts the format before the state takes it, and closing
  // without writing sets the stored format back.
  if (!xk_set_format(def)) return XC_BAD_VALUE;
  s->formats[def.code] = def;
  return XC_OK;
}
