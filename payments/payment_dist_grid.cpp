/*
 * Spreads one received payment over its distribution lines and keeps a running remainder while the
 * base grid does the editing and storing. ResetLines works the remainder out afresh from the
 * amount and the lines present, so SetAmount has to come first; WriteRow then takes a stored line
 * off and DeleteRow puts one back. During an edit, AfterFieldChange refuses bad cells,
 * RecalculateRow and UpdateRowOutput fit the cells to the type of the line, CompleteTranDef fills
 * in what was not typed, and ValidateRow checks the accounts. The tax record last read and the
 * default credit account are shared by these steps.
 */
#include "payments/payment_dist_grid.h"

#include <cstring>
#include <string>

#include "app/gl_account_helper.h"
#include "app/activity.h"
#include "app/binding.h"
#include "app/constants.h"
#include "app/settings.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "suite/interfaces/tx_types.h"

namespace {

enum : int {
  kMsgMoreThanOutstanding = 10210,
  kMsgMiscellaneousOnly = 10225,
  kMsgMiscellaneousOrTax = 10262,
  kMsgRequired = 10304,
  kMsgInvalidNamedAccount = 10319,
};

constexpr short kMiscellaneousReceiptAccount = 15;  // SMRACT among the helper's defaults
constexpr short kTaxFormat = 36, kTaxGroupFormat = 37;
// The ledger's account-type filters of the account checks by payment type.
constexpr short kGlMiscellaneousKinds = 68, kJcMiscellaneousKinds = 12, kOnAccountKinds = 132;

x_value_def number_value(double number) {
  x_value_def v{};
  v.number = number;
  return v;
}

// An amount applied to an invoice's line stays within what is outstanding on it, on its side:
// up to a positive outstanding amount, down to a negative one (a credit).
bool within_outstanding(double amount, double outstanding) {
  // With 100 outstanding, 0 to 100 passes; with -50 outstanding, -50 to 0 passes. With nothing
  // outstanding the lower bound falls away: a negative amount passes and a positive one is
  // refused.
  if (outstanding < 0) return amount >= outstanding && amount <= 0;
  return amount <= outstanding && (outstanding == 0 || amount >= 0);
}

x_value_def text_value(const char* text) {
  x_value_def v{};
  x_set_alpha(v, text);
  return v;
}

}  // namespace

// Only the amount changes sign on a credit line; the retainage is added as it stands. An amount of
// 80 with retainage 20 counts as 100, and as -60 on a credit line.
double ar_payment_line_total(const arTransactionNode& line, short payment_type) {
  return (ar_credit_line(line.TATYPE, payment_type) ? -line.TAMT : line.TAMT) + line.retainage;
}

EPdistGrid::EPdistGrid(short application_id, short screen, short button_window, const char* library,
                       const char* header_panel, const char* grid_panel, short grid_option, arActivityInfo* entry,
                       arGlUpdateContext* gl, arJcUpdateContext* jc, ContractInterface* contracts,
                       JcInterface* jc_interface, void* edit_list, void* distribution_edit_list, short tax_file,
                       arGLAccountHelper* helper)
    : distGrid(application_id, screen, button_window, library, header_panel, grid_panel, grid_option, entry, gl, jc,
               contracts, jc_interface, edit_list, distribution_edit_list, tax_file),
      helper_(helper) {}

// --- columns and lines ---------------------------------------------------------------------

void EPdistGrid::SetupColumns(VIEW_RECORD& view) {
  // Borrowed, not owned: TakeMiscellaneousAccount asks this view later whether a credit account is
  // shown, so the view has to outlive its use by the grid.
  view_ = &view;
  distGrid::SetupColumns(view);
  // Looked up without ColumnOfField, which keeps the columns it finds.
  for (short c = 1; view.FindColumn("PAMT") && c <= cb_->column_count; ++c)
    if (ColumnIndex(c) == DG_AMOUNT) {
      // The loop ends right after the insertion, so it never walks on over columns that have just
      // changed.
      AddOutstandingColumn(c, 1013);
      break;
    }
  info_->AddField("AMOUNT", "<307F> amount", 5);
  info_->AddField("REMAMT", "Remaining amount", 4);
  DisplayGrid();
}

