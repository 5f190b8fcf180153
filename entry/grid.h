// The entry-grid engine: c3Grid owns one grid of the grid manager (platform/grid/manager.h),
// keeps the grid's rows in a row store (c3GridPages of c3GridRow), binds the grid's columns to
// data-file fields (c3GridColumn) and turns every grid-manager callback and window message into
// calls of the virtual hooks below, which the entry grids implement. Nothing constructs a plain
// c3Grid: arGrid (entry/ar_grid.h) is its only direct subclass.
//
// Storage modes, fixed at construction:
//   memory (1)  every row lives in the row store; "~OK" and Finish write the changed rows back to
//               the data file of column 1 and delete the records of removed rows, in one
//               data-file transaction (WriteBackRows);
//   file (0)    the rows live elsewhere (records, or the subclass's lists); the store holds one
//               work row; the positioning hooks read rows and AcceptRow stores a committed line.
//
// The line being edited (the control block's flags, the grid manager's line states):
//
//   stored        -- first change (BeginLineEdit: the line copy is taken) -->  stored in edit
//   new           -- first change -->                                          new in edit
//   in edit       -- leaving, or Save Line (CommitLeavingLine, AcceptRow) -->   committed, not in edit
//   in edit       -- a commit hook answers 0 -->                               in edit, copy kept
//   stored in edit -- Cancel Line (RestoreLine) -->                            stored, as the copy
//   new in edit   -- Cancel Line (CancelNewLine) -->                           a fresh new line
//   stored        -- Delete Line -->                                           gone
//
// Notes of the rows (InitNotes): the notes typed for a new line stay with its row until the line
// is committed, and are written only for a row that was written; a stored row's own notes are kept
// over the removal of its old version (LoadRowAttachments, WriteRowAttachments). The "~Attach..."
// button offers the row's own notes and those of the records its columns name.
//
// Hooks answer 1 (go on) or 0 (stay on the cell or line); a refusing hook has shown its message.
// Subclasses never change the order in which the engine calls them.
//
// Exit status (ExitStatus): what the user decided, read and reset by the owning window:
//   0 stay   1 cancel   2 done (memory mode written back)   4 finished with nothing entered
//   8 make the grid field active (transient)   9 finished with entries   10 finished, confirmed
#pragma once

#include <array>
#include <memory>
#include <string>

#include "entry/combo.h"
#include "platform/grid/manager.h"
#include "platform/io/qvio.h"

inline constexpr int C3_MAX_COLUMNS = 100;  // column slots; slot 0 stays empty
inline constexpr short C3_MEMORY_MODE = 1, C3_FILE_MODE = 0;
inline constexpr int C3_PANEL_NAME_LEN = 7;
inline constexpr int C3_FIELD_NAME_LEN = 26;
inline constexpr int C3_SAVED_POSITIONS = 10;  // slots 1 to 9 used

// Exit status values.
enum : short {
  C3_EXIT_STAY = 0,
  C3_EXIT_CANCEL = 1,
  C3_EXIT_DONE = 2,
  C3_EXIT_NOTHING_ENTERED = 4,
  C3_EXIT_ACTIVATE_GRID = 8,
  C3_EXIT_FINISHED = 9,
  C3_EXIT_CONFIRMED = 10,
};

// Grid buttons (event type 13).
enum : short {
  C3_BUTTON_CANCEL = 1,
  C3_BUTTON_STAY = 2,
  C3_BUTTON_SAVE = 3,
  C3_BUTTON_FINISH = 4,
  C3_BUTTON_LIST = 5,
  C3_BUTTON_ATTACH = 10,
  C3_BUTTON_DELETE = 11,
  C3_BUTTON_AUTOSET = 12,
  C3_BUTTON_HEADER = 13,
};

// One row: a value per column (cell 0 unused).
struct c3GridRow {
  c3GridRow* next = nullptr;
  c3GridRow* previous = nullptr;
  std::array<x_value_def, C3_MAX_COLUMNS> cells{};
  short is_new = 1;   // created by the user, no stored record yet
  short changed = 0;  // memory mode: to be written back
  // Notes entered for the row before its record exists; written with the record.
  std::unique_ptr<qvioAttachments> attachments;

  void Clear() {
    cells.fill(x_value_def{});
    attachments.reset();
  }
  // Takes another row's values, flags and notes, keeping this row's place in its list.
  void CopyCells(const c3GridRow& from);
};

