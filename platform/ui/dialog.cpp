/*
 * Runs modal dialogs on top of the window model: dialog definitions come from JSON files, and each
 * control becomes a field or button of a model window. DoModal builds the window, lets
 * OnInitDialog fill it, and then reads buttons until EndDialog moves the state on. Typed data
 * passes through UpdateData, which calls DoDataExchange; there the DDX functions copy values
 * between controls and variables, and DDV_EditFormatter lets an edit's formatter refuse a text.
 * The map of open dialogs, keyed by window handle, lets free functions find the dialog behind a
 * window. Help lookup, a colour dialog and a rectangle layout helper build on the same parts.
 */
#include "platform/ui/dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/base/date.h"
#include "platform/base/debug.h"
#include "platform/base/fatal.h"
#include "platform/base/money.h"
#include "platform/base/paths.h"
#include "platform/text/format.h"
#include "platform/text/terms.h"
#include "platform/ui/data_manager.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

using json = nlohmann::json;

namespace {

// Controls without an id are numbered from here in their window.
constexpr short kUnnamedControls = 32000;
// The longest text an edit takes.
constexpr short kEditLength = 40;

// The class library marks access keys with "&" ("&&" a plain one); the window model with "~".
std::string ModelCaption(const std::string& caption) {
  // The pair is tested before the single mark, so "&Save && Exit" becomes "~Save & Exit". Tested
  // the other way round, "&&" would turn into two access-key marks.
  std::string text;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size() && caption[i + 1] == '&') {
      text += '&';
      ++i;
    } else {
      text += caption[i] == '&' ? '~' : caption[i];
    }
  }
  return text;
}

// Throws on an unknown name. ReadResource lets the exception pass and qv_dialog_resource catches
// it, so one bad control makes the whole dialog unavailable.
qvControlKind KindOf(const std::string& name) {
  static const std::map<std::string, qvControlKind> kinds{
      {"label", qvControlKind::Label}, {"edit", qvControlKind::Edit},   {"button", qvControlKind::Button},
      {"radio", qvControlKind::Radio}, {"group", qvControlKind::Group}, {"custom", qvControlKind::Custom}};
  auto it = kinds.find(name);
  if (it == kinds.end()) throw std::runtime_error("unknown control kind \"" + name + "\"");
  return it->second;
}

// Reads and checks one dialog file. Members read with at() are required and throw when missing;
// those read with value() have a default. Callers go through qv_dialog_resource, which turns an
// exception into a log line and a null result.
qvDialogResource ReadResource(short number) {
  const auto path = x_resource_path("dialogs/" + std::to_string(number) + ".json");
  std::ifstream in(path);
  if (!in) throw std::runtime_error("no file " + path.string());
  const json doc = json::parse(in);
  qvDialogResource r;
  r.id = doc.at("dialog").get<short>();
  if (r.id != number) throw std::runtime_error("the file holds dialog " + std::to_string(r.id));
  r.caption = doc.value("caption", "");
  r.width = doc.at("width").get<short>();
  r.height = doc.at("height").get<short>();
  r.resizable = doc.value("resizable", false);
  short unnamed = kUnnamedControls;
  for (const json& c : doc.at("controls")) {
    qvDialogControl control;
    control.id = c.value("id", static_cast<short>(0));
    // Controls without a positive id get 32000, 32001 and so on in file order, because the window
    // model needs a distinct number for each field. Inserting an unnamed control therefore
    // renumbers the unnamed ones after it.
    control.number = control.id > 0 ? control.id : unnamed++;
    control.kind = KindOf(c.at("kind").get<std::string>());
    control.caption = ModelCaption(c.value("caption", ""));
    control.x = c.at("x").get<short>();
    control.y = c.at("y").get<short>();
    control.width = c.at("width").get<short>();
    control.height = c.at("height").get<short>();
    control.right_aligned = c.value("align", "left") == "right";
    control.group = c.value("group", false);
    control.default_button = c.value("default", false);
    // A control may touch the right or bottom edge: with a dialog width of 200, x 150 and width 50
    // pass, while width 51 is refused.
    if (control.x < 0 || control.y < 0 || control.x + control.width > r.width || control.y + control.height > r.height)
      throw std::runtime_error("control " + std::to_string(control.number) + " lies outside the dialog");
    // Numbers must be unique over all kinds of control, since Find and the window's fields and
    // buttons are looked up by number. The check runs before the push so that a control does not
    // find itself.
    if (r.Find(control.number)) throw std::runtime_error("two controls " + std::to_string(control.number));
    r.controls.push_back(std::move(control));
  }
  return r;
}

// The dialogs open now, by window.
std::map<short, qvDialog*>& OpenDialogs() {
  // The pointers do not own the dialogs. Build adds the entry; DoModal removes it after the window
  // is closed, and the destructor does so when DoModal was left early.
  static std::map<short, qvDialog*> open;
  return open;
}

