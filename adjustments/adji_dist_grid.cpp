/*
 * Drives the grid in which the distribution lines of an adjustment or an invoice are edited, on
 * top of the general grids distGrid and EIdistGrid. The mode, the adjustment type and the line's
 * amount type together decide which columns are open and which checks run. A changed cell goes
 * through AfterFieldChange; for a whole row, ValidateRow settles the line's state, and WriteRow
 * stores the line and counts it in the balance. The column outputs depend on the amount type, so
 * they have to be worked out again when it changes. Two free functions tell which amount types are
 * listed and which are accepted.
 */
#include "adjustments/adji_dist_grid.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/activity.h"
#include "app/constants.h"
#include "app/gl_account_helper.h"
#include "app/jc_interface.h"
#include "platform/io/io.h"
#include "platform/text/custom_lists.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

enum : int {
  kMsgInvalidType = 10313,
  kMsgAboveBalance = 10382,
  kMsgTaxableAboveAmount = 10397,
  kMsgTaxableSign = 10399,
  kMsgModifiedLine = 10401,
  kMsgModifiedLineHow = 10402,
  kMsgFinanceChargeAmount = 10718,
  kMsgToFinanceCharge = 10719,
  kMsgFromFinanceCharge = 10720,
  kMsgFinanceChargesOff = 10721,
};

x_value_def number_value(double number) {
  x_value_def v{};
  v.number = number;
  return v;
}

bool same_text(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Accounts compare as the ledger holds them: the grid's cell is without the mask's dashes, a
// stored line may have them.
bool same_account(const char* a, const char* b) {
  std::string first = a, second = b;
  xk_unformat_field(XK_GL_ACCOUNT, XK_WHOLE, &first);
  xk_unformat_field(XK_GL_ACCOUNT, XK_WHOLE, &second);
  return same_text(first.c_str(), second.c_str());
}

}  // namespace

// Decides what the amount type list shows. Below AR_AMOUNT_RETAINAGE_RELEASED every positive type
// but the prepayment qualifies; from there on just the four named ones do. The tax types among
// them drop out again when taxes are not used.
bool ar_adjustment_amount_type_offered(short t, bool taxes_used) {
  if (t < 1 || t == AR_AMOUNT_PREPAYMENT) return false;
  if (t >= AR_AMOUNT_RETAINAGE_RELEASED && t != AR_AMOUNT_RETAINAGE_OVERBILLED && t != AR_AMOUNT_ON_ACCOUNT &&
      t != AR_AMOUNT_TAX_RETAINAGE_OVERBILLED && t != AR_AMOUNT_FINANCE_CHARGE)
    return false;
  const bool tax_type =
      t == AR_AMOUNT_TAX || t == AR_AMOUNT_TAX_RETAINAGE_BILLED || t == AR_AMOUNT_TAX_RETAINAGE_OVERBILLED;
  return taxes_used || !tax_type;
}

// Stricter than the list: the overbilled retainage types can be shown there but are refused as an
// entry.
bool ar_adjustment_amount_type_allowed(short t, short adjustment_type, bool taxes_used) {
  if (t == AR_AMOUNT_MISCELLANEOUS || t == 18 || t == AR_AMOUNT_RETAINAGE_BILLED ||
      t == AR_AMOUNT_TAX_RETAINAGE_BILLED || t == AR_AMOUNT_RETAINAGE_OVERBILLED ||
      t == AR_AMOUNT_TAX_RETAINAGE_OVERBILLED || (t == AR_AMOUNT_TAX && !taxes_used))
    return false;
  const bool unapplied = adjustment_type == ADJ_TYPE_UNAPPLIED_CREDIT || adjustment_type == ADJ_TYPE_UNAPPLIED_DEBIT;
  // Both sides must agree: an unapplied credit or debit takes on-account lines and nothing else,
  // and other adjustments take any type left but that one. For a plain debit with an on-account
  // type, false is compared with true and the type is refused.
  return unapplied == (t == AR_AMOUNT_ON_ACCOUNT);
}