// The row store. Memory mode: the list of rows from head, the pending new row not yet linked,
// the rows removed by Delete Line until write-back. File mode: head is the single work row and
// pending a copy of the new line while the user looks at other rows.
class c3GridPages {
 public:
  c3GridPages() = default;
  ~c3GridPages() { Free(); }
  c3GridPages(const c3GridPages&) = delete;
  c3GridPages& operator=(const c3GridPages&) = delete;

  // Frees every row, the pending row, the line copy and the removed rows.
  void Free();
  // Memory mode: the last row of the list, null when empty.
  c3GridRow* Last() const;
  // The pending row linked after its previous row (or as the head).
  void LinkPending();
  // The current row unlinked onto the removed list; current stays on it.
  void Remove(c3GridRow* row);

  c3GridRow* head = nullptr;
  c3GridRow* current = nullptr;
  c3GridRow* pending = nullptr;
  c3GridRow* line_copy = nullptr;
  c3GridRow* removed = nullptr;
  std::array<c3GridRow*, C3_SAVED_POSITIONS> saved{};
  short saved_line_in_edit = 0;
  // A step forward failed on the last row: the position is past it, and a step back gives the
  // last row again, as a data file's position does.
  bool past_end = false;
};

// A column of the grid, bound to a data-file field or made by the caller.
struct c3GridColumn {
  short number = 0;
  xg_column_def def{};
  short linked_file = 0, linked_record_type = 0;  // the master record the value refers to
  short bound_file = 0, bound_record_type = 0;
  char bound_field[C3_FIELD_NAME_LEN + 1] = {};
  short key = 0;  // the bound field is part of the record key
  // A list column (over an enumerated field): the rows and the grid hold list positions, records
  // and the program item numbers; the list translates. New lines show the default position.
  std::unique_ptr<ComboFld> list;
  short default_position = 0;

  // The column's heading: heading 1, a blank, heading 2.
  std::string Heading() const;
  // A cell's list position as its item number and back; 0 (no choice) and other columns' values
  // stay as they are. An item the list leaves out becomes the default position.
  x_value_def AsItem(x_value_def cell) const;
  x_value_def AsPosition(x_value_def value) const;
  // Puts a cell into the bound field of the bound file's record buffer.
  short PutIntoRecord(const x_value_def& cell) const;
};

class c3Grid {
 public:
  c3Grid(short application_id, short storage_mode, short screen, short button_window, const char* library,
         const char* header_panel, const char* grid_panel, short grid_option, void* edit_list);
  virtual ~c3Grid();
  c3Grid(const c3Grid&) = delete;
  c3Grid& operator=(const c3Grid&) = delete;

  // Set-up, in this order.
  void DisplayPanels(short height_change);
  // A column bound to a data-file field; answers its number (0 when it cannot be added). An
  // enumerated field makes a list column, offering the items the filter (may be null) keeps.
  short AddFileColumn(short file, short record_type, const char* field_name, short column_id, short linked_file,
                      short linked_record_type, short option_a, arComboItemFilter filter, short option_b,
                      short option_c, short no_entry);
  // The definition of a column over a data-file field: its kind, format, width and headings from
  // the field's definition (into *field_def when given); false (logged) when there is no field.
  bool FieldColumnDef(short file, short record_type, const char* field_name, xg_column_def* def,
                      xio_fld_def* field_def) const;
  // A column with a definition made by the caller (computed or summary columns).
  short AddColumn(short file, short record_type, const xg_column_def& def, const char* field_name, short linked_file,
                  short linked_record_type);
  // The first column bound to the name (any case); 0 none.
  short FindColumnByFieldName(const char* name) const;
  // Notes of the rows: the row's own entry (own_file 0: none) on the record type whose records the
  // rows are, labelled own_label, then one entry for each column whose code names a record that
  // takes notes. With no entry at all the grid has no notes (and no "~Attach..." button).
  void InitNotes(short note_code1, short note_code2, short own_file, short own_record_type, const char* own_label);
  bool HasNotes() const { return cb_->notes.button_window != 0; }
  void DisplayGrid();
  void FillGrid();
  void SelectGrid();
  void SetActiveField();
  void ResizeGrid(short rows);

  // Cells of the current row, its line copy and the grid; list columns as item numbers.
  void GetRowField(short column, x_value_def* value) const;
  void PutRowField(short column, const x_value_def& value);
  void GetSavedRowField(short column, x_value_def* value) const;
  void GetGridField(short column, x_value_def* value) const;
  void PutGridField(short column, const x_value_def& value);

