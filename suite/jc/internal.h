// Inner working of job cost, shared by its source files. Not for callers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "suite/jc/jc.h"
#include "suite/support/support.h"

namespace jc {

inline constexpr std::string_view kModule = "JC";
inline constexpr sib::MasterFile kMasterFile{"JCM", "MASTER.JCM", "jc_master"};

inline constexpr short kRunHeader = 1;
inline constexpr short kControlHeader = 2;
inline constexpr short kJobRecord = 1;
inline constexpr short kExtraRecord = 2;
inline constexpr short kPhaseRecord = 3;
inline constexpr short kCategoryRecord = 4;
inline constexpr short kEntryRecord = 5;
inline constexpr short kRunRecord = 6;
inline constexpr short kEntriesOfRunKey = 1;

// Statuses of jobs, extras and cost codes.
inline constexpr short kActive = 1, kInactive = 2, kClosed = 3;

// Messages of the "JC" string table.
enum : int {
  kMsgJobNotFound = 101,
  kMsgJobInactive = 102,
  kMsgJobClosed = 103,
  kMsgExtraNotFound = 104,
  kMsgExtraInactive = 105,
  kMsgExtrasNotTracked = 106,
  kMsgPhaseNotFound = 107,
  kMsgPhaseInactive = 108,
  kMsgPhaseWrongLevel = 109,
  kMsgCategoryNotFound = 110,
  kMsgCategoriesNotUsed = 111,
  kMsgJobDescriptionMissing = 120,
  kMsgExtraDescriptionMissing = 121,
  kMsgPhaseDescriptionMissing = 122,
  kMsgCategoryDescriptionMissing = 123,
  kMsgNotOpen = 130,
  kMsgInUse = 131,
  kMsgEntryCode = 132,
  kMsgBadAmount = 133,
  kMsgNotStarted = 134,
};

bool is_job_cost(short file);

// Codes as stored: unformatted by their format (job 16, cost code 18; extras and categories
// trimmed); nullopt when a code does not fit its format.
std::optional<std::string> code_key(short format, std::string_view typed);

// Finds the record of a code in the buffer of its record type; false when not on file.
bool find_job(sib::Record& job, std::string_view typed);
bool find_extra(sib::Record& extra, std::string_view job, std::string_view typed);
bool find_phase(sib::Record& phase, std::string_view job, std::string_view extra, std::string_view typed);
bool find_category(sib::Record& category, std::string_view job, std::string_view extra, std::string_view phase,
                   std::string_view typed);

// The control header's switches.
bool extras_tracked(short file);
bool categories_used(short file);

// Checks a job as JC_VALID_JOB does; the job's record stays in the buffer when found. *error
// gets the message of a refusal (shown when report is set).
short check_job(short file, std::string_view typed, bool report, std::string* spelling, std::string* error);


}  // namespace jc