// The dialog whose window is being opened: a front end learns of the window before its handle
// is known to the dialog.
qvDialog* opening = nullptr;

// The context of the latest qv_show_help call, 0 before the first.
unsigned last_help = 0;

// The window's data is the qvDialog pointer that Build passes to xw_open_window, so the cast back
// must name exactly that type. Without a dialog the answer is 1, the same as Procedure gives for
// messages it does not handle.
short DialogProcedure(short window, short message, short field, short type, short id, long, long) {
  auto* dialog = static_cast<qvDialog*>(xw_get_data(window));
  return dialog ? dialog->Procedure(message, field, type, id) : 1;
}

// Cells of the model's window for dialog units: four across and eight down make one.
short Column(short x) { return static_cast<short>(x / 4 + 1); }
// Rows and columns count from 1, and a position is rounded down: y 0 to 7 is row 1, y 8 is row 2.
short Row(short y) { return static_cast<short>(y / 8 + 1); }
// Sizes round up, unlike positions, so that nothing is cut off: 10 units at 4 per cell give (10 +
// 3) / 4 = 3 cells. Even a size of 0 takes one cell.
short Cells(short units, short per_cell) { return static_cast<short>(std::max(1, (units + per_cell - 1) / per_cell)); }

// Strips white space at both ends; a text of nothing else becomes empty. The casts to unsigned
// char are needed because isspace is undefined for negative values, which a plain char can hold.
std::string Trimmed(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

}  // namespace

const qvDialogControl* qvDialogResource::Find(short number) const {
  for (const qvDialogControl& c : controls)
    if (c.number == number) return &c;
  return nullptr;
}

// Reads each dialog file at most once. A failure is cached too, as a null pointer, so a missing or
// faulty file is logged once and not tried again until the program restarts. The returned pointer
// stays valid because the cache keeps its entries.
const qvDialogResource* qv_dialog_resource(short number) {
  static std::map<short, std::unique_ptr<qvDialogResource>> read;
  auto it = read.find(number);
  if (it == read.end()) {
    std::unique_ptr<qvDialogResource> resource;
    try {
      resource = std::make_unique<qvDialogResource>(ReadResource(number));
    } catch (const std::exception& e) {
      x_log("UI", "dialog resource " + std::to_string(number) + ": " + e.what());
    }
    it = read.emplace(number, std::move(resource)).first;
  }
  return it->second.get();
}

// A window that exists but is not registered yet gets the definition of the dialog being opened.
// That covers the time inside xw_open_window, before Build has the handle to register.
const qvDialogResource* qv_dialog_of_window(short window) {
  if (!ui::FindWindow(window)) return nullptr;
  auto it = OpenDialogs().find(window);
  if (it != OpenDialogs().end()) return it->second->Resource();
  return opening ? opening->Resource() : nullptr;
}

// Asks the dialog that owns the window first, then the window's notebook. 0 means the control has
// no help context.
unsigned qv_control_help_id(short window, short control) {
  auto it = OpenDialogs().find(window);
  if (it != OpenDialogs().end()) return it->second->ControlHelpId(control);
  const ui::Window* w = ui::FindWindow(window);
  return w && w->notebook ? static_cast<unsigned>(w->notebook->ControlHelpId(control)) : 0;
}

// --- Formatters -----------------------------------------------------------------------------

bool qvNumEditFormatter::Check(const std::string& typed, std::string* error) const {
  const std::string text = Trimmed(typed);
  if (text.empty()) return true;  // blank is zero
  const bool negative = text[0] == '-';
  std::string whole, places;
  bool point = false;
  for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    const char c = text[i];
    // Commas are skipped only before the point and only in the thousands style. Their positions
    // are not checked, so "1,2,34" reads as 1234.
    if (c == ',' && (style_ & QV_NUM_THOUSANDS) && !point) continue;
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      // Dropping the digits collected so far makes the test after the loop report the text as no
      // number: "12a" fails there just as "-" or "." does, where no digit was found at all.
      whole.clear();
      places.clear();
      break;
    }
    (point ? places : whole) += c;
  }
  if (whole.empty() && places.empty()) {
    *error = "\"" + text + "\" is not a number.";
    return false;
  }
  if (negative && !(style_ & QV_NUM_NEGATIVE)) {
    *error = "Enter a number that is not negative.";
    return false;
  }
  // Leading zeros take no place, nor do trailing zeros after the point.
  whole.erase(0, whole.find_first_not_of('0') == std::string::npos ? whole.size() : whole.find_first_not_of('0'));
  while (!places.empty() && places.back() == '0') places.pop_back();
  // digits_ counts the places on both sides of the point. With 5 digits and 2 decimals, "0012.500"
  // is reduced to "12" and "5" and passes, while "1234" has more than the 3 whole digits allowed.
  const int most_whole = digits_ - decimals_;
  if (static_cast<int>(whole.size()) > most_whole || static_cast<int>(places.size()) > decimals_) {
    *error = "Enter a number of at most " + std::to_string(most_whole) + " digits before the point and " +
             std::to_string(decimals_) + " after it.";
    return false;
  }
  return true;
}

