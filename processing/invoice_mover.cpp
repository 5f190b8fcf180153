#include "processing/invoice_mover.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "app/binding.h"
#include "app/settings.h"
#include "entry/activity_records.h"
#include "platform/framework/application.h"
#include "platform/framework/progress.h"
#include "platform/framework/task.h"
#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/base/money.h"
#include "platform/base/stop_point.h"
#include "platform/io/io.h"
#include "platform/print/printer.h"
#include "platform/print/ranges.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/record_list.h"

namespace {

constexpr short kStatus = 1, kActivity = 2, kDistribution = 3, kDeposit = 4, kDepositItem = 5;
constexpr short kTransaction = 1, kBatch = 2;
constexpr short kPrimaryKey = 0;
constexpr short kEntryKey = 1;    // TAPPL, TBATCH, TSOURCE, TENTLIN; BAPPL, BATCH, BSOURCE
constexpr short kItemKey = 2;     // TCUST, TSTATYP, TACTDAT, TSTASEQ, TACTSEQ
constexpr short kDepositKey = 3;  // TBANK, TDEPDAT, TDEPID, TDEPSEQ
constexpr short kRunHeader = 1;   // LASTRUN
constexpr short kLowest = std::numeric_limits<short>::min();
constexpr short kDepositPosted = 3;  // DPSTSTA of a deposit whose items were posted
constexpr int kMsgPostedAll = 10801;

constexpr const char* kActivityKey[4] = {"ACUST", "ASTYPE", "ADATE", "ASSEQ"};
constexpr const char* kDistributionKey[4] = {"RCUST", "RSTYPE", "RDATE", "RSSEQ"};

std::string text_of(short file, short type, const char* name) { return ar_record_value(file, type, name).alpha; }
short short_of(short file, short type, const char* name) {
  return static_cast<short>(ar_record_value(file, type, name).number);
}
x_date_type date_of(short file, short type, const char* name) { return ar_record_value(file, type, name).date; }

bool same_date(const x_date_type& a, const x_date_type& b) { return xd_compare_dates(&a, &b) == 0; }

// Notes and file links go with a record of a type that takes them; 11 is nothing to move.
short move_attachments(short from, short to, short type) {
  xio_rec_def def{};
  if (xio_get_rec_def(from, type, &def) != XIO_OK || !def.notes) return XIO_OK;
  for (const short status : {xio_move_file_links(from, to, type), xio_del_file_links(from, type),
                             xio_move_notes(from, to, type), xio_del_notes(from, type)})
    if (status != XIO_OK && status != XIO_NO_RECORD) return status;
  return XIO_OK;
}

// Moves the source record in hand to the destination (adjust may change the copy first): the
// copy written, the source's notes and links moved, the source deleted, both changes pushed.
template <class Adjust>
short move_record(wklRollbackStack& stack, short from, short to, short type, Adjust adjust) {
  if (const short status = xio_move_record(from, to, type)) return status;
  adjust();
  if (const short status = xio_wr_record(to, type)) return status;
  if (const short status = stack.pushRecord(to, type, wklRollbackStack::kWritten)) return status;
  const short image = xio_save_record(from, type);
  if (image == 0) return XIO_ERROR;
  short status = move_attachments(from, to, type);
  if (status == XIO_OK) status = xio_del_record(from, type);
  if (status != XIO_OK) {
    xio_unsave_record(from, image);
    return status;
  }
  return stack.pushRecord(from, type, wklRollbackStack::kDeleted, image);
}

short move_record(wklRollbackStack& stack, short from, short to, short type) {
  return move_record(stack, from, to, type, [] {});
}

// Whether the batch of the transaction in the buffer still waits in the transaction file (its
// batch record goes when it is posted).
bool batch_waiting(short transaction_file) {
  const std::string application = text_of(transaction_file, kTransaction, "TAPPL");
  const std::string batch = text_of(transaction_file, kTransaction, "TBATCH");
  const short source = short_of(transaction_file, kTransaction, "TSOURCE");
  xio_clr_record(transaction_file, kBatch);
  ar_put_record_text(transaction_file, kBatch, "BAPPL", application);
  ar_put_record_text(transaction_file, kBatch, "BATCH", batch);
  ar_put_record_number(transaction_file, kBatch, "BSOURCE", source);
  return xio_find_record(transaction_file, kBatch, kEntryKey) == XIO_OK;
}

// Whether a transaction of the file carries the deposit's key (index 3).
bool deposit_has_transactions(short transaction_file, const arMoveDeposit& deposit) {
  xio_clr_record(transaction_file, kTransaction);
  ar_put_record_text(transaction_file, kTransaction, "TBANK", deposit.bank);
  ar_put_record_date(transaction_file, kTransaction, "TDEPDAT", deposit.date);
  ar_put_record_text(transaction_file, kTransaction, "TDEPID", deposit.id);
  ar_put_record_number(transaction_file, kTransaction, "TDEPSEQ", kLowest);
  if (xio_rd_ge(transaction_file, kTransaction, kDepositKey, 0) != XIO_OK) return false;
  return text_of(transaction_file, kTransaction, "TBANK") == deposit.bank &&
         same_date(date_of(transaction_file, kTransaction, "TDEPDAT"), deposit.date) &&
         text_of(transaction_file, kTransaction, "TDEPID") == deposit.id;
}

// Text placed at 1-based columns of a report line.
std::string report_line(std::initializer_list<std::pair<int, std::string>> texts) {
  std::string line;
  for (const auto& [column, text] : texts) {
    const size_t at = static_cast<size_t>(column - 1);
    if (line.size() < at) line.resize(at, ' ');
    line.replace(at, std::min(text.size(), line.size() - at), text);
    if (line.size() < at + text.size()) line.append(text.substr(line.size() - at));
  }
  return line;
}

// The number of records of a type, for a step's progress.
long count_records(short file, short type, short key) {
  long count = 0;
  for (short s = xio_rd_first(file, type, key, 0); s == XIO_OK; s = xio_rd_next(file, type, key, 0)) ++count;
  return count;
}

// Whether a file holds no record of any of its record types (read by the first key of each).
bool holds_no_records(short file, short first_key) {
  xio_rec_def def{};
  for (short type = 1; xio_get_rec_def(file, type, &def) == XIO_OK; ++type)
    if (xio_rd_first(file, type, first_key, 0) != XIO_EMPTY) return false;
  return true;
}

// Opens a file of the move through its opener; 0 when it did not open (the reason is logged and
// shown).
short open_move_file(short (*opener)(arFileOpenRequest*, short, short), unsigned short task, short kind, short flag,
                     bool destination) {
  arFileOpenRequest request{};
  request.command_id = static_cast<short>(task);
  request.data_file = 1;
  request.kind = kind;
  if (destination) {
    request.destination = 1;
    request.destination_kind = 2;
  }
  const short status = opener(&request, flag, 0);
  const short file = ar_opened_file(status, request);
  // A company without history files, say: the user is told why nothing moves.
  if (file <= 0) {
    const bool activity = opener == AR_OPEN_ACTIVITY_FILE;
    const bool history = kind == (activity ? 2 : 4);
    const std::string why = fmt::format("The {} file cannot be opened: {}. Nothing was moved.",
                                        kind == 0    ? "master"
                                        : activity ? (history ? "history activity" : "activity")
                                                     : (history ? "history transaction" : "transaction"),
                                        xio_status_string(status));
    x_log(std::to_string(task), why);
    xw_wr_message(0, XW_MSG_STOP, why.c_str(), 0);
  }
  return file > 0 ? file : 0;
}

// The width of a count in the totals, right-aligned.
constexpr int kCountWidth = 15;

}  // namespace

