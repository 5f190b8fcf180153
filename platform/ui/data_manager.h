// Data-manager controls (qvdm*): an in-memory data source of typed rows, a grid window that shows
// its rows through one control per column (a check box or an edit line), and a notebook of pages.
// Headless: a front end draws what these hold (qvdmObserver) and hands the user's clicks and keys
// to the grid and the notebook; scripts do the same through the window that shows the notebook.
//
// The rows of a data source. Every change of a row's cells is followed by SetRowChanged and
// ValidateRow; only a validated row may lose the focus. The focused row's state:
//
//   Clean    -- a cell set as text (SetValueAsString) -->  Edited
//   Edited   -- a cell set -->                             Edited
//   Clean, Edited, Changed -- SetRowChanged -->            Changed
//   Changed  -- a cell set -->                             Edited
//   Changed  -- ValidateRow -->                            Clean   the grids show the row again
//   Clean    -- ValidateRow -->                            Clean
//   Clean    -- the focus moves, the rows are replaced --> Clean   (the new focused row)
//
// Debug builds check that an Edited row is not validated before it was marked changed and that
// the focus never leaves an Edited or Changed row.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/typed.h"
#include "platform/base/value.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"

// The kinds of cell a column holds, taken from the prototype value given for it.
enum class qvdmCellType : unsigned char { Bool, Alpha, Currency, Short, Date };

// One cell: a typed value. An Alpha cell holds its text (at most X_ALPHA_LEN bytes, as a value's
// text), a Date cell its date, the others their number (a bool 0 or 1, an amount in whole cents).
// Only what its type uses is kept: a page holds a cell for every column of every row.
struct qvdmCell {
  qvdmCellType type = qvdmCellType::Alpha;
  x_date_type date{};
  double number = 0;
  std::string text;

  // The text, cut as a value's text is.
  void SetText(std::string_view t) { text.assign(t.substr(0, static_cast<size_t>(X_ALPHA_LEN))); }
};
// A cell of a value's type holding that value (qvBool, qvAlpha, qvCurrency, qvNum<short>, qvDate).
qvdmCell qvdmMakeCell(const qvData& value);
// The text of a cell: "true"/"false", the text, an amount as 1,234.56, a number, a date as
// MM/DD/YYYY ("" none).
std::string qvdmCellText(const qvdmCell& cell);
// Reads a text into a cell of its type; false, the cell unchanged, for a text the type refuses.
bool qvdmSetCellText(qvdmCell& cell, std::string_view text);

using qvdmRow = std::vector<qvdmCell>;

class qvdmCallbackMgr;
class qvdmControlMgr;

// Told of what a front end draws: the rows, one row, the focus.
class qvdmObserver {
 public:
  virtual ~qvdmObserver() = default;
  virtual void Changed() = 0;
  // A grid or notebook observed is being destroyed.
  virtual void Gone(const void* /*what*/) {}
};

enum : short {
  QVDM_ROW_EVENT_FOCUS = 7,  // row callback: the focused row changed
  QVDM_CONTROL_CLICK = 5,    // control event: a cell's check box was clicked
  QVDM_CONTROL_KEY = 7,      // control event: a key was pressed on a cell
  QVDM_NB_PAGE_CHANGING = 15,  // notebook callback: the current page is about to be left
};

class qvdmQVDataMemDataSource {
 public:
  enum class RowState { Clean, Edited, Changed };

  // Rows, the column names and one prototype value per column (its type is the column's). A
  // row of the wrong width, or a cell of another type than its column, is a programming error.
  qvdmQVDataMemDataSource(std::vector<qvdmRow> rows, std::vector<std::string> names,
                          const std::vector<const qvData*>& prototypes, std::string key_name = "", short sort = 0);
  qvdmQVDataMemDataSource(const qvdmQVDataMemDataSource&) = delete;
  qvdmQVDataMemDataSource& operator=(const qvdmQVDataMemDataSource&) = delete;

