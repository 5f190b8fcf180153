// The class library's dialogs: a dialog is built from a dialog resource (controls by id, their
// captions and their places in dialog units, kept as JSON in resources/dialogs, README there)
// and shown modally as a window of the window model. Each control is a field of that window
// numbered by its id: an edit is a text field, a radio button a check field, a label or group box
// an output-only field holding its caption; push buttons are the window's buttons. So a macro
// types into an edit by its id, toggles a radio button, presses a button and checks a control's
// text like any field's, and a front end draws the controls at their dialog-unit places.
//
// States of a qvDialog (checked in debug builds):
//   Closed -- DoModal -->                Open     the window is built, OnInitDialog runs, then
//                                                 the dialog reads its window (xw_rd_panel)
//   Open   -- EndDialog -->              Ending   OK or Cancel decided; the read stops
//   Open   -- the window closes under it --> Ending   as Cancel
//   Ending -- the window is closed -->   Closed   DoModal answers the result
// EndDialog is called only while Open; controls are reached only while Open or Ending.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/typed.h"

// --- Resources ------------------------------------------------------------------------------

enum class qvControlKind { Label, Edit, Button, Radio, Group, Custom };

struct qvDialogControl {
  short id = 0;         // the resource's id; 0 a control without one
  short number = 0;     // its field or button number in the window: the id, or 32000 up
  qvControlKind kind = qvControlKind::Label;
  std::string caption;  // "~" marks the access key
  short x = 0, y = 0, width = 0, height = 0;  // dialog units
  bool right_aligned = false;  // an edit's text
  bool group = false;          // a radio button that starts a group
  bool default_button = false;
};

struct qvDialogResource {
  short id = 0;
  std::string caption;
  short width = 0, height = 0;  // dialog units
  bool resizable = false;
  std::vector<qvDialogControl> controls;

  const qvDialogControl* Find(short id) const;
};

// The resource of that number, read once from resources/dialogs/<number>.json; null (logged)
// when there is none or it cannot be read.
const qvDialogResource* qv_dialog_resource(short number);
// The dialog a window of the model shows, with its controls where they stand now; null for
// any other window.
const qvDialogResource* qv_dialog_of_window(short window);
// The context help id of a control of the dialog a window shows, or of a notebook window's current
// page or buttons (0 none).
unsigned qv_control_help_id(short window, short control);

// Dialog units: a quarter of the font's average character width across, an eighth of its
// height down. A front end gives its font's base units; the model's own are one character cell.
class qvDialogUnit {
 public:
  qvDialogUnit(int base_width, int base_height) : base_width_(base_width), base_height_(base_height) {}
  int X(int units) const { return units * base_width_ / 4; }
  int Y(int units) const { return units * base_height_ / 8; }

 private:
  int base_width_, base_height_;
};

// --- Formatters -----------------------------------------------------------------------------

// What an edit takes: a text is checked when it is read and shown again in the formatter's form.
class qvEditFormatter {
 public:
  virtual ~qvEditFormatter() = default;
  // True when the text is one the edit takes; else false with the text the user is told.
  virtual bool Check(const std::string& text, std::string* error) const = 0;
  // A text as the formatter shows it; one it refuses stays as it is.
  virtual std::string Format(const std::string& text) const { return text; }
  virtual bool RightAligned() const { return false; }
};

// Style bits of a number formatter.
enum : unsigned {
  QV_NUM_NEGATIVE = 0x20,   // negative numbers are taken
  QV_NUM_RIGHT = 0x40,      // right-aligned
  QV_NUM_THOUSANDS = 0x80,  // shown with thousands separators
};

// A number of at most `digits` digits, `decimals` of them after the point.
class qvNumEditFormatter : public qvEditFormatter {
 public:
  qvNumEditFormatter(short digits, short decimals, unsigned style)
      : digits_(digits), decimals_(decimals), style_(style) {}
  bool Check(const std::string& text, std::string* error) const override;
  std::string Format(const std::string& text) const override;
  bool RightAligned() const override { return style_ & QV_NUM_RIGHT; }

