/*
 * Keeps typed rows in memory and carries their changes to grids, notebooks and whatever draws
 * them. User input enters at DeliverToNotebook, which turns an event into a page change, a
 * double-click, or a click or key on the current grid; the grid focuses the row in the data source
 * and then runs a control callback. Cells are edited as text, followed by SetRowChanged and
 * ValidateRow, upon which the source notifies its observers; a grid that is shown and not locked
 * then copies the cell texts again and notifies its own. Sources, callbacks and observers are held
 * by plain pointers, so their lifetimes are the caller's concern.
 */
#include "platform/ui/data_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/base/debug.h"
#include "platform/base/fatal.h"
#include "platform/control/preferences.h"
#include "platform/text/format.h"
#include "platform/text/terms.h"
#include "platform/ui/desktop.h"

qvdmCell qvdmMakeCell(const qvData& value) {
  qvdmCell cell;
  // The first match wins, so where one value class derives from another the derived one has to be
  // tested first.
  if (dynamic_cast<const qvBool*>(&value)) cell.type = qvdmCellType::Bool;
  else if (dynamic_cast<const qvString*>(&value)) cell.type = qvdmCellType::Alpha;
  else if (dynamic_cast<const qvCurrency*>(&value)) cell.type = qvdmCellType::Currency;
  else if (dynamic_cast<const qvNumeric*>(&value)) cell.type = qvdmCellType::Short;
  else if (dynamic_cast<const qvDate*>(&value)) cell.type = qvdmCellType::Date;
  else x_abort("a data-source cell of an unknown value type");
  // Store fills a general value record; just the member that belongs to the cell's type is taken
  // over, the others keep their defaults.
  x_value_def stored{};
  value.Store(stored);
  if (cell.type == qvdmCellType::Alpha) cell.text = stored.alpha;
  else if (cell.type == qvdmCellType::Date) cell.date = stored.date;
  else cell.number = stored.number;
  return cell;
}

std::string qvdmCellText(const qvdmCell& cell) {
  switch (cell.type) {
    case qvdmCellType::Bool: return cell.number != 0 ? "true" : "false";
    case qvdmCellType::Alpha: return cell.text;
    case qvdmCellType::Currency: return xk_format_amount(cell.number);
    // The cast drops a fraction, so a number of 12.9 would show as "12".
    case qvdmCellType::Short: return std::to_string(static_cast<long>(cell.number));
    case qvdmCellType::Date: return xk_format_date(cell.date);
  }
  return "";
}

bool qvdmSetCellText(qvdmCell& cell, std::string_view text) {
  switch (cell.type) {
    case qvdmCellType::Bool:
      if (text != "true" && text != "false") return false;
      cell.number = text == "true" ? 1 : 0;
      return true;
    case qvdmCellType::Alpha: cell.SetText(text); return text.size() <= static_cast<size_t>(X_ALPHA_LEN);
    case qvdmCellType::Currency: {
      // Parsed into a local first, so that a refused text leaves the cell's amount alone.
      double cents = 0;
      if (xk_unformat_amount(text, &cents) != 0) return false;
      cell.number = cents;
      return true;
    }
    case qvdmCellType::Short: {
      int number = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
      // The whole text must be the number: "12x" stops before the end, and "", "+5" and " 5" do
      // not parse at all. 40000 parses as an int but fails the range of a short.
      if (error != std::errc() || end != text.data() + text.size() || number < -32768 || number > 32767) return false;
      cell.number = number;
      return true;
    }
    case qvdmCellType::Date: return xk_unformat_date(text, &cell.date) == 0;
  }
  return false;
}

// Data source.

qvdmQVDataMemDataSource::qvdmQVDataMemDataSource(std::vector<qvdmRow> rows, std::vector<std::string> names,
                                                 const std::vector<const qvData*>& prototypes, std::string, short)
    : names_(std::move(names)) {
  if (prototypes.size() != names_.size()) x_abort("a data source needs one prototype per column");
  for (const qvData* prototype : prototypes) types_.push_back(qvdmMakeCell(*prototype).type);
  // Comes after types_ is filled, because CheckRow compares the rows with it.
  ReplaceAllRows(std::move(rows));
}

void qvdmQVDataMemDataSource::CheckRow(const qvdmRow& row) const {
  // The width is checked before the loop, which indexes types_ by the row's own cell count.
  if (row.size() != types_.size()) x_abort("a data-source row of the wrong width");
  for (size_t c = 0; c < row.size(); ++c)
    if (row[c].type != types_[c]) x_abort("a data-source cell of another type than its column " + names_[c]);
}