ADJIdistGrid::ADJIdistGrid(short mode, short application_id, short screen, short button_window, const char* library,
                           const char* header_panel, const char* grid_panel, short grid_option, arActivityInfo* entry,
                           arGlUpdateContext* gl, arJcUpdateContext* jc, ContractInterface* contracts,
                           JcInterface* jc_interface, void* edit_list, void* distribution_edit_list, short tax_file,
                           bool billing_invoice)
    : EIdistGrid(application_id, screen, button_window, library, header_panel, grid_panel, grid_option, entry, gl, jc,
                 contracts, jc_interface, edit_list, distribution_edit_list, tax_file),
      mode_(mode),
      billing_invoice_(billing_invoice) {
  cb_->append_line = 0;  // decided with the lines (ResetLines)
}

short ADJIdistGrid::AdjustmentType() const { return Activity() ? Activity()->AADJTYN : 0; }

bool ADJIdistGrid::LinesMayBeAdded() const {
  // Lines are added in these two modes only, and only to an invoice activity. ResetLines turns the
  // answer into append_line, which BeginEdit and the tax button go by.
  return (mode_ == ADJI_EDIT_ADJUSTMENT || mode_ == ADJI_FULL_INVOICE) && Activity() &&
         Activity()->ATYPE == AR_ACTIVITY_INVOICE;
}

// --- columns and lines ---------------------------------------------------------------------

void ADJIdistGrid::SetupColumns(VIEW_RECORD& view) {
  view_ = &view;
  if (mode_ != ADJI_ADJUST_INVOICE) info_->SetFieldRange(1, 1, 13);
  distGrid::SetupColumns(view);
  // The new heading is held to the length of the two old heading lines with the space between: 6
  // and 4 characters give a limit of 11. The second line is emptied so that no rest of the old
  // heading stays under it.
  if (const short column = ColumnOfField(DG_RETAINAGE)) {
    xg_column_def def{};
    xg_get_column_def(cb_->grid, column, &def);
    const std::string old_heading = std::string(def.heading1) + (def.heading2[0] ? " " : "") + def.heading2;
    const std::string heading = x_abbreviate(wklRepTermCode("<64I>"), static_cast<short>(old_heading.size()), 32);
    std::snprintf(def.heading1, sizeof def.heading1, "%s", heading.c_str());
    def.heading2[0] = '\0';
    xg_put_column_def(cb_->grid, column, &def);
  }
  DisplayGrid();
}

void ADJIdistGrid::AddOutstandingColumn(const char* field_name, const char* heading, short column_id) {
  xg_column_def def{};
  // The layout is borrowed from a field of the transaction file and then made display-only under
  // another heading. Without that field no column is added.
  if (!FieldColumnDef(entry_->transaction_file, 1, field_name, &def, nullptr)) return;
  def.column_id = column_id;
  def.no_entry = 1;
  std::snprintf(def.heading1, sizeof def.heading1, "%s", heading);
  def.heading2[0] = '\0';
  def.heading_width = static_cast<short>(std::strlen(def.heading1));
  const char* catalogued = column_id == 1024 ? "OUTUNIT" : column_id == 1013 ? "POUTAMT" : "POUTRET";
  AddColumn(0, 0, def, catalogued, 0, 0);
}

void ADJIdistGrid::GetColumnItemFilter(const char* field_name, arComboItemFilter* filter) {
  const std::string name = field_name;
  if (mode_ == ADJI_ADJUST_INVOICE) {
    if (name == "RUNTBIL") AddOutstandingColumn("TUNTBIL", "Outstanding Units", 1024);
    if (name == "TAMT") AddOutstandingColumn("TAMT", "Outstanding Amount", 1013);
    if (name == "ARETHLD")
      AddOutstandingColumn("TAMT", x_abbreviate(wklRepTermCode("Outstanding <64F>"), 25, 32).c_str(), 1021);
  }
  // Only the amount type gets a filter. It answers nonzero for a type to be left out, hence the
  // negation.
  if (name != "RTYPE") return;
  // A filter carries no grid: the taxes setting picks one of two.
  if (defaults_ && defaults_->taxes_used)
    *filter = [](const arComboFilterRecord& r) -> short { return !ar_adjustment_amount_type_offered(r.item, true); };
  else
    *filter = [](const arComboFilterRecord& r) -> short { return !ar_adjustment_amount_type_offered(r.item, false); };
}

void ADJIdistGrid::ResetLines() {
  cb_->append_line = LinesMayBeAdded() ? 1 : 0;
  ClearWorkFields();
  distGrid::ResetLines();
}

