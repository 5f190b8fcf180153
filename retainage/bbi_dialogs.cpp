/*
 * Runs two dialogs: one takes the retainage and tax retainage to bill for the current row, the
 * other narrows the item list to a range of dates. Both work through their BBIDialogOwner, which
 * supplies the parent window, the rows, the lists and the date filter last stored. Each fills its
 * members in OnInitDialog and shows them with UpdateData(false), then reads them back with
 * UpdateData(true) in OnOK. A refused entry leaves the dialog open. The amount checks and the date
 * test are free functions that need no dialog.
 */
#include "retainage/bbi_dialogs.h"

#include <vector>

#include "platform/base/date.h"
#include "platform/base/money.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"

namespace {

// Controls.
enum : short {
  kOk = 1,
  kCancel = 2,
  kTaxRetainageLabel = 1055,
  kRetainage = 1043,
  kTaxRetainage = 1042,
  kInvoiceDate = 1023,
  kAccountingDate = 1024,
  kBeginning = 1025,
  kEnding = 1026,
};

// Help ids: major ids, and the minor ids of OK and Cancel.
constexpr short kAmountHelp = 49, kDateFilterHelp = 50;
constexpr unsigned kOkHelp = 10003, kCancelHelp = 10001;
// The major id fills the upper 16 bits and the minor id is added below it: major 49 with minor 1
// gives 49 * 65536 + 1 = 3211265.
constexpr unsigned HelpId(short major, unsigned minor) { return (static_cast<unsigned>(major) << 16) + minor; }

// Amounts are eleven digits with two decimals, negative ones too, right-aligned with separators.
constexpr short kAmountDigits = 11, kAmountDecimals = 2;
constexpr unsigned kAmountStyle = QV_NUM_NEGATIVE | QV_NUM_RIGHT | QV_NUM_THOUSANDS;

constexpr int kMsgClearSelection = 10441;

// The order is fixed by the check numbers: check n shows entry n - 1. The first four texts belong
// to the retainage and the last four to the tax retainage, each in the order of the tests in
// CheckAmount.
constexpr const char* kAmountMessages[] = {
    "Retainage amount entered is greater then the available to bill.",
    "Retainage amount entered is less then the available to bill.",
    "Retainage amount entered is less then the 0, Retainage available is greater then 0.",
    "Retainage amount entered is greater then the 0, Retainage available is less then 0.",
    "Tax Retainage amount entered is greater then the available to bill.",
    "Tax Retainage amount entered is less then the available to bill.",
    "Tax Retainage amount entered is less then the 0, Tax Retainage available is greater then 0.",
    "Tax Retainage amount entered is greater then the 0, Tax Retainage available is less then 0.",
};

constexpr const char* kNoDate = "You must enter either a starting or ending date.";
constexpr const char* kNothingLeft = "No Distributions left to Bill, Please selection different date range.";

// OK and Cancel with their help ids.
void AttachOkCancel(qvDialog& dialog, qvButton& ok, qvButton& cancel, short major) {
  ok.Attach(dialog, kOk);
  cancel.Attach(dialog, kCancel);
  dialog.SetControlHelpId(kOk, HelpId(major, kOkHelp));
  dialog.SetControlHelpId(kCancel, HelpId(major, kCancelHelp));
}

// The window's texts show in plain boxes: OK only, no icon, no help.
void Tell(const char* text) { AfxMessageBox(text, MB_OK, 0); }

// The four checks of one amount against its available amount, numbered from `first`.
void CheckAmount(double amount, double available, int first, std::vector<int>& holding) {
  // With 100 available, 120 fails the first test and -10 the third. With 0 available the tests
  // overlap: 5 fails the first and the fourth, -5 the second and the third. An amount of 0 passes
  // whatever is available.
  if (available >= 0 && amount > available && amount >= 0) holding.push_back(first);
  if (available <= 0 && amount < available && amount <= 0) holding.push_back(first + 1);
  if (available >= 0 && amount < 0) holding.push_back(first + 2);
  if (available <= 0 && amount > 0) holding.push_back(first + 3);
}

}  // namespace

