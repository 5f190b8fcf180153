/*
 * Runs the edit of a stored invoice: panel fields and a grid of distribution lines are changed in
 * memory on the session's current activity and written back in one transaction. Init fills the
 * panel, picks the grid's mode from the locks and later activity, and loads the lines; the field
 * checks then guard typed values and move the focus on into the grid. Finish copies the panel into
 * the activity node, runs the checks on draw, lines, taxes, balance, prepayment and dates, and
 * stores last. The node and its two line lists are shared with the grid and the balance code, so a
 * refused Finish leaves the node's edits in place and the window open. The node and line states
 * decide what counts as a change.
 */
#include "adjustments/invoice_edit_window.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "adjustments/adji_dist_grid.h"
#include "adjustments/adjust_session.h"
#include "adjustments/grid_focus.h"
#include "adjustments/window_parts.h"
#include "app/activity.h"
#include "app/binding.h"
#include "app/contracts.h"
#include "app/gl_account_helper.h"
#include "app/helpers.h"
#include "app/panel_fields.h"
#include "entry/activity_records.h"
#include "entry/grid_layout.h"
#include "platform/base/date.h"
#include "platform/base/memory.h"
#include "platform/base/money.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

namespace {

enum : int {
  kMsgContractChange = 10325,
  kMsgDrawRequired = 10334,
  kMsgTaxIdsWithoutLine = 10335,
  kMsgTaxableZero = 10336,
  kMsgDuplicateTaxIds = 10339,
  kMsgRestricted = 10388,
  kMsgStatusChoice = 10389,
  kMsgNoChanges = 10390,
  kMsgNotDistributed = 10395,
  kMsgPrepaymentExceeds = 10396,
  kMsgTaxesOff = 10403,
  kMsgBillingLocked = 10405,
  kMsgBillingLockedHelp = 10406,
  kMsgRetainageBilledAbove = 10418,
  kMsgRetainageBilledSign = 10419,
  kMsgServiceLocked = 11003,
  kMsgServiceLockedHelp = 11004,
};

// The common library's message of an entry it could not store.
constexpr int kMsgNotStored = 10080;
constexpr short kListButton = 5;
constexpr short kAttachmentIconRow = 14, kAttachmentIconColumn = 172;
// "ACCTDT": the choice, the date on file and the date of the change; OK and Cancel.
constexpr short kChoiceField = 1, kFirstDateField = 2, kSecondDateField = 3;
constexpr short kOkButton = 3;
constexpr short kKeepDate = 1;

// Amounts are compared as rounded integers, so a floating residue that rounds to 0 counts as zero
// and two amounts that round alike count as equal.
long long cents(double amount) { return std::llround(zc_round(amount)); }

// Lines of these two types are passed over by the accounting date questions and get their
// retainage_billed filled when the distributions are loaded.
bool retainage_billing(short amount_type) {
  return amount_type == AR_AMOUNT_RETAINAGE_BILLED || amount_type == AR_AMOUNT_TAX_RETAINAGE_BILLED;
}

// An empty code is returned as it is, without going through the formatter, so its field stays
// blank.
std::string code_text(short format, const char* code) {
  std::string text = code;
  if (!text.empty()) xk_format_field(format, 0, &text);
  return text;
}

bool same_date(const x_date_type& a, const x_date_type& b) { return xd_compare_dates(&a, &b) == 0; }

// Asks "ACCTDT" for a pair of dates: 1 keep the date on file, 2 take the later one, 0 cancelled.
short ask_accounting_date(short command_id, const x_date_type& first, const x_date_type& second) {
  // With no user to answer, the date on file is kept, which lets the caller go on as if that had
  // been chosen.
  if (ui::InBackground()) return kKeepDate;
  const short window = xw_display_panel(0, "ADJUST", "ACCTDT", command_id, nullptr, nullptr);
  // A panel that cannot be shown counts as cancelled, so the caller stops instead of assuming an
  // answer.
  if (window == 0) return 0;
  ar_put_field_date(window, kFirstDateField, first);
  ar_put_field_date(window, kSecondDateField, second);
  ar_put_field_number(window, kChoiceField, kKeepDate);
  xw_wr_panel(window);
  xw_set_active_field(window, kChoiceField);
  short button = 0;
  const short read = xw_rd_panel(window, &button);
  short answer = 0;
  // The window may be gone once the read returns, so it is looked up before its field is read. The
  // answer is 0 unless OK was pressed; on OK, a choice other than 1 is taken as 2.
  if (ui::FindWindow(window) && read == XW_READ_BUTTON && button == kOkButton)
    answer = ar_field_value(window, kChoiceField).number == kKeepDate ? kKeepDate : 2;
  if (ui::FindWindow(window)) xw_cls_window(window);
  return answer;
}

}  // namespace

// --- accounting dates ----------------------------------------------------------------------