void ADJIdistGrid::BeginEdit() {
  if (!cb_->append_line || cb_->line_in_edit) return;
  xg_grid_def def{};
  xg_get_def(cb_->grid, &def);
  if (def.rows_used < 2) return;
  def.current_row = 1;
  xg_put_def(cb_->grid, &def);
  zg_edit_fields(cb_->grid, cb_, 5, 0, 0);
}

short ADJIdistGrid::WriteRow() {
  // The balance counts the line only once it has been stored, so after a refused write neither the
  // balance nor the work fields are touched here.
  if (!distGrid::WriteRow()) return 0;
  if (defaults_) defaults_->balance.ApplyLine(Cursor(), 1);
  ClearWorkFields();
  return 1;
}

short ADJIdistGrid::DeleteRow(short by_user) {
  arTransactionNode* line = Cursor();
  if (!line) return 0;
  if (mode_ != ADJI_ADJUST_INVOICE && by_user && line->state == AR_LINE_ADJUSTED) {
    wklRCString text;
    text.Set(kMsgModifiedLine);
    text.AddString(kMsgModifiedLineHow);
    text.Display(XW_MSG_STOP);
    return 0;
  }
  // The line is taken out of the balance while it still exists; after the base call the pointer
  // must not be used.
  if (defaults_) defaults_->balance.ApplyLine(line, 0);
  const short answer = distGrid::DeleteRow(by_user);
  if (by_user) ClearWorkFields();
  return answer;
}

short ADJIdistGrid::OnCommand(short /*id*/, short* exit_status) {
  *exit_status = C3_EXIT_STAY;
  return 0;
}

// --- checks --------------------------------------------------------------------------------

short ADJIdistGrid::AmountTypeChanged(short column) {
  x_value_def entered{};
  GetGridField(column, &entered);
  const short now = static_cast<short>(entered.number);
  const bool existing = cb_->new_line == 0;
  // The type the line had, which a refusal puts back in the row and on the screen.
  const short before = existing && Cursor() ? Cursor()->TATYPE : CurrentType();
  const auto refuse_and_restore = [&](int id) {
    wklRCString().Display(XW_MSG_STOP, id);
    PutCellValue(column, number_value(before));
    return 0;
  };
  // A stored line may neither leave nor become a finance charge; the change is open to new lines
  // only.
  if (before == AR_AMOUNT_FINANCE_CHARGE && now != AR_AMOUNT_FINANCE_CHARGE) {
    if (existing) return refuse_and_restore(kMsgFromFinanceCharge);
    zg_set_field_edits(cb_, 0);
    // These three columns are closed for a finance charge and are not set by UpdateColumnOutput,
    // which sees to the others.
    for (short code : {DG_JOB, DG_CONTRACT, DG_RETAINAGE_BILLED}) SetFieldOutput(code, 0);
    return 1;
  }
  if (now == AR_AMOUNT_FINANCE_CHARGE && before != AR_AMOUNT_FINANCE_CHARGE) {
    if (existing) return refuse_and_restore(kMsgToFinanceCharge);
    if (AR_USING_FINCHG(entry_->master_file, 0) == 0) return refuse_and_restore(kMsgFinanceChargesOff);
  }
  if (!ar_adjustment_amount_type_allowed(now, AdjustmentType(), defaults_ && defaults_->taxes_used))
    return refuse_and_restore(kMsgInvalidType);
  return 1;
}

short ADJIdistGrid::WithinOutstanding(short code, const x_value_def& value) {
  if (!work_) return 1;
  // The figures are compared without their signs. With 500 outstanding, an amount of 600 is
  // refused, 500 keeps the units, and 200 passes but clears them. Retainage is held to its own
  // figure and leaves the units alone.
  const double outstanding = code == DG_AMOUNT ? work_->outstanding : work_->outstanding_retainage;
  if (value.number != 0 && std::fabs(value.number) > std::fabs(outstanding)) {
    wklRCString().Display(XW_MSG_WARNING, kMsgAboveBalance);
    return 0;
  }
  if (code == DG_AMOUNT && value.number != work_->outstanding) {
    // A part of the line leaves its units behind.
    work_->RUNTBIL = 0;
    if (const short units = ColumnOfField(DG_UNITS)) PutCellValue(units, number_value(0));
  }
  return 1;
}

