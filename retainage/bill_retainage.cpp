/*
 * Runs one retainage billing session, from opening the files to posting the batch. Start does the
 * set-up, then opens the window or, with no user present, goes straight to the journal hub.
 * PanelCallback passes window events to the field objects and to OnButton; Bill turns the criteria
 * or the picked items into an activity chain, stores it and keeps its key in billed_. PrintAndPost
 * prints the invoices of those keys and the batch's journal, then posts. status_ carries the
 * outcome to HubDone and Start: 1 done, 2 back to the window, 3 failed. Cleanup deletes the run,
 * so no member may be touched after it.
 */
#include "retainage/bill_retainage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/application.h"
#include "app/binding.h"
#include "app/constants.h"
#include "app/contracts.h"
#include "app/gl_account_helper.h"
#include "app/messages.h"
#include "app/activity.h"
#include "app/settings.h"
#include "app/task.h"
#include "entry/activity_records.h"
#include "entry/entry_run.h"
#include "entry/journal_design.h"
#include "entry/posting.h"
#include "platform/print/hub.h"
#include "platform/print/print_file.h"
#include "platform/print/printer.h"
#include "platform/print/ranges.h"
#include "platform/framework/application.h"
#include "platform/framework/options.h"
#include "platform/base/debug.h"
#include "platform/base/fatal.h"
#include "platform/base/memory.h"
#include "platform/batch/batch.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "retainage/bill_builder.h"
#include "retainage/by_invoice.h"
#include "retainage/tasks.h"
#include "suite/interfaces/retainage.h"

namespace {

constexpr qvpoObjectID kEngineObject{QVPO_MODULE_BY_CODE, "ARCOMMON", "_ar_new_bill_retainage"};
constexpr short kBatchType = 1;
// Buttons.
constexpr short kCancel = 1, kFinish = 4, kList = 5, kBill = 11, kSelectInvoices = 12;
// The window's own program message: end the run once the current event is over.
constexpr short kMsgEnd = XW_MSG_PROGRAM + 1;
// Messages.
constexpr int kMsgRequired = 10433, kMsgNoEngine = 10434, kMsgOverAvailable = 10435, kMsgNegative = 10438,
              kMsgDuplicate = 10333, kMsgDrawRequired = 10754;
// ConfirmCriteriaChange joins these texts into one question in this order, which is the order of
// the sentences and not of the numbers.
constexpr int kMsgClearSelection[] = {10441, 10439, 10440};
constexpr const char* kCannotSplit =
    "Unable to divide the amount between <64> and <36> <64>: nothing is available to divide by. Enter the <36> "
    "<64> apart or track <36> <64> in AR Settings.";

// What the journal and the billing invoices need of their designs.
constexpr short kTransactionRecord = 1, kDistributionRecord = 3;
constexpr short kJournalKey = 10;  // TAPPL, TBATCH, TSOURCE, TENTLIN, TINV
constexpr short kDocumentKey = 0;  // RCUST, RSTYPE, RDATE, RSSEQ, RASEQ, RDSEQ
constexpr arJournalNeeds kJournalNeeds{"ART", kTransactionRecord, kJournalKey, 10376, "transaction",
                                       "appl, batch, source, entry line, invoice", 7};
constexpr arJournalNeeds kDocumentNeeds{"ARA", kDistributionRecord, kDocumentKey, 10432, "distribution",
                                        "<300>, status type, status date, status seq, activity seq", 6};
constexpr int kMsgDesignUnreadable = 10361;

// PrintAndPost answers false only for a return to the window. A failed print or posting therefore
// gives 0 here too, and HubDone tells it apart by status_ 3.
short bill_print_and_post(void* run, xh_print_def* print) {
  return static_cast<BillRetainage*>(run)->PrintAndPost(print) ? 0 : 1;
}
void bill_hub_done(void* run, short hub_result) { static_cast<BillRetainage*>(run)->HubDone(hub_result); }

// A message that comes while the window has no run attached is answered with 1 and goes no
// further.
short bill_proc(short window, short message, short field, short type, short id, long, long) {
  auto* run = static_cast<BillRetainage*>(xw_get_data(window));
  return run ? run->PanelCallback(window, message, field, type, id) : 1;
}

// A macro replay counts as having no user although it is not in the background. Such a run skips
// the window but, unlike a background run, takes its own run number and is handed no options.
bool interactive() {
  const qvMainApp* app = QVGetApp();
  return app && !app->InBackground() && app->MacroStatus() != QV_MACRO_REPLAY;
}

bool in_background() {
  const qvMainApp* app = QVGetApp();
  return app && app->InBackground();
}

// The options handed to a background run: the run number, the design names, whether the
// contracts module keeps file codes of this task, the number of billed keys, then one key each.
constexpr short kRunOption = 1, kJournalDesignOption = 2, kDocumentDesignOption = 3, kContractCodesOption = 4,
                kContractTransactionsOption = 5, kKeyCountOption = 6, kFirstKeyOption = 7;
// Writer and reader both pass this size, so it must stay the same on both sides. A name longer
// than 255 characters is cut.
constexpr short kDesignOptionSize = 256;
// A billed key as handed over: customer, status type, status date, status and activity sequence.
struct HandedKey {
  // Eleven characters may fill the array with no terminating zero, so the reader has to bound the
  // length.
  char customer[11];
  char status_type[2];
  char status_date[6];
  char status_sequence[2];
  char activity_sequence[2];
};
// Byte arrays leave no padding between the members, so the bytes written are exactly those read:
// 11 + 2 + 6 + 2 + 2 = 23. Members of their natural types could be aligned apart and change the
// size.
static_assert(sizeof(HandedKey) == 23);

// Whether amount lies between 0 and available on available's side.
bool within(double amount, double available) {
  // With -500 available, -200 passes while 100 and -600 are refused. With 0 available only 0
  // passes.
  return available >= 0 ? amount >= 0 && amount <= available : amount <= 0 && amount >= available;
}

}  // namespace

// The run owns itself and is deleted by its own Cleanup, which may already have happened when
// run->Start() returns. The pointer must not be used after that call.
void BillRetainageTask::Start() {
  auto* run = new BillRetainage(*this);
  run->Start();
  xw_refresh();
}

// The qualified call runs qvTask's own Start. A virtual call would come back to
// BillRetainageTask::Start and create one run after another.
BillRetainage::BillRetainage(arTask& task) : task_(task) { task_.qvTask::Start(); }

// The task's result is read from ok_ here, so ok_ must be settled before Cleanup is called.
BillRetainage::~BillRetainage() { task_.End(ok_ ? QV_TASK_SUCCEEDED : QV_TASK_FAILED); }

// Ended can be reached from any stage, Open only from Starting. PanelCallback goes by the stage to
// ignore late messages.
void BillRetainage::SetStage(Stage stage) {
  X_DEBUG_CHECK(stage == Stage::Ended || stage_ == Stage::Starting, "the window opens once, after the set-up");
  stage_ = stage;
}