bool ar_confirm_accounting_dates(arActivityInfo* context, arGLAccountHelper* helper, const x_date_type& session_date) {
  arActivityNode& node = *context->current;
  const std::vector<arTransactionNode*> lines = ar_lines_of(node.lines);
  // Both dates of the lines in node.lines are copied before the first question, in list order, so
  // that a cancel halfway can put back those already changed.
  std::vector<std::pair<x_date_type, x_date_type>> kept;
  for (const arTransactionNode* line : lines) kept.emplace_back(line->TADATE, line->original_accounting_date);
  // Tells whether two dates belong to different accounting periods. Without a helper or without
  // periods two unequal dates are enough; with periods, a date for which no period is found counts
  // as different, so the user is asked rather than passed by.
  const auto other_period = [&](const x_date_type& a, const x_date_type& b) {
    if (!helper || !helper->HasPeriods()) return !same_date(a, b);
    x_date_type pa{}, pb{};
    if (!helper->FindPeriod(a, &pa) || !helper->FindPeriod(b, &pb)) return true;
    return !same_date(pa, pb);
  };
  // The map below needs an ordering for its keys, and a tuple of year, month and day supplies one.
  const auto key = [](const x_date_type& d) { return std::make_tuple(d.year, d.month, d.day); };
  // Answers are remembered by the ordered pair of dates. Three lines dated January 10 with a
  // session date of February 5 lead to one question, and its answer serves the three lines.
  std::map<std::pair<std::tuple<short, short, short>, std::tuple<short, short, short>>, short> answers;
  bool cancelled = false;
  // The answer for the pair, asked once; 1 keeps the date on file, 2 takes the later one.
  const auto choice = [&](const x_date_type& first, const x_date_type& second) -> short {
    // Once a question is cancelled, further pairs get 0 without another panel, so the loops run
    // out quietly and the function ends with false.
    if (cancelled) return 0;
    const auto pair = std::make_pair(key(first), key(second));
    if (const auto known = answers.find(pair); known != answers.end()) return known->second;
    const short answer = ask_accounting_date(context->command_id, first, second);
    if (answer == 0) cancelled = true;
    return answers[pair] = answer;
  };
  for (arTransactionNode* line : lines) {
    if (retainage_billing(line->TATYPE)) continue;
    // Equal dates mean the line's date has not been moved yet. Such a line is compared with the
    // session date, and then just when it was adjusted or changed; an untouched or added line
    // keeps its dates.
    if (same_date(line->TADATE, line->original_accounting_date)) {
      if (line->state != AR_LINE_ADJUSTED && line->state != AR_LINE_CHANGED) continue;
      if (!other_period(line->TADATE, session_date)) continue;
      const short answer = choice(line->TADATE, session_date);
      if (answer == kKeepDate) {
        // Keeping the date on file still moves TADATE of a changed line to the session date, while
        // original_accounting_date stays. An adjusted line keeps both dates.
        if (line->state == AR_LINE_CHANGED) line->TADATE = session_date;
      } else if (answer != 0) {
        line->TADATE = line->original_accounting_date = session_date;
      }
    } else if (line->state != AR_LINE_ADDED) {
      // The two dates already differ here, so the question is about them and not about the session
      // date. Answer 2 brings the original date up to TADATE; keeping leaves the pair as it is.
      if (!other_period(line->original_accounting_date, line->TADATE)) continue;
      if (choice(line->original_accounting_date, line->TADATE) == 2)
        line->original_accounting_date = line->TADATE;
    }
  }
  for (arTransactionNode* line : ar_lines_of(node.second_lines)) {
    if (retainage_billing(line->TATYPE) || cancelled) continue;
    // The old date is saved before TADATE is overwritten, because the period test and the question
    // need it. TADATE takes the session date whatever the answer; the answer decides whether
    // original_accounting_date follows.
    const x_date_type date = line->TADATE;
    line->TADATE = session_date;
    if (other_period(date, session_date) && choice(date, session_date) == 2)
      line->original_accounting_date = session_date;
  }
  if (!cancelled) return true;
  // lines and kept were filled in the same order, so the index pairs a line with its own two saved
  // dates.
  for (size_t i = 0; i < lines.size(); ++i) std::tie(lines[i]->TADATE, lines[i]->original_accounting_date) = kept[i];
  return false;
}

// Size is checked before sign, and the result is a message id or 0. With an opening 500, 600 gives
// the "above" message, -200 the "sign" message, and 0 or 500 pass. With an opening 0 a nonzero
// entry is already above it.
int ar_check_retainage_billed(double entered, double opening) {
  if (std::llabs(cents(entered)) > std::llabs(cents(opening))) return kMsgRetainageBilledAbove;
  if ((cents(entered) < 0 && cents(opening) > 0) || (cents(entered) > 0 && cents(opening) < 0))
    return kMsgRetainageBilledSign;
  return 0;
}

// --- the window ----------------------------------------------------------------------------

arInvoiceEditWindow::arInvoiceEditWindow(arAdjustSession& session)
    : arEditWindow(session, "INVEDT",
                   {.first_field = INVEDT_FIELD_INVOICE,
                    .last_field = INVEDT_FIELD_FINANCE_CHARGE,
                    .notes_term = "<306F>",
                    .icon_row = kAttachmentIconRow,
                    .icon_column = kAttachmentIconColumn}),
      contract_(session.Context()->current ? session.Context()->current->ACNTRT : "") {}

arInvoiceEditWindow::~arInvoiceEditWindow() = default;

c3Grid* arInvoiceEditWindow::LinesGrid() const { return grid_.get(); }

void arInvoiceEditWindow::DropGrid() { grid_.reset(); }