std::string ar_move_reason_text(short reason) {
  switch (reason) {
    case XIO_OK: return "All is well";
    case XIO_DISK_FULL: return "Insufficient Disk Space";
    case XIO_WRITE_PROTECTED: return "Disk is write protected";
    case XIO_LOCKED: return "The record is in use";
    case XIO_DUPLICATE: return "A duplicate key exists";
    case AR_MOVE_NOT_POSTED: return "Entries have not been posted";
    case AR_MOVE_CONDITIONALLY_REJECTED: return "Conditionally rejected";
    case AR_MOVE_RETAINAGE_NOT_BILLED: return "Retainage has not been billed";
    default: return "Undetermined File Error";
  }
}

arMoveTotals& arMoveTotals::operator+=(const arMoveTotals& other) {
#define AR_MOVE_ADD(name) name += other.name;
  AR_MOVE_COUNTS(AR_MOVE_ADD)
#undef AR_MOVE_ADD
  return *this;
}

// ---- a status record with its family ----------------------------------------------------------

arMoveStatus::arMoveStatus(short file)
    : customer(text_of(file, kStatus, "SCUST")),
      status_type(short_of(file, kStatus, "STYPE")),
      status_date(date_of(file, kStatus, "SDATE")),
      status_sequence(short_of(file, kStatus, "SSEQ")) {}