void EPdistGrid::GetColumnItemFilter(const char* field_name, arComboItemFilter* filter) {
  if (std::strcmp(field_name, "RTYPE") != 0) return;
  *filter = [](const arComboFilterRecord& r) -> short {
    // Answering 1 leaves the type out of the list, so 9 (tax) and 17 (miscellaneous) can still be
    // chosen.
    switch (r.item) {
      case 13: case 14: case 15: case 18: case 19: case 20: case 21: return 1;
      default: return 0;
    }
  };
}

void EPdistGrid::ShowAmounts() {
  info_->SetFieldValue("AMOUNT", number_value(amount_));
  info_->SetFieldValue("REMAMT", number_value(remaining_));
}

void EPdistGrid::ResetLines() {
  // An amount of 500 with lines of 300 and of 150 plus 50 retainage leaves 500 - 300 - 200 = 0.
  // Clearing the offer flag lets the next new line propose the remainder again.
  remaining_ = amount_;
  remaining_offered_ = false;
  const short payment_type = PaymentType();
  for (const arTransactionNode* line = Cursor() ? ar_first_line(Cursor()) : nullptr; line; line = line->next)
    remaining_ -= ar_payment_line_total(*line, payment_type);
  // DrawExtraButtons reads this flag too, for the tax button and for Delete, so it has to match
  // the payment type of the application now open.
  cb_->append_line = TypeAllowsNewLines(payment_type);
  distGrid::ResetLines();
  ShowAmounts();
}

short EPdistGrid::WriteRow() {
  // A refusal by the base leaves before the remainder is touched. After a successful store the
  // cursor stands on the line just stored, and that line's total comes off.
  if (!distGrid::WriteRow()) return 0;
  if (Cursor()) remaining_ -= ar_payment_line_total(*Cursor(), PaymentType());
  remaining_offered_ = false;
  ShowAmounts();
  return 1;
}

short EPdistGrid::DeleteRow(short by_user) {
  // The total is read before the base call because the line under the cursor may no longer exist
  // afterwards.
  if (Cursor()) remaining_ += ar_payment_line_total(*Cursor(), PaymentType());
  const short answer = distGrid::DeleteRow(by_user);
  // A line the user deleted changed the lines as a stored one does: they may be finished.
  if (answer && by_user) cb_->rows_accepted = 1;
  ShowAmounts();
  return answer;
}

short EPdistGrid::CurrentAmountType() const {
  x_value_def v{};
  // ColumnOfField is not const since it remembers the columns it finds, hence the cast. Without a
  // type column the answer is 0, which matches no amount type.
  if (const short column = const_cast<EPdistGrid*>(this)->ColumnOfField(DG_AMOUNT_TYPE)) GetRowField(column, &v);
  return static_cast<short>(v.number);
}

short EPdistGrid::AccountingMethod() const { return ar_get_accounting_method(); }

// --- cells ---------------------------------------------------------------------------------

short EPdistGrid::OnEnterCell() {
  const short column = ColumnOfField(DG_AMOUNT_TYPE);
  // State 0 means the type cell of this new line has not been filled yet. Setting it to 1 makes
  // the proposal happen once per line, so a type the user picks later is not overwritten on the
  // next cell.
  if (cb_->new_line && column && cb_->edit_states[column] == 0) {
    PutCellValue(column, number_value(AR_AMOUNT_MISCELLANEOUS));
    cb_->edit_states[column] = 1;
    OfferRemaining();
  }
  return 1;
}

