/*
 * Runs the editing window for the records of one record type: a key panel that picks the record by
 * its key, and beside it one page panel at a time with more of its fields. The data file's record
 * buffer stands between the file and the panels; values move by field name, from the buffer to the
 * panels after a read and back before a write or a change of page. Messages of both panels arrive
 * in SetupProc, which hands them to HandleMessage and from there to the field, button and close
 * handling. A State tells whether a record is shown and whether it is locked, so a change of state
 * and the taking or releasing of the lock have to go together. The program takes part through
 * callbacks that get the shared info structure, and several of them can refuse a step by answering
 * 0.
 */
#include "platform/ui/record_setup.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <memory>
#include <set>
#include <vector>

#include "platform/base/fatal.h"
#include "platform/io/io.h"
#include "platform/text/rcstring.h"
#include "platform/ui/desktop.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

// Empty: no record is in hand. Shown: a record read from the file, not locked. New: a key that is
// not on file, so there is nothing to lock. Changed: a record of the file whose lock this window
// holds; Release relies on this being the only state with a lock.
enum class State { Empty, Shown, New, Changed };

// On the key panel of a window that is not fixed, this field chooses the record and is not edited
// as part of it; Changing, Lookup and OnFieldEvent all test for it first.
constexpr short kKeyField = 1;
constexpr short kUndo = 1;
constexpr short kSave = 3;
constexpr short kList = 5;
constexpr short kInfoFieldsPerPage = 10;

// One object per window, handed as window data to the key panel and to each page panel. A
// unique_ptr holds it until the key panel stands; after that EndSetup or SetupProc frees it.
struct Setup {
  x_setup_def def{};
  x_setup_info info{};
  State state = State::Empty;
  // False for x_setup_record, whose caller keeps the file: EndSetup then leaves it open.
  bool owns_file = true;
  bool fixed = false;       // a record window: one record, never another read
  // Set after a committed write; it decides which message the owner window gets at the end.
  bool saved = false;
  short owner = 0;
  bool closing = false;     // the window is ending
  bool ended = false;       // it has ended: freed once no call of it runs any more
  int busy = 0;             // calls of its panels' procedure running
  bool switching = false;   // a page panel is being replaced
  std::string library;
  std::string key_name;     // the record field of key field 1
  short named_pages = 0;
  // An empty name means that the page is not offered: ShowPage refuses it.
  std::vector<std::string> page_names;          // page 1 first
  std::vector<std::vector<short>> info_fields;  // record fields of each information page
};

// Debug builds check every change of state against the table at the top of the header.
void Move(Setup& s, State to) {
#ifndef NDEBUG
  const State from = s.state;
  // Changed can be reached from Shown alone, because the lock is taken on that way; Empty can be
  // reached from every state.
  const bool allowed = to == State::Empty || (from == State::Shown && to == State::Changed) ||
                       ((from == State::Empty || from == State::Shown || from == State::Changed || from == State::New) &&
                        (to == State::Shown || to == State::New));
  assert(allowed);
#endif
  s.state = to;
  // Callbacks learn from new_record whether the record is new, so it is kept in step with the
  // state here.
  s.info.new_record = to == State::New ? 1 : 0;
}