void arMoveStatus::PutKey(short file, short type, const char* const (&fields)[4]) const {
  ar_put_record_text(file, type, fields[0], customer);
  ar_put_record_number(file, type, fields[1], status_type);
  ar_put_record_date(file, type, fields[2], status_date);
  ar_put_record_number(file, type, fields[3], status_sequence);
}

bool arMoveStatus::HasKey(short file, short type, const char* const (&fields)[4]) const {
  return text_of(file, type, fields[0]) == customer && short_of(file, type, fields[1]) == status_type &&
         same_date(date_of(file, type, fields[2]), status_date) && short_of(file, type, fields[3]) == status_sequence;
}

namespace {
constexpr const char* kTransactionItemKey[4] = {"TCUST", "TSTATYP", "TACTDAT", "TSTASEQ"};
}

short arMoveStatus::CheckPosted(const arMoveFiles& files) const {
  const short file = files.source_transaction;
  xio_clr_record(file, kTransaction);
  PutKey(file, kTransaction, kTransactionItemKey);
  ar_put_record_number(file, kTransaction, "TACTSEQ", kLowest);
  for (short s = xio_rd_ge(file, kTransaction, kItemKey, 0);
       s == XIO_OK && HasKey(file, kTransaction, kTransactionItemKey); s = xio_rd_next(file, kTransaction, kItemKey, 0))
    if (batch_waiting(file)) return AR_MOVE_NOT_POSTED;
  return XIO_OK;
}

short arMoveStatus::MoveTransactions(arInvoiceMover& mover, arMoveTotals* counted) const {
  const arMoveFiles& files = mover.Files();
  const short from = files.source_transaction, to = files.destination_transaction;
  if (const short status = xio_rd_header(to, kRunHeader, 1)) return status;
  const short last_run = xio_num(to, 1, kRunHeader, "LASTRUN");
  x_value_def run{};
  xio_get_field(to, 0, last_run, &run);
  run.number += 1;
  xio_clr_record(from, kTransaction);
  PutKey(from, kTransaction, kTransactionItemKey);
  ar_put_record_number(from, kTransaction, "TACTSEQ", kLowest);
  short status = xio_rd_ge(from, kTransaction, kItemKey, 0);
  for (int sequence = 1; status == XIO_OK && HasKey(from, kTransaction, kTransactionItemKey); ++sequence) {
    status = move_record(mover.Stack(), from, to, kTransaction, [&] {
      ar_put_record_number(to, kTransaction, "TRUN", run.number);
      ar_put_record_number(to, kTransaction, "TSEQ", sequence);
    });
    if (status != XIO_OK) {
      xio_free_header(to, kRunHeader);
      return status;
    }
    ++counted->transactions;
    status = xio_rd_next(from, kTransaction, kItemKey, 0);
  }
  // The run is used up even when the item has no transactions.
  xio_put_field(to, 0, last_run, &run);
  return xio_wr_header(to, kRunHeader);
}

short arMoveStatus::MoveKeyed(arInvoiceMover& mover, short type, const char* const (&fields)[4], int* count) const {
  const short from = mover.Files().source_activity, to = mover.Files().destination_activity;
  xio_clr_record(from, type);
  PutKey(from, type, fields);
  for (short s = xio_rd_ge(from, type, kPrimaryKey, 0); s == XIO_OK && HasKey(from, type, fields);
       s = xio_rd_next(from, type, kPrimaryKey, 0)) {
    if (const short status = move_record(mover.Stack(), from, to, type)) return status;
    ++*count;
  }
  return XIO_OK;
}