void EPdistGrid::OfferRemaining() {
  const short payment_type = PaymentType();
  const short amount = ColumnOfField(DG_AMOUNT);
  // Once offered, the remainder is not offered again until WriteRow or ResetLines clears the flag.
  // With 500 to distribute and a line of 300 stored, the next line offers 200; if that line is
  // cancelled, the following one starts without an amount.
  if (remaining_offered_ || remaining_ == 0 || !amount || !ar_miscellaneous_payment(payment_type)) return;
  remaining_offered_ = true;
  PutCellValue(amount, number_value(remaining_));
  // Runs without a message: a refused account simply leaves the credit cells as they are, and the
  // amount is still offered.
  if (payment_type == AR_PAYMENT_GL_MISCELLANEOUS) TakeMiscellaneousAccount(false);
  // The offer is the line's entry: leaving the line or Save Line stores it, Cancel Line empties it.
  cb_->new_line_filled = 1;
  cb_->line_in_edit = 1;
  SaveLineCopy();
}

bool EPdistGrid::TakeMiscellaneousAccount(bool report) {
  // Without a helper there is no default account to take, which does not count as a failure.
  if (!helper_) return true;
  arAccountText account{};
  helper_->GetDefaultAccountWithDefaultPrefix(kMiscellaneousReceiptAccount, account, nullptr);
  if (helper_->ValidateAccount(account, 0, 0)) {
    // The default is stored only after it passes validation. CompleteTranDef uses it later for
    // lines whose credit cells are hidden or empty.
    ar_put_text(default_account_, account);
    for (short code : {DG_CREDIT_ACCOUNT, DG_CASH_CREDIT_ACCOUNT})
      if (const short column = ColumnOfField(code)) PutCellValue(column, text_value(account));
    return true;
  }
  if (!report) return false;
  const short method = AccountingMethod();
  const char* kind = nullptr;
  // A refused default matters only where the user cannot type another one: the view hides the
  // credit column and the accounting method needs it. Method 2 needs no TCA and method 1 no TCA2.
  // With method 1 and TCA shown, kind stays null and the change is accepted.
  if (!view_->FindColumn("TCA") && method != 2) kind = "accrual credit";
  else if (!view_->FindColumn("TCA2") && method != 1) kind = "cash credit";
  if (!kind) return true;
  std::string shown = account;
  xk_format_field(XK_GL_ACCOUNT, XK_WHOLE, &shown);
  wklRCString().Display(XW_MSG_WARNING, kMsgInvalidNamedAccount, kind, shown);
  return false;
}

short EPdistGrid::AfterFieldChange(short column, short how) {
  const short code = ColumnIndex(column);
  const short payment_type = PaymentType();
  short answer = 1;
  if (how == ZG_EXIT_CHANGED) {
    x_value_def value{};
    GetGridField(column, &value);
    const short type = static_cast<short>(value.number);
    if (code == DG_AMOUNT_TYPE && ar_miscellaneous_payment(payment_type)) {
      // A tax line is possible only when TaxLinesAllowed holds; the same test picks the message,
      // so the user is not told of tax lines that cannot be entered.
      const bool tax = type == AR_AMOUNT_TAX && TaxLinesAllowed();
      if (type != AR_AMOUNT_MISCELLANEOUS && !tax) {
        wklRCString().Display(XW_MSG_STOP, TaxLinesAllowed() ? kMsgMiscellaneousOrTax : kMsgMiscellaneousOnly);
        answer = 0;
      } else {
        // Choosing a type proposes all that is still to distribute as the amount.
        if (const short amount = ColumnOfField(DG_AMOUNT)) PutCellValue(amount, number_value(remaining_));
        if (taxes_used_ && tax_retainage_) {
          // Output 1 closes a column for typing. A tax line names its tax directly, so DG_TAX
          // opens and the group and exemption close; a miscellaneous line is the reverse.
          SetFieldOutput(DG_TAX, !tax);
          SetFieldOutput(DG_TAX_GROUP, tax);
          SetFieldOutput(DG_TAX_EXEMPT, tax);
        }
        if (payment_type == AR_PAYMENT_GL_MISCELLANEOUS && !TakeMiscellaneousAccount()) answer = 0;
      }
    } else if (code == DG_AMOUNT && payment_type == AR_PAYMENT_INVOICE && ColumnOfField(DG_OUTSTANDING)) {
      x_value_def outstanding{};
      GetRowField(ColumnOfField(DG_OUTSTANDING), &outstanding);
      if (!within_outstanding(value.number, outstanding.number)) {
        wklRCString().Display(XW_MSG_STOP, kMsgMoreThanOutstanding);
        answer = 0;
      }
    } else if ((code == DG_TAX_GROUP && CurrentAmountType() != AR_AMOUNT_TAX) ||
               (code == DG_TAX && CurrentAmountType() == AR_AMOUNT_TAX)) {
      // A miscellaneous line may not have its tax group emptied, nor a tax line its tax.
      if (!value.alpha[0]) {
        wklRCString().Display(XW_MSG_STATUS, kMsgRequired);
        xw_beep();
        answer = 0;
      }
    }
  }
  // The base sees only accepted changes; a refused one keeps the user in the cell through the
  // answer 0.
  if (answer) distGrid::AfterFieldChange(column, how);
  return answer;
}