short ADJIdistGrid::TaxableFitsAmount(const x_value_def& value) {
  // The measure is the amount of the activity, not of the line. With -100 there, -80 passes, -120
  // is too large and 80 has the wrong sign. A taxable amount of zero always passes.
  const double amount = Activity() ? Activity()->AAMT : 0;
  if (std::fabs(value.number) > std::fabs(amount)) {
    wklRCString().Display(XW_MSG_WARNING, kMsgTaxableAboveAmount);
    return 0;
  }
  if (value.number != 0 && amount != 0 && (value.number < 0) != (amount < 0)) {
    wklRCString().Display(XW_MSG_WARNING, kMsgTaxableSign);
    return 0;
  }
  return 1;
}

short ADJIdistGrid::AfterFieldChange(short column, short how) {
  if (how != ZG_EXIT_CHANGED) return distGrid::AfterFieldChange(column, how);
  x_value_def value{};
  GetGridField(column, &value);
  // Cases that end in a break skip EIdistGrid's handling and, once passed, go to distGrid
  // directly; the others return through EIdistGrid, whose answer then stands.
  short answer = 1;
  switch (const short code = ColumnIndex(column)) {
    case DG_AMOUNT_TYPE: answer = AmountTypeChanged(column); break;
    case DG_AMOUNT:
    case DG_RETAINAGE:
      if (code == DG_AMOUNT && CurrentType() == AR_AMOUNT_FINANCE_CHARGE && value.number < 0) {
        wklRCString().Display(XW_MSG_STOP, kMsgFinanceChargeAmount);
        answer = 0;
        break;
      }
      if (!ar_full_balance_adjustment(AdjustmentType())) return EIdistGrid::AfterFieldChange(column, how);
      answer = WithinOutstanding(code, value);
      break;
    case DG_RETAINAGE_BILLED: break;
    case DG_TAXABLE:
      if (AdjustmentType() != ADJ_TYPE_DEBIT && AdjustmentType() != ADJ_TYPE_DEBIT_TO_ACCOUNT)
        answer = TaxableFitsAmount(value);
      break;
    default: return EIdistGrid::AfterFieldChange(column, how);
  }
  // The row takes the cell only when the check passed: a refused value is not the line's.
  if (answer) distGrid::AfterFieldChange(column, how);
  return answer;
}

// Tells how an edited line relates to the stored one. The rules run in order and a later one wins:
// with its keys unchanged, a line neither added nor changed before becomes AR_LINE_ADJUSTED, but
// retainage going from 0 to 50 makes it AR_LINE_CHANGED, whereas 40 to 50 does not. A
// billed-retainage line ends as AR_LINE_ADJUSTED in any case.
short ar_edited_line_state(const arTransactionNode& edited, const arTransactionNode& stored) {
  short state = edited.state;
  // A line without a tax group is completed as non-taxable: one stored with an empty status is
  // the same line.
  const bool same_exempt =
      same_text(edited.TTAXEX, stored.TTAXEX) ||
      (!stored.TTAXEX[0] && !stored.TTAXGP[0] && same_text(edited.TTAXEX, std::string(ar_tax_status_non_taxable).c_str()));
  const bool same_keys = same_text(edited.TCNTRT, stored.TCNTRT) && same_text(edited.TCNTRTI, stored.TCNTRTI) &&
                         same_text(edited.TJOB, stored.TJOB) && same_text(edited.TEXTRA, stored.TEXTRA) &&
                         same_text(edited.TPHASE, stored.TPHASE) && same_text(edited.TTAXGP, stored.TTAXGP) &&
                         same_text(edited.TTAXID, stored.TTAXID) && same_exempt &&
                         edited.TTAXABL == stored.TTAXABL && same_account(edited.TDA, stored.TDA) &&
                         same_account(edited.TCA, stored.TCA) && same_account(edited.TCA2, stored.TCA2) &&
                         edited.TATYPE == stored.TATYPE && edited.TADATE == stored.TADATE;
  if (same_keys && state != AR_LINE_ADDED && state != AR_LINE_CHANGED) state = AR_LINE_ADJUSTED;
  if ((edited.retainage == 0) != (stored.retainage == 0)) state = AR_LINE_CHANGED;
  if (edited.TATYPE == AR_AMOUNT_RETAINAGE_BILLED || edited.TATYPE == AR_AMOUNT_TAX_RETAINAGE_BILLED)
    state = AR_LINE_ADJUSTED;
  return state;
}

