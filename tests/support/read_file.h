// A file's bytes as a text, for tests that compare or search what a program wrote.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The whole file, byte for byte; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A report's lines without trailing blanks, the empty ones dropped.
inline std::vector<std::string> MeaningfulLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(" \t\r\f") + 1);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace testsupport