// Returns true only on the path that opens the window. False does not mean failure: a run without
// a user that printed and posted well also returns false, since it is over and deleted by then.
bool BillRetainage::Start() {
  // The order matters. OpenFiles reads the design names from the settings,
  // RestoreBackgroundOptions replaces them with those handed over, and the design checks need both
  // the names and the open files. The batch comes last, so none is selected when an earlier step
  // refuses.
  if (!OpenFiles() || !CreateContext() || !RestoreBackgroundOptions() || !OpenRecapList() ||
      !ValidateDesign(document_design_, kDocumentNeeds) || !ValidateDesign(journal_design_, kJournalNeeds) ||
      !SelectBatch()) {
    ok_ = false;
    // Deletes this object; after it only a constant may be returned.
    Cleanup();
    return false;
  }
  if (!interactive()) {
    // No window without a user: the journal and the billing invoices an interactive run handed
    // over are printed and its batch is posted.
    RunJournalHub();
    // Without a window there is nowhere to go back to, so status 2 (nothing printed, or a refused
    // design) counts as failure as much as status 3.
    if (status_ != 1) ok_ = false;
    Cleanup();
    return false;
  }
  DisplayPanel();
  return true;
}

// Opens the files of the run and copies the settings into members. A false return leaves whatever
// was opened to Cleanup, which tests each handle.
bool BillRetainage::OpenFiles() {
  const short id = static_cast<short>(task_.ID());
  short status = 0;
  context_ = ar_new_activity_info(task_.ID());
  context_->next_entry_line = 1;
  context_->master_file = ar_open_entry_file(AR_OPEN_MASTER_FILE, id, 0, 0, &status);
  if (status != 0 || context_->master_file <= 0) return false;
  {
    arSettings settings(context_->master_file);
    if (settings.AttachColumns(false) != XIO_OK) return false;
    journal_ = settings.SBILJRN.Value();
    duplicates_allowed_ = settings.SDUPINV.Get();
    tax_tracked_ = settings.STAXRET.Get();
    // History serves the duplicate check on invoice ids, and those are entered in the window,
    // which a run without a user does not have.
    check_history_ = settings.SCHKHIS.Get() && interactive();
    journal_design_ = settings.SBILDSN.Get();
    document_design_ = settings.SBILFRM.Get();
    order_ = static_cast<short>(settings.SCASORD.Get());
  }
  context_->activity_file = ar_open_entry_file(AR_OPEN_ACTIVITY_FILE, id, 1, 0, &status);
  if (status != 0 || context_->activity_file <= 0) return false;
  if (check_history_) {
    // A user's cancel stops the run, but any other failure to open the history leaves the file at
    // 0 and the run goes on without it.
    const short file = ar_open_entry_file(AR_OPEN_ACTIVITY_FILE, id, 2, 0, &status);
    if (status == XIO_CANCELLED) return false;
    history_file_ = file > 0 ? file : 0;
  }
  context_->transaction_file = ar_open_entry_file(AR_OPEN_TRANSACTION_FILE, id, 2, 0, &status);
  return status == 0 && context_->transaction_file > 0;
}

// Sets up what the billing works with: the engine, the contracts, job cost and ledger contexts,
// the run number and the item list. contracts_, jc_update_ and gl_update_ may stay null, and later
// code takes null as "not used".
bool BillRetainage::CreateContext() {
  const unsigned short id = task_.ID();
  void* engine = nullptr;
  if (ar_get_interface_object(kEngineObject, ar_bill_retainage_interface_id, &engine) != AR_OBJECT_OK || !engine) {
    wklRCString().Display(XW_MSG_STOP, kMsgNoEngine);
    return false;
  }
  engine_ = static_cast<arBillRetainageEngine*>(engine);
  // The engine is obtained as a counted object and is released in Cleanup, also when a later step
  // here fails.
  engine_->Initialize(context_->activity_file);
  if (zc_interface_active("AR", "CN") == 1) {
    contracts_ = std::make_unique<ContractInterface>();
    if (contracts_->Open(static_cast<short>(id)) != 1) return false;
    const short status = contracts_->WriteEntry(static_cast<short>(id), "CNC", 0, 0, nullptr);
    if (status != XIO_OK && status != XIO_NOT_FOUND) return false;
  }
  ar_new_update_contexts(id, context_, &jc_update_, &gl_update_);
  if (jc_update_) {
    // Starts at 1, so extras count as used only when the call answers 2. When no job cost master
    // is open there is nothing to tell by, and the extra field is kept as well.
    short extras = 1;
    const short status = ar_open_job_cost_master(jc_update_, &extras);
    if (status != XIO_OK && status != XIO_NOT_FOUND) return false;
    extras_used_ = extras == 2 || jc_update_->master_file <= 0;
  }
  // A ledger master that is missing or locked does not stop the run: its handle is then simply not
  // set. Any other error does.
  if (gl_update_ && zc_create_entries("AR", "GL")) {
    short status = 0;
    const short file = ar_open_entry_file(GL_OPEN_MASTER_FILE, static_cast<short>(id), 0, 0, &status);
    if (file > 0) gl_update_->master_file = file;
    else if (status != XIO_NOT_FOUND && status != XIO_LOCKED && status != XIO_OK) return false;
  }
  // A background run keeps the run number of the interactive run it repeats.
  if (!in_background()) context_->run = zc_increment_lastrun(id, context_->transaction_file, 1);
  // by_invoice_ works on this very list through a raw pointer, so what the user picks there is
  // what Bill finds in items_.
  items_ = std::make_unique<ItemList>(context_, contracts_.get());
  items_->tax_retainage_tracked = tax_tracked_;
  by_invoice_ = std::make_unique<BBIMainWindow>(items_.get(), context_, contracts_.get());
  return true;
}

// A background run opens no recap list and counts that as success; PrintAndPost and Cleanup test
// the handle before they use it.
bool BillRetainage::OpenRecapList() { return in_background() || ar_open_recap_list(task_.ID(), &recap_list_) == 1; }

// Any answer but a chosen batch makes Start end the run, before a window is shown or anything is
// billed.
bool BillRetainage::SelectBatch() {
  return ar_select_run_batch(*context_, this, {AR_SOURCE_RETAINAGE_BILLING, kBatchType, ZZ_SELECT_NEW}) ==
         ZZ_SELECT_CHOSEN;
}

// ---- the window -------------------------------------------------------------------------------

void BillRetainage::DisplayPanel() {
  // Set before the window is displayed, because its messages can arrive while xw_display_panel is
  // still running.
  SetStage(Stage::Open);
  const short screen = ar_application() ? ar_application()->ScreenFile().Handle() : 0;
  panel_ = xw_display_panel(screen, "BILL", "BILL", static_cast<short>(task_.ID()), bill_proc, this);
  // Cleanup deletes the run here. DisplayPanel and Start touch no member afterwards.
  if (!panel_) {
    ok_ = false;
    Cleanup();
  }
}

