/*
 * Turns part or all of an open invoice balance into one stored adjustment, and answers questions
 * about the entries of a batch. WriteOff sets the caller's activity lists aside, then Build checks
 * the status record, totals what is open per distribution, and spreads the two amounts over the
 * distributions in sequence order. Each share becomes a line with its accounts turned around. Only
 * when both amounts are fully placed are an entry line and an adjustment id taken and the activity
 * stored. The methods share the context's files and record buffers, so a value must be taken from
 * a buffer before another read replaces it.
 */
#include "entry/write_off.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "app/activity.h"
#include "app/binding.h"
#include "app/constants.h"
#include "app/doc_number.h"
#include "app/gl_account_helper.h"
#include "app/settings.h"
#include "platform/base/date.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/ui/window.h"
#include "suite/interfaces/gl_types.h"

namespace {

constexpr short kTransactionRecord = 1;
constexpr short kBatchKey = 1;            // TAPPL, TBATCH, TSOURCE, TENTLIN
constexpr short kBatchLocationKey = 5;    // TAPPL, TBATCH, TSOURCE, TRDPLOC, TENTLIN
constexpr short kAdjustmentKind = 2;      // AADJTA
constexpr short kCarriedPaymentType = 1;  // APMTTYP, TPMTTYP
constexpr short kWriteOffLineMark = 1;
constexpr short kAdjustedItemType = 1;  // RORTYPE
// Any other method value keeps both pairs of accounts: TDA and TCA for accrual, TDA2 and TCA2 for
// cash.
constexpr short kAccrualOnly = 1, kCashOnly = 2;
constexpr short kAccountFormat = 9;
constexpr const char* kWriteOffText = "Write off";
constexpr const char* kWriteOffDescription = "Write Off";

enum : int {
  kMsgNoStatus = 10711,
  kMsgAboveBalance = 10712,
  kMsgAboveFinanceCharge = 10713,
  kMsgNoDistribution = 10715,
  kMsgNotStored = 10716,
  kMsgMissingDistributions = 10717,
  kMsgNoLedger = 10722,
  kMsgNegative = 10236,
};

// The caller's activity lists stay aside while a write-off is built and stored on empty ones;
// what the write-off left on them is freed and the caller's come back.
class CallerListsAside {
 public:
  // The initialisers save both list heads before the body clears them. The context is held by
  // reference and must outlive this object.
  explicit CallerListsAside(arActivityInfo& context)
      : context_(context), current_(context.current), previous_(context.previous) {
    context.current = context.previous = nullptr;
  }
  // Runs on every way out of WriteOff once the lists are aside. Freeing must come before
  // restoring, since the other order would free the caller's own lists.
  ~CallerListsAside() {
    AR_FREE_ACTIVITY_TRANSACTIONS(&context_.current, 1);
    AR_FREE_ACTIVITY_TRANSACTIONS(&context_.previous, 1);
    context_.current = current_;
    context_.previous = previous_;
  }
  // A copy would free the lists and put the saved heads back a second time.
  CallerListsAside(const CallerListsAside&) = delete;
  CallerListsAside& operator=(const CallerListsAside&) = delete;