void EPdistGrid::RecalculateRow(short column) {
  // Only a change of type on a miscellaneous receipt with taxes needs the other cells redone.
  if (ColumnIndex(column) != DG_AMOUNT_TYPE || !ar_miscellaneous_payment(PaymentType()) || !taxes_used_ || !tax_retainage_)
    return;
  // State 0 marks a cell as not yet filled, the same meaning OnEnterCell relies on.
  const auto state = [&](short code, short value) {
    if (const short c = ColumnOfField(code)) cb_->edit_states[c] = value;
  };
  const auto put = [&](short code, const char* text) {
    if (const short c = ColumnOfField(code)) PutCellValue(c, text_value(text));
  };
  if (CurrentAmountType() == AR_AMOUNT_TAX) {
    // Values of the former type are removed here, since these cells are closed on a tax line and
    // the user could not clear them.
    put(DG_TAX_GROUP, "");
    put(DG_TAX_EXEMPT, std::string(ar_tax_status_non_taxable).c_str());
    state(DG_TAX, 0);
    state(DG_TAXABLE, 0);
    if (const short c = ColumnOfField(DG_RETAINAGE)) PutCellValue(c, number_value(0));
  } else {
    put(DG_TAX, "");
    put(DG_TAXABLE, "");
    state(DG_TAX_GROUP, 0);
    state(DG_TAX_EXEMPT, 0);
  }
}

void EPdistGrid::UpdateRowOutput() {
  const short payment_type = PaymentType();
  // Everything is closed first and then opened column by column, so a column not named below stays
  // closed whatever the previous row allowed.
  zg_set_output(cb_, 1, cb_->column_count, 1);
  SetFieldOutput(DG_AMOUNT, 0);
  if (payment_type == AR_PAYMENT_ON_ACCOUNT) {
    SetFieldOutput(DG_CREDIT_ACCOUNT, 0);
    SetFieldOutput(DG_CASH_CREDIT_ACCOUNT, 0);
  }
  if (!ar_miscellaneous_payment(payment_type)) return;
  const bool tax_line = CurrentAmountType() == AR_AMOUNT_TAX;
  SetFieldOutput(DG_AMOUNT_TYPE, 0);
  SetFieldOutput(DG_TAX_GROUP, tax_line);
  SetFieldOutput(DG_TAX_EXEMPT, tax_line);
  SetFieldOutput(DG_TAX, !tax_line);
  SetFieldOutput(DG_CREDIT_ACCOUNT, 0);
  SetFieldOutput(DG_CASH_CREDIT_ACCOUNT, 0);
  if (payment_type == AR_PAYMENT_JC_MISCELLANEOUS)
    for (short code : {DG_JOB, DG_EXTRA, DG_COST_CODE, DG_CATEGORY}) SetFieldOutput(code, 0);
}

