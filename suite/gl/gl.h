// The general ledger (module code "GL", library name "GLCOMMON"): a chart of accounts, the
// account format's prefix and base sections, a fiscal calendar, journals, and journal entries
// posted from the other modules. Its data is the general-ledger master file (file-control code
// "GLM") in the company database.
//
// Callers bind the exports by name (zd_function_address; bind with decltype(&NAME)) and make
// the objects of "GLCOMMON" through its factories. Accounts are stored unformatted; every export
// takes an account as typed (formatted or not) and compares it unformatted.
#pragma once

#include "platform/base/value.h"
#include "platform/modules/objects.h"
#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/posting.h"

// Account kinds (AKIND). Callers pass masks of them (4 | 64 = 68); a mask of 0 takes any kind.
inline constexpr short GL_KIND_BALANCE_SHEET = 4;
inline constexpr short GL_KIND_COST = 8;
inline constexpr short GL_KIND_RECEIVABLE = 32;
inline constexpr short GL_KIND_REVENUE = 64;
inline constexpr short GL_KIND_CASH = 128;
inline constexpr short GL_KIND_INTERCOMPANY = 256;

// Validation flags of GL_VALID_ACCOUNT and GL_VALID_SECTION.
inline constexpr short GL_VALID = 0x1;
inline constexpr short GL_EMPTY = 0x4;       // nothing given, and nothing required
inline constexpr short GL_FOUND = 0x8;
inline constexpr short GL_NOT_FOUND = 0x10;
inline constexpr short GL_WRONG_KIND = 0x20;  // found, but of a kind the mask does not take
inline constexpr short GL_INACTIVE = 0x400;   // found, but inactive
// GL_VALID_JOURNAL: set when the journal is not valid.
inline constexpr short GL_JOURNAL_INVALID = 0x2;

// Period kinds and statuses the fiscal entity answers.
inline constexpr short GL_PERIOD_PRESENT = 1;   // a period of the calendar that is not a future one
inline constexpr short GL_PERIOD_FUTURE = 3;
inline constexpr short GL_STATUS_OPEN = 1;
inline constexpr short GL_STATUS_CLOSED = 3;     // closed; entries may still be posted to it
inline constexpr short GL_STATUS_REFUSED = 4;    // entries cannot be posted to it; the message says why

// Texts the exports and objects write: 82 bytes (81 characters and the terminating zero) for
// accounts and prefixes, GL_MESSAGE_LEN for messages.
inline constexpr int GL_TEXT_LEN = 82;
inline constexpr int GL_MESSAGE_LEN = 256;

// The fiscal entity, interface ("GL", 2): the calendar as seen by the selected account.
class glFiscalEntity {
 public:
  // 0: works on the file from now on; true when the account is in its chart.
  virtual bool Select(short file, const char* account, short reserved) = 0;
  // 1
  virtual void Release() = 0;
  // 2: the period of a date, named by its last date; false when no period holds the date.
  virtual bool FindPeriod(const x_date_type* date, x_date_type* period) = 0;
  // 3 to 7: not used by callers; kept so that the operations below stay in their slots.
  virtual void Slot3() {}
  virtual void Slot4() {}
  virtual void Slot5() {}
  virtual void Slot6() {}
  virtual void Slot7() {}
  // 8: GL_PERIOD_FUTURE for a future period, else GL_PERIOD_PRESENT.
  virtual short PeriodKind(const x_date_type* period) = 0;
  // 9: the period's number (its place in the calendar, from 1; 0 for no period); with
  // with_message, the text that explains its status into message (GL_MESSAGE_LEN, "" when open).
  virtual short PeriodNumber(const x_date_type* period, short with_message, char* message) = 0;
  // 10 to 12: not used by callers.
  virtual void Slot10() {}
  virtual void Slot11() {}
  virtual void Slot12() {}
  // 13: how many prefix sections name the entity: 1, 2 or 3 (0 before a file was selected).
  virtual short PrefixFormatType() = 0;
  // 14: GL_STATUS_OPEN, GL_STATUS_CLOSED or GL_STATUS_REFUSED (also for an unknown number).
  virtual short PeriodStatus(short period_number) = 0;
  // 15 to 17: not used by callers.
  virtual void Slot15() {}
  virtual void Slot16() {}
  virtual void Slot17() {}
  // 18: whether entries may be posted to closed periods.
  virtual bool ClosedPeriodsPostable() = 0;
  // 19 to 22: not used by callers.
  virtual void Slot19() {}
  virtual void Slot20() {}
  virtual void Slot21() {}
  virtual void Slot22() {}
  // 23, 24: the first and last date of the current fiscal year; false when it has no periods.
  virtual bool FirstDateOfYear(x_date_type* date) = 0;
  virtual bool LastDateOfYear(x_date_type* date) = 0;