// A callback that is not set counts as 1, that is, as consent.
short Call(Setup& s, x_setup_slot slot) {
  const x_setup_callback callback = s.def.callbacks[slot];
  return callback ? callback(&s.info) : 1;
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The answer 0 stands for no such field; BoundFields leaves those panel fields out.
short RecordField(const Setup& s, const char* name) {
  return name && *name ? xio_num(s.info.file, 2, s.info.record_type, name) : 0;
}

// The panel's fields that show a record field: (panel field, record field). Taken before any
// value moves, since putting values changes the panel's fields.
std::vector<std::pair<short, short>> BoundFields(const Setup& s, short panel) {
  std::vector<std::pair<short, short>> bound;
  if (const ui::Window* w = ui::FindWindow(panel))
    for (const auto& [number, field] : w->fields)
      if (const short n = RecordField(s, field.def.name)) bound.emplace_back(number, n);
  return bound;
}

// Record <-> panel, field by name.
void RecordToPanel(Setup& s, short panel) {
  for (const auto& [number, n] : BoundFields(s, panel)) {
    xw_field_def def{};
    xw_get_field_def(panel, number, &def);
    if (def.type == XW_TEXT) {
      std::string text;
      xio_get_text(s.info.file, s.info.record_type, n, &text);
      xw_put_text(panel, number, text);
    } else {
      x_value_def value{};
      xio_get_field(s.info.file, s.info.record_type, n, &value);
      xw_put_field(panel, number, &value);
    }
    // The definition is read again after the value was put, so that writing it back does not bring
    // back an older one. Clearing the changed mark makes a loaded value differ from one the user
    // typed.
    xw_get_field_def(panel, number, &def);
    def.changed = 0;
    xw_chg_field(panel, number, &def);
  }
  xw_wr_fields(panel, 1, 999);
}

void PanelToRecord(Setup& s, short panel) {
  for (const auto& [number, n] : BoundFields(s, panel)) {
    xw_field_def def{};
    xw_get_field_def(panel, number, &def);
    if (def.type == XW_TEXT) {
      std::string text;
      xw_get_text(panel, number, &text);
      xio_put_text(s.info.file, s.info.record_type, n, text);
    } else {
      x_value_def value{};
      xw_get_field(panel, number, &value);
      xio_put_field(s.info.file, s.info.record_type, n, &value);
    }
  }
}

// The page comes second, so a record field shown on both panels gets the page's value. Pages shown
// earlier need nothing here: ShowPage took their values when it closed them.
void TakePanels(Setup& s) {
  PanelToRecord(s, s.info.key_panel);
  if (s.info.page_panel) PanelToRecord(s, s.info.page_panel);
}

void ShowRecord(Setup& s) {
  RecordToPanel(s, s.info.key_panel);
  if (s.info.page_panel) RecordToPanel(s, s.info.page_panel);
}

void Refresh(Setup& s) {
  // With no event panel noted yet, the key panel's active field is taken.
  s.info.current_field = xw_active_field(s.info.event_panel ? s.info.event_panel : s.info.key_panel);
  Call(s, X_SETUP_PAGE_REFRESH);
}

// Answers 0 so that a caller can show the error and refuse in one return statement.
short Stop(Setup& s, const std::string& text) {
  xw_wr_message(s.info.key_panel, XW_MSG_STOP, text.c_str(), 0);
  return 0;
}

// Releases the lock of a changed record: its changes are dropped.
void Release(Setup& s) {
  // The state is not altered here. Clear and Present set the next one, and must do so after this
  // call, which needs the old state to know of the lock.
  if (s.state == State::Changed) xio_unlock_record(s.info.file, s.info.record_type);
}

// The key panel's key as typed.
std::string TypedKey(const Setup& s) {
  x_value_def value{};
  xw_get_field(s.info.key_panel, kKeyField, &value);
  return value.alpha;
}

// A record just read into the buffer (found) or a new one with that key.
void Present(Setup& s, bool found) {
  // The order matters: the read callback runs after new_record is set and before the panels are
  // filled, so what it puts into the record buffer is shown. The page callback runs last and finds
  // the values in place.
  Move(s, found ? State::Shown : State::New);
  s.info.page = 0;
  Call(s, X_SETUP_RECORD_READ);
  ShowRecord(s);
  if (s.info.page_panel) Call(s, X_SETUP_PAGE_SHOWN);
}

// Clears the window for the next key.
void Clear(Setup& s) {
  // Release has to come before Move: once the state is Empty it would do nothing and the record
  // would stay locked.
  Release(s);
  Move(s, State::Empty);
  xio_clr_record(s.info.file, s.info.record_type);
  for (short panel : {s.info.key_panel, s.info.page_panel}) {
    if (!panel) continue;
    xw_init_fields(panel, 1, 999);
    xw_wr_fields(panel, 1, 999);
  }
  xw_set_active_window(s.info.key_panel);
  xw_set_active_field(s.info.key_panel, kKeyField);
}

// Makes the record with this key the current one. A key on file ends in Shown and an unknown key
// in New; an empty key, or a read error after its message, clears the window.
void Load(Setup& s, const std::string& key) {
  Release(s);
  if (key.empty()) {
    Clear(s);
    return;
  }
  const short file = s.info.file, type = s.info.record_type;
  const short key_field = RecordField(s, s.key_name.c_str());
  xio_clr_record(file, type);
  x_value_def value{};
  x_set_alpha(value, key);
  xio_put_field(file, type, key_field, &value);
  const short status = xio_rd_record(file, type, 0, 0);
  if (status != XIO_OK && status != XIO_NO_RECORD) {
    Stop(s, xio_io_error(file, status));
    Clear(s);
    return;
  }
  if (status == XIO_NO_RECORD) {
    // The key is put in once more after the initialisation, so that the new record carries it
    // whatever the initialisation sets.
    xio_init_record(file, type);
    xio_put_field(file, type, key_field, &value);
  }
  Present(s, status == XIO_OK);
}

// Previous (-1) or next (1) record by the key, from the record shown.
void Step(Setup& s, int step) {
  const short file = s.info.file, type = s.info.record_type;
  // In an empty window the text in the key field is not used: next then starts at the first
  // record.
  const std::string key = s.state == State::Empty ? std::string() : TypedKey(s);
  Release(s);
  xio_clr_record(file, type);
  x_value_def value{};
  x_set_alpha(value, key);
  xio_put_field(file, type, RecordField(s, s.key_name.c_str()), &value);
  short status;
  if (step > 0) {
    status = key.empty() ? xio_rd_first(file, type, 0, 0) : xio_rd_gt(file, type, 0, 0);
  } else {
    // The read finds the key itself or the first one above it, and the previous read steps back
    // from there. With A, C and E on file, C shown leads to C and then A; a new key D leads to E
    // and then C. XIO_END is let through because a new key above them all still has a record
    // before it.
    status = xio_rd_ge(file, type, 0, 0);
    if (status == XIO_OK || status == XIO_END) status = xio_rd_previous(file, type, 0, 0);
  }
  if (status != XIO_OK) {
    // The reads may have altered the buffer, so what was shown has to be built up again from its
    // key.
    if (s.state == State::Empty) Clear(s);
    else Load(s, key);  // stays on the record shown
    xw_beep();
    return;
  }
  Present(s, true);
}

// The change of a field (108): the record shown is locked first.
short Changing(Setup& s, short panel, short field) {
  // Answers 1 to let the change happen and 0 to refuse it. Typing in the key field chooses another
  // record and changes nothing in this one, so it needs neither a record nor a lock.
  if (panel == s.info.key_panel && field == kKeyField && !s.fixed) return 1;
  if (s.state == State::Empty) {
    xw_wr_message(panel, XW_MSG_STATUS, "Enter the key of a record first.", 0);
    return 0;
  }
  // Only the first change takes the lock; later ones find the state Changed. A New record goes
  // straight on to the callback.
  if (s.state == State::Shown) {
    const short status = xio_lock_record(s.info.file, s.info.record_type);
    if (status == XIO_LOCKED) return Stop(s, "This record is being changed by another user.");
    if (status != XIO_OK) return Stop(s, xio_io_error(s.info.file, status));
    Move(s, State::Changed);
  }
  Call(s, X_SETUP_FIELD_CHANGED);
  return 1;
}

// Runs a write or a delete with its after-callback in one transaction.
template <class Body>
bool InTransaction(Setup& s, Body body, x_setup_slot after) {
  // True only when the body, the after-callback and the commit all succeeded. On false the state
  // is left alone, so a Changed record still counts as locked and the user can try again.
  short status = xio_start_transaction();
  if (status != XIO_OK) {
    Stop(s, xio_io_error(s.info.file, status));
    return false;
  }
  status = body();
  if (status != XIO_OK) {
    // The error text is fetched before the rollback, so that it tells of the failed write and not
    // of a later call.
    const std::string error = xio_io_error(s.info.file, status);
    xio_rollback_transaction();
    Stop(s, error);
    return false;
  }
  // A refusal by the callback undoes the write as well. No message is shown for it here.
  if (Call(s, after) == 0) {
    xio_rollback_transaction();
    return false;
  }
  status = xio_commit_transaction();
  if (status != XIO_OK) {
    Stop(s, xio_io_error(s.info.file, status));
    return false;
  }
  return true;
}

void EndSetup(Setup* s);

void Save(Setup& s) {
  if (s.state == State::Empty) {
    xw_wr_message(s.info.key_panel, XW_MSG_STATUS, "Enter the key of a record first.", 0);
    return;
  }
  // Without a change there is nothing to write and no lock: a record window just ends with saved
  // still false, the other kind makes room for the next key.
  if (s.state == State::Shown) {  // nothing changed
    if (s.fixed) EndSetup(&s);
    else Clear(s);
    return;
  }
  // The panels go into the buffer before the callback is asked, so it checks what was typed, and
  // what it alters in the buffer is written too.
  TakePanels(s);
  if (Call(s, X_SETUP_BEFORE_WRITE) == 0) return;
  const short file = s.info.file, type = s.info.record_type;
  // A New record is added, a Changed one replaces the record locked earlier.
  const bool added = s.state == State::New;
  if (!InTransaction(
          s, [&] { return added ? xio_wr_record(file, type) : xio_rep_record(file, type); }, X_SETUP_AFTER_WRITE))
    return;
  s.saved = true;
  // With the state still Changed, the Release in Clear or EndSetup would unlock a second time.
  if (s.state == State::Changed) s.state = State::Shown;  // the write released the lock
  if (s.fixed) {
    EndSetup(&s);
    return;
  }
  Clear(s);
}

void Delete(Setup& s) {
  // Empty and New have nothing on file to delete, and a record window does not delete its record.
  if (s.fixed || (s.state != State::Shown && s.state != State::Changed)) {
    xw_wr_message(s.info.key_panel, XW_MSG_STATUS, "There is no record to delete.", 0);
    return;
  }
  if (xw_wr_message(s.info.key_panel, XW_MSG_YES_NO, "Delete this record?", 0) != XW_ANSWER_YES) return;
  if (Call(s, X_SETUP_BEFORE_DELETE) == 0) return;
  const short file = s.info.file, type = s.info.record_type;
  // A record that is only shown has no lock yet, while a Changed one was locked at its first
  // change.
  if (s.state == State::Shown) {
    const short status = xio_lock_record(file, type);
    if (status == XIO_LOCKED) {
      Stop(s, "This record is being changed by another user.");
      return;
    }
    if (status != XIO_OK) {
      Stop(s, xio_io_error(file, status));
      return;
    }
    // Should the delete fail or be refused, the state stays Changed, and the next Clear, Load or
    // EndSetup gives the lock back.
    Move(s, State::Changed);
  }
  if (!InTransaction(s, [&] { return xio_del_record(file, type); }, X_SETUP_AFTER_DELETE)) return;
  s.state = State::Shown;  // the record and its lock are gone
  Clear(s);
  Refresh(s);
}

void Undo(Setup& s) {
  // A record window reads its one record again when it was changed; a new record stays as typed,
  // since there is nothing on file to go back to.
  if (s.fixed) {
    if (s.state == State::Changed) {
      Release(s);
      xio_rd_record(s.info.file, s.info.record_type, 0, 0);
      Present(s, true);
    }
    return;
  }
  if (s.state == State::Empty || s.state == State::New) Clear(s);
  else Load(s, TypedKey(s));
}

void Lookup(Setup& s, short panel) {
  s.info.field = xw_active_field(panel);
  // Emptied first, so that the answer of an earlier lookup cannot be taken for this one. The
  // callback fills these and leaves the chosen record in its buffer, from which the value is read
  // below.
  s.info.chosen_file = s.info.chosen_record_type = 0;
  s.info.chosen_field.clear();
  if (Call(s, X_SETUP_LOOKUP) != X_SETUP_CHOSEN) return;
  const short n = xio_num(s.info.chosen_file, 2, s.info.chosen_record_type, s.info.chosen_field);
  x_value_def value{};
  if (n == 0 || xio_get_field(s.info.chosen_file, s.info.chosen_record_type, n, &value) != XIO_OK) return;
  const short field = s.info.field;
  // A value chosen for the key field loads that record at once, as if the key had been typed and
  // the field left.
  if (panel == s.info.key_panel && field == kKeyField && !s.fixed) {
    xw_put_field(panel, field, &value);
    xw_wr_fields(panel, field, field);
    Load(s, value.alpha);
    return;
  }
  // A chosen value has to pass the same gate as a typed one: a record must be in hand, it gets
  // locked, and the callback hears of the change. Only then is it put in and marked as changed.
  if (Changing(s, panel, field) == 0) return;
  xw_put_field(panel, field, &value);
  xw_field_def def{};
  xw_get_field_def(panel, field, &def);
  def.changed = 1;
  xw_chg_field(panel, field, &def);
  xw_wr_fields(panel, field, field);
}

// Save pressed outside the page: the page's field in hand is checked as if it were left, so that
// nothing typed there is written unchecked. A refusal puts the cursor back into it.
bool PageFieldInHandAccepted(Setup& s, short panel) {
  const short page = s.info.page_panel;
  const short field = page ? xw_active_field(page) : 0;
  // There is nothing to check when Save came from the page itself, when no page field is active or
  // when no record is in hand.
  if (panel == page || field == 0 || s.state == State::Empty) return true;
  // The callback must see the event as one of the page, while the caller goes on with its own. So
  // the whole structure is saved and put back, and what the callback writes into it is dropped.
  const x_setup_info event = s.info;
  s.info.event_panel = page;
  s.info.page = s.info.page_shown;
  s.info.field = field;
  s.info.button = 0;
  const short answer = Call(s, X_SETUP_FIELD_CHECK);
  s.info = event;
  if (answer != 0) return true;
  xw_set_active_window(page);
  xw_set_active_field(page, field);
  return false;
}

short OnButton(Setup& s, short panel, short button) {
  s.info.button = button;
  s.info.key = 0;
  switch (button) {
    case kList:
      Lookup(s, panel);
      break;
    case kUndo:
      // The callback hears of the button through info.button, but its answer does not stop the
      // undo.
      Call(s, X_SETUP_FIELD_CHECK);
      Undo(s);
      break;
    case kSave:
      // Two checks in this order: the page's field in hand, then the field of the panel where the
      // button was pressed. Either can stop the save.
      if (PageFieldInHandAccepted(s, panel) && Call(s, X_SETUP_FIELD_CHECK) != 0) Save(s);
      break;
    case X_SETUP_NEW:
      Clear(s);
      break;
    case X_SETUP_DELETE:
      Delete(s);
      break;
    case X_SETUP_PREVIOUS:
    case X_SETUP_NEXT:
      if (!s.fixed) Step(s, button == X_SETUP_NEXT ? 1 : -1);
      break;
    default:
      // Buttons not handled above are the program's own: the callback gets the button's id in
      // info.button.
      Call(s, X_SETUP_FIELD_CHECK);
      break;
  }
  // Even when Save has ended the window, s still exists here, because SetupProc counts this call
  // in busy.
  s.info.button = 0;
  return 1;
}

// A field left or a key pressed in it.
short OnFieldEvent(Setup& s, short panel, short field, short type, short id) {
  s.info.key = type == XW_EVENT_KEY ? id : 0;
  s.info.button = 0;
  if (panel == s.info.key_panel && field == kKeyField && !s.fixed) {
    const std::string key = TypedKey(s);
    x_value_def shown{};
    const short key_field = RecordField(s, s.key_name.c_str());
    xio_get_field(s.info.file, s.info.record_type, key_field, &shown);
    // Leaving the key field with the same key must not load again, as that would drop changes and
    // lock. With ACME shown, ACME does nothing, BETA loads BETA, and an emptied field clears the
    // window through Load.
    if (s.state == State::Empty ? !key.empty() : key != shown.alpha) Load(s, key);
    return 1;
  }
  if (s.state == State::Empty) return 1;
  if (Call(s, X_SETUP_FIELD_CHECK) == 0) {
    // The refused field gets the cursor back, and the answer 0 reports the refusal.
    xw_set_active_field(panel, field);
    return 0;
  }
  return 1;
}

void PanelGone(Setup* s, short panel);

short HandleMessage(Setup* s, short window, short message, short field, short type, short id);

// The window is freed only when no call of it is running: a save or a close may end it midway.
short SetupProc(short window, short message, short field, short type, short id, long /*a5*/, long /*a6*/) {
  auto* s = static_cast<Setup*>(xw_get_data(window));
  if (!s) return 1;
  // Calls can nest, as closing a panel may bring a message here. A save in a record window runs at
  // busy 1; a nested call raises it to 2 and returns it to 1 without freeing anything. EndSetup
  // sets ended at busy 1, and the outer call, back at 0, deletes the object.
  ++s->busy;
  const short answer = HandleMessage(s, window, message, field, type, id);
  if (--s->busy == 0 && s->ended) delete s;
  return answer;
}

short HandleMessage(Setup* s, short window, short message, short field, short type, short id) {
  // Handled before the test below, since a panel that has gone must be forgotten even while the
  // window is closing.
  if (message == XW_MSG_DESTROYED) {
    PanelGone(s, window);
    return 1;
  }
  // While OpenWindow is still displaying the key panel, key_panel is 0, so no callback runs on a
  // half-built window.
  if (s->closing || s->switching || s->info.key_panel == 0) return 1;
  if (message == XW_MSG_CREATED || message == XW_MSG_BUILT || message == XW_MSG_CLOSING) return 1;
  s->info.event_panel = window;
  s->info.page = window == s->info.key_panel ? 0 : s->info.page_shown;
  s->info.field = field;
  s->info.message = message;
  s->info.type = type;
  s->info.id = id;
  Call(*s, X_SETUP_WINDOW_MESSAGE);
  // The callback may have closed the window; after that no event may be worked on.
  if (s->closing) return 1;
  switch (message) {
    case XW_MSG_FIELD_ENTERED:
      Refresh(*s);
      return 1;
    case XW_MSG_VALUE_CHANGING:
      return Changing(*s, window, field);
    case XW_MSG_FIELD_EVENT:
      if (type == XW_EVENT_CLOSE) {
        EndSetup(s);
        return 0;
      }
      if (type == XW_EVENT_BUTTON) return OnButton(*s, window, id);
      return OnFieldEvent(*s, window, field, type, id);
    default:
      return 1;
  }
}

xw_field_def InfoFieldDef(short file, short record_field, short number) {
  xio_fld_def f{};
  xio_get_fld_def(file, record_field, &f);
  xw_field_def def{};
  def.number = number;
  def.type = x_window_type_of(f.type);
  def.row = static_cast<short>(2 * number);
  def.column = 30;
  // The width on screen is kept between 4 and 40: length 60 gives 40, length 2 gives 4, and a
  // field without a length gets 12. The length below keeps the field's own value, so 60 characters
  // remain 60.
  def.width = static_cast<short>(std::clamp<int>(f.length > 0 ? f.length : 12, 4, 40));
  def.height = def.type == XW_CHOICE ? 4 : 1;
  def.length = f.length > 0 ? f.length : 0;
  def.decimals = f.decimals;
  def.format = f.format;
  def.label_row = def.row;
  def.label_column = 3;
  // The panel field takes the record field's name, through which BoundFields later ties the two
  // together.
  std::snprintf(def.name, sizeof def.name, "%s", f.name);
  // A long description is cut to the label's width.
  const std::string_view description(f.description);
  const size_t label_length = std::min(description.size(), sizeof def.label - 1);
  std::memcpy(def.label, description.data(), label_length);
  def.label[label_length] = '\0';
  return def;
}

short OpenInformationPage(Setup& s, short page) {
  // Information pages follow the named ones: with 2 named pages, page 4 is the list at index 1.
  const auto& fields = s.info_fields[static_cast<size_t>(page - s.named_pages - 1)];
  const short panel = xw_open_window(s.def.application, s.page_names[static_cast<size_t>(page - 1)].c_str(), 74,
                                     static_cast<short>(2 * fields.size() + 3), SetupProc, &s);
  short number = 0;
  for (short record_field : fields) {
    xw_field_def def = InfoFieldDef(s.info.file, record_field, ++number);
    xw_define_field(panel, &def);
    if (def.type == XW_CHOICE) {
      xio_fld_def f{};
      xio_get_fld_def(s.info.file, record_field, &f);
      for (short item = 1; item <= f.items; ++item) {
        char text[X_ALPHA_LEN + 1];
        xio_get_item_alpha(s.info.file, record_field, item, text, sizeof text);
        xw_ins_combo(panel, number, item, text);
      }
    }
  }
  return panel;
}

// Labels carry term codes ("<300I>"): the company's words replace them.
void ExpandLabels(short panel) {
  // The numbers are gathered first, so that the walk over the fields is finished before expanding
  // a text can alter them.
  std::vector<short> numbers;
  if (const ui::Window* w = ui::FindWindow(panel))
    for (const auto& [number, field] : w->fields) numbers.push_back(number);
  for (short number : numbers) wklExpandTextForField(panel, number, 0);
}

// The key panel carries the buttons for the whole window, a page only its own List button.
void DrawButtons(short panel, bool window_bar) {
  if (window_bar) {
    xw_draw_button(panel, kSave, "~Save", 0, 0, XW_BUTTON_DEFAULT);
    xw_draw_button(panel, kUndo, "~Undo", 0, 0, 0);
    xw_draw_button(panel, X_SETUP_NEW, "Ne~w", 0, 0, 0);
    xw_draw_button(panel, X_SETUP_DELETE, "~Delete", 0, 0, 0);
    xw_draw_button(panel, X_SETUP_PREVIOUS, "~Previous", 0, 0, 0);
    xw_draw_button(panel, X_SETUP_NEXT, "Ne~xt", 0, 0, 0);
  }
  xw_draw_button(panel, kList, "~List", 0, 0, 0);
}

bool ShowPage(Setup& s, short page) {
  if (page < 1 || page > static_cast<short>(s.page_names.size()) || s.page_names[static_cast<size_t>(page - 1)].empty())
    return false;
  // A page already shown is just brought to the front; building it again would lose the cursor's
  // place.
  if (page == s.info.page_shown && s.info.page_panel) {
    xw_set_active_window(s.info.page_panel);
    return true;
  }
  if (s.info.page_panel) {
    // What was typed on the old page has to reach the record buffer before its panel closes. It is
    // not written to the file yet.
    PanelToRecord(s, s.info.page_panel);
    // With switching set, the messages of the closing panel are ignored, which is why page_panel
    // is cleared by hand below.
    s.switching = true;
    xw_cls_window(s.info.page_panel);
    s.switching = false;
    s.info.page_panel = 0;
  }
  short panel;
  if (page <= s.named_pages) {
    const std::string name = "PAGE" + std::to_string(page);
    panel = xw_display_panel(s.def.screen, s.library.c_str(), name.c_str(), s.def.application, SetupProc, &s);
  } else {
    panel = OpenInformationPage(s, page);
  }
  if (panel == 0) return false;
  if (auto* w = ui::Desktop::Get().Require(panel)) {
    // Marks the panel as part of this window: SetupOf trusts the window data only where setup_key
    // or a list of pages is set.
    w->setup_key = s.info.key_panel;
    // Only the panel number is kept, not the Setup, because the function could outlive it. An
    // empty text means that the page was shown.
    w->show_page = [panel](short p) {
      return x_setup_show_page(panel, p) ? std::string() : "there is no page " + std::to_string(p);
    };
  }
  if (auto* key = ui::Desktop::Get().Require(s.info.key_panel)) {
    key->page_shown = page;
    ui::Desktop::Get().Changed(*key);
  }
  s.info.page_panel = panel;
  s.info.page_shown = page;
  s.info.event_panel = panel;
  s.info.page = page;
  ExpandLabels(panel);
  DrawButtons(panel, false);
  // The callback comes before the values are filled in, so fields it adds to the panel are filled
  // as well.
  Call(s, X_SETUP_PAGE_BUILT);
  RecordToPanel(s, panel);
  Call(s, X_SETUP_PAGE_SHOWN);
  xw_set_active_window(panel);
  Refresh(s);
  return true;
}

// Names the pages: the named ones, then the information pages over the fields no panel shows.
void PlanPages(Setup& s) {
  std::set<std::string> bound;
  // Page 0 stands for the key panel, so that its fields are not repeated on an information page.
  for (short page = 0; page <= s.named_pages; ++page) {
    const std::string name = page == 0 ? "KEY" : "PAGE" + std::to_string(page);
    if (auto panel = ui::LoadPanel(s.def.screen, s.library, name))
      for (const auto& [number, field] : panel->fields) bound.insert(field.def.name);
  }
  xio_rec_def rec{};
  xio_get_rec_def(s.info.file, s.info.record_type, &rec);
  std::vector<short> loose;
  for (short n = rec.first_field; n < rec.first_field + rec.fields; ++n) {
    xio_fld_def f{};
    if (xio_get_fld_def(s.info.file, n, &f) == XIO_OK && !bound.contains(f.name)) loose.push_back(n);
  }
  // Ten fields to a page: 23 left-over fields make pages of 10, 10 and 3.
  for (size_t i = 0; i < loose.size(); i += kInfoFieldsPerPage)
    s.info_fields.emplace_back(loose.begin() + static_cast<long>(i),
                               loose.begin() + static_cast<long>(std::min(loose.size(), i + kInfoFieldsPerPage)));
  const short pages = static_cast<short>(s.named_pages + s.info_fields.size());
  for (short page = 1; page <= pages; ++page) {
    s.info.page = page;
    s.info.name.clear();
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, page <= s.named_pages ? "Page %d" : "Information %d", page);
    // The numbering runs on over both kinds: with 2 named pages and one information page the names
    // are Page 1, Page 2 and Information 3. They serve only when there is no name callback; a
    // callback that leaves the name empty hides the page.
    if (!s.def.callbacks[X_SETUP_PAGE_NAME]) s.info.name = fallback;
    else Call(s, X_SETUP_PAGE_NAME);
    s.page_names.push_back(s.info.name);
  }
  s.info.page = 0;
}