// --- checks --------------------------------------------------------------------------------

short EPdistGrid::ValidateField(short linked_file, short window, short field, short format) {
  const short column = CurrentColumn();
  // The column decides before the format does, so a tax group cell reaches the tax check whatever
  // format it reports.
  switch (ColumnIndex(column) == DG_TAX_GROUP ? kTaxGroupFormat : format) {
    case XK_GL_ACCOUNT: {
      const short payment_type = PaymentType();
      const short kinds = payment_type == AR_PAYMENT_GL_MISCELLANEOUS   ? kGlMiscellaneousKinds
                          : payment_type == AR_PAYMENT_JC_MISCELLANEOUS ? kJcMiscellaneousKinds
                          : payment_type == AR_PAYMENT_ON_ACCOUNT       ? kOnAccountKinds
                                                                        : -1;
      // Payment types without an account filter, and runs without an open ledger, accept the
      // account here unchecked.
      if (kinds < 0 || !gl_ || gl_->master_file <= 0) return 1;
      // The filter lives in the shared ledger context, so it is set only for this one call and
      // cleared again; left set, it would restrict account checks made elsewhere.
      gl_->account_kind = kinds;
      const short answer = arGrid::ValidateField(linked_file, window, field, format);
      gl_->account_kind = 0;
      return answer;
    }
    case kTaxFormat:
    case kTaxGroupFormat:
      return ValidateTaxCode(linked_file, window, field, format == kTaxFormat, CurrentAmountType(),
                             tax_retainage_ != 0, tax_);
    default: return arGrid::ValidateField(linked_file, window, field, format);
  }
}

void EPdistGrid::CompleteTranDef() {
  if (!work_ || !ar_miscellaneous_payment(PaymentType())) return;
  arTransactionNode& line = *work_;
  // A stored line keeps its state code as long as no tax record with a state has been read.
  if ((line.TTAXGP[0] || line.TTAXID[0]) && (cb_->new_line || tax_.TSTATE[0])) ar_put_text(line.RTAXST, tax_.TSTATE);
  if (!line.TTAXGP[0]) ar_put_text(line.TTAXEX, ar_tax_status_non_taxable);
  if (line.TATYPE == AR_AMOUNT_TAX) {
    // The rate is read again from the line's own tax, because tax_ may still hold the record of
    // another line.
    ar_read_tax_record(tax_file_, line.TTAXID, tax_retainage_ != 0, tax_);
    line.RTAXRAT = tax_.TRATE;
  } else {
    line.RTAXRAT = 0;
    line.TTAXABL = 0;
  }
  // Needed when no step before this one has taken the default, for example when the type cell was
  // never changed.
  if (!default_account_[0] && helper_) {
    arAccountText account{};
    helper_->GetDefaultAccountWithDefaultPrefix(kMiscellaneousReceiptAccount, account, nullptr);
    ar_put_text(default_account_, account);
  }
  // A credit the view does not show, or the user left empty, is the miscellaneous-receipts account.
  const short method = AccountingMethod();
  if (method != 2 && (!ColumnOfField(DG_CREDIT_ACCOUNT) || !line.TCA[0])) ar_put_text(line.TCA, default_account_);
  if (method != 1 && (!ColumnOfField(DG_CASH_CREDIT_ACCOUNT) || !line.TCA2[0])) ar_put_text(line.TCA2, default_account_);
}

short EPdistGrid::ListField() {
  const c3GridColumn* c = Column(CurrentColumn());
  if (!c || c->def.format_code != XK_GL_ACCOUNT) return arGrid::ListField();
  const short chosen = ListAccount(PaymentType() == 5 ? GL_KIND_REVENUE | GL_KIND_BALANCE_SHEET
                                                      : GL_KIND_COST | GL_KIND_BALANCE_SHEET);
  // Listing may leave its account kinds in the shared context; they must not filter the next
  // check.
  if (gl_) gl_->account_kind = 0;
  return chosen;
}