// A text that Check refuses comes back unchanged, so the user still sees what was typed. This also
// means stod below only receives text that reads as a number, and blank text is shown as zero.
std::string qvNumEditFormatter::Format(const std::string& text) const {
  std::string error;
  if (!Check(text, &error)) return text;
  std::string plain;
  for (char c : text)
    if (c != ',' && !std::isspace(static_cast<unsigned char>(c))) plain += c;
  const double number = plain.empty() || plain == "-" ? 0.0 : std::stod(plain);
  // xk_format_amount takes cents, so 1234.5 is passed as 123450. Rounding removes the small binary
  // error that multiplying by 100 can leave.
  if (decimals_ == 2 && (style_ & QV_NUM_THOUSANDS)) return xk_format_amount(zc_round(number * 100));
  return xk_format_number(number, decimals_);
}

bool qvDateEditFormatter::Check(const std::string& text, std::string* error) const {
  x_date_type date{};
  if (xk_unformat_date(Trimmed(text), &date) == XK_OK) return true;
  *error = "\"" + Trimmed(text) + "\" is not a date. Enter it as MM/DD/YYYY.";
  return false;
}

// Only format_ 0 rewrites the text in the standard date form; with another format, or a text that
// is no date, the text stays as typed.
std::string qvDateEditFormatter::Format(const std::string& text) const {
  x_date_type date{};
  if (format_ != 0 || xk_unformat_date(Trimmed(text), &date) != XK_OK) return text;
  return xk_format_date(date);
}

// xk_unformat_field works on the string it is given, so it gets a trimmed copy. Its status
// separates a code that is too long from one that does not fit the format, and the message follows
// that.
bool qvFldCodeEditFormatter::Check(const std::string& text, std::string* error) const {
  std::string code = Trimmed(text);
  const short status = xk_unformat_field(format_, section_, &code);
  if (status == XK_OK) return true;
  *error = "\"" + Trimmed(text) + "\" " +
           (status == XK_TOO_LONG ? "is longer than the code's format allows." : "does not fit the code's format.");
  return false;
}

// The code is first brought to its plain form and then formatted again, so that a code typed with
// or without its punctuation ends up looking the same.
std::string qvFldCodeEditFormatter::Format(const std::string& text) const {
  std::string code = Trimmed(text);
  if (xk_unformat_field(format_, section_, &code) != XK_OK) return text;
  xk_format_field(format_, section_, &code);
  return code;
}

bool qvFldCodeEditFormatter::RightAligned() const { return xk_right_justify(format_, section_) != 0; }

// Answers 1 unless the mask holds an 'A' or an 'X' or there is no mask to judge by. The section is
// ignored, so one such character anywhere makes all sections of the format left-aligned.
short xk_right_justify(short format, short /*section: the whole mask tells*/) {
  xk_format_def def;
  if (!xk_get_format(format, &def) || def.mask.empty()) return 0;
  for (char c : def.mask)
    if (c == 'A' || c == 'X') return 0;
  return 1;
}

std::string ccCommaFormat(double cents) { return xk_format_amount(cents); }

// --- Controls -------------------------------------------------------------------------------

bool qvControl::Attach(qvDialog& dialog, short id) {
  // Succeeds only for a control number in the definition of the dialog's window, so it belongs in
  // OnInitDialog or later, when that window exists. On failure the control stays unattached, and
  // its methods then do nothing or answer empty.
  const qvDialogResource* r = qv_dialog_of_window(dialog.Window());
  if (!r || !r->Find(id)) return false;
  dialog_ = &dialog;
  id_ = id;
  // The dialog keeps a plain pointer to the edit for EditOf until DoModal clears the list, so the
  // edit object must live as long as the dialog runs.
  if (auto* edit = dynamic_cast<qvEdit*>(this)) dialog.RegisterEdit(edit);
  return true;
}

void qvControl::Show(bool shown) {
  if (dialog_) dialog_->ShowControl(id_, shown);
}

void qvControl::Enable(bool enabled) {
  if (dialog_) dialog_->EnableControl(id_, enabled);
}

std::string qvEdit::GetText() const { return dialog_ ? dialog_->ControlText(id_) : std::string(); }

void qvEdit::SetText(const std::string& text) {
  if (dialog_) dialog_->SetControlText(id_, text);
}

