// Another user of the company in a process of its own, for tests of what two users meet.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/db/company.h"

namespace testsupport {

// Another user's process on the company, with a connection of its own: it runs work, which
// answers a status, and holds what work took (locks, batches it entered into) until it is let
// go; then it runs done and ends. Pipes tell each side where the other stands.
class AnotherUser {
 public:
  AnotherUser(const std::filesystem::path& company, const std::function<short()>& work,
              const std::function<void()>& done = {}) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(go[1]);
      short status = -1;
      try {
        db::Company::open(company);
        status = work();
      } catch (...) {
      }
      if (write(ready[1], &status, sizeof status) == sizeof status) {
        char c = 0;
        while (read(go[0], &c, 1) > 0) {
        }  // holds on until the parent closes the pipe
        if (status == 0 && done) done();
      }
      _exit(0);  // no destructors, no exit handlers: the parent owns them
    }
    close(ready[1]);
    close(go[0]);
    go_ = go[1];
    if (read(ready[0], &answer_, sizeof answer_) != sizeof answer_) answer_ = -1;
    close(ready[0]);
  }
  ~AnotherUser() { let_go(); }
  AnotherUser(const AnotherUser&) = delete;
  AnotherUser& operator=(const AnotherUser&) = delete;

  // The status work answered; -1 when the process failed.
  short answer() const { return answer_; }
  // Lets the other process go on to its end, without waiting for it.
  void release() {
    if (go_ >= 0) close(go_);
    go_ = -1;
  }
  // Lets it go and waits for its end; what it held goes with it.
  void let_go() {
    release();
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  short answer_ = -1;
};

}  // namespace testsupport