short ADJIdistGrid::ValidateRow() {
  if (!work_) return 0;
  const bool adding = cb_->new_line != 0;
  const short answer = adding || mode_ == ADJI_FULL_INVOICE ? EIdistGrid::ValidateRow() : 1;
  // Being new outranks the mode. In a mode not named here, an existing line keeps the state it
  // has.
  if (adding) {
    work_->state = AR_LINE_ADDED;
  } else if (mode_ == ADJI_EDIT_ADJUSTMENT) {
    work_->state = AR_LINE_ADJUSTED;
  } else if (mode_ == ADJI_RESTRICTED_INVOICE) {
    work_->state = AR_LINE_CHANGED;
  } else if (mode_ == ADJI_FULL_INVOICE && Cursor()) {
    // Cursor() is still the line as stored, so the comparison has to happen before the row is
    // written.
    work_->state = ar_edited_line_state(*work_, *Cursor());
  }
  return answer;
}

void ADJIdistGrid::CompleteTranDef() {
  if (mode_ != ADJI_ADJUST_INVOICE || cb_->new_line) return EIdistGrid::CompleteTranDef();
  if (!work_) return;
  arTransactionNode& line = *work_;
  if (const short stored = UnlistedStoredType()) line.TATYPE = stored;
  const short type = AdjustmentType();
  // A debit that carries retainage needs an account to hold it: a tax line takes the tax retainage
  // account, another line the plain one. An account already on the line is kept, and the defaults
  // are loaded only if they are not there yet.
  if ((type == ADJ_TYPE_DEBIT || type == ADJ_TYPE_DEBIT_TO_ACCOUNT) && line.retainage != 0) {
    if (!accounts_.loaded) LoadDefaultAccounts(line.TATYPE, false);
    if (line.TATYPE == AR_AMOUNT_TAX && !line.RTXRTA[0]) ar_put_text(line.RTXRTA, accounts_.tax_retainage);
    else if (line.TATYPE != AR_AMOUNT_TAX && !line.RRETA[0]) ar_put_text(line.RRETA, accounts_.retainage);
  }
  if (sources_.tax.TSTATE[0]) ar_put_text(line.RTAXST, sources_.tax.TSTATE);
  if (!line.TTAXGP[0]) ar_put_text(line.TTAXEX, ar_tax_status_non_taxable);
}

// --- outputs -------------------------------------------------------------------------------

void ADJIdistGrid::ProtectAll(short output) {
  // An output of 1 closes a column to entry and 0 opens it, here and in SetFieldOutput.
  if (cb_->column_count > 0) zg_set_output(cb_, 1, cb_->column_count, output);
}

void ADJIdistGrid::ProtectFinanceChargeColumns() {
  for (short code : {DG_JOB, DG_CONTRACT, DG_CONTRACT_ITEM, DG_EXTRA, DG_COST_CODE, DG_RETAINAGE, DG_RETAINAGE_BILLED,
                     DG_TAX_EXEMPT, DG_TAX, DG_TAXABLE, DG_UNITS})
    SetFieldOutput(code, 1);
  SetFieldOutput(DG_TAX_GROUP, 0);
}