int64_t arMoveStatus::HeldRetainage(short file) const {
  int64_t held = 0;
  xio_clr_record(file, kActivity);
  PutKey(file, kActivity, kActivityKey);
  for (short s = xio_rd_ge(file, kActivity, kPrimaryKey, 0); s == XIO_OK && HasKey(file, kActivity, kActivityKey);
       s = xio_rd_next(file, kActivity, kPrimaryKey, 0))
    held += std::llround(ar_record_value(file, kActivity, "ARETHLD").number);
  return held;
}

short arMoveStatus::Move(arInvoiceMover& mover, arMoveTotals* counted) const {
  const arMoveFiles& files = mover.Files();
  if (const short status = CheckPosted(files)) return status;
  if (const short status = MoveTransactions(mover, counted)) return status;
  if (const short status = MoveKeyed(mover, kDistribution, kDistributionKey, &counted->distributions)) return status;
  if (const short status = MoveKeyed(mover, kActivity, kActivityKey, &counted->activities)) return status;
  x_stop_point("status", "AR_MOVE_STOP_AT", "AR_MOVE_STOP_FD");
  // The status record read last is in its buffer still: the family's reads were of other types.
  return move_record(mover.Stack(), files.source_activity, files.destination_activity, kStatus);
}

// ---- a deposit with its items ----------------------------------------------------------------

arMoveDeposit::arMoveDeposit(short file)
    : bank(text_of(file, kDeposit, "DBANK")),
      date(date_of(file, kDeposit, "DDATE")),
      id(text_of(file, kDeposit, "DID")) {}

short arMoveDeposit::Move(arInvoiceMover& mover, arMoveTotals* counted) const {
  const short from = mover.Files().source_activity, to = mover.Files().destination_activity;
  auto of_deposit = [&] {
    return text_of(from, kDepositItem, "PBANK") == bank && same_date(date_of(from, kDepositItem, "PDEPDAT"), date) &&
           text_of(from, kDepositItem, "PDEPID") == id;
  };
  xio_clr_record(from, kDepositItem);
  ar_put_record_text(from, kDepositItem, "PBANK", bank);
  ar_put_record_date(from, kDepositItem, "PDEPDAT", date);
  ar_put_record_text(from, kDepositItem, "PDEPID", id);
  ar_put_record_number(from, kDepositItem, "PDEPSEQ", kLowest);
  for (short s = xio_rd_ge(from, kDepositItem, kPrimaryKey, 0); s == XIO_OK && of_deposit();
       s = xio_rd_next(from, kDepositItem, kPrimaryKey, 0)) {
    if (const short status = move_record(mover.Stack(), from, to, kDepositItem)) return status;
    ++counted->deposit_items;
  }
  if (const short status = move_record(mover.Stack(), from, to, kDeposit)) return status;
  ++counted->deposits;
  return XIO_OK;
}

// ---- a transaction without its activity -------------------------------------------------------

arMoveTransaction::arMoveTransaction(short file)
    : customer(text_of(file, kTransaction, "TCUST")),
      status_type(short_of(file, kTransaction, "TSTATYP")),
      activity_date(date_of(file, kTransaction, "TACTDAT")),
      status_sequence(short_of(file, kTransaction, "TSTASEQ")),
      activity_sequence(short_of(file, kTransaction, "TACTSEQ")),
      date(xd_empty_date(activity_date) ? date_of(file, kTransaction, "TDATE") : activity_date) {}

bool arMoveTransaction::SameActivity(const arMoveTransaction& other) const {
  return customer == other.customer && status_type == other.status_type &&
         same_date(activity_date, other.activity_date) && status_sequence == other.status_sequence &&
         activity_sequence == other.activity_sequence;
}

short arMoveTransaction::Move(arInvoiceMover& mover, arMoveTotals* counted) const {
  const arMoveFiles& files = mover.Files();
  if (const short status =
          move_record(mover.Stack(), files.source_transaction, files.destination_transaction, kTransaction))
    return status;
  ++counted->unassociated;
  return XIO_OK;
}

// ---- a batch record --------------------------------------------------------------------------