// A value is returned just for the list button, which is answered with 0 even when the active
// field has no list. Starting the grid's edit on deactivation still returns nullopt, so that
// message is not marked as dealt with.
std::optional<short> arInvoiceEditWindow::OnOwnMessage(short message, short type, short id) {
  // The grid took the focus: a grid that takes new lines starts on its first row.
  if (message == XW_MSG_DEACTIVATED && focus_.GridHasFocus() && grid_) grid_->BeginEdit();
  if (message == XW_MSG_FIELD_EVENT && type == XW_EVENT_BUTTON && id == kListButton) {
    if (xw_active_field(panel_) == INVEDT_FIELD_CONTRACT) ListContract();
    return 0;
  }
  return std::nullopt;
}

// The field's own check comes first. Retainage is compared with the amount on a button or on an
// exit to another field, not on an exit with next_field 0, so amount and retainage may disagree
// until then.
bool arInvoiceEditWindow::CheckFieldLeft(short field, short next_field, short type) {
  return ValidateField(field, next_field) &&
         (!(type == XW_EVENT_BUTTON || (type == XW_EVENT_EXIT && next_field != 0)) || CheckRetainage());
}

// The definition is read, changed in one flag and written back, so the field's other attributes
// survive. If it cannot be read, the field is left alone.
void arInvoiceEditWindow::SetOutput(short field, bool output) {
  xw_field_def def{};
  if (xw_get_field_def(panel_, field, &def) != XW_OK) return;
  def.output_only = output ? 1 : 0;
  xw_chg_field(panel_, field, &def);
}