void qvdmQVDataMemDataSource::ReplaceAllRows(std::vector<qvdmRow> rows, short, short) {
  X_DEBUG_CHECK(state_ == RowState::Clean, "the rows are replaced while the focused row is not validated");
  // All new rows are checked before the old ones are given up.
  for (const qvdmRow& row : rows) CheckRow(row);
  rows_ = std::move(rows);
  // Forgetting the old focus makes Focus see a move even when row 0 was focused before, so the row
  // callbacks run for the new first row.
  focus_ = -1;
  Focus(rows_.empty() ? -1 : 0);
  // Needed for an empty set of rows: Focus(-1) is then no move and notifies nobody.
  Notify();
}

int qvdmQVDataMemDataSource::IndexForColumn(const std::string& name) const {
  const auto it = std::find(names_.begin(), names_.end(), name);
  return it == names_.end() ? -1 : static_cast<int>(it - names_.begin());
}

int qvdmQVDataMemDataSource::Required(const std::string& name) const {
  const int column = IndexForColumn(name);
  if (column < 0) x_abort("the data source has no column " + name);
  return column;
}

void qvdmQVDataMemDataSource::Focus(int row) {
  X_DEBUG_CHECK(state_ == RowState::Clean, "the focus leaves a row that is not validated");
  const bool moved = row != focus_;
  // Set before the callbacks run, so they read the new row's cells. Observers are told after them
  // and so see what the callbacks changed. Focusing the row that already has the focus does
  // neither.
  focus_ = row;
  if (moved) {
    if (callbacks_) callbacks_->RunRow(QVDM_ROW_EVENT_FOCUS);
    Notify();
  }
}

void qvdmQVDataMemDataSource::MoveToTop(short, short, short) { Focus(rows_.empty() ? -1 : 0); }

void qvdmQVDataMemDataSource::MoveDown() {
  if (CanMoveDown()) Focus(focus_ + 1);
}

// A row out of range is ignored, which also covers a bookmark of -1 taken while there were no
// rows.
void qvdmQVDataMemDataSource::MoveTo(int row) {
  if (row >= 0 && row < RowCount()) Focus(row);
}

std::string qvdmQVDataMemDataSource::NewValueAsString(int column) const {
  if (focus_ < 0 || column < 0 || column >= ColumnCount()) return "";
  return CellText(focus_, column);
}

bool qvdmQVDataMemDataSource::SetValueAsString(int column, std::string_view text) {
  if (focus_ < 0 || column < 0 || column >= ColumnCount()) return false;
  if (!qvdmSetCellText(rows_[static_cast<size_t>(focus_)][static_cast<size_t>(column)], text)) return false;
  // Observers are not told yet: an edit reaches the grids when ValidateRow accepts the row, so
  // several cells can be set with one redraw.
  state_ = RowState::Edited;
  return true;
}

void qvdmQVDataMemDataSource::SetRowChanged() { state_ = RowState::Changed; }

bool qvdmQVDataMemDataSource::ValidateRow() {
  X_DEBUG_CHECK(state_ != RowState::Edited, "a row is validated before it was marked changed");
  const bool changed = state_ == RowState::Changed;
  // The row is clean before observers hear of it, so one that moves the focus in answer passes the
  // check in Focus. A row not marked by SetRowChanged is accepted without a notification.
  state_ = RowState::Clean;
  if (changed) Notify();
  return true;
}

void qvdmQVDataMemDataSource::SetCallbacks(qvdmCallbackMgr* callbacks, qvdmControlMgr*) { callbacks_ = callbacks; }

void qvdmQVDataMemDataSource::AddObserver(qvdmObserver* observer) { observers_.push_back(observer); }

void qvdmQVDataMemDataSource::RemoveObserver(qvdmObserver* observer) { std::erase(observers_, observer); }

void qvdmQVDataMemDataSource::Notify() {
  // Loops over a copy, because Changed may add or remove observers and that would invalidate the
  // iteration. One removed during the round is still called in it, so it has to live until the
  // round ends.
  for (qvdmObserver* o : std::vector<qvdmObserver*>(observers_)) o->Changed();
}

void qvdmCallbackMgr::RunRow(short event) {
  const auto it = row_.find(event);
  if (it == row_.end()) return;
  for (const RowCallback& callback : it->second) callback();
}

