// A text transcript of what happened in the window model: the actions taken, windows opened and
// closed, fields shown, the cursor's moves, messages and their answers, waits and beeps.
//
//   > type 1.2 "ACME"          an action (window.field)
//   open 1 TEST/FIELDS "Field Test"
//   focus 1.2
//   field 1.2 "ACME"
//   message 102 "Required entry."    a box (type 0: the class library's box)
//   answer ok
//   status 1 "Adding a new Deposit."
//   close 1
#pragma once

#include <ostream>

#include "platform/ui/model.h"

namespace ui {

class Transcript : public Observer {
 public:
  // Writes to the stream while attached; attaches itself and detaches when destroyed.
  explicit Transcript(std::ostream& out);
  ~Transcript() override;
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

  void WindowOpened(const Window& window) override;
  void WindowClosed(short window) override;
  void FieldShown(const Window& window, const Field& field) override;
  void FocusChanged(short window, short field) override;
  void MessageShown(const Message& message) override;
  void MessageAnswered(const Message& message) override;
  void WaitChanged(bool waiting, const std::string& text) override;
  void Beeped() override;
  void InputTaken(const InputEvent& event) override;

 private:
  std::ostream& out_;
};

// A text in double quotes with \" \\ \n \t \r escaped, as scripts write it.
std::string QuoteText(const std::string& text);

}  // namespace ui