// Hidden counts as not enabled. DDV_EditFormatter and RefusedByFormatter both rely on this, so a
// field the user cannot reach is not checked by its formatter.
bool qvEdit::Enabled() const {
  const ui::Window* w = dialog_ ? ui::FindWindow(dialog_->Window()) : nullptr;
  const ui::Field* f = w ? w->FindField(id_) : nullptr;
  return f && !f->def.disabled && !f->def.hidden;
}

// --- Data exchange --------------------------------------------------------------------------

void qvDataExchange::Fail(short control, const std::string& message) {
  // The flag stops the exchange calls that follow, so the user gets one message for each attempt.
  // UpdateData later moves the cursor to failed_control, after the box is answered.
  failed = true;
  failed_control = control;
  AfxMessageBox(message.c_str(), MB_OK | MB_ICONWARNING, 0);
}

namespace {

// A text the exchange cannot read is left to the edit's formatter to refuse with its own message
// (DDV_EditFormatter follows); one the formatter would take is refused by the exchange itself, so
// that no value is kept silently.
bool RefusedByFormatter(const qvDataExchange& dx, short id, const std::string& text) {
  // All these conditions must match those under which DDV_EditFormatter reports an error. If this
  // answered true for a disabled edit, for instance, neither side would speak and the old value
  // would stay without notice.
  const qvEdit* edit = dx.dialog.EditOf(id);
  std::string error;
  return edit && edit->Formatter() && edit->Enabled() && !edit->Formatter()->Check(text, &error) && !error.empty();
}

}  // namespace

// The amount is held in cents in both directions. On a save that cannot be read the variable keeps
// its old value; variables exchanged earlier in the same pass already hold their new ones.
void DDX_CurrencyText(qvDataExchange& dx, short id, qvCurrency& amount) {
  if (dx.failed) return;
  if (!dx.save) {
    dx.dialog.SetControlText(id, ccCommaFormat(amount.Get()));
    return;
  }
  const std::string text = dx.dialog.ControlText(id);
  double cents = 0;
  if (xk_unformat_amount(text, &cents) == XK_OK) amount.Set(cents);
  else if (!RefusedByFormatter(dx, id, text)) dx.Fail(id, "\"" + Trimmed(text) + "\" is not an amount.");
}

// When saving, the date is set only after the whole text has been read, so a refused text leaves
// the variable as it was.
void DDX_DataText(qvDataExchange& dx, short id, qvDate& date) {
  if (dx.failed) return;
  if (!dx.save) {
    dx.dialog.SetControlText(id, xk_format_date(date.Get()));
    return;
  }
  const std::string text = dx.dialog.ControlText(id);
  x_date_type read{};
  if (xk_unformat_date(Trimmed(text), &read) == XK_OK) date.Set(read);
  else if (!RefusedByFormatter(dx, id, text)) dx.Fail(id, "\"" + Trimmed(text) + "\" is not a date.");
}

// The index is the button's position in its group, counted from first_id, not its control number.
// With radios 10, 11 and 12 and 11 checked, saving gives 1; with none checked it gives -1.
void DDX_Radio(qvDataExchange& dx, short first_id, int& index) {
  if (dx.failed) return;
  const qvDialogResource* r = dx.dialog.Resource();
  if (!r) return;
  auto it = std::find_if(r->controls.begin(), r->controls.end(), [&](const qvDialogControl& c) { return c.number == first_id; });
  int position = 0;
  if (dx.save) index = -1;
  // The group ends at the first control that is no radio button or that starts a new group.
  // Position 0 is exempt because the first button normally carries the group mark itself. The
  // file's control order therefore decides membership.
  for (; it != r->controls.end() && it->kind == qvControlKind::Radio && (position == 0 || !it->group); ++it, ++position) {
    if (dx.save && dx.dialog.RadioChecked(it->number)) index = position;
    if (!dx.save && position == index) dx.dialog.CheckRadio(it->number);
  }
}

// Checks only while saving and changes no variable. It has to follow the DDX call for the same
// control, which leaves an unreadable text for it to report.
void DDV_EditFormatter(qvDataExchange& dx, short id, const qvEdit& edit) {
  if (dx.failed || !dx.save || !edit.Formatter() || !edit.Enabled()) return;
  std::string error;
  if (!edit.Formatter()->Check(dx.dialog.ControlText(id), &error) && !error.empty()) dx.Fail(id, error);
}

// --- Dialogs --------------------------------------------------------------------------------

qvDialog::qvDialog(short resource, short parent) : resource_id_(resource), parent_(parent) {}

qvDialog::~qvDialog() {
  // Left open only when the input failed while the dialog waited.
  if (state_ != State::Closed && ui::FindWindow(window_)) xw_cls_window(window_);
  if (state_ != State::Closed) OpenDialogs().erase(window_);
}

