// A process of its own killed at a named stop point (platform/base/stop_point.h), for tests of
// what a crash in the middle of some work leaves.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/db/company.h"
#include "platform/io/io.h"

namespace testsupport {

// Runs work in a child process with a connection of its own to the company, the stop point's
// variables naming point; once the child wrote the point's name into the pipe it is killed with
// SIGKILL. Answers what the child wrote ("" when it ended without stopping). The caller's open
// files and its connection are closed first; the connection is opened again after.
inline std::string KillAtStopPoint(const std::filesystem::path& company, const char* stop_at, const char* stop_fd,
                                   const std::string& point, const std::function<void()>& work) {
  xio_close_all();
  db::Company::close();
  int report[2];
  if (pipe(report) != 0) return "";
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    setenv(stop_at, point.c_str(), 1);
    setenv(stop_fd, std::to_string(report[1]).c_str(), 1);
    try {
      db::Company::open(company);
      work();
    } catch (...) {
    }
    _exit(1);  // not stopped: the parent reads no point
  }
  close(report[1]);
  std::string reached;
  for (char c; read(report[0], &c, 1) == 1 && c != '\n';) reached += c;
  close(report[0]);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  db::Company::open(company);
  return reached;
}

}  // namespace testsupport
