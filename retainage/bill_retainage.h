// Bill Retainage: each press of Bill turns held retainage into one billing invoice with its
// released-retainage activities, through the common library's engine (the BILL window's
// criteria and amounts) or the billing builder (the items picked in the Select Invoices window,
// the item list). Every billing of a run goes into one batch of source 5, left for posting when
// the run ends.
//
// While the item list holds items the amounts are theirs: fields 11 to 13 show the selected
// items' totals and cannot be typed into, and changing a criterion the list was built with asks
// before the selection is dropped.
//
// A billing refused anywhere before it is stored leaves the window, the items, the numbers and
// the entry line as they were: only a stored billing resets them.
//
// Stages (checked in debug builds):
//   Starting  the set-up chain opens the files, the engine and the batch
//   Open      the BILL window takes the user's input, the Select Invoices window shown modally
//             over it; billings are stored
//   Ended     the working object is being freed: the task ends
// Starting -> Open | Ended; Open -> Ended.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/print/design.h"
#include "platform/print/print_file.h"
#include "retainage/bill_fields.h"
#include "retainage/item_list.h"

class BBIMainWindow;
class ContractInterface;
class arTask;
struct arJournalNeeds;
struct xh_print_def;
struct xh_print_setup;

class BillRetainage {
 public:
  enum class Stage { Starting, Open, Ended };

  explicit BillRetainage(arTask& task);
  ~BillRetainage();
  BillRetainage(const BillRetainage&) = delete;
  BillRetainage& operator=(const BillRetainage&) = delete;

  // The set-up chain, then the window. False: the task was ended (the object is gone).
  bool Start();

  short PanelCallback(short panel, short message, short field, short type, short id);

  // The key of a stored billing invoice: customer, status type, date and sequence, activity
  // sequence.
  struct BilledKey {
    std::string customer;
    short status_type = 0;
    x_date_type status_date{};
    short status_sequence = 0;
    short activity_sequence = 0;
  };
  const std::vector<BilledKey>& Billed() const { return billed_; }

  // The hub's callbacks: the journal and the billing invoices printed, then the batch posted
  // when the user agrees; the end of the hub.
  bool PrintAndPost(xh_print_def* print);
  void HubDone(short hub_result);

 private:
  bool OpenFiles();
  bool CreateContext();
  // A run with a user keeps the recap of its batch, printed after the journal.
  bool OpenRecapList();
  bool SelectBatch();
  void DisplayPanel();
  void BuildPanel(short panel);
  void UpdateButtons(short field);
  short OnFieldExit(short field, short type, short id);
  short OnButton(short button);
  bool ValidateBill();
  bool CheckDrawRequired();
  // Whether the user agrees to drop the selected items for the field's new value; keeping them
  // puts the value they were built with back.
  bool ConfirmCriteriaChange(short field);
  // The items picked in the Select Invoices window, their totals into the amount fields.
  void SelectInvoices();
  void ShowSelectedAmounts();
  // The items dropped: the amounts are typed or proposed for the criteria again.
  void ClearSelection();
  // The criteria the Select Invoices window builds the item list with, by field 1 to 6.
  std::string& BuiltCriterion(short field);
  // The criteria and amounts to the engine; false when the amount cannot be split.
  bool PushCriteria();
  void Bill();
  // Every line of every activity of the built list, to the ledger's accounts.
  bool ValidateAccounts(arActivityNode* first);
  void ResetWindow();
  // The designs: a plain name of the design folder that suits the files and the record it
  // prints, checked at every start.
  short InitDesign(const std::string& name);
  // With a set-up, a valid design fills the print set-up of its report.
  bool ValidateDesign(const std::string& name, const arJournalNeeds& needs, xh_print_setup* setup = nullptr);
  // The hub offers the journal and, when the run billed, the billing invoices as a report of
  // their own, each with its own destination.
  void RunJournalHub();
  // A background run repeats the printing and does the posting of this run: the run number, the
  // design names and the billed keys are handed to it as options, and read back there.
  void SaveBackgroundOptions();
  bool RestoreBackgroundOptions();
  bool PrintDesign(short printer, const std::string& name, bool documents);
  void Cleanup();
  void SetStage(Stage stage);
  BillWindowField& F(short field) { return *fields_[static_cast<size_t>(field)]; }

  arTask& task_;
  Stage stage_ = Stage::Starting;
  bool ok_ = true;
  bool billed_once_ = false;
  bool finish_drawn_ = false;
  short panel_ = 0;
  arActivityInfo* context_ = nullptr;
  arGlUpdateContext* gl_update_ = nullptr;
  arJcUpdateContext* jc_update_ = nullptr;
  short history_file_ = 0;
  arBillRetainageEngine* engine_ = nullptr;
  std::unique_ptr<ContractInterface> contracts_;
  std::unique_ptr<ItemList> items_;
  std::unique_ptr<BBIMainWindow> by_invoice_;  // on items_: freed first
  // Settings.
  short journal_ = 0;
  bool duplicates_allowed_ = false, tax_tracked_ = true, check_history_ = false, extras_used_ = true;
  short order_ = 1;  // of the Select Invoices window: 1 by invoice, else by draw
  bool amounts_filled_ = false;
  bool showing_picked_ = false;  // fields 11 to 13 show the picked items' totals, locked
  arBillCriteria criteria_;
  std::array<std::string, 7> remembered_;  // customer, contract, item, job, extra, cost code, draw
  std::vector<std::unique_ptr<BillWindowField>> fields_;
  std::vector<BilledKey> billed_;
  std::string journal_design_, document_design_;
  zp_print_file_def recap_list_{};  // 203
  tr_design_def design_def_{};
  short status_ = 1;  // of the hub: 1 go on, 2 cancelled, 3 printing or posting failed
  bool end_after_hub_ = false;
};