// Null while the dialog is closed, even though resource_ still holds the last definition; Control
// and the methods built on it then find nothing.
const qvDialogResource* qvDialog::Resource() const { return state_ == State::Closed ? nullptr : &resource_; }

void qvDialog::SetState(State state) {
  X_DEBUG_CHECK((state_ == State::Closed && state == State::Open) || (state_ == State::Open && state == State::Ending) ||
                    (state_ == State::Ending && state == State::Closed),
                "a dialog goes Closed -> Open -> Ending -> Closed");
  state_ = state;
}

void qvDialog::Build(const qvDialogResource& resource) {
  // A copy, because SetCaption changes it, and the definition in the cache is shared by every
  // later dialog of that number.
  resource_ = resource;
  opening = this;
  window_ = xw_open_window(0, resource.caption.c_str(), Cells(resource.width, 4), static_cast<short>(Cells(resource.height, 8) + 1),
                           DialogProcedure, this);
  opening = nullptr;
  OpenDialogs()[window_] = this;
  for (const qvDialogControl& c : resource.controls) {
    if (c.kind == qvControlKind::Button) {
      xw_draw_button(window_, c.number, c.caption.c_str(), Row(c.y), Column(c.x), c.default_button ? XW_BUTTON_DEFAULT : 0);
      continue;
    }
    xw_field_def def{};
    def.number = c.number;
    // Radio buttons are check fields to the model, which does not know of groups; Procedure and
    // CheckRadio keep one of them checked. All other kinds handled here are text fields.
    def.type = c.kind == qvControlKind::Radio ? XW_CHECK : XW_ALPHA;
    def.row = Row(c.y);
    def.column = Column(c.x);
    def.width = Cells(c.width, 4);
    def.height = 1;
    def.length = c.kind == qvControlKind::Edit ? kEditLength : static_cast<short>(std::min<size_t>(c.caption.size() + 1, X_ALPHA_LEN));
    // Only edits and radio buttons take the cursor. Labels, groups and custom controls are fields
    // that merely show their text.
    def.output_only = c.kind == qvControlKind::Edit || c.kind == qvControlKind::Radio ? 0 : 1;
    xw_define_field(window_, &def);
    x_value_def value{};
    if (c.kind == qvControlKind::Radio) value.number = 0;
    else x_set_alpha(value, wklRepTermCode(c.caption));
    xw_put_field(window_, c.number, &value);
  }
  xw_wr_panel(window_);
}

// Opens the dialog, waits for it and answers the value given to EndDialog. Without a usable
// definition, or in background mode, it answers IDCANCEL at once and OnInitDialog is not called.
int qvDialog::DoModal() {
  const qvDialogResource* resource = qv_dialog_resource(resource_id_);
  if (!resource || ui::InBackground()) return IDCANCEL;
  SetState(State::Open);
  result_ = IDCANCEL;
  Build(*resource);
  // The cursor starts in the first control that takes it, unless the dialog put it.
  const ui::Window* w = ui::FindWindow(window_);
  // Remembered to find out whether OnInitDialog moved the cursor. A return value of 0 from
  // OnInitDialog also says that the dialog has placed it.
  const short before = w ? w->active_field : 0;
  const int placed = OnInitDialog();
  w = ui::FindWindow(window_);
  if (w && placed != 0 && w->active_field == before)
    for (const auto& [number, field] : w->fields)
      if (field.Enterable()) {
        xw_set_active_field(window_, number);
        break;
      }
  // A button does not end the loop by itself. When OnOK finds invalid data the state stays Open,
  // and the panel is read again.
  while (state_ == State::Open) {
    short button = 0;
    if (!ui::FindWindow(window_)) {
      EndDialog(IDCANCEL);
      break;
    }
    const short read = xw_rd_panel(window_, &button);
    // The window may close during the read. If PressDefault closed it, the state is already Ending
    // and the result must be kept; if something else did, the dialog still has to be ended as
    // cancelled so that it can go on to Closed.
    if (!ui::FindWindow(window_)) {
      if (state_ == State::Open) EndDialog(IDCANCEL);
      break;
    }
    // Any read that brings no button, such as a close request, counts as cancel.
    if (read != XW_READ_BUTTON) OnCancel();
    else Press(button);
  }
  if (ui::FindWindow(window_)) xw_cls_window(window_);
  OpenDialogs().erase(window_);
  edits_.clear();
  SetState(State::Closed);
  window_ = 0;
  // The parent becomes active again only if closing the dialog left no active window, so that a
  // window activated meanwhile keeps its place.
  if (parent_ && xw_active_window() == 0 && ui::FindWindow(parent_)) xw_set_active_window(parent_);
  return result_;
}

