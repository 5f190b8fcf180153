/*
 * Starts xdg-email on a new mail and remembers the process so that it can be reaped later. The
 * constructor checks the address, builds the argument list and hands it to the sender set by
 * SetSender or, without one, to a new process. The sender and the list of started processes are
 * shared by the whole program and have no lock.
 */
#include "platform/framework/mail.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/base/fatal.h"

extern char** environ;

namespace {

constexpr const char* kProgram = "xdg-email";

wklMail::Sender& TheSender() {
  static wklMail::Sender sender;
  return sender;
}

std::vector<pid_t>& Started() {
  static std::vector<pid_t> started;
  return started;
}

// Mail programs started earlier that have ended are reaped; the running ones are left alone.
void ReapEnded() {
  // With WNOHANG waitpid answers 0 only while the process still runs. The pid of an ended one, or
  // -1 for one that cannot be waited for, takes the entry off the list.
  std::erase_if(Started(), [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool Spawn(const std::vector<std::string>& argv) {
  ReapEnded();
  // The pointers lead into the strings of argv, which must stay unchanged until the spawn; the
  // null pointer ends the list.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, kProgram, nullptr, nullptr, args.data(), environ) != 0) return false;
  Started().push_back(pid);
  return true;
}

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::istringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

bool wklMail::AcceptableAddress(const std::string& address) {
  if (address.empty() || address.front() == '-') return false;
  // Read as unsigned char, the bytes of UTF-8 letters are above 0x7F and pass; as a signed char
  // they would be negative and fall under 0x20.
  for (unsigned char c : address)
    if (c < 0x20 || c == 0x7F || c == '?') return false;
  return true;
}

wklMail::wklMail(const std::string& address, const std::string& subject, const std::string& body, int /*options*/) {
  if (!AcceptableAddress(address)) {
    error_ = "The e-mail address \"" + address + "\" cannot be used.";
    x_log("MAIL", "refused address of " + std::to_string(address.size()) + " characters");
    return;
  }
  std::vector<std::string> argv{kProgram};
  if (!subject.empty()) argv.insert(argv.end(), {"--subject", subject});
  if (!body.empty()) argv.insert(argv.end(), {"--body", body});
  argv.push_back(address);
  sent_ = TheSender() ? TheSender()(argv) : Spawn(argv);
  if (!sent_) error_ = "The mail program could not be started.";
}

bool wklMail::isEnabled() { return static_cast<bool>(TheSender()) || OnPath(kProgram); }

void wklMail::SetSender(Sender sender) { TheSender() = std::move(sender); }
