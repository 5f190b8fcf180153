// A file the program reads made unreadable in the four ways a user's disk can hold it: a folder in
// the file's place, an empty file, a truncated one and a foreign one; and the file read back as
// the test left it, to tell that nothing was written over it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/read_file.h"

namespace testsupport {

struct Unreadable {
  const char* what;
  void (*make)(const std::filesystem::path& file);
};

inline const Unreadable kUnreadable[] = {
    {"a folder", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); }},
    {"an empty file", [](const std::filesystem::path& file) { std::ofstream(file, std::ios::binary); }},
    {"a truncated file",
     [](const std::filesystem::path& file) { std::ofstream(file, std::ios::binary) << "{\"companies\": [{\"id\""; }},
    {"a foreign file",
     [](const std::filesystem::path& file) { std::ofstream(file, std::ios::binary) << "\x7f" "ELF\x02\x01\x01"; }},
};

// "folder", or the file's bytes.
inline std::string Kept(const std::filesystem::path& file) {
  return std::filesystem::is_directory(file) ? "folder" : ReadFile(file);
}

}  // namespace testsupport