 private:
  short digits_, decimals_;
  unsigned style_;
};

// A date as the company writes dates (MM/DD/YYYY); blank is no date. Format 0 is the only one.
class qvDateEditFormatter : public qvEditFormatter {
 public:
  explicit qvDateEditFormatter(short format) : format_(format) {}
  bool Check(const std::string& text, std::string* error) const override;
  std::string Format(const std::string& text) const override;

 private:
  short format_;
};

// A code of a custom format (300 customers ...), shown through the format's mask.
class qvFldCodeEditFormatter : public qvEditFormatter {
 public:
  qvFldCodeEditFormatter(short format, short section) : format_(format), section_(section) {}
  bool Check(const std::string& text, std::string* error) const override;
  std::string Format(const std::string& text) const override;
  bool RightAligned() const override;

 private:
  short format_, section_;
};

// Whether codes of the format line up on the right: those whose mask has digit positions only.
short xk_right_justify(short format, short section);

// An amount of whole cents with thousands separators ("1,234.56").
std::string ccCommaFormat(double cents);

// --- Dialogs and their controls -------------------------------------------------------------

class qvDialog;

// A control of an open dialog, by its id.
class qvControl {
 public:
  virtual ~qvControl() = default;
  bool Attach(qvDialog& dialog, short id);  // false when the dialog has no such control
  short Id() const { return id_; }
  void Show(bool shown);
  void Enable(bool enabled);

 protected:
  qvDialog* dialog_ = nullptr;
  short id_ = 0;
};

class qvEdit : public qvControl {
 public:
  void SetFormatter(std::unique_ptr<qvEditFormatter> formatter) { formatter_ = std::move(formatter); }
  const qvEditFormatter* Formatter() const { return formatter_.get(); }
  std::string GetText() const;
  void SetText(const std::string& text);
  bool Enabled() const;

 private:
  std::unique_ptr<qvEditFormatter> formatter_;
};

class qvButton : public qvControl {};

// One exchange between a dialog's controls and its values: save reads the controls. The first
// refusal shows its message and ends the exchange (failed); the dialog stays as it is.
class qvDataExchange {
 public:
  qvDataExchange(qvDialog& of, bool saving) : dialog(of), save(saving) {}
  void Fail(short control, const std::string& message);

  qvDialog& dialog;
  const bool save;
  bool failed = false;
  short failed_control = 0;
};

// An amount edit: shown with thousands separators; read as typed. A text that is no amount is
// left to the edit's formatter to refuse (DDV_EditFormatter), or refused here when it has none.
void DDX_CurrencyText(qvDataExchange& dx, short id, qvCurrency& amount);
// A date edit: the date's own text both ways; blank is no date.
void DDX_DataText(qvDataExchange& dx, short id, qvDate& date);
// A radio group from its first button: the index of the checked one (-1 none).
void DDX_Radio(qvDataExchange& dx, short first_id, int& index);
// Reading an enabled edit with a formatter: a text the formatter refuses shows its error text
// (warning, OK) and the exchange fails.
void DDV_EditFormatter(qvDataExchange& dx, short id, const qvEdit& edit);

class qvDialog {
 public:
  enum class State { Closed, Open, Ending };

  qvDialog(short resource, short parent);
  virtual ~qvDialog();
  qvDialog(const qvDialog&) = delete;
  qvDialog& operator=(const qvDialog&) = delete;

  // Shows the dialog until OK or Cancel ends it; IDOK or IDCANCEL (also when the resource is
  // missing, or in a background run, where nobody answers).
  int DoModal();
  void EndDialog(int result);
  // Runs the data exchange; false when reading the controls was refused.
  bool UpdateData(bool save);

  short Window() const { return window_; }
  short Parent() const { return parent_; }
  State GetState() const { return state_; }
  const qvDialogResource* Resource() const;