short qvdmControlMgr::Run(short event, const qvdmKey& key) const {
  const auto it = control_.find(event);
  return it == control_.end() ? 0 : it->second(key);
}

std::string qvdmDEXProxy::Text() const {
  if (!source_) return "";
  // The name is looked up at each call, and an unknown one gives "" here, where the source's own
  // access by name aborts.
  const int column = source_->IndexForColumn(column_);
  return column < 0 ? "" : source_->NewValueAsString(column);
}

// Grid window.

qvdmGridWnd::qvdmGridWnd(short id, const qvdmGridAttribs& attribs, qvdmQVDataMemDataSource* source)
    : id_(id), attribs_(attribs), source_(source) {
  if (source_) source_->AddObserver(this);
}

qvdmGridWnd::~qvdmGridWnd() {
  // The source is used here, so it must outlive the grid.
  if (source_) source_->RemoveObserver(this);
  for (qvdmObserver* o : std::vector<qvdmObserver*>(observers_)) o->Gone(this);
}

void qvdmGridWnd::AddColumn(const std::string& source_column, qvdmGridColAttribs attribs,
                            std::unique_ptr<qvdmControl> control) {
  if (!source_ || source_->IndexForColumn(source_column) < 0) x_abort("the grid's data source has no column " + source_column);
  // The control must not be null, since Click dereferences it. Adding a column does not refetch,
  // so columns added after Show appear with the next Refetch.
  columns_.push_back(Column{std::move(attribs), std::move(control), qvdmDEXProxy(source_, source_column)});
}

// Answers the place in the grid, which can differ from the column's index in the data source.
int qvdmGridWnd::ColumnOf(const std::string& source_column) const {
  for (size_t c = 0; c < columns_.size(); ++c)
    if (columns_[c].proxy.Column() == source_column) return static_cast<int>(c);
  return -1;
}

namespace {
std::string width_name(const std::string& column) { return "width." + column; }
std::string hidden_name(const std::string& column) { return "hidden." + column; }
}  // namespace

void qvdmGridWnd::SetRegistryKey(std::string key) {
  key_ = std::move(key);
  // Only columns already added are restored, so the key is set after the last AddColumn. A stored
  // width of 0 or less is ignored and the column keeps its own.
  for (Column& c : columns_) {
    short value = 0;
    if (xpref_get_value(XPREF_USER, key_, width_name(c.proxy.Column()), c.attribs.width, &value) == 0 && value > 0)
      c.attribs.width = value;
    if (xpref_get_value(XPREF_USER, key_, hidden_name(c.proxy.Column()), 0, &value) == 0)
      c.attribs.hidden = value != 0;
  }
  Notify();
}

void qvdmGridWnd::SaveLayout() const {
  if (key_.empty()) return;
  for (const Column& c : columns_) {
    xpref_put_value(XPREF_USER, key_, width_name(c.proxy.Column()), c.attribs.width);
    xpref_put_value(XPREF_USER, key_, hidden_name(c.proxy.Column()), c.attribs.hidden ? 1 : 0);
  }
}

// Locks nest, and drawing resumes when the last is released. Unlocking does not catch up on
// changes made meanwhile; that takes a call of Refetch or the next change.
void qvdmGridWnd::UnlockDrawing() {
  X_DEBUG_CHECK(locks_ > 0, "the grid's drawing is unlocked more often than it was locked");
  if (locks_ > 0) --locks_;
}

void qvdmGridWnd::Refetch() {
  shown_rows_.clear();
  if (source_) {
    std::vector<int> shown_columns;
    // Column names are resolved once here instead of for every cell. Hidden columns are included,
    // so a text's place in its row matches the place in columns_: 3 rows under 4 columns give 3
    // lists of 4 texts.
    for (const Column& c : columns_) shown_columns.push_back(source_->IndexForColumn(c.proxy.Column()));
    shown_rows_.reserve(static_cast<size_t>(source_->RowCount()));
    for (int r = 0; r < source_->RowCount(); ++r) {
      std::vector<std::string>& row = shown_rows_.emplace_back();
      row.reserve(shown_columns.size());
      for (int column : shown_columns) row.push_back(source_->CellText(r, column));
    }
    shown_focus_ = source_->FocusRow();
  }
  Notify();
}

void qvdmGridWnd::Changed() {
  // A change that arrives while the grid is locked or not shown is dropped, not queued.
  if (!DrawingLocked() && shown_) Refetch();
}

