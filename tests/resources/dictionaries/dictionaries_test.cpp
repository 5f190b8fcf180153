// Checks every data dictionary for what the data-file engine relies on when it builds a file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/base/paths.h"

namespace {

using nlohmann::json;

// Reads the JSON dictionaries from the resource folder and reports each breach of the naming,
// typing and key rules under its file and field. One test loads them all and passes every header
// and record through the same field check, which shares one set of names across the file; it then
// matches each record's keys against that record's own fields. A second test reads only the master
// dictionary and pins the field order of its header 2. Malformed JSON or a missing required member
// throws, which fails the running test at that point.
struct Dictionary {
  std::filesystem::path path;
  json doc;
};

std::vector<Dictionary> LoadAll() {
  std::vector<Dictionary> all;
  for (const auto& entry : std::filesystem::directory_iterator(x_resource_path("dictionaries"))) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    all.push_back({entry.path(), json::parse(in)});
  }
  // Directory iteration has no set order; sorting by path makes failures come out in the same
  // order on each run.
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return all;
}

// Accepts 1 to 8 characters, a capital first, then capitals or digits: SLSTINT passes, while 2TAX
// and Sap1 do not. The empty test must come first because name[0] is read after it.
bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > 8 || !(name[0] >= 'A' && name[0] <= 'Z')) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// The fields of one header or record: names, types and lengths as the engine stores them.
void CheckFields(const json& fields, const std::string& where, std::set<std::string>& file_names) {
  static const std::set<std::string> kTypes = {"alpha", "text",   "currency", "number", "rate",
                                               "short", "long",   "choice",   "bool",   "date"};
  // A fatal assertion leaves only this function, so the caller goes on with its next header or
  // record.
  ASSERT_TRUE(fields.is_array() && !fields.empty()) << where;
  std::set<std::string> names;
  for (const auto& field : fields) {
    const std::string name = field.at("name");
    const std::string type = field.at("type");
    const std::string at = where + " " + name;
    EXPECT_TRUE(ValidName(name)) << at;
    EXPECT_TRUE(names.insert(name).second) << at << " repeated in its record";
    // Lookups by name over the whole file (field kind 0) must find exactly one field.
    EXPECT_TRUE(file_names.insert(name).second) << at << " repeated in the file";
    EXPECT_TRUE(kTypes.count(type)) << at << " has type " << type;
    EXPECT_FALSE(field.value("description", std::string()).empty()) << at;
    EXPECT_LE(field.value("description", std::string()).size(), 82u) << at;
    if (type == "alpha" || type == "text") {
      // A missing length reads as 0 and fails the lower bound, so both text types must state one.
      const int length = field.value("length", 0);
      EXPECT_GE(length, 1) << at;
      EXPECT_LE(length, type == "alpha" ? 82 : 255) << at;
    } else {
      EXPECT_FALSE(field.contains("length")) << at;
    }
    // A new record takes its defaults as they stand, so each must fit its field.
    if (field.contains("default")) {
      const json& value = field["default"];
      // The string test guards the get, which would throw on another type. A date has no length of
      // its own, so the fallback of 10 applies, enough for 2026-03-16. Other types need a JSON
      // number: a bool default written as true fails.
      if (type == "alpha" || type == "text" || type == "date")
        EXPECT_TRUE(value.is_string() && value.get<std::string>().size() <= field.value("length", 10u))
            << at;
      else
        EXPECT_TRUE(value.is_number()) << at;
    }
    if (field.contains("items")) {
      EXPECT_TRUE(type == "choice" || type == "alpha") << at;
      EXPECT_FALSE(field["items"].empty()) << at;
    }
  }
}

TEST(Dictionaries, EveryFileIsSoundForTheEngine) {
  const auto all = LoadAll();
  // With no dictionaries the loop below would check nothing and still pass.
  ASSERT_FALSE(all.empty());
  for (const auto& [path, doc] : all) {
    const std::string file = path.filename().string();
    EXPECT_EQ(doc.at("kind"), path.stem().string()) << file;
    EXPECT_GE(doc.at("version").get<int>(), 1) << file;
    // Starts afresh for each file, so two files may use the same field name but a header and a
    // record of one file may not.
    std::set<std::string> file_names;
    std::set<int> header_numbers;
    for (const auto& header : doc.value("headers", json::array())) {
      const int n = header.at("number");
      EXPECT_TRUE(header_numbers.insert(n).second) << file << " header " << n;
      CheckFields(header.at("fields"), file + " header " + std::to_string(n), file_names);
    }
    std::set<int> record_types;
    for (const auto& record : doc.at("records")) {
      const int type = record.at("type");
      const std::string where = file + " record " + std::to_string(type);
      EXPECT_TRUE(record_types.insert(type).second) << where;
      CheckFields(record.at("fields"), where, file_names);
      // Holds this record's fields only; a key that names a field of a header or of another record
      // fails.
      std::set<std::string> names;
      for (const auto& field : record.at("fields")) names.insert(field.at("name"));
      std::set<int> key_numbers;
      // Unlike the expectations around it, this ends the whole test, leaving later records and
      // files unchecked.
      ASSERT_FALSE(record.at("keys").empty()) << where;
      for (const auto& key : record.at("keys")) {
        const int n = key.at("number");
        EXPECT_TRUE(key_numbers.insert(n).second) << where << " key " << n;
        ASSERT_FALSE(key.at("fields").empty()) << where << " key " << n;
        for (const std::string name : key.at("fields"))
          EXPECT_TRUE(names.count(name)) << where << " key " << n << " names " << name;
      }
    }
  }
}

// Document numbering addresses the draw counter as the prefix's field number plus one, and the
// settings record binds its 90 values in this order.
TEST(Dictionaries, SettingsHeaderKeepsItsFieldOrder) {
  std::ifstream in(x_resource_path("dictionaries/ar_master.json"));
  const json master = json::parse(in);
  std::vector<std::string> names;
  for (const auto& header : master.at("headers"))
    if (header.at("number") == 2)
      for (const auto& field : header.at("fields")) names.push_back(field.at("name"));
  // Fatal, because front and back below are undefined on an empty list.
  ASSERT_EQ(names.size(), 90u);
  EXPECT_EQ(names.front(), "SYED");
  EXPECT_EQ(names.back(), "SBILFRM");
  const auto prefix = std::find(names.begin(), names.end(), "SLSTINT");
  ASSERT_NE(prefix, names.end());
  // The prefix must not be the last field, or the next line would read past the end.
  ASSERT_NE(prefix + 1, names.end());
  EXPECT_EQ(*(prefix + 1), "SLSTINN");
}

}  // namespace