void arInvoiceEditWindow::Init() {
  for (short field : {INVEDT_FIELD_INVOICE, INVEDT_FIELD_DRAW, INVEDT_FIELD_DATE, INVEDT_FIELD_REFERENCE,
                      INVEDT_FIELD_RETAINAGE_HELD, INVEDT_FIELD_RETAINAGE_BILLED, INVEDT_FIELD_PREPAYMENT})
    wklExpandTextForField(panel_, field, 0);
  const auto show = [&](short field, bool shown) {
    if (shown) wklExpandTextForField(panel_, field, 0);
    else wklHideFieldWithText(panel_, field, 1);
  };
  for (short field : {INVEDT_FIELD_CONTRACT, INVEDT_FIELD_CONTRACT_ITEM}) show(field, session_.ContractsActive());
  for (short field : {INVEDT_FIELD_JOB, INVEDT_FIELD_EXTRA}) show(field, session_.JobCostActive());
  const bool finance_charges = AR_USING_FINCHG(session_.Context()->master_file, 0) != 0;
  show(INVEDT_FIELD_FINANCE_CHARGE, finance_charges);

  arActivityInfo& context = *session_.Context();
  arActivityNode& invoice = *context.current;
  const short file = context.activity_file;
  const short status_field = xio_num(file, 2, AR_STATUS_RECORD, "SSTAT");
  char text[64];
  // Choices are numbered from 1 and added until the file gives no further item, so the list
  // follows the file's definition of SSTAT.
  for (short item = 1; xio_get_item_alpha(file, status_field, item, text, sizeof text) == XIO_OK; ++item)
    xw_ins_combo(panel_, INVEDT_FIELD_STATUS, item, text);
  // The main window read the status record with the activity.
  const auto status_value = [&](const char* name) { return ar_record_value(file, AR_STATUS_RECORD, name).number; };
  const short status = static_cast<short>(status_value("SSTAT"));
  // Kept so that TakePanelChanges can tell a new status from the same one chosen again.
  opening_status_ = status;
  billing_invoice_ = status_value("SBLINV") != 0;
  const bool service_invoice = status_value("SSMINV") != 0;
  // Either kind of invoice locks the window when the session does not allow changes for that kind;
  // an invoice of both kinds needs both permissions.
  locked_ = (billing_invoice_ && !session_.BillingChangesAllowed()) ||
            (service_invoice && !session_.ServiceChangesAllowed());

  ar_put_field_text(panel_, INVEDT_FIELD_INVOICE, invoice.AINV);
  ar_put_field_text(panel_, INVEDT_FIELD_DRAW, invoice.ADRAW);
  ar_put_field_date(panel_, INVEDT_FIELD_DATE, invoice.AINVDAT);
  ar_put_field_text(panel_, INVEDT_FIELD_CONTRACT, code_text(XK_CONTRACT, invoice.ACNTRT));
  ar_put_field_text(panel_, INVEDT_FIELD_CONTRACT_ITEM, code_text(XK_CONTRACT_ITEM, invoice.ACNTRTI));
  ar_put_field_text(panel_, INVEDT_FIELD_JOB, code_text(XK_JOB, invoice.AJOB));
  ar_put_field_text(panel_, INVEDT_FIELD_EXTRA, invoice.AEXTRA);
  ar_put_field_number(panel_, INVEDT_FIELD_STATUS, status);
  ar_put_field_date(panel_, INVEDT_FIELD_DUE_DATE, invoice.ADUEDAT);
  ar_put_field_text(panel_, INVEDT_FIELD_REFERENCE, invoice.AREF);
  ar_put_field_text(panel_, INVEDT_FIELD_DESCRIPTION, invoice.ADESC);
  ar_put_field_number(panel_, INVEDT_FIELD_AMOUNT, invoice.AAMT);
  ar_put_field_number(panel_, INVEDT_FIELD_RETAINAGE_HELD, invoice.ARETHLD);
  ar_put_field_number(panel_, INVEDT_FIELD_RETAINAGE_BILLED, invoice.ARETBLD);
  ar_put_field_number(panel_, INVEDT_FIELD_PREPAYMENT, invoice.APPAMT);
  if (finance_charges && cents(invoice.AFCAMT) > 0)
    ar_put_field_number(panel_, INVEDT_FIELD_FINANCE_CHARGE, invoice.AFCAMT);
  opening_prepayment_ = invoice.APPAMT;
  opening_retainage_billed_ = invoice.ARETBLD;
  // Where no retainage was billed the field cannot be entered, matching ar_check_retainage_billed,
  // which lets nothing but 0 pass in that case. The step into the grid then happens from the
  // retainage held field.
  if (cents(opening_retainage_billed_) == 0) SetOutput(INVEDT_FIELD_RETAINAGE_BILLED, true);
  // A status other than unpaid or held cannot be edited here; ValidateField accepts the same two
  // values as choices.
  if (status != AR_ITEM_UNPAID && status != AR_ITEM_HELD) wklDisableFieldWithText(panel_, INVEDT_FIELD_STATUS, 1);

  // A lock takes precedence over later activity: the restricted mode is looked at just when the
  // invoice is not locked.
  short mode = ADJI_LOCKED_INVOICE;
  if (!locked_) mode = session_.LaterActivityState() == AR_LATER_ACTIVITY ? ADJI_RESTRICTED_INVOICE : ADJI_FULL_INVOICE;
  // The grid has to exist before OpenDistributions, which ends by resetting its lines.
  grid_ = ar_make_invoice_grid(session_, panel_, mode, session_.JobCost(), billing_invoice_);
  ar_place_grid_below_panel(panel_, *grid_);
  OpenDistributions(false);
  // The steps below write to the panel, so a window that is closed by now gets none of them.
  if (step_ == Step::Closed) return;

  if (locked_) {
    for (short field = INVEDT_FIELD_INVOICE; field <= INVEDT_FIELD_PREPAYMENT; ++field)
      wklDisableFieldWithText(panel_, field, 1);
    xw_wr_panel(panel_);
    wklRCString message;
    // When the service lock applies its pair of messages is shown, even if the billing lock
    // applies too.
    message.Set(service_invoice && !session_.ServiceChangesAllowed() ? kMsgServiceLocked : kMsgBillingLocked);
    message.AddString(service_invoice && !session_.ServiceChangesAllowed() ? kMsgServiceLockedHelp
                                                                          : kMsgBillingLockedHelp);
    message.Display(XW_MSG_WARNING);
    xw_set_active_window(panel_);
    xw_set_active_field(panel_, INVEDT_FIELD_DUE_DATE);
    return;
  }
  xw_set_active_window(panel_);
  xw_wr_panel(panel_);
  xw_set_active_field(panel_, INVEDT_FIELD_DUE_DATE);
  DrawAttachmentIcon();
  // With later activity the draw, contract, amount and both retainage fields become output only.
  // This is done after the fields were filled, and the panel is written again to show it.
  if (mode == ADJI_RESTRICTED_INVOICE) {
    for (short field : {INVEDT_FIELD_DRAW, INVEDT_FIELD_CONTRACT, INVEDT_FIELD_AMOUNT, INVEDT_FIELD_RETAINAGE_HELD,
                        INVEDT_FIELD_RETAINAGE_BILLED})
      SetOutput(field, true);
    xw_wr_panel(panel_);
    wklRCString().Display(XW_MSG_WARNING, kMsgRestricted);
  }
}

void arInvoiceEditWindow::DrawButtons(short field) {
  xw_clr_button(panel_, 0);
  xw_draw_button(panel_, C3_BUTTON_FINISH, "~Finish", 0, 0, XW_BUTTON_DEFAULT);
  xw_draw_button(panel_, kListButton, "~List", 0, 0, 0);
  // The contract is the one field with a list, so the button is live there and disabled on the
  // others.
  if (field != INVEDT_FIELD_CONTRACT) xw_disable_button(panel_, kListButton);
  xw_draw_button(panel_, C3_BUTTON_CANCEL, "Cancel", 0, 0, 0);
  xw_draw_button(panel_, C3_BUTTON_ATTACH, "~Attach...", 0, 0, 0);
  xw_draw_button(panel_, ADJ_BUTTON_DISTRIBUTIONS, "D~istributions", 0, 0, 0);
}

bool arInvoiceEditWindow::ListContract() {
  ContractInterface* contracts = session_.Contracts();
  if (!contracts) return false;
  std::string contract = ar_field_value(panel_, INVEDT_FIELD_CONTRACT).alpha;
  if (contracts->LookupContract(session_.Context()->current->ACUST, &contract, INVEDT_FIELD_CONTRACT) == 0)
    return false;
  x_value_def value{};
  x_set_alpha(value, code_text(XK_CONTRACT, contract.c_str()));
  // The picked code goes into the panel in formatted form and marks the field as changed. It is
  // not accepted yet: ValidateField strips the format and checks it when the field is left.
  return ar_set_field_changed(panel_, INVEDT_FIELD_CONTRACT, &value);
}