short OpenWindow(std::unique_ptr<Setup> owned) {
  Setup& s = *owned;
  // The panel library is named after file and record type: file jobs with record type 2 gives
  // JOBS2.
  s.library = Upper(s.def.file_name) + std::to_string(s.info.record_type);
  s.named_pages = s.def.words[3];
  PlanPages(s);
  const short key = xw_display_panel(s.def.screen, s.library.c_str(), "KEY", s.def.application, SetupProc, &s);
  if (key == 0) {
    x_log("UI", "record setup: no key panel in library " + s.library);
    return 0;
  }
  Setup* setup = owned.release();  // the window owns it from now on (PanelGone)
  xw_chg_title(key, nullptr, setup->def.title);
  if (auto* w = ui::Desktop::Get().Require(key)) {
    w->pages = setup->page_names;
    w->show_page = [key](short p) {
      return x_setup_show_page(key, p) ? std::string() : "there is no page " + std::to_string(p);
    };
  }
  // Load and Step find the record's key field by this name, so it has to be known before the user
  // can type a key.
  if (auto panel = ui::LoadPanel(setup->def.screen, setup->library, "KEY"))
    if (const ui::Field* f = panel->FindField(kKeyField)) setup->key_name = f->def.name;
  // From here on HandleMessage lets the messages through.
  setup->info.key_panel = key;
  setup->info.event_panel = key;
  ExpandLabels(key);
  DrawButtons(key, true);
  Call(*setup, X_SETUP_WINDOW_BUILT);
  // Opens on the first page that can be shown, passing over pages without a name.
  for (short page = 1; page <= static_cast<short>(setup->page_names.size()); ++page)
    if (ShowPage(*setup, page)) break;
  // A record window reads nothing here: the caller has already put the record into the buffer. Its
  // key is protected, so the cursor starts in field 2.
  if (setup->fixed) {
    Move(*setup, setup->info.new_record ? State::New : State::Shown);
    ShowRecord(*setup);
    xw_field_def def{};
    xw_get_field_def(key, kKeyField, &def);
    def.protect = 1;
    xw_chg_field(key, kKeyField, &def);
  }
  xw_set_active_window(key);
  xw_set_active_field(key, setup->fixed ? 2 : kKeyField);
  ui::Idle();
  return key;
}