arMoveBatch::arMoveBatch(short file)
    : application(text_of(file, kBatch, "BAPPL")),
      batch(text_of(file, kBatch, "BATCH")),
      source(short_of(file, kBatch, "BSOURCE")) {}

short arMoveBatch::Remove(arInvoiceMover& mover) const {
  const short file = mover.Files().source_transaction;
  // Held while it is looked at: an entry task that selected the batch holds it too.
  if (const short status = xio_lock_record(file, kBatch)) return status;
  xio_clr_record(file, kTransaction);
  ar_put_record_text(file, kTransaction, "TAPPL", application);
  ar_put_record_text(file, kTransaction, "TBATCH", batch);
  ar_put_record_number(file, kTransaction, "TSOURCE", source);
  ar_put_record_number(file, kTransaction, "TENTLIN", std::numeric_limits<int32_t>::min());
  const bool has_entries =
      xio_rd_ge(file, kTransaction, kEntryKey, 0) == XIO_OK && text_of(file, kTransaction, "TAPPL") == application &&
      text_of(file, kTransaction, "TBATCH") == batch && short_of(file, kTransaction, "TSOURCE") == source;
  if (has_entries) {
    xio_unlock_record(file, kBatch);
    return XIO_NO_RECORD;
  }
  // Its notes and file links go with it.
  return xio_del_record(file, kBatch);
}

// ---- the mover -------------------------------------------------------------------------------

arInvoiceMover::arInvoiceMover(qvTask& task, arMoveDirection direction) : direction_(direction), task_(task) {
  task_.qvTask::Start();
}

arInvoiceMover::~arInvoiceMover() {
  SetStage(Stage::Ended);
  CloseFiles();
}

void arInvoiceMover::SetStage(Stage stage) {
#ifndef NDEBUG
  const bool allowed = stage == Stage::Ended || (stage_ == Stage::SettingUp && stage == Stage::Ready) ||
                       (stage_ == Stage::Ready && stage == Stage::Running) ||
                       (stage_ == Stage::Running && stage == Stage::Ready);
  assert(allowed && "arInvoiceMover: stage change not allowed");
#endif
  stage_ = stage;
}

bool arInvoiceMover::InDates(const x_date_type& date) const {
  return xd_compare_dates(&date, &begin_) >= 0 && xd_compare_dates(&date, &end_) <= 0;
}

void arInvoiceMover::SetCutoffs(const x_date_type& begin, const x_date_type& end, bool clean_up) {
  if (!xd_empty_date(begin)) begin_ = begin;
  if (!xd_empty_date(end)) end_ = end;
  clean_up_ = clean_up;
}

bool arInvoiceMover::MayGoOn() const {
  return task_.Status() != QV_STATUS_CANCELLED && (printer_ == 0 || xp_status(printer_) == XP_READY);
}

template <class Unit>
short arInvoiceMover::RunUnit(const Unit& unit) {
  if (const short status = xio_start_transaction()) return status;
  arMoveTotals counted;
  short status = unit.Move(*this, &counted);
  if (status == XIO_OK) {
    stack_.commit();
    status = xio_commit_transaction();
    if (status == XIO_OK) totals_ += counted;
    return status;
  }
  stack_.rollback();
  xio_rollback_transaction();
  return status;
}

template short arInvoiceMover::RunUnit(const arMoveStatus&);
template short arInvoiceMover::RunUnit(const arMoveDeposit&);
template short arInvoiceMover::RunUnit(const arMoveTransaction&);

// ---- the steps -------------------------------------------------------------------------------

void arInvoiceMover::MoveStatusRecords() {
  const short file = files_.source_activity;
  wklPercentageComplete progress(&task_, "Step 1 of 4:  Moving <306> records",
                                 count_records(file, kStatus, kPrimaryKey));
  // Range by range, each read from its start while the records are inside it.
  const short ranges = ranges_ ? ranges_ : xr_init_ranges(file, kStatus, kPrimaryKey, AR_MOVE_RANGE_FIELDS, 1);
  xr_reset_ranges(ranges);
  while (MayGoOn() && xr_next_range(ranges) == 0) {
    xio_clr_record(file, kStatus);
    ar_put_record_text(file, kStatus, "SCUST", xr_range_start(ranges, 1));
    for (short s = xio_rd_ge(file, kStatus, kPrimaryKey, 0); s == XIO_OK && xr_in_ranges(ranges) == 1 && MayGoOn();
         s = xio_rd_next(file, kStatus, kPrimaryKey, 0)) {
      progress.Advance();
      MoveStatusRecord();
    }
  }
  if (ranges != ranges_) xr_term_ranges(ranges);
}

