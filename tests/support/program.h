// A program of the build run as a separate process, as a user or an interactive run starts it:
// its exit status, and what it logged (its standard error).
#pragma once

#include <fcntl.h>
#include <signal.h>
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
// not exit; its standard error goes into *log. `environment` adds NAME=VALUE entries to this
// process's environment for the program.
inline int RunProgram(const std::vector<std::string>& args, std::string* log = nullptr,
                      const std::vector<std::string>& environment = {}) {
  const auto log_file = std::filesystem::temp_directory_path() / ("program_" + std::to_string(getpid()) + ".log");
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> envp(environment.size());
  for (size_t i = 0; i < environment.size(); ++i) envp[i] = const_cast<char*>(environment[i].c_str());
  for (char** entry = environ; *entry; ++entry) envp.push_back(*entry);
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  const bool exited = spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
  if (log) {
    *log = ReadFile(log_file);
  }
  std::filesystem::remove(log_file);
  return exited ? WEXITSTATUS(status) : -1;
}

// For a run that a test ends on purpose while a task is still open (a line meant to fail, a box
// left waiting): the program ends without the task giving back what it holds, which a sanitizer
// build would report as leaked. Added to a run's environment.
inline const std::string kTaskLeftOpen = "ASAN_OPTIONS=detect_leaks=0";

#ifdef AR_PROGRAM
// Plays a macro file through the built program as a user's script runs it: `ar --company DIR
// --play FILE` with today fixed (YYYY-MM-DD). Answers the exit status; what the program said on
// standard error goes into *log.
inline int PlayProgram(const std::filesystem::path& company, const std::filesystem::path& file,
                       const std::string& today, std::string* log = nullptr,
                       std::vector<std::string> environment = {}) {
  environment.push_back("AR_TODAY=" + today);
  return RunProgram({AR_PROGRAM, "--company", company.string(), "--play", file.string()}, log, environment);
}
#endif

// Runs args[0] with the arguments until it reaches its stop point `point` (platform/base/
// stop_point.h: the variables stop_at and stop_fd name the point and the pipe it reports on),
// then kills it (SIGKILL). Answers what it reported ("" when it ended without reaching the
// point); *killed tells whether SIGKILL ended it.
inline std::string KillAtStopPoint(const std::vector<std::string>& args, const char* stop_at, const char* stop_fd,
                                   const char* point, bool* killed) {
  *killed = false;
  int report[2];
  if (pipe(report) != 0) return "";
  setenv(stop_at, point, 1);
  setenv(stop_fd, std::to_string(report[1]).c_str(), 1);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
  unsetenv(stop_at);
  unsetenv(stop_fd);
  close(report[1]);
  char stopped[64] = {};
  if (spawned == 0 && read(report[0], stopped, sizeof stopped - 1) <= 0) stopped[0] = 0;
  close(report[0]);
  if (spawned != 0) return "";
  kill(child, SIGKILL);
  int status = 0;
  *killed = waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  return stopped;
}

}  // namespace testsupport
