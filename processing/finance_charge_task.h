// Generate Finance Charges: the hub window "GFC"/"HUB" takes the mode (a trial run, or create
// entries), the generation date and the accounting date; the run selects and charges through the
// list manager (finance_charge.h) and prints the journal, 172 columns: per customer the
// finance-charge lines and the invoices they were charged on, the totals, then the ERROR and
// WARNING lists. A trial run writes nothing. A create-entries run selects, then writes every
// finance-charge invoice, its invoice id and the last generation date (SFCDATE), in one data-file
// transaction (an invoice whose write fails is left out alone, 10705); the recap of the batch
// follows the journal, and posting follows the commit. A run for a date on or before SFCDATE
// charges again only when the user said so in the dialog.
// Tests kill a run at the points named "invoice" (an invoice written) and "commit"
// (AR_FC_STOP_AT).
//
// States of a run (checked in debug builds):
//   Starting  constructed; the files open, the contexts are made
//   Ready     the hub runs, waiting for the user
//   Running   the run callback selects, charges, writes and prints
//   Ended     the working object is being freed: the task ends
// Starting -> Ready -> Running -> Ended; Starting | Ready -> Ended.
#pragma once

#include <memory>
#include <string>

#include "platform/base/value.h"
#include "platform/print/hub.h"
#include "platform/print/print_file.h"
#include "processing/finance_charge.h"
#include "suite/interfaces/wire.h"

class arTask;
class ContractInterface;
struct CARFCCustomerEntry;
struct CARFCInvoiceList;
class CARFCInvoice;

// Fields of the hub panel "GFC"/"HUB"; the hub's own follow them.
enum : short {
  AR_GFC_FIELD_MODE = 1,  // 1 trial run, 2 create entries
  AR_GFC_FIELD_GENERATION_DATE = 2,
  AR_GFC_FIELD_ACCOUNTING_DATE = 3,  // only in mode 2
  AR_GFC_FIELD_LAST_DATE = 4,        // SFCDATE, shown
};

class GenerateFinanceCharges {
 public:
  enum class Stage { Starting, Ready, Running, Ended };
  enum Mode : short { kTrialRun = 1, kCreateEntries = 2 };

  explicit GenerateFinanceCharges(arTask& task);
  GenerateFinanceCharges(const GenerateFinanceCharges&) = delete;
  GenerateFinanceCharges& operator=(const GenerateFinanceCharges&) = delete;
  // Closes the files, frees the contexts and ends the task: 3 when the start failed, else 0.
  ~GenerateFinanceCharges();

  // The set-up chain: files, context, update contexts, the contracts check, the job-cost and
  // ledger master files; a background run takes its options. False at the first failure.
  bool Start();
  void RunHub();
  // The hub's callbacks.
  short Dialog(short window, short step);
  short Window(short window, short message, short field);
  short Run(xh_print_def* print);
  void End(short hub_result);
  void Free();

  // Charges the selected customers one at a time and prints each one's charges as they are
  // computed; writing (create entries), stores them in the run's data-file transaction, begun
  // before the selection, and ends it (committed when it wrote any). Answers whether any was
  // written.
  bool Charge(short printer, CARFCGenerationContext& context, bool write);
  void PrintHeading(const char* title, short printer, short ranges, short conditions);
  void PrintProblems(short printer, const CARFCProblemList* manager_problems);
  // SFCDATE := the generation date; the data-file status of the read or the write.
  short WriteGenerationDate();

  CARFCProblemList& Problems() { return problems_; }
  Stage CurrentStage() const { return stage_; }

 private:
  void SetStage(Stage stage);
  bool OpenFiles();
  bool SelectBatch();
  void SaveOptions();
  void ReadOptions();
  bool Interactive() const;
  // Journal lines.
  void Line(short printer, const std::string& text);
  void Headings(short printer);
  void CustomerLine(short printer, const CARFCCustomerEntry& customer);
  void InvoiceLine(short printer, const CARFCInvoice& invoice);
  void ChargeLines(short printer, const CARFCInvoice& charge);
  void Totals(short printer);
  // Prints and, writing, stores one customer's charges; the list's per-customer layout.
  void Entries(short printer, const CARFCCustomerEntry& customer, CARFCInvoiceList& list, short level, bool write);
  bool WriteInvoice(const CARFCInvoice& charge, bool per_customer, std::string* invoice_id);
  arActivityNode* BuildNode(const CARFCInvoice& charge, bool per_customer, const std::string& invoice_id);

  arTask& task_;
  Stage stage_ = Stage::Starting;
  arActivityInfo* context_ = nullptr;
  arGlUpdateContext* gl_update_ = nullptr;
  arJcUpdateContext* jc_update_ = nullptr;
  std::unique_ptr<ContractInterface> contracts_;
  bool gl_active_ = false, jc_active_ = false, cn_active_ = false;
  unsigned char background_jc_file_ = 0, background_gl_file_ = 0;
  short status_ = 1;  // 1 running, 2 no update, 3 printing failed
  short contracts_status_ = 3;
  CARFCProblemList problems_;
  // The edit lists of a run that writes: 201, 202, 203.
  zp_print_file_def edited_list_{}, additional_list_{}, recap_list_{};
  short dialog_error_ = 0;
  short mode_ = kTrialRun;
  x_date_type generation_date_{};
  x_date_type accounting_date_{};
  x_date_type last_generation_date_{};
  short age_basis_ = 1;
  // The user agreed to charge again for a date on or before the last generation date.
  short charge_again_ = 0;
  // The answer to "post now?" the foreground run handed over (2 no).
  short post_answer_ = 2;
  bool ok_ = true;
  // The journal of the run.
  std::string last_customer_;
  int count_ = 0;
  double total_ = 0;
  bool headed_ = false;
};

short ar_gfc_dialog(void* run, short window, short step);
short ar_gfc_window(short window, short message, short field, short type, short id, long a5, long a6);
short ar_gfc_run(void* run, xh_print_def* print);
void ar_gfc_done(void* run, short hub_result);