// Answers the built message: draws the buttons, creates one object for each field, links them, and
// then hides what the company does not use. The links must stand before the hiding, since fields
// can act on their linked fields when hidden.
void BillRetainage::BuildPanel(short panel) {
  // Stored here as well as in DisplayPanel: UpdateButtons and the field objects need the panel
  // now, which may be before xw_display_panel has returned it.
  panel_ = panel;
  for (short f : {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14}) wklExpandTextForField(panel, f, 0);
  if (tax_tracked_)
    for (short f : {13, 15}) wklExpandTextForField(panel, f, 24);
  xw_draw_button(panel, kBill, "~Bill", 0, 0, XW_BUTTON_DEFAULT);
  xw_draw_button(panel, kSelectInvoices, wklRepTermCode("Select ~<306PI>").c_str(), 0, 0, 0);
  xw_draw_button(panel, kCancel, "~Cancel", 0, 0, 0);
  xw_draw_button(panel, kList, "~List", 0, 0, 0);

  const short id = static_cast<short>(task_.ID());
  // The fields keep a reference to criteria_, not a copy. That is why its amount can be filled in
  // further down, after the criterion fields were created, and why criteria_ must outlive them.
  criteria_.command_id = id;
  criteria_.master_file = context_->master_file;
  criteria_.job_cost_file = jc_update_ ? jc_update_->master_file : short{0};
  criteria_.contracts = contracts_.get();
  // A pointer to the member, so that the fields see its present state and not the one at creation.
  criteria_.amounts_filled = &amounts_filled_;
  fields_.clear();
  // A placeholder for index 0, so that a field's number is its index in fields_. The objects have
  // to be added in the order of the field numbers, and some take pointers to fields added before
  // them.
  fields_.push_back(std::make_unique<BillWindowField>(panel, 0));
  fields_.push_back(std::make_unique<CustomerField>(panel, criteria_));
  fields_.push_back(std::make_unique<ContractField>(panel, criteria_, fields_[1].get()));
  fields_.push_back(std::make_unique<ItemField>(panel, criteria_, fields_[1].get(), fields_[2].get()));
  fields_.push_back(std::make_unique<JobField>(panel, criteria_));
  fields_.push_back(std::make_unique<ExtraField>(panel, criteria_));
  fields_.push_back(std::make_unique<PhaseField>(panel, criteria_));
  fields_.push_back(std::make_unique<InvoiceField>(panel, context_->master_file, context_->activity_file, history_file_,
                                                   duplicates_allowed_, &task_));
  fields_.push_back(
      std::make_unique<DrawField>(panel, context_->master_file, fields_[1].get(), fields_[2].get(), &task_, contracts_.get()));
  fields_.push_back(std::make_unique<AcctDateField>(panel, context_->master_file));
  fields_.push_back(std::make_unique<TranDateField>(panel));
  fields_.push_back(std::make_unique<PercentField>(panel));
  auto amount = std::make_unique<AmountField>(panel, engine_, tax_tracked_);
  criteria_.amount = amount.get();
  fields_.push_back(std::move(amount));
  fields_.push_back(std::make_unique<TaxAmountField>(panel));
  fields_.push_back(std::make_unique<BillWindowField>(panel, AR_BILL_AVAILABLE));
  fields_.push_back(std::make_unique<BillWindowField>(panel, AR_BILL_TAX_AVAILABLE));
  // The links: who depends on whom.
  const std::pair<short, std::vector<short>> links[] = {
      {AR_BILL_CUSTOMER, {AR_BILL_AMOUNT, AR_BILL_CONTRACT, AR_BILL_ITEM, AR_BILL_JOB}},
      {AR_BILL_CONTRACT, {AR_BILL_ITEM, AR_BILL_JOB, AR_BILL_AMOUNT}},
      {AR_BILL_ITEM, {AR_BILL_AMOUNT}},
      {AR_BILL_JOB, {AR_BILL_CONTRACT, AR_BILL_EXTRA, AR_BILL_COST_CODE, AR_BILL_AMOUNT}},
      {AR_BILL_EXTRA, {AR_BILL_JOB, AR_BILL_COST_CODE, AR_BILL_AMOUNT}},
      {AR_BILL_COST_CODE, {AR_BILL_JOB, AR_BILL_EXTRA, AR_BILL_AMOUNT}},
      {AR_BILL_DRAW, {AR_BILL_JOB}},
      {AR_BILL_PERCENT, {AR_BILL_AMOUNT, AR_BILL_AVAILABLE, AR_BILL_TAX_AMOUNT, AR_BILL_TAX_AVAILABLE}},
      {AR_BILL_AMOUNT,
       {AR_BILL_CUSTOMER, AR_BILL_CONTRACT, AR_BILL_ITEM, AR_BILL_JOB, AR_BILL_EXTRA, AR_BILL_COST_CODE, AR_BILL_AVAILABLE,
        AR_BILL_TAX_AMOUNT, AR_BILL_TAX_AVAILABLE}},
      {AR_BILL_TAX_AMOUNT, {AR_BILL_TAX_AVAILABLE}},
  };
  // The position in the list is the kind handed to SetLink. For the contract, kind 0 is the item,
  // 1 the job and 2 the amount; reordering a list would link the wrong fields without any error.
  for (const auto& [from, to] : links)
    for (size_t kind = 0; kind < to.size(); ++kind) F(from).SetLink(static_cast<int>(kind), &F(to[kind]));
  // The dates are shown at once, while the invoice, the draw and the amounts wait until the user
  // gets to them.
  F(AR_BILL_ACCOUNTING_DATE).Display();
  F(AR_BILL_TRANSACTION_DATE).Display();

  // What the company does not use goes, and what stands below moves up.
  if (!contracts_) {
    // The moves add up: with neither contracts nor extras the cost code rises by 2 + 1 = 3 rows.
    F(AR_BILL_CONTRACT).Hide();
    for (short f : {AR_BILL_JOB, AR_BILL_EXTRA, AR_BILL_COST_CODE}) F(f).Move(0, -2);
  }
  if (!jc_update_) F(AR_BILL_JOB).Hide();
  if (!extras_used_) {
    F(AR_BILL_EXTRA).Hide();
    F(AR_BILL_COST_CODE).Move(0, -1);
  }
  if (!tax_tracked_)
    for (short f : {AR_BILL_TAX_AMOUNT, AR_BILL_TAX_AVAILABLE}) F(f).Hide();
  xw_set_active_field(panel, AR_BILL_CUSTOMER);
  UpdateButtons(AR_BILL_CUSTOMER);
}

// field is the one the user is in or going to; it decides List and Finish. The other buttons
// depend on the values in the panel alone.
void BillRetainage::UpdateButtons(short field) {
  // Fields exist only between BuildPanel and Cleanup; outside that time there is nothing to
  // update.
  if (!panel_ || fields_.empty()) return;
  auto enable = [&](short button, bool on) { on ? xw_enable_button(panel_, button) : xw_disable_button(panel_, button); };
  enable(kList, field < static_cast<short>(fields_.size()) && F(field).CanList());
  // One amount is enough, so tax retainage can be billed with a retainage amount of 0.
  const bool amounts = F(AR_BILL_AMOUNT).Number() != 0 || F(AR_BILL_TAX_AMOUNT).Number() != 0;
  const bool dates = !xd_empty_date(F(AR_BILL_ACCOUNTING_DATE).Date()) && !xd_empty_date(F(AR_BILL_TRANSACTION_DATE).Date());
  enable(kBill, amounts && !F(AR_BILL_INVOICE).GetValue().empty() && dates);
  enable(kSelectInvoices, !F(AR_BILL_CUSTOMER).GetValue().empty());
  // After the first billing Finish takes the place of Cancel, drawn once and kept for the rest of
  // the run. It works only from the customer field, where the window stands after a billing, so
  // that a half-entered billing is not left behind by it.
  if (billed_once_) {
    if (!finish_drawn_) {
      xw_clr_button(panel_, kCancel);
      xw_draw_button(panel_, kFinish, "~Finish", 0, 0, 0);
      finish_drawn_ = true;
    }
    enable(kFinish, field == AR_BILL_CUSTOMER);
  }
}