std::string qvdmGridWnd::FocusUser(int row) {
  if (!source_ || row < 0 || row >= source_->RowCount())
    return "the grid has no row " + std::to_string(row + 1);
  source_->MoveTo(row);
  return "";
}

std::string qvdmGridWnd::Click(int row, int column) {
  // The column is checked before the row is focused, so a refused click leaves the focus where it
  // was.
  if (column < 0 || column >= static_cast<int>(columns_.size())) return "the grid has no column " + std::to_string(column + 1);
  if (columns_[static_cast<size_t>(column)].attribs.hidden) return "column " + std::to_string(column + 1) + " is hidden";
  if (std::string why = FocusUser(row); !why.empty()) return why;
  const qvdmControl& control = *columns_[static_cast<size_t>(column)].control;
  // The click does not change the cell itself; that is left to the callback, which finds the
  // clicked row focused.
  if (control.kind() == qvdmControl::Kind::CheckBox && controls_) controls_->Run(QVDM_CONTROL_CLICK, qvdmKey{});
  return "";
}

std::string qvdmGridWnd::Key(int row, const qvdmKey& key) {
  if (std::string why = FocusUser(row); !why.empty()) return why;
  if (controls_) controls_->Run(QVDM_CONTROL_KEY, key);
  return "";
}

std::string qvdmGridWnd::ResizeColumn(int column, short width) {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return "the grid has no column " + std::to_string(column + 1);
  // Matches SetRegistryKey, which takes only stored widths above 0, so a width saved here is
  // accepted when it is read back.
  if (width < 1) return "a column is at least 1 wide";
  columns_[static_cast<size_t>(column)].attribs.width = width;
  SaveLayout();
  Notify();
  return "";
}

std::string qvdmGridWnd::HideColumn(int column, bool hidden) {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return "the grid has no column " + std::to_string(column + 1);
  // The style governs both directions: without it a hidden column cannot be shown again through
  // this call either.
  if (!(attribs_.grid_style & qvdmGridAttribs::GRID_ALLOW_HIDESHOW_COLS_UI)) return "the grid's columns cannot be hidden";
  columns_[static_cast<size_t>(column)].attribs.hidden = hidden;
  SaveLayout();
  Notify();
  return "";
}

void qvdmGridWnd::RemoveObserver(qvdmObserver* observer) { std::erase(observers_, observer); }

void qvdmGridWnd::Notify() {
  for (qvdmObserver* o : std::vector<qvdmObserver*>(observers_)) o->Changed();
}

// Notebook pages.

qvdmNBDialog::qvdmNBDialog(qvdmNotebook* notebook, short resource_id, short help_major)
    : notebook_(notebook), resource_id_(resource_id), help_major_(help_major) {}

void qvdmNBDialog::SetText(short id, std::string text) {
  texts_[id] = std::move(text);
  if (notebook_) notebook_->PageChanged();
}

std::string qvdmNBDialog::Text(short id) const {
  // A bound column wins over a text given by SetText for the same id.
  if (const auto bound = bound_.find(id); bound != bound_.end()) return bound->second->Text();
  const auto it = texts_.find(id);
  return it == texts_.end() ? "" : it->second;
}

void qvdmNBDialog::ShowControl(short id, bool shown) {
  shown_[id] = shown;
  if (notebook_) notebook_->PageChanged();
}

bool qvdmNBDialog::ControlShown(short id) const {
  // Controls are shown unless ShowControl has said otherwise.
  const auto it = shown_.find(id);
  return it == shown_.end() || it->second;
}

void qvdmNBDialog::SetTextColour(short id, long colour) {
  colours_[id] = colour;
  if (notebook_) notebook_->PageChanged();
}

unsigned long qvdmNBDialog::ControlHelpId(short id) const {
  const auto it = help_ids_.find(id);
  return it == help_ids_.end() ? 0 : it->second;
}

long qvdmNBDialog::TextColour(short id) const {
  const auto it = colours_.find(id);
  return it == colours_.end() ? -1 : it->second;
}

void qvdmNBDialog::Bind(short id, std::unique_ptr<qvdmDEXProxy> proxy) { bound_[id] = std::move(proxy); }

