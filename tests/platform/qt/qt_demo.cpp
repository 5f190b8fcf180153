// qt_demo: the test panels in the main window, to look at.
//
//   qt_demo [COMMAND]...
//
// Opens the main window and carries out the commands in order at start-up: 1 the receipt
// entry, 2 a question answered by single keys, 3 a message box, 4 a wait with a message.
// Without a display it says how to run it.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/base/fatal.h"
#include "platform/qt/run.h"
#include "platform/ui/model.h"
#include "tests/support/forms.h"

int main(int argc, char** argv) {
  if (!qt_display_available()) {
    std::cerr << "qt_demo: no display; run it on a desktop, or under xvfb-run\n";
    return 2;
  }
  std::vector<short> commands;
  for (int i = 1; i < argc; ++i) commands.push_back(static_cast<short>(std::atoi(argv[i])));
  try {
    testforms::Install();
    ui::SetApplicationTitle("Accounts Receivable");
    testforms::next_message = {XW_MSG_YES_NO_DEFAULT_NO, "Post the 12 entries of batch B-0042 now?", 0};
    const int status = qt_run_interactive(argc, argv, [&](ui::InputSource& input) {
      ui::SetInput(&input);
      testforms::BuildMenus();
      ui::SetFrame({true, "Accounts Receivable - Sample Construction Co.", "", ""});
      for (short command : commands) testforms::Command(command);
      ui::Run();
      ui::SetInput(nullptr);
      return 0;
    });
    ui::Reset();
    return status;
  } catch (const x_fatal_error& e) {
    std::cerr << "qt_demo: " << e.what() << "\n";
    return 1;
  }
}
