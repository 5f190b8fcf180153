// The receivables entry grid: a c3Grid (entry/grid.h) that knows its entry's context (the
// activity transaction with its files and batch, the general-ledger and job-cost update
// contexts, the contracts and job-cost interfaces). It restricts a grid to the records of the
// entry's batch, defaults the cells of a new line from the line above, keeps an information
// panel beside the grid with the names and descriptions of the current line's codes, draws the
// batch button and asks the batch whether Finish may go on. Every entry grid derives from it.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "entry/grid.h"
#include "suite/interfaces/wire.h"

class ContractInterface;
class JcInterface;

inline constexpr int AR_INFO_PANEL_ITEMS = 20;

// The information panel: named values shown in fields of the grid's button window. An item added
// with a field of its own keeps it (persistent); the others share a range of fields, taking the
// next free one and scrolling up when the range is full.
class arGridInfoPanel {
 public:
  explicit arGridInfoPanel(short window) : window_(window) {}

  // The shared range: fields first .. first + count - 1, labels of the width. Set once.
  void SetFieldRange(short first, short count, short label_width);
  void AddField(const char* name, const char* label, short panel_field);
  // An item labelled with the field's description in the file's definition.
  void AddFileField(short file, const char* name, short panel_field);
  // Shows the value of a named item; an item of the range takes the next free field.
  void SetFieldValue(const char* name, const x_value_def& value);
  bool HasPanelField(const char* name) const;
  bool HasFreeField() const { return next_free_ != 0; }
  // A new line starts: every item of the range leaves its field and the fields are emptied.
  void ClearRange();
  // The grid loses or regains the focus.
  void Clear();
  void Redraw();

 private:
  struct Item {
    std::string name, label;
    short field = 0;
    x_value_def value{};
    bool persistent = false;
  };
  Item* Find(const char* name);
  const Item* Find(const char* name) const;
  void Show(const Item& item, bool shown);

  short window_;
  std::array<std::unique_ptr<Item>, AR_INFO_PANEL_ITEMS> items_;
  short count_ = 0;
  short first_ = 0, last_ = 0, fields_ = 0;
  short label_width_ = 15;
  short next_free_ = 0;
};

class arGrid : public c3Grid {
 public:
  arGrid(short application_id, short storage_mode, short screen, short button_window, const char* library,
         const char* header_panel, const char* grid_panel, short grid_option, arActivityInfo* entry,
         arGlUpdateContext* gl, arJcUpdateContext* jc, ContractInterface* contracts, JcInterface* jc_interface,
         void* edit_list);
  ~arGrid() override;

  // Slots added to c3Grid's.
  virtual void UpdateInfoPanel(short column, const char* field_name, short from_screen);  // 54
  virtual short CloseGrid(short keep_window);                                             // 55
  virtual short TypeAllowsNewLines(short type) { return type == 5 || type == 6; }         // 56

  // Overrides.
  short RecordBelongsToGrid() override;
  // By the column's format code, through the sibling module that keeps such codes; a check
  // whose module, update context or interface is missing passes.
  short ValidateField(short linked_file, short window, short field, short format) override;
  // The lookup list of the current cell's kind of code; a choice goes into the row and starts
  // the line's edit.
  short ListField() override;
  void BeforeDisplayCell(short column, const char* field_name) override;
  short AfterFieldChange(short column, short how) override;
  void DefaultCell() override;
  // The row's code into the key of the master record a note entry links to, by the code's kind.
  void FillNoteRecordKey(short format, short column, short entry) override;
  void DrawHeaderButton() override;
  void OnHeaderButton() override;
  short ConfirmFinish() override;
  short ColumnHasList(short column) override;

  // A value into grid column N of the current line: the row, the grid cell, edit state 1.
  void PutCellValue(short column, const x_value_def& value);
  // The grid emptied and every row freed.
  void ResetGrid();
  void SetGridDefField(short column);
  arGridInfoPanel& InfoPanel() { return *info_; }

 protected:
  // The column's value: the grid cell (from screen) or the current row.
  x_value_def ColumnValue(short column, short from_screen) const;
  // A customer, contract or contract-item column's value becomes the contracts interface's
  // current one.
  void SetContractContext(short column, short from_screen);
  // A job typed for a line of a contract item whose record names another job is refused (10436).
  bool JobMatchesContractItem(short window, short field);
  // The tax ids of the tax file (record type 1), opened at the id typed in the cell (an empty
  // cell at the first); a pick goes into the value and the cell. 1 when one was picked.
  short ListTaxIds(short tax_file, short column, x_value_def* value);
  // The ledger's account list for the current cell, filtered by the account kinds.
  short ListAccount(short kinds);
  // A value chosen from a list (chosen != 0) goes into the row and starts the line's edit.
  short TakeChosen(short column, const x_value_def& value, short chosen);
  // The computed column POUTAMT, "Outstanding Amount", output only in the amount column's format;
  // its position, 0 when it could not be added.
  short AddOutstandingColumn(short amount_column, short column_id);

  arActivityInfo* entry_;
  arGlUpdateContext* gl_;
  arJcUpdateContext* jc_;
  ContractInterface* contracts_;
  JcInterface* jc_interface_;
  std::unique_ptr<arGridInfoPanel> info_;
};

// Whether the retainage of a line fits its amount: the same sign, and no more than the amount
// (for overbilled retainage, amount types 14 and 21, only the sign). Each failure shows its
// message; both can show for one line.
bool ar_check_retainage_against_amount(double amount, double retainage, short amount_type);