short EPdistGrid::ValidateRow() {
  // No line to check is a refusal, no helper to check with is a pass.
  if (!work_ || !helper_) return work_ ? 1 : 0;
  const arTransactionNode& line = *work_;
  return helper_->ValidateAccountList({line.TDA, line.TCA, line.TDA2, line.TCA2}, line.TADATE, false) == 1 ? 1 : 0;
}

// --- buttons and focus ---------------------------------------------------------------------

void EPdistGrid::DrawExtraButtons() {
  distGrid::DrawExtraButtons();
  const arActivityNode* application = Activity();
  if (taxes_used_ && tax_retainage_ && cb_->append_line && tax_file_ > 0 && view_has_tax_columns_) {
    const std::string caption = wklRepTermCode("Calculate ~<36IP>");
    xw_draw_button(cb_->button_window, EP_CALCULATE_TAXES_BUTTON, caption.c_str(), 0, 0, 0);
    // Calculation replaces lines, so it waits until no line is being edited and there is at least
    // one to work on.
    if (Cursor() && !cb_->line_in_edit) xw_enable_button(cb_->button_window, EP_CALCULATE_TAXES_BUTTON);
    else xw_disable_button(cb_->button_window, EP_CALCULATE_TAXES_BUTTON);
  }
  // The lines of an application that takes no new line may still be deleted (an invoice's
  // payment among several lines), unless it is money on account or its one line would go.
  const bool one_line = application && application->lines && !ar_first_line(application->lines)->next;
  if (PaymentType() == AR_PAYMENT_ON_ACCOUNT || (one_line && !cb_->append_line))
    xw_disable_button(cb_->button_window, C3_BUTTON_DELETE);
  else if (!cb_->line_in_edit && !cb_->new_line)
    xw_enable_button(cb_->button_window, C3_BUTTON_DELETE);
}

void EPdistGrid::OnButton(short id, short* exit_status) {
  if (id != EP_CALCULATE_TAXES_BUTTON) return;
  BuildTaxDistributions();
  // The grid and the remainder are rebuilt after the tax lines, as both are derived from the list
  // that has just changed.
  ResetGrid();
  ResetLines();
  *exit_status = C3_EXIT_STAY;
  cb_->rows_accepted = 1;
  DrawButtons(cb_->button_window);
}

void EPdistGrid::BuildTaxDistributions() {
  arActivityNode* application = Activity();
  if (!application) return;
  const auto takes_tax_lines = [](const arTransactionNode& line) {
    return line.TATYPE == AR_AMOUNT_MISCELLANEOUS && ar_line_taxable(line);
  };
  ar_build_tax_lines(application, tax_file_, nullptr, takes_tax_lines, [&](arTransactionNode& t) {
    ar_read_tax_record(tax_file_, t.TTAXID, tax_retainage_ != 0, tax_);
    arAccountText account{};
    if (helper_) {
      arAccountText prefix{};
      helper_->GetDefaultPrefix(prefix);
      helper_->ApplyPrefix(prefix, false, tax_.TCACCT, account);
      // The same buffer serves the credit accounts and then the retainage account, so the credits
      // are copied out before it is filled again.
      ar_put_text(t.TCA, account);
      ar_put_text(t.TCA2, account);
      helper_->ApplyPrefix(prefix, false, tax_.TRCACCT, account);
      // A retainage account is written only when the tax line carries retainage.
      ar_put_text(t.RTXRTA, t.retainage != 0 ? account : "");
    }
    ar_put_text(t.RTAXST, tax_.TSTATE);
    t.TDA[0] = t.RRETA[0] = t.TDA2[0] = t.RICP[0] = t.RICR[0] = '\0';
  });
}

void EPdistGrid::OnWindowChange(short window, short other, short type, short id, long a5, long a6) {
  TellOwnerFocusLeft(window, other, type, id, a5, a6);
}
