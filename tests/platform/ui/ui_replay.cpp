// ui_replay: replays a macro file against the test panels and writes the transcript.
//
//   ui_replay [--screens DIR]... [--transcript FILE] [--background] MACRO
//
// Command 1 opens the entry form TEST/FIELDS; command 2 asks the future-period warning
// GLWARN/FUTGLM with a key read. Exit status 0 when the macro ran to its end, 1 when it failed.
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/base/fatal.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/transcript.h"
#include "platform/ui/window.h"

namespace {

enum : short { kCode = 1, kName = 2, kAmount = 3, kNote = 7 };
enum : short { kCancel = 1, kOk = 3, kList = 5 };

std::string Text(short window, short field) {
  x_value_def v{};
  xw_get_field(window, field, &v);
  return v.alpha;
}

void Put(short window, short field, const std::string& text) {
  x_value_def v{};
  x_set_alpha(v, text);
  xw_put_field(window, field, &v);
  xw_wr_fields(window, field, field);
}

bool AnyChanged(short window) {
  for (short f = 1; f <= 9; ++f) {
    xw_field_def def{};
    if (xw_get_field_def(window, f, &def) == XW_OK && def.changed) return true;
  }
  return false;
}

// The pick list of codes: a modal read of TEST/LIST; answers the chosen line's code.
std::string PickCode() {
  const short list = xw_display_panel(0, "TEST", "LIST", 1, nullptr, nullptr);
  for (const char* line : {"C100  Acme Supply", "C200  Brick Works", "C300  Cedar Homes"}) {
    xw_list_item item{};
    std::strncpy(item.text, line, XW_LIST_TEXT_LEN);
    xw_ins_list(list, 1, 0, &item);
  }
  short key = 0;
  const short how = xw_rd_panel(list, &key);
  std::string code;
  if (how == XW_READ_BUTTON && key == kOk) {
    x_value_def v{};
    xw_get_field(list, 1, &v);
    code = std::string(v.alpha).substr(0, 4);
  }
  xw_cls_window(list);
  return code;
}

short EntryForm(short window, short message, short field, short type, short id, long, long) {
  switch (message) {
    case XW_MSG_BUILT:
      Put(window, kNote, "New entry");
      return 1;
    case XW_MSG_CLOSE_REQUEST:
      if (!AnyChanged(window) || xw_wr_message(window, XW_MSG_YES_NO_DEFAULT_NO, "Cancel changes?", 0) == XW_ANSWER_YES)
        xw_cls_window(window);
      return 0;
    case XW_MSG_BUTTON:
      if (id == kCancel) return EntryForm(window, XW_MSG_CLOSE_REQUEST, field, XW_EVENT_CLOSE, 0, 0, 0);
      if (id == kList && field == kCode) {
        const std::string code = PickCode();
        if (!code.empty()) {
          Put(window, kCode, code);
          xw_field_def def{};
          xw_get_field_def(window, kCode, &def);
          def.changed = 1;
          xw_chg_field(window, kCode, &def);
        }
        return 0;
      }
      return 1;
    case XW_MSG_FIELD_EVENT:
      if (type == XW_EVENT_KEY || type == XW_EVENT_EXIT) {
        if (field == kCode && Text(window, kCode).empty()) {
          xw_wr_message(window, XW_MSG_STATUS, "Required entry.", 0);
          return 0;
        }
        if (field == kAmount) {
          x_value_def v{};
          xw_get_field(window, kAmount, &v);
          if (v.number < 0) {
            xw_wr_message(window, XW_MSG_WARNING, "The amount cannot be negative.", 0);
            return 0;
          }
        }
        return 1;
      }
      if (type == XW_EVENT_BUTTON && id == kOk) {
        if (const short failing = xw_edit_panel(window)) {
          xw_set_active_field(window, failing);
          return 0;
        }
        const std::string question = "Save the entry for " + Text(window, kName) + "?";
        if (xw_wr_message(window, XW_MSG_YES_NO, question.c_str(), 0) == XW_ANSWER_YES) {
          Put(window, kNote, "Saved " + Text(window, kCode));
          xw_wr_message(window, XW_MSG_INFORMATION, "The entry is saved.", 0);
          xw_cls_window(window);
        }
        return 0;
      }
      return 1;
    default:
      return 1;
  }
}

void FuturePeriodWarning() {
  const short w = xw_display_panel(0, "GLWARN", "FUTGLM", 2, nullptr, nullptr);
  Put(w, 1, "Posting to future General Ledger accounting period.");
  std::string answer;
  while (answer.empty()) {
    short value = 0;
    const short how = xw_rd_key(w, &value);
    const char c = how == XW_READ_CHAR ? static_cast<char>(value | 0x20) : 0;
    if (c == 'y' || (how == XW_READ_BUTTON && value == 3)) answer = "continue";
    else if (c == 'n' || (how == XW_READ_BUTTON && value == 1)) answer = "stop";
    else if (c == 'd' || (how == XW_READ_BUTTON && value == 4)) answer = "continue and do not ask again";
  }
  xw_cls_window(w);
  const std::string text = "The answer was: " + answer + ".";
  xw_wr_message(0, XW_MSG_INFORMATION, text.c_str(), 0);
}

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
    ui::SetCommandHandler([](short command) {
      if (command == 1) return xw_display_panel(0, "TEST", "FIELDS", 1, EntryForm, nullptr) != 0;
      if (command == 2) {
        FuturePeriodWarning();
        return true;
      }
      return false;
    });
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