  // Context help: the dialog's major help id, a control's id (major * 65536 + minor).
  void SetHelpId(short major) { help_major_ = major; }
  void SetControlHelpId(short control, unsigned context) { help_ids_[control] = context; }
  unsigned ControlHelpId(short control) const;
  // Shows the help of a control (0: of the dialog); answers the context shown.
  unsigned OnHelpInfo(short control);

  void SetCaption(const std::string& caption);
  void ShowControl(short id, bool shown);
  void EnableControl(short id, bool enabled);
  std::string ControlText(short id) const;
  void SetControlText(short id, const std::string& text);
  bool RadioChecked(short id) const;
  void CheckRadio(short id);
  void RegisterEdit(qvEdit* edit) { edits_[edit->Id()] = edit; }
  const qvEdit* EditOf(short id) const;

  // The window procedure's entry (platform use).
  short Procedure(short message, short field, short type, short id);

 protected:
  virtual void DoDataExchange(qvDataExchange& /*dx*/) {}
  // Answers 1; 0 when the dialog put the cursor itself.
  virtual int OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Another push button was pressed.
  virtual void OnCommand(short /*id*/) {}
  // The cursor left an edit.
  virtual void OnKillFocus(short /*id*/) {}

 private:
  void SetState(State state);
  void Build(const qvDialogResource& resource);
  // A push button pressed; Enter presses the default one, as a click would.
  void Press(short button);
  void PressDefault();
  const qvDialogControl* Control(short id) const;

  short resource_id_;
  qvDialogResource resource_;  // while open: its controls where they stand
  short parent_;
  short window_ = 0;
  State state_ = State::Closed;
  int result_ = 0;
  short help_major_ = 0;
  std::map<short, unsigned> help_ids_;
  std::map<short, qvEdit*> edits_;
};

// The help topic of a context help id: "<topic of the major id>#<minor id>" from
// resources/dialogs/help_topics.json; "" when the major id has no topic.
std::string qv_help_topic(unsigned context);
// A help text of resources/help.json, its term codes replaced: of a window ("windows": by panel
// "LIBRARY/PANEL", by library, by dialog topic; "main" for the main window) or of a message
// ("messages": by help id); "" when none is written.
std::string qv_help_text(std::string_view section, const std::string& key);
// The help text of a window (0: the main window), or of a control of it: its dialog's topic, its
// panel's or its library's; "" when none is written.
std::string qv_window_help(short window, short control);
// Shows the help of a context (the help file at its topic); answers the context.
unsigned qv_show_help(unsigned context);
// The context of the help shown last (0 none), for the front end and tests.
unsigned qv_last_help_context();

// "#RRGGBB" for a Windows colour (0x00BBGGRR).
std::string qv_colour_text(unsigned colour);
// The standard colour dialog, starting at `initial` (a Windows colour, 0x00BBGGRR). True with
// *chosen the colour the user confirmed; false, *chosen untouched, when he cancelled.
bool qvChooseColour(short parent, unsigned initial, unsigned* chosen);

// --- Sizers ---------------------------------------------------------------------------------

// A layout as a tree: each child is attached to a side of what is left of its parent's area
// with a size (a control, a gap, or a row of its own children), or fills what is left.
class ccSizer {
 public:
  enum class Side { Left, Right, Top, Bottom, Fill };
  struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
  };

  ccSizer() = default;
  // A child attached to a side (its size across that side) showing a control (0: a gap or a row).
  ccSizer& Add(Side side, int size, short control = 0);
  void SetMargins(int left, int top, int right, int bottom);
  // Lays the tree out in the area.
  void UpdateSize(const Rect& area);
  // Where a control stands after UpdateSize; false when the tree does not show it.
  bool RectOf(short control, Rect* rect) const;

 private:
  Side side_ = Side::Fill;
  int size_ = 0;
  short control_ = 0;
  int margins_[4] = {0, 0, 0, 0};
  Rect rect_;
  std::vector<std::unique_ptr<ccSizer>> children_;
};
