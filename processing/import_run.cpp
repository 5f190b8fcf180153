/*
 * Turns the invoice groups of an import file into stored activity entries, group by group. SetUp
 * opens the files and sibling modules and picks a batch; Import then has the importer feed
 * OnRecord, where Header starts an invoice node and Distribution checks, defaults and links a line
 * to it, until Complete reconciles and numbers the invoice and Write stores it. A group that fails
 * is rolled back alone and goes to the reject file, while an outer data-file transaction covers
 * the run. error_ and invoice_ carry state between these steps, and EndGroup clears them before
 * the next group.
 */
#include "processing/import_run.h"

#include <fmt/format.h>
#include <strings.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "app/activity.h"
#include "app/billing.h"
#include "app/contracts.h"
#include "app/doc_number.h"
#include "app/gl_account_helper.h"
#include "app/jc_interface.h"
#include "app/settings.h"
#include "entry/activity_records.h"
#include "entry/entry_run.h"
#include "platform/framework/application.h"
#include "platform/framework/task.h"
#include "platform/base/date.h"
#include "platform/base/debug.h"
#include "platform/base/stop_point.h"
#include "platform/batch/batch.h"
#include "platform/control/control.h"
#include "platform/db/company.h"
#include "platform/db/sqlite.h"
#include "platform/import/importer.h"
#include "platform/io/io.h"
#include "platform/print/printer.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "processing/import_checks.h"
#include "processing/import_lookups.h"
#include "processing/import_template.h"