// The return value answers the window: 0 refuses an exit or a close, 1 lets it go on.
short BillRetainage::PanelCallback(short panel, short message, short field, short type, short id) {
  // Closing the window in Cleanup can still send messages here, when fields_ is already empty but
  // the object not yet deleted.
  if (stage_ == Stage::Ended) return 1;
  switch (message) {
    case XW_MSG_BUILT:
      BuildPanel(panel);
      return 1;
    case XW_MSG_FIELD_ENTERED:
      if (fields_.empty()) return 1;
      // Proposed only when an empty field is entered, so an id the user typed stays.
      if ((field == AR_BILL_INVOICE || field == AR_BILL_DRAW) && F(field).GetValue().empty()) F(field).FillDefault();
      // Fields 11 to 15 are the percent and the amounts; by then the criteria have been passed.
      // The flag keeps a later entry from overwriting what the user typed, until ClearSelection or
      // ResetWindow drops it.
      if (field > AR_BILL_TRANSACTION_DATE && field < AR_BILL_FIELDS && !amounts_filled_) {
        F(AR_BILL_AMOUNT).FillDefault();
        amounts_filled_ = true;
      }
      UpdateButtons(field);
      return 1;
    case XW_MSG_FIELD_EVENT:
      if (type == 105) return 1;
      // Cancel and Finish skip the check of the field being left, so a wrong value there cannot
      // hold the user in the window.
      if (type == XW_EVENT_BUTTON && (id == kFinish || id == kCancel)) return OnButton(id);
      {
        // Bill and Select Invoices act only after the field being left is accepted, so they work
        // on checked and remembered values.
        const short accepted = OnFieldExit(field, type, id);
        if (accepted && type == XW_EVENT_BUTTON && (id == kCancel || id == kFinish || id == kBill || id == kSelectInvoices))
          return OnButton(id);
        return accepted;
      }
    case XW_MSG_CLOSE_REQUEST:
      OnButton(kCancel);
      // The close is refused for now; the window goes when the posted end message reaches Cleanup.
      return 0;
    case XW_MSG_PROGRAM:
      // The message's field is the one to make active: a move that had to wait until the current
      // exit was over.
      xw_set_active_field(panel, field);
      return 1;
    case kMsgEnd:
      // The run is deleted here, so nothing but the return may follow.
      Cleanup();
      return 1;
    default:
      return 1;
  }
}

// Leaving a field goes through fixed steps: confirm a changed criterion against the picked items,
// check the value or list, take the change, then remember it. 0 keeps the user in the field.
short BillRetainage::OnFieldExit(short field, short type, short id) {
  if (field <= 0 || field >= AR_BILL_FIELDS) return 1;
  BillWindowField& f = F(field);
  // Asked before the check: keeping the selection puts the old value back before the check can
  // clear the fields that depend on the new one.
  if (ConfirmCriteriaChange(field)) ClearSelection();
  bool checked = true;
  if (type != XW_EVENT_BUTTON) {
    // An exit by key passes the key, an exit event 5 and anything else 0, the reasons Validate
    // distinguishes. Bill passes 5 as well.
    checked = f.Validate(type == XW_EVENT_KEY ? id : type == XW_EVENT_EXIT ? short{5} : short{0});
  } else if (id == kList) {
    checked = f.List();
  } else if (id == kBill) {
    checked = f.Validate(5);
  } else if (id != 2) {
    checked = f.Validate(0);
  }
  // A refused value is neither remembered nor marked as taken, so the next exit checks it again.
  if (!checked) {
    xw_set_active_field(panel_, field);
    return 0;
  }
  f.ClearModified();
  f.Display();
  // A code picked from a list is known only now.
  if (ConfirmCriteriaChange(field)) ClearSelection();
  if (field >= AR_BILL_CUSTOMER && field <= AR_BILL_COST_CODE) {
    // Slots 0 to 5 hold the criteria, so the extra, field 5, is in slot 4; slot 6 holds the draw.
    // An empty slot 6 means that no draw was accepted yet, and then a new customer or contract
    // proposes none.
    std::string& memory = remembered_[static_cast<size_t>(field - 1)];
    const std::string value = f.GetValue();
    // Compared before the slot is overwritten; afterwards the change could no longer be seen.
    const bool changed = memory != value;
    memory = value;
    // Another customer or contract may take its draw numbers from elsewhere.
    if (changed && (field == AR_BILL_CUSTOMER || field == AR_BILL_CONTRACT) && !remembered_[6].empty())
      F(AR_BILL_DRAW).FillDefault();
  } else if (field == AR_BILL_DRAW) {
    remembered_[6] = f.GetValue();
    // Select Invoices may go on without a draw, because the invoices picked there decide whether a
    // job is billed at all. Bill asks again.
    if (!(type == XW_EVENT_BUTTON && (id == 2 || id == kSelectInvoices)) && !CheckDrawRequired()) return 0;
  }
  UpdateButtons(field);
  return 1;
}

// Gives the criterion the present item list was built for, as a reference that SelectInvoices
// writes through. Valid for fields 1 to 6 only, as the array is indexed by field - 1.
std::string& BillRetainage::BuiltCriterion(short field) {
  std::string* built[] = {&by_invoice_->customer, &by_invoice_->contract, &by_invoice_->contract_item,
                          &by_invoice_->job,      &by_invoice_->extra,    &by_invoice_->cost_code};
  return *built[field - AR_BILL_CUSTOMER];
}

// True only when the user agrees to drop the item list. False covers both nothing to ask and a
// user who keeps the list, whose old value has then been put back.
bool BillRetainage::ConfirmCriteriaChange(short field) {
  if (items_->items.empty() || field < AR_BILL_CUSTOMER || field > AR_BILL_COST_CODE) return false;
  // Compared with the value the list was built for, not the last one entered: typing a new code
  // and then the old one again raises no question.
  const std::string& built = BuiltCriterion(field);
  if (F(field).GetValue() == built) return false;
  wklRCString text;
  for (int id : kMsgClearSelection) text.AddString(id);
  if (text.Display(XW_MSG_YES_NO_DEFAULT_NO) == XW_ANSWER_YES) return true;
  // The old value was checked when it was entered: as it stands again, nothing depends on it.
  F(field).PutValue(built);
  F(field).ClearModified();
  F(field).Display();
  xw_set_active_field(panel_, field);
  return false;
}

void BillRetainage::SelectInvoices() {
  // The criteria are taken over only for a new list. One that still has items keeps those it was
  // built for, which ConfirmCriteriaChange relies on.
  if (items_->items.empty()) {
    for (short field = AR_BILL_CUSTOMER; field <= AR_BILL_COST_CODE; ++field)
      BuiltCriterion(field) = remembered_[static_cast<size_t>(field - AR_BILL_CUSTOMER)];
    by_invoice_->tax_retainage = tax_tracked_ ? 1 : 0;
    by_invoice_->order = order_;
    items_->tax_retainage_tracked = tax_tracked_;
  }
  // Cancel puts the items back as they were, or as a date filter left them (nothing picked): the
  // amounts shown follow them, and a list with nothing picked leaves the billing to the criteria.
  if (by_invoice_->DoModal() == 1 || showing_picked_)
    ShowSelectedAmounts();
  else if (std::none_of(items_->items.begin(), items_->items.end(), [](const Items& i) { return i.item.selected; }))
    items_->items.clear();
  UpdateButtons(xw_active_field(panel_));
}

