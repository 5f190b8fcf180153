// One run of Import Invoices: reads the invoices of a text file group by group through the
// invoice template, checks each ("I" header, "D" lines, the whole invoice), writes the good ones
// as new invoices of an import batch (source 6) and copies each rejected group byte for byte to
// the reject file, its reason on the rejection listing; then prints the report.
//
// The run is callable without a window: options in (SetOptions), Import out. A run is one
// data-file transaction, and each group a savepoint inside it: a group's numbering and writing
// stand or fall together, so a rejected or failed group leaves every counter as it was, and a run
// that dies leaves nothing (the reject file and the report take their names only at the end).
// A run that stores nothing leaves no batch: its batch goes when let go empty, unless the
// interactive part hands it to the background run that imports into it.
//
// Stages (checked in debug builds):
//   New --SetUp ok--> Ready --Import--> Done;  New --SetUp failed--> Failed;  any --destructor--> gone
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/binding.h"
#include "platform/base/value.h"
#include "platform/import/hub.h"

class qvTask;
class ContractInterface;
class IBillings;
class JcInterface;
class arGLAccountHelper;
class arDocNumber;
class arImportLookups;
class wklImpCursor;
class wklImport;
class wklImpTemplate;

// The run's totals (amounts in whole cents).
struct arImportTotals {
  int imported = 0;
  double amount = 0;
  double retainage = 0;
  bool failed = false;  // the template was unusable
  bool errors = false;  // a line was printed on listing 202
};

class arInvoiceImport {
 public:
  enum class Stage { New, Ready, Failed, Done };

  // importing: this run imports (a background run, a macro replay, a caller without a window);
  // otherwise it only prepares the options for a background run.
  arInvoiceImport(qvTask& task, bool importing);
  ~arInvoiceImport();
  arInvoiceImport(const arInvoiceImport&) = delete;
  arInvoiceImport& operator=(const arInvoiceImport&) = delete;

  // The import window's options with the marks of the sibling files the interactive run opened
  // (a background run opens only those).
  void SetOptions(const wkl_imp_options_block& options) { options_ = options; }
  const wkl_imp_options_block& Options() const { return options_; }
  // The set-up chain: the files, the siblings, the batch. 0, or the number of the step that failed.
  short SetUp();
  // Imports the file into the batch and prints the report on the printer (132 columns). progress
  // is told how far the run is (0 to 100) and answers false to cancel; without it the task's
  // background status tells.
  const arImportTotals& Import(short printer, const std::function<bool(short percent)>& progress = {});
  bool Importing() const { return importing_; }

  const arImportTotals& Totals() const { return totals_; }
  // Listing 202 (rejections) and 201 (information and warnings), as printed.
  const std::vector<std::string>& Rejections() const { return rejections_; }
  const std::vector<std::string>& Information() const { return information_; }
  std::string BatchId() const;

  // The exempt statuses the run accepts (custom list 369).
  const std::vector<std::string>& ExemptStatuses() const { return exempt_statuses_; }

 private:
  struct Invoice;
  struct Line;

  void SetStage(Stage stage);
  bool OpenSiblings();
  bool SelectBatch();

  // The per-record callback and its builders: false with the reason in *error rejects the group.
  bool OnRecord(const wklImpCursor& record, std::string* error);
  bool Header(const wklImpCursor& record);
  bool Distribution(const wklImpCursor& record);
  bool CheckLineJob(Line& line);
  bool CheckLineExtraAndCostCode(Line& line);
  bool CheckLineTax(Line& line);
  bool ValidateAccounts(const Line& line, bool defaults);
  void FillLine(Line& line);
  bool CheckPeriod(Line& line);
  // The whole invoice: sums, taxes, numbers. false with the reason in error_.
  bool Complete();
  // Who holds an invoice id: AR_BILLING_INVOICE_USED an invoice of the activity files or
  // Billing, UNCHECKED when Billing could not be asked, FREE no one.
  short InvoiceIdUse(const std::string& invoice);
  // The settings' last invoice id (SLSTINV), none when unreadable.
  // Lists the notes of the invoice just imported (listing 201), after its identification.
  void KeepNotes();
  std::optional<double> LastInvoiceId() const;
  // Writes the current invoice; 0, or the library's status.
  short Write();
  void EndGroup();

  bool Reject(std::string reason);
  void Note(const std::string& text, const Line* line);
  void Rejection(long line, const std::string& reason);
  void PrintReport(short printer);

  qvTask& task_;
  Stage stage_ = Stage::New;
  wkl_imp_options_block options_{};
  arActivityInfo* context_ = nullptr;
  arJcUpdateContext* jc_ = nullptr;
  arGlUpdateContext* gl_ = nullptr;
  std::unique_ptr<ContractInterface> contracts_;
  std::unique_ptr<IBillings> billing_;
  std::unique_ptr<JcInterface> jobs_;
  std::unique_ptr<arGLAccountHelper> accounts_;
  std::unique_ptr<arDocNumber> draws_, invoice_ids_;
  std::unique_ptr<arImportLookups> lookups_;
  std::unique_ptr<wklImpTemplate> template_;
  std::unique_ptr<wklImport> importer_;
  std::unique_ptr<Invoice> invoice_;

  const bool importing_;
  bool run_transaction_ = false;
  bool taxes_ = false, tax_retainage_ = false, duplicates_allowed_ = false, search_history_ = false;
  short journal_ = 0;
  short accounting_method_ = 1;
  bool extras_tracked_ = true;
  bool gl_active_ = false, jc_active_ = false, cn_active_ = false;
  bool billing_open_ = false;
  bool billing_unreadable_ = false;  // Billing has files, but they could not be opened
  std::vector<std::string> exempt_statuses_;

  arImportTotals totals_;
  std::string error_;  // the reason of the record or invoice refused
  std::vector<std::string> rejections_, information_;
};

// A whole import without a window: the set-up chain, the import and the report (written to the
// company's report folder; its path in *report). The run's totals; failed when the set-up chain
// stopped (nothing was read).
arImportTotals ar_import_invoices(qvTask& task, const wkl_imp_options_block& options, std::string* report,
                                  std::vector<std::string>* rejections = nullptr);
