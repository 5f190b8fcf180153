// The general-ledger accounts and posting-period checks of an entry or batch task: the default
// accounts and prefix of the AR settings, accounts composed of a prefix and a base account,
// accounts brought to the ledger's prefix format, their validation by the general ledger, and
// the check that an accounting date falls in a period the ledger takes, with its warnings,
// questions and edit-list lines. Without the general ledger's interface, file or objects every
// account and date is acceptable and accounts are composed by joining their parts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/binding.h"
#include "suite/interfaces/gl_types.h"

// Texts of accounts and prefixes the helper writes: 82 bytes.
using arAccountText = char[82];

// An account composed of a prefix and a base account, unformatted (accounts are kept in one form,
// whether typed, defaulted or imported). A prefix that is not whole is first cut to its prefix
// part. The base account is a base part alone ("4000" under "99-9999") or a whole account whose
// base part is taken ("01-4000"). The account builder of the general ledger composes when there is
// one; without one, or when it cannot place the parts in their sections (a prefix shorter or
// longer than the prefix part), the parts are joined, an account the ledger will not know. An
// empty prefix, or an account format without a prefix part, leaves the base account as it is.
// An account as it is stored: without the separators of the account format ("4000-00" is
// "400000").
std::string ar_unformatted_account(std::string_view account);
std::string ar_compose_account(glAccountBuilder* builder, short gl_file, std::string_view prefix, bool prefix_is_whole,
                               std::string_view base);

class arGLAccountHelper {
 public:
  static constexpr int kDefaultAccounts = 30;

  // context: the task's activity context (its master file and current activity); gl: the task's
  // general-ledger update context, null when the interface is off; edit_list: the handle of the
  // task's print file 202, 0 when the task has none.
  arGLAccountHelper(arActivityInfo* context, arGlUpdateContext* gl, short edit_list);
  ~arGLAccountHelper();
  arGLAccountHelper(const arGLAccountHelper&) = delete;
  arGLAccountHelper& operator=(const arGLAccountHelper&) = delete;
  // The task's print file 202 once it is open.
  void SetEditList(short edit_list) { edit_list_ = edit_list; }

  void GetDefaultPrefix(arAccountText& out) const;
  // The first prefix given that is not empty, else the default prefix.
  void ChoosePrefix3(const char* a, const char* b, const char* c, arAccountText& out) const;
  void ChoosePrefix2(const char* a, const char* b, arAccountText& out) const;
  // The base account with the prefix put in front (ar_compose_account).
  void ApplyPrefix(const char* prefix, bool prefix_is_whole, const char* base, arAccountText& out) const;
  // The default account of an index (0 to 29), with the prefix applied when both are not empty;
  // *kind (when given) the account kinds the index takes.
  void GetDefaultAccount(short index, const char* prefix, bool prefix_is_whole, arAccountText& out, short* kind) const;
  void GetDefaultAccountWithDefaultPrefix(short index, arAccountText& out, short* kind) const;
  // The account given with the prefix applied, or the default account of the index.
  void BuildAccount(const char* prefix, bool prefix_is_whole, const char* account, short index, arAccountText& out,
                    short* kind) const;
  // The account with its prefix brought to the fiscal entity's prefix format.
  void NormalizeAccount(arAccountText& account);
  // Bit 0 of the general ledger's validation; true without a general-ledger file.
  bool ValidateAccount(const char* account, short required, short report) const;

  // The date the period checks take for an empty date.
  void SetDefaultDate(const x_date_type& date) { default_date_ = date; }
  // 1 when entries of the account may be posted at the date (after the user's answer to a
  // warning, unless quiet), 0 when not; GetPeriodResult tells why.
  short CheckGLDate(const char* account, x_date_type date, bool quiet);
  // CheckGLDate, and the date within the current fiscal year.
  short CheckGLDateAndYear(const char* account, x_date_type date, bool quiet);
  // CheckGLDate for one account of each prefix of the list (the first only when the account
  // format has no prefix), until one refuses.
  short ValidateAccountList(const std::vector<std::string>& accounts, x_date_type date, bool quiet);
  void GetPeriodResult(short* kind, short* status, std::string* message) const;
  // The ledger's fiscal periods: whether they are known, and the period holding a date (named by
  // its last date), false when no period holds it or none are known.
  bool HasPeriods() const { return fiscal_entity_ != nullptr; }
  bool FindPeriod(const x_date_type& date, x_date_type* period);

  // The closed-period question "GLWARN"/"CLSPER": 1 keep the date, 2 cancelled, 3 the date was
  // changed (into *accounting_date). When nobody can answer (a run without windows, the panel
  // missing) the date is kept only when closed periods are allowed, else the question counts as
  // cancelled; the reason goes to the log and the edit list.
  short AskClosedPeriod(x_date_type closed_date, x_date_type* accounting_date, bool closed_allowed);
  // A warning panel of "GLWARN" with text: 1 go on, 0 stop. "Don't ask again" goes on and clears
  // *ask, so that later checks of that kind neither warn nor refuse. When nobody can answer, the
  // answer is unanswered_goes_on (the ledger's own rule for the period), with the reason in the
  // log and the edit list.
  short AskWarning(const char* panel, const std::string& text, bool* ask, bool unanswered_goes_on);

 private:
  bool HasLedgerFile() const;
  void LoadDefaultAccounts();
  // One edit-list line keyed by the current activity's customer and document and the account
  // (left out when empty).
  void PutEditListLine(const char* account, const std::string& text);
  // A question nobody could answer: logged and noted on the edit list; answers 1 to go on.
  short Unanswered(const char* panel, const std::string& question, bool goes_on);
  // The edit-list lines after a warning the user went on from.
  void NoteWarning(const char* account, int posted_message, int disabled_message, bool just_disabled);

  arActivityInfo* context_;
  arGlUpdateContext* gl_;
  short edit_list_;
  short master_file_ = 0;
  std::string accounts_[kDefaultAccounts];
  std::string default_prefix_;
  x_date_type default_date_{};
  bool closed_warnings_ = true;
  bool future_warnings_ = true;
  glFiscalEntity* fiscal_entity_ = nullptr;
  glAccountBuilder* account_builder_ = nullptr;
  short prefix_format_type_ = 0;  // of the last account the fiscal entity knew
  short period_kind_ = 0;
  short period_status_ = 0;
  std::string period_message_;
};
