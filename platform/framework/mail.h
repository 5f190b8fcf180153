// The suite's mail service: starts the desktop's mail program on a new mail to an address, through
// xdg-email. The address is data: it goes to the program as one argument of its own, never
// through a shell, and an address that could be read as an option or that holds control
// characters or a query ("?") is refused.
#pragma once

#include <functional>
#include <string>
#include <vector>

class wklMail {
 public:
  // Starts the mail; Sent() tells whether the mail program was started.
  wklMail(const std::string& address, const std::string& subject, const std::string& body, int options);

  bool Sent() const { return sent_; }
  // Why nothing was sent ("" when it was).
  const std::string& Error() const { return error_; }

  // Whether mail can be sent here: xdg-email is on the PATH (or a sender is set).
  static bool isEnabled();

  // Where the program's arguments go instead of a new process (tests record them); an empty
  // function restores the process. The sender answers whether the mail program started.
  using Sender = std::function<bool(const std::vector<std::string>& argv)>;
  static void SetSender(Sender sender);

  // Whether an address may be handed to the mail program.
  static bool AcceptableAddress(const std::string& address);

 private:
  bool sent_ = false;
  std::string error_;
};
