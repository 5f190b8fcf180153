// The payment grid: the middle grid of the Enter Payments window. One row per application of the
// deposit item being entered: each application is an activity node of the entry context's current
// list (payment type 2 an open invoice, 3 a prepayment, 4 money on account, 5 and 6 miscellaneous
// receipts), with its distribution lines, which the payment distribution grid below edits. The
// grid works in memory: a row accepted is linked into the list; the deposit-item grid stores the
// item with its applications when the user saves the item.
//
// Types 1 to 4 need a customer, 5 and 6 none; one item never mixes the two groups. Invoice
// payments (type 2) come only from the open-item selection window (button 15).
//
// The edited row (the edit buffer, a node owned by the grid until it is linked):
//   none    -- SpecialLoadRow (a copy of the current node) or FillTranDef -->  edited
//   edited  -- WriteRow -->   linked into the list (the list owns it)
//   edited  -- ValidateRow of a new miscellaneous row -->  linked at the end for its distributions
//   linked for distributions -- ReturnFromDistributions -->  edited again (accepted when they balance)
//
// Distributions open (DistributionsOpen): 0 -- button 14 --> 3 -- ReturnFromDistributions --> 0.
#pragma once

#include <string>

#include "entry/list_grid.h"

class arGLAccountHelper;
class VIEW_RECORD;

// Codes of the payment columns (ColumnIndex).
enum : short {
  PG_TYPE = 1,
  PG_CUSTOMER = 2,
  PG_CONTRACT = 3,
  PG_INVOICE = 4,
  PG_DRAW = 5,
  PG_BALANCE = 6,
  PG_AMOUNT = 7,
  PG_REFERENCE = 8,
  PG_DESCRIPTION = 9,
};

inline constexpr short PG_DISTRIBUTIONS_BUTTON = 14;
inline constexpr short PG_SELECT_BUTTON = 15;
inline constexpr int PG_DISTRIBUTIONS_OPEN = 3;
// An account line's account that has no default: the row is refused until it is set.
inline constexpr const char* PG_BAD_ACCOUNT = "!BADACCT!";

// The settings the grid works with (read by the session from the settings record).
struct arPaymentGridSettings {
  bool distributions_changeable = false;  // SDSTCHG: invoice payments' distributions may change
  bool automatic = false;                 // SAPPCAS: the selection window applies as it lists
  short list_order = 1;                   // SCASORD
  bool job_column = false;                // the distribution view has a TJOB column
  short tax_file = 0;                     // 0: taxes not used
};

// The total of an application: what it applies, its retainage and its prepayment.
double ar_application_total(const arActivityNode& application);
// Whether the application's lines (amount, negated on a credit line, plus retainage) add up to its
// total exactly.
bool ar_application_balances(const arActivityNode& application);

class paymentGrid : public arListGrid<arActivityNode> {
 public:
  paymentGrid(short application_id, short screen, short button_window, const char* library, const char* header_panel,
              const char* grid_panel, short grid_option, arActivityInfo* entry, arGlUpdateContext* gl,
              arJcUpdateContext* jc, ContractInterface* contracts, JcInterface* jc_interface,
              arGLAccountHelper* helper, const arPaymentGridSettings& settings);
  ~paymentGrid() override;

  void SetupColumns(VIEW_RECORD& view);
  void SetWindowTitle();
  // The deposit item whose applications the grid shows, before each opening.
  void SetDepositItem(const char* customer, double amount, const char* reference, const char* description);
  // Shows the applications of the entry context's current list.
  void LoadApplications();
  // Frees the row edit buffer, but not the lines it shares with a node of the lists: done when
  // the grid is left, while those lists are still there to tell.
  void FreeEdited();
  double CurrentRowAmount();
  double Remaining() const { return remaining_; }
  int DistributionsOpen() const { return distributions_open_; }
  // The distribution grid was left: check 1 when through its own buttons (a new row whose
  // distributions balance is then accepted), 0 when the focus just came back.
  void ReturnFromDistributions(short check);

  short ColumnIndex(short column) const;
  short ColumnPosition(short code);

  // Hooks.
  short IsRowNoteEntry(short entry) override;
  short WriteRow() override;
  void LoadRowAttachments(std::unique_ptr<qvioAttachments>* attachments) override { attachments->reset(); }
  void WriteRowAttachments(const qvioAttachments* /*attachments*/) override {}
  short DeleteRow(short by_user) override;
  void FillTranDef(double amount1, double amount2) override;
  short AfterFieldChange(short column, short how) override;
  void SpecialLoadRow() override;
  short OnEnterCell() override;
  void UpdateColumnOutput(short column) override;
  void UpdateRowOutput() override;
  short ValidateRow() override;
  void BeforeCancelLine() override;
  void DrawHeaderButton() override {}
  void DrawExtraButtons() override;
  void OnButton(short id, short* exit_status) override;

  const arActivityNode* EditedNode() const { return edited_; }

 private:
  // The rows are the entry context's current list of applications.
  arActivityNode** RowList() override { return &entry_->current; }
  arActivityNode*& List() { return entry_->current; }
  x_value_def Cell(short code);
  void PutCell(short code, const x_value_def& value);
  void SetOutput(short code, short output);
  short CurrentType();
  void ShowAmounts();
  // The one line of a prepayment or payment on account, with its default accounts.
  void BuildAccountLine(bool new_row);
  bool HasDuplicateManualTaxIds() const;
  short CheckTaxes();
  short CheckAccounts();
  void FreezeForDistributions();
  void ThawAfterDistributions();
  // Whether a node of the current or previous list holds the lines.
  bool HeldByAList(const arTransactionNode* lines) const;

  arGLAccountHelper* helper_;
  arPaymentGridSettings settings_;
  std::string item_customer_, item_reference_, item_description_;
  double item_amount_ = 0, remaining_ = 0;
  bool view_has_tax_group_ = false;
  bool pending_accept_ = false;
  int distributions_open_ = 0;
  arActivityNode* edited_ = nullptr;
  // A new row linked at the end of the list while its distributions are entered.
  arActivityNode* linked_for_distributions_ = nullptr;
  short focus_window_ = 0, focus_field_ = 0;
  short icon_ = 0;
};