void BillRetainage::ShowSelectedAmounts() {
  double retainage = 0, tax = 0;
  // Kept apart from the sums, since picked items can cancel out: 500 and -500 total 0 and are
  // still a selection.
  bool picked = false;
  for (const Items& i : items_->items) {
    if (!i.item.selected) continue;
    picked = true;
    retainage += i.item.to_bill;
    tax += i.item.tax_to_bill;
  }
  // The amounts are the items', no longer a percent of what the criteria have available; they
  // are locked while any item is picked, so that no typed amount is taken for them.
  F(AR_BILL_PERCENT).PutNumber(0);
  F(AR_BILL_AMOUNT).PutNumber(retainage);
  F(AR_BILL_TAX_AMOUNT).PutNumber(tax);
  // The same loop unlocks the fields again when nothing is picked any more.
  for (short f : {AR_BILL_PERCENT, AR_BILL_AMOUNT, AR_BILL_TAX_AMOUNT}) F(f).SetOutputOnly(picked);
  showing_picked_ = picked;
  // An empty list is what tells Bill to go by the criteria.
  if (!picked) items_->items.clear();
}

void BillRetainage::ClearSelection() {
  items_->items.clear();
  showing_picked_ = false;
  for (short f : {AR_BILL_PERCENT, AR_BILL_AMOUNT, AR_BILL_TAX_AMOUNT}) F(f).SetOutputOnly(false);
  F(AR_BILL_PERCENT).PutNumber(0);
  F(AR_BILL_AMOUNT).Clear();
  // The next entry into the percent or amount fields then proposes the amounts for the new
  // criteria.
  amounts_filled_ = false;
}

// A draw is required as soon as a job is billed. With an item list the picked items tell, and the
// Job field is not looked at; without one the Job field does.
bool BillRetainage::CheckDrawRequired() {
  if (!F(AR_BILL_DRAW).GetValue().empty()) return true;
  // Items that are in the list but not picked do not count, even when they have a job.
  const bool job = std::any_of(items_->items.begin(), items_->items.end(),
                               [](const Items& i) { return i.item.selected && i.item.job[0]; }) ||
                   (items_->items.empty() && !F(AR_BILL_JOB).GetValue().empty());
  if (!job) return true;
  wklRCString().Display(XW_MSG_STOP, kMsgDrawRequired);
  if (xw_active_field(panel_) != AR_BILL_DRAW) xw_set_active_field(panel_, AR_BILL_DRAW);
  return false;
}

short BillRetainage::OnButton(short button) {
  switch (button) {
    case kCancel:
      // Tells the fields that no billing took the numbers they now show, on which a proposed
      // invoice number goes back. It must come before the fields are destroyed in Cleanup.
      F(AR_BILL_DRAW).SetCommitted(false);
      F(AR_BILL_INVOICE).SetCommitted(false);
      ok_ = false;
      task_.SetStatus(QV_TASK_CANCELLED);
      // Posted, not called: Cleanup closes the panel and deletes the run, which must not happen
      // while an event of that panel is still being handled by it.
      xw_post_message(panel_, kMsgEnd, 0, 0, 0, 0, 0);
      return 1;
    case kFinish:
      RunJournalHub();
      // HubDone sets this flag. RunJournalHub resets it first, so a design refused before the hub
      // opens leaves the user in the window.
      if (end_after_hub_) xw_post_message(panel_, kMsgEnd, 0, 0, 0, 0, 0);
      return 1;
    case kBill:
      Bill();
      return 1;
    case kSelectInvoices:
      SelectInvoices();
      return 1;
    default:
      return 1;
  }
}

// Checks the billing as a whole, since Bill can be pressed from any field. The first failure shows
// its message, makes its field active and answers false.
bool BillRetainage::ValidateBill() {
  auto refuse = [&](short field) {
    xw_set_active_field(panel_, field);
    return false;
  };
  const std::string invoice = F(AR_BILL_INVOICE).GetValue();
  if (invoice.empty()) {
    wklRCString().Display(XW_MSG_STATUS, kMsgRequired);
    return refuse(AR_BILL_INVOICE);
  }
  // Asked again here because the id may have been used since the field itself was checked.
  if (!duplicates_allowed_ &&
      AR_DUPLICATE_INVOICE(&task_, context_->activity_file, history_file_, invoice.c_str()) != 0) {
    wklRCString().Display(XW_MSG_STATUS, kMsgDuplicate);
    return refuse(AR_BILL_INVOICE);
  }
  if (!F(AR_BILL_ACCOUNTING_DATE).Validate(0)) return refuse(AR_BILL_ACCOUNTING_DATE);
  if (!F(AR_BILL_DRAW).Validate(0)) return refuse(AR_BILL_DRAW);
  const double amount = F(AR_BILL_AMOUNT).Number(), tax = F(AR_BILL_TAX_AMOUNT).Number();
  if (amount == 0 && tax == 0) {
    wklRCString().Display(XW_MSG_STATUS, kMsgRequired);
    return refuse(AR_BILL_AMOUNT);
  }
  // Retainage released already is not put back on hold: with tax retainage billed together with
  // the retainage, an amount would otherwise take what one of them lacks from the other.
  const auto& amounts = static_cast<const AmountField&>(F(AR_BILL_AMOUNT));
  // With -300 available, an amount of 50 is refused here and one of -50 goes on to the later
  // checks.
  if (amounts.Available() < 0 && amount > 0) {
    wklRCString().Display(XW_MSG_STOP, kMsgNegative);
    return refuse(AR_BILL_AMOUNT);
  }
  // Without tracked tax the one amount covers both parts, so it is held against the tax side too.
  // With 1000 of retainage and -50 of tax available, an amount of 200 is refused although the
  // retainage alone would allow it.
  if (amounts.TaxAvailable() < 0 && (tax_tracked_ ? tax : amount) > 0) {
    wklRCString().Display(XW_MSG_STOP, kMsgNegative);
    return refuse(tax_tracked_ ? AR_BILL_TAX_AMOUNT : AR_BILL_AMOUNT);
  }
  // Picked items: the Select Invoices window kept each invoice within what it has available.
  if (!items_->items.empty()) return true;
  // Between 0 and what is available, on the side it lies.
  const std::pair<short, short> checks[] = {{AR_BILL_AMOUNT, AR_BILL_AVAILABLE},
                                            {AR_BILL_TAX_AMOUNT, AR_BILL_TAX_AVAILABLE}};
  // Picks the message as well: with 500 available, -20 is on the opposite side and 600 is over
  // what is available.
  for (const auto& [field, available_field] : checks) {
    const double value = F(field).Number(), available = F(available_field).Number();
    if (within(value, available)) continue;
    const bool opposite = (available >= 0 && value < 0) || (available < 0 && value > 0);
    wklRCString().Display(XW_MSG_STOP, opposite ? kMsgNegative : field == AR_BILL_AMOUNT ? kMsgOverAvailable : 10437);
    return refuse(field);
  }
  return true;
}

