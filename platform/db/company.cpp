#include "platform/db/company.h"

#include <optional>
#include <stdexcept>

namespace db {

namespace {
struct OpenCompany {
  std::filesystem::path folder;
  Database database;
};
std::optional<OpenCompany> current;
}  // namespace

void Company::open(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  Database database = Database::open(folder / kCompanyDatabaseName);
  // A foreign or corrupt file fails here, before anything is written to it.
  database.exec("SELECT count(*) FROM sqlite_schema");
  current.reset();
  current.emplace(OpenCompany{std::filesystem::absolute(folder), std::move(database)});
}

void Company::close() { current.reset(); }

bool Company::is_open() { return current.has_value(); }

Database& Company::database() {
  if (!current) throw std::logic_error("no company is open");
  return current->database;
}

const std::filesystem::path& Company::folder() {
  if (!current) throw std::logic_error("no company is open");
  return current->folder;
}

}  // namespace db