void arInvoiceMover::MoveStatusRecord() {
  const short file = files_.source_activity;
  const short state = short_of(file, kStatus, "SSTAT");
  const bool is_void = state == AR_ITEM_VOID;
  if (!is_void && (state != AR_ITEM_PAID || !InDates(date_of(file, kStatus, "SDATE")))) return;
  const arMoveStatus item(file);
  short reason = XIO_OK;
  // Held retainage must be billed before an item goes to history.
  if (!is_void && direction_ == arMoveDirection::CurrentToHistory &&
      ar_record_value(file, kStatus, "SRETHLD").number != 0 && item.HeldRetainage(file) != 0)
    reason = AR_MOVE_RETAINAGE_NOT_BILLED;
  if (reason == XIO_OK && conditions_ && xc_meets_conditions(conditions_, file, kStatus) != 1)
    reason = AR_MOVE_CONDITIONALLY_REJECTED;
  if (reason == XIO_OK) reason = RunUnit(item);
  const bool invoice = item.status_type == AR_STATUS_INVOICE;
  if (reason == XIO_OK) {
    ++(invoice ? totals_.invoices_moved : totals_.payments_moved);
    if (is_void) ++totals_.void_moved;
    return;
  }
  ++(invoice ? totals_.invoices_rejected : totals_.payments_rejected);
  if (is_void) ++totals_.void_rejected;
  PrintReject(item, reason);
}

void arInvoiceMover::MoveUnassociatedTransactions() {
  const short file = files_.source_transaction;
  wklPercentageComplete progress(&task_, "Step 2 of 4:  Moving unassociated transaction records",
                                 count_records(file, kTransaction, kItemKey));
  std::optional<arMoveTransaction> previous;
  short s = xio_rd_first(file, kTransaction, kItemKey, 0);
  while (s == XIO_OK && MayGoOn()) {
    progress.Advance();
    arMoveTransaction entry(file);
    if (InDates(entry.date) && !batch_waiting(file)) {
      bool alone = previous && previous->handled && previous->SameActivity(entry);
      if (!alone) {
        xio_clr_record(files_.source_activity, kActivity);
        ar_put_record_text(files_.source_activity, kActivity, "ACUST", entry.customer);
        ar_put_record_number(files_.source_activity, kActivity, "ASTYPE", entry.status_type);
        ar_put_record_date(files_.source_activity, kActivity, "ADATE", entry.activity_date);
        ar_put_record_number(files_.source_activity, kActivity, "ASSEQ", entry.status_sequence);
        ar_put_record_number(files_.source_activity, kActivity, "ASEQ", entry.activity_sequence);
        alone = xio_find_record(files_.source_activity, kActivity, kPrimaryKey) != XIO_OK;
      }
      if (alone) {
        RunUnit(entry);  // a failure leaves the transaction where it is, uncounted
        entry.handled = true;
      }
    }
    const bool handled = entry.handled;
    previous = std::move(entry);
    if (handled) {
      s = xio_rd_next(file, kTransaction, kItemKey, 0);
      continue;
    }
    // Past the rest of its activity.
    ar_put_record_number(file, kTransaction, "TACTSEQ", previous->activity_sequence + 1);
    ar_put_record_number(file, kTransaction, "TDSTSEQ", 0);
    s = xio_rd_ge(file, kTransaction, kItemKey, 0);
  }
}

