// A dialog of the tests on the date-range resource (152: a radio group and two dates), and the
// replay of a script whose command 1 runs the program under test.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"

namespace testsupport {

class RangeDialog : public qvDialog {
 public:
  // reshow: a date the cursor leaves is shown again in the date's form.
  explicit RangeDialog(bool reshow = false) : qvDialog(152, 0), reshow_(reshow) { SetHelpId(50); }
  int kind = 0;
  qvDate from, to;
  std::vector<short> left;  // the edits the cursor left

 protected:
  int OnInitDialog() override {
    for (qvEdit* e : {&from_edit_, &to_edit_}) e->SetFormatter(std::make_unique<qvDateEditFormatter>(0));
    from_edit_.Attach(*this, 1025);
    to_edit_.Attach(*this, 1026);
    SetControlHelpId(1025, (50u << 16) + 2);
    return qvDialog::OnInitDialog();
  }
  void DoDataExchange(qvDataExchange& dx) override {
    DDX_Radio(dx, 1023, kind);
    DDX_DataText(dx, 1025, from);
    DDV_EditFormatter(dx, 1025, from_edit_);
    DDX_DataText(dx, 1026, to);
    DDV_EditFormatter(dx, 1026, to_edit_);
  }
  void OnKillFocus(short id) override {
    left.push_back(id);
    if (reshow_ && UpdateData(true)) UpdateData(false);
  }

 private:
  bool reshow_;
  qvEdit from_edit_, to_edit_;
};

// Replays the script; its "command 1" runs the program. An action refused or an assertion failed
// throws ui::input_error.
inline void PlayOnCommand(std::function<void()> program, std::string_view text) {
  ui::SetCommandHandler([program = std::move(program)](short) {
    program();
    return true;
  });
  ui::Script script("test", text);
  ui::SetInput(&script);
  struct Detach {
    ~Detach() { ui::SetInput(nullptr); }
  } detach;
  ui::Run();
}

}  // namespace testsupport
