// Entry views: named layouts of the entry windows that users keep in the view file (file-control
// code "ARV"), one record per view in four record types. A view says which fields its grids
// show as columns and in which order, which journal design its task prints with and which
// character of its name is the menu access key.
//
// VIEW_RECORD holds one view and the catalogue of the fields a view of its kind may offer; the
// four kinds fill the catalogue and decide from the company's settings and interfaces which of
// its fields may be offered at all (FieldAvailable).
//
// States of a view object:
//   empty     made, or cleared: no name, no columns, access-key position 1
//   new       Load found no record of the name: Save adds it
//   stored    Load, ReadPrevious, ReadNext or ChooseFromList read it: Save rewrites it
//   locked    stored, read with a lock; the lock is given up by the next Load, ReadPrevious,
//             ReadNext, ChooseFromList, Delete, Clear or Save, and when the object goes
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/typed.h"
#include "platform/io/qvio.h"

// Record types of the view file.
inline constexpr short AR_PAYMENT_VIEW = 1;
inline constexpr short AR_INVOICE_VIEW = 2;
inline constexpr short AR_ADJUST_INV_VIEW = 3;
inline constexpr short AR_ADJUST_PMT_VIEW = 4;

// Payment and invoice views each have the task ids of one block (3002 to 3099, 3102 to 3199).
inline constexpr size_t AR_VIEWS_WITH_TASKS = 98;

inline constexpr int AR_VIEW_COLUMNS = 30;
inline constexpr int AR_VIEW_CATALOGUE = 50;
inline constexpr size_t AR_VIEW_NAME_LEN = 30;
inline constexpr size_t AR_VIEW_FIELD_LEN = 7;
inline constexpr size_t AR_VIEW_CAPTION_LEN = 25;
inline constexpr size_t AR_VIEW_DESIGN_LEN = 255;

// Grid masks: in which grids of the entry window a field is shown (payment views: deposit
// items, payments, payment distributions; invoice views: invoices, invoice distributions).
inline constexpr short AR_VIEW_GRID_1 = 1;
inline constexpr short AR_VIEW_GRID_2 = 2;
inline constexpr short AR_VIEW_GRID_3 = 4;

// The fields of a view record in record order: (value type, name after the record type's letter
// P, M, A or D, how many). VCOL stands for the column fields VCOL1 to VCOL30.
#define AR_VIEW_RECORD_FIELDS(X) \
  X(qvAlpha, VIEW, 1) \
  X(qvAlpha, VCOL, AR_VIEW_COLUMNS) \
  X(qvNum<short int>, VHOTKP, 1) \
  X(qvText, VJDSGN, 1)

// A view record of one record type of the view file, its fields bound by name to the members;
// the view name is the key.
class arViewRecordCursor : public qvioCursor {
 public:
  arViewRecordCursor(short view_file, short record_type);
  void Initialize() override { Bind(); }
  // Binds the members to the fields, once: 0, or the engine's status (the file is not open, a
  // field is missing from its dictionary), which every later call answers as well.
  short Bind();
  // The key member into the record buffer, and the record buffer into the members.
  short PutKey() { return StoreColumns(true); }
  short TakeBuffer() { return LoadColumns(); }
  // The field's name in a record type: the record type's letter, the name, and for a field of
  // several the number from 1 (PVCOL12).
  static std::string FieldName(short record_type, std::string_view name, int count, int index);

#define AR_VIEW_MEMBER(type, name, count) type name[count];
  AR_VIEW_RECORD_FIELDS(AR_VIEW_MEMBER)
#undef AR_VIEW_MEMBER

 private:
  bool tried_ = false;
  short bound_ = XIO_OK;
};

// A field a view may offer (an entry of the catalogue), and a column of a view (a copy of the
// catalogue entry of its field).
struct arViewField {
  std::string name;     // at most AR_VIEW_FIELD_LEN characters; empty: no field
  std::string caption;  // terms replaced, at most AR_VIEW_CAPTION_LEN characters
  int kind = 0;         // 1: the column's text is its caption
  short grid_mask = 0;  // AR_VIEW_GRID_*
  short required = 0;   // must be a column before the view is saved
};