void arInvoiceMover::MoveDeposits() {
  const short file = files_.source_activity;
  const bool to_history = direction_ == arMoveDirection::CurrentToHistory;
  wklPercentageComplete progress(&task_, "Step 3 of 4:  Moving deposit records",
                                 count_records(file, kDeposit, kPrimaryKey));
  for (short s = xio_rd_first(file, kDeposit, kPrimaryKey, 0); s == XIO_OK && MayGoOn();
       s = xio_rd_next(file, kDeposit, kPrimaryKey, 0)) {
    progress.Advance();
    const arMoveDeposit deposit(file);
    if (!InDates(deposit.date)) continue;
    // To history once posted and no current transaction of it is left; back to current with
    // the transactions that went back before it.
    const bool moves = to_history ? short_of(file, kDeposit, "DPSTSTA") == kDepositPosted &&
                                        !deposit_has_transactions(files_.source_transaction, deposit)
                                  : deposit_has_transactions(files_.destination_transaction, deposit);
    if (moves) RunUnit(deposit);  // a failure leaves the deposit where it is, uncounted
  }
}

void arInvoiceMover::RemoveEmptyBatches() {
  const short file = files_.source_transaction;
  wklPercentageComplete progress(&task_, "Step 4 of 4:  Removing <1> records", count_records(file, kBatch, kEntryKey));
  for (short s = xio_rd_first(file, kBatch, kEntryKey, 0); s == XIO_OK && MayGoOn();
       s = xio_rd_next(file, kBatch, kEntryKey, 0)) {
    progress.Advance();
    if (arMoveBatch(file).Remove(*this) == XIO_OK) ++totals_.batches_deleted;
  }
}

// ---- the report ------------------------------------------------------------------------------

void arInvoiceMover::PrintLine(std::initializer_list<std::pair<int, std::string>> texts) {
  if (printer_ == 0) return;
  const std::string line = report_line(texts);
  xp_wr_line(printer_, 1, line.c_str(), 0);
}

void arInvoiceMover::PrintHeadings() {
  PrintLine({{44, "Begin date: " + xk_format_date(begin_)}, {76, "End date: " + xk_format_date(end_)}});
}

void arInvoiceMover::PrintRejectHeadings() {
  if (reject_headings_printed_) return;
  reject_headings_printed_ = true;
  PrintLine({});
  PrintLine({{59, wklRepTermCode("<306IP> not moved")}});
  PrintLine({{3, wklRepTermCode("<300I>")},
             {21, wklRepTermCode(list_order_ == 1 ? "<306I>" : "<19I>")},
             {37, "Date"},
             {74, "Reason"}});
}

void arInvoiceMover::PrintReject(const arMoveStatus& item, short reason) {
  PrintRejectHeadings();
  std::string customer = item.customer;
  xk_format_field(XK_CUSTOMER, XK_WHOLE, &customer);
  // The status record is in its buffer again after a rolled back unit.
  const std::string document = text_of(files_.source_activity, kStatus, list_order_ == 1 ? "SINV" : "SDRAW");
  PrintLine({{3, customer}, {21, document}, {37, xk_format_date(item.status_date)}, {74, ar_move_reason_text(reason)}});
}

void arInvoiceMover::PrintTotals() {
  const arMoveTotals& t = totals_;
  PrintLine({});
  PrintLine({{1, "MOVE TOTALS:"}, {29, "Moved"}, {47, "Rejected"}});
  PrintLine({});
  // A count ends at the last column of its field: written without its leading blanks, it leaves a
  // label longer than 17 characters whole.
  auto row = [&](const std::string& label, int moved, int rejected) {
    const std::string m = std::to_string(moved), r = std::to_string(rejected);
    PrintLine({{3, label},
               {20 + kCountWidth - static_cast<int>(m.size()), m},
               {38 + kCountWidth - static_cast<int>(r.size()), r}});
  };
  // Void records are a part of the invoices and payments below.
  row("Void Records", t.void_moved, t.void_rejected);
  row(wklRepTermCode("<306IP>"), t.invoices_moved, t.invoices_rejected);
  row(wklRepTermCode("<307IP>"), t.payments_moved, t.payments_rejected);
  row("Activities", t.activities, 0);
  row("Distributions", t.distributions, 0);
  row("Transactions", t.transactions, 0);
  row("Unassociated Entries", t.unassociated, 0);
  row("Deposits", t.deposits, 0);
  row(wklRepTermCode("<399IP>"), t.deposit_items, 0);
  row("Batches Deleted", t.batches_deleted, 0);
  row("Total Processed",
      t.invoices_moved + t.payments_moved + t.activities + t.distributions + t.transactions + t.unassociated +
          t.deposits + t.deposit_items + t.batches_deleted,
      t.invoices_rejected + t.payments_rejected);
}

