/*
 * Reads and stores small whole numbers under a section and a name, in one of two places chosen by
 * the level argument. The company level runs SQL on the open company's database; any other level
 * value goes to a text file, which is read whole into a map and, for a store, written whole again.
 * Both entry points turn a db::Error into a log line and the answer 1. Nothing is cached between
 * calls.
 */
#include "platform/control/preferences.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "platform/base/fatal.h"
#include "platform/db/company.h"

namespace {

namespace fs = std::filesystem;

using Key = std::pair<std::string, std::string>;

// The user's file: one "section<TAB>name<TAB>value" a line.
fs::path user_file() {
  // A variable that is set but empty counts as unset. With neither variable usable the path is
  // empty, which the callers take as no user level.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) return fs::path(config) / "ar" / "preferences";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config" / "ar" / "preferences";
  return {};
}

// A missing file gives an empty map, so the first store starts from nothing.
std::map<Key, short> read_user(const fs::path& file) {
  std::map<Key, short> values;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const size_t first = line.find('\t');
    // Without a first tab, npos is carried over into second, so the one test below skips every
    // line with fewer than two tabs.
    const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) continue;
    // In "ab<TAB>cd<TAB>7" first is 2 and second is 5: the name is the 2 characters from 3, the
    // value starts at 6. A later line with the same key replaces the earlier one.
    values[{line.substr(0, first), line.substr(first + 1, second - first - 1)}] =
        static_cast<short>(std::atoi(line.c_str() + second + 1));
  }
  return values;
}

void create_table(db::Database& database) {
  database.exec(
      "CREATE TABLE IF NOT EXISTS preference(section TEXT NOT NULL, name TEXT NOT NULL, value INTEGER NOT NULL,"
      " PRIMARY KEY (section, name))");
}

}  // namespace

short xpref_get_value(short level, std::string_view section, std::string_view name, short fallback, short* value) {
  if (!value) return 1;
  *value = fallback;
  if (level == XPREF_COMPANY) {
    if (!db::Company::is_open()) return 1;
    try {
      db::Database& database = db::Company::database();
      db::Statement table =
          database.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'preference'");
      // Only a store makes the table, so a company without it has no preferences yet; asking first
      // keeps that ordinary case out of the error log.
      if (!table.step()) return 1;
      db::Statement read = database.prepare("SELECT value FROM preference WHERE section = ?1 AND name = ?2");
      read.bind(1, section).bind(2, name);
      if (!read.step()) return 1;
      *value = static_cast<short>(read.column_int(0));
      return 0;
    } catch (const db::Error& e) {
      x_log("PREFERENCES", std::string("company preferences cannot be read: ") + e.what());
      return 1;
    }
  }
  const fs::path file = user_file();
  if (file.empty()) return 1;
  const auto values = read_user(file);
  const auto found = values.find({std::string(section), std::string(name)});
  if (found == values.end()) return 1;
  *value = found->second;
  return 0;
}

short xpref_put_value(short level, std::string_view section, std::string_view name, short value) {
  if (level == XPREF_COMPANY) {
    if (!db::Company::is_open()) return 1;
    try {
      db::Database& database = db::Company::database();
      // Making the table and writing the row are one transaction; an exception before commit
      // undoes both.
      db::Scope scope(database);
      create_table(database);
      database.prepare("INSERT OR REPLACE INTO preference(section, name, value) VALUES (?1, ?2, ?3)")
          .bind(1, section).bind(2, name).bind(3, value).run();
      scope.commit();
      return 0;
    } catch (const db::Error& e) {
      x_log("PREFERENCES", std::string("company preference cannot be written: ") + e.what());
      return 1;
    }
  }
  const fs::path file = user_file();
  if (file.empty()) return 1;
  auto values = read_user(file);
  values[{std::string(section), std::string(name)}] = value;
  std::error_code error;
  // A failure here is not tested on its own: the temporary file then cannot be opened, and the
  // test of the stream answers 1.
  fs::create_directories(file.parent_path(), error);
  // Written beside the file and renamed over it, so that a reader meets either the old contents or
  // the new, not a part.
  const fs::path temporary = file.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (const auto& [key, number] : values) out << key.first << '\t' << key.second << '\t' << number << '\n';
    if (!out) return 1;
  }
  fs::rename(temporary, file, error);
  return error ? 1 : 0;
}
