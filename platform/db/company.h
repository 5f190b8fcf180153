// A company is a folder; all its data files live in one database in that folder.
#pragma once

#include <filesystem>

#include "platform/db/sqlite.h"

namespace db {

// Name of the company database inside a company folder.
inline constexpr const char* kCompanyDatabaseName = "company.db";

// The company database of the current process. Opening a company creates its folder and
// database when absent. The platform libraries (data-file engine, control file) keep their
// tables in it, so one transaction spans every data file of the company.
class Company {
 public:
  // Opens the company in folder; throws db::Error when the database cannot be opened or is
  // not a company database.
  static void open(const std::filesystem::path& folder);
  static void close();
  static bool is_open();
  // The open company's database; throws std::logic_error when no company is open.
  static Database& database();
  static const std::filesystem::path& folder();
};

}  // namespace db