void PanelGone(Setup* s, short panel) {
  if (s->switching) return;
  if (panel == s->info.page_panel) s->info.page_panel = 0;
  if (panel != s->info.key_panel) return;
  // The key panel went: the window ends (closed by the user, or all windows by a reset).
  s->info.key_panel = 0;
  EndSetup(s);
}

void EndSetup(Setup* s) {
  if (s->closing) return;
  // Set before anything else, since closing the panels can lead back here through PanelGone.
  s->closing = true;
  Release(*s);
  if (s->info.page_panel && ui::Desktop::Get().Find(s->info.page_panel)) xw_cls_window(s->info.page_panel);
  if (s->info.key_panel && ui::Desktop::Get().Find(s->info.key_panel)) xw_cls_window(s->info.key_panel);
  // The callback runs while the file is still open, so it can still read or write there.
  Call(*s, X_SETUP_CLOSE);
  if (s->owns_file) xio_cls_file(s->info.file);
  // The owner may have been closed in the meantime, so it is looked up before it is told whether a
  // record was saved.
  if (s->owner && ui::Desktop::Get().Find(s->owner))
    xw_send_message(s->owner, s->saved ? XW_MSG_CONDITIONS_ACCEPTED : XW_MSG_CONDITIONS_ENDED, 0, 0, 0, 0, 0);
  s->ended = true;
  if (s->busy == 0) delete s;
}