// Hands the fields to the engine in stored form. False means that the amount could not be divided,
// and Bill then stops before anything is built.
bool BillRetainage::PushCriteria() {
  engine_->SetCustomer(F(AR_BILL_CUSTOMER).GetValue().c_str());
  engine_->SetContract(F(AR_BILL_CONTRACT).GetValue().c_str());
  engine_->SetContractItem(F(AR_BILL_ITEM).GetValue().c_str());
  engine_->SetJob(F(AR_BILL_JOB).GetValue().c_str());
  engine_->SetExtra(F(AR_BILL_EXTRA).GetValue().c_str());
  engine_->SetCostCode(F(AR_BILL_COST_CODE).GetValue().c_str());
  engine_->SetInvoice(F(AR_BILL_INVOICE).GetValue().c_str());
  engine_->SetDraw(F(AR_BILL_DRAW).GetValue().c_str());
  const x_date_type accounting = F(AR_BILL_ACCOUNTING_DATE).Date(), transaction = F(AR_BILL_TRANSACTION_DATE).Date();
  engine_->SetAccountingDate(&accounting);
  engine_->SetTransactionDate(&transaction);
  const double amount = F(AR_BILL_AMOUNT).Number();
  const auto& amounts = static_cast<const AmountField&>(F(AR_BILL_AMOUNT));
  // With tax tracked both fields go over as entered. Otherwise the entered amount covers both, and
  // ar_split_retainage replaces the two values with its shares.
  double retainage = amount, tax = F(AR_BILL_TAX_AMOUNT).Number();
  if (!tax_tracked_ &&
      !ar_split_retainage(amount, F(AR_BILL_AVAILABLE).Number(), amounts.TaxAvailable(), &retainage, &tax)) {
    xw_wr_message(panel_, XW_MSG_STOP, kCannotSplit, 0);
    return false;
  }
  engine_->SetRetainageAmount(retainage);
  engine_->SetTaxRetainageAmount(tax);
  // Starts at zero, so a read that fills nothing in means 0 days due.
  x_value_def days{};
  xio_get_field(context_->master_file, 1, xio_num(context_->master_file, 2, 1, "CDAYDUE"), &days);
  engine_->SetDaysDue(static_cast<unsigned short>(days.number));
  engine_->SetJournal(journal_);
  return true;
}

// Runs over each line of each activity in the chain and stops at the first refusal. It is called
// before the update, so a refusal leaves nothing stored.
bool BillRetainage::ValidateAccounts(arActivityNode* first) {
  arGLAccountHelper helper(context_, gl_update_, 0);
  for (arActivityNode* activity = first; activity; activity = activity->next)
    for (arTransactionNode* line = ar_first_line(activity->lines); line; line = line->next) {
      // An account the ledger no longer takes (missing, inactive) is named now, not at posting.
      for (const char* account : {line->TDA, line->TCA, line->TDA2, line->TCA2, line->RRETA, line->RTXRTA})
        if (account[0] && !helper.ValidateAccount(account, 0, 1)) return false;
      // After the accounts one by one, the line's accounts are checked together for its own
      // accounting date.
      if (helper.ValidateAccountList({line->TDA, line->TCA, line->TDA2, line->TCA2, line->RRETA, line->RTXRTA},
                                     line->TADATE, false) != 1)
        return false;
    }
  return true;
}

// Bills the picked items through RetainageBillBuilder or the criteria through the engine. Both
// give an activity chain, and the steps from the account check to the release of the chain are
// shared.
void BillRetainage::Bill() {
  if (!ValidateBill()) return;
  // A list that is not empty has something picked: SelectInvoices and ShowSelectedAmounts empty it
  // otherwise.
  const bool item_mode = !items_->items.empty();
  if (!item_mode && (!PushCriteria() || !engine_->CanBill(0))) return;
  if (!CheckDrawRequired()) return;
  // From here on there is no early return, because the wait has to be ended by xw_stop_wait below.
  xw_start_wait(wklRepTermCode("Billing <64>").c_str());
  arActivityNode* first = nullptr;
  if (item_mode) {
    RetainageBillBuilder builder(*items_, context_);
    builder.SetInvoice(F(AR_BILL_INVOICE).GetValue());
    builder.SetDraw(F(AR_BILL_DRAW).GetValue());
    builder.SetAccountingDate(F(AR_BILL_ACCOUNTING_DATE).Date());
    builder.SetTransactionDate(F(AR_BILL_TRANSACTION_DATE).Date());
    builder.SetJournal(journal_);
    x_value_def days{};
    xio_get_field(context_->master_file, 1, xio_num(context_->master_file, 2, 1, "CDAYDUE"), &days);
    builder.SetDueDate(static_cast<unsigned short>(days.number));
    first = builder.Build();
  } else {
    // On success the node belongs to context_->current and is freed with the chain at the end;
    // when the engine refuses, it was never attached and is freed right here.
    auto* node = static_cast<arActivityNode*>(x_alloc(sizeof(arActivityNode)));
    if (engine_->BuildActivity(node, context_->batch, context_->next_entry_line)) {
      first = node;
      context_->current = first;
    } else {
      x_free(node);
    }
  }
  // Stays -1 when no chain was built. That is neither stored nor refused for an account, so the
  // window keeps the fields and the picked items.
  short stored = -1;
  bool account_refused = false;
  if (first) {
    account_refused = !ValidateAccounts(first);
    // A refusal is shown by the library.
    if (!account_refused) stored = AR_UPDATE_ARA_INFORMATION(context_, 0, nullptr, item_mode ? 1 : 0, 0);
  }
  if (stored == 0) {
    billed_once_ = true;
    // Copied now, because the chain is freed below. PrintDesign later picks the invoice to print
    // by this key.
    BilledKey key{first->ACUST, first->ASTYPE, first->ADATE, first->ASSEQ, first->ASEQ};
    billed_.push_back(key);
    // The next billing starts past every entry line this one took.
    double last = context_->next_entry_line;
    for (const arActivityNode* a = first; a; a = a->next)
      for (const arTransactionNode* l = ar_first_line(a->lines); l; l = l->next) last = std::max(last, l->TENTLIN);
    context_->next_entry_line = last + 1;
    // Committed before the fields are cleared: an invoice id is recorded as used at this point,
    // and after Clear it would be gone.
    for (short f : {AR_BILL_DRAW, AR_BILL_INVOICE, AR_BILL_ACCOUNTING_DATE}) F(f).SetCommitted(true);
    F(AR_BILL_INVOICE).Clear();
    F(AR_BILL_DRAW).Clear();
    // With empty slots the next values count as new, and no draw is proposed again until one has
    // been accepted.
    for (std::string& memory : remembered_) memory.clear();
    xw_set_active_field(panel_, AR_BILL_CUSTOMER);
  } else if (account_refused) {
    // Nothing was stored; the entry line still moves on.
    context_->next_entry_line += 1;
  }
  // Billed, or refused for an account the ledger does not take (which the user cannot mend from
  // here), the window starts afresh and the picked items are dropped. A failed update keeps all
  // as it was, so that Bill can be pressed again.
  const bool afresh = stored == 0 || account_refused;
  if (afresh) items_->items.clear();
  // first points into this chain and must not be read from here on. The pointer is set to null so
  // that Cleanup does not meet the freed chain.
  AR_FREE_ACTIVITY_TRANSACTIONS(&context_->current, 1);
  context_->current = nullptr;
  xw_stop_wait();
  if (afresh) ResetWindow();
}

// Makes the window ready for the next billing. The customer is left as it stands.
void BillRetainage::ResetWindow() {
  F(AR_BILL_CONTRACT).Clear();
  F(AR_BILL_CONTRACT).SetOutputOnly(false);
  // The item and the extra are locked, as the contract and the job they belong to have just been
  // emptied.
  F(AR_BILL_ITEM).SetOutputOnly(true);
  F(AR_BILL_JOB).Clear();
  F(AR_BILL_JOB).SetOutputOnly(false);
  F(AR_BILL_EXTRA).SetOutputOnly(true);
  for (short f : {AR_BILL_PERCENT, AR_BILL_AMOUNT, AR_BILL_TAX_AMOUNT}) F(f).SetOutputOnly(false);
  showing_picked_ = false;
  F(AR_BILL_PERCENT).PutNumber(0);
  F(AR_BILL_AMOUNT).Clear();
  // Makes the next entry into the amounts propose them anew.
  amounts_filled_ = false;
  UpdateButtons(AR_BILL_CUSTOMER);
}

