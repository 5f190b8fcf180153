/*
 * Fills in and checks the distribution lines of an invoice as the user enters them. A changed cell
 * reaches RecalculateRow, which derives accounts, tax codes, amount and retainage from sources_,
 * the records read for the line, and UpdateColumnOutput then opens or closes the other cells.
 * WriteRow and DeleteRow keep the balance in the shared arInvoiceDefaults in step with the lines,
 * and the defaults of the next line come from what remains there. LeaveToInvoiceGrid and
 * ResumeEditing pass the work to the invoice grid and back. SetContext has to come first, because
 * without defaults_ most of this does nothing.
 */
#include "entry/invoice_dist_grid.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/constants.h"
#include "app/contracts.h"
#include "app/gl_account_helper.h"
#include "app/jc_interface.h"
#include "app/messages.h"
#include "platform/base/date.h"
#include "platform/base/money.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "suite/interfaces/tx_types.h"

namespace {

// Indexes of the settings' default accounts (arGLAccountHelper).
enum : short {
  kReceivable = 0,
  kRetainageReceivable = 1,
  kPrepayment = 2,
  // Amount types 2 to 7 use the indexes 6 to 11 after this one, which LoadDefaultAccounts computes
  // instead of naming.
  kBillingRevenue = 5,
  kAdditions = 12,
  kDeductions = 13,
  kFinanceCharges = 14,
  kUnappliedCredit = 19,
};

constexpr double kRetainageTolerance = 2;  // cents

x_value_def text_value(std::string_view text) {
  x_value_def v{};
  x_set_alpha(v, std::string(text));
  return v;
}

x_value_def number_value(double number) {
  x_value_def v{};
  v.number = number;
  return v;
}

// Sets the defaults-filling flag for its life and then puts back what it was.
class FillingDefaults {
 public:
  // FillText does nothing while the flag is false, so a method that wants text defaults holds one
  // of these. Nesting works, since the inner one puts back true.
  explicit FillingDefaults(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  FillingDefaults(const FillingDefaults&) = delete;
  FillingDefaults& operator=(const FillingDefaults&) = delete;
  ~FillingDefaults() { flag_ = was_; }

 private:
  bool& flag_;
  bool was_;
};

}  // namespace

// Proposes what is still undistributed. With -250 remaining, a credit line gets 250 and the other
// types get 0; a prepayment line takes its own total.
double ar_new_line_amount(short amount_type, const arDistributionBalance& balance) {
  if (amount_type == AR_AMOUNT_PREPAYMENT) return balance.Total(4);
  const double remaining = balance.Total(1);
  if (remaining > 0) return remaining;
  if (amount_type == AR_AMOUNT_CREDIT && remaining < 0) return -remaining;
  return 0;
}

bool ar_invoice_line_takes_tax_lines(const arTransactionNode& line) {
  const bool type = (line.TATYPE >= 1 && line.TATYPE <= AR_AMOUNT_ADDITION) || line.TATYPE == AR_AMOUNT_CREDIT;
  return type && ar_line_taxable(line);
}

// Retainage in proportion to the amount, with the rounding rest going to the last line. For 1,000
// retainage and 2,500 of 10,000 the share is 250; if 251 remains, the difference is within the
// tolerance and 251 is taken, while with 600 remaining it stays 250. An of_amount of 0 cannot be
// divided by and gives all that remains.
double ar_retainage_share(double retainage, double amount, double of_amount, double remaining_retainage) {
  if (of_amount == 0) return remaining_retainage;
  const double share = zc_round(retainage * amount / of_amount);
  return std::fabs(share - remaining_retainage) <= kRetainageTolerance ? remaining_retainage : share;
}

EIdistGrid::EIdistGrid(short application_id, short screen, short button_window, const char* library,
                       const char* header_panel, const char* grid_panel, short grid_option, arActivityInfo* entry,
                       arGlUpdateContext* gl, arJcUpdateContext* jc, ContractInterface* contracts,
                       JcInterface* jc_interface, void* edit_list, void* distribution_edit_list, short tax_file)
    : distGrid(application_id, screen, button_window, library, header_panel, grid_panel, grid_option, entry, gl, jc,
               contracts, jc_interface, edit_list, distribution_edit_list, tax_file) {
  cb_->append_line = 1;  // the entry line of the invoice's next distribution
}

EIdistGrid::~EIdistGrid() { ClearIcon(); }

// The grid keeps both pointers without owning them, so they must stay valid as long as it uses
// them.
void EIdistGrid::SetContext(arInvoiceDefaults* defaults, arGLAccountHelper* helper) {
  defaults_ = defaults;
  helper_ = helper;
}

// --- cells ---------------------------------------------------------------------------------

x_value_def EIdistGrid::Cell(short code) const {
  // A field without a column in this view gives an empty value, text "" and number 0, so callers
  // need not ask whether the column exists.
  x_value_def v{};
  const short column = const_cast<EIdistGrid*>(this)->ColumnOfField(code);
  if (column) GetRowField(column, &v);
  return v;
}

short EIdistGrid::EditState(short code) const {
  const short column = const_cast<EIdistGrid*>(this)->ColumnOfField(code);
  return column ? cb_->edit_states[column] : 0;
}

void EIdistGrid::SetEditState(short code, short state) {
  if (const short column = ColumnOfField(code)) cb_->edit_states[column] = state;
}

// The edit state protects what is in the cell: with highest_state 0 only a cell in state 0 is
// filled, with 1 also one in state 1.
void EIdistGrid::FillCell(short code, const x_value_def& value, short highest_state) {
  const short column = ColumnOfField(code);
  if (column && cb_->edit_states[column] <= highest_state) PutCellValue(column, value);
}

// The flag makes this a no-op outside default filling; FillNumber has no such test and depends on
// the edit state alone.
void EIdistGrid::FillText(short code, const char* text) {
  if (filling_defaults_) FillCell(code, text_value(text), 0);
}

void EIdistGrid::FillNumber(short code, double number, short highest_state) {
  FillCell(code, number_value(number), highest_state);
}

// Overwrites the cell whatever its edit state, unlike FillText.
void EIdistGrid::PutCode(short code, const char* text) {
  if (const short column = ColumnOfField(code)) PutCellValue(column, text_value(text));
}

// Holds only for an existing line whose type cell is still as loaded; once the user picks a type,
// the cell counts.
short EIdistGrid::UnlistedStoredType() const {
  // The list cell of such a type shows the list's default; the stored type stays the line's.
  return unlisted_type_ && !cb_->new_line && EditState(DG_AMOUNT_TYPE) == ZG_EDIT_LOADED ? unlisted_type_ : 0;
}

short EIdistGrid::CurrentType() const {
  const short stored = UnlistedStoredType();
  return stored ? stored : static_cast<short>(Cell(DG_AMOUNT_TYPE).number);
}

// UpdateColumnOutput closes the retainage cell for the same types, so the two conditions must be
// changed together.
bool EIdistGrid::RetainageTakesNoShare(short type) const {
  return type == AR_AMOUNT_RETAINAGE_BILLED || type == AR_AMOUNT_TAX_RETAINAGE_BILLED ||
         type == AR_AMOUNT_PREPAYMENT || (type == AR_AMOUNT_TAX && !TaxRetainage());
}

// --- columns and lines ---------------------------------------------------------------------

void EIdistGrid::SetupColumns(VIEW_RECORD& view) {
  // Kept because AmountTypeAllowed looks for the tax column in it; set before the type list is
  // checked below.
  view_ = &view;
  distGrid::SetupColumns(view);
  // The tax type is allowed or not for the whole run (taxes in AR Settings, a tax file, the view's
  // tax column): where it never is, the list does not offer it.
  const c3GridColumn* types = Column(ColumnOfField(DG_AMOUNT_TYPE));
  if (types && types->list && !AmountTypeAllowed(AR_AMOUNT_TAX)) {
    types->list->SetExcluded({AR_AMOUNT_TAX});
    types->list->FillList();
  }
  info_->AddField("AMOUNT", "<306F> amount", 3);
  info_->AddField("REMAMT", "Remaining amount", 4);
  DisplayGrid();
}

void EIdistGrid::GetColumnItemFilter(const char* field_name, arComboItemFilter* filter) {
  if (std::strcmp(field_name, "RTYPE") != 0) return;
  // The filter cannot carry the grid: the tax type is left out when the columns are set up.
  *filter = [](const arComboFilterRecord& r) -> short { return ar_amount_type_unlisted(r.item); };
}

bool EIdistGrid::AmountTypeAllowed(short type) const {
  // A type is refused when something it needs is absent: tax needs taxes in use, a tax file and a
  // tax column; the two billed-retainage types need a billed column and something left in
  // Remaining(3).
  const bool taxes = defaults_ && defaults_->taxes_used;
  const bool tax_column = view_ && view_->FindColumn("TTAXID") != 0;
  const bool billed_remains = Remaining(3) != 0;
  const bool billed_column = const_cast<EIdistGrid*>(this)->ColumnOfField(DG_RETAINAGE_BILLED) != 0;
  switch (type) {
    case AR_AMOUNT_ON_ACCOUNT:
    case AR_AMOUNT_MISCELLANEOUS:
    case 18: return false;
    case AR_AMOUNT_TAX: return taxes && tax_file_ > 0 && tax_column;
    case AR_AMOUNT_RETAINAGE_BILLED: return billed_remains && billed_column;
    case AR_AMOUNT_TAX_RETAINAGE_BILLED:
      return (taxes || TaxRetainage()) && billed_remains && billed_column && tax_file_ > 0;
    default: return true;
  }
}

void EIdistGrid::ClearWorkFields() {
  sources_ = arInvoiceLineSources{};
  accounts_ = arInvoiceLineAccounts{};
}

void EIdistGrid::ShowAmounts() {
  if (!defaults_) return;
  info_->SetFieldValue("AMOUNT", number_value(defaults_->amount));
  info_->SetFieldValue("REMAMT", number_value(Remaining(1)));
}

void EIdistGrid::ResetLines() {
  ClearWorkFields();
  unlisted_type_ = 0;
  // Otherwise RestoreLineState could bring back the sources of a line from before the reset.
  saved_sources_ = arInvoiceLineSources{};
  distGrid::ResetLines();
  ShowAmounts();
}

short EIdistGrid::WriteRow() {
  // Read before the base call, so a change of the flag during the write does not matter below.
  const bool new_line = cb_->new_line != 0;
  if (!distGrid::WriteRow()) return 0;
  // Counted only once the line is written; DeleteRow passes 0 to take a line out again.
  if (defaults_) defaults_->balance.ApplyLine(Cursor(), 1);
  ShowAmounts();
  if (new_line) ClearWorkFields();
  return 1;
}

short EIdistGrid::DeleteRow(short by_user) {
  // Taken out before the base call, while Cursor() still points to the line. AcceptRow replaces an
  // edited line through DeleteRow(0) and WriteRow, so a change from 100 to 150 takes 100 off the
  // balance and puts 150 on.
  if (defaults_ && Cursor()) defaults_->balance.ApplyLine(Cursor(), 0);
  const short answer = distGrid::DeleteRow(by_user);
  ShowAmounts();
  // A replacement keeps sources_ and accounts_, because the line is written again right after.
  if (by_user) ClearWorkFields();
  return answer;
}

void EIdistGrid::SaveLineState() {
  saved_sources_ = sources_;
  xg_grid_def def{};
  xg_get_def(cb_->grid, &def);
  saved_line_ = def.current_row;
}

void EIdistGrid::RestoreLineState() {
  distGrid::RestoreLineState();
  // Put back after the base call, so they win over anything that call loads.
  sources_ = saved_sources_;
  xg_grid_def def{};
  xg_get_def(cb_->grid, &def);
  // Repeated only for a saved row below rows_used: with 4 rows used, rows 1 to 3 qualify.
  if (saved_line_ > 0 && saved_line_ < def.rows_used) zg_edit_fields(cb_->grid, cb_, 5, 0, 0);
}

// Rebuilds the work fields of a stored line. Tax, item and job are read before the accounts, which
// are made from all three; false leaves the stored account cells as they are.
void EIdistGrid::SpecialLoadRow() {
  distGrid::SpecialLoadRow();
  unlisted_type_ = 0;
  if (!work_) return;
  // Remembered for CurrentType, since the list cell cannot show such a type.
  if (ar_amount_type_unlisted(work_->TATYPE)) unlisted_type_ = work_->TATYPE;
  if (work_->TATYPE == AR_AMOUNT_TAX) ReadTaxRecord(work_->TTAXID);
  if (work_->TCNTRTI[0]) LoadContractItemDefaults(work_->TCNTRTI);
  if (work_->TJOB[0]) LoadJobDefaults(work_->TJOB);
  LoadDefaultAccounts(work_->TATYPE, false);
}

// --- sources -------------------------------------------------------------------------------

bool EIdistGrid::ReadTaxRecord(const char* tax) { return ar_read_tax_record(tax_file_, tax, TaxRetainage(), sources_.tax); }

bool EIdistGrid::LoadTaxFields() { return ar_load_tax_fields(tax_file_, TaxRetainage(), sources_.tax); }

void EIdistGrid::LoadJobDefaults(const char* job) {
  // Emptied before the checks, so a blank job or a missing job-cost file leaves nothing of the job
  // before.
  sources_.job_prefix[0] = sources_.job_tax_group[0] = sources_.job_revenue[0] = '\0';
  sources_.job_retainage_percent = 0;
  if (!jc_interface_ || !jc_ || jc_->master_file <= 0 || !job || !job[0]) return;
  const short file = jc_->master_file;
  ar_put_text(sources_.job_prefix, jc_interface_->GetJobText5(file, job));
  ar_put_text(sources_.job_tax_group, jc_interface_->GetJobText9(file, job));
  ar_put_text(sources_.job_revenue, jc_interface_->GetJobText8(file, job));
  sources_.job_retainage_percent = jc_interface_->GetJobValue(file, job);
}

void EIdistGrid::LoadContractItemDefaults(const char* item) {
  // The item's part is emptied even when the item cannot be read, so an old item's defaults do not
  // linger. A new tax or job field in this record must be copied back here too.
  const arInvoiceLineSources kept = sources_;
  sources_ = arInvoiceLineSources{};
  // Only the item's part is replaced.
  sources_.tax = kept.tax;
  std::memcpy(sources_.job_prefix, kept.job_prefix, sizeof kept.job_prefix);
  std::memcpy(sources_.job_tax_group, kept.job_tax_group, sizeof kept.job_tax_group);
  std::memcpy(sources_.job_revenue, kept.job_revenue, sizeof kept.job_revenue);
  sources_.job_retainage_percent = kept.job_retainage_percent;
  if (!contracts_ || !contracts_->IsOpen() || !defaults_ || !item || !item[0]) return;
  constexpr size_t kFields = ContractInterface::kItemFields.size();
  x_value_def values[kFields]{};
  if (!contracts_->ReadItemFields(defaults_->contract, item, ContractInterface::kItemFields.data(),
                                  static_cast<int>(kFields), values))
    return;
  auto value = [&](std::string_view name) -> const x_value_def& {
    for (size_t i = 0; i < kFields; ++i)
      if (name == ContractInterface::kItemFields[i]) return values[i];
    // A name not in kItemFields ends up with the first field's value, so each name asked for below
    // has to stand in that list.
    return values[0];
  };
  ar_put_text(sources_.IIPREFX, value("IIPREFX").alpha);
  ar_put_text(sources_.IIJOB, value("IIJOB").alpha);
  ar_put_text(sources_.IIEXTRA, value("IIEXTRA").alpha);
  sources_.IIRPCT = value("IIRPCT").number;
  ar_put_text(sources_.IIARACT, value("IIARACT").alpha);
  ar_put_text(sources_.IIRRACT, value("IIRRACT").alpha);
  ar_put_text(sources_.IIREVAD, value("IIREVAD").alpha);
  for (int i = 0; i < 6; ++i) {
    const char* revenue = value("IIREVA" + std::to_string(i + 1)).alpha;
    // An item without an account for one of these types uses its general one, IIREVAD; index 0
    // belongs to amount type 2.
    ar_put_text(sources_.IIREVA[i], revenue[0] ? revenue : sources_.IIREVAD);
  }
  // Index 0 comes from the unnumbered field and 1 to 6 from the numbered ones, to match
  // LoadTaxDefaults: type 3 reads index 2, which is IITAXE2.
  ar_put_text(sources_.IITAXE[0], value("IITAXE").alpha);
  for (int i = 1; i < 7; ++i) ar_put_text(sources_.IITAXE[i], value("IITAXE" + std::to_string(i)).alpha);
  ar_put_text(sources_.IITAXG, value("IITAXG").alpha);
}

// --- defaults ------------------------------------------------------------------------------

void EIdistGrid::LoadDefaultAccounts(short t, bool clear_cells) {
  // Emptying the cells and lowering their state lets the new defaults replace accounts that were
  // loaded or typed for the old type or code.
  if (clear_cells)
    for (short code : {DG_DEBIT_ACCOUNT, DG_CREDIT_ACCOUNT, DG_CASH_CREDIT_ACCOUNT})
      if (const short column = ColumnOfField(code)) {
        PutCellValue(column, x_value_def{});
        cb_->edit_states[column] = ZG_EDIT_USER;  // emptied: the default may fill it
      }
  accounts_ = arInvoiceLineAccounts{};
  // Without a ledger file no account is built, and the work fields stay blank.
  const bool ledger = helper_ && gl_ && gl_->master_file > 0 && defaults_;
  if (ledger) {
    arAccountText prefix{}, out{};
    // A contract line offers the prefixes of item, contract and customer; any other line those of
    // job and customer.
    if (HasContract())
      helper_->ChoosePrefix3(sources_.IIPREFX, defaults_->contract_gl_prefix, defaults_->CGLPREF, prefix);
    else
      helper_->ChoosePrefix2(sources_.job_prefix, defaults_->CGLPREF, prefix);
    const bool cash = CashBasis();
    // Revenue.
    short kind = 0;
    out[0] = '\0';
    // Blank on a contract line, so that the item's accounts decide and the job's do not.
    const char* job_revenue = HasContract() ? "" : sources_.job_revenue;
    if (t == 1) {
      helper_->BuildAccount(prefix, true, HasContract() ? sources_.IIREVAD : job_revenue, kBillingRevenue, out, &kind);
    } else if (t >= 2 && t <= 7) {
      // Type 3, for example, takes IIREVA[1] and the default index 6 + 3 - 2 = 7.
      helper_->BuildAccount(prefix, true, HasContract() ? sources_.IIREVA[t - 2] : job_revenue,
                            static_cast<short>(6 + t - 2), out, &kind);
    } else if (t == AR_AMOUNT_ADDITION || t == AR_AMOUNT_CREDIT) {
      const short index = t == AR_AMOUNT_ADDITION ? kAdditions : kDeductions;
      // The job's own revenue account comes first; without one the settings' account for additions
      // or deductions is used.
      if (job_revenue[0]) helper_->BuildAccount(prefix, true, job_revenue, index, out, &kind);
      else helper_->GetDefaultAccount(index, prefix, true, out, &kind);
    } else if (t == AR_AMOUNT_ON_ACCOUNT) {
      helper_->BuildAccount(prefix, true, "", kUnappliedCredit, out, &kind);
    } else if (t == AR_AMOUNT_FINANCE_CHARGE) {
      helper_->BuildAccount(prefix, true, "", kFinanceCharges, out, &kind);
    } else if (t == AR_AMOUNT_TAX && sources_.tax.TCACCT[0]) {
      helper_->ApplyPrefix(prefix, true, sources_.tax.TCACCT, out);
      kind = 260;
    } else if (t == AR_AMOUNT_PREPAYMENT) {
      // A prepayment line credits the receivable and, further down, debits the prepayment account.
      // Its credit side offers the item and contract prefixes even when the line has no contract.
      arAccountText item_prefix{};
      helper_->ChoosePrefix3(sources_.IIPREFX, defaults_->contract_gl_prefix, defaults_->CGLPREF, item_prefix);
      helper_->BuildAccount(item_prefix, true, sources_.IIARACT, kReceivable, out, &kind);
      helper_->NormalizeAccount(out);
    }
    ar_put_text(accounts_.accrual_credit, out);
    accounts_.accrual_credit_kind = kind;
    // The receivable is built on the revenue account, so without one the debit stays blank, except
    // for a prepayment.
    const bool has_revenue = accounts_.accrual_credit[0] != '\0';
    // Receivable.
    if (!cash) {
      // The buffer is shared by all accounts; emptied first, so a build that sets nothing does not
      // pass on the account before.
      out[0] = '\0';
      kind = 0;
      if (t == AR_AMOUNT_PREPAYMENT) {
        helper_->GetDefaultAccount(kPrepayment, prefix, true, out, &kind);
      } else if (t != AR_AMOUNT_RETAINAGE_BILLED && has_revenue) {
        helper_->BuildAccount(accounts_.accrual_credit, false, sources_.IIARACT, kReceivable, out, &kind);
        helper_->NormalizeAccount(out);
      }
      ar_put_text(accounts_.accrual_debit, out);
      accounts_.accrual_debit_kind = kind;
    }
    // Retainage receivable.
    if (!cash && t != AR_AMOUNT_RETAINAGE_BILLED && t != AR_AMOUNT_TAX_RETAINAGE_BILLED &&
        t != AR_AMOUNT_RETAINAGE_OVERBILLED && t != AR_AMOUNT_PREPAYMENT && t != AR_AMOUNT_TAX_RETAINAGE_OVERBILLED) {
      out[0] = '\0';
      // Built on the revenue account too, which is why that one has to be ready first.
      helper_->BuildAccount(accounts_.accrual_credit, false, sources_.IIRRACT, kRetainageReceivable, out, nullptr);
      helper_->NormalizeAccount(out);
      ar_put_text(accounts_.retainage, out);
    }
    // Tax retainage.
    if (t == AR_AMOUNT_TAX && !cash && TaxRetainage() && sources_.tax.TRCACCT[0]) {
      out[0] = '\0';
      helper_->ApplyPrefix(accounts_.accrual_credit, false, sources_.tax.TRCACCT, out);
      helper_->NormalizeAccount(out);
      ar_put_text(accounts_.tax_retainage, out);
    }
    // Cash credit.
    if (defaults_->accounting_method != 1 && t != AR_AMOUNT_RETAINAGE_BILLED && t != AR_AMOUNT_TAX_RETAINAGE_BILLED) {
      // The cash side credits the same account as the accrual side; under accrual-only accounting,
      // method 1, it stays blank.
      ar_put_text(accounts_.cash_credit, accounts_.accrual_credit);
      accounts_.cash_credit_kind = accounts_.accrual_credit_kind;
    }
  }
  // Set without a ledger as well: a blank account then means there is none, not that it was not
  // looked up.
  accounts_.loaded = true;
  // Outside default filling these three change no cell, and the call serves only to compute
  // accounts_.
  FillText(DG_DEBIT_ACCOUNT, accounts_.accrual_debit);
  FillText(DG_CREDIT_ACCOUNT, accounts_.accrual_credit);
  FillText(DG_CASH_CREDIT_ACCOUNT, accounts_.cash_credit);
}

void EIdistGrid::LoadTaxDefaults(short t, bool clear) {
  // Done before the check below, so the two cells are free for later defaults even if none are
  // filled now.
  if (clear) {
    SetEditState(DG_TAX_GROUP, 0);
    SetEditState(DG_TAX_EXEMPT, 0);
  }
  if (!filling_defaults_ || !defaults_) return;
  if (t != AR_AMOUNT_TAX && t != AR_AMOUNT_PREPAYMENT)
    FillText(DG_TAX_GROUP, sources_.IITAXG[0] ? sources_.IITAXG
                           : sources_.job_tax_group[0] ? sources_.job_tax_group
                                                       : defaults_->CTXGR);
  const char* customer[7] = {defaults_->CTXGRTB, defaults_->CTXGRPL, defaults_->CTXGRPM, defaults_->CTXGRPS,
                             defaults_->CTXGRPE, defaults_->CTXGRPO, defaults_->CTXGRPT};
  // Types 1 to 7 map to 0 to 6, so type 3 reads entry 2 of both lists. Additions and credits share
  // the entry of type 1, and -1 means no default from these lists.
  int level = -1;
  if (t >= 1 && t <= 7) level = t - 1;
  if (t == AR_AMOUNT_ADDITION || t == AR_AMOUNT_CREDIT) level = 0;
  if (level >= 0) FillText(DG_TAX_EXEMPT, sources_.IITAXE[level][0] ? sources_.IITAXE[level] : customer[level]);
  if (t == AR_AMOUNT_FINANCE_CHARGE) FillText(DG_TAX_EXEMPT, std::string(ar_tax_status_non_taxable).c_str());
}

double EIdistGrid::PercentRetainage(double amount) const {
  // The first percent that is not 0 counts, from item, then job, then customer; a 0 on the item
  // therefore falls through. The percent is held times 1,000 and the amount in cents: 10 percent
  // is 10,000, and on 25,000 it gives 10 * 250 = 2,500.
  double p = sources_.IIRPCT;
  if (p == 0) p = sources_.job_retainage_percent;
  if (p == 0 && defaults_) p = defaults_->CRETG;
  return zc_round((p / 1000) * (amount / 100));
}

double EIdistGrid::InvoiceShareRetainage(double amount) const {
  if (!defaults_) return 0;
  // The invoice's own retainage is shared out by amount. An invoice with retainage but no amount
  // gives the line all that remains, and one with neither falls back to the percent.
  if (defaults_->amount != 0)
    return ar_retainage_share(defaults_->retainage_held, amount, defaults_->amount, Remaining(2));
  if (defaults_->retainage_held != 0) return Remaining(2);
  return PercentRetainage(amount);
}

// Runs from OnFieldExit after the changed cell is stored, so Cell reads the new value.
void EIdistGrid::RecalculateRow(short column) {
  if (!defaults_) return;
  const short code = ColumnIndex(column);
  const short t = CurrentType();
  // A refused amount type takes no defaults.
  if (code == DG_AMOUNT_TYPE && !AmountTypeAllowed(t)) return;
  // Lives until the method returns, so the defaults called from every case below may fill text
  // cells.
  const FillingDefaults filling(filling_defaults_);
  switch (code) {
    case DG_AMOUNT_TYPE: AmountTypeDefaults(t); break;
    case DG_CONTRACT_ITEM:
      if (t != AR_AMOUNT_TAX && t != AR_AMOUNT_TAX_RETAINAGE_BILLED && HasContract()) LoadDefaultAccounts(t, true);
      if (Cell(DG_CONTRACT_ITEM).alpha[0]) {
        // The item's job and extra are the line's.
        const bool item_job = sources_.IIJOB[0] != '\0';
        // Overwrites a job typed earlier and then closes the cell: an item that names a job leaves
        // no choice.
        if (item_job) PutCode(DG_JOB, sources_.IIJOB);
        SetFieldOutput(DG_JOB, item_job);
        if (sources_.IIEXTRA[0]) {
          PutCode(DG_EXTRA, sources_.IIEXTRA);
          SetFieldOutput(DG_EXTRA, 1);
        } else {
          // Extra stays closed when the item gives the job, and when there is no job for it to
          // belong to.
          SetFieldOutput(DG_EXTRA, item_job || !Cell(DG_JOB).alpha[0]);
        }
      }
      CodeChangeDefaults(t);
      break;
    case DG_JOB: {
      const short job_column = ColumnOfField(DG_JOB);
      if (Cell(DG_JOB).alpha[0]) {
        // A job billed as a whole takes no cost code.
        const short phase = ColumnOfField(DG_COST_CODE);
        // The cost code belongs to the job only if it stands right after it, or after an Extra
        // that does: job 4 with cost code 5, or job 4, Extra 5 and cost code 6. In another order
        // it is left alone.
        const bool phase_follows = phase && (phase == job_column + 1 ||
                                             (phase == job_column + 2 && ColumnOfField(DG_EXTRA) == job_column + 1));
        if (jc_ && jc_->master_file > 0 && phase_follows && BilledByJob(Cell(DG_JOB).alpha)) PutCode(DG_COST_CODE, "");
      } else {
        // The codes under the job go with it.
        for (short next : {short(job_column + 1), short(job_column + 2)}) {
          // Looks at the two columns after the job and stops at the grid's last one. Extra is
          // emptied only directly after the job, the cost code in either place.
          if (next > cb_->column_count) break;
          const short under = ColumnIndex(next);
          if (under == DG_COST_CODE || (under == DG_EXTRA && next == job_column + 1)) PutCode(under, "");
        }
      }
      // The job's prefix changes the accounts.
      if (t != AR_AMOUNT_TAX && t != AR_AMOUNT_TAX_RETAINAGE_BILLED && !HasContract()) LoadDefaultAccounts(t, true);
      CodeChangeDefaults(t);
      break;
    }
    case DG_TAX:
      if (t == AR_AMOUNT_TAX && TaxRetainage()) {
        // A tax whose TARRETH is set carries its share of retainage; any other gets 0 and a closed
        // cell.
        FillNumber(DG_RETAINAGE, sources_.tax.TARRETH ? InvoiceShareRetainage(Cell(DG_AMOUNT).number) : 0, 1);
        SetFieldOutput(DG_RETAINAGE, !sources_.tax.TARRETH);
      }
      // The accounts of these types come from the tax record, so they wait for the tax id instead
      // of the type.
      if (t == AR_AMOUNT_TAX || t == AR_AMOUNT_TAX_RETAINAGE_BILLED) LoadDefaultAccounts(t, true);
      break;
    case DG_AMOUNT:
      if (t != AR_AMOUNT_RETAINAGE_BILLED && t != AR_AMOUNT_TAX_RETAINAGE_BILLED && t != AR_AMOUNT_PREPAYMENT &&
          t != AR_AMOUNT_FINANCE_CHARGE && (t != AR_AMOUNT_TAX || TaxRetainage()))
        FillNumber(DG_RETAINAGE, InvoiceShareRetainage(Cell(DG_AMOUNT).number), 1);
      break;
    default: break;
  }
}

void EIdistGrid::AmountTypeDefaults(short t) {
  if (t == AR_AMOUNT_FINANCE_CHARGE) {
    for (short c : {DG_JOB, DG_COST_CODE, DG_CONTRACT_ITEM, DG_EXTRA}) PutCode(c, "");
    for (short c : {DG_RETAINAGE, DG_RETAINAGE_BILLED, DG_UNITS})
      if (const short col = ColumnOfField(c)) PutCellValue(col, number_value(0));
    // Without this, the accounts loaded below would still take the prefix of the job just removed.
    sources_.job_prefix[0] = '\0';
    PutCode(DG_TAX_EXEMPT, std::string(ar_tax_status_non_taxable).c_str());
  }
  // A tax line with tax retainage, or without a retainage column, takes neither accounts nor
  // units here: its tax id brings them.
  bool accounts = true;
  if (defaults_->taxes_used) {
    if (t == AR_AMOUNT_TAX) {
      PutCode(DG_TAX_GROUP, "");
      // State 0 frees the cell for a new tax id or its default.
      SetEditState(DG_TAX, 0);
      SetEditState(DG_TAXABLE, 0);
      if (TaxRetainage() || !ColumnOfField(DG_RETAINAGE)) {
        FillNumber(DG_UNITS, 0, 1);
        accounts = false;
      } else {
        FillNumber(DG_RETAINAGE, 0, 1);
      }
    } else {
      PutCode(DG_TAX, "");
      if (const short col = ColumnOfField(DG_TAXABLE)) PutCellValue(col, x_value_def{});
      SetEditState(DG_TAX_GROUP, 0);
    }
  }
  if (accounts) {
    if (t != AR_AMOUNT_TAX && t != AR_AMOUNT_TAX_RETAINAGE_BILLED) LoadDefaultAccounts(t, true);
    // Types above 7 carry no units, and the output methods close the cell for the same range.
    if (t > 7) FillNumber(DG_UNITS, 0, 1);
  }
  const double amount = ar_new_line_amount(t, defaults_->balance);
  FillNumber(DG_AMOUNT, amount, 1);
  // A line that takes all of Remaining(1) also gets all of Remaining(2), and a smaller one its
  // proportion.
  if (!RetainageTakesNoShare(t))
    FillNumber(DG_RETAINAGE, ar_retainage_share(Remaining(2), amount, Remaining(1), Remaining(2)), 1);
  x_value_def date{};
  date.date = defaults_->invoice_date;
  FillCell(DG_ACCOUNTING_DATE, date, 1);
  // On a contract line the tax defaults wait for the contract item, whose change leads to
  // CodeChangeDefaults.
  if (!HasContract()) LoadTaxDefaults(t, true);
}

void EIdistGrid::CodeChangeDefaults(short t) {
  LoadTaxDefaults(t, true);
  const double amount = Cell(DG_AMOUNT).number;
  // Goes by percent rather than by the invoice's share, since the new item or job may bring a
  // percent of its own. Without an amount there is nothing to compute, and the cell stays as it
  // is.
  if (ColumnOfField(DG_RETAINAGE) && amount != 0 && !RetainageTakesNoShare(t))
    FillNumber(DG_RETAINAGE, PercentRetainage(amount), 1);
}

void EIdistGrid::ApplyJobChange() {
  const FillingDefaults filling(filling_defaults_);
  // Both codes depended on the old job, so their cells are released for new values.
  SetEditState(DG_EXTRA, 0);
  SetEditState(DG_COST_CODE, 0);
  const short t = CurrentType();
  const bool tax = Cell(DG_TAX).alpha[0] != '\0';
  // A tax line without a tax id has no tax record to take accounts from, so it is left until the
  // id is entered.
  if (t != AR_AMOUNT_TAX || tax) LoadDefaultAccounts(t, true);
  if (tax) LoadTaxDefaults(t, true);
}

void EIdistGrid::ApplyContractItemChange() {
  if (!contracts_ || !contracts_->IsOpen()) return;
  const FillingDefaults filling(filling_defaults_);
  const short t = CurrentType();
  // Expects sources_ to hold the new item already: a job or Extra the item does not name is
  // emptied as belonging to the old one.
  if (!sources_.IIJOB[0]) PutCode(DG_JOB, "");
  if (!sources_.IIEXTRA[0]) PutCode(DG_EXTRA, "");
  LoadDefaultAccounts(t, true);
  LoadTaxDefaults(t, true);
}

bool EIdistGrid::CellDiffers(short column, const char* value) const {
  x_value_def row{};
  GetRowField(column, &row);
  // A blank on either side is no difference, and neither is case: "a1" against "A1" gives false.
  return value[0] && row.alpha[0] && strcasecmp(value, row.alpha) != 0;
}

// --- outputs -------------------------------------------------------------------------------

bool EIdistGrid::BilledByJob(const char* job) const {
  // Without job costing the answer is true, which keeps the cost code closed.
  return !jc_ || jc_->master_file <= 0 || !jc_interface_ || jc_interface_->QueryJob(jc_->master_file, job) == 1;
}

bool EIdistGrid::ItemNamesJob() const { return Cell(DG_CONTRACT_ITEM).alpha[0] && sources_.IIJOB[0]; }

void EIdistGrid::UpdateRowOutput() {
  const short t = CurrentType();
  // All columns are opened first; each rule below then decides about its own cell afresh for this
  // row.
  if (cb_->column_count > 0) zg_set_output(cb_, 1, cb_->column_count, 0);
  const x_value_def job = Cell(DG_JOB);
  SetFieldOutput(DG_CONTRACT_ITEM, !HasContract());
  SetFieldOutput(DG_JOB, !cb_->new_line && ItemNamesJob());
  // Closed at the start of a new line; JobOutputs can open it once a job is entered.
  SetFieldOutput(DG_EXTRA, cb_->new_line || ItemNamesJob() || !job.alpha[0]);
  SetFieldOutput(DG_COST_CODE, !job.alpha[0] || BilledByJob(job.alpha));
  SetFieldOutput(DG_TAX_GROUP, t == AR_AMOUNT_TAX);
  SetFieldOutput(DG_TAX_EXEMPT, t == AR_AMOUNT_TAX);
  SetFieldOutput(DG_TAX, t != AR_AMOUNT_TAX);
  SetFieldOutput(DG_UNITS, t > 7);
  SetFieldOutput(DG_RETAINAGE, t == AR_AMOUNT_TAX && !(TaxRetainage() && sources_.tax.TARRETH));
}

void EIdistGrid::JobOutputs() {
  // Uses defaults_ unchecked, so callers test it first, as UpdateColumnOutput does.
  const x_value_def job = Cell(DG_JOB);
  SetFieldOutput(DG_EXTRA, !job.alpha[0] || defaults_->job_cost_flag == 1 || sources_.IIJOB[0]);
  SetFieldOutput(DG_COST_CODE, !job.alpha[0] || BilledByJob(job.alpha));
}

void EIdistGrid::UpdateColumnOutput(short column) {
  if (!defaults_) return;
  const short t = CurrentType();
  switch (ColumnIndex(column)) {
    case DG_AMOUNT_TYPE: {
      SetFieldOutput(DG_CONTRACT_ITEM, !HasContract());
      SetFieldOutput(DG_JOB, !cb_->new_line && ItemNamesJob());
      const bool no_codes_below = cb_->new_line || !Cell(DG_CONTRACT_ITEM).alpha[0] || sources_.IIJOB[0];
      SetFieldOutput(DG_EXTRA, no_codes_below);
      SetFieldOutput(DG_COST_CODE, no_codes_below);
      // Comes after the two settings above and overrules them, because a stored job decides about
      // Extra and cost code itself.
      if (EditState(DG_JOB) == ZG_EDIT_LOADED && Cell(DG_JOB).alpha[0]) JobOutputs();
      SetFieldOutput(DG_TAX_GROUP, t == AR_AMOUNT_TAX || t == AR_AMOUNT_PREPAYMENT);
      SetFieldOutput(DG_TAX_EXEMPT, t == AR_AMOUNT_TAX || t == AR_AMOUNT_PREPAYMENT);
      SetFieldOutput(DG_TAX, t != AR_AMOUNT_TAX && t != AR_AMOUNT_TAX_RETAINAGE_BILLED);
      SetFieldOutput(DG_UNITS, t > 7);
      SetFieldOutput(DG_AMOUNT, t == AR_AMOUNT_RETAINAGE_BILLED || t == AR_AMOUNT_TAX_RETAINAGE_BILLED ||
                                    t == AR_AMOUNT_RETAINAGE_OVERBILLED || t == AR_AMOUNT_TAX_RETAINAGE_OVERBILLED);
      SetFieldOutput(DG_RETAINAGE, t == AR_AMOUNT_RETAINAGE_BILLED || t == AR_AMOUNT_TAX_RETAINAGE_BILLED ||
                                       t == AR_AMOUNT_PREPAYMENT || (t == AR_AMOUNT_TAX && !TaxRetainage()));
      SetFieldOutput(DG_DEBIT_ACCOUNT, 0);
      SetFieldOutput(DG_CREDIT_ACCOUNT, t == AR_AMOUNT_RETAINAGE_BILLED);
      break;
    }
    case DG_JOB: JobOutputs(); break;
    default: break;
  }
}

// --- hand-over -----------------------------------------------------------------------------

void EIdistGrid::BeforeCancelLine() {
  // A new line's sources go with it; an existing line returns to its stored cells and still needs
  // its own.
  if (cb_->new_line) ClearWorkFields();
  icon_ = 0;
}

// Can be called repeatedly, from the destructor too, because the handle is zeroed once the icon is
// gone.
void EIdistGrid::ClearIcon() {
  if (icon_ && cb_->grid_window) xw_clr_icon(cb_->grid_window, icon_);
  icon_ = 0;
}

void EIdistGrid::ProtectColumns() {
  xg_grid_def def{};
  xg_get_def(cb_->grid, &def);
  // With the cursor on row 1 and no edit open, column 1 keeps its output state and protection
  // starts at column 2; otherwise all columns are closed.
  const short from = def.current_row == 1 && !cb_->line_in_edit ? 2 : 1;
  if (cb_->column_count >= from) zg_set_output(cb_, from, cb_->column_count, 1);
  // The old icon goes before its handle is overwritten, so one row at most is marked.
  ClearIcon();
  icon_ = xw_draw_icon(cb_->grid_window, def.current_row, 1, EI_ROW_ICON, 0, 0);
}

void EIdistGrid::UnprotectColumns() {
  if (cb_->column_count > 0) zg_set_output(cb_, 1, cb_->column_count, 0);
  // Opening all columns also dropped the rules of the line's type, so they are applied again.
  if (const short column = ColumnOfField(DG_AMOUNT_TYPE)) UpdateColumnOutput(column);
  ClearIcon();
}

void EIdistGrid::LeaveToInvoiceGrid() {
  if (defaults_) {
    if (cb_->line_in_edit) {
      xg_grid_def def{};
      xg_get_def(cb_->grid, &def);
      // Tells ResumeEditing which line was still in edit; without an edit the value is left alone.
      defaults_->unsaved_distribution_row = def.current_row;
    }
    defaults_->distribution_grid_left = true;
  }
  info_->Clear();
  ProtectColumns();
  xw_clr_button(cb_->button_window, EI_CALCULATE_TAXES_BUTTON);
}

void EIdistGrid::ResumeEditing(bool activate) {
  if (!defaults_) return;
  defaults_->distribution_grid_left = false;
  xg_grid_def def{};
  xg_get_def(cb_->grid, &def);
  // The last used row is left out by the comparison, as in RestoreLineState.
  if (defaults_->unsaved_distribution_row > 0 && defaults_->unsaved_distribution_row < def.rows_used)
    zg_edit_fields(cb_->grid, cb_, 5, 0, 0);
  UnprotectColumns();
  // A pending entry line is set up afresh, and state 0 lets defaults fill all its cells.
  if (cb_->new_line && pages_.pending) {
    OnAppendRow();
    zg_set_field_edits(cb_, 0);
  }
  ShowAmounts();
  // Cleared after its use above, or the next return would take up the same row again.
  defaults_->unsaved_distribution_row = 0;
  if (activate) SetActiveField();
  SetDistributionsTitle();
  info_->Redraw();
}

void EIdistGrid::OnWindowChange(short window, short other, short type, short id, long a5, long a6) {
  // OnWindowMessage calls this when a window loses the focus; the owner is told and nothing is
  // done here.
  TellOwnerFocusLeft(window, other, type, id, a5, a6);
}

void EIdistGrid::DrawExtraButtons() {
  distGrid::DrawExtraButtons();
  if (!defaults_ || !defaults_->taxes_used || !cb_->append_line || tax_file_ <= 0) return;
  const std::string caption = wklRepTermCode("Calculate ~<36IP>");
  xw_draw_button(cb_->button_window, EI_CALCULATE_TAXES_BUTTON, caption.c_str(), 0, 0, 0);
  // The calculation resets the grid, so it is offered only with a current line and no edit open.
  if (Cursor() && !cb_->line_in_edit) xw_enable_button(cb_->button_window, EI_CALCULATE_TAXES_BUTTON);
  else xw_disable_button(cb_->button_window, EI_CALCULATE_TAXES_BUTTON);
}

void EIdistGrid::OnButton(short id, short* exit_status) {
  if (id != EI_CALCULATE_TAXES_BUTTON) return;
  // The lines change first; then the grid, the icon and the work fields are reset, so nothing
  // shown or kept stems from the old set of lines.
  BuildTaxDistributions();
  ResetGrid();
  ClearIcon();
  ResetLines();
  *exit_status = C3_EXIT_STAY;
  // Set before the redraw, since DrawButtons offers Finish when rows were accepted.
  cb_->rows_accepted = 1;
  DrawButtons(cb_->button_window);
}

void EIdistGrid::BuildTaxDistributions() {
  arActivityNode* activity = Activity();
  if (!activity || !defaults_) return;
  // The callback gives each tax line its accounts. It loads item, job and tax into sources_ before
  // LoadDefaultAccounts, which reads all three, and so overwrites the current line's work fields;
  // OnButton clears them afterwards through ResetLines.
  ar_build_tax_lines(activity, tax_file_, &defaults_->balance, ar_invoice_line_takes_tax_lines, [&](arTransactionNode& t) {
    if (t.TCNTRT[0] && t.TCNTRTI[0]) LoadContractItemDefaults(t.TCNTRTI);
    if (t.TJOB[0]) LoadJobDefaults(t.TJOB);
    ReadTaxRecord(t.TTAXID);
    LoadDefaultAccounts(AR_AMOUNT_TAX, false);
    ar_put_text(t.TDA, accounts_.accrual_debit);
    ar_put_text(t.TCA, accounts_.accrual_credit);
    ar_put_text(t.RRETA, accounts_.retainage);
    ar_put_text(t.RTXRTA, accounts_.tax_retainage);
    ar_put_text(t.TCA2, accounts_.cash_credit);
    t.TDA2[0] = t.RICP[0] = t.RICR[0] = '\0';
  });
}