 private:
  arActivityInfo& context_;
  arActivityNode* current_;
  arActivityNode* previous_;
};

// One distribution of the invoice: its own record's fields and what is still open of it over
// every activity of the item.
struct Distribution {
  arTransactionNode fields{};
  double open = 0;
};

// The invoice's distributions by sequence; false when a record could not be read.
bool read_distributions(short file, const arStatusKey& key, std::map<short, Distribution>& out) {
  ar_put_item_key(file, AR_DISTRIBUTION_RECORD, key);
  short read = xio_rd_ge(file, AR_DISTRIBUTION_RECORD, AR_DISTRIBUTION_BY_SEQUENCE_KEY, 0);
  for (; read == XIO_OK; read = xio_rd_next(file, AR_DISTRIBUTION_RECORD, AR_DISTRIBUTION_BY_SEQUENCE_KEY, 0)) {
    // Leaving here keeps read at XIO_OK, so reaching the next item counts as success. An item
    // without distributions gives true and an empty map.
    if (!ar_record_of_item(file, AR_DISTRIBUTION_RECORD, key)) break;
    arTransactionNode record{};
    ar_read_distribution_line(file, record);
    auto [it, first] = out.try_emplace(record.RDSEQ);
    Distribution& distribution = it->second;
    // The invoice's own record comes first: it names the distribution's kind and codes.
    if (first) distribution.fields = record;
    const arDistributionOpen open = ar_read_distribution_open(file);
    // Records with the same sequence add up: contributions of 1000 and -400 leave 600 open. Build
    // skips totals of zero or below.
    distribution.open += open.amount + open.retainage;
  }
  return read == XIO_OK || read == XIO_END || read == XIO_EMPTY;
}

// The account made of the prefix part of one account and the base part of another, composed as
// every account of a task is (ar_compose_account): unformatted.
void compose_account(glAccountBuilder& builder, char (&account)[AR_ACCOUNT_LEN], const std::string& prefix_of,
                     const std::string& base_of) {
  // The two inputs are strings, so a char array passed for them is copied before account is
  // overwritten. This lets a caller pass the same field as source and target, as is done with TDA.
  ar_put_fixed(account, ar_compose_account(&builder, 0, prefix_of, false, base_of));
}

// The line's accounts turned around for the write-off: the credit account becomes the debit one
// by the accounting method, and the debit account is rebuilt on the write-off account.
void set_write_off_accounts(glAccountBuilder& builder, short method, arTransactionNode& line,
                            const arSettings& settings) {
  // With debit A and credit B in the accrual pair, and credit D in the cash pair, accrual only
  // gives TDA=B, TCA=A and an empty cash pair. Cash only gives TDA2=D and leaves the other three
  // empty. Any other method gives TDA=B, TCA=A, TDA2=D and an empty TCA2.
  if (method != kCashOnly) {
    std::swap(line.TDA, line.TCA);
    if (method == kAccrualOnly) {
      ar_put_fixed(line.TDA2, "");
      ar_put_fixed(line.TCA2, "");
    }
  }
  if (method != kAccrualOnly) {
    // TCA2 has to be copied before the next line empties it.
    std::memcpy(line.TDA2, line.TCA2, sizeof line.TDA2);
    ar_put_fixed(line.TCA2, "");
    if (method == kCashOnly) {
      ar_put_fixed(line.TDA, "");
      ar_put_fixed(line.TCA, "");
    }
  }
  if ((line.RICP[0] || line.RICR[0]) && xk_prefixed(kAccountFormat) == 1) {
    // Both originals are copied first because the first call overwrites RICP, which the second
    // still needs. The two accounts trade prefixes and keep their own base parts.
    const std::string payable = line.RICP, receivable = line.RICR;
    compose_account(builder, line.RICP, receivable, payable);
    compose_account(builder, line.RICR, payable, receivable);
  }
  // Accounts are stored in one form, whatever form the invoice's distribution kept them in.
  const auto unformat = [](auto& account) { ar_put_fixed(account, ar_unformatted_account(account)); };
  unformat(line.TDA), unformat(line.TCA), unformat(line.TDA2), unformat(line.TCA2);
  unformat(line.RRETA), unformat(line.RTXRTA), unformat(line.RICP), unformat(line.RICR);
  // Cash only has just emptied TDA, and composing an account below would fill it again.
  if (method == kCashOnly) return;
  if (line.TATYPE == AR_AMOUNT_FINANCE_CHARGE) {
    compose_account(builder, line.TDA, line.TDA, settings.SFWOACT.Get());
  } else if (line.TATYPE <= AR_AMOUNT_RETAINAGE_BILLED && line.TATYPE != AR_AMOUNT_TAX) {
    // TDA now holds the distribution's former credit account. When that is blank, the former debit
    // account in TCA supplies the prefix, and the base part comes from the settings.
    const std::string base = line.TDA[0] ? line.TDA : line.TCA;
    compose_account(builder, line.TDA, base, settings.SWOACT.Get());
  }
}

// Build puts the share of these types into retainage and ARETBLD; other types go into TAMT and
// AAMT.
bool retainage_billed(short amount_type) {
  return amount_type == AR_AMOUNT_RETAINAGE_BILLED || amount_type == AR_AMOUNT_TAX_RETAINAGE_BILLED;
}

}  // namespace