// Ends the run from whatever point it got to. Start can fail at any step, so each handle and
// pointer is tested before it is given up.
void BillRetainage::Cleanup() {
  SetStage(Stage::Ended);
  if (recap_list_.handle) zp_cls_print_file(recap_list_.handle);
  recap_list_.handle = 0;
  // The fields go while the panel and the files are still open, because giving back a number that
  // was not used needs them.
  fields_.clear();
  if (panel_) xw_cls_window(panel_);
  panel_ = 0;
  // The files are closed first: their handles are kept in the contexts freed next.
  if (gl_update_ && gl_update_->master_file > 0) xio_cls_file(gl_update_->master_file);
  if (jc_update_ && jc_update_->master_file > 0) xio_cls_file(jc_update_->master_file);
  ar_free_update_contexts(&jc_update_, &gl_update_);
  if (context_) {
    if (context_->batch) context_->batch->Release();
    for (short file : {context_->master_file, context_->activity_file, context_->transaction_file})
      if (file > 0) xio_cls_file(file);
    ar_free_activity_info(context_);
    context_ = nullptr;
  }
  if (history_file_ > 0) xio_cls_file(history_file_);
  if (engine_) engine_->Release();
  // Built on pointers to the items and the contracts, so it goes before both.
  by_invoice_.reset();
  items_.reset();
  contracts_.reset();
  // Requires a run created with new, as BillRetainageTask::Start does. The destructor then ends
  // the task with ok_.
  delete this;
}

// ---- journal, documents and posting -----------------------------------------------------------

short BillRetainage::InitDesign(const std::string& name) {
  // One definition serves each design in turn, so it is emptied first. The result is an open
  // design that the caller must end with tr_term_design, or 0.
  design_def_ = {};
  // A name that is too long is refused, since a cut one could be the name of another design.
  if (name.size() > TR_NAME_LEN) return 0;
  std::snprintf(design_def_.name, sizeof design_def_.name, "%s", name.c_str());
  // Only a plain name of the design folder is taken, wherever the name came from.
  if (!wklValidateDesignNameAndAddPath(design_def_.name, 1)) return 0;
  design_def_.task = static_cast<short>(task_.ID());
  design_def_.kind = 1;
  const std::pair<short, const char*> files[] = {
      {context_->activity_file, "ARA"}, {context_->master_file, "ARM"}, {context_->transaction_file, "ART"}};
  int used = 0;
  // The open files are packed without gaps: when one is missing, the next takes its place, and its
  // code goes with it.
  for (const auto& [file, code] : files) {
    if (file <= 0) continue;
    design_def_.files[used] = file;
    // Four bytes: the three letters and the terminating zero.
    std::memcpy(design_def_.codes[used], code, 4);
    ++used;
  }
  return tr_init_design(&design_def_);
}

// Opens the design only to check it and closes it again; PrintDesign opens it anew. With setup, a
// valid design also fills in that report of the hub.
bool BillRetainage::ValidateDesign(const std::string& name, const arJournalNeeds& needs, xh_print_setup* setup) {
  const short design = InitDesign(name);
  if (design == 0) {
    // A design that is not there, or named by anything but a plain name of the design folder.
    x_log(std::to_string(task_.ID()), "The design \"" + name + "\" cannot be read.");
    wklRCString().Display(XW_MSG_STOP, kMsgDesignUnreadable, name);
    return false;
  }
  const bool valid = ar_check_journal_design(design, design_def_, name.c_str(), needs) == 1;
  if (valid && setup) tr_setup_user_hub(design, setup);
  tr_term_design(design);
  return valid;
}

// Prepares the hub with the journal as its first report and runs it. The hub calls back into
// PrintAndPost and HubDone, which leave the outcome in status_ and end_after_hub_.
void BillRetainage::RunJournalHub() {
  status_ = 2;  // a hub closed without printing goes back to the window
  end_after_hub_ = false;
  xh_hub_def hub = ar_journal_hub(task_, "Bill Retainage Journal", bill_print_and_post, bill_hub_done, this);
  if (!ValidateDesign(journal_design_, kJournalNeeds, &hub.setup)) return;
  // The billing invoices are a report of their own: the user says where they go.
  if (!billed_.empty()) {
    // A copy of the journal's settings, made after they were filled in, then given its own title
    // and design. Its printer reaches PrintAndPost as the first of more_printers.
    xh_print_setup& documents = hub.more_setups.emplace_back(hub.setup);
    std::snprintf(documents.title, sizeof documents.title, "%s", wklRepTermCode("<306I> Document").c_str());
    if (!ValidateDesign(document_design_, kDocumentNeeds, &documents)) return;
  }
  // The options have to be in place before the hub opens, because the run may be sent to the
  // background from there.
  SaveBackgroundOptions();
  xh_process_hub(&hub);
}

// Hands a background run what it cannot ask for. RestoreBackgroundOptions reads the design names
// and keys back, so numbers, sizes and layout must be changed in both.
void BillRetainage::SaveBackgroundOptions() {
  if (!interactive()) return;
  task_.InitBackground();
  if (!task_.AllowBackground()) return;
  const unsigned short id = task_.ID();
  ar_hand_entry_files(id, *context_, gl_update_ ? gl_update_->master_file : short{0},
                      jc_update_ ? jc_update_->master_file : short{0});
  xm_put_options(id, kRunOption, sizeof context_->run, 0, &context_->run);
  const std::pair<short, const std::string*> designs[] = {{kJournalDesignOption, &journal_design_},
                                                          {kDocumentDesignOption, &document_design_}};
  for (const auto& [number, name] : designs) {
    char text[kDesignOptionSize] = {};
    std::snprintf(text, sizeof text, "%s", name->c_str());
    xm_put_options(id, number, sizeof text, 0, text);
  }
  const short task = static_cast<short>(id);
  // Set only when both contract entries exist; one alone is not enough.
  const short codes = contracts_ && contracts_->EntryExists(task, "CNA", 0) && contracts_->EntryExists(task, "CNC", 0);
  const short transactions = contracts_ && contracts_->EntryExists(task, "CNT", 0);
  xm_put_options(id, kContractCodesOption, sizeof codes, 0, &codes);
  xm_put_options(id, kContractTransactionsOption, sizeof transactions, 0, &transactions);
  const short count = static_cast<short>(billed_.size());
  xm_put_options(id, kKeyCountOption, sizeof count, 0, &count);
  for (short i = 0; i < count; ++i) {
    const BilledKey& key = billed_[static_cast<size_t>(i)];
    HandedKey handed{};
    // The array was zeroed, so a shorter customer ends in zeros, while one of 11 characters fills
    // it without a terminator.
    std::memcpy(handed.customer, key.customer.c_str(), std::min(key.customer.size(), sizeof handed.customer));
    std::memcpy(handed.status_type, &key.status_type, sizeof handed.status_type);
    std::memcpy(handed.status_date, &key.status_date, sizeof handed.status_date);
    std::memcpy(handed.status_sequence, &key.status_sequence, sizeof handed.status_sequence);
    std::memcpy(handed.activity_sequence, &key.activity_sequence, sizeof handed.activity_sequence);
    // Each key has an option of its own: the first is option 7, the second 8, the third 9. The key
    // options must therefore stay the last in the numbering.
    xm_put_options(id, static_cast<short>(kFirstKeyOption + i), sizeof handed, 0, &handed);
  }
}