  // Replaces every row; the focus goes to the first row (none when empty).
  void ReplaceAllRows(std::vector<qvdmRow> rows, short a = 0, short b = 1);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int ColumnCount() const { return static_cast<int>(names_.size()); }
  const std::string& ColumnName(int column) const { return names_[static_cast<size_t>(column)]; }
  qvdmCellType ColumnType(int column) const { return types_[static_cast<size_t>(column)]; }
  // -1 when there is no such column.
  int IndexForColumn(const std::string& name) const;

  // The focus: a row index from 0, -1 when there are no rows.
  int FocusRow() const { return focus_; }
  void MoveToTop(short a = 0, short b = 1, short c = 0);
  bool CanMoveDown() const { return focus_ + 1 < RowCount(); }
  void MoveDown();
  void MoveTo(int row);
  // A bookmark stays on its row until the rows are replaced.
  using Bookmark = int;
  Bookmark GetBookmark() const { return focus_; }
  void GotoBookmark(Bookmark bookmark) { MoveTo(bookmark); }

  // Cells of the focused row, by column index or name. A name that is no column is a
  // programming error.
  std::string NewValueAsString(int column) const;
  std::string NewValueAsString(const std::string& name) const { return NewValueAsString(Required(name)); }
  // False, the cell unchanged, for a text the column's type refuses.
  bool SetValueAsString(int column, std::string_view text);
  bool SetValueAsString(const std::string& name, std::string_view text) { return SetValueAsString(Required(name), text); }
  const qvdmCell& Cell(int row, int column) const { return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)]; }
  std::string CellText(int row, int column) const { return qvdmCellText(Cell(row, column)); }

  void SetRowChanged();
  // Accepts the focused row's cells: the grids show the row again.
  bool ValidateRow();
  RowState State() const { return state_; }

  // The row callbacks are run when the focus moves (row event 7); the control manager is the
  // grid's.
  void SetCallbacks(qvdmCallbackMgr* callbacks, qvdmControlMgr* controls);

  void AddObserver(qvdmObserver* observer);
  void RemoveObserver(qvdmObserver* observer);

 private:
  int Required(const std::string& name) const;
  void CheckRow(const qvdmRow& row) const;
  void Focus(int row);
  void Notify();

  std::vector<std::string> names_;
  std::vector<qvdmCellType> types_;
  std::vector<qvdmRow> rows_;
  int focus_ = -1;
  RowState state_ = RowState::Clean;
  qvdmCallbackMgr* callbacks_ = nullptr;
  std::vector<qvdmObserver*> observers_;
};

// Row callbacks by event; each answers 1 to go on.
class qvdmCallbackMgr {
 public:
  using RowCallback = std::function<short()>;
  void AddRowCallback(short event, RowCallback callback) { row_[event].push_back(std::move(callback)); }
  void RunRow(short event);

 private:
  std::map<short, std::vector<RowCallback>> row_;
};

// A key as the grid gets it.
struct qvdmKey {
  enum : short { Space = ' ' };
  short code = 0;  // a character code, or a key code of platform/ui/window.h
  bool shift = false, ctrl = false, alt = false;
};

// Keys by name: "Space", a single character, with "Shift+", "Ctrl+", "Alt+" before them (any
// case). Null for a name it does not know.
std::optional<qvdmKey> qvdmParseKey(std::string_view name);
std::string qvdmKeyName(const qvdmKey& key);

// Control events of a grid window by number (5 a click on a check box, 7 a key).
class qvdmControlMgr {
 public:
  using ControlCallback = std::function<short(const qvdmKey& key)>;
  void SetControlCallback(short event, ControlCallback callback) { control_[event] = std::move(callback); }
  // Answers the callback's answer, 0 when none is registered.
  short Run(short event, const qvdmKey& key) const;

 private:
  std::map<short, ControlCallback> control_;
};

