// A program of the build run as a separate process, as a user or an interactive run starts it:
// its exit status, and what it logged (its standard error).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/read_file.h"

extern char** environ;

namespace testsupport {

// Runs args[0] with the arguments and answers its exit status, -1 when it did not start or did
// not exit; its standard error goes into *log.
inline int RunProgram(const std::vector<std::string>& args, std::string* log = nullptr) {
  const auto log_file = std::filesystem::temp_directory_path() / ("program_" + std::to_string(getpid()) + ".log");
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  const bool exited = spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
  if (log) {
    *log = ReadFile(log_file);
  }
  std::filesystem::remove(log_file);
  return exited ? WEXITSTATUS(status) : -1;
}

}  // namespace testsupport