double ar_next_batch_entry_line(const arActivityInfo& context) {
  const short file = context.transaction_file;
  const arBatchInfo& batch = *context.batch_info;
  // Clearing leaves TENTLIN, the last part of the key, at its lowest value, so the read starts at
  // the batch's first line.
  xio_clr_record(file, kTransactionRecord);
  ar_put_record_text(file, kTransactionRecord, "TAPPL", batch.application);
  ar_put_record_text(file, kTransactionRecord, "TBATCH", batch.batch_id);
  ar_put_record_number(file, kTransactionRecord, "TSOURCE", batch.source);
  double highest = 0;
  short read = xio_rd_ge(file, kTransactionRecord, kBatchKey, 0);
  for (; read == XIO_OK; read = xio_rd_next(file, kTransactionRecord, kBatchKey, 0)) {
    if (ar_record_value(file, kTransactionRecord, "TAPPL").alpha != std::string_view(batch.application) ||
        ar_record_value(file, kTransactionRecord, "TBATCH").alpha != std::string_view(batch.batch_id) ||
        ar_record_value(file, kTransactionRecord, "TSOURCE").number != batch.source)
      break;
    highest = std::max(highest, ar_record_value(file, kTransactionRecord, "TENTLIN").number);
  }
  // End of file and an empty file are normal ends. Any other status could hide a higher line, so 0
  // is answered, and Build refuses to store on it.
  if (read != XIO_OK && read != XIO_END && read != XIO_EMPTY) return 0;
  // With 7 as the highest stored line, a context value of 5 gives 8 and a context value of 12
  // gives 12. The context's value covers lines numbered but not yet found in the file.
  return std::max(highest + 1, context.next_entry_line);
}

int ar_write_off_message(short result) {
  switch (result) {
    case AR_WRITE_OFF_NO_STATUS: return kMsgNoStatus;
    case AR_WRITE_OFF_ABOVE_BALANCE: return kMsgAboveBalance;
    case AR_WRITE_OFF_ABOVE_FINANCE_CHARGE: return kMsgAboveFinanceCharge;
    case AR_WRITE_OFF_NO_DISTRIBUTION: return kMsgNoDistribution;
    case AR_WRITE_OFF_NOT_STORED: return kMsgNotStored;
    case AR_WRITE_OFF_MISSING_DISTRIBUTIONS: return kMsgMissingDistributions;
    case AR_WRITE_OFF_NO_LEDGER: return kMsgNoLedger;
    case AR_WRITE_OFF_NEGATIVE: return kMsgNegative;
    // Covers a stored write-off and also AR_WRITE_OFF_NO_ADJUSTMENT_ID, whose reason has already
    // been shown.
    default: return 0;
  }
}

arWriteOff::arWriteOff(const x_date_type& accounting_date, arActivityInfo* context)
    : accounting_date_(accounting_date), context_(context), accounting_method_(ar_get_accounting_method()) {
  // Without the interface to the ledger there is no account builder: the lines keep the accounts
  // of their distributions.
  void* made = nullptr;
  if (zc_interface_active("AR", "GL") == 1 &&
      ar_get_interface_object(ar_gl_account_builder_object_id, ar_gl_account_builder_interface_id, &made) ==
          AR_OBJECT_OK)
    builder_ = static_cast<glAccountBuilder*>(made);
}

arWriteOff::~arWriteOff() {
  // The builder obtained in the constructor is held until here, so it serves every write-off made
  // through this object.
  if (builder_) builder_->Release();
}