// A control of a column or of a page: its id, help id and how it shows a cell.
class qvdmControl {
 public:
  enum class Kind { CheckBox, EditLine };
  virtual ~qvdmControl() = default;
  Kind kind() const { return kind_; }
  short id = 0;
  unsigned long help_id = 0;
  bool read_only = true;
  bool right_aligned = false;

 protected:
  explicit qvdmControl(Kind kind) : kind_(kind) {}

 private:
  Kind kind_;
};

class qvdmCheckBox : public qvdmControl {
 public:
  qvdmCheckBox() : qvdmControl(Kind::CheckBox) {}
};

class qvdmEditLine : public qvdmControl {
 public:
  qvdmEditLine() : qvdmControl(Kind::EditLine) {}
};

// Binds a control to a column of a data source: the control shows the focused row's cell.
class qvdmDEXProxy {
 public:
  qvdmDEXProxy(const qvdmQVDataMemDataSource* source, std::string column) : source_(source), column_(std::move(column)) {}
  const std::string& Column() const { return column_; }
  // The focused row's cell as text, "" without a focused row.
  std::string Text() const;

 private:
  const qvdmQVDataMemDataSource* source_;
  std::string column_;
};

struct qvdmGridAttribs {
  enum : unsigned {
    STD_GRIDROW_STYLE = 0x1,
    STD_GRIDCOL_STYLE = 0x1,
    COLS_RESIZE = 0x2,
    COLS_DBLLINEHDR = 0x4,
    RECSELECT_GRID_STYLE = 0x1,
    GRID_MULTIROWSELECT = 0x2,
    GRID_HORZLINES = 0x4,
    GRID_VERTLINES = 0x8,
    GRID_SNAPTOWHOLEROW = 0x10,
    GRID_ALLOW_HIDESHOW_COLS_UI = 0x20,
  };
  unsigned row_style = 0, col_style = 0, grid_style = 0;
};

struct qvdmGridColAttribs {
  std::string title;
  short width = 75;  // dialog units
  bool hidden = false;
};

// A grid window over a data source: columns in order, each a title, a width and the control
// that shows and edits its cell. The user's column layout (widths, hidden columns) is kept under
// the grid's registry key in the user's preferences.
class qvdmGridWnd : public qvdmObserver {
 public:
  qvdmGridWnd(short id, const qvdmGridAttribs& attribs, qvdmQVDataMemDataSource* source);
  ~qvdmGridWnd() override;
  qvdmGridWnd(const qvdmGridWnd&) = delete;
  qvdmGridWnd& operator=(const qvdmGridWnd&) = delete;

  struct Column {
    qvdmGridColAttribs attribs;
    std::unique_ptr<qvdmControl> control;
    qvdmDEXProxy proxy;
  };

  short Id() const { return id_; }
  const qvdmGridAttribs& Attribs() const { return attribs_; }
  qvdmQVDataMemDataSource* Source() const { return source_; }
  // Appends a column showing the data source's column through the control.
  void AddColumn(const std::string& source_column, qvdmGridColAttribs attribs, std::unique_ptr<qvdmControl> control);
  const std::vector<Column>& Columns() const { return columns_; }
  // -1 when the grid shows no such data-source column.
  int ColumnOf(const std::string& source_column) const;
  void SetControlMgr(qvdmControlMgr* controls) { controls_ = controls; }
  // Where the user's column layout is kept; the layout kept there is taken at once.
  void SetRegistryKey(std::string key);
  const std::string& RegistryKey() const { return key_; }
  void Show() { shown_ = true; Refetch(); }
  bool Shown() const { return shown_; }

  // Drawing: while locked the grid keeps showing what it showed; Refetch reads the rows again.
  void LockDrawing() { ++locks_; }
  void UnlockDrawing();
  bool DrawingLocked() const { return locks_ > 0; }
  void Refetch();
  // What the grid shows: per row, the text of each column (check boxes "true"/"false").
  const std::vector<std::vector<std::string>>& ShownRows() const { return shown_rows_; }
  int ShownFocus() const { return shown_focus_; }