void qvDialog::Press(short button) {
  if (button == IDCANCEL) OnCancel();
  else if (button == IDOK) OnOK();
  else if (button == IDHELP) OnHelpInfo(0);
  else OnCommand(button);
}

// Called by Procedure for Enter in a field, that is, from inside the xw_rd_panel call of DoModal.
// No button reaches that read, so the window is closed to end it once the press has ended the
// dialog. A default button that is missing, hidden or disabled makes Enter do nothing.
void qvDialog::PressDefault() {
  const auto it = std::find_if(resource_.controls.begin(), resource_.controls.end(),
                               [](const qvDialogControl& c) { return c.kind == qvControlKind::Button && c.default_button; });
  const ui::Window* w = ui::FindWindow(window_);
  const ui::Button* button = w && it != resource_.controls.end() ? w->FindButton(it->number) : nullptr;
  if (!button || !button->enabled) return;
  Press(button->number);
  // The dialog ended: closing its window ends its read.
  if (state_ == State::Ending && ui::FindWindow(window_)) xw_cls_window(window_);
}

void qvDialog::EndDialog(int result) {
  X_DEBUG_CHECK(state_ == State::Open, "a dialog ends only while it is open");
  result_ = result;
  SetState(State::Ending);
}

// False saves nothing and fills the controls; true reads them back. After a failure the cursor
// goes to the control that was refused, and the caller must keep the dialog open, as OnOK does.
bool qvDialog::UpdateData(bool save) {
  qvDataExchange dx(*this, save);
  DoDataExchange(dx);
  if (dx.failed && ui::FindWindow(window_)) xw_set_active_field(window_, dx.failed_control);
  return !dx.failed;
}

int qvDialog::OnInitDialog() {
  UpdateData(false);
  return 1;
}

void qvDialog::OnOK() {
  if (UpdateData(true)) EndDialog(IDOK);
}

void qvDialog::OnCancel() { EndDialog(IDCANCEL); }

unsigned qvDialog::ControlHelpId(short control) const {
  auto it = help_ids_.find(control);
  return it == help_ids_.end() ? 0 : it->second;
}

unsigned qvDialog::OnHelpInfo(short control) {
  unsigned context = ControlHelpId(control);
  // Without a context of its own, the control falls back to the dialog's topic with number 0. The
  // topic sits in the upper 16 bits, so a help_major_ of 3 gives 0x30000.
  if (context == 0) context = static_cast<unsigned>(help_major_) << 16;
  return qv_show_help(context);
}

// Answers 0 for what it refuses or has dealt with itself, such as F1 and Enter, and 1 for
// everything else. A message can arrive while the window is still being opened, before window_ is
// set; those cases fall through to 1.
short qvDialog::Procedure(short message, short field, short type, short id) {
  const qvDialogControl* control = Control(field);
  switch (message) {
    case XW_MSG_VALUE_CHANGING: {
      if (!control || control->kind != qvControlKind::Radio) return 1;
      x_value_def value{};
      xw_get_field(window_, field, &value);
      // A radio button is unchecked only by checking another of its group.
      if (value.number == 0) return 0;
      // Writes 1 to this button and 0 to the rest of its group, which is what unchecks the button
      // chosen before.
      CheckRadio(field);
      return 1;
    }
    case XW_MSG_FIELD_EVENT:
      if (type == XW_EVENT_KEY && id == XW_KEY_F1) {
        OnHelpInfo(field);
        return 0;
      }
      if (type == XW_EVENT_KEY && id == XW_KEY_ENTER) {
        PressDefault();
        return 0;
      }
      // Leaving an edit shows up either as an exit event or as Tab or Back Tab, so each of them
      // counts as losing the focus.
      if (control && control->kind == qvControlKind::Edit &&
          (type == XW_EVENT_EXIT || (type == XW_EVENT_KEY && (id == XW_KEY_TAB || id == XW_KEY_BACKTAB))))
        OnKillFocus(field);
      return 1;
    default:
      return 1;
  }
}

const qvDialogControl* qvDialog::Control(short id) const {
  const qvDialogResource* r = Resource();
  return r ? r->Find(id) : nullptr;
}

const qvEdit* qvDialog::EditOf(short id) const {
  auto it = edits_.find(id);
  return it == edits_.end() ? nullptr : it->second;
}

void qvDialog::SetCaption(const std::string& caption) {
  xw_chg_title(window_, nullptr, caption.c_str());
  resource_.caption = caption;
}

void qvDialog::ShowControl(short id, bool shown) {
  const qvDialogControl* c = Control(id);
  if (!c) return;
  if (c->kind != qvControlKind::Button) {
    // The last argument says whether to hide, the reverse of shown; EnableControl inverts its flag
    // in the same way.
    wklHideFieldWithText(window_, id, shown ? 0 : 1);
  } else if (!shown) {
    // The model's button is removed rather than hidden, so showing it again draws it anew from the
    // definition's caption, place and default mark.
    xw_clr_button(window_, id);
  } else {
    xw_draw_button(window_, id, c->caption.c_str(), Row(c->y), Column(c->x), c->default_button ? XW_BUTTON_DEFAULT : 0);
  }
}

