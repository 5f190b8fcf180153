#include "platform/db/company.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace db {

namespace {

namespace fs = std::filesystem;

struct OpenCompany {
  fs::path folder;
  Database database;
};
std::optional<OpenCompany> current;

// Earlier builds did not mark their databases: one of them is a company when it holds the
// data-file catalog or the control file as those builds made them.
struct EarlierTable {
  const char* name;
  std::vector<std::string> columns;
};
const EarlierTable kEarlierCompanyTables[] = {
    {"xio_files", {"id", "name", "kind", "version", "dictionary"}},
    {"control_definition", {"id", "version", "accounting_method"}},
};

int64_t pragma_value(Database& database, const char* sql) {
  Statement pragma = database.prepare(sql);
  return pragma.step() ? pragma.column_int(0) : 0;
}

std::vector<std::string> columns_of(Database& database, const char* table) {
  Statement info = database.prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
  info.bind(1, table);
  std::vector<std::string> columns;
  while (info.step()) columns.push_back(info.column_text(0));
  return columns;
}

// Pragmas take no parameters; the values are our own constants.
void mark(Database& database) {
  database.exec(("PRAGMA application_id=" + std::to_string(kCompanyApplicationId) +
                 "; PRAGMA user_version=" + std::to_string(kCompanyFormatVersion))
                    .c_str());
}

[[noreturn]] void refuse(const fs::path& path, int code, const std::string& why) {
  throw Error(code, path.string() + " is not a company database: " + why + ".");
}

// Refuses a file that is not a company database, before anything is written to it; marks a
// company of an earlier build.
void claim(Database& database, const fs::path& path) {
  int64_t id = 0, version = 0;
  bool has_tables = false, earlier_company = false;
  try {
    id = pragma_value(database, "PRAGMA application_id");
    version = pragma_value(database, "PRAGMA user_version");
    has_tables = database.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table'").step();
    earlier_company = std::any_of(std::begin(kEarlierCompanyTables), std::end(kEarlierCompanyTables),
                                  [&](const EarlierTable& t) { return columns_of(database, t.name) == t.columns; });
  } catch (const Error& e) {
    const int code = e.code() & 0xff;
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) refuse(path, e.code(), e.what());
    throw Error(e.code(), path.string() + ": " + e.what());
  }
  if (id == kCompanyApplicationId) {
    if (version > kCompanyFormatVersion)
      refuse(path, SQLITE_CANTOPEN,
             "it was made by a newer version of this program (format " + std::to_string(version) +
                 ", this one knows up to " + std::to_string(kCompanyFormatVersion) + ")");
    return;
  }
  if (id != 0)
    refuse(path, SQLITE_NOTADB, "it is marked as another program's (application id " + std::to_string(id) + ")");
  if (!has_tables) {
    std::error_code ec;
    refuse(path, SQLITE_NOTADB,
           fs::file_size(path, ec) == 0
               ? "the file is empty (0 bytes); restore it from a backup, or remove it to start a new company"
               : "the database holds no tables");
  }
  if (!earlier_company) refuse(path, SQLITE_NOTADB, "it holds another program's tables");
  mark(database);
}

// Flushes a folder's entries to disk, so that a file linked into it stays after a power failure.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Makes a new company database: marked under a name of its own, then linked into place, so that
// no process ever meets an empty company.db. When another process made one meanwhile, that one
// stays.
void create_database(const fs::path& path) {
  const fs::path made = path.string() + ".new-" + std::to_string(getpid());
  fs::remove(made);
  Database::open(made, true, mark);  // closed at once, whole on disk
  int linked = ::link(made.c_str(), path.c_str());
  // A file system without hard links (FAT) only renames.
  if (linked != 0 && (errno == EPERM || errno == EOPNOTSUPP)) linked = ::rename(made.c_str(), path.c_str());
  const int error = linked == 0 ? 0 : errno;
  fs::remove(made);
  if (error != 0 && error != EEXIST) throw Error(SQLITE_CANTOPEN, path.string() + ": " + std::strerror(error));
  sync_folder(path.parent_path());
}

// A company is written in its folder (the database and its journal files beside it): a folder or
// a file this user cannot write would open and then fail at the first store with SQLite's
// "attempt to write a readonly database". Refused at once instead, saying what to do.
void refuse_read_only(const fs::path& folder, const fs::path& path) {
  const std::string what_to_do =
      " Make it writable for the user who runs the program (or copy the company to a folder that user "
      "can write), then open the company again.";
  if (::access(folder.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    throw Error(SQLITE_READONLY, "The company folder " + folder.string() +
                                     " is read-only: the company's database and its journal are written there." +
                                     what_to_do);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const fs::path file = path.string() + suffix;
    if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0)
      throw Error(SQLITE_READONLY, "The company file " + file.string() + " is read-only." + what_to_do);
  }
}

}  // namespace

void Company::open(const fs::path& folder, FolderMissing missing) {
  if (!fs::is_directory(folder)) {
    if (missing == FolderMissing::Refuse)
      throw Error(SQLITE_CANTOPEN, "there is no folder " + folder.string() +
                                       "; to start a new company there, create the empty folder first.");
    fs::create_directories(folder);
  }
  const fs::path path = folder / kCompanyDatabaseName;
  refuse_read_only(folder, path);
  if (!fs::exists(path)) create_database(path);
  Database database = Database::open(path, false, [&](Database& bare) { claim(bare, path); });
  close();
  current.emplace(OpenCompany{fs::absolute(folder), std::move(database)});
  open_database_ = &current->database;
  ++opened_;
}

Database* Company::open_database_ = nullptr;
uint64_t Company::opened_ = 0;

void Company::close() {
  open_database_ = nullptr;
  current.reset();
}

bool Company::is_open() { return current.has_value(); }


Database& Company::database() {
  if (!current) throw std::logic_error("no company is open");
  return current->database;
}

const fs::path& Company::folder() {
  if (!current) throw std::logic_error("no company is open");
  return current->folder;
}

}  // namespace db
