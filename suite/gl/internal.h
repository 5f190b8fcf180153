// Inner working of the general ledger, shared by its source files. Not for callers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/value.h"
#include "suite/gl/gl.h"
#include "suite/support/support.h"

namespace gl {

inline constexpr std::string_view kModule = "GL";
inline constexpr sib::MasterFile kMasterFile{"GLM", "MASTER.GLM", "gl_master"};

// Headers and record types of the master file.
inline constexpr short kRunHeader = 1;
inline constexpr short kLedgerHeader = 2;
inline constexpr short kAccountRecord = 1;
inline constexpr short kJournalRecord = 2;
inline constexpr short kBaseRecord = 6;
inline constexpr short kPeriodRecord = 7;
inline constexpr short kEntryRecord = AR_GL_ENTRY_RECORD;
inline constexpr short kLineRecord = AR_GL_ENTRY_LINE_RECORD;
inline constexpr short kRunRecord = 10;
inline constexpr short kEntriesOfRunKey = 1;

// Messages of the "GL" string table.
enum : int {
  kMsgAccountNotFound = 101,
  kMsgAccountInactive = 102,
  kMsgAccountWrongKind = 103,
  kMsgAccountRequired = 104,
  kMsgJournalNotFound = 105,
  kMsgSectionNotFound = 106,
  kMsgNotSetUp = 110,
  kMsgInUse = 111,
  kMsgNotOpen = 112,
  kMsgUnbalanced = 113,
  kMsgEntryAccount = 114,
  kMsgNoPeriod = 115,
  kMsgClosedPeriod = 116,
  kMsgBadAmount = 117,
  kMsgNotStarted = 118,
  kMsgTooManyLines = 119,
  kMsgPeriodClosed = 120,
  kMsgPeriodRefused = 121,
  kMsgPeriodFuture = 122,
};

// Period statuses (FSTATUS).
inline constexpr short kOpen = 1, kClosed = 2, kFuture = 3;

// True when file is an open general-ledger master file.
bool is_ledger(short file);

// The stored form of an account as typed: unformatted; nullopt when it does not fit the account
// format (too long, a letter where a digit belongs).
std::optional<std::string> account_key(std::string_view typed);

struct Account {
  std::string code;  // stored form
  std::string title;
  short kind = 0;
  bool active = false;
};
// The chart's account of a typed account; nullopt when it is not in the chart.
std::optional<Account> find_account(short file, std::string_view typed);

// The ledger's settings (header 2).
struct Ledger {
  short current_year = 0;
  bool closed_postable = false;
  short prefix_type = 0;
};
Ledger ledger_of(short file);

struct Period {
  short year = 0;
  short number = 0;
  x_date_type start{};
  x_date_type end{};
  short status = kOpen;
};
// Every period of the calendar, in order of year and period.
std::vector<Period> calendar(short file);
// The period holding a date; nullopt when none does.
std::optional<Period> period_of(const std::vector<Period>& periods, const x_date_type& date);
// Whether entries may be written into a period.
bool postable(const Period& period, const Ledger& ledger);

// The records of the prefixes or base accounts a section kind names (6 a whole prefix part,
// 1, 9, 10 the prefixes of one, two, three sections, 7 base accounts); nullopt for another
// kind, or for kind 6 when the account format has no prefix.
struct SectionRecord {
  short type;
  const char* code;
  const char* title;
};
std::optional<SectionRecord> section_record(short kind);


}  // namespace gl