// Other windows may carry data of another type, so a window with neither pages nor setup_key gives
// null before its data is cast.
Setup* SetupOf(short panel) {
  const ui::Window* w = ui::FindWindow(panel);
  if (!w || (w->pages.empty() && w->setup_key == 0)) return nullptr;
  return static_cast<Setup*>(xw_get_data(panel));
}

}  // namespace

short x_setup_file(const x_setup_def* def) {
  if (!def) return 0;
  auto s = std::make_unique<Setup>();
  s->def = *def;
  // Application 3 and task 12 give task id 3012.
  s->info.task_id = static_cast<short>(def->application * 1000 + def->task);
  s->info.record_type = def->words[2];
  s->info.context = def->context;
  xio_open_def open{};
  short status = xio_open_prenamed_def(&open, def->file_name, 1, XIO_UPDATE);
  if (status == XIO_OK) status = xio_open_prenamed_file(&open, false);
  if (status != XIO_OK) {
    xw_wr_message(0, XW_MSG_STOP, xio_io_error(0, status).c_str(), 0);
    return 0;
  }
  s->info.file = open.file;
  xio_clr_record(open.file, s->info.record_type);
  // The program can refuse the window here; the file is then closed again without the close
  // callback.
  if (Call(*s, X_SETUP_OPEN) == 0) {
    xio_cls_file(open.file);
    return 0;
  }
  const short key = OpenWindow(std::move(s));
  if (key == 0) {
    // OpenWindow has freed the Setup by now, so the close callback gets a fresh structure with
    // just the file and the context, to undo what the open callback did.
    x_setup_info info{};
    info.file = open.file;
    info.context = def->context;
    if (def->callbacks[X_SETUP_CLOSE]) def->callbacks[X_SETUP_CLOSE](&info);
    xio_cls_file(open.file);
  }
  return key;
}

