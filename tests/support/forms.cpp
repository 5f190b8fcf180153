/*
 * Gives the window model a small application to run: a receipt entry window with a pick list, a
 * question answered by single keys, a message chosen by the test and a wait notice. Install must
 * come first, as it registers the screen folder and makes Command the handler; BuildMenus offers
 * the same command numbers in the menu and tool bar. Command 1 opens the entry window and returns,
 * after which Entry answers the window's messages. The pick list and the question instead read
 * their own windows until the user has answered, then close them.
 */
#include "tests/support/forms.h"

#include <cstring>
#include <memory>

#include "platform/ui/menu.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

namespace testforms {

// Read when command 3 runs, so a test sets it beforehand. Nonzero flags send it through
// AfxMessageBox, zero flags through xw_wr_message with its type.
NextMessage next_message;

namespace {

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

// Walks the field numbers from kCode to kDone; a number whose definition cannot be read is passed
// over.
bool AnyChanged(short window) {
  for (short f = kCode; f <= kDone; ++f) {
    xw_field_def def{};
    if (xw_get_field_def(window, f, &def) == XW_OK && def.changed) return true;
  }
  return false;
}

// The pick list: a modal read of FORMS/LIST, opened on its first line; answers the chosen
// line's code, or nothing when the list is cancelled.
std::string PickCode() {
  const short list = xw_display_panel(0, "FORMS", "LIST", 1, nullptr, nullptr);
  for (const char* line : {"C100   Acme Supply", "C200   Brick Works", "C300   Cedar Homes", "C400   Dunmore Paving"}) {
    xw_list_item item{};
    std::strncpy(item.text, line, XW_LIST_TEXT_LEN);
    xw_ins_list(list, 1, 0, &item);
  }
  x_value_def first{};
  first.number = 1;
  xw_put_field(list, 1, &first);
  short key = 0;
  const short how = xw_rd_panel(list, &key);
  std::string code;
  // Any way out other than OK leaves the code empty, which the caller takes as cancelled. The code
  // is the first four characters of the line: "C200   Brick Works" gives C200. It is read before
  // the list window is closed.
  if (how == XW_READ_BUTTON && key == kOk) code = Text(list, 1).substr(0, 4);
  xw_cls_window(list);
  return code;
}

// Answers 0 where it has dealt with the message itself or refuses it, and 1 where it lets it pass.
short Entry(short window, short message, short field, short type, short id, long, long) {
  switch (message) {
    case XW_MSG_BUILT:
      Put(window, kNote, "New receipt");
      return 1;
    case XW_MSG_CLOSE_REQUEST:
      // An unchanged window closes without a question. Otherwise just Yes closes it, and any other
      // answer keeps the entries.
      if (!AnyChanged(window) ||
          xw_wr_message(window, XW_MSG_YES_NO_DEFAULT_NO, "Cancel the changes?", 0) == XW_ANSWER_YES)
        xw_cls_window(window);
      return 0;
    case XW_MSG_BUTTON:
      // Cancel takes the same path as closing the window, so changes are asked about either way.
      if (id == kCancel) return Entry(window, XW_MSG_CLOSE_REQUEST, field, XW_EVENT_CLOSE, 0, 0, 0);
      if (id == kList) {
        const std::string code = PickCode();
        if (!code.empty()) {
          Put(window, kCode, code);
          xw_field_def def{};
          xw_get_field_def(window, kCode, &def);
          // AnyChanged looks at this flag, so a picked code counts as a change and Cancel asks
          // first. The definition is read beforehand so that its other settings are written back
          // as they were.
          def.changed = 1;
          xw_chg_field(window, kCode, &def);
        }
        return 0;
      }
      // OK is not acted on here; saving hangs on the field event of type XW_EVENT_BUTTON below.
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
          // Zero is accepted; just amounts below it hold the user in the field.
          if (v.number < 0) {
            xw_wr_message(window, XW_MSG_WARNING, "The amount cannot be negative.", 0);
            return 0;
          }
        }
        return 1;
      }
      if (type == XW_EVENT_BUTTON && id == kOk) {
        // A nonzero answer is the number of the field that failed: it becomes the active one and
        // nothing is saved.
        if (const short failing = xw_edit_panel(window)) {
          xw_set_active_field(window, failing);
          return 0;
        }
        const std::string question = "Save the receipt from " + Text(window, kName) + "?";
        // No leaves the window open with its entries. After Yes it is closed directly, not through
        // a close request, so the changed fields raise no second question.
        if (xw_wr_message(window, XW_MSG_YES_NO, question.c_str(), 0) == XW_ANSWER_YES) {
          Put(window, kNote, "Saved " + Text(window, kCode));
          xw_wr_message(window, XW_MSG_INFORMATION, "The receipt is saved.", 0);
          xw_cls_window(window);
        }
        return 0;
      }
      return 1;
    default:
      return 1;
  }
}