void ADJIdistGrid::UpdateColumnOutput(short column) {
  if (!defaults_) return;
  const short t = CurrentType();
  switch (ColumnIndex(column)) {
    case DG_AMOUNT_TYPE:
      // Returning here keeps the rules below from reopening what a finance charge closes.
      if (t == AR_AMOUNT_FINANCE_CHARGE) return ProtectFinanceChargeColumns();
      SetFieldOutput(DG_CONTRACT_ITEM, !HasContract());
      // A tax line without tax retainage, for example, has the tax and the taxable amount open and
      // the tax group, tax status and retainage closed.
      SetFieldOutput(DG_TAX_GROUP, t == AR_AMOUNT_TAX || t == AR_AMOUNT_PREPAYMENT);
      SetFieldOutput(DG_TAX, t != AR_AMOUNT_TAX && t != AR_AMOUNT_TAX_RETAINAGE_BILLED);
      SetFieldOutput(DG_TAXABLE, t != AR_AMOUNT_TAX && t != AR_AMOUNT_TAX_RETAINAGE_BILLED);
      SetFieldOutput(DG_TAX_EXEMPT, t == AR_AMOUNT_TAX || t == AR_AMOUNT_PREPAYMENT);
      SetFieldOutput(DG_UNITS, t > 7);
      SetFieldOutput(DG_RETAINAGE, t == AR_AMOUNT_PREPAYMENT || (t == AR_AMOUNT_TAX && !TaxRetainage()));
      SetFieldOutput(DG_DEBIT_ACCOUNT, 0);
      SetFieldOutput(DG_CREDIT_ACCOUNT, t == AR_AMOUNT_RETAINAGE_BILLED);
      SetFieldOutput(DG_CASH_CREDIT_ACCOUNT, t == AR_AMOUNT_RETAINAGE_BILLED || t == AR_AMOUNT_TAX_RETAINAGE_BILLED);
      break;
    case DG_JOB: {
      const x_value_def job = Cell(DG_JOB);
      // Extra and cost code hang on a job, so both are closed without one. The extra is also
      // closed under job cost flag 1 or when the contract item names the job.
      SetFieldOutput(DG_EXTRA, !job.alpha[0] || defaults_->job_cost_flag == 1 || ItemNamesJob());
      SetFieldOutput(DG_COST_CODE, !job.alpha[0] || BilledByJob(job.alpha));
      break;
    }
    default: break;
  }
}

void ADJIdistGrid::UpdateRowOutput() {
  const short t = CurrentType();
  const short type = AdjustmentType();
  const short type_column = ColumnOfField(DG_AMOUNT_TYPE);
  // These amount types outrank the mode, and the mode outranks the state of the line. Where a
  // branch opens or closes the whole row, that must come before its exceptions, or they would be
  // undone.
  if (t == AR_AMOUNT_RETAINAGE_BILLED || t == AR_AMOUNT_TAX_RETAINAGE_BILLED) {
    ProtectAll(1);
    if (mode_ == ADJI_FULL_INVOICE) {
      SetFieldOutput(DG_RETAINAGE, 0);
      // The date opens only while the cell equals the retainage billed: with 100 billed it is open
      // at 100 and stays closed at 80.
      if (work_ && work_->retainage_billed == Cell(DG_RETAINAGE).number) SetFieldOutput(DG_ACCOUNTING_DATE, 0);
    }
  } else if (t == AR_AMOUNT_RETAINAGE_OVERBILLED || t == AR_AMOUNT_TAX_RETAINAGE_OVERBILLED) {
    ProtectAll(1);
  } else if (mode_ == ADJI_FULL_INVOICE) {
    ProtectAll(0);
    if (type_column) UpdateColumnOutput(type_column);
    const x_value_def job = Cell(DG_JOB);
    const bool item_job = Cell(DG_CONTRACT_ITEM).alpha[0] && ItemNamesJob();
    SetFieldOutput(DG_JOB, cb_->new_line ? HasContract() : item_job);
    SetFieldOutput(DG_EXTRA, cb_->new_line || !job.alpha[0] || item_job);
    SetFieldOutput(DG_COST_CODE, !job.alpha[0] || BilledByJob(job.alpha));
  } else if (mode_ == ADJI_RESTRICTED_INVOICE) {
    ProtectAll(1);
    if (t == AR_AMOUNT_TAX) SetFieldOutput(DG_TAXABLE, 0);
  } else if (mode_ == ADJI_LOCKED_INVOICE) {
    ProtectAll(1);
  } else if (cb_->new_line || (Cursor() && Cursor()->state == AR_LINE_ADDED)) {
    // A new line, also the one an unapplied credit or debit is made of: its amount type is the
    // user's to choose, within what the adjustment allows.
    ProtectAll(0);
    if (type_column) UpdateColumnOutput(type_column);
  } else {
    // An existing line starts closed here and gets back the amount plus what its adjustment and
    // amount types call for, such as the debit account for a write-off.
    ProtectAll(1);
    SetFieldOutput(DG_AMOUNT, 0);
    if (type == ADJ_TYPE_WRITE_OFF_AMOUNT || type == ADJ_TYPE_BAD_DEBT || type == ADJ_TYPE_WRITE_OFF)
      SetFieldOutput(DG_DEBIT_ACCOUNT, 0);
    if (type == ADJ_TYPE_DEBIT_TO_ACCOUNT) SetFieldOutput(DG_CREDIT_ACCOUNT, 0);
    if (t <= 7) SetFieldOutput(DG_UNITS, 0);
    if (t != AR_AMOUNT_PREPAYMENT && t != AR_AMOUNT_ON_ACCOUNT)
      SetFieldOutput(DG_RETAINAGE, t == AR_AMOUNT_TAX && !TaxRetainage());
    if (t == AR_AMOUNT_ON_ACCOUNT)
      for (short code : {DG_CREDIT_ACCOUNT, DG_CASH_CREDIT_ACCOUNT, DG_DEBIT_ACCOUNT}) SetFieldOutput(code, 0);
    if (t == AR_AMOUNT_TAX) SetFieldOutput(DG_TAXABLE, 0);
  }
  // Comes after the branches because some of them open columns that a finance charge must keep
  // closed.
  if (t == AR_AMOUNT_FINANCE_CHARGE) ProtectFinanceChargeColumns();
  if (type == ADJ_TYPE_WRITE_OFF && ar_retainage_billing_line(t)) {
    // Closes the columns up to the accounting date, or the whole row without one: with the date in
    // column 9, columns 1 to 9. Retainage and the debit account are then opened again, so this
    // must stay last.
    const short last = ColumnOfField(DG_ACCOUNTING_DATE);
    if (cb_->column_count > 0) zg_set_output(cb_, 1, last ? last : cb_->column_count, 1);
    SetFieldOutput(DG_RETAINAGE_BILLED, 1);
    SetFieldOutput(DG_TAXABLE, 1);
    SetFieldOutput(DG_RETAINAGE, 0);
    SetFieldOutput(DG_DEBIT_ACCOUNT, 0);
  }
}