void qvDialog::EnableControl(short id, bool enabled) {
  const qvDialogControl* c = Control(id);
  if (!c) return;
  if (c->kind == qvControlKind::Button) enabled ? xw_enable_button(window_, id) : xw_disable_button(window_, id);
  else wklDisableFieldWithText(window_, id, enabled ? 0 : 1);
}

// An empty result can mean a blank control as well as a number the window does not have.
std::string qvDialog::ControlText(short id) const {
  x_value_def value{};
  if (xw_get_field(window_, id, &value) != XW_OK) return "";
  return value.alpha;
}

void qvDialog::SetControlText(short id, const std::string& text) {
  x_value_def value{};
  x_set_alpha(value, text);
  // Putting the value changes only the field; xw_wr_fields then brings this one field to the
  // screen.
  if (xw_put_field(window_, id, &value) == XW_OK) xw_wr_fields(window_, id, id);
}

bool qvDialog::RadioChecked(short id) const {
  x_value_def value{};
  return xw_get_field(window_, id, &value) == XW_OK && value.number != 0;
}

// Looks back from the button to the start of its group, then writes every member up to the next
// start. Of radios 10 (group), 11, 12 (group) and 13, checking 11 touches 10 and 11 only.
void qvDialog::CheckRadio(short id) {
  const qvDialogResource* r = Resource();
  if (!r) return;
  // The group: from the radio button that starts it to the next start.
  auto first = std::find_if(r->controls.begin(), r->controls.end(), [&](const qvDialogControl& c) { return c.number == id; });
  if (first == r->controls.end() || first->kind != qvControlKind::Radio) return;
  while (first != r->controls.begin() && !first->group && std::prev(first)->kind == qvControlKind::Radio) --first;
  for (auto it = first; it != r->controls.end() && it->kind == qvControlKind::Radio && (it == first || !it->group); ++it) {
    x_value_def value{};
    value.number = it->number == id ? 1 : 0;
    xw_put_field(window_, it->number, &value);
    xw_wr_fields(window_, it->number, it->number);
  }
}

// --- Help -----------------------------------------------------------------------------------

std::string qv_help_topic(unsigned context) {
  // Read once and kept. With exceptions turned off, a file that does not parse gives a value that
  // is no object, and every lookup then answers an empty topic.
  static const json topics = [] {
    std::ifstream in(x_resource_path("dialogs/help_topics.json"));
    return in ? json::parse(in, nullptr, false) : json::object();
  }();
  // The upper 16 bits choose the topic and the lower 16 the place in it: context 0x30005 looks up
  // "3" and appends "#5".
  const std::string major = std::to_string(context >> 16);
  if (!topics.is_object() || !topics.contains(major)) return "";
  return topics[major].get<std::string>() + "#" + std::to_string(context & 0xFFFF);
}

std::string qv_help_text(std::string_view section, const std::string& key) {
  static const json texts = [] {
    std::ifstream in(x_resource_path("help.json"));
    json read = in ? json::parse(in, nullptr, false) : json::object();
    // Whatever the file holds, texts is an object from here on, which the lookup by section below
    // depends on.
    return read.is_object() ? read : json::object();
  }();
  const auto part = texts.find(std::string(section));
  if (part == texts.end() || !part->is_object()) return "";
  const auto text = part->find(key);
  return text == part->end() || !text->is_string() ? "" : wklRepTermCode(text->get<std::string>());
}

// Goes from the most specific text to the most general: the help topic of the window's controls,
// then its library and panel together, then the library alone. Each step is taken only when the
// one before gave no text.
std::string qv_window_help(short window, short control) {
  const ui::Window* w = ui::FindWindow(window);
  if (!w) return qv_help_text("windows", "main");
  // A dialog's controls carry context ids of its topic: the control's, else any control's.
  unsigned context = qv_control_help_id(window, control);
  for (auto it = w->fields.begin(); context == 0 && it != w->fields.end(); ++it) context = qv_control_help_id(window, it->first);
  for (auto it = w->buttons.begin(); context == 0 && it != w->buttons.end(); ++it) context = qv_control_help_id(window, it->number);
  if (context != 0) {
    const std::string topic = qv_help_topic(context);
    if (std::string text = qv_help_text("windows", topic.substr(0, topic.find('#'))); !text.empty()) return text;
  }
  if (w->library.empty()) return "";
  if (std::string text = qv_help_text("windows", w->library + "/" + w->panel); !text.empty()) return text;
  return qv_help_text("windows", w->library);
}