// Has two uses. With entered true it recalculates the balance from the amounts now in the panel
// and moves the focus into the grid. With false, as Init calls it, it loads the lines, turns them
// into editable amounts and rebuilds the grid.
void arInvoiceEditWindow::OpenDistributions(bool entered) {
  if (entered) {
    SetBalanceContext();
    focus_.EnterGrid(panel_, *grid_);
    return;
  }
  xw_clr_button(panel_, 0);
  arActivityNode& invoice = *session_.Context()->current;
  session_.LoadDistributions(false);
  if (session_.TaxesNotUsed() && session_.HasTaxLines()) {
    wklRCString().Display(XW_MSG_WARNING, kMsgTaxesOff);
    // The cancel is posted instead of run here, because Init, the caller, goes on using the panel
    // and the grid after this returns.
    xw_post_message(panel_, XW_MSG_BUTTON, 0, XW_EVENT_BUTTON, C3_BUTTON_CANCEL, 0, 0);
    return;
  }
  // The loaded lines are in entry terms already: their own amounts become what the grid edits.
  for (arTransactionNode* line : ar_lines_of(invoice.lines)) {
    // The outstanding amounts move into the entry members and are then zeroed, so they are not
    // counted twice. A line loaded with 800 outstanding and 80 outstanding retainage ends with
    // TAMT 800, retainage 80 and both outstanding members 0; on a retainage billing line
    // retainage_billed becomes 80 too.
    line->TAMT = line->outstanding;
    line->outstanding = 0;
    line->retainage = line->outstanding_retainage;
    if (retainage_billing(line->TATYPE)) line->retainage_billed = line->outstanding_retainage;
    line->outstanding_retainage = 0;
    line->line_mark = AR_LINE_MARK_EDITED;
  }
  SetBalanceContext();
  ar_set_contract_context(session_, invoice);
  grid_->ResetLines();
}

// Prepares what the balance is measured against. The general defaults come first, the contract's
// prefix then replaces theirs, and the amounts are read from the panel, so typed values count
// before Finish has stored them in the node. Recalculate must follow these steps.
void arInvoiceEditWindow::SetBalanceContext() {
  arActivityNode& invoice = *session_.Context()->current;
  arInvoiceDefaults& defaults = session_.Defaults();
  ar_set_balance_defaults(session_, invoice);
  if (ContractInterface* contracts = session_.Contracts(); contracts && contracts->IsOpen() && invoice.ACNTRT[0]) {
    // Starts from the present prefix, so that one remains if the lookup writes nothing.
    std::string prefix = defaults.contract_gl_prefix;
    contracts->ContractPrefix(invoice.ACNTRT, &prefix);
    ar_put_fixed(defaults.contract_gl_prefix, prefix);
  }
  ar_set_balance_amounts(session_, invoice, ar_panel_amounts(panel_, INVEDT_FIELD_AMOUNT));
  defaults.balance.Recalculate();
}