  // The window procedure of the header and grid panels; the owning window hands the grid's
  // button events to it too.
  short OnWindowMessage(short window, short message, short field, short type, short id, long a5, long a6);

  // Line-level operations (also called by subclasses).
  void DrawButtons(short window);
  short BeginLineEdit();
  void CancelLine();

  short ExitStatus() const { return exit_status_; }
  void SetExitStatus(short status) { exit_status_ = status; }
  // What the task does after an event of its first grid: the user left the grid (cancel, done,
  // nothing entered, closed after finishing), finished through the Finish button (event id 1),
  // or stays; a finish that did not come from the button is taken back (the grid stays).
  enum class TaskStep { Stay, Leave, Finish, FinishTakenBack };
  TaskStep NextTaskStep(short id);
  zg_control_block* ControlBlock() const { return cb_; }
  short GridHandle() const { return cb_->grid; }
  short ColumnCount() const { return cb_->column_count; }
  const c3GridColumn* Column(short column) const;
  bool MemoryMode() const { return storage_mode_ == C3_MEMORY_MODE; }

  // --- hooks, in their slot order --------------------------------------------------------
  virtual void BeforeFill() {}                                                           // 0
  virtual void AddDetailItems() {}                                                       // 1
  virtual void PutDeletedDetail() {}                                                     // 2
  virtual void PutEditedDetail(short /*image*/) {}                                       // 3
  virtual short SaveBeforeImage() { return 0; }                                          // 4
  virtual void DiscardBeforeImage(short /*image*/) {}                                    // 5
  virtual short IsRowNoteEntry(short entry) { return entry == 0 && cb_->new_line; }      // 6
  virtual short AcceptRow();                                                             // 7: the row-commit template
  virtual short WantsBeforeImage(double*, double*) { return 0; }                         // 8
  virtual short WriteRow() { return 1; }                                                 // 9
  // The stored notes of the line being committed, kept over the removal of its old version (null
  // when it has none).
  virtual void LoadRowAttachments(std::unique_ptr<qvioAttachments>* attachments);  // 10
  // They go to the record just written.
  virtual void WriteRowAttachments(const qvioAttachments* attachments);  // 11
  // The row's value of the column into the key of the record a note entry links to (the record
  // initialised by the caller).
  virtual void FillNoteRecordKey(short /*format*/, short /*column*/, short /*entry*/) {}  // 12
  virtual short DeleteRow(short /*by_user*/) { return 1; }                               // 13
  virtual void FillTranDef(double, double) {}                                            // 14
  virtual short RecordBelongsToGrid() { return 1; }                                      // 15
  virtual short ReadFirst() { return 1; }                                                // 16
  virtual short ReadLast() { return 1; }                                                 // 17
  virtual short ReadNext() { return 1; }                                                 // 18
  virtual short ReadPrevious() { return 1; }                                             // 19
  virtual void RestorePosition(short /*handle*/) {}                                      // 20
  virtual short SavePosition() { return 0; }                                             // 21
  virtual void DiscardPosition(short /*handle*/) {}                                      // 22
  virtual void SaveLineState() {}                                                        // 23
  virtual void RestoreLineState() {}                                                     // 24
  virtual void OnGridFocus(short /*window*/) {}                                          // 25
  virtual void BeforeDisplayCell(short /*column*/, const char* /*field_name*/) {}        // 26
  virtual short PreviewKey(short, short, short, short, short, long, long) { return 1; }  // 27
  virtual short ValidateField(short /*linked_file*/, short /*window*/, short /*field*/, short /*format*/) {
    return 1;
  }                                                                              // 28
  virtual short AfterFieldChange(short /*column*/, short /*how*/) { return 1; }  // 29
  virtual void SpecialLoadRow() {}                                               // 30
  virtual short OnEnterCell() { return 1; }                                      // 31
  virtual void DefaultCell() {}                                                  // 32
  virtual void RecalculateRow(short /*column*/) {}                               // 33
  virtual void UpdateColumnOutput(short column);                                 // 34
  virtual void UpdateRowOutput() {}                                              // 35
  virtual void BeforeWriteRecord(short /*file*/, short /*record_type*/) {}       // 36
  virtual void CompleteTranDef() {}                                              // 37
  virtual short ValidateRow() { return 1; }                                      // 38
  virtual short ListField() { return 0; }                                        // 39
  virtual void BeforeCancelLine() {}                                             // 40
  virtual void DrawHeaderButton() {}                                             // 41
  virtual void OnHeaderButton() {}                                               // 42
  virtual short ConfirmFinish() { return 1; }                                    // 43
  virtual short ColumnHasList(short /*column*/) { return 0; }                    // 44
  virtual short TerminateGrid();                                                 // 45
  virtual void AfterSaveLine() {}                                                // 46
  virtual void DrawExtraButtons() {}                                             // 47
  virtual void OnButton(short /*id*/, short* /*exit_status*/) {}                 // 48
  virtual void OnWindowChange(short, short, short, short, long, long) {}         // 49
  virtual short OnCommand(short id, short* exit_status);                         // 50
  virtual short CanFinish() { return 1; }                                        // 51
  virtual short HasEntries(short /*with_second*/, short /*arg*/) { return 0; }   // 53