std::optional<qvdmKey> qvdmParseKey(std::string_view name) {
  qvdmKey key;
  auto lower = [](std::string_view t) {
    std::string l(t);
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l;
  };
  // Modifiers are stripped in any order until none is left: "Ctrl+Shift+a" becomes "Shift+a" with
  // ctrl set, then "a" with shift set. Lower case serves the comparison alone, so "A" and "a" give
  // different codes.
  for (;;) {
    const std::string l = lower(name);
    if (l.starts_with("shift+") && name.size() > 6) key.shift = true, name.remove_prefix(6);
    else if (l.starts_with("ctrl+") && name.size() > 5) key.ctrl = true, name.remove_prefix(5);
    else if (l.starts_with("alt+") && name.size() > 4) key.alt = true, name.remove_prefix(4);
    else break;
  }
  // The blank has to be named: " " is refused, as is a character of more than one byte.
  if (lower(name) == "space") key.code = qvdmKey::Space;
  else if (name.size() == 1 && name[0] != ' ') key.code = static_cast<unsigned char>(name[0]);
  else return std::nullopt;
  return key;
}

std::string qvdmKeyName(const qvdmKey& key) {
  // Modifiers come in a fixed order, so "alt+shift+x" once parsed is named "Shift+Alt+x".
  std::string name = std::string(key.shift ? "Shift+" : "") + (key.ctrl ? "Ctrl+" : "") + (key.alt ? "Alt+" : "");
  return name + (key.code == qvdmKey::Space ? std::string("Space") : std::string(1, static_cast<char>(key.code)));
}

// Notebook.

namespace {
std::vector<qvdmNotebook*>& shown_notebooks() {
  // Built at first use, so it does not depend on the order in which static objects are
  // initialised. The pointers are not owned; the notebook's destructor takes its own out.
  static std::vector<qvdmNotebook*> notebooks;
  return notebooks;
}
}  // namespace

const std::vector<qvdmNotebook*>& qvdmNotebook::ShownNotebooks() { return shown_notebooks(); }

qvdmNotebook::~qvdmNotebook() {
  // Taken off the list first, so that an observer reacting to Gone no longer finds this notebook
  // among those shown.
  std::erase(shown_notebooks(), this);
  for (qvdmObserver* o : std::vector<qvdmObserver*>(observers_)) o->Gone(this);
  // A window that outlives its notebook shows none.
  for (short handle : ui::Desktop::Get().Order())
    if (ui::WindowRecord* w = ui::Desktop::Get().Require(handle); w && w->notebook == this) {
      w->notebook = nullptr;
      ui::Desktop::Get().Changed(*w);
    }
}

void qvdmNotebook::AddPage(std::unique_ptr<qvdmNBStdPageMgr> manager) {
  pages_.push_back(std::move(manager));
  Notify();
}

void qvdmNotebook::Show() {
  // A second Show adds no second entry and leaves the notebook's place in the order as it was.
  if (!shown_) shown_notebooks().push_back(this);
  shown_ = true;
  Notify();
}

std::string qvdmNotebook::ChangePage(int page) {
  if (page < 0 || page >= PageCount()) return "the notebook has no page " + std::to_string(page + 1);
  // Asking for the current page succeeds without consulting the callback.
  if (page == current_) return "";
  if (const auto it = callbacks_.find(QVDM_NB_PAGE_CHANGING); it != callbacks_.end() && it->second(current_) != 0)
    return "the page " + PageAt(current_).Title() + " stays";
  current_ = page;
  Notify();
  return "";
}

std::string qvdmNotebook::DoubleClick(short control) {
  // Without pages current_ is still 0, so it has to be compared with the count before PageAt is
  // used.
  if (current_ >= PageCount() || !PageAt(current_).Page()) return "the notebook shows no page";
  return PageAt(current_).Page()->OnDoubleClick(control);
}

unsigned long qvdmNotebook::ControlHelpId(short control) const {
  // A page's control comes before a window button with the same id; an answer of 0 from the page
  // passes the question on to the buttons.
  if (current_ < PageCount() && PageAt(current_).Page())
    if (const unsigned long context = PageAt(current_).Page()->ControlHelpId(control); context != 0) return context;
  const auto it = button_help_ids_.find(control);
  return it == button_help_ids_.end() ? 0 : it->second;
}

qvdmGridWnd* qvdmNotebook::CurrentGrid() const {
  return current_ < PageCount() && PageAt(current_).Page() ? PageAt(current_).Page()->Grid() : nullptr;
}

void qvdmNotebook::RemoveObserver(qvdmObserver* observer) { std::erase(observers_, observer); }