bool arInvoiceEditWindow::ValidateField(short field, short next_field) {
  arActivityNode& invoice = *session_.Context()->current;
  // Direction is judged by field number. Leaving to a higher field opens the grid from the last
  // amount fields; going back, or leaving with next_field 0, does not.
  const bool forward = next_field > field;
  switch (field) {
    case INVEDT_FIELD_CONTRACT: {
      ContractInterface* contracts = session_.Contracts();
      if (!contracts || !session_.ContractsActive()) return true;
      std::string contract = ar_field_value(panel_, INVEDT_FIELD_CONTRACT).alpha;
      xk_unformat_field(XK_CONTRACT, 0, &contract);
      if (contracts->ValidateContract(panel_, INVEDT_FIELD_CONTRACT, invoice.ACUST, &contract, false, true) != 1)
        return false;
      // The format is stripped again because the validation was handed the string to work on, and
      // contract_ holds the code without its format.
      xk_unformat_field(XK_CONTRACT, 0, &contract);
      if (strcasecmp(contract.c_str(), contract_.c_str()) == 0) return true;
      // The question is put just when there are lines to lose. A "no" restores the former contract
      // in the panel and keeps the field.
      if (invoice.lines) {
        wklRCString question;
        question.Set(kMsgContractChange, "<303>", "<303>");
        if (question.Display(XW_MSG_YES_NO_DEFAULT_NO) != 1) {
          ar_put_field_text(panel_, INVEDT_FIELD_CONTRACT, code_text(XK_CONTRACT, contract_.c_str()));
          xw_wr_fields(panel_, INVEDT_FIELD_CONTRACT, INVEDT_FIELD_CONTRACT);
          return false;
        }
      }
      contracts->SetContract(contract);
      // Remembering the new code makes the comparison above succeed when the field is left again,
      // so the question is not repeated and the lines are not dropped twice.
      contract_ = contract;
      arInvoiceDefaults& defaults = session_.Defaults();
      ar_put_fixed(defaults.contract, contract);
      std::string prefix;
      contracts->ContractPrefix(contract, &prefix);
      ar_put_fixed(defaults.contract_gl_prefix, prefix);
      if (!invoice.lines) return true;
      // Every line goes: a stored one to the deleted lines, one added here is freed.
      for (arTransactionNode* line : ar_lines_of(invoice.lines)) {
        // A line added in this session has no stored record to delete, so its memory is released
        // instead of being moved to the deleted lines.
        if (line->state == AR_LINE_ADDED) {
          x_free(line);
          continue;
        }
        // Appends at the end, which needs second_lines to point at the last deleted line. With A
        // there, moving B links A and B both ways and leaves second_lines at B; in an empty list
        // the line becomes the first.
        line->previous = invoice.second_lines;
        line->next = nullptr;
        if (invoice.second_lines) invoice.second_lines->next = line;
        invoice.second_lines = line;
      }
      // Cleared before the balance and the grid are reset, so neither works with moved or freed
      // lines. Finish refuses the invoice until new lines are entered.
      invoice.lines = nullptr;
      SetBalanceContext();
      grid_->ResetGrid();
      grid_->ClearIcon();
      grid_->ResetLines();
      return true;
    }
    case INVEDT_FIELD_STATUS: {
      const short status = static_cast<short>(ar_field_value(panel_, INVEDT_FIELD_STATUS).number);
      if (status == AR_ITEM_UNPAID || status == AR_ITEM_HELD) return true;
      wklRCString().Display(XW_MSG_WARNING, kMsgStatusChoice);
      xw_set_active_field(panel_, INVEDT_FIELD_STATUS);
      return false;
    }
    case INVEDT_FIELD_RETAINAGE_HELD:
      if (!CheckRetainage()) return false;
      // Retainage billed is output only when its opening value is 0, so this field then leads into
      // the grid; otherwise the user goes on to retainage billed first.
      if (forward && cents(opening_retainage_billed_) == 0) OpenDistributions(true);
      return true;
    case INVEDT_FIELD_RETAINAGE_BILLED: {
      if (const int message = ar_check_retainage_billed(ar_field_value(panel_, field).number, opening_retainage_billed_)) {
        wklRCString().Display(XW_MSG_STOP, message);
        xw_set_active_field(panel_, field);
        return false;
      }
      if (forward) OpenDistributions(true);
      return true;
    }
    case INVEDT_FIELD_PREPAYMENT: {
      const double entered = ar_field_value(panel_, field).number;
      // No question is asked while the prepayment still equals its opening value after rounding. A
      // refusal keeps the focus in the field.
      if (cents(entered) != cents(opening_prepayment_) &&
          !ar_confirm_prepayment_change(session_, invoice, entered, opening_prepayment_, kMsgPrepaymentExceeds)) {
        xw_set_active_field(panel_, field);
        return false;
      }
      if (forward) OpenDistributions(true);
      return true;
    }
    default: return true;
  }
}

bool arInvoiceEditWindow::CheckRetainage() {
  if (ar_check_retainage_against_amount(ar_field_value(panel_, INVEDT_FIELD_AMOUNT).number,
                                        ar_field_value(panel_, INVEDT_FIELD_RETAINAGE_HELD).number, 1))
    return true;
  // The focus goes to retainage held even when the amount was the field being left.
  xw_set_active_field(panel_, INVEDT_FIELD_RETAINAGE_HELD);
  return false;
}

