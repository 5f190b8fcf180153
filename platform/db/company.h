// A company is a folder; all its data files live in one database in that folder.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/db/sqlite.h"

namespace db {

// Name of the company database inside a company folder.
inline constexpr const char* kCompanyDatabaseName = "company.db";

// The mark of a company database (PRAGMA application_id, "ARCO") and the version of its format
// (PRAGMA user_version), both set when the database is made.
inline constexpr int32_t kCompanyApplicationId = 0x4152434f;
inline constexpr int32_t kCompanyFormatVersion = 1;

// What opening a company does when its folder does not exist: the program refuses a folder the
// user names (a mistyped path); whatever builds a new company creates it.
enum class FolderMissing { Refuse, Create };

// The company database of the current process. Opening a company whose folder holds no
// database makes a new company there. The platform libraries (data-file engine, control file)
// keep their tables in it, so one transaction spans every data file of the company.
class Company {
 public:
  // Opens the company in folder; throws db::Error, naming the file, when the database cannot
  // be opened or is not a company database (an empty file, another program's database, not a
  // database at all); nothing is written to such a file. A company of an earlier build, which
  // did not mark its database, is recognised by its tables and marked.
  static void open(const std::filesystem::path& folder, FolderMissing missing = FolderMissing::Refuse);
  static void close();
  static bool is_open();
  // The open company's database; throws std::logic_error when no company is open.
  static Database& database();
  // The same, or null when no company is open (for callers asking on every call).
  static Database* open_database() { return open_database_; }
  static const std::filesystem::path& folder();
  // Which opening of a company this process is in: a new number at every open. What caches a
  // company's state checks it, not the connection's handle, which a later open may be given again.
  static uint64_t generation() { return opened_; }

 private:
  static Database* open_database_;
  static uint64_t opened_;
};

}  // namespace db