  // The user's actions. Each answers "" or why it cannot be done.
  std::string Click(int row, int column);  // focuses the row; a check-box column's click is event 5
  std::string Key(int row, const qvdmKey& key);  // focuses the row; the key is event 7
  std::string ResizeColumn(int column, short width);
  std::string HideColumn(int column, bool hidden);

  void Changed() override;  // the data source changed
  void AddObserver(qvdmObserver* observer) { observers_.push_back(observer); }
  void RemoveObserver(qvdmObserver* observer);

 private:
  std::string FocusUser(int row);
  void SaveLayout() const;
  void Notify();

  short id_;
  qvdmGridAttribs attribs_;
  qvdmQVDataMemDataSource* source_;
  qvdmControlMgr* controls_ = nullptr;
  std::vector<Column> columns_;
  std::string key_;
  bool shown_ = false;
  int locks_ = 0;
  std::vector<std::vector<std::string>> shown_rows_;
  int shown_focus_ = -1;
  std::vector<qvdmObserver*> observers_;
};

class qvdmNotebook;

// A page of a notebook: a dialog of controls by id (texts, hidden flags), the edit lines bound to
// data-source columns, and the grid it holds.
class qvdmNBDialog {
 public:
  qvdmNBDialog(qvdmNotebook* notebook, short resource_id, short help_major);
  virtual ~qvdmNBDialog() = default;
  qvdmNBDialog(const qvdmNBDialog&) = delete;
  qvdmNBDialog& operator=(const qvdmNBDialog&) = delete;

  qvdmNotebook* Notebook() const { return notebook_; }
  short ResourceId() const { return resource_id_; }
  short HelpMajor() const { return help_major_; }
  unsigned long HelpId(short minor) const { return static_cast<unsigned long>(help_major_) * 65536ul + static_cast<unsigned long>(minor); }

  // Controls by id: their text and whether they are shown.
  void SetText(short id, std::string text);
  std::string Text(short id) const;
  void ShowControl(short id, bool shown);
  bool ControlShown(short id) const;
  // An edit line bound to a column: it shows the focused row's cell.
  void Bind(short id, std::unique_ptr<qvdmDEXProxy> proxy);
  // An edit box on a control (a read-only total): shown as an edit, not as a label.
  void AttachEdit(short id) { edits_[id] = true; }
  bool IsEdit(short id) const { return edits_.count(id) != 0 || bound_.count(id) != 0; }
  // The colour of a control's text (0x00BBGGRR), -1 the page's own.
  void SetTextColour(short id, long colour);
  long TextColour(short id) const;
  // Context help of a control (major * 65536 + minor); 0 none.
  void SetControlHelpId(short id, unsigned long context) { help_ids_[id] = context; }
  unsigned long ControlHelpId(short id) const;
  // The user double-clicked the page at a control's place (0: elsewhere). "" done, or why not.
  virtual std::string OnDoubleClick(short /*control*/) { return ""; }

  // The page's layout below its grid: rows from the top, each of controls from the left. A
  // place of id 0 is a gap of its width, or with width 0 the room that pushes the rest right.
  struct Place {
    short id = 0;
    short width = 0;  // dialog units
  };
  using Row = std::vector<Place>;
  void SetLayout(std::vector<Row> rows) { layout_ = std::move(rows); }
  const std::vector<Row>& LayoutRows() const { return layout_; }
  // The grid the page holds (null none).
  virtual qvdmGridWnd* Grid() const = 0;

 private:
  qvdmNotebook* notebook_;
  short resource_id_, help_major_;
  std::map<short, std::string> texts_;
  std::map<short, bool> shown_;
  std::map<short, std::unique_ptr<qvdmDEXProxy>> bound_;
  std::map<short, bool> edits_;
  std::map<short, long> colours_;
  std::map<short, unsigned long> help_ids_;
  std::vector<Row> layout_;
};

