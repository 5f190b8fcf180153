// What the windows of AR Settings share (settings.cpp and the settings_*.cpp of each sub-panel):
// the buttons, the messages, the fields of the sub-panels that another window's check opens, the
// panel-value helpers and the default-account panels. For those files only.
#pragma once

#include <span>
#include <string>

#include "platform/base/value.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "setup/settings.h"
#include "suite/interfaces/gl_types.h"

// One of the four default-account panels.
struct arAccountPanel {
  // An account setting and the panel field that shows it.
  struct Setting {
    short field;
    qvAlpha arSettings::*account;
  };
  short index;  // of the panel's changed flag
  const char* name;
  const char* box_caption;
  short box_bottom;
  const char* prompt_name;  // of the save prompt
  short (*mask)(short field);
  std::span<const Setting> settings;
  short finance_charge_field;  // disabled without finance charges; 0 none
  // Every account is required; otherwise only field 1, the others being checked on OK only when
  // filled.
  bool all_required;
  short ok_mask;  // the kinds OK takes in every field
  short first_field;
};

// Small panel operations shared by the settings panels (settings.cpp).
// Whether the user may drop the panel's changes: true when nothing changed or the user agreed
// (the flag is then cleared).
bool ar_confirm_cancel(short* changed);
void ar_set_fields_read_only(short first, short panel, short last);
bool ar_field_is_enterable(short panel, short field);
void ar_fill_combo_from_items(short file, short field_number, short panel, short panel_field);
// The cursor to the next enterable field after `field`, round to the first.
void ar_activate_next_field(short field, short panel);
void ar_group_box_around_field(short panel, short field, short rows, short width, const char* caption);