// Copies the panel into the activity node and its lines and returns the new status, or 0 for none.
// The status is handed back because it belongs to a separate record. The state found rises from
// unchanged over reference (due date, reference, description) and adjusted (amounts) to changed
// (draw, contract), and a later field does not lower it.
short arInvoiceEditWindow::TakePanelChanges() {
  arActivityNode& invoice = *session_.RewindActivityList(true);
  short state = AR_NODE_UNCHANGED;
  bool draw_or_contract = false;
  short status_chosen = 0;
  const auto changed = [&](short field) { return ar_field_changed(panel_, field); };
  if (changed(INVEDT_FIELD_DRAW)) {
    const std::string draw = ar_field_value(panel_, INVEDT_FIELD_DRAW).alpha;
    // A draw retyped with the same value is flagged as changed by the panel but is no change of
    // the invoice, so the text is compared as well.
    if (draw != invoice.ADRAW) {
      ar_put_fixed(invoice.ADRAW, draw);
      state = AR_NODE_CHANGED;
      draw_or_contract = true;
    }
  }
  std::string contract = ar_field_value(panel_, INVEDT_FIELD_CONTRACT).alpha;
  xk_unformat_field(XK_CONTRACT, 0, &contract);
  // Compared without regard to the panel's changed flag, and after the format is stripped, since
  // ACNTRT holds the plain code.
  if (session_.ContractsActive() && contract != invoice.ACNTRT) {
    ar_put_fixed(invoice.ACNTRT, contract);
    state = AR_NODE_CHANGED;
    draw_or_contract = true;
  }
  if (changed(INVEDT_FIELD_STATUS)) {
    const short status = static_cast<short>(ar_field_value(panel_, INVEDT_FIELD_STATUS).number);
    if (status != opening_status_) status_chosen = status;
  }
  const auto text_changed = [&](short field, auto& member) {
    if (!changed(field)) return;
    ar_put_fixed(member, ar_field_value(panel_, field).alpha);
    if (state == AR_NODE_UNCHANGED) state = AR_NODE_REFERENCE;
  };
  if (changed(INVEDT_FIELD_DUE_DATE)) {
    invoice.ADUEDAT = ar_field_value(panel_, INVEDT_FIELD_DUE_DATE).date;
    if (state == AR_NODE_UNCHANGED) state = AR_NODE_REFERENCE;
  }
  text_changed(INVEDT_FIELD_REFERENCE, invoice.AREF);
  text_changed(INVEDT_FIELD_DESCRIPTION, invoice.ADESC);
  const struct {
    short field;
    double* member;
  } amounts[] = {{INVEDT_FIELD_AMOUNT, &invoice.AAMT},
                 {INVEDT_FIELD_RETAINAGE_HELD, &invoice.ARETHLD},
                 {INVEDT_FIELD_RETAINAGE_BILLED, &invoice.ARETBLD},
                 {INVEDT_FIELD_PREPAYMENT, &invoice.APPAMT}};
  for (const auto& [field, member] : amounts) {
    if (!changed(field)) continue;
    *member = ar_field_value(panel_, field).number;
    if (state == AR_NODE_UNCHANGED || state == AR_NODE_REFERENCE) state = AR_NODE_ADJUSTED;
  }
  // A state left by an earlier, refused Finish is not lowered. If the first try made the node
  // adjusted and the second finds just a new reference, it stays adjusted; a draw or contract
  // change still raises it.
  if (invoice.state == AR_NODE_UNCHANGED || state == AR_NODE_CHANGED) invoice.state = state;
  // Rebuilt from the finance charge lines in the loop below: two lines of 10 and 15 give 25.
  // Starting from 0 keeps a second Finish from adding them again.
  invoice.AFCAMT = 0;
  x_date_type today{};
  xd_get_date(&today);
  const std::vector<arTransactionNode*> lines = ar_lines_of(invoice.lines);
  const arTransactionNode* first = lines.empty() ? nullptr : lines.front();
  for (arTransactionNode* line : lines) {
    // A line the edit changed is an adjustment's line: its transaction tells the edit apart from
    // the invoice.
    if (line->state != AR_LINE_UNCHANGED) {
      line->TYPE = AR_TRAN_ADJUSTMENT;
      // An edit made in the grid alone is noticed here: one line with a state raises an unchanged
      // or reference node to adjusted, while a changed node keeps its higher state.
      if (invoice.state != AR_NODE_CHANGED) invoice.state = AR_NODE_ADJUSTED;
    }
    // A new draw or contract concerns the stored lines too, so they are marked changed even if the
    // grid did not touch them. Added lines keep their state and get the draw further down.
    if (draw_or_contract && line->state != AR_LINE_ADDED) {
      line->state = AR_LINE_CHANGED;
      std::memcpy(line->TDRAW, invoice.ADRAW, sizeof line->TDRAW);
    }
    line->due_date = invoice.ADUEDAT;
    line->discount_date = invoice.ADISDAT;
    std::memcpy(line->TREF, invoice.AREF, sizeof line->TREF);
    std::memcpy(line->TDESC, invoice.ADESC, sizeof line->TDESC);
    line->TDATE = line->TREFDAT = today;
    line->TGLJRN = session_.AdjustmentJournal();
    if (line->state == AR_LINE_ADDED) {
      std::memcpy(line->TCUST, invoice.ACUST, sizeof line->TCUST);
      std::memcpy(line->TINV, invoice.AINV, sizeof line->TINV);
      std::memcpy(line->TDRAW, invoice.ADRAW, sizeof line->TDRAW);
      // An added line takes these four values from the front line of the list, so it shares them
      // with the line beside which it is stored; RDSEQ is set to 0 instead of copied.
      if (first) {
        line->RSTYPE = first->RSTYPE;
        line->RDATE = first->RDATE;
        line->RSSEQ = first->RSSEQ;
        line->RASEQ = first->RASEQ;
      }
      line->RDSEQ = 0;
    }
    if (line->TATYPE == AR_AMOUNT_FINANCE_CHARGE) invoice.AFCAMT += line->TAMT;
  }
  for (arTransactionNode* line : ar_lines_of(invoice.second_lines)) line->TGLJRN = session_.AdjustmentJournal();
  return status_chosen;
}

// A tax line whose taxable amount rounds to 0 may not share its tax id with another tax line,
// whatever the other's taxable amount. "ST1" with 0 and "st1" with 100 are duplicates, since case
// is ignored. Billing invoices are exempt.
bool arInvoiceEditWindow::HasDuplicateManualTaxIds() const {
  if (billing_invoice_) return false;
  const std::vector<arTransactionNode*> lines = ar_lines_of(session_.Context()->current->lines);
  for (const arTransactionNode* line : lines) {
    if (line->TATYPE != AR_AMOUNT_TAX || cents(line->TTAXABL) != 0) continue;
    for (const arTransactionNode* other : lines)
      if (other != line && other->TATYPE == AR_AMOUNT_TAX && strcasecmp(other->TTAXID, line->TTAXID) == 0) return true;
  }
  return false;
}