// Edits the one record that the caller holds in the buffer of its own open file. That file must
// stay open as long as the window does, and it is not closed here.
short x_setup_record(const x_setup_def* def, short file, short word, short new_record, short task_id, short owner) {
  if (!def) return 0;
  auto s = std::make_unique<Setup>();
  s->def = *def;
  s->owns_file = false;
  s->fixed = true;
  s->owner = owner;
  s->info.task_id = task_id;
  s->info.file = file;
  s->info.record_type = def->words[2];
  s->info.word = word;
  s->info.new_record = new_record ? 1 : 0;
  s->info.context = def->context;
  return OpenWindow(std::move(s));
}

// False for a panel that belongs to no such window, for a window that is ending and for a page
// that cannot be shown.
bool x_setup_show_page(short panel, short page) {
  Setup* s = SetupOf(panel);
  return s && !s->closing && ShowPage(*s, page);
}

short x_window_type_of(short record_type) {
  switch (record_type) {
    case XIO_TEXT: return XW_TEXT;
    case XIO_CURRENCY: return XW_MONEY;
    case XIO_RATE: return XW_RATE;
    case XIO_NUMBER: case XIO_SHORT: case XIO_LONG: return XW_NUMBER;
    case XIO_CHOICE: return XW_CHOICE;
    case XIO_BOOL: return XW_CHECK;
    case XIO_DATE: return XW_DATE;
    // Types not listed are shown as plain alpha fields.
    default: return XW_ALPHA;
  }
}