class VIEW_RECORD {
 public:
  VIEW_RECORD(const VIEW_RECORD&) = delete;
  VIEW_RECORD& operator=(const VIEW_RECORD&) = delete;
  // Gives up a lock still held.
  virtual ~VIEW_RECORD();

  // Whether the field may be offered in this company; every field in the base.
  virtual bool FieldAvailable(std::string_view name) const;

  // --- records (the engine's statuses) ---
  // Clears the view and reads the record of the name, locking it when asked. 0 read; any other
  // status leaves the view empty with that name and marks it new.
  short Load(std::string_view name, bool lock);
  // Adds the view when it is new, else rewrites it. A new payment or invoice view beyond the
  // AR_VIEWS_WITH_TASKS of its kind would have no task: it is refused with a message, answering
  // 13.
  short Save();
  // Reads the record of the view's name with a lock and deletes it; the read's status.
  short Delete();
  // The view before or after the name in the panel field (window 0: the view's own name).
  // 1 when there is one: it is read, its name written into the field and the panel redrawn. 0
  // with a beep and "First view" or "Last view" on the status line, the view unchanged.
  short ReadPrevious(short window, short field);
  short ReadNext(short window, short field);
  // The user picks a view from the list of the views of this record type, opened at the name in
  // the panel field (field 0: at the first). A view picked becomes the view's name and is written
  // into the field; with lock it is read with a lock, and a lock refused shows the engine's
  // message and counts as no choice. Nonzero when a view was chosen.
  short ChooseFromList(short task_id, short window, short field, bool lock);
  // The notes and attachments dialog of the view's record (none for a view not saved yet);
  // nonzero when the user accepted it.
  short EditAttachments();
  // 1 when the view's record has notes or attached files.
  short HasAttachments();

  // Empty: no name, columns or design; access-key position 1; not new; the cursor at 0.
  void Clear();

  // --- the catalogue (indexes 1 to AR_VIEW_CATALOGUE) ---
  void AddAvailableField(short index, std::string_view name, std::string_view caption, short required, short grid_mask,
                         int kind = 1);
  // Exactly the name; 0 when none.
  short FindAvailableIndex(std::string_view name) const;
  const arViewField& GetAvailable(short index) const;
  std::string GetCaptionByName(std::string_view name) const;
  // The entries in use, from 1 up to the first without a name.
  short AvailableCount() const;

  // --- columns (positions 1 to AR_VIEW_COLUMNS, in use from 1 up to the first empty one) ---
  // Exactly the name; 0 when none.
  short FindColumnIndex(std::string_view name) const;
  // The name without regard to case, walking from the first column to the first empty one.
  short FindColumn(std::string_view name) const;
  // The column cursor: ResetColumnCursor, then NextColumn moves to the next column and answers
  // 1, or 0 when there is none. With skip, columns whose field is not available are passed over.
  void ResetColumnCursor() { cursor_ = 0; }
  short NextColumn(bool skip);
  const std::string& GetCurrentColumnName() const;
  const arViewField& GetColumn(short position) const;
  const std::string& GetColumnName(short position) const { return GetColumn(position).name; }
  const std::string& GetColumnCaption(short position) const { return GetColumn(position).caption; }
  void ClearColumn(short position);
  void CopyAvailableToColumn(short position, short index);
  // Moves the columns from position on one place to the right (the last column is lost) and
  // puts catalogue entry index at position.
  void InsertColumn(short position, short index);
  // "Selection of %s is required." for each required field that is not a column; 1 when none is
  // missing.
  short CheckRequired() const;

