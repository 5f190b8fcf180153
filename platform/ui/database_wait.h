// A wait for another user's work (db::WaitObserver) as the user sees it: "Waiting for another
// user..." in the status line while it goes on, what the status line showed before once it is
// over, and Escape or Cancel, given meanwhile, to end it. The application installs it in a run
// with a user; a background run keeps the database layer's own, which writes the wait to its log.
#pragma once

#include <chrono>
#include <string>

#include "platform/db/sqlite.h"

namespace ui {

class DatabaseWait : public db::WaitObserver {
 public:
  static constexpr const char* kText = "Waiting for another user...";
  bool Waiting(std::chrono::milliseconds waited) override;
  void Ended(std::chrono::milliseconds waited, bool began) override;

 private:
  bool shown_ = false;
  bool was_waiting_ = false;  // the wait shown before, put back at the end
  std::string was_text_;
};

}  // namespace ui