// On failure the three members keep their earlier values. On success the record stays in the
// file's buffer, where Build reads further fields from it.
bool arWriteOff::ReadStatus(const arStatusKey& key) {
  const short file = context_->activity_file;
  ar_put_item_key(file, AR_STATUS_RECORD, key);
  if (xio_rd_record(file, AR_STATUS_RECORD, 0, 0) != XIO_OK) return false;
  status_ = static_cast<short>(ar_record_value(file, AR_STATUS_RECORD, "SSTAT").number);
  balance_ = ar_record_value(file, AR_STATUS_RECORD, "SBALAMT").number;
  finance_charge_balance_ = ar_record_value(file, AR_STATUS_RECORD, "SBALFC").number;
  return true;
}

short arWriteOff::WriteOff(const arStatusKey& key, double amount, double finance_charge) {
  if (amount < 0 || finance_charge < 0) return AR_WRITE_OFF_NEGATIVE;
  // A null builder_ is normal while the ledger interface is off. With the interface on, it means
  // the builder could not be obtained, and lines would go out with accounts that were never turned
  // around.
  if (zc_interface_active("AR", "GL") == 1 && !builder_) return AR_WRITE_OFF_NO_LEDGER;
  const CallerListsAside aside(*context_);
  return Build(key, amount, finance_charge);
}

