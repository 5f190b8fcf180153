/*
 * Composes, defaults and validates GL accounts, and checks whether the ledger takes entries at a
 * date. The constructor gets the ledger's fiscal entity and account builder when there is a ledger
 * file, then loads the default accounts from the settings. Accounts with a prefix pass through
 * ar_compose_account. CheckGLDate leaves its finding in the period members, which GetPeriodResult
 * hands out, and asks the user through AskWarning, whose "don't ask" answer switches off later
 * questions of that sort. Where nobody can answer, Unanswered logs the question, notes it on the
 * edit list and decides by a given rule.
 */
#include "app/gl_account_helper.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "app/constants.h"
#include "app/helpers.h"
#include "app/settings.h"
#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/print/print_file.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

namespace {

// Messages of the module's string table.
enum : int {
  kMsgRequiredEntry = 10239,
  kMsgPostedFuture = 10320,
  kMsgPostedClosed = 10321,
  kMsgFutureDisabled = 10322,
  kMsgClosedDisabled = 10323,
  kMsgFuturePeriod = 10324,
  kMsgNoPeriod = 10328,
  kMsgClosedAllowed = 11005,
  kMsgClosedRefused = 11006,
  kMsgUnanswered = 11010,
  kMsgUnansweredKept = 11011,
};

// Buttons and fields of the "GLWARN" panels.
enum : short { kNoButton = 1, kOkButton = 3, kYesButton = 3, kDontAskButton = 4 };
enum : short { kMessageField = 1, kChoiceField = 2, kClosedDateField = 3, kNewDateField = 4 };
constexpr short kKeepDate = 1, kNewDate = 2;
// As an answer 2 is cancelled, although as a choice 2 is the new date; AskClosedPeriod answers 3
// for a new date.
constexpr short kCancelled = 2;  // the closed-period question's answer

constexpr size_t kPrefixLen = 22;  // longest prefix part composed
constexpr size_t kBaseLen = 11;    // longest base part composed

// A default account: the settings field it is read from (none for index 4), the account kinds it
// takes, and whether an empty one takes the billing revenue account (STBACT).
struct DefaultAccount {
  // A pointer to a member, so that the table stays constant and is read through the arSettings
  // that LoadDefaultAccounts opens.
  qvAlpha arSettings::*field;
  short kind;
  bool billing_fallback;
};

// The position here is the index callers pass and the index into accounts_, so entries must keep
// their order. Index 4 has no field, and its account stays empty.
constexpr DefaultAccount kDefaults[arGLAccountHelper::kDefaultAccounts] = {
    {&arSettings::SARACT, 32, false},   {&arSettings::SRRACT, 32, false},  {&arSettings::SPPACT, 4, false},
    {&arSettings::SUPACT, 4, false},    {nullptr, 4, false},               {&arSettings::STBACT, 64, false},
    {&arSettings::SLABACT, 64, true},   {&arSettings::SMATACT, 64, true},  {&arSettings::SSUBACT, 64, true},
    {&arSettings::SEQACT, 64, true},    {&arSettings::SOVHACT, 64, true},  {&arSettings::SOTHACT, 64, true},
    {&arSettings::SADDACT, 64, true},   {&arSettings::SDEDACT, 68, true},  {&arSettings::SFCACT, 64, true},
    {&arSettings::SMRACT, 68, false},   {&arSettings::SWOACT, 4, false},   {&arSettings::SBDACT, 4, false},
    {&arSettings::SDISACT, 4, false},   {&arSettings::SUCRACT, 68, false}, {&arSettings::SUCHACT, 68, false},
    {&arSettings::SREFACT, 4, false},   {&arSettings::SNSFACT, 4, false},  {&arSettings::SFWOACT, 4, false},
    {&arSettings::SPPRACT, 68, false},  {&arSettings::SUPRACT, 68, false}, {&arSettings::SUARACT, 68, false},
    {&arSettings::SRBACT, 68, false},   {&arSettings::STOACT, 260, false}, {&arSettings::SFRMACT, 260, false},
};
// The position of STBACT in kDefaults; it must follow if the table changes.
constexpr short kBillingRevenue = 5;

std::string section_of(short section, const char* account) {
  std::string part;
  xk_get_section(XK_GL_ACCOUNT, section, account ? account : "", &part);
  return part;
}

bool empty_text(const char* text) { return !text || !*text; }

// How many characters the account format's base part holds.
size_t base_positions() {
  xk_format_def format;
  if (!xk_get_format(XK_GL_ACCOUNT, &format)) return 0;
  // Measured on a sample account of zeros, one for each entry position of the mask: with 8
  // positions, 2 of them prefix, the prefix section is 2 long and 6 remain for the base.
  const std::string all(static_cast<size_t>(std::count_if(format.mask.begin(), format.mask.end(),
                                                           [](char c) { return c == '9' || c == 'A' || c == 'X'; })),
                        '0');
  return all.size() - section_of(XK_PREFIX, all.c_str()).size();
}

void put_text(arAccountText& out, std::string_view text) {
  const size_t n = std::min(text.size(), sizeof out - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

std::string message(int id, std::string_view a1 = ar_replacement_not_set) {
  wklRCString text;
  return text.Get(id, a1);
}

// Makes a field of a panel enterable or output only.
void set_output(short window, short field, bool output) {
  xw_field_def def{};
  // The whole definition is read first, so that the change touches output_only and leaves the
  // field's other attributes as they are.
  if (xw_get_field_def(window, field, &def) != XW_OK) return;
  def.output_only = output ? 1 : 0;
  xw_chg_field(window, field, &def);
}

// The closed-period question's procedure: the choice makes the new date enterable or not.
short closed_period_proc(short window, short message, short field, short, short, long, long) {
  if (message == XW_MSG_VALUE_CHANGING && field == kChoiceField) {
    x_value_def choice{};
    xw_get_field(window, kChoiceField, &choice);
    set_output(window, kNewDateField, choice.number != kNewDate);
  }
  return 1;
}

}  // namespace

// Both pointers may be null. Without a context the master file is 0 and no defaults are loaded;
// without gl, or with a ledger file of 0, neither ledger object is obtained. An edit_list of 0
// means there is no list to write to.
arGLAccountHelper::arGLAccountHelper(arActivityInfo* context, arGlUpdateContext* gl, short edit_list)
    : context_(context), gl_(gl), edit_list_(edit_list), master_file_(context ? context->master_file : 0) {
  if (HasLedgerFile()) {
    void* made = nullptr;
    if (ar_get_interface_object(ar_gl_fiscal_entity_object_id, ar_gl_fiscal_entity_interface_id, &made) ==
        AR_OBJECT_OK) {
      fiscal_entity_ = static_cast<glFiscalEntity*>(made);
      // An empty account is selected to begin with; NormalizeAccount and CheckGLDate select again
      // for the account in hand.
      fiscal_entity_->Select(gl_->master_file, "", 0);
    }
    if (ar_get_interface_object(ar_gl_account_builder_object_id, ar_gl_account_builder_interface_id, &made) ==
        AR_OBJECT_OK)
      account_builder_ = static_cast<glAccountBuilder*>(made);
  }
  LoadDefaultAccounts();
}

arGLAccountHelper::~arGLAccountHelper() {
  if (fiscal_entity_) fiscal_entity_->Release();
  if (account_builder_) account_builder_->Release();
}

bool arGLAccountHelper::HasLedgerFile() const { return gl_ && gl_->master_file > 0; }

void arGLAccountHelper::LoadDefaultAccounts() {
  arSettings settings(master_file_);
  // When the settings cannot be read, the prefix and the accounts stay empty, and the getters then
  // give empty text.
  if (master_file_ <= 0 || settings.AttachColumns(false) != 0) return;
  default_prefix_ = settings.SDEFPRE.Get();
  for (int index = 0; index < kDefaultAccounts; ++index)
    if (kDefaults[index].field) accounts_[index] = ar_unformatted_account((settings.*kDefaults[index].field).Get());
  // A pass of its own, so that the billing revenue account has been read wherever it stands in the
  // table. If that one is empty too, these stay empty.
  for (int index = 0; index < kDefaultAccounts; ++index)
    if (kDefaults[index].billing_fallback && accounts_[index].empty()) accounts_[index] = accounts_[kBillingRevenue];
}

void arGLAccountHelper::GetDefaultPrefix(arAccountText& out) const { put_text(out, default_prefix_); }

// The first prefix that is not empty wins, in the order a, b, c, and the default prefix comes
// last. Null counts as empty, which is how ChoosePrefix2 passes only two.
void arGLAccountHelper::ChoosePrefix3(const char* a, const char* b, const char* c, arAccountText& out) const {
  for (const char* prefix : {a, b, c})
    if (!empty_text(prefix)) return put_text(out, prefix);
  GetDefaultPrefix(out);
}

void arGLAccountHelper::ChoosePrefix2(const char* a, const char* b, arAccountText& out) const {
  ChoosePrefix3(a, b, nullptr, out);
}

void arGLAccountHelper::ApplyPrefix(const char* prefix, bool prefix_is_whole, const char* base,
                                    arAccountText& out) const {
  // gl_ is read only when there is a builder, and a builder is obtained only with a ledger file,
  // so gl_ cannot be null there.
  put_text(out, ar_compose_account(account_builder_, account_builder_ ? gl_->master_file : 0, prefix ? prefix : "",
                                   prefix_is_whole, base ? base : ""));
}

std::string ar_unformatted_account(std::string_view account) {
  std::string code(account);
  xk_unformat_field(XK_GL_ACCOUNT, XK_WHOLE, &code);
  return code;
}

// Both parts are unformatted, the prefix is cut down to its section if needed, and the ledger's
// builder or a plain join puts it in front of the base. Prefix "01" and base "400000" joined give
// "01400000". Without a prefix, or when the account format has none, the unformatted base comes
// back uncut.
std::string ar_compose_account(glAccountBuilder* builder, short gl_file, std::string_view prefix, bool prefix_is_whole,
                               std::string_view base) {
  std::string account = ar_unformatted_account(base);
  std::string head = ar_unformatted_account(prefix);
  // The caller may pass a full account as the source of the prefix; prefix_is_whole says the text
  // is the prefix alone and must not be split.
  if (!prefix_is_whole) head = section_of(XK_PREFIX, head.c_str());
  if (head.empty() || !xk_prefixed(XK_GL_ACCOUNT)) return account;
  head = head.substr(0, kPrefixLen);
  // A base longer than the format's base part must carry a prefix of its own, which is dropped.
  // With 2 prefix and 6 base positions, "02400000" becomes "400000", while "400000" fits and is
  // left alone.
  if (account.size() > base_positions()) account = section_of(XK_BASE, account.c_str());
  account = account.substr(0, kBaseLen);
  char composed[GL_TEXT_LEN] = "";
  // When the builder refuses, the parts are joined below just as they are without one.
  if (builder && builder->ApplyPrefix(gl_file, head.c_str(), account.c_str(), 1, composed)) return composed;
  return head + account;
}

void arGLAccountHelper::GetDefaultAccount(short index, const char* prefix, bool prefix_is_whole, arAccountText& out,
                                          short* kind) const {
  // Emptied before the index is checked, so an index out of range gives empty text and leaves
  // *kind as it was.
  out[0] = '\0';
  if (index < 0 || index >= kDefaultAccounts) return;
  if (kind) *kind = kDefaults[index].kind;
  const std::string& account = accounts_[index];
  // An empty default is not given a prefix: composing it would produce an account made of the
  // prefix alone.
  if (!empty_text(prefix) && !account.empty()) return ApplyPrefix(prefix, prefix_is_whole, account.c_str(), out);
  put_text(out, account);
}

void arGLAccountHelper::GetDefaultAccountWithDefaultPrefix(short index, arAccountText& out, short* kind) const {
  GetDefaultAccount(index, default_prefix_.c_str(), true, out, kind);
}

// An account that was entered goes before the default one. The index still decides the kind in
// both cases, since the kind belongs to the use and not to the account.
void arGLAccountHelper::BuildAccount(const char* prefix, bool prefix_is_whole, const char* account, short index,
                                     arAccountText& out, short* kind) const {
  if (empty_text(account)) return GetDefaultAccount(index, prefix, prefix_is_whole, out, kind);
  ApplyPrefix(prefix, prefix_is_whole, account, out);
  if (kind && index >= 0 && index < kDefaultAccounts) *kind = kDefaults[index].kind;
}

// Keeps the prefix levels the account's entity uses and fills the lower ones with zeros, so that
// accounts of one entity get the same prefix. Without a ledger or a prefixed format the account is
// left alone.
void arGLAccountHelper::NormalizeAccount(arAccountText& account) {
  if (!HasLedgerFile() || !xk_prefixed(XK_GL_ACCOUNT)) return;
  std::string prefix = section_of(XK_PREFIX, account);
  const std::string base = section_of(XK_BASE, account);
  // When Select fails, the type found for an earlier account stays in force.
  if (fiscal_entity_ && fiscal_entity_->Select(gl_->master_file, account, 0))
    prefix_format_type_ = fiscal_entity_->PrefixFormatType();
  const auto zeros = [](short section) { return std::string(static_cast<size_t>(xk_width(XK_GL_ACCOUNT, section)), '0'); };
  // With three levels of width 2, prefix "010203" becomes "010000" for type 1 and "010200" for
  // type 2, and keeps its three levels for type 3. Other types leave the prefix as it was.
  switch (prefix_format_type_) {
    case 1: prefix = section_of(1, prefix.c_str()) + zeros(2) + zeros(3); break;
    case 2: prefix = section_of(XK_PREFIX_1_2, prefix.c_str()) + zeros(3); break;
    case 3: prefix = section_of(XK_PREFIX_1_3, prefix.c_str()); break;
    default: break;
  }
  // prefix and base are copies, so writing into account does not disturb the text it is built
  // from.
  ar_format_82(account, "%s%s", prefix.c_str(), base.c_str());
}

bool arGLAccountHelper::ValidateAccount(const char* account, short required, short report) const {
  if (!HasLedgerFile()) return true;
  short status = 0;
  // Only the lowest bit of the answer decides; the status is not passed on.
  return (GL_VALID_ACCOUNT(gl_, 0, 0, account, required, report, &status) & 1) != 0;
}

// Asks the entity selected last, so the answer can depend on the account checked or normalized
// before.
bool arGLAccountHelper::FindPeriod(const x_date_type& date, x_date_type* period) {
  return fiscal_entity_ && fiscal_entity_->FindPeriod(&date, period);
}

// Answers 1 when the date may be used and 0 when not. Quiet asks and shows nothing: a date that
// would need a question is answered 0, and the caller learns the reason from GetPeriodResult.
short arGLAccountHelper::CheckGLDate(const char* account, x_date_type date, bool quiet) {
  if (empty_text(account)) return 1;
  period_kind_ = period_status_ = 0;
  period_message_.clear();
  if (!fiscal_entity_) return 1;
  // Selected before the period is looked up, because the period is sought in the entity of this
  // account.
  fiscal_entity_->Select(gl_->master_file, account, 0);
  // An empty date stands for the default date.
  const x_date_type checked = xd_empty_date(date) ? default_date_ : date;
  x_date_type period{};
  if (!fiscal_entity_->FindPeriod(&checked, &period)) {
    // The ledger takes no entries at a date it has no period for: that is no valid date.
    period_status_ = GL_STATUS_REFUSED;
    // Kept even when quiet, so that GetPeriodResult can still give the reason.
    period_message_ = message(kMsgNoPeriod, xk_format_date(checked));
    if (!quiet) wklRCString().Display(XW_MSG_WARNING, kMsgNoPeriod, xk_format_date(checked));
    return 0;
  }
  period_kind_ = fiscal_entity_->PeriodKind(&period);
  char text[GL_MESSAGE_LEN] = "";
  period_status_ = fiscal_entity_->PeriodStatus(fiscal_entity_->PeriodNumber(&period, 1, text));
  period_message_ = text;
  // A refusal ends the check before any question, since no answer of the user could change it.
  if (period_status_ == GL_STATUS_REFUSED) {
    if (!quiet) xw_wr_message(0, XW_MSG_WARNING, period_message_.c_str(), 0);
    return 0;
  }
  if (period_status_ == GL_STATUS_CLOSED && closed_warnings_) {
    // Nobody to answer: the ledger's own rule for closed periods decides.
    const bool postable = fiscal_entity_->ClosedPeriodsPostable();
    if (quiet || !AskWarning("CLOSEGL", period_message_, &closed_warnings_, postable)) return 0;
    // This branch is entered only with the warnings on, so finding them off here means the user
    // has just switched them off in this question.
    NoteWarning(account, kMsgPostedClosed, kMsgClosedDisabled, !closed_warnings_);
  }
  // Tested apart from the closed status, so a period that is both closed and future raises both
  // questions. Unlike the closed one, this question is answered no when nobody is there.
  if (period_kind_ == GL_PERIOD_FUTURE && future_warnings_) {
    if (quiet || !AskWarning("FUTGLM", message(kMsgFuturePeriod), &future_warnings_, false)) return 0;
    NoteWarning(account, kMsgPostedFuture, kMsgFutureDisabled, !future_warnings_);
  }
  return 1;
}

short arGLAccountHelper::CheckGLDateAndYear(const char* account, x_date_type date, bool quiet) {
  const short answer = CheckGLDate(account, date, quiet);
  // The year is looked at only for a date that CheckGLDate accepted. It has also selected the
  // entity whose year is asked for below.
  if (answer != 1 || empty_text(account) || !fiscal_entity_) return answer;
  const x_date_type checked = xd_empty_date(date) ? default_date_ : date;
  x_date_type first{}, last{};
  // A date after the year's last day is answered 0 but reported as future and open, so a caller
  // must read GetPeriodResult to tell it from a refusal.
  if (fiscal_entity_->LastDateOfYear(&last) && xd_compare_dates(&checked, &last) > 0) {
    period_kind_ = GL_PERIOD_FUTURE;
    period_status_ = GL_STATUS_OPEN;
    return 0;
  }
  if (fiscal_entity_->FirstDateOfYear(&first) && xd_compare_dates(&checked, &first) < 0) {
    period_kind_ = GL_PERIOD_PRESENT;
    // Before the year's first day the status depends on the ledger's rule for closed periods; the
    // answer is 0 either way.
    period_status_ = fiscal_entity_->ClosedPeriodsPostable() ? GL_STATUS_CLOSED : GL_STATUS_REFUSED;
    return 0;
  }
  return answer;
}

short arGLAccountHelper::ValidateAccountList(const std::vector<std::string>& accounts, x_date_type date, bool quiet) {
  std::vector<const std::string*> taken;
  if (xk_prefixed(XK_GL_ACCOUNT)) {
    std::set<std::string> prefixes;
    // One account stands for its prefix, so the user is not asked again for the same one: of
    // 01-4000, 01-5000 and 02-4000 the first and third are checked.
    for (const std::string& account : accounts)
      if (!account.empty() && prefixes.insert(section_of(XK_PREFIX, account.c_str())).second) taken.push_back(&account);
  } else if (!accounts.empty()) {
    // Without prefixes one account is enough to stand for the whole list.
    taken.push_back(&accounts.front());
  }
  short answer = 1;
  for (const std::string* account : taken)
    if ((answer = CheckGLDate(account->c_str(), date, quiet)) != 1) break;
  return answer;
}

void arGLAccountHelper::GetPeriodResult(short* kind, short* status, std::string* text) const {
  if (kind) *kind = period_kind_;
  if (status) *status = period_status_;
  if (text) *text = period_message_;
}

// Stands in for the user's answer: 1 when goes_on is set, otherwise 0. The log names the current
// activity's customer and invoice, if there is one.
short arGLAccountHelper::Unanswered(const char* panel, const std::string& question, bool goes_on) {
  const std::string reason = message(goes_on ? kMsgUnansweredKept : kMsgUnanswered);
  const arActivityNode* node = context_ ? context_->current : nullptr;
  x_log("AR", std::string("GLWARN/") + panel + (node ? std::string(" ") + node->ACUST + " " + node->AINV : "") +
                  ": " + reason + " " + question);
  PutEditListLine("", reason);
  // The question under it, in lines an edit list takes whole.
  constexpr size_t kWidth = 100;
  std::string_view rest = question;
  while (edit_list_ && !rest.empty()) {
    size_t n = std::min(rest.size(), kWidth);
    // Breaks at the last blank up to position 100, so a blank right after the 100th character
    // still allows a full line. A blank at position 0 is not used, as it would give an empty line,
    // and a longer word is cut at 100.
    if (n < rest.size() && rest.rfind(' ', n) != std::string_view::npos && rest.rfind(' ', n) > 0) n = rest.rfind(' ', n);
    zp_put_info(edit_list_, 1, nullptr, 0, rest.substr(0, n));
    rest.remove_prefix(n);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  return goes_on ? 1 : 0;
}

// Answers 1 to go on and 0 to stop. In the background, or when the panel cannot be shown, the
// answer is unanswered_goes_on. "Don't ask" clears *ask and also counts as yes.
short arGLAccountHelper::AskWarning(const char* panel, const std::string& text, bool* ask, bool unanswered_goes_on) {
  if (ui::InBackground()) return Unanswered(panel, text, unanswered_goes_on);
  const short window = xw_display_panel(0, "GLWARN", panel, context_ ? context_->command_id : 0, nullptr, nullptr);
  if (window == 0) return Unanswered(panel, text, unanswered_goes_on);
  x_value_def value{};
  x_set_alpha(value, text);
  xw_put_field(window, kMessageField, &value);
  xw_wr_fields(window, kMessageField, kMessageField);
  short answer = -1;
  while (answer < 0) {
    short key = 0;
    const short read = xw_rd_key(window, &key);
    // key holds a character or a button number depending on read, so c stays 0 for buttons and the
    // two cannot be confused.
    const int c = read == XW_READ_CHAR ? std::tolower(key) : 0;
    if (read == XW_READ_ESCAPE || c == 'n' || (read == XW_READ_BUTTON && key == kNoButton)) answer = 0;
    if (c == 'y' || (read == XW_READ_BUTTON && key == kYesButton)) answer = 1;
    if (c == 'd' || (read == XW_READ_BUTTON && key == kDontAskButton)) {
      *ask = false;
      answer = 1;
    }
  }
  // The window may already be gone after the last read, so it is closed only if it is still found.
  if (ui::FindWindow(window)) xw_cls_window(window);
  return answer;
}

void arGLAccountHelper::NoteWarning(const char* account, int posted_message, int disabled_message,
                                    bool just_disabled) {
  if (!edit_list_) return;
  PutEditListLine(account, message(posted_message));
  if (just_disabled) zp_put_info(edit_list_, 1, nullptr, 0, message(disabled_message));
}

void arGLAccountHelper::PutEditListLine(const char* account, const std::string& text) {
  if (!edit_list_) return;
  // The keys: the customer and the document of the current activity, then the account.
  zp_info_key keys[3]{};
  // Three keys are enough: the customer, one document number, since an activity has a single type,
  // and the account.
  short count = 0;
  auto put = [&](short term, std::string value) {
    zp_info_key& key = keys[count++];
    // Cut to leave room for the terminating zero, which the copy below takes along.
    ar_cut_text(value, sizeof key.value - 1);
    std::memcpy(key.value, value.c_str(), value.size() + 1);
    key.term = term;
    key.shown = 1;
  };
  if (const arActivityNode* node = context_ ? context_->current : nullptr) {
    put(300, node->ACUST);
    if (node->ATYPE == AR_ACTIVITY_INVOICE) put(306, node->AINV);
    if (node->ATYPE == AR_ACTIVITY_PAYMENT) put(307, node->APMT);
  }
  if (!empty_text(account)) {
    std::string shown = account;
    xk_format_field(XK_GL_ACCOUNT, XK_WHOLE, &shown);
    put(9, shown);
  }
  zp_put_info(edit_list_, 1, keys, count, text);
}

// Answers 1 to keep the date, 2 when cancelled and 3 for a new date; *accounting_date is written
// only with 3.
short arGLAccountHelper::AskClosedPeriod(x_date_type closed_date, x_date_type* accounting_date, bool closed_allowed) {
  const std::string question =
      message(closed_allowed ? kMsgClosedAllowed : kMsgClosedRefused, xk_format_date(closed_date));
  // Nobody to answer: the date stays only where the ledger takes entries in closed periods.
  const auto unanswered = [&] { return Unanswered("CLSPER", question, closed_allowed) ? kKeepDate : kCancelled; };
  if (ui::InBackground()) return unanswered();
  const short window = xw_display_panel(0, "GLWARN", "CLSPER", context_ ? context_->command_id : 0,
                                        closed_period_proc, nullptr);
  if (window == 0) return unanswered();
  x_value_def value{};
  x_set_alpha(value, question);
  xw_put_field(window, kMessageField, &value);
  // One value record carries the text, the choice and the date in turn, so it is cleared between
  // them.
  x_clear_value(value);
  value.number = closed_allowed ? kKeepDate : kNewDate;
  xw_put_field(window, kChoiceField, &value);
  x_clear_value(value);
  value.date = closed_date;
  xw_put_field(window, kClosedDateField, &value);
  // closed_period_proc acts only when the choice changes, so the starting state has to be set here
  // to match the choice put above.
  set_output(window, kNewDateField, closed_allowed);
  xw_field_def choice{};
  xw_get_field_def(window, kChoiceField, &choice);
  // Where the ledger refuses closed periods, the choice is fixed at the new date and the user can
  // only enter one or cancel.
  choice.disabled = closed_allowed ? 0 : 1;
  xw_chg_field(window, kChoiceField, &choice);
  xw_wr_panel(window);
  xw_set_active_field(window, closed_allowed ? kChoiceField : kNewDateField);

  short answer = 0;
  while (answer == 0) {
    short button = 0;
    const short read = xw_rd_panel(window, &button);
    // The window is looked for before its fields are read. Leaving the panel in any way other than
    // OK counts as cancelled.
    if (!ui::FindWindow(window) || read != XW_READ_BUTTON || button != kOkButton) {
      answer = 2;
      break;
    }
    xw_get_field(window, kChoiceField, &value);
    if (value.number == kKeepDate) {
      answer = 1;
      break;
    }
    // An empty date, or one that AR_VALIDATE_DATE turns down, leaves answer at 0, so the panel
    // stays open and is read again.
    xw_get_field(window, kNewDateField, &value);
    if (xd_empty_date(value.date)) {
      wklRCString().Display(XW_MSG_STOP, kMsgRequiredEntry);
      xw_set_active_field(window, kNewDateField);
    } else if (AR_VALIDATE_DATE(master_file_, value.date)) {
      *accounting_date = value.date;
      answer = 3;
    }
  }
  if (ui::FindWindow(window)) xw_cls_window(window);
  return answer;
}