 protected:
  // Memory mode, from BeforeFill: a stored row appended to the list.
  c3GridRow* AddStoredRow();

  // The engine's callbacks (the grid manager's callback table).
  short OnFieldExit(short column, short how);
  short OnNewRow(short with_edits);
  short OnDeleteRow();
  short DisplayRow();
  short OnReturnFocus(short a, short b);
  short OnFirstRow();
  short OnLastRow();
  short OnLoadRow();
  short OnHasPendingLine();
  short OnNextRow();
  short OnPreviousRow();
  short OnAppendRow();
  short OnRestorePosition(short slot);
  short OnLeaveLine();
  short OnSavePosition();
  short OnDiscardPosition(short slot);
  short OnNoteEntryCheck(short entry);
  short OnNoteEntryKey(short entry);
  // The notes button and the row notes command: the dialog, and a line copy when the notes put
  // the line in edit.
  void ProcessNotes(bool menu);

  // Edit lists (print files, platform/print/print_file.h). The handle of the grid's edit list, 0
  // none.
  short EditList() const;
  // PutEditedDetail for a grid over records: the record before the change (an image of
  // xio_save_record) and the record now in the buffer go to the edit list, before then after.
  void PutEditedImages(short file, short record_type, short before_image);

  // The commit and the buttons.
  short ProcessEvent(short field, short type, short id, long a5, long a6, short answer);
  short CommitLeavingLine();
  short ExitField(short column, short how);
  void SaveLine();
  void Finish();
  void DeleteLine();
  // Memory mode: the removed rows deleted and the changed rows written, all or nothing. False
  // when a write failed (reported): the rows stay as they were, to be written again.
  bool WriteBackRows();
  void ResetFieldEdits();
  void SaveLineCopy();
  void RestoreLine();
  void CancelNewLine();
  void CopyGridLineToRow();
  // The current row's cell as stored (a list column's position) and the grid cell into it.
  x_value_def RowCell(short column) const;
  void StoreGridCell(short column);
  // Puts the lists of the list columns into their cells on the visible lines from from_line.
  void FillListCells(short from_line);
  // A cell as the grid shows it and back (columns whose format has several sections).
  void Unformat(short column, x_value_def* value) const;
  void Format(short column, x_value_def* value) const;
  bool FieldEnterable(short window, short field) const;
  short CurrentColumn() const;
  // Positioning in file mode: the hook moved, and the record belongs to the grid.
  bool Positioned(short moved) { return moved && RecordBelongsToGrid(); }

  short storage_mode_;
  short application_id_;
  short screen_;
  char library_[C3_PANEL_NAME_LEN + 1] = {};
  char header_panel_[C3_PANEL_NAME_LEN + 1] = {};
  char grid_panel_[C3_PANEL_NAME_LEN + 1] = {};
  short focus_window_ = 0, focus_field_ = 0, focus_grid_ = 0;  // where focus went out of the group
  short grid_option_;
  zg_control_block* cb_ = nullptr;
  std::array<c3GridColumn*, C3_MAX_COLUMNS> columns_{};
  short next_column_ = 1;
  c3GridPages pages_;
  void* edit_list_;  // the zp_print_file_def of the edit list, or null
  short exit_status_ = C3_EXIT_STAY;
  std::array<short, XG_MAX_COLUMNS + 1> saved_edit_states_{};
  short terminated_ = 0;
  short delete_result_ = 0;
  std::array<short, 2> panels_{};  // the header and grid windows the grid displayed; closed with it

  friend struct c3GridCallbacks;
};