// Returns the numbers of the failed checks, 1 to 4 for the retainage and 5 to 8 for its tax; an
// empty list means both amounts are accepted. Both sides are rounded before they are compared.
std::vector<int> bbi_amount_refusals(double retainage, double available, double tax_retainage, double tax_available) {
  std::vector<int> holding;
  CheckAmount(zc_round(retainage), zc_round(available), 1, holding);
  CheckAmount(zc_round(tax_retainage), zc_round(tax_available), 5, holding);
  return holding;
}

// --- Amount To Bill -------------------------------------------------------------------------

BBIAmountWindow::BBIAmountWindow(short resource, BBIDialogOwner& owner)
    : qvDialog(resource, owner.Window()), owner_(owner) {
  SetHelpId(kAmountHelp);
}

// The same list serves both directions: UpdateData(false) shows the members in the controls and
// UpdateData(true) reads them back.
void BBIAmountWindow::DoDataExchange(qvDataExchange& dx) {
  DDX_CurrencyText(dx, kRetainage, retainage_);
  DDV_EditFormatter(dx, kRetainage, retainage_edit_);
  DDX_CurrencyText(dx, kTaxRetainage, tax_retainage_);
  DDV_EditFormatter(dx, kTaxRetainage, tax_edit_);
}

int BBIAmountWindow::OnInitDialog() {
  for (qvEdit* edit : {&retainage_edit_, &tax_edit_})
    edit->SetFormatter(std::make_unique<qvNumEditFormatter>(kAmountDigits, kAmountDecimals, kAmountStyle));
  retainage_edit_.Attach(*this, kRetainage);
  tax_edit_.Attach(*this, kTaxRetainage);
  AttachOkCancel(*this, ok_, cancel_, kAmountHelp);
  SetControlHelpId(kRetainage, HelpId(kAmountHelp, 1));
  SetControlHelpId(kTaxRetainage, HelpId(kAmountHelp, 2));
  // Page 1 works on the distributions and any other page on the invoices. OnOK makes the same
  // choice, and the two must agree or the amounts shown would be applied to another target.
  const BBIRowAmounts row =
      (owner_.CurrentPage() == 1 ? owner_.DistributionTarget() : owner_.InvoiceTarget()).CurrentRow();
  retainage_.Set(row.retainage_to_bill);
  tax_retainage_.Set(row.tax_retainage_to_bill);
  // Hiding the field does not take it out of the exchange: the row's tax amount stays in it and is
  // still checked and applied on OK.
  if (!owner_.TaxRetainageTracked()) {
    ShowControl(kTaxRetainageLabel, false);
    tax_edit_.Show(false);
  }
  UpdateData(false);
  return 1;
}

void BBIAmountWindow::OnOK() {
  const int applied = owner_.CurrentPage() == 1 ? ApplyToDistribution() : ApplyToInvoice();
  if (applied == 0) return;
  UpdateData(true);
  EndDialog(IDOK);
}

int BBIAmountWindow::ApplyToInvoice() { return Apply(owner_.InvoiceTarget()); }

int BBIAmountWindow::ApplyToDistribution() { return Apply(owner_.DistributionTarget()); }

// Returns 1 once the row is changed and 0 when the dialog must stay open. The limits come from the
// row as it is now, and each failed check gets its own box before the entry is refused.
int BBIAmountWindow::Apply(BBIAmountTarget& target) {
  if (!UpdateData(true)) return 0;
  const BBIRowAmounts row = target.CurrentRow();
  const double retainage = zc_round(retainage_.Get()), tax = zc_round(tax_retainage_.Get());
  const std::vector<int> refusals = bbi_amount_refusals(retainage, row.available(), tax, row.tax_available());
  if (!refusals.empty()) {
    for (int check : refusals) Tell(kAmountMessages[check - 1]);
    return 0;
  }
  // Only two zeros clear the row. With 0 and 25 both amounts are applied, the zero included.
  if (retainage == 0 && tax == 0) target.Clear();
  else target.Apply(retainage, tax);
  return 1;
}

// --- Date Filter ----------------------------------------------------------------------------

bool bbi_date_in_range(const x_date_type& date, const qvDate& beginning, const qvDate& ending) {
  // A month of 0 means no date was given, which leaves that side open. Both ends belong to the
  // range: with an ending date of 31 March, an item of 31 March stays and one of 1 April goes.
  if (beginning.Get().month != 0 && xd_compare_dates(&date, &beginning.Get()) < 0) return false;
  if (ending.Get().month != 0 && xd_compare_dates(&date, &ending.Get()) > 0) return false;
  return true;
}