// --- buttons -------------------------------------------------------------------------------

void ADJIdistGrid::DrawExtraButtons() {
  distGrid::DrawExtraButtons();
  const short buttons = cb_->button_window;
  if (!cb_->line_in_edit) {
    xw_draw_button(buttons, C3_BUTTON_FINISH, "~Finish", 0, 0, XW_BUTTON_DEFAULT);
    xw_draw_button(buttons, C3_BUTTON_CANCEL, "Cancel", 0, 0, 0);
  }
  const short type = AdjustmentType();
  if (mode_ == ADJI_LOCKED_INVOICE || type == ADJ_TYPE_UNAPPLIED_CREDIT || type == ADJ_TYPE_UNAPPLIED_DEBIT)
    xw_disable_button(buttons, C3_BUTTON_DELETE);
  // Below zero means not looked at yet; afterwards 1 says that no line bills retainage and 0 that
  // one does. The walk starts at the first line, wherever the cursor stands, and its answer is
  // kept until the member is negative again.
  if (retainage_lines_ < 0) {
    retainage_lines_ = 1;
    for (const arTransactionNode* line = Cursor() ? ar_first_line(Cursor()) : nullptr; line; line = line->next)
      if (line->TATYPE == AR_AMOUNT_RETAINAGE_BILLED || line->TATYPE == AR_AMOUNT_TAX_RETAINAGE_BILLED)
        retainage_lines_ = 0;
  }
  const bool taxes = defaults_ && defaults_->taxes_used;
  // The button is removed where taxes are not to be calculated at all; further down it is drawn
  // but disabled while a line is in edit, no line is current or billing_invoice_ is set.
  if (retainage_lines_ != 1 || !taxes || mode_ == ADJI_ADJUST_INVOICE || mode_ == ADJI_LOCKED_INVOICE ||
      !cb_->append_line) {
    xw_clr_button(buttons, EI_CALCULATE_TAXES_BUTTON);
    return;
  }
  xw_draw_button(buttons, EI_CALCULATE_TAXES_BUTTON, wklRepTermCode("Calculate ~<36IP>").c_str(), 0, 0, 0);
  if (cb_->line_in_edit || !Cursor() || billing_invoice_) xw_disable_button(buttons, EI_CALCULATE_TAXES_BUTTON);
  else xw_enable_button(buttons, EI_CALCULATE_TAXES_BUTTON);
}
