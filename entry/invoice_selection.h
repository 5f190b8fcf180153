// The open-item selection window: the user chooses which open items of a customer (or of the
// customers a Find condition picks) a received payment pays and how much of each, and may write
// an invoice off. On OK every checked item becomes a payment application (an activity node of
// payment type 2 with its distribution lines, the amount spread over what is open of them) after
// the last node of the caller's current list. The window is modeless: it tells the caller's window
// its end with AR_MSG_SELECTION_ENDED (1002), whose first argument is the result, and frees itself.
//
// Panels of library "EP" ("ADJUST" in mode 3): SELECT the window; SELAMT the amount of one item
// (a modal read); SELWAMT the write-off amounts (a modal read); SELSTAT the progress of a Find
// scan, which runs in posted steps (1001).
//
// States of the window (arInvoiceSelection::state_):
//   listing   the list is shown; the user checks items, changes amounts, applies, writes off
//   scanning  SELSTAT is open and a Find scan steps through the status records
//   closing   the window is being closed; the object is freed when it is destroyed (102)
// listing -> scanning when Find's conditions are accepted (205); scanning -> listing when the
// scan ends or is stopped (a button or closing SELSTAT, Escape). A close of the window (Cancel,
// its close box) while scanning stops the scan first: scanning -> listing -> closing, the window
// going only after the scan's last step. listing -> closing on OK, Cancel or close.
#pragma once

#include <string>
#include <vector>

#include "entry/write_off.h"

class ContractInterface;

// Modes of the window.
enum : short {
  AR_SELECT_FOR_NEW_PAYMENT = 1,    // the deposit-item grid: Write Off, button 11
  AR_SELECT_FROM_PAYMENT_GRID = 2,  // no automatic amounts; button 11
  AR_SELECT_FOR_ADJUSTMENT = 3,     // Adjust Receivables (library "ADJUST"): the scan keeps to the customer
};

// The message that reports the end to the caller's window, and its results (first argument).
inline constexpr short AR_MSG_SELECTION_ENDED = 1002;
enum : short {
  AR_SELECTION_CANCELLED = 0,
  AR_SELECTION_MONEY_LEFT = 1,  // also after button 11
  AR_SELECTION_FROM_GRID = 2,   // mode 2 accepted
  AR_SELECTION_APPLIED = 3,     // the whole amount applied
};

// What the caller opens the window with.
struct arSelectionRequest {
  short caller_window = 0;  // gets AR_MSG_SELECTION_ENDED
  short screen = 0;         // the screen file of the panels (0: the screen folders)
  short mode = AR_SELECT_FOR_NEW_PAYMENT;
  std::string customer;         // may be empty in modes 1 and 2
  double amount = 0;            // to apply, whole cents
  x_date_type date{};           // of the write-offs; today when not a valid date
  bool credit_account = false;  // the payment applied in mode 3 is of adjustment type 7
  bool automatic = false;       // SAPPCAS: amounts are applied as the items are listed
  short list_order = 1;         // SCASORD: 1 invoice before draw
  short conditions = 0;         // a condition set the list keeps to (0 none); the window ends it
};

class arInvoiceSelection {
 public:
  // Opens the window on the caller's context (its current list receives the applications; its
  // files are read). gl, jc and contracts may be null: null gl means the general-ledger interface
  // is not active. Answers the SELECT window, or 0 when the panel cannot be opened (nothing is
  // left behind then).
  static short Open(const arSelectionRequest& request, arActivityInfo* context, arGlUpdateContext* gl,
                    arJcUpdateContext* jc, ContractInterface* contracts);

  arInvoiceSelection(const arInvoiceSelection&) = delete;
  arInvoiceSelection& operator=(const arInvoiceSelection&) = delete;

 private:
  enum class State { Listing, Scanning, Closing };
  // One listed open item.
  struct Item {
    arStatusKey key{};
    std::string invoice, draw, contract, job;
    std::string status_text;  // SSTAT's item text, six characters at most
    bool checked = false;
    double balance = 0;         // SBALAMT
    double amount = 0;          // to apply
    double finance_charge = 0;  // SBALFC
    double retainage_held = 0;  // SRETHLD
  };

  arInvoiceSelection(const arSelectionRequest& request, arActivityInfo* context, arGlUpdateContext* gl,
                     arJcUpdateContext* jc, ContractInterface* contracts);
  ~arInvoiceSelection();

  static short WindowProc(short window, short message, short field, short type, short id, long a5, long a6);
  static short ProgressProc(short window, short message, short field, short type, short id, long a5, long a6);
  static short WriteOffProc(short window, short message, short field, short type, short id, long a5, long a6);
  short OnMessage(short message, short field, short id);

  void SetState(State state);
  void OnInitWindow();
  void FillCustomerItems();
  // Lists the status record in the buffer when it qualifies; false when the list is full.
  bool AddStatusItem(bool automatic);
  bool IsAlreadyApplied(const arStatusKey& key) const;
  void ShowNoEntries();
  std::string LineText(const Item& item) const;
  void RedrawItem(size_t index);
  void RedrawList();
  short CurrentLine() const;
  void ShowTotals();
  void ShowItemInfo(const Item& item);
  void ShowCustomer(const std::string& customer);
  void ShowContractAndJob(const std::string& contract, const std::string& job);
  void OnItemSelect(bool toggle);
  void UpdateButtons();
  void OnAmount();
  void OnApply();
  void OnUnapply();
  void OnFind();
  void StartProgressScan(short progress_window);
  // One step of the scan; false when the scan has ended.
  bool ScanStep();
  void EndScan();
  bool HasPendingWriteOff(const Item& item) const;
  bool HasOverbilledDistribution(const Item& item) const;
  void OnWriteOff();
  // SELWAMT's checks of field 2 or 4 (0 both); true when they pass (field 6 is then their sum).
  bool CheckWriteOffAmounts(short field);
  // Writes the amounts off after the user agreed; true when the panel may close.
  bool WriteOff();
  void AfterWriteOff(size_t index);
  void OnAccept(bool keep_money);
  // The application of a checked item after the caller's designated node; null when its
  // records cannot be read.
  const arActivityNode* BuildApplication(const Item& item);
  void BuildLines(arActivityNode& application);
  void SpreadAmount(arActivityNode& application) const;
  bool IsSpreadExcluded(const arTransactionNode& line) const;
  // Closes the window, or while scanning stops the scan and closes after it.
  void Close();
  void CloseWindow();

  arSelectionRequest request_;
  arActivityInfo* context_;
  arGlUpdateContext* gl_;
  arJcUpdateContext* jc_;
  ContractInterface* contracts_;
  State state_ = State::Listing;
  short window_ = 0;
  short progress_window_ = 0;
  short write_off_window_ = 0;
  size_t write_off_item_ = 0;
  std::vector<Item> items_;
  double total_ = 0;
  double remaining_ = 0;
  short result_ = AR_SELECTION_CANCELLED;
  bool stop_scan_ = false;
  bool close_after_scan_ = false;
  bool finance_charges_ = false;
  bool job_cost_active_ = false;
  arStatusKey scan_position_{};
  std::string shown_customer_, shown_contract_, shown_job_;
  arActivityNode* first_application_ = nullptr;
  arWriteOff write_off_;
};