// Does nothing outside the background. In it, a missing option or a negative count makes Start
// give up before anything is printed; a count of 0 is accepted and leaves just the journal.
bool BillRetainage::RestoreBackgroundOptions() {
  if (!in_background()) return true;
  const unsigned short id = task_.ID();
  const auto refuse = [&](const char* what) {
    x_log(std::to_string(id), std::string("The background run was handed no ") + what + "; nothing is printed or posted.");
    return false;
  };
  // The design names come from the job: the checks of every start take them as any other name.
  std::string* names[] = {&journal_design_, &document_design_};
  // The two option numbers must stay consecutive and in the order of names: option 2 goes to index
  // 0 and option 3 to index 1.
  for (short number : {kJournalDesignOption, kDocumentDesignOption}) {
    char text[kDesignOptionSize] = {};
    if (xm_get_options(id, number, sizeof text, text) != XM_OK) return refuse("design names");
    // The bytes come from outside this process, so the text is ended here whatever was read.
    text[sizeof text - 1] = '\0';
    *names[number - kJournalDesignOption] = text;
  }
  short count = 0;
  if (xm_get_options(id, kKeyCountOption, sizeof count, &count) != XM_OK || count < 0) return refuse("billed invoices");
  billed_.clear();
  for (short i = 0; i < count; ++i) {
    HandedKey handed{};
    if (xm_get_options(id, static_cast<short>(kFirstKeyOption + i), sizeof handed, &handed) != XM_OK)
      return refuse("billed invoices");
    BilledKey key;
    // Bounded by the array size, because an 11-character customer has no terminating zero.
    key.customer.assign(handed.customer, strnlen(handed.customer, sizeof handed.customer));
    std::memcpy(&key.status_type, handed.status_type, sizeof key.status_type);
    std::memcpy(&key.status_date, handed.status_date, sizeof key.status_date);
    std::memcpy(&key.status_sequence, handed.status_sequence, sizeof key.status_sequence);
    std::memcpy(&key.activity_sequence, handed.activity_sequence, sizeof key.activity_sequence);
    billed_.push_back(key);
  }
  return true;
}

// Asks whether to post, prints the invoices and the journal, then posts. Nothing is posted unless
// each print succeeded. False sends the user back to the window; a failure answers true and is
// kept in status_.
bool BillRetainage::PrintAndPost(xh_print_def* print) {
  const unsigned short id = task_.ID();
  zc_set_prog_status(id, 1);
  arEntryPosting posting(id, context_, gl_update_, jc_update_, contracts_.get());
  posting.TakePrinter(print->printer);
  status_ = 1;
  // The default is not to post: a batch without entries is not asked about and stays unposted.
  short answer = 2;
  if (context_->batch->HasEntries() && !posting.AskToPost(answer)) status_ = 2;
  // Only posting goes to a background run: what the user does not post is not handed over.
  const bool posted_later = task_.AllowBackground() && answer == 1;
  if (task_.AllowBackground() && !posted_later) task_.TermBackground();
  if (status_ == 1) {
    if (recap_list_.handle) AR_PRINT_RECAP(context_, &recap_list_);
    // The billing invoices on the printer of their own report, the journal on the first (the
    // one posting writes to), the recap after it.
    const short documents = print->more_printers.empty() ? short{0} : print->more_printers.front();
    // The parts run in this order and stop at the first failure. Each printer's status is read
    // after its own report, so a printer that failed underway counts as not printed.
    const bool printed = (billed_.empty() || (documents != 0 && PrintDesign(documents, document_design_, true) &&
                                              xp_status(documents) == XP_READY)) &&
                         PrintDesign(print->printer, journal_design_, false) && xp_status(print->printer) == XP_READY &&
                         ar_print_edit_lists(task_.ID(), print->printer) != ZP_PRINTER_FAILED;
    if (!printed) {
      // HubDone turns this into a failed task and ends the run.
      status_ = 3;
      const char* text = "The journal or the billing invoices could not be printed; nothing is posted.";
      xw_wr_message(0, XW_MSG_STOP, text, 0);
      // Logged as well, since a background run has nobody to read the message.
      x_log(std::to_string(id), text);
    } else if (answer == 1 && !posted_later) {
      posting.AddBatch(context_->batch_info->batch_id, AR_SOURCE_RETAINAGE_BILLING, "");
      if (!posting.Post(print->printer, nullptr)) {
        status_ = 3;
        const std::string text = std::string("The batch ") + context_->batch->BatchID() + " was not posted in full.";
        xw_wr_message(0, XW_MSG_STOP, text.c_str(), 0);
        x_log(std::to_string(id), text);
      }
    }
  }
  // Reached on every path, also when the user declined or the print failed.
  posting.Term();
  return status_ != 2;
}

// Prints one design over a restricted set of records: the billed keys for the invoices, the run's
// batch for the journal. False when the ranges or the design cannot be set up.
bool BillRetainage::PrintDesign(short printer, const std::string& name, bool documents) {
  short ranges = 0;
  if (documents) {
    ranges = xr_init_ranges(context_->activity_file, kDistributionRecord, kDocumentKey, "RCUST,RSTYPE,RDATE,RSSEQ,RASEQ", 1);
    if (ranges == 0) return false;
    for (const BilledKey& key : billed_) {
      // The values must follow the order of the field list given to xr_init_ranges. The ranges
      // count fields from 1 and the array from 0, hence field - 1.
      const std::string values[] = {key.customer, std::to_string(key.status_type), xd_to_iso(key.status_date),
                                    std::to_string(key.status_sequence), std::to_string(key.activity_sequence)};
      // The same value as lower and upper bound, so each range takes in exactly one billed key.
      for (short field = 1; field <= 5; ++field) xr_put_field(ranges, field, values[field - 1], values[field - 1]);
      xr_put_range(ranges);
    }
    xr_reset_ranges(ranges);
  } else {
    // Never a report of the whole file: only this run's batch.
    ranges = ar_batch_journal_ranges(context_->transaction_file, kJournalKey, "TAPPL,TBATCH,TSOURCE",
                                     context_->batch->BatchID(), AR_SOURCE_RETAINAGE_BILLING);
    if (ranges == 0) return false;
  }
  const short design = InitDesign(name);
  // tr_print_design answers 0 for success, so starting at 1 makes a design that does not open
  // count as not printed.
  short printed = 1;
  if (design != 0) {
    // Set after InitDesign, which empties the definition.
    design_def_.printer = printer;
    design_def_.ranges = ranges;
    printed = tr_print_design(design, &design_def_);
    tr_term_design(design);
  }
  xr_term_ranges(ranges);
  // The definition is a member and outlives the call; it must not keep a handle to ranges that
  // were just ended.
  design_def_.ranges = 0;
  return printed == 0;
}

// Settles the outcome once the hub closes. A cancel turns a finished print back into status 2, but
// a failure stays a failure and still ends the run.
void BillRetainage::HubDone(short hub_result) {
  if (hub_result == XH_CANCELLED && status_ == 1) status_ = 2;
  if (status_ == 3) ok_ = false;
  // A background job is kept only for status 1; after a return to the window the next hub prepares
  // it again.
  if (status_ != 1 && task_.AllowBackground()) task_.TermBackground();
  // Cancelled: back to the window with the billings in their batch.
  end_after_hub_ = status_ != 2;
}