 protected:
  ~glFiscalEntity() = default;
};

// The account builder, interface ("GL", 4): accounts made of prefix and base parts.
class glAccountBuilder {
 public:
  // 0, 2, 3: the first, second and third prefix section of an account into out (GL_TEXT_LEN).
  virtual void FirstPrefixSection(const char* account, char* out) = 0;
  // 1
  virtual void Release() = 0;
  virtual void SecondPrefixSection(const char* account, char* out) = 0;
  virtual void ThirdPrefixSection(const char* account, char* out) = 0;
  // 4: a prefix made of its sections.
  virtual void JoinPrefix(const char* first, const char* second, const char* third, char* out) = 0;
  // 5 to 15: not used by callers.
  virtual void Slot5() {}
  virtual void Slot6() {}
  virtual void Slot7() {}
  virtual void Slot8() {}
  virtual void Slot9() {}
  virtual void Slot10() {}
  virtual void Slot11() {}
  virtual void Slot12() {}
  virtual void Slot13() {}
  virtual void Slot14() {}
  virtual void Slot15() {}
  // 16: the account of a prefix and the base part of an account, unformatted, into out
  // (GL_TEXT_LEN). A prefix that is not whole is cut to its prefix part first. False (out
  // empty) when the parts are longer than the account format's.
  virtual bool ApplyPrefix(short file, const char* prefix, const char* base, short prefix_is_whole, char* out) = 0;

 protected:
  ~glAccountBuilder() = default;
};

// The account lister, interface ("GL", 15).
class glAccountLister {
 public:
  // 0: as GL_LIST_ACCOUNTS; `which` is the caller's (which of its account fields is listed).
  virtual short List(short command_id, short file, x_value_def* value, short field, short kinds, short which) = 0;
  // 1
  virtual void Release() = 0;

 protected:
  ~glAccountLister() = default;
};

extern "C" {

// Opens the master file: 0 (request->file set), 3 when the company has no general ledger. With
// create 1 an absent file is made (the ledger's set-up).
short GL_OPEN_MASTER_FILE(arFileOpenRequest* request, short create, short reserved);
// The field number of the position-th field of header (kind 1) or record type (kind 2) n.
short GLM_NUM(short file, short kind, short n, short position);

// Accounts. The list opens at the account in *value and shows the active accounts of the kinds
// (0: all); a choice goes into *value (unformatted) and, formatted, into field `field` of the
// active window; 1 when chosen. The validation takes the account from the panel's field, or
// with panel 0 from account, and the kind mask from context->account_kind; *status gets the
// data-file status of the look-up. report 1 shows what is wrong.
short GL_LIST_ACCOUNTS(short command_id, short file, x_value_def* value, short field, short kinds, short reserved);
short GL_VALID_ACCOUNT(arGlUpdateContext* context, short panel, short field, const char* account, short required,
                       short report, short* status);

// Journals (a number in the panel's field; 0 is no journal and valid).
short GL_LIST_JOURNALS(short command_id, short file, x_value_def* value, short reserved, short field);
short GL_VALID_JOURNAL(arGlUpdateContext* context, short panel, short field, short report);

// Sections: kind 6 a whole prefix part, 1, 9, 10 the prefixes of one, two and three sections,
// 7 a base account. Validation answers GL_VALID | GL_FOUND (9), GL_VALID | GL_EMPTY (5) when
// nothing is given and nothing required, GL_NOT_FOUND, or 0 when a required value is missing.
short GL_LIST_SECTIONS(short command_id, short file, short kind, x_value_def* value, short field, short reserved);
short GL_VALID_SECTION(arGlUpdateContext* context, short kind, short panel, short field, const char* text,
                       short required, short* status);

// Updates. Init: 1 ready (context->ready set when entries are to be created), 2 the ledger
// cannot take entries now (the reason was shown), 4 the context is unusable. Entries arrive
// through GL_POST_AR_ENTRIES inside the poster's transaction; Update records the run (1);
// Term ends it.
short GL_INIT_UPDATE(arGlUpdateContext* context);
short GL_UPDATE(arGlUpdateContext* context);
void GL_TERM_UPDATE(arGlUpdateContext* context);
// The private posting interface of the AR common library (posting.h): 0 written; otherwise a
// data-file status and nothing is written (an entry that does not balance, an unknown or
// inactive account, a date in no period or in a closed period the ledger does not take).
short GL_POST_AR_ENTRIES(arGlUpdateContext* context, const arGlEntry* entries, int count);

// The factories of "GLCOMMON": a new object, released by the caller.
qvpoObject* _gl_new_fiscal_entity();
qvpoObject* _gl_new_account_builder();
qvpoObject* _gl_new_account_lister();

}  // extern "C"