namespace arsettings {

// Buttons of the settings panels.
enum : short {
  kCancel = 1,
  kOk = 3,
  kList = 5,
  kInterfaces = 11,
  kGLEntry = 12,
  kEntry = 13,
  kAgeing = 14,
  kFormsAndJournals = 15,
  kFinanceCharges = 16,
};
// Messages of the string table.
enum : int {
  kMsgReage = 10240,
  kMsgIntercompany = 10241,
  kMsgJobCostRequired = 10242,
  kMsgTaxesOff = 10245,
  kMsgContractEntriesOff = 10246,
  kMsgContractEntriesOffContinue = 10247,
  kMsgSettingsInUse = 10249,
};

// The default captions of the five ageing periods, by ageing method (1 days, 2 months).
constexpr const char* kPeriodLabels[2][5] = {
    {"Current", "31-60 days", "61-90 days", "91-120 days", "Over 120 days"},
    {"Current", "1 month", "2 months", "3 months", "Over 3 months"},
};
inline const char* default_period_label(short method, size_t period) {
  return kPeriodLabels[method == 2 ? 1 : 0][period];
}
constexpr const char* kCancelChanges = "Cancel changes?";

inline arSettingsSession* session_of(short panel) { return static_cast<arSettingsSession*>(xw_get_data(panel)); }

// --- panel values and settings ---------------------------------------------------------------

inline x_value_def field_value(short panel, short field) {
  x_value_def value;
  x_clear_value(value);
  xw_get_field(panel, field, &value);
  return value;
}

inline void put_value(short panel, short field, const x_value_def& value) {
  xw_put_field(panel, field, &value);
  xw_wr_fields(panel, field, field);
}

// A setting shown in, or taken from, a panel field through the typed value's own conversion.
inline void show(short panel, short field, const qvData& setting) {
  x_value_def value;
  x_clear_value(value);
  setting.Store(value);
  xw_put_field(panel, field, &value);
}

inline void store(short panel, short field, qvData& setting) { setting.Load(field_value(panel, field)); }

inline bool is_on(short panel, short field) { return field_value(panel, field).number != 0; }

inline void change_field(short panel, short field, void (*change)(xw_field_def&)) {
  xw_field_def def{};
  if (xw_get_field_def(panel, field, &def) != XW_OK) return;
  change(def);
  xw_chg_field(panel, field, &def);
}
inline void enable_field(short panel, short field) {
  change_field(panel, field, [](xw_field_def& def) { def.disabled = 0; });
}
inline void disable_field(short panel, short field) {
  change_field(panel, field, [](xw_field_def& def) { def.disabled = 1; });
}

// Empties a field, shows it and disables it.
inline void clear_and_disable(short panel, short field) {
  x_value_def value;
  x_clear_value(value);
  put_value(panel, field, value);
  disable_field(panel, field);
}

// --- sub-panels ----------------------------------------------------------------------------------

// Fields of the ageing panel.
enum : short {
  kAgeBasis = 1,
  kAgeMethod = 2,
  kFirstPeriodText = 3,
  kFirstPeriodStart = 4,  // SAP1; SAP2 to SAP4 follow at every second field
  kLastAgeing = 12,
};
// Fields of the finance-charge panel.
enum : short {
  kChargeLevel = 1,
  kMinimumBalance = 2,
  kMinimumCharge = 3,
  kFirstPeriodCharged = 4,
  kAgeFinanceCharges = 5,
  kAgeBasisText = 6,
  kAgeMethodText = 7,
  kRateType = 8,
  kPercentage = 9,
  kFlatAmount = 10,
  kFirstPeriodChargedText = 11,
  kTaxGroup = 12,
  kChargeOnTax = 13,
  kChargeOnFinanceCharges = 14,
};
// Rate types of SFCRT.
enum : short { kNoRate = 1, kPercentageRate = 2, kFlatRate = 3, kBothRates = 4 };
// Fields of the entry panel.
enum : short {
  kDuplicateInvoices = 1,
  kCheckHistory = 2,
  kLastInvoice = 3,
  kOpenItemOrder = 4,
  kDrawNumbering = 5,
  kDrawPrefix = 7,
  kLastDraw = 8,
  kAdjustmentNumbering = 9,
  kNextAdjustment = 10,
  kBillingChanges = 11,
  kServiceChanges = 12,
  kReverseVoids = 13,
  kBank = 14,
  kDistributionChanges = 15,
  kApplyCash = 16,
};
// Draw numbering of SDRWNUM.
enum : short { kDrawAutomatic = 1, kDrawFromBilling = 2 };

constexpr short kPeriodDefaults[2][4] = {{31, 61, 91, 121}, {1, 2, 3, 4}};
constexpr short kBankNameWidth = 20;
constexpr short kBankTextWidth = 24;

inline short period_start_field(size_t period) { return static_cast<short>(kFirstPeriodStart + 2 * period); }

inline short number_in(short panel, short field) { return static_cast<short>(field_value(panel, field).number); }

inline void put_number(short panel, short field, double number) {
  x_value_def value;
  x_clear_value(value);
  value.number = number;
  put_value(panel, field, value);
}

inline void put_text(short panel, short field, const std::string& text) {
  x_value_def value;
  x_clear_value(value);
  x_set_alpha(value, text);
  put_value(panel, field, value);
}

inline std::string item_text(short file, const char* field_name, short item) {
  char text[XW_LIST_TEXT_LEN + 1] = "";
  xio_get_item_alpha(file, xio_num(file, 1, 2, field_name), item, text, sizeof text);
  return wklRepTermCode(text);
}

inline bool is_empty(short panel, short field) {
  return std::string(field_value(panel, field).alpha).find_first_not_of(' ') == std::string::npos;
}

// Runs a panel's OK as if pressed in `field`: its checks mark what is missing.
inline void press_ok(short panel, short field) {
  if (panel != 0) xw_send_message(panel, XW_MSG_FIELD_EVENT, field, XW_EVENT_BUTTON, kOk, 0, 0);
}

// A refusal on OK: the message, and the cursor where the user can mend it.
inline bool refuse(short panel, short field, const char* text) {
  xw_wr_message(0, XW_MSG_STOP, text, 0);
  xw_set_active_field(panel, field);
  return false;
}

// --- default accounts ----------------------------------------------------------------------------

inline short cash_account_mask(short field) {
  return field >= 1 && field <= 4 ? GL_KIND_BALANCE_SHEET | GL_KIND_REVENUE : 0;
}

using Setting = arAccountPanel::Setting;
constexpr Setting kRevenueSettings[] = {{1, &arSettings::STBACT},  {2, &arSettings::SLABACT}, {3, &arSettings::SMATACT},
                                        {4, &arSettings::SSUBACT}, {5, &arSettings::SEQACT},  {6, &arSettings::SOVHACT},
                                        {7, &arSettings::SOTHACT}, {8, &arSettings::SADDACT}, {9, &arSettings::SDEDACT},
                                        {10, &arSettings::SFCACT}};
constexpr Setting kBalanceSheetSettings[] = {{1, &arSettings::SARACT}, {2, &arSettings::SRRACT},
                                             {3, &arSettings::SPPACT}, {4, &arSettings::SUPACT},
                                             {5, &arSettings::SOBLACT}};
// SDISACT has no field here: it keeps the value it has.
constexpr Setting kMiscSettings[] = {{1, &arSettings::SMRACT},  {2, &arSettings::SWOACT},  {3, &arSettings::SBDACT},
                                     {5, &arSettings::SUCRACT}, {6, &arSettings::SUCHACT}, {7, &arSettings::SREFACT},
                                     {8, &arSettings::SNSFACT}, {9, &arSettings::SFWOACT}};
constexpr Setting kCashSettings[] = {
    {1, &arSettings::SPPRACT}, {2, &arSettings::SUPRACT}, {3, &arSettings::SUARACT}, {4, &arSettings::SRBACT}};

// One definition for every file: const objects at namespace scope would be one per file.
inline const arAccountPanel kRevenuePanel{0, "ACCT1", "Revenue <9P>", 25, "GL <9I> Settings", &ar_revenue_account_mask,
                                          kRevenueSettings, 10, false, 0, 1};
inline const arAccountPanel kBalanceSheetPanel{1, "ACCT2", "Balance sheet <9P>", 13, "GL Balance Sheet <9I> Settings",
                                               &ar_balance_sheet_account_mask, kBalanceSheetSettings, 0, true, 0, 1};
inline const arAccountPanel kMiscPanel{2, "ACCTMIS", "Miscellaneous <9P>", 21, "GL Misc <9I> Settings",
                                       &ar_misc_account_mask, kMiscSettings, 9, true, 0, 1};
inline const arAccountPanel kCashPanel{3, "ACCT3", "Cash method <9P>", 11, "GL Cash <9I> Settings", &cash_account_mask,
                                       kCashSettings, 0, true, GL_KIND_BALANCE_SHEET | GL_KIND_REVENUE, 2};

inline bool is_set(const qvAlpha& setting) { return setting.Get().find_first_not_of(' ') != std::string::npos; }

// --- GL entry ------------------------------------------------------------------------------------

// Fields of the GL entry panel.
enum : short {
  kTransactionSummary = 1,
  kDefaultPrefix = 2,
  kFirstJournal = 3,  // SINVJRN; SPMTJRN, SADJJRN, SBILJRN and SFCJRN follow
  kFinanceChargeJournal = 7,
  kIntercompanyReceivable = 8,
  kIntercompanyPayable = 9,
};
// Buttons of the GL entry panel that open the account panels.
enum : short {
  kBalanceSheetAccounts = 11,
  kMiscAccounts = 12,
  kRevenueAccounts = 13,
  kCashAccounts = 14,
};
// Accounting methods of the control file: cash-basis companies keep no balance-sheet accounts
// here, and both cash-basis and mixed ones want the cash-method accounts.
enum : short { kCashBasis = 2, kBothBases = 3 };
// The mask the intercompany accounts are checked with.
constexpr short kIntercompanyKinds = GL_KIND_INTERCOMPANY | GL_KIND_BALANCE_SHEET;
constexpr short kTitleColumns = 40;
// Titles end at this column while the GL entry panel is active, at the second otherwise.
constexpr short kTitleEnd[2] = {88, 64};

// The panel's text unformatted by a section of the account format.
inline std::string unformatted(short panel, short field, short kind) {
  std::string text = field_value(panel, field).alpha;
  xk_unformat_field(XK_GL_ACCOUNT, kind, &text);
  return text;
}

inline void show_account(short panel, short field, const qvString& account, short kind) {
  std::string text = account.Get();
  if (!text.empty()) xk_format_field(XK_GL_ACCOUNT, kind, &text);
  put_text(panel, field, text);
}

inline void store_account(short panel, short field, short kind, qvString& account) {
  account.Set(unformatted(panel, field, kind));
}

}  // namespace arsettings