short arWriteOff::Build(const arStatusKey& key, double amount, double finance_charge) {
  const short file = context_->activity_file;
  if (!ReadStatus(key)) return AR_WRITE_OFF_NO_STATUS;
  // Writing off the exact balance is allowed: with 5000 open, 5000 passes and 5001 is refused. The
  // finance charge is checked separately against its own balance.
  if (balance_ < amount) return AR_WRITE_OFF_ABOVE_BALANCE;
  if (finance_charge_balance_ < finance_charge) return AR_WRITE_OFF_ABOVE_FINANCE_CHARGE;
  // The status record is still in the buffer.
  const std::string invoice = ar_record_value(file, AR_STATUS_RECORD, "SINV").alpha,
                    draw = ar_record_value(file, AR_STATUS_RECORD, "SDRAW").alpha;
  const x_date_type due = ar_record_value(file, AR_STATUS_RECORD, "SDUEDAT").date;
  // This is the upper bound of the sequence loop below; a distribution numbered above it gives
  // nothing.
  const short sequences = static_cast<short>(ar_record_value(file, AR_STATUS_RECORD, "SNDID").number);

  x_date_type today;
  xd_get_date(&today);
  arActivityNode* node = ar_new_activity_node();
  // Linked right away, so any later return leaves the node to be freed by CallerListsAside.
  ar_link_activity(&context_->current, node);
  ar_put_fixed(node->ACUST, key.customer);
  node->ASTYPE = key.status_type;
  node->ADATE = node->AINVDAT = key.status_date;
  node->ASSEQ = key.status_sequence;
  node->ATYPE = AR_ACTIVITY_ADJUSTMENT;
  node->state = AR_NODE_ADDED;
  ar_put_fixed(node->AINV, invoice);
  ar_put_fixed(node->ADRAW, draw);
  ar_put_fixed(node->ACNTRT, ar_record_value(file, AR_STATUS_RECORD, "SCNTRT").alpha);
  ar_put_fixed(node->ACNTRTI, ar_record_value(file, AR_STATUS_RECORD, "SCNTRTI").alpha);
  ar_put_fixed(node->AJOB, ar_record_value(file, AR_STATUS_RECORD, "SCJOB").alpha);
  ar_put_fixed(node->AEXTRA, ar_record_value(file, AR_STATUS_RECORD, "SCEXTRA").alpha);
  ar_put_fixed(node->APHASE, ar_record_value(file, AR_STATUS_RECORD, "SCPHASE").alpha);
  node->ADUEDAT = due;
  node->AACTDAT = node->AADJDAT = today;
  node->APMTTYP = kCarriedPaymentType;
  node->AADJTA = kAdjustmentKind;
  node->AADJTYN = AR_ADJUSTMENT_WRITE_OFF;
  ar_put_fixed(node->AADJTYA, kWriteOffText);
  ar_put_fixed(node->ADESC, kWriteOffDescription);

  std::map<short, Distribution> distributions;
  if (!read_distributions(file, key, distributions)) return AR_WRITE_OFF_NO_DISTRIBUTION;
  arSettings settings(context_->master_file);
  settings.AttachColumns(false);

  // Each distribution gives what is open of it, from the pool of its kind: finance charges from
  // the finance charge written off, everything else from the amount.
  double remaining = amount, remaining_finance_charge = finance_charge;
  // With 1000 to write off and 600 and 700 open in sequences 1 and 2, the lines take 600 and 400,
  // and the loop ends. Gaps in the numbering are skipped.
  for (short n = 1; n <= sequences && remaining + remaining_finance_charge > 0; ++n) {
    const auto it = distributions.find(n);
    if (it == distributions.end() || it->second.open <= 0) continue;
    const Distribution& distribution = it->second;
    // A reference, so the subtraction below reduces the chosen pool itself.
    double& pool = distribution.fields.TATYPE == AR_AMOUNT_FINANCE_CHARGE ? remaining_finance_charge : remaining;
    // Rounding keeps each share in whole cents, so a pool of whole cents can reach exactly 0,
    // which the loop condition and the check after it depend on.
    const double part = std::round(std::min(distribution.open, pool));
    pool -= part;
    // Happens when this kind's pool is used up while the other still has something left.
    if (part == 0) continue;

    arTransactionNode* line = ar_new_transaction_node();
    *line = distribution.fields;
    // The structure copy also brings the pointers along. They are cleared so that the new line
    // belongs to no other list and shares no attachments.
    line->next = line->previous = nullptr;
    line->attachments = nullptr;
    if (builder_) set_write_off_accounts(*builder_, accounting_method_, *line, settings);
    line->TDATE = line->TREFDAT = today;
    line->TYPE = AR_TRAN_ADJUSTMENT;
    line->state = AR_LINE_ADDED;
    ar_put_fixed(line->TAPPL, "AR");
    // A write-off credits the receivable by its positive amounts.
    if (retainage_billed(line->TATYPE)) {
      line->retainage = part;
      node->ARETBLD += part;
      ar_put_fixed(line->RRETA, "");
      ar_put_fixed(line->RTXRTA, "");
    } else {
      line->TAMT = part;
      node->AAMT += part;
      // Finance charges count in both totals: shares of 600 and 50, the latter a finance charge,
      // give AAMT 650 and AFCAMT 50.
      if (line->TATYPE == AR_AMOUNT_FINANCE_CHARGE) node->AFCAMT += part;
    }
    ar_put_fixed(line->TINV, invoice);
    ar_put_fixed(line->TDRAW, draw);
    line->due_date = due;
    line->TPMTTYP = kCarriedPaymentType;
    line->adjustment_kind = kAdjustmentKind;
    line->TADJTYN = AR_ADJUSTMENT_WRITE_OFF;
    ar_put_fixed(line->adjustment_type_text, kWriteOffText);
    line->line_mark = kWriteOffLineMark;
    line->RORTYPE = kAdjustedItemType;
    ar_put_fixed(line->TDESC, kWriteOffDescription);
    line->TGLJRN = settings.SPMTJRN.Get();
    // The accounting date is the one given to the constructor, while TDATE and TREFDAT hold
    // today's date, so the two can differ.
    line->TADATE = line->original_accounting_date = accounting_date_;
    line->TVEND[0] = line->TAPINV[0] = '\0';
    line->TAPID = 0;
    ar_link_line(&node->lines, line);
  }
  // The distributions held less than the status record's balances allowed. No id has been taken
  // yet, so nothing needs to be given back.
  if (remaining + remaining_finance_charge > 0) return AR_WRITE_OFF_MISSING_DISTRIBUTIONS;
  // Reached without lines only when both amounts are zero, which counts as success and uses no
  // adjustment id.
  if (!node->lines) return AR_WRITE_OFF_STORED;

  // Found before the id is drawn, so an unreadable batch does not use up a document number.
  const double entry_line = ar_next_batch_entry_line(*context_);
  if (entry_line <= 0) return AR_WRITE_OFF_NOT_STORED;
  arDocNumber numbers(arDocNumber::kAdjustment, context_->master_file, nullptr, nullptr);
  arDocumentText id = "";
  if (numbers.Next(id) == 0) return AR_WRITE_OFF_NO_ADJUSTMENT_ID;
  ar_put_fixed(node->AADJ, id);
  // The loop below follows next only, so it must start at the first line to give every line the id
  // and the shared entry line.
  node->lines = ar_first_line(node->lines);
  for (arTransactionNode* line = node->lines; line; line = line->next) {
    ar_put_fixed(line->adjustment_id, id);
    line->TENTLIN = entry_line;
  }
  xw_start_wait("");
  // The context's current list holds just this adjustment here, because the caller's activities
  // are set aside.
  const short stored = AR_UPDATE_ARA_INFORMATION(context_, 0, nullptr, 0, 0);
  xw_stop_wait();
  if (stored != 0) {
    numbers.Rollback();
    return AR_WRITE_OFF_NOT_STORED;
  }
  // Moves past the line just used without ever lowering the context's value.
  context_->next_entry_line = std::max(context_->next_entry_line, entry_line + 1);
  // Refreshes what Balance, FinanceChargeBalance and Status report. A failed read here does not
  // change the answer, because the adjustment is already stored.
  ReadStatus(key);
  return AR_WRITE_OFF_STORED;
}

