// The activity filter of Adjust Receivables: in the list mode "Filter activity" the main window
// lists only the items and the unapplied activity that pass it. Its window is the panel
// "ADJUST"/"FILTER"; the status and unapplied choices are kept per user between runs.
#pragma once

#include <string>

#include "platform/base/value.h"

class arItemRecords;
struct arStatusKey;
class ContractInterface;
class JcInterface;

// The status choice: which items the list leaves out.
enum : short { AR_FILTER_HIDE_PAID = 1, AR_FILTER_HIDE_UNPAID = 2, AR_FILTER_ALL_ITEMS = 3 };
// The unapplied choice: unapplied activity (items of status type 4) shown, shown when its
// activity date lies in the date range, or hidden.
enum : short { AR_FILTER_SHOW_UNAPPLIED = 1, AR_FILTER_UNAPPLIED_IN_RANGE = 2, AR_FILTER_HIDE_UNAPPLIED = 3 };

class arActivityFilter {
 public:
  enum : short {
    kInvoice = 1, kDraw = 2, kContract = 3, kJob = 4, kFromDate = 5, kToDate = 6, kStatusChoice = 7,
    kUnappliedChoice = 8,
  };
  enum : short { kCancelButton = 1, kOkButton = 3, kListButton = 5 };
  // The message the filter posts to the main window when it changed.
  static constexpr short kFilterChanged = 1003;

  // Reads the user's two choices. Without a contracts or job-cost client the fields of those
  // are hidden and nothing is looked up.
  arActivityFilter(short screen, short command_id, short activity_file, short main_window, ContractInterface* contracts,
                   JcInterface* job_cost, short job_cost_master);
  // Keeps the user's two choices.
  ~arActivityFilter();
  arActivityFilter(const arActivityFilter&) = delete;
  arActivityFilter& operator=(const arActivityFilter&) = delete;

  // Displays the filter's window for the customer; opened_by_mode_change when the user chose
  // "Filter activity" (Cancel then rebuilds the list too). False when it could not be displayed.
  bool OpenWindow(const std::string& customer, bool opened_by_mode_change);
  short Panel() const { return panel_; }
  short OnMessage(short message, short field, short type, short id);

  // Whether the status record at the activity file's position, of the item `item`, passes (an
  // inactive filter passes everything); its lines are read on in the customer's lines.
  bool MatchStatus(const arStatusKey& item, arItemRecords& lines) const;
  // Whether the activity record of an unapplied item at the activity file's position is listed.
  bool MatchUnapplied() const;
  // The record conditions of the status record that the apply window lists open items by: the
  // handle, 0 when they cannot be made.
  short BuildConditions() const;

  // The filter becomes active once accepted with a criterion and stays so from then on.
  bool Active() const { return active_; }
  // Whether the criteria accepted last hold back anything: what the filter button tells.
  bool Filters() const { return filters_; }
  short StatusChoice() const { return status_choice_; }
  short UnappliedChoice() const { return unapplied_choice_; }

 private:
  void Build();
  // The check of a field as the user leaves it; false keeps the cursor there.
  bool CheckField(short field);
  void ReadPanel();
  void ListLookup();
  void SetListButton(short field);
  void Close();
  void NotifyMainWindow();
  // A line of the item carries the job.
  bool DistributionHasJob(const arStatusKey& item, arItemRecords& lines) const;

  short screen_;
  short command_id_;
  short activity_file_;
  short main_window_;
  ContractInterface* contracts_;
  JcInterface* job_cost_;
  short job_cost_master_;
  short panel_ = 0;
  std::string customer_;
  bool opened_by_mode_change_ = false;
  bool lookups_allowed_ = true;

  std::string invoice_, draw_, contract_, job_;
  x_date_type from_{}, to_{};
  short status_choice_ = AR_FILTER_HIDE_PAID;
  short unapplied_choice_ = AR_FILTER_SHOW_UNAPPLIED;
  bool active_ = false;
  bool filters_ = false;
};

// The procedure of the panel "ADJUST"/"FILTER"; its data is the filter, which the main window owns.
short ar_filter_proc(short window, short message, short field, short type, short id, long a5, long a6);