// Records and logs the request and hands the context back; it opens no window itself.
// qv_last_help_context answers the recorded value.
unsigned qv_show_help(unsigned context) {
  last_help = context;
  x_log("UI", "help " + xw_help_file() + " context " + std::to_string(context) + " topic " + qv_help_topic(context));
  return context;
}

unsigned qv_last_help_context() { return last_help; }

// --- The colour dialog ----------------------------------------------------------------------

namespace {

constexpr short kColourDialog = 30001;
constexpr short kColourEdit = 1000;

// Edits one colour as text in a single field. The colour is kept with red in the lowest byte and
// changes only when a valid text is saved, so a cancelled dialog still holds the initial one.
class ColourDialog : public qvDialog {
 public:
  ColourDialog(short parent, unsigned colour) : qvDialog(kColourDialog, parent), colour_(colour) {}
  unsigned Colour() const { return colour_; }

 protected:
  void DoDataExchange(qvDataExchange& dx) override {
    if (!dx.save) {
      SetControlText(kColourEdit, qv_colour_text(colour_));
      return;
    }
    const std::string text = Trimmed(ControlText(kColourEdit));
    unsigned rgb = 0;
    int used = 0;
    // sscanf alone is too lenient, since %x also takes blanks, a sign or a 0x prefix: "#+12345"
    // has seven characters and is read to its end. The test of each character leaves only six
    // hexadecimal digits, in either case.
    if (text.size() != 7 || std::sscanf(text.c_str(), "#%6x%n", &rgb, &used) != 1 || used != 7 ||
        !std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c); })) {
      dx.Fail(kColourEdit, "\"" + text + "\" is not a colour. Enter it as #RRGGBB.");
      return;
    }
    // The text has red first while the stored value has it last, so the outer bytes change places:
    // "#FF8000" is read as 0xFF8000 and stored as 0x0080FF.
    colour_ = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  }

 private:
  unsigned colour_;
};

}  // namespace

std::string qv_colour_text(unsigned colour) {
  // Exactly enough for "#", six digits and the closing zero; the masks below hold each part to two
  // digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return text;
}

// Answers false and leaves *chosen untouched when the user cancels or the dialog cannot be shown.
bool qvChooseColour(short parent, unsigned initial, unsigned* chosen) {
  ColourDialog dialog(parent, initial);
  if (dialog.DoModal() != IDOK) return false;
  *chosen = dialog.Colour();
  return true;
}

// --- Sizers ---------------------------------------------------------------------------------

ccSizer& ccSizer::Add(Side side, int size, short control) {
  auto child = std::make_unique<ccSizer>();
  child->side_ = side;
  child->size_ = size;
  child->control_ = control;
  children_.push_back(std::move(child));
  return *children_.back();
}

void ccSizer::SetMargins(int left, int top, int right, int bottom) {
  margins_[0] = left;
  margins_[1] = top;
  margins_[2] = right;
  margins_[3] = bottom;
}

// Children are served in the order they were added, each cutting its strip from what is left. In
// an area of 100 by 50, Top 10 takes the full width, a following Left 30 gets only the 40 units of
// height below it, and Fill gets the remaining 70 by 40.
void ccSizer::UpdateSize(const Rect& area) {
  rect_ = area;
  Rect rest{area.left + margins_[0], area.top + margins_[1], area.right - margins_[2], area.bottom - margins_[3]};
  for (auto& child : children_) {
    Rect r = rest;
    switch (child->side_) {
      // The limit keeps a strip within the space left: a size of 30 with 20 units remaining gives
      // 20, and later children on that axis get nothing.
      case Side::Left: r.right = std::min(rest.right, rest.left + child->size_); rest.left = r.right; break;
      case Side::Right: r.left = std::max(rest.left, rest.right - child->size_); rest.right = r.left; break;
      case Side::Top: r.bottom = std::min(rest.bottom, rest.top + child->size_); rest.top = r.bottom; break;
      case Side::Bottom: r.top = std::max(rest.top, rest.bottom - child->size_); rest.bottom = r.top; break;
      // Fill takes everything, so the remainder shrinks to an empty rectangle at its top left
      // corner. A child added after it has no area.
      case Side::Fill: rest = Rect{rest.left, rest.top, rest.left, rest.top}; break;
    }
    child->UpdateSize(r);
  }
}

// Searches depth first and gives the rectangle set by the latest UpdateSize, so that must have run
// before. Control 0 marks a sizer that only groups others and is not matched; when nothing is
// found, *rect stays as it was.
bool ccSizer::RectOf(short control, Rect* rect) const {
  if (control != 0 && control_ == control) {
    *rect = rect_;
    return true;
  }
  for (const auto& child : children_)
    if (child->RectOf(control, rect)) return true;
  return false;
}