// The future-period question answered by single keys (y, n, d) or its buttons; Escape stops,
// any other key beeps.
void FuturePeriod() {
  enum : short { kNo = 1, kYes = 3, kDontAsk = 4 };
  const short w = xw_display_panel(0, "GLWARN", "FUTGLM", 2, nullptr, nullptr);
  Put(w, 1, "Posting to future General Ledger accounting period.");
  std::string answer;
  while (answer.empty()) {
    short value = 0;
    const short how = xw_rd_key(w, &value);
    // Setting bit 0x20 turns a capital into its small letter: Y, 0x59, becomes y, 0x79. Anything
    // but a character gives 0, which matches none of the letters.
    const char c = how == XW_READ_CHAR ? static_cast<char>(value | 0x20) : 0;
    const short button = how == XW_READ_BUTTON ? value : 0;
    if (c == 'y' || button == kYes) answer = "continue";
    else if (c == 'n' || button == kNo || how == XW_READ_ESCAPE) answer = "stop";
    else if (c == 'd' || button == kDontAsk) answer = "continue and do not ask again";
    else xw_beep();
  }
  xw_cls_window(w);
  xw_wr_message(0, XW_MSG_INFORMATION, ("The answer was: " + answer + ".").c_str(), 0);
}

}  // namespace

void Install() {
  ui::AddScreenFolder(TEST_FORMS_SCREENS);
  ui::SetCommandHandler(Command);
}

bool Command(short command) {
  switch (command) {
    case 1: return xw_display_panel(0, "FORMS", "ENTRY", 1, Entry, nullptr) != 0;
    case 2: FuturePeriod(); return true;
    case 3:
      // The help number 713 is passed just when the flags include MB_HELP.
      if (next_message.flags) AfxMessageBox(next_message.text.c_str(), next_message.flags, next_message.flags & MB_HELP ? 713u : 0u);
      else xw_wr_message(0, next_message.type, next_message.text.c_str(), 0);
      return true;
    case 4:
      // The message is shown between start and stop, so it has to work while the wait notice is
      // up.
      xw_start_wait("Posting entries");
      xw_wr_message(0, XW_MSG_INFORMATION, "Posted.", 0);
      xw_stop_wait();
      return true;
    default: return false;
  }
}

void BuildMenus() {
  qvMenu& bar = xw_main_menu();
  bar.Clear();
  auto file = std::make_unique<qvMenu>();
  // The ids 1210, 1999 and 9 have no case in Command, which answers false for them.
  file->AppendItem(1210, "&Print...\tCtrl+P");
  file->AppendSeparator();
  file->AppendItem(1999, "E&xit");
  bar.AppendPopup("&File", std::move(file));
  auto tasks = std::make_unique<qvMenu>();
  tasks->AppendItem(1, "Enter &Receipts...");
  tasks->AppendItem(2, "&Future Period Question...");
  auto more = std::make_unique<qvMenu>();
  more->AppendItem(3, "&Message");
  more->AppendItem(4, "&Post Entries...");
  tasks->AppendSeparator();
  tasks->AppendPopup("&More", std::move(more));
  tasks->AppendItem(9, "&Close Year...");
  // Done before the move below, which hands the menu to the bar and leaves this pointer empty.
  tasks->EnableCommand(9, false);
  bar.AppendPopup("&Tasks", std::move(tasks));
  qvToolBar& tools = xw_tool_bar();
  tools.Clear();
  auto entries = std::make_unique<qvMenu>();
  entries->AppendItem(1, "&Standard...");
  entries->AppendItem(2, "&Quick...");
  tools.InsertSplitButton(-1, 1, "My Receipt Entry", 0, std::move(entries));
  tools.InsertSeparator(-1);
  tools.InsertButton(-1, 4, "Post", 0);
  // Drawn last, once both bars are complete; clearing them at the start lets the function run
  // again without doubling the items.
  xw_draw_menu_bar();
}

}  // namespace testforms