// Manages one page of a notebook: its title.
class qvdmNBStdPageMgr {
 public:
  qvdmNBStdPageMgr(qvdmNBDialog* page, std::string title) : page_(page), title_(std::move(title)) {}
  qvdmNBDialog* Page() const { return page_; }
  const std::string& Title() const { return title_; }

 private:
  qvdmNBDialog* page_;
  std::string title_;
};

// A notebook of pages, page 0 first. Before the current page is left, callback 15 is asked with
// the current page: 0 lets the change go on, 1 keeps the page.
class qvdmNotebook {
 public:
  qvdmNotebook() = default;
  ~qvdmNotebook();
  qvdmNotebook(const qvdmNotebook&) = delete;
  qvdmNotebook& operator=(const qvdmNotebook&) = delete;

  void AddPage(std::unique_ptr<qvdmNBStdPageMgr> manager);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  const qvdmNBStdPageMgr& PageAt(int page) const { return *pages_[static_cast<size_t>(page)]; }
  int CurrentPage() const { return current_; }
  using PageCallback = std::function<short(int current)>;
  void SetCallback(short event, PageCallback callback) { callbacks_[event] = std::move(callback); }
  void Show();
  bool Shown() const { return shown_; }
  // The user asks for a page. "" done, or why the page stays.
  std::string ChangePage(int page);

  // The notebooks shown, the last on top.
  static const std::vector<qvdmNotebook*>& ShownNotebooks();
  // The grid of the current page (null none).
  qvdmGridWnd* CurrentGrid() const;
  void AddObserver(qvdmObserver* observer) { observers_.push_back(observer); }
  void RemoveObserver(qvdmObserver* observer);
  friend short qvdmOpenNotebookWindow(short, const char*, qvdmNotebook*, xw_window_proc, void*);
  // A page's controls changed: the observers draw them again.
  void PageChanged() { Notify(); }
  // The window that shows the notebook (0 none yet).
  short WindowHandle() const { return window_; }
  // A double-click on the current page at a control's place. "" done, or why not.
  std::string DoubleClick(short control);

  // Context help of the buttons of the window that shows the notebook.
  void SetButtonHelpIds(std::map<short, unsigned long> buttons) { button_help_ids_ = std::move(buttons); }
  // The context help id of a control: of the current page's controls, else of the window's
  // buttons; 0 none.
  unsigned long ControlHelpId(short control) const;

 private:
  void Notify();

  std::vector<std::unique_ptr<qvdmNBStdPageMgr>> pages_;
  std::map<short, PageCallback> callbacks_;
  int current_ = 0;
  bool shown_ = false;
  std::vector<qvdmObserver*> observers_;
  short window_ = 0;
  std::map<short, unsigned long> button_help_ids_;
};

// The smallest size of a notebook window, in dialog units.
inline constexpr short QVDM_NOTEBOOK_MIN_WIDTH = 403, QVDM_NOTEBOOK_MIN_HEIGHT = 285;

// Where a notebook window shows its notebook and its buttons, in dialog units from the top left
// of its client area (taken as at least the smallest size): margins of 7, the buttons in one row
// 14 high at the bottom right, each 50 wide and 1 apart in the window's order, a gap of 7 above
// them, and the notebook in the rest.
struct qvdmNotebookWindowLayout {
  ccSizer::Rect notebook;
  std::vector<ccSizer::Rect> buttons;  // in the window's order, left to right
};
qvdmNotebookWindowLayout qvdmLayoutNotebookWindow(int width, int height, size_t buttons);

// Opens a modal window of the model that shows the notebook: its tabs, the grid and controls of
// the current page, and the buttons the procedure draws. Tabs, clicks and keys on its grids reach
// the notebook as input events (tab, click, gridkey in scripts); the procedure gets the window's
// other messages. Answers the window's handle.
short qvdmOpenNotebookWindow(short application_id, const char* title, qvdmNotebook* notebook, xw_window_proc proc,
                             void* data);