BBIDateFilterWindow::BBIDateFilterWindow(short resource, BBIDialogOwner& owner)
    : qvDialog(resource, owner.Window()), owner_(owner) {
  SetHelpId(kDateFilterHelp);
}

// The radio exchange is given the first button of the pair and yields an index: 0 is the invoice
// date, and OnOK treats any other value as the accounting date.
void BBIDateFilterWindow::DoDataExchange(qvDataExchange& dx) {
  DDX_Radio(dx, kInvoiceDate, date_type_);
  DDX_DataText(dx, kBeginning, beginning_);
  DDV_EditFormatter(dx, kBeginning, beginning_edit_);
  DDX_DataText(dx, kEnding, ending_);
  DDV_EditFormatter(dx, kEnding, ending_edit_);
}

int BBIDateFilterWindow::OnInitDialog() {
  for (qvEdit* edit : {&beginning_edit_, &ending_edit_}) edit->SetFormatter(std::make_unique<qvDateEditFormatter>(0));
  beginning_edit_.Attach(*this, kBeginning);
  ending_edit_.Attach(*this, kEnding);
  first_radio_.Attach(*this, kInvoiceDate);
  AttachOkCancel(*this, ok_, cancel_, kDateFilterHelp);
  SetControlHelpId(kEnding, HelpId(kDateFilterHelp, 1));
  SetControlHelpId(kBeginning, HelpId(kDateFilterHelp, 2));
  SetControlHelpId(kInvoiceDate, HelpId(kDateFilterHelp, 3));
  SetControlHelpId(kAccountingDate, HelpId(kDateFilterHelp, 3));
  // Starts from the filter last stored with OK, so reopening the dialog shows the dates in use.
  const BBIDateFilterState& state = owner_.DateFilter();
  beginning_ = state.beginning;
  ending_ = state.ending;
  date_type_ = state.date_type.Value();
  UpdateData(false);
  return 1;
}

// Reading a date and writing it straight back shows it in its formatted form as soon as the field
// is left. Text that cannot be read is not written over, and leaving other controls does nothing.
void BBIDateFilterWindow::OnKillFocus(short id) {
  if (id != kBeginning && id != kEnding) return;
  if (UpdateData(true)) UpdateData(false);
}

// One date is enough, since the other side then stays open. Answering no leaves the item list
// alone but still stores the dates and closes. Answering yes when no item falls in the range keeps
// the dialog open and the stored filter unchanged.
void BBIDateFilterWindow::OnOK() {
  if (!UpdateData(true)) return;
  if (beginning_.Get().month == 0 && ending_.Get().month == 0) {
    Tell(kNoDate);
    return;
  }
  if (wklRCString().Display(XW_MSG_YES_NO_DEFAULT_NO, kMsgClearSelection) == XW_ANSWER_YES &&
      ApplyFilter(date_type_ != 0) == 0)
    return;
  BBIDateFilterState& state = owner_.DateFilter();
  state.beginning = beginning_;
  state.ending = ending_;
  state.date_type.Set(date_type_);
  EndDialog(IDOK);
}

// Filters a freshly rebuilt list rather than the one on display, so a second, wider range can
// bring back items that the first one dropped. No list at all is treated like an empty one.
int BBIDateFilterWindow::ApplyFilter(bool by_accounting_date) {
  std::unique_ptr<ItemList> built = owner_.RebuildItemList();
  std::vector<Items> kept = built ? std::move(built->items) : std::vector<Items>();
  std::erase_if(kept, [&](const Items& i) {
    // The invoice date choice compares the item's status_date.
    return !bbi_date_in_range(by_accounting_date ? i.item.accounting_date : i.item.status_date, beginning_, ending_);
  });
  if (kept.empty()) {
    Tell(kNothingLeft);
    return 0;
  }
  // The owner's lists are assigned only now that something is left, so an empty result does not
  // replace them. The backup is a copy of the filtered list, and the refill comes after both are
  // set.
  owner_.List().items = std::move(kept);
  owner_.BackupList().items = owner_.List().items;
  owner_.RefillInvoices();
  return 1;
}
