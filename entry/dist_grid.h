// The distribution grid: an arGrid in file mode over the distribution lines (arTransactionNode)
// of the entry's current activity (arActivityNode). The activity's lines field is the grid's
// cursor; the grid reads, edits, adds and removes lines of that list in memory, and the owning
// task later hands the whole activity to the AR common library, which writes the records.
//
// The grid's position moves through the lines as entry/list_cursor.h says.
//
// Line states: 0 as read, 2 added in this entry, 4 changed. A line the user deletes that was not
// added in this entry goes to the activity's second lines (the library removes its records) and
// the activity becomes changed; a line added in this entry is freed.
#pragma once

#include <map>
#include <string>

#include "entry/list_grid.h"
#include "entry/tax_lines.h"
#include "entry/views.h"

// Field codes of the distribution columns (ColumnIndex).
enum : short {
  DG_AMOUNT_TYPE = 1,
  DG_CONTRACT = 2,
  DG_CONTRACT_ITEM = 3,
  DG_JOB = 4,
  DG_EXTRA = 5,
  DG_COST_CODE = 6,
  DG_CATEGORY = 7,
  DG_TAX_GROUP = 8,
  DG_TAX = 9,
  DG_TAX_EXEMPT = 10,
  DG_VENDOR = 11,
  DG_VENDOR_INVOICE = 12,
  DG_VENDOR_INVOICE_NUMBER = 13,
  DG_CREDIT_ACCOUNT = 14,
  DG_CASH_CREDIT_ACCOUNT = 15,
  DG_OUTSTANDING = 16,
  DG_OUTSTANDING_RETAINAGE = 17,
  DG_AMOUNT = 18,
  DG_OUTSTANDING_UNITS = 19,
  DG_UNITS = 20,
  DG_ACCOUNTING_DATE = 21,
  DG_DEBIT_ACCOUNT = 22,
  DG_RETAINAGE = 23,
  DG_RETAINAGE_BILLED = 24,
  DG_TAXABLE = 25,
};

// The entry window's message that the focus left a distribution grid for another grid of the
// window.
inline constexpr short AR_MSG_LEFT_DISTRIBUTIONS = 1003;

class distGrid : public arListGrid<arTransactionNode> {
 public:
  distGrid(short application_id, short screen, short button_window, const char* library, const char* header_panel,
           const char* grid_panel, short grid_option, arActivityInfo* entry, arGlUpdateContext* gl,
           arJcUpdateContext* jc, ContractInterface* contracts, JcInterface* jc_interface, void* edit_list,
           void* distribution_edit_list, short tax_file);
  ~distGrid() override;

  // Slots added to arGrid's.
  // Displays the panels and builds the columns: the amount type, then the entry view's columns
  // that this grid knows, in the view's order (fields the view does not offer passed over).
  virtual void SetupColumns(VIEW_RECORD& view);  // 57
  // The item filter of a list column over the field (left null: every item).
  virtual void GetColumnItemFilter(const char* /*field_name*/, arComboItemFilter* /*filter*/) {}  // 58
  // The current activity's lines shown again from its first line.
  virtual void ResetLines();                 // 59
  virtual void BuildTaxDistributions() = 0;  // 60

  // Overrides.
  short WriteRow() override;
  // Distribution lines keep no notes of their own.
  void LoadRowAttachments(std::unique_ptr<qvioAttachments>* attachments) override { attachments->reset(); }
  void WriteRowAttachments(const qvioAttachments* /*attachments*/) override {}
  short DeleteRow(short by_user) override;
  void FillTranDef(double amount1, double amount2) override;
  void RestoreLineState() override;
  short AfterFieldChange(short column, short how) override;
  void SpecialLoadRow() override;
  void UpdateColumnOutput(short /*column*/) override {}
  void DrawHeaderButton() override {}
  void DrawExtraButtons() override;
  void OnWindowChange(short window, short other, short type, short id, long a5, long a6) override;
  void UpdateInfoPanel(short column, const char* field_name, short from_screen) override;

  // The field code of a column (0 and a message for a name outside the catalogue).
  short ColumnIndex(short column) const;
  // The column that shows a field code, 0 none.
  short ColumnOfField(short code);
  void SetFieldOutput(short code, short output);
  void SetDistributionsTitle();
  // A line posted without a job: the distribution edit list says so (message 10331), keyed by
  // the activity's customer, invoice and contract and the line's contract item.
  void PutEditListInfo();
  // The tax id's description, or the tax term followed by " not found".
  std::string TaxDescription(const char* tax);

  const arTransactionNode* WorkLine() const { return work_; }
  int ReadState() const { return cursor_.State(); }

 protected:
  arActivityNode* Activity() const { return entry_ ? entry_->current : nullptr; }
  // The rows are the current activity's lines.
  arTransactionNode** RowList() override { return Activity() ? &Activity()->lines : nullptr; }
  arTransactionNode* Cursor() const { return Activity() ? Activity()->lines : nullptr; }
  void SetCursor(arTransactionNode* line) {
    if (Activity()) Activity()->lines = line;
  }
  void FreeWorkLine();
  // A tax id (tax) or tax group typed in the field, checked by the tax module when the tax file
  // is open (a tax id only on a line of amount type 9 or 12 in a column linked to the tax file);
  // the module's own spelling goes into the cell. A tax id's record goes into fields, a group's
  // state into fields.TSTATE.
  short ValidateTaxCode(short linked_file, short window, short field, bool tax, short amount_type,
                        bool tax_retainage, arTaxRecordFields& fields);
  // Focus went to a window of another grid of the same entry window: message 1003 to the button
  // window (the entry's main window), which hands the focus back to that grid.
  void TellOwnerFocusLeft(short window, short other, short type, short id, long a5, long a6);

  void* distribution_edit_list_;
  arTransactionNode* work_ = nullptr;
  short tax_file_;
  std::map<short, short> field_columns_;  // field code -> column, filled on the first request
};
