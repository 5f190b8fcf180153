/*
 * Looks up numbered texts in JSON files, one per module, which it loads on demand into a cache
 * that lasts as long as the program. The module code is checked before it becomes part of a path.
 * A file that cannot be opened is only logged, while malformed content goes to x_abort.
 */
#include "platform/text/strings.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/base/fatal.h"
#include "platform/base/paths.h"

namespace {

using Table = std::map<int, std::string>;

// A module code names a file, so it may only be letters and digits.
bool valid_module(std::string_view module) {
  if (module.empty() || module.size() > 16) return false;
  for (char c : module)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

Table read_table(const std::string& module) {
  const auto path = x_resource_path("strings/" + module + ".json");
  std::ifstream in(path);
  if (!in) {
    x_log("TEXT", "no string table for module " + module + " (" + path.string() + ")");
    return {};
  }
  Table table;
  try {
    const auto document = nlohmann::json::parse(in);
    if (!document.is_object()) x_abort("String table " + path.string() + " is not a JSON object.");
    for (const auto& [key, value] : document.items()) {
      int id = 0;
      const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
      // from_chars stops at the first character that is not part of the number, so the end is
      // checked too: "12a" would otherwise be stored as 12.
      if (error != std::errc() || end != key.data() + key.size() || !value.is_string())
        x_abort("String table " + path.string() + ": entry \"" + key + "\" is not a number with a text.");
      table[id] = value.get<std::string>();
    }
  } catch (const nlohmann::json::exception& e) {
    x_abort("String table " + path.string() + " is not valid JSON: " + e.what());
  }
  return table;
}

}  // namespace

std::string wklLoadString(std::string_view module, int id) {
  static std::map<std::string, Table, std::less<>> tables;
  if (!valid_module(module)) return {};
  auto it = tables.find(module);
  // A module without a file is cached as an empty table, so its absence is logged once and not on
  // every lookup.
  if (it == tables.end()) it = tables.emplace(std::string(module), read_table(std::string(module))).first;
  const auto text = it->second.find(id);
  return text == it->second.end() ? std::string() : text->second;
}
