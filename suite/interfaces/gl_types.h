// The general ledger (module code "GL", library name "GLCOMMON").
//
// This header holds what callers of the general ledger share with it: account kinds, answers and
// the interfaces of the objects of "GLCOMMON". The exports are typed in gl_exports.h.
#pragma once

#include "platform/base/value.h"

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
  // 16: the account of a prefix and a base part (or a whole account, whose base part is taken),
  // unformatted, into out (GL_TEXT_LEN). A prefix that is not whole is cut to its prefix part
  // first; an empty prefix gives the base as it is. False (out empty) when the parts are longer
  // than the account format's.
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