// Runs inside the transaction Finish has started, which rolls back when this returns false. The
// record is read again by the invoice's key so that the replacement changes SSTAT and carries the
// other values from the file.
bool arInvoiceEditWindow::WriteStatus(short status) {
  const short file = session_.Context()->activity_file;
  const arActivityNode& invoice = *session_.Context()->current;
  ar_put_item_key(file, AR_STATUS_RECORD, ar_item_key(invoice));
  bool written = xio_rd_record(file, AR_STATUS_RECORD, 0, 0) == XIO_OK && xio_lock_record(file, AR_STATUS_RECORD) == XIO_OK;
  if (written) {
    ar_put_record_number(file, AR_STATUS_RECORD, "SSTAT", status);
    written = xio_rep_record(file, AR_STATUS_RECORD) == XIO_OK;
  }
  if (!written)
    xw_wr_message(panel_, XW_MSG_STOP,
                  wklRepTermCode("<306F> status could not be changed because the <306> is being used by another "
                                 "process.")
                      .c_str(),
                  0);
  return written;
}

bool arInvoiceEditWindow::Finish() {
  if (grid_) grid_->SetExitStatus(C3_EXIT_STAY);
  arActivityInfo& context = *session_.Context();
  // TakePanelChanges rewinds the activity list, which may move current. A refused Finish puts this
  // pointer back so the window goes on with the same activity.
  arActivityNode* const kept = context.current;
  const auto stay = [&] {
    context.current = kept;
    return false;
  };
  const short status = TakePanelChanges();
  arActivityNode& invoice = *context.current;
  // A locked invoice ends with true and nothing written, although the panel was already copied
  // into the node.
  if (locked_) return true;
  if (invoice.state == AR_NODE_UNCHANGED && status == 0) {
    wklRCString().Display(XW_MSG_WARNING, kMsgNoChanges);
    // Finish has told the user there is nothing to store; with the lock set, a further call
    // returns true above without repeating the message.
    locked_ = true;
    return true;
  }
  // A change of status alone skips the checks of lines, taxes, balance and dates, because the
  // activity itself is not rewritten.
  if (invoice.state != AR_NODE_UNCHANGED) {
    const auto refuse = [&](int message) {
      wklRCString().Display(XW_MSG_STOP, message);
      return stay();
    };
    if (!invoice.ADRAW[0] && ar_any_line_has_job(invoice.lines ? ar_first_line(invoice.lines) : nullptr))
      return refuse(kMsgDrawRequired);
    if (!invoice.lines) return refuse(kMsgNotDistributed);
    const bool taxes = session_.Defaults().taxes_used != 0;
    if (taxes && HasDuplicateManualTaxIds()) return refuse(kMsgDuplicateTaxIds);
    if (taxes) {
      char ids[AR_TAX_ID_LIST_LEN]{};
      // The result holds two independent flags: 1 asks about the tax ids collected in ids, 2 about
      // a zero taxable amount. A result of 3 asks both questions, and one answer other than yes
      // keeps the window open.
      const short found = AR_CHECK_AND_COMPUTE_TAXABLE(ar_first_line(invoice.lines), session_.TaxFile(), ids, 0);
      if ((found & 1) && wklRCString().Display(XW_MSG_YES_NO, kMsgTaxIdsWithoutLine, ids) != 1) return stay();
      if ((found & 2) && wklRCString().Display(XW_MSG_YES_NO, kMsgTaxableZero) != 1) return stay();
    }
    arDistributionBalance balance(&context);
    switch (balance.Check()) {
      case AR_BALANCE_ACCEPTED: break;
      case AR_BALANCE_ACCEPTED_OTHER:
        // The check settled on other amounts than those entered. They are shown in the panel and
        // the window stays, so the user sees them before choosing Finish again.
        ar_show_activity_amounts(panel_, INVEDT_FIELD_AMOUNT, invoice);
        return stay();
      default: return stay();
    }
    if (cents(invoice.APPAMT) != cents(opening_prepayment_) &&
        !ar_confirm_prepayment_change(session_, invoice, invoice.APPAMT, opening_prepayment_, kMsgPrepaymentExceeds))
      return stay();
    // Comes last of the checks because it changes dates on the lines; no later question can then
    // refuse the entry after they have moved.
    if (!ar_confirm_accounting_dates(&context, session_.AccountHelper(), session_.SessionDate())) return stay();
  }
  // The status and the rewrite of the invoice are one change: both are written or neither.
  if (xio_start_transaction() != XIO_OK) {
    xw_wr_message(panel_, XW_MSG_STOP, xio_io_error(context.activity_file, XIO_RETRY).c_str(), 0);
    return stay();
  }
  xw_start_wait("");
  // The status goes first; if it cannot be written the activity is not attempted. With no new
  // status this starts as true, and a status change alone leaves the activity unwritten.
  bool stored = status == 0 || WriteStatus(status);
  if (stored && invoice.state != AR_NODE_UNCHANGED) stored = session_.UpdateActivity(false) == XIO_OK;
  xw_stop_wait();
  if (!stored) {
    // Also takes back a status that was written before the activity failed.
    xio_rollback_transaction();
    return stay();
  }
  if (xio_commit_transaction() != XIO_OK) {
    wklRCString("ARCOMMON").Display(XW_MSG_STOP, kMsgNotStored, invoice.ACUST, "the changes were not written");
    return stay();
  }
  return true;
}
