// ui_replay: replays a macro file against the test program (tests/support/forms.h) and writes
// the transcript.
//
//   ui_replay [--screens DIR]... [--transcript FILE] [--background] MACRO
//
// Exit status 0 when the macro ran to its end, 1 when it failed.
#include <fstream>
#include <iostream>
#include <string>

#include "platform/base/fatal.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/transcript.h"
#include "tests/support/forms.h"

namespace {

int Usage() {
  std::cerr << "usage: ui_replay [--screens DIR]... [--transcript FILE] [--background] MACRO\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string macro, transcript_path;
  bool background = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--screens" && i + 1 < argc) ui::AddScreenFolder(argv[++i]);
    else if (arg == "--transcript" && i + 1 < argc) transcript_path = argv[++i];
    else if (arg == "--background") background = true;
    else if (macro.empty() && arg.rfind("--", 0) != 0) macro = arg;
    else return Usage();
  }
  if (macro.empty()) return Usage();

  std::ofstream file;
  if (!transcript_path.empty()) {
    file.open(transcript_path);
    if (!file) {
      std::cerr << "ui_replay: cannot write " << transcript_path << "\n";
      return 2;
    }
  }
  std::ostream& out = transcript_path.empty() ? std::cout : file;
  try {
    ui::Transcript transcript(out);
    ui::SetBackground(background);
    testforms::Install();
    ui::Script script = ui::Script::FromFile(macro);
    ui::SetInput(&script);
    ui::Run();
    ui::SetInput(nullptr);
    ui::Reset();
    return 0;
  } catch (const x_fatal_error& e) {
    out.flush();
    std::cerr << "ui_replay: " << e.what() << "\n";
    return 1;
  }
}
