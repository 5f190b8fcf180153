// The main window of Adjust Receivables, the panel "ADJUST"/"MAIN": a customer's invoices or
// activity as a list under column headings, and the actions on the selected row. Every action
// checks the row, locks its activity and status records, loads the activity into the session's
// context and opens the window that does the work; the records stay locked until that window
// closes (the main window is activated again) or the action is refused.
//
// States of the selected row's records (checked in debug builds):
//   Free     nothing of the window is locked
//   Locked   the row's activity record and its status record are locked, the activity loaded
// Free   -> Locked   an action loaded the row
// Locked -> Free     the action was refused, or its window closed (activation, message 1001)
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "adjustments/adjust_rows.h"

class arActivityFilter;
class arItemRecords;
class arApplyCredit;
class arAdjustSession;
class qvioAttachments;

// What the list shows (the mode combo's entries in order).
enum : short {
  AR_ADJUST_UNPAID_INVOICES = 1,
  AR_ADJUST_ALL_INVOICES = 2,
  AR_ADJUST_UNPAID_ACTIVITY = 3,
  AR_ADJUST_ALL_ACTIVITY = 4,
  AR_ADJUST_FILTER_ACTIVITY = 5,
};

class arAdjustMainWindow {
 public:
  enum : short {
    kCustomer = 1, kPhone = 2, kName = 3, kContact = 4, kContract = 5, kJob = 6, kCustomerStatus = 7,
    kDate = 8, kMode = 9, kFinanceCharge = 10, kList = 11,
  };
  enum : short {
    kFinishButton = 3, kCloseButton = 4, kListButton = 5, kFilterButton = 6, kAttachButton = 10,
    kAdjustButton = 11, kEditButton = 12, kApplyButton = 13, kVoidButton = 14, kChangeCustomerButton = 15,
  };
  // The actions on a row, by their buttons.
  enum class Action : short { Adjust = 11, Edit = 12, Apply = 13, Void = 14, ChangeCustomer = 15 };
  enum class RowLock { Free, Locked };

  // The row limit of the list.
  static constexpr short kMaxRows = 9999;

  // Stores the session; the list shows unpaid invoices and the fields are empty.
  explicit arAdjustMainWindow(arAdjustSession& session);
  ~arAdjustMainWindow();
  arAdjustMainWindow(const arAdjustMainWindow&) = delete;
  arAdjustMainWindow& operator=(const arAdjustMainWindow&) = delete;

  // Displays the panel; the object then belongs to the panel, which deletes it when destroyed.
  // False when the panel could not be displayed: the caller still owns the object.
  bool Open();
  short Panel() const { return panel_; }
  short OnMessage(short message, short field, short type, short id, long a5, long a6);

  // ---- the customer and the list -----------------------------------------------------------
  // Validates the customer field and shows the customer; true when valid. A valid customer's
  // list is rebuilt.
  bool EnterCustomer();
  // The customer picked from the customer list (button 5).
  void ListCustomers();
  // The mode combo changed.
  void ChangeMode(short mode);
  // Opens the activity filter's window, made on first use; by_mode_change when the user chose
  // "Filter activity".
  void OpenFilter(bool by_mode_change);
  // The filter was accepted or cancelled (message 1003): its button and the list follow it.
  void FilterChanged();
  arActivityFilter* Filter() const { return filter_.get(); }
  // Rebuilds the list of the customer in the current mode; keep_position keeps the selected line.
  void BuildList(bool keep_position);
  short Mode() const { return mode_; }
  const std::string& Customer() const { return customer_; }
  short RowCount() const { return row_count_; }
  // The selected row (null when the list is empty) and its line text.
  const arAdjustRow* SelectedRow() const;
  std::string LineText(short line) const;
  // Selects a line and shows its information.
  void SelectLine(short line);
  // Shows the contract, job and finance charge of the selected row and makes its attachments.
  void ShowRowInfo();
  // Sets the buttons by the selected row.
  void UpdateButtons();
  bool EntriesMade() const { return entries_made_; }
  qvioAttachments* CustomerAttachments() const { return customer_attachments_.get(); }

  // ---- the actions ---------------------------------------------------------------------------
  // Whether the selected payment, or the payment of a row, was adjusted after it (its activity
  // record is read).
  bool PaymentAdjusted();
  bool PaymentAdjusted(const arAdjustRow& row);
  // The checks before an action; false when refused (the user was told).
  bool CheckAction(Action action);
  // Locks the selected row's records and loads its activity into the context; false when the
  // row could not be loaded (the user was told, nothing stays locked).
  bool LoadRow();
  // Runs an action on the selected row: check, load, then its window.
  void RunAction(Action action);
  RowLock RowState() const { return row_lock_; }
  // Unlocks the row's records when an action left them locked.
  void ReleaseRow();
  // Attach: the attachments of the customer and the row.
  void Attach();

 private:
  void Build();
  void DrawHeadings();
  void DrawButtons();
  void ClearList();
  void ClearCustomer();
  // The row of the item in the status buffer, its key and status read.
  void AddInvoiceRow(const arStatusKey& key, short status);
  // The rows of the item's activity, read on in the customer's activity.
  void AddActivityRows(arItemRecords& activity, const arStatusKey& key);
  void AddLine(const std::string& text, std::unique_ptr<arAdjustRow> row, bool first, short colour);
  // A field of the status or activity record in the buffer, by name (a literal).
  x_value_def Field(short record_type, const char* name);
  // A date as the list shows it.
  const std::string& DateText(const x_date_type& date);
  // A row type's text abbreviated as the list shows it: `text` makes it from the key the first
  // time the key is asked for.
  const std::string& TypeText(const std::string& key, const std::function<std::string(const std::string&)>& text);
  void ShowEmptyList();
  void SetRowLock(RowLock state);
  // The row's status (invoice lists) or activity (activity lists) record read into its buffer.
  short ReadRowRecord(short lock);
  bool Refuse();
  void VoidAction();
  void Close();
  void ActionStored();
  void ShowAttachmentsIcon();

  arAdjustSession& session_;
  short panel_ = 0;
  bool entries_made_ = false;
  std::string customer_;
  std::unique_ptr<qvioAttachments> customer_attachments_;
  std::unique_ptr<qvioAttachments> row_attachments_;
  short mode_ = AR_ADJUST_UNPAID_INVOICES;
  short row_count_ = 0;
  bool apply_label_ = true;
  bool finance_charges_ = false;
  short icon_ = 0;
  RowLock row_lock_ = RowLock::Free;
  arAdjustRow locked_row_{};
  std::vector<std::unique_ptr<arAdjustRow>> rows_;
  // Made once a list: the field numbers of the status and activity records by name (literals),
  // the texts of the dates and of the row types shown.
  std::unordered_map<const char*, short> status_fields_, activity_fields_;
  std::unordered_map<int, std::string> date_texts_;
  std::unordered_map<std::string, std::string> type_texts_;
  std::unique_ptr<arActivityFilter> filter_;
  // The credit being applied while the selection window is open.
  std::unique_ptr<arApplyCredit> apply_;
};

// Opens the edit window of the loaded activity (an invoice or a payment): its lines are freed
// first, the window loads them again. False when the window could not be opened.
bool ar_open_edit_window(arAdjustSession& session);

// The procedure of the panel "ADJUST"/"MAIN"; its data is the window object.
short ar_adjust_main_proc(short window, short message, short field, short type, short id, long a5, long a6);