void arInvoiceMover::Run(short printer, short ranges, short conditions) {
  SetStage(Stage::Running);
  printer_ = printer;
  ranges_ = ranges;
  conditions_ = conditions;
  task_.SetStatus(1);
  PrintHeadings();
  MoveStatusRecords();
  if (clean_up_ && MayGoOn()) MoveUnassociatedTransactions();
  if (MayGoOn()) MoveDeposits();
  if (clean_up_ && MayGoOn()) RemoveEmptyBatches();
  PrintTotals();
  SetStage(Stage::Ready);
}

// ---- files -----------------------------------------------------------------------------------

void arInvoiceMover::CloseFiles() {
  // A background run's files are its interactive run's: only that one removes them.
  const short macro = QVGetApp() ? QVGetApp()->MacroStatus() : 0;
  const bool remove_empty = !task_.AllowBackground() && (macro == 0 || macro == 3);
  const bool to_history = direction_ == arMoveDirection::CurrentToHistory;
  const std::pair<short*, bool> files[] = {{&files_.source_activity, !to_history},
                                           {&files_.source_transaction, !to_history},
                                           {&files_.destination_activity, to_history},
                                           {&files_.destination_transaction, to_history}};
  for (const auto& [file, history] : files) {
    if (*file <= 0) continue;
    const short first_key =
        file == &files_.source_activity || file == &files_.destination_activity ? kPrimaryKey : kEntryKey;
    if (history && remove_empty && holds_no_records(*file, first_key)) xio_remove_file(*file);
    else xio_cls_file(*file);
    *file = 0;
  }
}

// ---- the set-up chain ------------------------------------------------------------------------

short arInvoiceMover::SetUp() {
  using Step = short (arInvoiceMover::*)();
  for (const Step step : {&arInvoiceMover::CheckTaskStarted, &arInvoiceMover::ReadListOrder, &arInvoiceMover::OpenFiles,
                          &arInvoiceMover::Confirm})
    if ((this->*step)() != 1) return 0;
  return 1;
}

short arInvoiceMover::CheckTaskStarted() {
  const short status = task_.Status();
  return status == QV_TASK_CANCELLED || status == QV_TASK_FAILED ? 0 : 1;
}

short arInvoiceMover::ReadListOrder() {
  const short master = open_move_file(AR_OPEN_MASTER_FILE, task_.ID(), 0, 0, false);
  if (master == 0) return 0;
  arSettings settings(master);
  if (settings.AttachColumns(false) == XIO_OK) list_order_ = static_cast<short>(settings.SCASORD.Get());
  xio_cls_file(master);
  return 1;
}

short arInvoiceMover::OpenFiles() {
  const bool to_history = direction_ == arMoveDirection::CurrentToHistory;
  const unsigned short id = task_.ID();
  // Activity files: kind 1 current, 2 history; transaction files: 2 current, 4 history.
  files_.source_activity = open_move_file(AR_OPEN_ACTIVITY_FILE, id, to_history ? 1 : 2, 0, false);
  if (files_.source_activity == 0) return 0;
  files_.source_transaction = open_move_file(AR_OPEN_TRANSACTION_FILE, id, to_history ? 2 : 4, 1, false);
  if (files_.source_transaction == 0) return 0;
  files_.destination_activity = open_move_file(AR_OPEN_ACTIVITY_FILE, id, to_history ? 2 : 1, 0, true);
  if (files_.destination_activity == 0) return 0;
  files_.destination_transaction = open_move_file(AR_OPEN_TRANSACTION_FILE, id, to_history ? 4 : 2, 0, true);
  if (files_.destination_transaction == 0) return 0;
  SetStage(Stage::Ready);
  return 1;
}

short arInvoiceMover::Confirm() {
  if (direction_ != arMoveDirection::CurrentToHistory || (QVGetApp() && QVGetApp()->InBackground())) return 1;
  if (wklRCString().Display(XW_MSG_YES_NO_DEFAULT_NO, kMsgPostedAll) == 1) return 1;
  declined_ = true;
  return 0;
}
