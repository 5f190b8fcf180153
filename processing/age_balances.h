// Age Receivable Balances: spreads each selected customer's posted open activity over the
// current period, four older periods and a future column of its customer-totals record (master
// file record type 2), keeps the customer's running average balance, writes the ageing date into
// the settings (SAGEDAT) and prints the ageing report from the design the settings name
// (SAGEDSN). The ageing of every customer and the ageing date are one data-file transaction: a
// run stopped by a corrupt record, cancelled by the user or killed leaves the totals and SAGEDAT
// as they were. A customer that cannot be aged (no totals record, its record in another user's
// hands, a corrupt totals record) is listed under "ERRORS ENCOUNTERED" and skipped. Tests kill a
// run at the points named "customer" (a customer aged) and "commit" (AR_AGE_STOP_AT).
//
// States of a run (checked in debug builds):
//   Starting  constructed; the files open, the design is checked
//   Ready     the hub runs, waiting for the user and the ageing date
//   Ageing    the print callback ages and prints
//   Ended     the working object is being freed: the task ends
// Starting -> Ready -> Ageing -> Ended; Starting | Ready -> Ended.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "platform/base/value.h"
#include "platform/print/design.h"
#include "platform/print/hub.h"

class arTask;

// The start dates of the ageing periods for an ageing date, and the period an item falls in.
class arAgePeriods {
 public:
  // The settings that make the periods: SAGEBAS (1 by the status date, else the due date),
  // SAGEDOM (1 days, 2 calendar months) and SAP1 to SAP4 (the periods' lengths in days).
  struct Rules {
    short basis = 1;
    short method = 1;
    short days[4] = {31, 61, 91, 121};
  };

  // Reads the rules from the settings of the open master file.
  arAgePeriods(short master_file, const x_date_type& ageing_date);
  arAgePeriods(const Rules& rules, const x_date_type& ageing_date);

  // The period starts p1 to p4 for the date: the date less SAP1 to SAP4 days (days), or less
  // one to four months (months).
  void SetAgeingDate(const x_date_type& ageing_date);
  // 1 after the ageing date (future), 2 the current period, 3 to 5 the older ones, 6 the oldest;
  // 0 without an ageing date or with an unknown method.
  short Bucket(const x_date_type& status_date, const x_date_type& due_date) const;

 private:
  Rules rules_;
  x_date_type date_{};
  x_date_type starts_[4]{};
};

class arAgeBalances {
 public:
  enum class Stage { Starting, Ready, Ageing, Ended };
  // Error codes of a run; the report lists each under "ERRORS ENCOUNTERED".
  enum Error : short {
    kNoError = 0,
    kRequired = 2,          // no ageing date (10350, on the panel)
    kDesignRefused = 3,     // the platform refused the design
    kNotDriving = 4,        // the customer record does not drive the design (10351)
    kSortOrder = 5,         // the design is not in customer order (10351)
    kCustomerCorrupt = 6,   // 10352, stops
    kStatusCorrupt = 7,     // 10353, stops
    kActivityCorrupt = 8,   // 10359, stops
    kNotPosted = 9,         // 10354: no totals record
    kInUse = 10,            // 10355: another user holds the totals record
    kTotalsCorrupt = 11,    // 10356
    kMasterCorrupt = 12,    // 10357, stops
    kSettingsInUse = 13,    // 10358
  };

  // Starts the task.
  explicit arAgeBalances(arTask& task);
  arAgeBalances(const arAgeBalances&) = delete;
  arAgeBalances& operator=(const arAgeBalances&) = delete;
  // Closes the files and the design and ends the task: 0 when ok, 2 when the user cancelled at
  // the posting question, else 3.
  ~arAgeBalances();

  // The start steps: the saved ageing date of a run without windows, the files and settings, the
  // posting question, the design and its check. False at the first failure.
  bool Start();
  void RunHub();
  // The hub's callbacks.
  short Dialog(short window, short step);
  short Print(xh_print_def* print);
  void End(short hub_result);
  void Free();

  // Ages every customer of the ranges (all when 0) that meets the conditions (all when 0) and
  // writes the ageing date into the settings, in one data-file transaction; the errors go to the
  // printer. False when the run stopped (nothing written).
  bool AgeCustomers(short ranges, short conditions, short printer);

  void SetAgeingDate(const x_date_type& date) { ageing_date_ = date; }
  const x_date_type& AgeingDate() const { return ageing_date_; }
  bool Ok() const { return ok_; }
  Stage CurrentStage() const { return stage_; }
  const char* DesignName() const { return design_name_; }

 private:
  void SetStage(Stage stage);
  bool ValidateDesign();
  // Ages one customer (its record in the master file's buffer); sets error_ when it cannot.
  void AgeCustomer(const std::string& customer, const arAgePeriods& periods);
  bool WriteAgeingDate();
  // Prints the line of error_ (the heading before the first) and clears it.
  void ReportError(short printer, const std::string& customer = "");
  short Field(short file, short record_type, const char* name);

  arTask& task_;
  Stage stage_ = Stage::Starting;
  x_date_type ageing_date_{};
  short method_ = 1;
  char design_name_[TR_NAME_LEN + 1]{};
  short design_ = 0;
  tr_design_def design_def_{};
  bool control_mark_ = false;
  bool first_error_ = true;
  short error_ = kNoError;
  bool cancelled_ = false;
  bool ok_ = true;
  short master_file_ = 0;
  short activity_file_ = 0;
  std::map<std::tuple<short, short, std::string>, short> fields_;
};

short ar_age_dialog(void* ageing, short window, short step);
short ar_age_print(void* ageing, xh_print_def* print);
void ar_age_done(void* ageing, short hub_result);

// The hub panel's field of the ageing date (panels "AGE"/"HUB" and "AGE"/"HUBMSG").
inline constexpr short AR_AGE_FIELD_DATE = 5;
