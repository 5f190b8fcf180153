/*
 * Checks what the user enters in the invoice distribution grid at three depths: the field being
 * typed, the cell being left, and the whole line before it is kept. A separate step completes the
 * line with keys, tax data and accounts that the grid may not show. The methods share the working
 * line in work_, the default accounts in accounts_ and the contract item and tax data in sources_.
 * The kind of GL account wanted travels in gl_->account_kind, which is put back to 0 after each
 * use so that it does not leak into the next lookup.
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

// Ids of stored message texts. Two of them take inserts, which their callers must supply:
// kMsgNotTheItemsJob the formatted job, kMsgInvalidNamedAccount a label and the formatted account.
enum : int {
  kMsgRequired = 10304,
  kMsgPrepaymentExceeded = 10310,
  kMsgNoAmount = 10311,
  kMsgNoRetainageBilled = 10312,
  kMsgInvalidType = 10313,
  kMsgInvalidAccount = 10318,
  kMsgInvalidNamedAccount = 10319,
  kMsgNoJob = 10330,
  kMsgNotTheItemsJob = 10436,
  kMsgBilledAboveOriginal = 10418,
  kMsgBilledSign = 10419,
  kMsgBeyondYearEnd = 10741,
};

// The help of the question about an accounting date past the year end.
constexpr int kBeyondYearEndHelp = 802, kBeyondYearEndHelpTopic = 44;

constexpr short kTaxFormat = 36, kTaxGroupFormat = 37;  // field formats of tax ids and tax groups

// Only tells the user; it rejects nothing by itself. Callers must also set their own answer to 0
// or their refused flag.
void refuse(int id) {
  wklRCString().Display(XW_MSG_STATUS, id);
  xw_beep();
}

}  // namespace

// --- checks --------------------------------------------------------------------------------

short EIdistGrid::ValidateField(short linked_file, short window, short field, short format) {
  const short column = CurrentColumn();
  x_value_def value{};
  xw_get_field(window, field, &value);
  // The tax group's field has no format of its own: its column says what it holds.
  switch (ColumnIndex(column) == DG_TAX_GROUP ? kTaxGroupFormat : format) {
    case XK_GL_ACCOUNT: {
      // Without an open GL master file there is nothing to check against, so the entry is
      // accepted.
      if (!gl_ || gl_->master_file <= 0) return 1;
      const short code = ColumnIndex(column);
      // The base class's ValidateField has no parameter for the account kind, so it is passed
      // through the shared context for the length of this one call.
      gl_->account_kind = AccountKindOf(code);
      const short answer = arGrid::ValidateField(linked_file, window, field, format);
      gl_->account_kind = 0;
      return answer;
    }
    case XK_JOB: return ValidateJob(window, field, value) ? 1 : 0;
    case XK_COST_CODE: return ValidateCostCode(window, field, value) ? 1 : 0;
    case kTaxFormat:
    case kTaxGroupFormat:
      // The test uses the format as it was passed in, not the one the switch substituted: a tax id
      // gives true, a tax group gives false.
      return ValidateTaxCode(linked_file, window, field, format == kTaxFormat, CurrentType(), TaxRetainage(),
                             sources_.tax);
    default: return arGrid::ValidateField(linked_file, window, field, format);
  }
}

// Job cost judges the job first, then the contract item may still overrule it, and last the field
// is rewritten in job cost's spelling. Without job cost any entry passes.
bool EIdistGrid::ValidateJob(short window, short field, const x_value_def& value) {
  if (!jc_interface_ || !jc_ || jc_->master_file <= 0) return true;
  char job[AR_CODE_LEN]{};
  ar_put_text(job, value.alpha);
  // An open contract number turns the 1 handed to job cost into a 2; ListField makes a like choice
  // for its job list.
  const bool contract = contracts_ && !contracts_->GetContract().empty();
  const short flags =
      jc_interface_->ValidateJobEntry(jc_->master_file, window, field, job, gl_ ? gl_->master_file : 0,
                                      application_id_, 1, 1, 1, 1, contract ? 2 : 1, jc_->print_channel, 202);
  if (!(flags & JC_VALID)) return false;
  std::string typed = value.alpha;
  // The typed text may carry formatting characters, while the job on the contract item is compared
  // in its unformatted form.
  xk_unformat_field(XK_JOB, XK_WHOLE, &typed);
  // A job that bills through a contract must be the one the line's contract item names.
  if (!typed.empty() && contract && !contracts_->GetItem().empty() &&
      jc_interface_->CheckJobStatus(jc_->master_file, typed.c_str()) == 2) {
    x_value_def item_job{};
    // An item that cannot be read, or that names no job, does not block the entry. The comparison
    // ignores case.
    if (contracts_->ReadItem(contracts_->GetContract(), contracts_->GetItem(), "IIJOB", &item_job) &&
        item_job.alpha[0] && strcasecmp(item_job.alpha, typed.c_str()) != 0) {
      std::string shown = item_job.alpha;
      xk_format_field(XK_JOB, XK_WHOLE, &shown);
      wklRCString().Display(XW_MSG_WARNING, kMsgNotTheItemsJob, shown);
      return false;
    }
  }
  // With JC_NO_FURTHER_CHECK set the field keeps what the user typed; otherwise the text in the
  // job buffer replaces it and the field is repainted.
  if (!(flags & JC_NO_FURTHER_CHECK)) {
    // The job as job cost spells it.
    x_value_def spelt{};
    x_set_alpha(spelt, job);
    xw_put_field(window, field, &spelt);
    xw_wr_fields(window, field, field);
  }
  return true;
}

// Columns other than the three account columns give 0, the same value account_kind has between
// lookups.
short EIdistGrid::AccountKindOf(short code) const {
  return code == DG_DEBIT_ACCOUNT         ? accounts_.accrual_debit_kind
         : code == DG_CREDIT_ACCOUNT      ? accounts_.accrual_credit_kind
         : code == DG_CASH_CREDIT_ACCOUNT ? accounts_.cash_credit_kind
                                          : 0;
}

// Besides returning the code information, this loads the line's job and extra into jc_, even when
// has_code is false. A column the grid lacks leaves the value already in jc_ alone. Both jc_ and
// jc_interface_ must be set; the callers test that first.
short EIdistGrid::CostCodeInfoOfLine(bool has_code) {
  // The cost code belongs to the job and extra of this line.
  if (ColumnOfField(DG_JOB)) ar_put_text(jc_->job, Cell(DG_JOB).alpha);
  if (ColumnOfField(DG_EXTRA)) ar_put_text(jc_->extra, Cell(DG_EXTRA).alpha);
  return has_code ? jc_interface_->QueryJobCodeInfo(jc_interface_->QueryJob(jc_->master_file, jc_->job)) : 0;
}

// Jobs, cost codes and accounts get their own lists here, and the other formats fall through to
// the base class. The result is 0 where the list cannot be offered.
short EIdistGrid::ListField() {
  const short column = CurrentColumn();
  const c3GridColumn* c = Column(column);
  if (!c) return 0;
  switch (c->def.format_code) {
    case XK_GL_ACCOUNT: {
      const short chosen = ListAccount(AccountKindOf(ColumnIndex(column)));
      if (gl_) gl_->account_kind = 0;
      return chosen;
    }
    case XK_JOB: {
      if (!jc_interface_) return 0;
      x_value_def value{};
      GetRowField(column, &value);
      const bool holds_contract = contracts_ && contracts_->IsOpen() && !contracts_->GetContract().empty();
      return TakeChosen(column, value,
                        jc_interface_->ListJobs(application_id_, c->linked_file, &value,
                                                xg_field_num(cb_->grid, 0, column), 0, holds_contract ? 2 : 1));
    }
    case XK_COST_CODE: {
      if (!jc_interface_ || !jc_ || jc_->master_file <= 0) return 0;
      x_value_def value{};
      GetRowField(column, &value);
      // Must come before JC_LIST_PHASES, which is handed the job and extra that this call puts
      // into jc_. It passes true so that the job is queried even while the cell is still empty.
      const short code_info = CostCodeInfoOfLine(true);
      return TakeChosen(column, value,
                        JC_LIST_PHASES(jc_, jc_->job, jc_->extra, &value, xg_field_num(cb_->grid, 0, column),
                                       code_info));
    }
    default: return arGrid::ListField();
  }
}

// Follows the pattern of ValidateJob. An empty entry sends 0 as code information but is still put
// to job cost, which decides whether it is valid.
bool EIdistGrid::ValidateCostCode(short window, short field, const x_value_def& value) {
  if (!jc_ || jc_->master_file <= 0 || !jc_interface_) return true;
  const short code_info = CostCodeInfoOfLine(value.alpha[0] != 0);
  char text[AR_COST_CODE_LEN]{};
  const short answer = JC_VALID_PHASE(jc_, window, field, gl_ ? gl_->master_file : 0, 1, code_info, text, 0, 0);
  if (!(answer & JC_VALID)) return false;
  if (!(answer & JC_NO_FURTHER_CHECK)) {
    std::string spelt = text;
    xk_format_field(XK_COST_CODE, XK_WHOLE, &spelt);
    x_value_def code{};
    x_set_alpha(code, spelt);
    xw_put_field(window, field, &code);
    xw_wr_fields(window, field, field);
  }
  return true;
}

// Returns 1 to accept the cell and 0 after a refusal. The base class's handling at the end runs in
// both cases.
short EIdistGrid::AfterFieldChange(short column, short how) {
  const short code = ColumnIndex(column);
  short answer = 1;
  if (how == ZG_EXIT_CHANGED) {
    // The row takes the cell only after this check.
    x_value_def value{};
    GetGridField(column, &value);
    const short t = CurrentType();
    switch (code) {
      case DG_AMOUNT_TYPE:
        if (!AmountTypeAllowed(static_cast<short>(value.number))) {
          wklRCString().Display(XW_MSG_WARNING, kMsgInvalidType);
          answer = 0;
        }
        break;
      case DG_CONTRACT_ITEM: {
        if (!HasContract()) break;
        if (!value.alpha[0]) {
          refuse(kMsgRequired);
          answer = 0;
          break;
        }
        std::string item = value.alpha;
        xk_unformat_field(304, XK_WHOLE, &item);
        // The defaults are loaded for any item entered, but applied only when it differs from the
        // one in the row, so confirming the same item does not overwrite what the user changed on
        // the line.
        LoadContractItemDefaults(item.c_str());
        if (CellDiffers(column, item.c_str())) ApplyContractItemChange();
        arGrid::AfterFieldChange(column, how);
        break;
      }
      case DG_JOB: {
        std::string job = value.alpha;
        xk_unformat_field(XK_JOB, XK_WHOLE, &job);
        LoadJobDefaults(job.c_str());
        if (CellDiffers(column, job.c_str())) ApplyJobChange();
        break;
      }
      // Cost codes are looked up under job and extra together, so a new extra resets the edit
      // state of the cost code cell.
      case DG_EXTRA: SetEditState(DG_COST_CODE, 0); break;
      case DG_COST_CODE: {
        // A job billed by cost code needs one.
        const x_value_def job = Cell(DG_JOB);
        // An empty cost code is refused only when the line has no contract, a job is filled in,
        // and QueryJob answers something other than 1.
        if (!HasContract() && job.alpha[0] && jc_ && jc_->master_file > 0 && jc_interface_ &&
            jc_interface_->QueryJob(jc_->master_file, job.alpha) != 1 && !value.alpha[0]) {
          refuse(kMsgRequired);
          answer = 0;
        }
        break;
      }
      case DG_TAX_GROUP:
      case DG_TAX:
        if (!value.alpha[0]) {
          refuse(kMsgRequired);
          answer = 0;
        }
        break;
      case DG_AMOUNT:
        // Zero is refused for every type. A prepayment is bounded as well: if Remaining(4) gives
        // 5000, then 5000 passes and 5001 is refused.
        if (value.number == 0) {
          refuse(kMsgRequired);
          answer = 0;
        } else if (t == AR_AMOUNT_PREPAYMENT && value.number > Remaining(4)) {
          wklRCString().Display(XW_MSG_WARNING, kMsgPrepaymentExceeded);
          answer = 0;
        }
        break;
      case DG_RETAINAGE:
        if (t == AR_AMOUNT_RETAINAGE_BILLED || t == AR_AMOUNT_TAX_RETAINAGE_BILLED) {
          // Billed retainage stored with the line (an adjusted line) bounds what may be billed;
          // a line entered here has none to compare with.
          const double original = work_ ? work_->retainage_billed : 0;
          // The sign is tested before the size because fabs would hide it. With -500 stored, 300
          // fails on its sign, -600 fails on its size, -200 passes, and -500 passes and also sets
          // the accounting date's output state.
          if (original != 0 && (value.number < 0) != (original < 0)) {
            wklRCString().Display(XW_MSG_STOP, kMsgBilledSign);
            answer = 0;
          } else if (original != 0 && std::fabs(value.number) > std::fabs(original)) {
            wklRCString().Display(XW_MSG_STOP, kMsgBilledAboveOriginal);
            answer = 0;
          } else if (original != 0 && value.number == original) {
            SetFieldOutput(DG_ACCOUNTING_DATE, 1);
          }
        } else if (!ar_check_retainage_against_amount(Cell(DG_AMOUNT).number, value.number, t)) {
          answer = 0;
        }
        break;
      default: break;
    }
  } else if (code == DG_AMOUNT_TYPE && cb_->new_line && cb_->edit_states[column] == ZG_EDIT_USER &&
             RowCell(column).number == 0) {
    // Leaving a new line's type as it shows it (the list's default) chooses that type: the line
    // takes its amount, accounts and tax defaults as for a type the user picks, so the account
    // cells show the accounts the line is stored with.
    StoreGridCell(column);
    // A type that is still 0 after the store leaves the row as it is, with no recalculation.
    if (CurrentType() != 0) {
      RecalculateRow(column);
      UpdateColumnOutput(column);
    }
  }
  distGrid::AfterFieldChange(column, how);
  return answer;
}

// An account whose column is shown gets a plain message and the cursor moves to it. One without a
// column is named by label and number, since the user has no cell to look at. An empty account
// passes unless it is required. gl_ and helper_ must be set.
bool EIdistGrid::CheckAccount(const char* account, short code, short kind, bool required, const char* label) {
  gl_->account_kind = kind;
  bool ok = true;
  if (ColumnOfField(code)) {
    ok = !(required && !account[0]) && (!account[0] || helper_->ValidateAccount(account, required, 1));
    if (!ok) {
      wklRCString().Display(XW_MSG_WARNING, kMsgInvalidAccount);
      zg_set_column(cb_->grid, ColumnOfField(code));
    }
  } else if ((required && !account[0]) || (account[0] && !helper_->ValidateAccount(account, required, 1))) {
    std::string shown = account;
    xk_format_field(XK_GL_ACCOUNT, XK_WHOLE, &shown);
    wklRCString().Display(XW_MSG_WARNING, kMsgInvalidNamedAccount, label, shown);
    ok = false;
  }
  gl_->account_kind = 0;
  return ok;
}

// Returns 1 when the line may be kept. The tax and amount tests both run; after them a refusal
// skips the account and date tests, so the user is not asked about a line that already failed.
short EIdistGrid::ValidateRow() {
  if (!work_) return 0;
  arTransactionNode& line = *work_;
  const short t = line.TATYPE;
  bool refused = false;
  if (t == AR_AMOUNT_TAX && !line.TTAXID[0]) {
    refuse(kMsgRequired);
    refused = true;
  }
  const bool billed = t == AR_AMOUNT_RETAINAGE_BILLED || t == AR_AMOUNT_TAX_RETAINAGE_BILLED;
  // Billed retainage needs a retainage figure instead of an amount, and the two overbilled types
  // are exempt from both tests.
  if (!billed && t != AR_AMOUNT_RETAINAGE_OVERBILLED && t != AR_AMOUNT_TAX_RETAINAGE_OVERBILLED && line.TAMT == 0) {
    wklRCString().Display(XW_MSG_WARNING, kMsgNoAmount);
    if (const short column = ColumnOfField(DG_AMOUNT)) zg_set_column(cb_->grid, column);
    refused = true;
  } else if (billed && line.retainage == 0) {
    wklRCString().Display(XW_MSG_WARNING, kMsgNoRetainageBilled);
    if (const short column = ColumnOfField(DG_RETAINAGE_BILLED)) zg_set_column(cb_->grid, column);
    refused = true;
  }
  // Method 1 requires the accrual accounts and lets the cash credit be empty; method 2 does the
  // reverse. Any other value, including the 0 used without defaults, requires both sets.
  const short method = defaults_ ? defaults_->accounting_method : 0;
  if (!refused && helper_ && gl_ && gl_->master_file > 0) {
    // The chain stops at the first account that fails, so one message is shown and the cursor
    // stays at that account.
    refused = !CheckAccount(line.TDA, DG_DEBIT_ACCOUNT, accounts_.accrual_debit_kind, method != 2, "accrual debit") ||
              !CheckAccount(line.TCA, DG_CREDIT_ACCOUNT, accounts_.accrual_credit_kind,
                            method != 2 && t != AR_AMOUNT_RETAINAGE_BILLED, "accrual credit") ||
              !CheckAccount(line.TCA2, DG_CASH_CREDIT_ACCOUNT, accounts_.cash_credit_kind, method != 1, "cash credit") ||
              !CheckAccount(accounts_.retainage, 0, 32, false, wklRepTermCode("<64> receivable").c_str()) ||
              !CheckAccount(accounts_.tax_retainage, 0, 0, false, wklRepTermCode("tax <64>").c_str());
  }
  if (!refused && entry_) {
    x_value_def year_end{};
    // The limit is the stored year end moved on by xd_offset_date. A date on the limit passes; a
    // later one is put to the user, and any answer but yes refuses the line.
    if (AR_GET_SETTINGS_VALUE(entry_->master_file, "SYED", &year_end, 0) == 1 && !xd_empty_date(year_end.date)) {
      x_date_type limit = year_end.date;
      xd_offset_date(&limit, 12, 0);
      if (xd_compare_dates(&line.TADATE, &limit) > 0 &&
          ar_message_box_id(kMsgBeyondYearEnd, ar_message_type_flags(XW_MSG_YES_NO_DEFAULT_NO), kBeyondYearEndHelp,
                            kBeyondYearEndHelpTopic) != IDYES)
        refused = true;
    }
  }
  // The accounts were checked singly above; here they are checked as a group against the
  // accounting date, and only an answer of 1 passes.
  if (!refused && helper_)
    refused = helper_->ValidateAccountList({line.TDA, line.TCA, line.TDA2, line.TCA2, line.RRETA, line.RTXRTA},
                                           line.TADATE, false) != 1;
  // A contract item without a job only warns: refused is not touched, so the line can still be
  // kept.
  if (line.TCNTRTI[0] && !line.TJOB[0] && jc_) {
    wklRCString().Display(XW_MSG_WARNING, kMsgNoJob);
    PutEditListInfo();
  }
  return refused ? 0 : 1;
}

// Fills the line in a fixed order, since later steps read what earlier ones set: the amount type
// comes first because tax and accounts depend on it.
void EIdistGrid::CompleteTranDef() {
  if (!work_ || !defaults_) return;
  arTransactionNode& line = *work_;
  if (const short stored = UnlistedStoredType()) line.TATYPE = stored;
  const arActivityNode* invoice = Activity();
  // Each copy takes the size of the line's field, so the invoice's fields must be at least as
  // long.
  if (invoice) {
    std::memcpy(line.TCUST, invoice->ACUST, sizeof line.TCUST);
    std::memcpy(line.TINV, invoice->AINV, sizeof line.TINV);
    std::memcpy(line.TDRAW, invoice->ADRAW, sizeof line.TDRAW);
    line.TYPE = AR_TRAN_INVOICE;
    line.TREFDAT = invoice->AINVDAT;
  }
  if (xd_empty_date(line.TADATE)) line.TADATE = defaults_->invoice_date;
  // With the item shown but no job column, the user cannot enter the job, so it is taken from the
  // contract item.
  if (!ColumnOfField(DG_JOB) && ColumnOfField(DG_CONTRACT_ITEM) && line.TCNTRTI[0]) {
    ar_put_text(line.TJOB, sources_.IIJOB);
    ar_put_text(line.TEXTRA, sources_.IIEXTRA);
  }
  // On a stored line an empty tax state in sources_ does not wipe the state already kept; a new
  // line takes it even when empty.
  if ((line.TTAXGP[0] || line.TTAXID[0]) && (cb_->new_line || sources_.tax.TSTATE[0])) ar_put_text(line.RTAXST, sources_.tax.TSTATE);
  if (!line.TTAXGP[0]) ar_put_text(line.TTAXEX, ar_tax_status_non_taxable);
  if (!accounts_.loaded) {
    if (line.TATYPE == AR_AMOUNT_TAX) ReadTaxRecord(line.TTAXID);
    LoadDefaultAccounts(line.TATYPE, false);
  }
  // Only a tax line carries a rate. The other types get 0 for rate and taxable amount, which
  // clears leftovers from an earlier type.
  if (line.TATYPE == AR_AMOUNT_TAX) {
    line.RTAXRAT = sources_.tax.TRATE;
  } else {
    line.RTAXRAT = 0;
    line.TTAXABL = 0;
  }
  const bool billed = line.TATYPE == AR_AMOUNT_RETAINAGE_BILLED || line.TATYPE == AR_AMOUNT_TAX_RETAINAGE_BILLED;
  // A default fills an account when its column is not shown or its cell is empty, so an account
  // typed in a visible column is kept. On cash basis the accrual accounts are left alone.
  if (!CashBasis()) {
    if (!ColumnOfField(DG_DEBIT_ACCOUNT) || !line.TDA[0]) ar_put_text(line.TDA, accounts_.accrual_debit);
    if (!ColumnOfField(DG_CREDIT_ACCOUNT) || !line.TCA[0]) ar_put_text(line.TCA, accounts_.accrual_credit);
  }
  if ((!ColumnOfField(DG_CASH_CREDIT_ACCOUNT) || !line.TCA2[0]) && !billed) ar_put_text(line.TCA2, accounts_.cash_credit);
  ar_put_text(line.TDA2, accounts_.cash_debit);
  // Without retainage both retainage accounts are emptied. Billed retainage keeps the accounts it
  // already has, and other types take the defaults.
  if (line.retainage == 0) {
    line.RRETA[0] = line.RTXRTA[0] = '\0';
  } else if (!billed) {
    ar_put_text(line.RRETA, accounts_.retainage);
    ar_put_text(line.RTXRTA, accounts_.tax_retainage);
  }
}