  // --- the rest of the view ---
  const std::string& GetName() const { return name_; }
  void SetName(std::string_view name);
  // The journal design into a buffer of 256 characters; empty when the view names none, or names
  // a design by anything but a plain file name (tr_design_path), which is logged.
  void GetDesignName(char (&design)[256]) const;
  // Sets the journal design; false, with nothing changed, for a name tr_design_path
  // refuses. An empty name drops the design (the settings' design applies).
  bool SetDesignName(std::string_view design);
  short AccessKeyPosition() const { return access_key_position_; }
  void SetAccessKeyPosition(short position) { access_key_position_ = position; }
  bool IsNew() const { return new_view_; }
  short FileNumber() const { return view_file_; }
  short RecordType() const { return record_type_; }

 protected:
  VIEW_RECORD(short view_file, short record_type);

 private:
  // The record read last into the view: its known columns in their order.
  void Unpack();
  void Unlock();
  // The view's own record becomes the one last read (its notes are that record's); 0, or the
  // read's status (11 for a view not saved yet).
  short SelectRecord();
  // Reads by a cursor call, taking what it finds into the view.
  short Read(short (qvioCursor::*read)(bool), bool lock);
  // ReadPrevious (backward) and ReadNext.
  short Step(bool backward, short window, short field);

  short view_file_;
  short record_type_;
  arViewRecordCursor record_;
  arViewField available_[AR_VIEW_CATALOGUE];
  std::string name_;
  std::string design_;
  arViewField columns_[AR_VIEW_COLUMNS];
  short access_key_position_ = 1;
  bool new_view_ = false;
  short cursor_ = 0;
  // Saved position of the record this object holds locked; 0 when none.
  short locked_ = 0;
};

// What the view kinds read of the company, once, when a view is made.
struct arViewSettings {
  short gl_active = 0;
  short contracts_active = 0;
  short job_cost_active = 0;
  short accounting_method = 0;  // 1 accrual, 2 cash, any other value both
  short extras = 1;             // extras tracked in job cost
  short categories = 0;         // cost categories used in job cost
  short taxes = 0;              // STAXES
  short tax_retainage = 0;      // STAXRET

  // The interface switches and the accounting method from the control file; the tax switches
  // from header 2 of the master file (0 when it cannot be read); extras and categories from the
  // control header of the job-cost master file when job cost is active and a file is given.
  static arViewSettings Read(short job_cost_file, short master_file);
};

// A view of a company: the fields it may offer follow the company's settings, read when the
// view is made.
class arCompanyView : public VIEW_RECORD {
 public:
  bool FieldAvailable(std::string_view name) const override;
  const arViewSettings& Settings() const { return settings_; }

 protected:
  arCompanyView(short view_file, short record_type, short job_cost_file, short master_file);

 private:
  arViewSettings settings_;
};

// The kinds take (view file, job-cost master file or 0, master file).
class INVOICE_VIEW : public arCompanyView {
 public:
  INVOICE_VIEW(short view_file, short job_cost_file, short master_file);
};

class PAYMENT_VIEW : public arCompanyView {
 public:
  PAYMENT_VIEW(short view_file, short job_cost_file, short master_file);
};

class ADJUST_INV_VIEW : public arCompanyView {
 public:
  ADJUST_INV_VIEW(short view_file, short job_cost_file, short master_file);
};

class ADJUST_PMT_VIEW : public arCompanyView {
 public:
  ADJUST_PMT_VIEW(short view_file, short job_cost_file, short master_file);
};

// An entry view as the menus list it.
struct arEntryView {
  std::string name;           // at most AR_VIEW_NAME_LEN characters
  short access_key_position;  // 0, or the 1-based position of the name's access key
};

// The views of a record type in name order, at most `most` (a longer file is logged); the
// file's position in that record type is kept. *status (when given) is XIO_OK, or the status of
// the read that broke off: the views after it are missing (a table missing or damaged: 14).
std::vector<arEntryView> ar_read_entry_views(short view_file, short record_type, size_t most, short* status = nullptr);