void qvdmNotebook::Notify() {
  for (qvdmObserver* o : std::vector<qvdmObserver*>(observers_)) o->Changed();
}

qvdmNotebookWindowLayout qvdmLayoutNotebookWindow(int width, int height, size_t buttons) {
  constexpr int kMargin = 7, kButtonWidth = 50, kButtonGap = 1, kRowHeight = 14, kAboveRow = 7;
  ccSizer root;
  // At the smallest size, 403 by 285, the margins leave x 7 to 396 and y 7 to 278. The buttons
  // take y 264 to 278 and the notebook y 7 to 257. Of two buttons the second spans x 346 to 396
  // and the first 295 to 345.
  root.SetMargins(kMargin, kMargin, kMargin, kMargin);
  ccSizer& row = root.Add(ccSizer::Side::Bottom, kRowHeight);
  // Laid from the right, the last first; the sizer knows each by its place in the row (1 up).
  for (size_t i = buttons; i-- > 0;) {
    row.Add(ccSizer::Side::Right, kButtonWidth, static_cast<short>(i + 1));
    if (i > 0) row.Add(ccSizer::Side::Right, kButtonGap);
  }
  root.Add(ccSizer::Side::Bottom, kAboveRow);
  // Negative, so it cannot meet a button's number, which starts at 1.
  constexpr short kNotebook = -1;
  root.Add(ccSizer::Side::Fill, 0, kNotebook);
  root.UpdateSize({0, 0, std::max<int>(width, QVDM_NOTEBOOK_MIN_WIDTH), std::max<int>(height, QVDM_NOTEBOOK_MIN_HEIGHT)});
  qvdmNotebookWindowLayout layout;
  root.RectOf(kNotebook, &layout.notebook);
  // Sized before the loop, which hands out addresses of its elements.
  layout.buttons.resize(buttons);
  for (size_t i = 0; i < buttons; ++i) root.RectOf(static_cast<short>(i + 1), &layout.buttons[i]);
  return layout;
}

short qvdmOpenNotebookWindow(short application_id, const char* title, qvdmNotebook* notebook, xw_window_proc proc,
                             void* data) {
  auto w = std::make_shared<ui::WindowRecord>();
  w->kind = ui::WindowKind::Window;
  w->title = wklRepTermCode(title ? title : "");
  // In cells of the panels' grid: a dialog unit is a quarter of a character wide and an eighth high.
  w->def.width = QVDM_NOTEBOOK_MIN_WIDTH / 4;
  // Whole-number division drops the fractions: 403 / 4 gives 100 columns and 285 / 8 gives 35
  // rows.
  w->def.height = QVDM_NOTEBOOK_MIN_HEIGHT / 8;
  w->def.application_id = application_id;
  w->def.modal = 1;
  w->proc = proc;
  w->data = data;
  w->notebook = notebook;
  const short handle = ui::Desktop::Get().Open(std::move(w));
  // The handle exists only once the desktop has opened the record. The window keeps a plain
  // pointer to the notebook, which the notebook's destructor clears.
  if (notebook) notebook->window_ = handle;
  return handle;
}

namespace ui {

std::string DeliverToNotebook(WindowRecord& window, const InputEvent& event) {
  qvdmNotebook* notebook = window.notebook;
  if (!notebook) return "the window " + window.title + " shows no notebook";
  // Tabs and double-clicks are handled before the grid is looked up, since they also work on a
  // page without one. Event numbers count from 1, so tab 2 asks for page 1.
  if (event.kind == InputEvent::Kind::Tab) return notebook->ChangePage(event.number - 1);
  if (event.kind == InputEvent::Kind::DoubleClick) return notebook->DoubleClick(event.field);
  qvdmGridWnd* grid = notebook->CurrentGrid();
  if (!grid) return "the page " + notebook->PageAt(notebook->CurrentPage()).Title() + " shows no grid";
  if (event.kind == InputEvent::Kind::GridClick) {
    // The event names the column by its data-source name; Click wants its place in the grid.
    const int column = grid->ColumnOf(event.text);
    if (column < 0) return "the grid shows no column " + event.text;
    return grid->Click(event.number - 1, column);
  }
  // Whatever kind is left is treated as a key press, with the key's name in the text and the row
  // in the number.
  const std::optional<qvdmKey> key = qvdmParseKey(event.text);
  if (!key) return "unknown key " + event.text;
  return grid->Key(event.number - 1, *key);
}

}  // namespace ui