// Scans the batch's transactions at its location and sorts each one by TADJTYN. It stops early
// once both sorts have been seen, since further records cannot change the answer.
short ar_batch_has_entries(short transaction_file, const arBatchInfo& batch, short flags) {
  const short file = transaction_file;
  xio_clr_record(file, kTransactionRecord);
  ar_put_record_text(file, kTransactionRecord, "TAPPL", batch.application);
  ar_put_record_text(file, kTransactionRecord, "TBATCH", batch.batch_id);
  ar_put_record_number(file, kTransactionRecord, "TSOURCE", batch.source);
  ar_put_record_text(file, kTransactionRecord, "TRDPLOC", batch.location);
  bool write_offs = false, others = false;
  short read = xio_rd_ge(file, kTransactionRecord, kBatchLocationKey, 0);
  for (; read == XIO_OK && !(write_offs && others);
       read = xio_rd_next(file, kTransactionRecord, kBatchLocationKey, 0)) {
    // The key keeps a batch's records together, so the first one that differs ends the scan, with
    // read still at XIO_OK.
    if (ar_record_value(file, kTransactionRecord, "TAPPL").alpha != std::string_view(batch.application) ||
        ar_record_value(file, kTransactionRecord, "TBATCH").alpha != std::string_view(batch.batch_id) ||
        ar_record_value(file, kTransactionRecord, "TSOURCE").number != batch.source ||
        ar_record_value(file, kTransactionRecord, "TRDPLOC").alpha != std::string_view(batch.location))
      break;
    (ar_record_value(file, kTransactionRecord, "TADJTYN").number == AR_ADJUSTMENT_WRITE_OFF ? write_offs : others) = true;
  }
  // Unreadable: the batch may hold write-offs among other entries.
  if (read != XIO_OK && read != XIO_END && read != XIO_EMPTY) write_offs = others = true;
  short answer = 0;
  if (write_offs && (flags & AR_BATCH_WRITE_OFFS)) answer |= AR_BATCH_WRITE_OFFS;
  // With both bits asked for, a batch of write-offs alone answers 3, a mixed one 1, and an empty
  // one or one without write-offs 0.
  if (write_offs && !others && (flags & AR_BATCH_ONLY_WRITE_OFFS)) answer |= AR_BATCH_ONLY_WRITE_OFFS;
  return answer;
}