namespace {

constexpr short kTax = 9, kCredit = 10, kPrepayment = 15, kUnappliedCredit = 16, kAddition = 8;
constexpr short kBatchType = 1;
constexpr short kTaxRecord = 1, kTaxGroupRecord = 2;
constexpr int kInvoiceIdAttempts = 20;
// Billing could not be asked whether it issued an invoice id.
constexpr int kMsgBillingUnchecked = 11061;
// Job-cost refusals beyond the common flags.
constexpr short kJcAskContinue = 0x800, kJcProjectOnly = 0x4000, kJcNoSecurity = static_cast<short>(0x8000);
// Indices of the default accounts (arGLAccountHelper).
constexpr short kReceivable = 0, kRetainageReceivable = 1, kPrepaymentAccount = 2, kBillingRevenue = 5,
                kAdditionAccount = 12, kDeductionAccount = 13, kUnappliedCreditAccount = 19;

// The company's texts break their lines with "\r" (as the message boxes do) or "\n".
std::string upto_line_break(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

bool same_text(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string formatted(short format, std::string code) {
  xk_format_field(format, XK_WHOLE, &code);
  return code;
}

// The suffix the listing puts after the importer's message, by its error code.
std::string engine_suffix(short code) {
  static constexpr struct {
    short code;
    short suffix;
  } kSuffixes[] = {{1, 650},  {2, 650},  {3, 651},  {4, 652},  {6, 653},  {7, 654},  {8, 655},  {9, 656}, {10, 657},
                   {11, 658}, {12, 659}, {13, 660}, {14, 661}, {16, 662}, {17, 663}, {20, 664}, {21, 665}};
  for (const auto& s : kSuffixes)
    if (s.code == code) return fmt::format(" ({})", s.suffix);
  return "";
}

// Pads the label up to position at but doesn't cut it: a label longer than that is followed
// directly by the text, without a blank.
std::string column(std::string line, size_t at, const std::string& text) {
  if (line.size() < at) line.resize(at, ' ');
  return line + text;
}

std::string right(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

// The invoice being built: the "I" values checked so far, its activity node with its lines, and
// the running sums of the lines.
struct arInvoiceImport::Invoice {
  std::string customer, contract, invoice, draw, reference, description;
  double amount = 0, retainage = 0;
  x_date_type date{}, due{};
  // True when the file supplied the id, false when Complete issues one. It must be set before
  // numbering fills invoice, because Write registers the id with AR_UPDATE_INVOICE_ID just for
  // given ones.
  bool invoice_given = false;
  bool names_job = false;
  std::vector<std::string> notes;  // its lines of listing 201, printed once it is imported
  arImportSums sums;
  // Owned here with its linked lines until Write passes it to context_->current and nulls it;
  // EndGroup, Header and the destructor free what is left.
  arActivityNode* node = nullptr;
  short lines = 0;
};

// One "D" record being checked.
struct arInvoiceImport::Line {
  short type = 0;
  std::string item, job, extra, cost_code, tax_group, tax_id, exempt;
  double units = 0, amount = 0, retainage = 0;
  x_date_type accounting_date{};
  // The first three may come from the file, and FillLine fills empty ones from the default_
  // members below. retainage_account and tax_retainage aren't read from the record: they come from
  // defaults alone, when the line carries retainage.
  std::string debit, credit, cash_credit, retainage_account, tax_retainage;
  // Defaults.
  std::string default_debit, default_credit, default_cash_credit, default_retainage, default_tax_retainage;
  short credit_kind = 0;
  std::string tax_state;
  double tax_rate = 0;
  // What the tax record gave.
  std::string tax_credit, tax_retainage_credit;
  bool tax_tracks_retainage = false;
  // item_revenue is indexed by amount type minus 1: slot 0 holds IIREVAD for type 1, slots 1 to 6
  // hold the accounts of types 2 to 7.
  std::string item_prefix, item_job, item_extra, item_receivable, item_retainage, item_revenue[7];
  std::string job_prefix, job_revenue;
};

// With importing false this is the interactive pass, which probes what can be opened and lets the
// user choose a batch; with true it is the pass that numbers the run, opens its transaction and
// stores invoices. Failures to open files are left to SetUp, which can answer with a step number.
arInvoiceImport::arInvoiceImport(qvTask& task, bool importing) : task_(task), importing_(importing) {
  context_ = ar_new_activity_info(task_.ID());
  context_->next_entry_line = 1;
  gl_active_ = zc_interface_active("AR", "GL") == 1;
  jc_active_ = zc_interface_active("AR", "JC") == 1;
  cn_active_ = zc_interface_active("AR", "CN") == 1;
  ar_new_update_contexts(task_.ID(), context_, &jc_, &gl_);
  if (jc_active_) {
    jobs_ = std::make_unique<JcInterface>();
    jobs_->Create();
  }
  accounting_method_ = ar_get_accounting_method();
  exempt_statuses_ = ar_import_exempt_statuses();
  lookups_ = std::make_unique<arImportLookups>();
  invoice_ = std::make_unique<Invoice>();
}

// The importer was built from the template, so it goes first. A transaction still open here means
// SetUp failed after starting it or Import didn't reach its commit, and what was written is undone
// before the files it concerns are closed.
arInvoiceImport::~arInvoiceImport() {
  importer_.reset();
  template_.reset();
  if (run_transaction_) xio_rollback_transaction();
  if (invoice_ && invoice_->node) AR_FREE_ACTIVITY_TRANSACTIONS(&invoice_->node, 1);
  draws_.reset();
  invoice_ids_.reset();
  accounts_.reset();
  // The batch the interactive part chose waits for the background run prepared to import into
  // it; any other batch left empty goes when it is let go.
  if (context_->batch) {
    if (!importing_ && task_.AllowBackground()) context_->batch->SetOldReleaseMethod(true);
    context_->batch->Terminate();
  }
  for (short* file : {&context_->master_file, &context_->transaction_file, &context_->activity_file,
                      &context_->history_activity_file, &context_->tax_master_file})
    if (*file > 0) {
      xio_cls_file(*file);
      *file = 0;
    }
  billing_.reset();
  contracts_.reset();
  jobs_.reset();
  ar_free_update_contexts(&jc_, &gl_);
  ar_free_activity_info(context_);
}

// Debug builds check here that SetUp runs once and that Import runs once after it succeeded; a
// failed object can't go on to import.
void arInvoiceImport::SetStage(Stage stage) {
  X_DEBUG_CHECK(stage_ == Stage::New ? stage == Stage::Ready || stage == Stage::Failed
                                     : stage_ == Stage::Ready && stage == Stage::Done,
                "import stages: New -> Ready | Failed, Ready -> Done");
  stage_ = stage;
}

std::string arInvoiceImport::BatchId() const { return context_->batch_info ? context_->batch_info->batch_id : ""; }

// Answers 0 or the number of the step that failed, in which case the stage becomes Failed and the
// destructor cleans up. The order matters: the run number comes from the transaction file, and
// both it and the batch must fall inside the run's transaction when importing.
short arInvoiceImport::SetUp() {
  const short id = static_cast<short>(task_.ID());
  const bool interactive = !importing_;
  auto fail = [&](short step) {
    SetStage(Stage::Failed);
    return step;
  };
  short status = 0;
  context_->master_file = ar_open_entry_file(AR_OPEN_MASTER_FILE, id, 0, 0, &status);
  if (context_->master_file <= 0) return fail(1);
  {
    arSettings settings(context_->master_file);
    if (settings.AttachColumns(false) == XIO_OK) {
      taxes_ = settings.STAXES.Get();
      tax_retainage_ = settings.STAXRET.Get();
      journal_ = settings.SINVJRN.Get();
      duplicates_allowed_ = settings.SDUPINV.Get();
      search_history_ = settings.SCHKHIS.Get();
    }
  }
  context_->activity_file = ar_open_entry_file(AR_OPEN_ACTIVITY_FILE, id, 1, 0, &status);
  if (context_->activity_file <= 0) return fail(2);
  if (search_history_) {
    const short history = ar_open_entry_file(AR_OPEN_ACTIVITY_FILE, id, 2, 0, &status);
    // Status 13 ends the set-up here and in OpenSiblings; another failure to open the history just
    // leaves its file at 0, which is what the duplicate check is then given.
    if (status == 13) return fail(3);
    context_->history_activity_file = history > 0 ? history : short{0};
  }
  // The transaction file of the current run is kind 2.
  context_->transaction_file = ar_open_entry_file(AR_OPEN_TRANSACTION_FILE, id, 2, 0, &status);
  if (context_->transaction_file <= 0) return fail(4);
  // Everything a run changes, from its run number and batch on, is one data-file transaction:
  // a run that dies leaves no trace.
  if (!interactive) {
    if (xio_start_transaction() != XIO_OK) return fail(4);
    run_transaction_ = true;
    context_->run = zc_increment_lastrun(task_.ID(), context_->transaction_file, 1);
    // Transactions without a run number of their own could not be told apart.
    if (context_->run <= 0) return fail(4);
  }
  if (!OpenSiblings()) return fail(5);
  // Account defaults are built for stored lines, so the interactive pass has none; FillLine and
  // CheckPeriod test this pointer.
  if (!interactive) accounts_ = std::make_unique<arGLAccountHelper>(context_, gl_, 0);
  if (!SelectBatch()) return fail(11);
  SetStage(Stage::Ready);
  return 0;
}

// The interactive pass tries each sibling and records in options_ what could be opened; the
// importing pass goes by those records. A sibling that can't be opened is tolerated, and status 13
// alone makes the method fail, so later code has to test file numbers before using them.
bool arInvoiceImport::OpenSiblings() {
  const short id = static_cast<short>(task_.ID());
  const bool interactive = !importing_;
  contracts_ = std::make_unique<ContractInterface>();
  contracts_->Open(id);
  if (contracts_->IsOpen() && (interactive || options_.contract_access)) {
    const short answer = contracts_->WriteEntry(id, "CNC", 0, 0, nullptr);
    if (answer == 13) return false;
    options_.contract_access = answer == 0;
  }
  if (cn_active_) {
    billing_ = std::make_unique<IBillings>();
    billing_->Initialize();
    if (interactive || options_.billing_read) {
      const short read = billing_->OpenForRead(&task_);
      if (read == 13) return false;
      billing_open_ = read == XIO_OK;
      // Without its invoices file Billing has issued none; any other failure leaves every id
      // unchecked, and the run that imports asks again.
      billing_unreadable_ = read != XIO_OK && read != XIO_NOT_FOUND;
      options_.billing_read = billing_open_ || billing_unreadable_;
    }
    if (interactive || options_.billing_write) {
      const short write = billing_->OpenForWrite(&task_);
      if (write == 13) return false;
      options_.billing_write = write == XIO_OK;
    }
  }
  if (jc_ && (interactive || options_.jc_master_opened)) {
    short extras = 1;
    const short status = ar_open_job_cost_master(jc_, &extras);
    if (status == 13) return false;
    options_.jc_master_opened = jc_->master_file > 0;
    // With no job-cost file there is nothing to tell whether extras are tracked, so true is
    // assumed and CheckLineExtraAndCostCode doesn't refuse them for that reason; with a file, the
    // answer must be 2.
    extras_tracked_ = jc_->master_file <= 0 || extras == 2;
  }
  if (gl_ && (interactive || options_.gl_master_opened)) {
    short status = 0;
    const short file = ar_open_entry_file(GL_OPEN_MASTER_FILE, id, 0, 0, &status);
    if (status == 13) return false;
    if (file > 0) gl_->master_file = file;
    options_.gl_master_opened = file > 0;
  }
  if (taxes_ && (interactive || options_.tax_master_opened)) {
    short status = 0;
    const short file = ar_open_entry_file(TX_OPEN_MASTER_FILE, id, 0, 0, &status);
    if (status == 13) return false;
    context_->tax_master_file = file > 0 ? file : short{0};
    options_.tax_master_opened = file > 0;
  }
  return true;
}

bool arInvoiceImport::SelectBatch() {
  // The user chooses the batch in the interactive run; the run that imports takes that one, or a
  // new one when nobody chose.
  const arBatchRequest request = !importing_ ? arBatchRequest{AR_SOURCE_IMPORT, kBatchType, ZZ_SELECT_OPEN_OR_NEW}
                                             : arBatchRequest{AR_SOURCE_IMPORT, kBatchType, ZZ_SELECT_NEW,
                                                              options_.options.batch};
  if (ar_select_run_batch(*context_, this, request) != ZZ_SELECT_CHOSEN) return false;
  // Copied back into the options so that a background run prepared from them imports into the same
  // batch.
  std::snprintf(options_.options.batch, sizeof options_.options.batch, "%s", context_->batch->BatchID());
  return true;
}

// ---- the run --------------------------------------------------------------------------------

const arImportTotals& arInvoiceImport::Import(short printer, const std::function<bool(short percent)>& progress) {
  SetStage(Stage::Done);
  task_.SetStatus(1);
  template_ = std::make_unique<wklImpTemplate>();
  draws_ = std::make_unique<arDocNumber>(arDocNumber::kDraw, context_->master_file, &task_,
                                         contracts_->IsOpen() ? contracts_.get() : nullptr);
  invoice_ids_ = std::make_unique<arDocNumber>(arDocNumber::kInvoice, context_->master_file, &task_, nullptr);
  std::vector<std::string> template_lines;
  if (ar_check_import_template(template_.get(), ar_import_template_path(), context_->activity_file, taxes_,
                               &template_lines) != 0) {
    // Marks the template as unusable: no importer is made, the loop is skipped, and PrintReport
    // leaves out the batch and totals.
    totals_.failed = true;
    for (const std::string& line : template_lines) Rejection(0, line);
  } else {
    importer_ = std::make_unique<wklImport>(*template_);
    std::string why;
    // The files are checked again here: they may have changed since the window accepted them.
    if (wkl_imp_check_files(options_.options, &why) != WKL_IMP_FILES_OK) {
      Rejection(0, why);
      // Status 3 keeps the loop below from starting, since it runs while the status is 1; the
      // report with this reason is still printed.
      task_.SetStatus(3);
    } else if (importer_->wklImpFileNames(std::filesystem::path(options_.options.import_file),
                                          std::filesystem::path(options_.options.reject_file),
                                          options_.options.replace_reject != 0, &why) != 0) {
      Rejection(0, why);
      task_.SetStatus(3);
    }
    importer_->wklImpSetRecordCallback(
        [this](const wklImpCursor& record, std::string* error) { return OnRecord(record, error); });
    arStartEndWrites writes{};
    AR_INIT_START_END_WRITES(&writes);
    AR_START_WRITES_ADD_FILE(&writes, context_->activity_file);
    AR_START_WRITES_ADD_FILE(&writes, context_->transaction_file);
    AR_START_WRITES(&writes);
    short reported_percent = -1;
    // read is 0 for a group whose records were accepted, 1 for a refused group and 2 at the end of
    // the file. The status is tested between groups, so a cancelled run finishes the group in
    // hand.
    for (short read = 0; task_.Status() == 1 && read != 2;) {
      // The group's numbering and writing are undone together when it is not imported.
      db::Scope group(db::Company::database());
      read = importer_->wklImportNextGroup();
      if (read == 1) {
        const long at = importer_->wklGroupToRejectFile();
        std::string reason = importer_->ErrorText();
        if (importer_->ErrorCode() != 0 && importer_->ErrorCode() != WKL_IMP_REFUSED)
          reason += engine_suffix(importer_->ErrorCode());
        Rejection(at > 0 ? at + importer_->ErrorLine() - importer_->GroupStartLine() : 0, reason);
        group.rollback();
      } else if (read == 0) {
        // Starts as an error so that a failed Complete takes the rollback path without calling
        // Write.
        short written = XIO_ERROR;
        if (Complete()) {
          written = Write();
          if (written != XIO_OK) {
            char text[AR_MESSAGE_TEXT_LEN] = "";
            AR_IO_ERROR_TEXT(written, text);
            Rejection(0, ar_import_message(10616, text));
          }
        }
        if (written == XIO_OK) {
          group.commit();
          KeepNotes();  // a rejected invoice's notes are not listed
        } else {
          group.rollback();
          const long at = importer_->wklGroupToRejectFile();
          // error_ holds Complete's reason. After a failed Write it is empty, because that failure
          // was listed above, so the invoice isn't listed twice.
          if (!error_.empty()) Rejection(at, error_);
        }
      } else {
        group.commit();
      }
      x_stop_point("group", "AR_IMPORT_STOP_AT", "AR_IMPORT_STOP_FD");
      AR_START_END_DISPATCH(&writes);
      // The status file is written only when the figure moves: once a group would be a file a group.
      if (const short percent = importer_->wklImpPercentDone(); percent != reported_percent) {
        reported_percent = percent;
        if (!progress) task_.UpdateBackgroundStatus(percent, "");
        else if (!progress(percent)) task_.SetStatus(3);  // cancelled: the loop ends after this group
      }
      EndGroup();
    }
    AR_TERM_START_END_WRITES(&writes);
  }
  if (run_transaction_) {
    // The batch is let go inside the run's transaction: one that holds nothing goes with it, so a
    // run that stores nothing leaves no batch behind.
    context_->batch->Release();
    x_stop_point("commit", "AR_IMPORT_STOP_AT", "AR_IMPORT_STOP_FD");
    // Cleared before the commit so that the destructor doesn't roll back a transaction that has
    // been ended.
    run_transaction_ = false;
    if (xio_commit_transaction() != XIO_OK) {
      Rejection(0, ar_import_message(10616, xio_status_string(XIO_ERROR)));
      // Nothing was stored if the commit failed, so the counts gathered group by group are
      // withdrawn before the report prints them.
      totals_.imported = 0;
      totals_.amount = totals_.retainage = 0;
    }
  }
  if (importer_ && importer_->wklImpTimeStampAndCloseFile(0, 0, "") != 0) Rejection(0, importer_->ErrorText());
  PrintReport(printer);
  return totals_;
}

void arInvoiceImport::EndGroup() {
  if (invoice_->node) AR_FREE_ACTIVITY_TRANSACTIONS(&invoice_->node, 1);
  *invoice_ = Invoice{};
  error_.clear();
}

bool arInvoiceImport::OnRecord(const wklImpCursor& record, std::string* error) {
  error_.clear();
  bool ok = true;
  if (record.FormatId() == "I") ok = Header(record);
  else if (record.FormatId() == "D") ok = Distribution(record);
  if (!ok) *error = error_;
  return ok;
}

// Stores the reason and answers false, so that a check can leave with return Reject(...). error_
// holds one reason: the first check that fails decides the message.
bool arInvoiceImport::Reject(std::string reason) {
  error_ = std::move(reason);
  return false;
}

// ---- the invoice header ---------------------------------------------------------------------

bool arInvoiceImport::Header(const wklImpCursor& record) {
  // A header starts a new invoice, so any node and the customer, item and job lookups of the one
  // before are dropped first; stale values would otherwise become defaults of this invoice's
  // lines.
  if (invoice_->node) AR_FREE_ACTIVITY_TRANSACTIONS(&invoice_->node, 1);
  *invoice_ = Invoice{};
  lookups_->Clear();
  Invoice& inv = *invoice_;
  inv.node = ar_new_activity_node();
  if (!inv.node) {
    // Running out of nodes stops the whole run after this group, unlike a bad value, which costs
    // one invoice.
    task_.SetStatus(3);
    return Reject(ar_import_message(10605));
  }
  // The customer.
  std::string customer = record.Text("ACUST");
  if (customer.empty()) return Reject(ar_import_message(10624, "<300>"));
  char code[AR_CODE_LEN] = {};
  ar_put_fixed(code, customer);
  const short flags = AR_VALID_CUSTOMER(context_->master_file, 0, 0, nullptr, 0, 0, code, 0, 0);
  if (flags & 0x10) return Reject(ar_import_message(10625, "<300F>", formatted(XK_CUSTOMER, customer)));
  if (flags & 0x400) return Reject(ar_import_message(10626, formatted(XK_CUSTOMER, customer)));
  // With both bits set, the code the validator left in the buffer replaces the file's spelling,
  // and later lookups use it.
  if ((flags & 1) && (flags & 8)) customer = code;
  inv.customer = customer;
  inv.contract = record.Text("ACNTRT");
  inv.date = record.Date("AINVDAT");
  // A missing invoice date becomes today, and through inv.date it is also the base of the due date
  // and the default accounting date of the lines.
  if (xd_empty_date(inv.date)) xd_get_date(&inv.date);
  inv.invoice = record.Text("AINV");
  if (flags & 0x800) Note(ar_import_message(10627, formatted(XK_CUSTOMER, customer)), nullptr);
  lookups_->LoadCustomer(context_->master_file, customer);
  // The contract.
  if (cn_active_) {
    // A copy is validated so that the refusal texts show the contract as the file gave it; once it
    // has passed, the validated form is stored without its formatting.
    std::string contract = inv.contract;
    if (!contract.empty() && !contracts_->ValidateContract(0, 0, customer.c_str(), &contract, false, false)) {
      if (contracts_->ValidationOutcome() == AR_CONTRACT_OF_ANOTHER_CUSTOMER)
        return Reject(ar_import_message(10674, formatted(XK_CUSTOMER, customer), formatted(XK_CONTRACT, inv.contract)));
      return Reject(ar_import_message(10625, "<303F>", formatted(XK_CONTRACT, inv.contract)));
    }
    xk_unformat_field(XK_CONTRACT, XK_WHOLE, &contract);
    inv.contract = contract;
  } else if (!inv.contract.empty()) {
    return Reject(ar_import_message(10680, "Contracts", "Contract"));
  }
  // A duplicate invoice id.
  if (!duplicates_allowed_ && !inv.invoice.empty()) {
    const short use = InvoiceIdUse(inv.invoice);
    if (use == AR_BILLING_INVOICE_USED) return Reject(ar_import_message(10628, inv.invoice));
    if (use == AR_BILLING_INVOICE_UNCHECKED) return Reject(ar_import_message(kMsgBillingUnchecked, inv.invoice));
  }
  inv.invoice_given = !inv.invoice.empty();
  // Signs.
  inv.amount = record.Number("AAMT");
  inv.retainage = record.Number("ARETHLD");
  if (std::string sign = ar_import_sign_error(inv.amount, inv.retainage); !sign.empty()) return Reject(sign);
  inv.draw = record.Text("ADRAW");
  inv.reference = record.Text("AREF");
  inv.description = record.Text("ADESC");
  inv.due = record.Date("ADUEDAT");
  if (xd_empty_date(inv.due)) {
    // An invoice of March 1 for a customer with days_due 30 falls due March 31; days_due 0 leaves
    // the invoice date.
    inv.due = inv.date;
    xd_offset_date(&inv.due, 0, static_cast<int>(lookups_->Customer().days_due));
  }
  arActivityNode& node = *inv.node;
  ar_put_fixed(node.ACUST, inv.customer);
  node.ASTYPE = AR_STATUS_INVOICE;
  node.ADATE = node.AINVDAT = node.AACTDAT = inv.date;
  node.ADUEDAT = inv.due;
  node.ATYPE = AR_ACTIVITY_INVOICE;
  node.ASTAT = AR_ACTIVITY_UNPOSTED;
  ar_put_fixed(node.ACNTRT, inv.contract);
  ar_put_fixed(node.AREF, inv.reference);
  ar_put_fixed(node.ADESC, inv.description);
  node.AAMT = inv.amount;
  node.ARETHLD = inv.retainage;
  node.APMTTYP = 1;
  node.AADJTA = 1;
  ar_put_fixed(node.AADJTYA, "Not Used");
  node.state = AR_NODE_ADDED;
  return true;
}

// Without a value Complete can't measure the first jump of the counter and counts it as one
// attempt.
std::optional<double> arInvoiceImport::LastInvoiceId() const {
  arSettings settings(context_->master_file);
  if (settings.AttachColumns(false) != XIO_OK) return std::nullopt;
  return settings.SLSTINV.Get();
}

// The activity files are searched first, so a duplicate there is reported even while Billing is
// unreadable. An unreadable Billing gives the unchecked answer and not the free one, because the
// ids it issued are unknown; a Billing without an invoices file has nothing to object.
short arInvoiceImport::InvoiceIdUse(const std::string& invoice) {
  if (AR_DUPLICATE_INVOICE(&task_, context_->activity_file, context_->history_activity_file, invoice.c_str()) == 1)
    return AR_BILLING_INVOICE_USED;
  if (billing_unreadable_) return AR_BILLING_INVOICE_UNCHECKED;
  return billing_open_ && billing_ ? billing_->ValidateInvoice(&task_, invoice) : short{AR_BILLING_INVOICE_FREE};
}

// ---- a distribution line --------------------------------------------------------------------

bool arInvoiceImport::Distribution(const wklImpCursor& record) {
  Invoice& inv = *invoice_;
  // Item and job values of the line before must not become defaults here; the customer stays,
  // since it belongs to the whole invoice.
  lookups_->ClearLine();
  Line line;
  // The amount type.
  const double type = record.Number("RTYPE");
  const bool tax_master = context_->tax_master_file > 0;
  // The number is checked while still a double, so 2.5 is refused instead of being cut to 2 by the
  // cast below.
  if (std::string bad = ar_import_amount_type_error(type, taxes_, tax_master); !bad.empty()) return Reject(bad);
  line.type = static_cast<short>(type);
  // Units are read for types 1 to 7 alone; for the others the file's value is ignored without a
  // message, as are a tax group or exempt status on a tax line and a tax id on other lines.
  line.units = line.type > 7 ? 0 : record.Number("RUNTBIL");
  line.tax_group = line.type == kTax ? "" : record.Text("RTAXGP");
  line.exempt = line.type == kTax ? "" : record.Text("RTAXEX");
  line.tax_id = line.type == kTax ? record.Text("RTAXID") : "";
  // The contract item.
  line.item = record.Text("RCNTRTI");
  // Contract and item go together: a line of a contract invoice must name an item, and without a
  // contract an item has nothing to belong to.
  if (!inv.contract.empty() && line.item.empty()) return Reject(ar_import_message(10624, "<303> <304>"));
  if (inv.contract.empty() && !line.item.empty()) return Reject(ar_import_message(10648));
  if (!line.item.empty() && contracts_->IsOpen()) {
    std::string item = line.item;
    if (!contracts_->ValidateItem(0, 0, inv.customer.c_str(), inv.contract.c_str(), &item, false, false))
      return Reject(ar_import_message(10625, "<303F> <304>", formatted(XK_CONTRACT_ITEM, line.item)));
    xk_unformat_field(XK_CONTRACT_ITEM, XK_WHOLE, &item);
    line.item = item;
    constexpr size_t kFields = ContractInterface::kItemFields.size();
    x_value_def values[kFields]{};
    if (contracts_->ReadItemFields(inv.contract, line.item, ContractInterface::kItemFields.data(),
                                   static_cast<int>(kFields), values)) {
      // Finds a value by field name, so the code doesn't depend on the order of kItemFields; a
      // name not in that list gives an empty string.
      auto value = [&](std::string_view name) -> std::string {
        for (size_t i = 0; i < kFields; ++i)
          if (name == ContractInterface::kItemFields[i]) return values[i].alpha;
        return "";
      };
      arImportItem item_values;
      // Prefix, job and accounts go two ways: line keeps them for the account building in
      // FillLine, and item_values passes them to lookups_ with the tax values.
      item_values.prefix = line.item_prefix = value("IIPREFX");
      item_values.job = line.item_job = value("IIJOB");
      item_values.extra = line.item_extra = value("IIEXTRA");
      item_values.receivable_account = line.item_receivable = value("IIARACT");
      item_values.retainage_account = line.item_retainage = value("IIRRACT");
      item_values.revenue_account = line.item_revenue[0] = value("IIREVAD");
      for (int i = 0; i < 6; ++i) {
        item_values.revenue_accounts[i] = value("IIREVA" + std::to_string(i + 1));
        // Type 4 reads IIREVA3 at i = 2 and lands in slot 3; if that account is empty the slot
        // takes IIREVAD, so FillLine needs no fallback between the two.
        line.item_revenue[i + 1] =
            item_values.revenue_accounts[i].empty() ? item_values.revenue_account : item_values.revenue_accounts[i];
        item_values.exempts[i] = value("IITAXE" + std::to_string(i + 1));
      }
      item_values.exempt = value("IITAXE");
      item_values.tax_group = value("IITAXG");
      lookups_->SetItem(item_values);
    }
  }
  line.job = record.Text("RJOB");
  line.extra = record.Text("REXTRA");
  line.cost_code = record.Text("RPHASE");
  // The order is fixed: the extra and cost code checks use the job as spelt by the first check,
  // and the tax check sets tax_tracks_retainage, which the retainage test below needs.
  if (!CheckLineJob(line) || !CheckLineExtraAndCostCode(line) || !CheckLineTax(line)) return false;
  // Retainage on tax lines.
  line.retainage = record.Number("RRETAMT");
  if (line.type == kTax && line.retainage != 0) {
    if (!tax_retainage_) return Reject(ar_import_message(10682));
    if (!line.tax_tracks_retainage) return Reject(ar_import_message(10683));
  }
  // The amount.
  line.amount = record.Number("RAMT");
  // Rounded first, so an amount below half a cent counts as missing too.
  if (std::llround(line.amount) == 0) return Reject(ar_import_message(10624, "amount"));
  if (std::string sign = ar_import_sign_error(line.amount, line.retainage); !sign.empty()) return Reject(sign);
  if (line.type == kCredit && line.amount < 0) Note(ar_import_message(10647), &line);
  // The accounts given.
  line.debit = ar_unformatted_account(record.Text("RADA"));
  line.credit = ar_unformatted_account(record.Text("RACA"));
  line.cash_credit = ar_unformatted_account(record.Text("RCCA"));
  // Refuses bad accounts from the file before defaults are mixed in; CheckPeriod runs the check
  // again over the completed set.
  if (!ValidateAccounts(line, false)) return false;
  // The exempt status.
  if (std::string bad = ar_import_exempt_status(&line.exempt, exempt_statuses_); !bad.empty()) return Reject(bad);
  line.accounting_date = record.Date("RADATE");
  // Runs after the exempt check, so a default status isn't compared with the company's list; the
  // tax group test further down sees given and defaulted groups alike.
  FillLine(line);
  if (!CheckPeriod(line)) return false;
  if (line.type != kTax && taxes_ && line.tax_group.empty()) return Reject(ar_import_message(10611));
  // Accepted.
  if (!line.job.empty()) inv.names_job = true;
  inv.sums.Add(line.type, line.amount, line.retainage);

  arTransactionNode* node = ar_new_transaction_node();
  if (!node) {
    task_.SetStatus(3);
    return Reject(ar_import_message(10605));
  }
  x_date_type today{};
  xd_get_date(&today);
  ar_put_fixed(node->TCUST, inv.customer);
  node->TDATE = today;
  node->TYPE = AR_TRAN_INVOICE;
  node->TATYPE = line.type;
  node->TREFDAT = inv.date;
  node->due_date = inv.due;
  ar_put_fixed(node->TDEPTYA, "Not Used");
  node->TPMTTYP = 1;
  node->adjustment_kind = 1;
  ar_put_fixed(node->adjustment_type_text, "Not Used");
  ar_put_fixed(node->TCNTRT, inv.contract);
  ar_put_fixed(node->TCNTRTI, line.item);
  ar_put_fixed(node->TJOB, line.job);
  ar_put_fixed(node->TEXTRA, line.extra);
  ar_put_fixed(node->TPHASE, line.cost_code);
  ar_put_fixed(node->TTAXGP, line.tax_group);
  ar_put_fixed(node->TTAXID, line.tax_id);
  ar_put_fixed(node->RTAXST, line.tax_state);
  ar_put_fixed(node->TTAXEX, line.exempt);
  node->RTAXRAT = line.tax_rate;
  ar_put_fixed(node->TREF, inv.reference);
  ar_put_fixed(node->TDESC, inv.description);
  ar_put_fixed(node->TDA, line.debit);
  ar_put_fixed(node->TCA, line.credit);
  ar_put_fixed(node->RRETA, line.retainage_account);
  ar_put_fixed(node->RTXRTA, line.tax_retainage);
  ar_put_fixed(node->TCA2, line.cash_credit);
  node->TADATE = line.accounting_date;
  node->TGLJRN = journal_;
  node->RUNTBIL = line.units;
  node->TAMT = line.amount;
  node->retainage = line.retainage;
  node->TENTLIN = context_->next_entry_line;
  node->state = AR_LINE_ADDED;
  // From here the invoice node owns the line, which is freed with the group. The lines pointer
  // isn't relied on to be the first line until Complete rewinds it.
  ar_link_line(&inv.node->lines, node);
  ++inv.lines;
  return true;
}

// Refuses a job the line may not use, replaces it by the validated spelling, and loads its prefix,
// revenue account and tax group for FillLine and lookups_. A job without the Job Cost module is
// refused, but with the module on and its master file closed the job is taken as given.
bool arInvoiceImport::CheckLineJob(Line& line) {
  const Invoice& inv = *invoice_;
  if (!jc_active_) {
    if (!line.job.empty()) return Reject(ar_import_message(10680, "Job Cost", "Job Cost"));
    return true;
  }
  if (jobs_ && jc_ && jc_->master_file > 0) {
    char job[AR_CODE_LEN] = {};
    ar_put_fixed(job, line.job);
    const short flags =
        jobs_->ValidateJobEntry(jc_->master_file, 0, 0, job, gl_ ? gl_->master_file : 0, static_cast<short>(task_.ID()),
                                0, 0, 0, 0, inv.contract.empty() ? 1 : 2, 0, 0);
    if (!(flags & JC_VALID)) {
      std::string text = jobs_->GetErrorText();
      if (flags & JC_NOT_FOUND) return Reject(text + " (625)");
      // A question can't be answered from a listing, so the text is cut before the word Continue;
      // a text without that word stays whole, as find then answers npos.
      if (flags & kJcAskContinue) return Reject(text.substr(0, text.find("Continue")) + " (632)");
      if (flags & kJcProjectOnly) return Reject(text + wklRCString().Get(10692));
      if (flags & kJcNoSecurity) return Reject(text + wklRCString().Get(10693));
      return Reject(text + " (633)");
    }
    if (!line.job.empty() && !line.item.empty() && !inv.contract.empty() &&
        jobs_->CheckJobStatus(jc_->master_file, line.job.c_str()) == 2 && !same_text(line.job, line.item_job))
      return Reject(upto_line_break(wklRCString().Get(10436)) + " (634)");
    if (!(flags & JC_NO_FURTHER_CHECK)) {
      std::string spelt = job;
      xk_unformat_field(XK_JOB, XK_WHOLE, &spelt);
      line.job = spelt;
    }
  }
  // A note, not a refusal, because FillLine puts in the item's own job and extra later.
  if (line.job.empty() && !line.item.empty()) Note(upto_line_break(wklRCString().Get(10330)) + " (635)", &line);
  if (!line.job.empty() && jobs_ && jc_ && jc_->master_file > 0) {
    arImportJob job;
    job.prefix = line.job_prefix = jobs_->GetJobText5(jc_->master_file, line.job.c_str());
    job.revenue_account = line.job_revenue = jobs_->GetJobText8(jc_->master_file, line.job.c_str());
    job.tax_group = jobs_->GetJobText9(jc_->master_file, line.job.c_str());
    lookups_->SetJob(job);
  }
  return true;
}

bool arInvoiceImport::CheckLineExtraAndCostCode(Line& line) {
  const bool jc_open = jc_ && jc_->master_file > 0;
  if (!line.extra.empty() && line.job.empty()) return Reject(ar_import_message(10681));
  if (!line.extra.empty() && !extras_tracked_) return Reject(ar_import_message(10636));
  // Worked out before the validator respells the extra, but reported after it, so an unknown extra
  // is refused as not found and not as a mismatch with the item.
  const bool item_mismatch = !line.job.empty() && !line.item.empty() && !same_text(line.item_extra, line.extra);
  if (line.extra.empty() || !jc_open) {
    if (item_mismatch) return Reject(ar_import_message(10637, line.extra));
  } else {
    std::unique_ptr<IjcValidExtra> validator(x_jc_new_valid_extra());
    if (!validator) return Reject(ar_import_message(10605));
    validator->SetFiles(jc_->master_file, gl_ ? gl_->master_file : short{0}, static_cast<short>(task_.ID()), 0);
    validator->SetJob(line.job.c_str(), invoice_->contract.c_str(), 0);
    validator->SetExtra(line.extra.c_str());
    validator->SetMessages(0, 0, 0);
    const short flags = validator->Validate();
    if ((flags & JC_NOT_FOUND) || !(flags & JC_VALID)) return Reject(ar_import_message(10625, "<15F>", line.extra));
    if (item_mismatch) return Reject(ar_import_message(10637, line.extra));
    line.extra = validator->Spelling();
  }
  // The cost code.
  if (!line.cost_code.empty() && !line.item.empty()) return Reject(ar_import_message(10638));
  if (!line.cost_code.empty() && line.job.empty()) return Reject(ar_import_message(10639));
  if (!line.cost_code.empty() && jc_open && jobs_) {
    const short level = jobs_->QueryJob(jc_->master_file, line.job.c_str());
    // A job at this level takes no cost code; for other levels the branch below demands one when
    // the line has no item.
    if (level == JC_BILL_BY_JOB) return Reject(ar_import_message(10640));
    std::unique_ptr<IjcValidPhase> validator(x_jc_new_valid_phase());
    if (!validator) return Reject(ar_import_message(10605));
    validator->SetFiles(jc_->master_file, gl_ ? gl_->master_file : short{0}, static_cast<short>(task_.ID()), 0, 0);
    validator->SetJob(line.job.c_str(), line.extra.c_str(), 0, 0, 0);
    validator->SetExtra(line.extra.c_str());
    validator->SetCostCode(line.cost_code.c_str());
    validator->SetMessages(0, 0, 0);
    validator->SetCodeInfo(jobs_->QueryJobCodeInfo(level));
    const short flags = validator->Validate();
    if (flags & JC_WRONG_LEVEL) return Reject(ar_import_message(10641, formatted(XK_COST_CODE, line.cost_code)));
    if (!(flags & JC_VALID)) return Reject(ar_import_message(10625, "<18F>", formatted(XK_COST_CODE, line.cost_code)));
    line.cost_code = validator->Spelling(0);
  } else if (line.item.empty() && !line.job.empty() && line.cost_code.empty() && jc_open && jobs_ &&
             jobs_->QueryJob(jc_->master_file, line.job.c_str()) != JC_BILL_BY_JOB) {
    return Reject(ar_import_message(10642));
  }
  return true;
}

// Checks the tax group and tax id where given and copies the tax record's accounts, state, rate
// and retainage flag into the line. With taxes in use but no tax file open, the codes stay as the
// file gave them.
bool arInvoiceImport::CheckLineTax(Line& line) {
  const short tax_file = context_->tax_master_file;
  if (!line.tax_group.empty()) {
    if (!taxes_) return Reject(ar_import_message(10643));
    if (tax_file > 0) {
      txRequest request{};
      request.command_id = static_cast<short>(task_.ID());
      request.tax_file = tax_file;
      ar_put_fixed(request.code, line.tax_group);
      const short found = TX_VALID_TAX_GROUP(&request, 0, 0, 0);
      if (!((found & 1) && (found & 8))) return Reject(ar_import_message(10625, "<37F>", line.tax_group));
      // The validator leaves the found group as the current record of the file, so the value must
      // be read before another lookup moves it.
      line.tax_group = ar_record_value(tax_file, kTaxGroupRecord, "GROUP").alpha;
    }
  }
  if (line.type == kTax && taxes_ && line.tax_id.empty()) return Reject(ar_import_message(10624, "<36> ID"));
  if (!line.tax_id.empty() && taxes_ && tax_file > 0) {
    txRequest request{};
    request.command_id = static_cast<short>(task_.ID());
    request.tax_file = tax_file;
    ar_put_fixed(request.code, line.tax_id);
    const short found = TX_VALID_TAX(&request, 0, 0, 0);
    if (!((found & 1) && (found & 8))) return Reject(ar_import_message(10625, "<36F> ID", line.tax_id));
    line.tax_id = ar_record_value(tax_file, kTaxRecord, "TAX").alpha;
    line.tax_credit = ar_record_value(tax_file, kTaxRecord, "TCACCT").alpha;
    line.tax_retainage_credit = ar_record_value(tax_file, kTaxRecord, "TRCACCT").alpha;
    line.tax_state = ar_record_value(tax_file, kTaxRecord, "TSTATE").alpha;
    line.tax_rate = ar_record_value(tax_file, kTaxRecord, "TRATE").number;
    line.tax_tracks_retainage = ar_record_value(tax_file, kTaxRecord, "TARRETH").number != 0;
    if (line.tax_credit.empty()) return Reject(upto_line_break(wklRCString().Get(10316, line.tax_id)) + " (644)");
  }
  return true;
}

// The given accounts (defaults false) or the defaulted ones, checked with the general ledger.
bool arInvoiceImport::ValidateAccounts(const Line& line, bool defaults) {
  struct Account {
    const std::string& account;
    short mask;
    int not_found;  // 10625 or 10676
    const char* name;
    const char* kind;
  };
  const short credit_mask = line.type == kAddition     ? 64
                            : line.type == kTax        ? 260
                            : line.type == kCredit     ? 68
                            : line.type == kPrepayment ? 32
                                                       : 64;
  const Account accounts[] = {
      {line.debit, 32, 10625, "<9F>", "accrual debit"},
      {line.credit, credit_mask, 10625, "<9F>", "accrual credit"},
      {line.cash_credit, 68, 10625, "<9F>", "cash credit"},
      {line.retainage_account, 32, 10676, "<64> receivable", "<64> receivable"},
      {line.tax_retainage, 0, 10676, "<36> <64>", "<36> <64>"},
  };
  // The first pass covers the three accounts a file can give; the second adds the two retainage
  // accounts, which are filled in by FillLine.
  const int count = defaults ? 5 : 3;
  bool any = false;
  for (int i = 0; i < count; ++i) any = any || !accounts[i].account.empty();
  // A line without accounts passes even where the general ledger isn't in use; naming an account
  // there is refused, and with the ledger in use but its file closed accounts pass unverified.
  if (!any) return true;
  if (!gl_active_) return Reject(ar_import_message(10680, "General Ledger", "GL"));
  if (!gl_ || gl_->master_file <= 0) return true;
  for (int i = 0; i < count; ++i) {
    const Account& a = accounts[i];
    if (a.account.empty()) continue;
    gl_->account_kind = a.mask;
    short status = 0;
    const short flags = GL_VALID_ACCOUNT(gl_, 0, 0, a.account.c_str(), 0, 0, &status);
    // gl_ is shared with later calls, so the kind filter is set for this one lookup and reset at
    // once.
    gl_->account_kind = 0;
    if (flags & GL_VALID) continue;
    const std::string shown = formatted(XK_GL_ACCOUNT, a.account);
    if (flags & GL_NOT_FOUND)
      return Reject(a.not_found == 10625 ? ar_import_message(10625, a.name, shown)
                                         : ar_import_message(10676, a.name, shown));
    return Reject(ar_import_message(10677, a.kind));
  }
  return true;
}

// The line's empty fields from its item, job, customer and the settings; then the accounts.
void arInvoiceImport::FillLine(Line& line) {
  const Invoice& inv = *invoice_;
  // The item's extra comes along with its job, because an extra belongs to a job; a line with its
  // own job keeps both of its values.
  if (!line.item.empty() && line.job.empty()) {
    line.job = line.item_job;
    line.extra = line.item_extra;
  }
  if (line.tax_group.empty()) line.tax_group = lookups_->DefaultTaxGroup(line.type);
  if (line.exempt.empty()) line.exempt = lookups_->DefaultExemptStatus(line.type);
  if (xd_empty_date(line.accounting_date)) line.accounting_date = inv.date;
  // Applies to lines other than tax lines, which have no tax group here and so keep the state
  // CheckLineTax took from the tax record.
  if (!line.tax_group.empty() && context_->tax_master_file > 0) {
    txRequest request{};
    request.tax_file = context_->tax_master_file;
    ar_put_fixed(request.code, line.tax_group);
    if (TX_VALID_TAX_GROUP(&request, 0, 0, 0) & 8)
      line.tax_state = ar_record_value(request.tax_file, kTaxGroupRecord, "GSTATE").alpha;
  }

  // The default accounts (only with the general ledger's file).
  if (accounts_ && gl_ && gl_->master_file > 0) {
    // A method other than 1 or 2 leaves both flags false, and then both the accrual and the cash
    // accounts get defaults.
    const bool cash = accounting_method_ == 2, accrual = accounting_method_ == 1;
    std::string contract_prefix;
    if (!inv.contract.empty()) contracts_->ContractPrefix(inv.contract, &contract_prefix);
    const std::string& customer_prefix = lookups_->Customer().gl_prefix;
    arAccountText prefix{};
    if (!inv.contract.empty())
      accounts_->ChoosePrefix3(line.item_prefix.c_str(), contract_prefix.c_str(), customer_prefix.c_str(), prefix);
    else accounts_->ChoosePrefix2(line.job_prefix.c_str(), customer_prefix.c_str(), prefix);
    arAccountText out{};
    short kind = 0;
    const short t = line.type;
    if (t >= 1 && t <= 7) {
      // Both the item account and the default index move with the type: type 3 takes
      // item_revenue[2] and default account 5 + 2 = 7. Without a contract the job's one revenue
      // account serves types 1 to 7.
      const std::string& explicit_account = !inv.contract.empty() ? line.item_revenue[t - 1] : line.job_revenue;
      accounts_->BuildAccount(prefix, true, explicit_account.c_str(), static_cast<short>(kBillingRevenue + t - 1), out,
                              &kind);
    } else if (t == kAddition) {
      accounts_->BuildAccount(prefix, true, "", kAdditionAccount, out, &kind);
    } else if (t == kTax) {
      // A tax line takes the account of its tax record; with none, the default credit stays empty,
      // and so does the debit derived from it.
      if (!line.tax_credit.empty()) accounts_->ApplyPrefix(prefix, true, line.tax_credit.c_str(), out);
      kind = 260;
    } else if (t == kCredit) {
      accounts_->BuildAccount(prefix, true, "", kDeductionAccount, out, &kind);
    } else if (t == kUnappliedCredit) {
      accounts_->BuildAccount(prefix, true, "", kUnappliedCreditAccount, out, &kind);
    }
    // Must be set before the lambda below is used: receivable and retainage accounts get their
    // prefix from this credit account, so that both sides of a line carry the same one.
    line.default_credit = out;
    line.credit_kind = kind;
    auto with_credit_prefix = [&](const std::string& base) {
      arAccountText composed{};
      accounts_->ApplyPrefix(line.default_credit.c_str(), false, base.c_str(), composed);
      accounts_->NormalizeAccount(composed);
      return std::string(composed);
    };
    auto settings_account = [&](short index) {
      arAccountText a{};
      accounts_->GetDefaultAccount(index, "", true, a, nullptr);
      return std::string(a);
    };
    if (!cash) {
      if (t == kPrepayment) {
        arAccountText pp{};
        accounts_->BuildAccount(prefix, true, "", kPrepaymentAccount, pp, nullptr);
        line.default_debit = pp;
      } else if (!line.default_credit.empty()) {
        line.default_debit =
            with_credit_prefix(!line.item_receivable.empty() ? line.item_receivable : settings_account(kReceivable));
      }
      if (t != kPrepayment)
        line.default_retainage = with_credit_prefix(
            !line.item_retainage.empty() ? line.item_retainage : settings_account(kRetainageReceivable));
      if (t == kTax && tax_retainage_)
        line.default_tax_retainage =
            with_credit_prefix(!line.tax_retainage_credit.empty() ? line.tax_retainage_credit : line.tax_credit);
    }
    // The cash credit reuses the accrual credit account unless the method is purely accrual.
    if (!accrual) line.default_cash_credit = line.default_credit;
  }
  if (line.debit.empty()) line.debit = line.default_debit;
  if (line.credit.empty()) line.credit = line.default_credit;
  if (line.cash_credit.empty()) line.cash_credit = line.default_cash_credit;
  // Lines without retainage keep these accounts empty, so CheckPeriod neither validates them nor
  // counts them in the period check.
  if (line.retainage != 0) {
    line.retainage_account = line.default_retainage;
    line.tax_retainage = line.default_tax_retainage;
  }
}

// Accounts of the other accounting method are dropped; then every account of the line against
// the general ledger and the period of its accounting date.
bool arInvoiceImport::CheckPeriod(Line& line) {
  // Done before the full validation, so an account of the method not in use can't get the line
  // refused there; the drop is noted and the line goes on.
  if (accounting_method_ == 1 && !line.cash_credit.empty()) {
    line.cash_credit.clear();
    Note(ar_import_message(10678, "accrual", "cash"), &line);
  } else if (accounting_method_ == 2 && !(line.debit.empty() && line.credit.empty() && line.retainage_account.empty() &&
                                          line.tax_retainage.empty())) {
    line.debit.clear();
    line.credit.clear();
    line.retainage_account.clear();
    line.tax_retainage.clear();
    Note(ar_import_message(10678, "cash", "accrual"), &line);
  }
  if (!ValidateAccounts(line, true)) return false;
  if (!accounts_) return true;
  std::vector<std::string> list;
  for (const std::string* a :
       {&line.debit, &line.credit, &line.cash_credit, &line.retainage_account, &line.tax_retainage})
    if (!a->empty()) list.push_back(*a);
  // An answer of 0 leads on to the period result and other answers accept the line; without
  // accounts there is no period to check.
  if (list.empty() || accounts_->ValidateAccountList(list, line.accounting_date, true) != 0) return true;
  short first = 0, second = 0;
  std::string text;
  accounts_->GetPeriodResult(&first, &second, &text);
  // A second result of 4 refuses the line, and 3 gives a note about the invoice as a whole; a
  // first result of 3 gives a note naming the line.
  if (second == 4) return Reject(text + " (670)");
  if (second == 3) Note(text, nullptr);
  if (first == 3) Note(wklRCString().Get(10324) + " (671)", &line);
  return true;
}

// ---- the whole invoice ----------------------------------------------------------------------

bool arInvoiceImport::Complete() {
  // Works on the invoice as a whole once its records were accepted. Numbers are issued last, after
  // the sums and tax checks, so an invoice refused by those uses none up.
  Invoice& inv = *invoice_;
  if (!inv.node) return Reject(ar_import_message(10605));
  if (std::string sums = inv.sums.Check(inv.amount, inv.retainage); !sums.empty()) return Reject(sums);
  // Linking may leave lines pointing inside the list; the loops and the tax computation below need
  // its head.
  inv.node->lines = ar_first_line(inv.node->lines);
  if (context_->tax_master_file > 0) {
    char text[AR_TAX_ID_LIST_LEN] = "";
    // Computes the taxable amounts, which the duplicate tax test below reads, so it has to come
    // first. Bit 1 refuses the invoice, bit 2 just adds a note.
    const short result = AR_CHECK_AND_COMPUTE_TAXABLE(inv.node->lines, context_->tax_master_file, text, 0);
    if (result & 1) return Reject(ar_import_message(10614, text));
    if (result & 2) Note(ar_import_message(10672), nullptr);
  }
  // Compares each pair of tax lines once. The same tax id may appear twice if both lines have a
  // taxable amount; a zero on either side refuses the invoice.
  if (taxes_)
    for (arTransactionNode* a = inv.node->lines; a; a = a->next)
      for (arTransactionNode* b = a->next; b && a->TATYPE == kTax; b = b->next)
        if (b->TATYPE == kTax && same_text(a->TTAXID, b->TTAXID) && (a->TTAXABL == 0 || b->TTAXABL == 0))
          return Reject(upto_line_break(wklRCString().Get(10337)) + " (673)");
  // Numbers issued here are taken back with the group's savepoint when it is not imported.
  if (inv.draw.empty()) {
    arDocumentText draw{};
    if (contracts_->IsOpen()) draws_->NextFor(draw, inv.contract.c_str(), inv.customer.c_str());
    else draws_->Next(draw);
    inv.draw = draw;
    if (inv.draw.empty() && inv.names_job) return Reject(ar_import_message(10615));
  }
  if (inv.invoice.empty()) {
    // The common library's counter passes over the ids the current file holds: each of them is
    // an id issued and found a duplicate, and counts as an attempt.
    std::optional<double> counter = LastInvoiceId();
    // Asks for ids until one is free. An id already used counts toward kInvoiceIdAttempts; a
    // counter that issues nothing, or too many attempts, leaves invoice empty and ends in 10675.
    for (int attempt = 0; inv.invoice.empty();) {
      arDocumentText id{};
      if (invoice_ids_->Next(id) != 1) break;
      const double issued = std::strtod(id, nullptr);
      const bool passed_over = !duplicates_allowed_ && counter && issued > *counter + 1;
      // With the counter at 100 and 105 issued, 101 to 104 were passed over and 105 itself counts,
      // so attempt grows by 5; at 121 it would grow by 21 and end the search. The cap of 1000
      // keeps the conversion to int in range.
      attempt += passed_over ? static_cast<int>(std::min(issued - *counter, 1000.0)) : 1;
      counter = issued;
      if (attempt > kInvoiceIdAttempts) break;
      const short use = duplicates_allowed_ ? short{AR_BILLING_INVOICE_FREE} : InvoiceIdUse(id);
      if (use == AR_BILLING_INVOICE_UNCHECKED) return Reject(ar_import_message(kMsgBillingUnchecked, id));
      if (use == AR_BILLING_INVOICE_FREE) inv.invoice = id;
    }
    if (inv.invoice.empty()) return Reject(ar_import_message(10675));
  }
  ar_put_fixed(inv.node->AINV, inv.invoice);
  ar_put_fixed(inv.node->ADRAW, inv.draw);
  for (arTransactionNode* l = inv.node->lines; l; l = l->next) {
    ar_put_fixed(l->TINV, inv.invoice);
    ar_put_fixed(l->TDRAW, inv.draw);
  }
  return true;
}

// Stores the finished invoice and, for an id given in the file, registers it. The caller's
// savepoint covers both writes, so a failure in the second also undoes the first once Import rolls
// back.
short arInvoiceImport::Write() {
  Invoice& inv = *invoice_;
  context_->current = inv.node;
  // Ownership moves to the context; leaving the pointer would have EndGroup free the node a second
  // time.
  inv.node = nullptr;
  short status = ar_store_entry(context_, true, nullptr);
  if (status == XIO_OK && inv.invoice_given) {
    // A given id counts as used only once its invoice is written.
    status = AR_UPDATE_INVOICE_ID(context_->master_file, inv.invoice.c_str());
  }
  if (context_->current) AR_FREE_ACTIVITY_TRANSACTIONS(&context_->current, 1);
  if (status != XIO_OK) return status;
  ++totals_.imported;
  totals_.amount += inv.amount;
  totals_.retainage += inv.retainage;
  return XIO_OK;
}

// ---- listings and the report ----------------------------------------------------------------

void arInvoiceImport::Rejection(long line, const std::string& reason) {
  // errors is set for any listed reason, including those about files or the commit that belong to
  // no group. A line of 0 prints as seven blanks, 42 as five blanks and the number, and the reason
  // is cut to 100 characters.
  totals_.errors = true;
  const std::string number = line > 0 ? right(std::to_string(line), 7) : std::string(7, ' ');
  std::string text = number + " " + reason.substr(0, 100);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  rejections_.push_back(text);
}

// Keeps the text with the invoice, not the listing, so a later rejection takes it along. With a
// line, its type, item and amount are added; an amount of 123456 prints as 1234.56.
void arInvoiceImport::Note(const std::string& text, const Line* line) {
  std::string out = "        " + text;
  if (line) {
    out += fmt::format("  Distribution amount type {:2d}", line->type);
    if (!line->item.empty()) out += " " + formatted(XK_CONTRACT_ITEM, line->item);
    out += fmt::format(" {:13.2f}", line->amount / 100.0);
  }
  invoice_->notes.push_back(out);
}

// Has to run after Complete and Write, when the id is known, and before EndGroup empties the
// invoice. It reads the Invoice fields, since the node has been given away.
void arInvoiceImport::KeepNotes() {
  const Invoice& inv = *invoice_;
  if (inv.notes.empty()) return;
  std::string id = wklRepTermCode("<306F>:") + " " + formatted(XK_CUSTOMER, inv.customer);
  if (!inv.contract.empty()) id += " " + formatted(XK_CONTRACT, inv.contract);
  if (!inv.invoice.empty()) id += " " + inv.invoice;
  id += fmt::format(" {:02d}-{:02d}-{:4d}", inv.date.month, inv.date.day, inv.date.year);
  information_.push_back(id);
  information_.insert(information_.end(), inv.notes.begin(), inv.notes.end());
}

void arInvoiceImport::PrintReport(short printer) {
  auto wr = [&](const std::string& text) { xp_wr_line(printer, 1, text.c_str(), 0); };
  wr(column(wklRCString().Get(10617), 14, std::filesystem::path(options_.options.import_file).string().substr(0, 80)));
  wr(column(wklRCString().Get(10618), 14, std::filesystem::path(options_.options.reject_file).string().substr(0, 80)));
  wr("");
  if (!totals_.failed) {
    wr(column("Batch:", 30, BatchId()));
    wr(column(wklRepTermCode(wklRCString().Get(10619)), 30, right(std::to_string(totals_.imported), 15)));
    wr(column(wklRCString().Get(10620), 30, right(xk_format_amount(totals_.amount), 16)));
    wr(column(wklRepTermCode(wklRCString().Get(10621)), 30, right(xk_format_amount(totals_.retainage), 16)));
  }
  if (!rejections_.empty()) {
    wr("");
    wr("");
    wr("    ");
    wr(wklRCString().Get(10602));
    wr("    ");
    wr(right(wklRCString().Get(10603), 7) + " " + wklRCString().Get(10604));
    for (const std::string& line : rejections_) wr(line);
  }
  if (!information_.empty()) {
    wr("");
    wr("");
    for (const std::string& line : information_) wr(line);
  }
}

// Runs a whole import without a window: SetUp, a wide printer, Import, then closing the printout.
// A failed SetUp returns before the printer is opened, so report and rejections stay as the caller
// passed them.
arImportTotals ar_import_invoices(qvTask& task, const wkl_imp_options_block& options, std::string* report,
                                  std::vector<std::string>* rejections) {
  arInvoiceImport run(task, true);
  run.SetOptions(options);
  arImportTotals totals;
  if (run.SetUp() != 0) {
    totals.failed = true;
    return totals;
  }
  const short printer = xp_open_printer({"Import Invoices", "Import", XP_WIDE, false});
  totals = run.Import(printer);
  if (rejections) *rejections = run.Rejections();
  std::string where;
  if (xp_close_printer(printer, &where) == 0 && report) *report = where;
  return totals;
}
