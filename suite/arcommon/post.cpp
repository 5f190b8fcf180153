// Posting: a batch's transactions become balanced journal entries for the general ledger,
// billings for job cost, entries against contracts and deposits for cash management; its
// activities and its bank deposit become posted, and its batch record goes, so that a batch is
// posted once only.
// Each batch is posted in one data-file transaction.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "platform/framework/progress.h"
#include "platform/base/fatal.h"
#include "platform/base/stop_point.h"
#include "platform/control/control.h"
#include "platform/print/print_file.h"
#include "platform/text/format.h"
#include "platform/text/terms.h"
#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/books.h"
#include "suite/arcommon/customer_totals.h"
#include "suite/arcommon/ledger.h"
#include "suite/arcommon/messages.h"
#include "suite/interfaces/posting.h"
#include "suite/arcommon/settings.h"
#include "suite/arcommon/status.h"
#include "suite/arcommon/transactions.h"
#include "suite/interfaces/cashmgmt.h"
#include "suite/interfaces/contracts.h"
#include "suite/interfaces/gl_exports.h"

namespace arc {

namespace {

struct BatchKey {
  std::string application;
  std::string id;
  short source = 0;
};

// Why a batch cannot be posted; empty when it can.
struct Refusal {
  int message = 0;
  std::string reason;
  bool refused() const { return message != 0; }
};

// The entries of one batch.
class BatchEntries {
 public:
  BatchEntries(short master_file, short activity_file, const BatchKey& batch)
      : master_(master_file), activity_(activity_file), batch_(batch) {
    xc_control_def control{XC_BOTH};
    xc_get_control_def(&control);
    method_ = control.accounting_method;
    default_journal_ = default_journal();
  }

  // Reads the batch's transactions and builds its entries; a line whose account is missing
  // refuses the batch.
  Refusal build(short transaction_file) {
    using namespace transaction;
    TransactionRecord t(transaction_file);
    // The fields the entries are made of; the transactions stay as they are.
    const FieldReads used(
        t, {TYPE,    TATYPE, TCUST,   TSTATYP, TACTDAT, TSTASEQ, TACTSEQ, TDSTSEQ, TAMT,  TRETAMT, TCNTRT,
            TCNTRTI, TBANK,  TDEPDAT, TDEPID,  TGLJRN,  TADATE,  TPMT,    TINV,    TDESC, TENTLIN, TDA,
            TCA,     TDA2,   TCA2,    TADJTYN, TRETACT, TJOB,    TEXTRA,  TPHASE,  TCAT,  TUNTBIL});
    t.clear();
    t.put(TAPPL, batch_.application);
    t.put(TBATCH, batch_.id);
    t.put(TSOURCE, batch_.source);
    for (short read = t.read_ge(kTransactionBatchKey); read != XIO_END && read != XIO_EMPTY;
         read = t.read_next(kTransactionBatchKey)) {
      check(read);
      if (t.text(TAPPL) != batch_.application || t.text(TBATCH) != batch_.id || t.whole(TSOURCE) != batch_.source)
        break;
      if (Refusal refusal = add_transaction(t); refusal.refused()) return refusal;
    }
    return {};
  }

  std::vector<arGlEntry> gl_entries() {
    std::vector<arGlEntry> entries;
    for (auto& [part, lines] : gl_) {
      const EntryKey& key = std::get<0>(part);
      arGlEntry entry{};
      entry.journal = std::get<0>(key);
      entry.date = {std::get<1>(key), std::get<2>(key), std::get<3>(key)};
      entry.basis = std::get<4>(key);
      set_text(entry.application, batch_.application);
      set_text(entry.batch_id, batch_.id);
      entry.source = batch_.source;
      entry.line_count = static_cast<int>(lines.size());
      entry.lines = lines.data();
      entries.push_back(entry);
    }
    return entries;
  }
  const std::vector<arJcEntry>& jc_entries() const { return jc_; }
  const std::vector<arCnEntry>& cn_entries() const { return cn_; }
  std::vector<arCmDeposit> cm_deposits() const {
    std::vector<arCmDeposit> deposits;
    for (const auto& [key, amount] : deposits_) {
      arCmDeposit deposit{};
      set_text(deposit.bank, std::get<0>(key));
      deposit.date = {std::get<1>(key), std::get<2>(key), std::get<3>(key)};
      set_text(deposit.deposit_id, std::get<4>(key));
      deposit.amount = static_cast<double>(amount);
      set_text(deposit.application, batch_.application);
      set_text(deposit.batch_id, batch_.id);
      deposits.push_back(deposit);
    }
    return deposits;
  }
  // The activities whose transactions are in the batch.
  const std::set<std::tuple<StatusKey, short>>& activities() const { return activities_; }

 private:
  using EntryKey = std::tuple<short, short, short, short, short>;  // journal, date, basis
  using PartKey = std::tuple<EntryKey, int>;  // an entry and its part, when it has more lines than one can hold

  short default_journal() const {
    const char* name = "SINVJRN";
    switch (batch_.source) {
      case AR_SOURCE_ADJUSTMENTS: name = "SADJJRN"; break;
      case AR_SOURCE_CASH_RECEIPTS: name = "SPMTJRN"; break;
      case AR_SOURCE_RETAINAGE_BILLING: name = "SBILJRN"; break;
      case AR_SOURCE_FINANCE_CHARGES: name = "SFCJRN"; break;
      default: break;
    }
    return static_cast<short>(setting_number(master_, name, 0));
  }

  Refusal add_transaction(const TransactionRecord& t) {
    using namespace transaction;
    const short type = t.whole(TYPE);
    const short amount_type = t.whole(TATYPE);
    const StatusKey item{t.text(TCUST), t.whole(TSTATYP), t.date(TACTDAT), t.whole(TSTASEQ)};
    if (item.sequence > 0) activities_.insert({item, t.whole(TACTSEQ)});
    // Amounts as the entry showed them: a payment positive, a credit negative.
    const int sign = type == AR_TRAN_PAYMENT ? -1 : 1;
    const Cents amount = sign * t.amount(TAMT);
    const Cents retainage = sign * t.amount(TRETAMT);
    if (!t.text(TCNTRT).empty() && type != AR_TRAN_PAYMENT) add_contract_entry(t, amount, retainage);
    if (type == AR_TRAN_PAYMENT && !t.text(TBANK).empty()) {
      const x_date_type deposited = t.date(TDEPDAT);
      deposits_[{t.text(TBANK), deposited.year, deposited.month, deposited.day, t.text(TDEPID)}] += amount + retainage;
    }
    if (released_retainage(amount_type) || (amount == 0 && retainage == 0)) return {};

    short journal = t.whole(TGLJRN);
    if (journal <= 0) journal = default_journal_;
    const x_date_type date = t.date(TADATE);
    arGlEntryLine base{};
    set_text(base.customer, t.text(TCUST));
    set_text(base.document, type == AR_TRAN_PAYMENT ? t.text(TPMT) : t.text(TINV));
    set_text(base.description, t.text(TDESC));
    base.entry_line = t.number(TENTLIN);

    std::vector<std::pair<std::string, Cents>> accrual;  // account, debit (negative: credit)
    // The receivable account is a line's debit account, and its credit account on the lines of an
    // adjustment that credits it; the amounts are the records' there, so the accounts change places.
    std::string debit = t.text(TDA), credit = t.text(TCA);
    if (type != AR_TRAN_PAYMENT && ar_credits_receivable(t.whole(TADJTYN))) std::swap(debit, credit);
    if (billing_of_retainage(amount_type)) {
      // The retainage billed becomes an ordinary receivable: out of the retainage account.
      accrual = {{debit, amount + retainage}, {billed_retainage_account_of(item, t), -(amount + retainage)}};
    } else if (type == AR_TRAN_PAYMENT || billed_retainage(amount_type)) {
      accrual = {{debit, amount + retainage}, {credit, -(amount + retainage)}};
    } else {
      accrual = {{debit, amount}, {credit, -(amount + retainage)}};
      if (retainage != 0) accrual.emplace_back(retainage_account_of(item, t), retainage);
    }
    if (method_ != XC_CASH)
      if (Refusal r = add_lines(journal, date, AR_BASIS_ACCRUAL, base, accrual); r.refused()) return r;
    if (method_ != XC_ACCRUAL && type == AR_TRAN_PAYMENT) {
      const std::vector<std::pair<std::string, Cents>> cash = {{t.text(TDA2), amount + retainage},
                                                               {t.text(TCA2), -(amount + retainage)}};
      if (Refusal r = add_lines(journal, date, AR_BASIS_CASH, base, cash); r.refused()) return r;
    }
    if (!t.text(TJOB).empty() && type != AR_TRAN_PAYMENT) add_job_billing(t, amount, retainage);
    return {};
  }

  static bool billing_of_retainage(short amount_type) {
    return amount_type == AR_AMOUNT_RETAINAGE_BILLED || amount_type == AR_AMOUNT_TAX_RETAINAGE_BILLED;
  }

  // The retainage account of a line: the one its transaction names (a removed line's take-back
  // has no distribution left), else the one kept with its distribution.
  std::string retainage_account_of(const StatusKey& item, const TransactionRecord& t) {
    if (std::string named = t.text(transaction::TRETACT); !named.empty()) return named;
    DistributionRecord d(activity_);
    return read_distribution_of(item, t, d) ? retainage_account(d) : std::string();
  }

  // A line billing tax retainage takes it out of the tax retainage account, any other billed
  // line out of the retainage account.
  std::string billed_retainage_account_of(const StatusKey& item, const TransactionRecord& t) {
    using namespace distribution;
    if (std::string named = t.text(transaction::TRETACT); !named.empty()) return named;
    DistributionRecord d(activity_);
    if (!read_distribution_of(item, t, d)) return {};
    const std::string tax_account = d.text(RTXRTA);
    return d.whole(RTYPE) == AR_AMOUNT_TAX_RETAINAGE_BILLED && !tax_account.empty() ? tax_account : d.text(RRETA);
  }

  bool read_distribution_of(const StatusKey& item, const TransactionRecord& t, DistributionRecord& d) {
    using namespace distribution;
    d.clear();
    put_status_key(d, item);
    d.put(RASEQ, t.whole(transaction::TACTSEQ));
    d.put(RDSEQ, t.whole(transaction::TDSTSEQ));
    return d.read(kPrimaryKey) == XIO_OK;
  }

  // Adds a transaction's lines, which balance, to its entry; they start another part of the entry
  // when they would overfill it, so that each part balances.
  Refusal add_lines(short journal, const x_date_type& date, short basis, const arGlEntryLine& base,
                    const std::vector<std::pair<std::string, Cents>>& postings) {
    const EntryKey key{journal, date.year, date.month, date.day, basis};
    int& part = last_part_[key];
    const auto added = static_cast<size_t>(
        std::count_if(postings.begin(), postings.end(), [](const auto& posting) { return posting.second != 0; }));
    if (gl_[{key, part}].size() + added > static_cast<size_t>(AR_GL_MAX_ENTRY_LINES)) ++part;
    auto& lines = gl_[{key, part}];
    for (const auto& [account, value] : postings) {
      if (value == 0) continue;
      if (account.empty())
        return {kMsgBatchOutOfBalance, std::string("a line of ") + base.document + " has no general-ledger account"};
      arGlEntryLine line = base;
      set_text(line.account, account);
      (value > 0 ? line.debit : line.credit) = static_cast<double>(value > 0 ? value : -value);
      lines.push_back(line);
    }
    return {};
  }

  void add_job_billing(const TransactionRecord& t, Cents amount, Cents retainage) {
    using namespace transaction;
    arJcEntry entry{};
    set_text(entry.job, t.text(TJOB));
    set_text(entry.extra, t.text(TEXTRA));
    set_text(entry.cost_code, t.text(TPHASE));
    set_text(entry.category, t.text(TCAT));
    // Billing retainage bills nothing new: it takes the amount out of the retainage held.
    const bool billing = billing_of_retainage(t.whole(TATYPE));
    entry.amount = billing ? 0.0 : static_cast<double>(amount);
    entry.retainage = static_cast<double>(billing ? -(amount + retainage) : retainage);
    entry.units = t.number(TUNTBIL);
    entry.date = t.date(TADATE);
    set_text(entry.customer, t.text(TCUST));
    set_text(entry.document, t.text(TINV));
    set_text(entry.application, batch_.application);
    set_text(entry.batch_id, batch_.id);
    entry.source = batch_.source;
    jc_.push_back(entry);
  }

  // What an invoice or adjustment line does to its contract: it adds to billed to date and to
  // retainage held; a line that bills retainage takes it out of retainage held; a prepayment
  // line adds to the prepayments. Releases of retainage and payments change nothing there.
  void add_contract_entry(const TransactionRecord& t, Cents amount, Cents retainage) {
    using namespace transaction;
    const short amount_type = t.whole(TATYPE);
    if (released_retainage(amount_type) || (amount == 0 && retainage == 0)) return;
    arCnEntry entry{};
    set_text(entry.contract, t.text(TCNTRT));
    set_text(entry.item, t.text(TCNTRTI));
    set_text(entry.customer, t.text(TCUST));
    set_text(entry.document, t.text(TINV));
    entry.date = t.date(TADATE);
    if (billed_retainage(amount_type)) {
      entry.retainage = static_cast<double>(-(amount + retainage));
    } else if (amount_type == AR_AMOUNT_PREPAYMENT) {
      entry.prepayment = static_cast<double>(amount);
    } else {
      entry.billed = static_cast<double>(amount);
      entry.retainage = static_cast<double>(retainage);
    }
    set_text(entry.application, batch_.application);
    set_text(entry.batch_id, batch_.id);
    entry.source = batch_.source;
    cn_.push_back(entry);
  }

  using DepositKey = std::tuple<std::string, short, short, short, std::string>;  // bank, date, id

  short master_;
  short activity_;
  BatchKey batch_;
  short method_ = XC_BOTH;
  // The source's journal of the settings, read once for the batch's lines.
  short default_journal_ = 0;
  std::map<PartKey, std::vector<arGlEntryLine>> gl_;
  std::map<EntryKey, int> last_part_;
  std::vector<arJcEntry> jc_;
  std::vector<arCnEntry> cn_;
  std::map<DepositKey, Cents> deposits_;  // the receipts of each deposit
  std::set<std::tuple<StatusKey, short>> activities_;
};

// Tests kill a posting at the points named: "ledger" once the ledger took a batch's entries,
// "commit" before the batch's transaction commits.
void stop_point(std::string_view point) { x_stop_point(point, "AR_POST_STOP_AT", "AR_POST_STOP_FD"); }

short read_batch(BatchRecord& record, const BatchKey& batch, short lock) {
  return arc::read_batch(record, batch.application, batch.id, batch.source, lock);
}

// An item the posting changed: its totals stay as every store left them, the sums of its records
// (books.h), since posting changes no amount; its status follows its first activity.
void restate_status(StatusRecord& status, const StatusKey& item, bool first_unposted, PostedBalances& balances) {
  using namespace arc::status;
  status.clear();
  put_status_key(status, item);
  check(status.read(kPrimaryKey));
  const short stored = status.whole(SSTAT);
  const short now = item_status(stored, first_unposted, status.amount(SBALAMT));
  if (now == stored) return;
  status.put(SSTAT, now);
  status.replace();
  balances.restated(status, stored);
}

// Marks the batch's activities posted and restates their items; the customers' totals take what
// became posted.
void mark_posted(short activity_file, const std::set<std::tuple<StatusKey, short>>& activities, CustomerTotals& totals,
                 PostedBalances& balances) {
  using namespace activity;
  ActivityRecord a(activity_file);
  std::map<StatusKey, bool> items;  // whether the item's first activity stays unposted
  // A large batch takes a while: the user sees how far it is. A batch posts whole, so it is not
  // cancelled here.
  wklPercentageComplete progress(nullptr, "Posting the batch's activity", static_cast<long>(activities.size()));
  for (auto at = activities.begin(); at != activities.end();) {
    const StatusKey& item = std::get<0>(*at);
    // The item's first activity, read first: the batch's activities of the item follow it in key
    // order, so it is the first of them when it is in the batch.
    a.clear();
    put_status_key(a, item);
    a.put(ASEQ, 0.0);
    const short read_first = a.read_ge(kPrimaryKey);
    if (read_first != XIO_OK && read_first != XIO_END && read_first != XIO_EMPTY) throw IoFailure{read_first};
    const bool first_read = read_first == XIO_OK && status_key_of(a) == item;
    const short first = first_read ? a.whole(ASEQ) : short{0};
    bool first_unposted = first_read && a.whole(ASTAT) == AR_ACTIVITY_UNPOSTED;
    bool first_in_buffer = first_read, marked = false;
    for (; at != activities.end() && std::get<0>(*at) == item; ++at) {
      progress.Advance();
      const short sequence = std::get<1>(*at);
      const bool in_buffer = first_in_buffer && sequence == first;
      first_in_buffer = false;
      if (!in_buffer) {
        a.clear();
        put_status_key(a, item);
        a.put(ASEQ, sequence);
        const short read = a.read(kPrimaryKey);
        if (read == XIO_NO_RECORD) continue;  // its activity was removed; the transaction remains to post
        check(read);
      }
      marked = true;
      if (sequence == first) first_unposted = false;
      if (a.whole(ASTAT) != AR_ACTIVITY_UNPOSTED) continue;
      a.put(ASTAT, AR_ACTIVITY_POSTED);
      a.replace();
      totals.add_posted(a);
    }
    if (!marked) continue;
    items.emplace(item, first_unposted);
    totals.touch(item.customer);
  }
  progress.Restart("Updating the batch's items", static_cast<long>(items.size()));
  StatusRecord status(activity_file);
  for (const auto& [item, first_unposted] : items) {
    progress.Advance();
    restate_status(status, item, first_unposted, balances);
  }
}

// A batch of cash receipts carries the key of its bank deposit: posting the batch posts the
// deposit. A batch of no deposit, or one whose deposit record is gone, marks nothing.
void mark_deposit_posted(short activity_file, const BatchRecord& record) {
  const std::string bank = record.text(batch::BBANK);
  if (bank.empty()) return;
  DepositRecord d(activity_file);
  d.clear();
  d.put(deposit::DBANK, bank);
  d.put(deposit::DDATE, record.date(batch::BDDATE));
  d.put(deposit::DID, record.text(batch::BDID));
  const short read = d.read(kPrimaryKey);
  if (read == XIO_NO_RECORD) return;
  check(read);
  d.put(deposit::DPSTSTA, AR_DEPOSIT_POSTED);
  d.replace();
}

// Why the ledger would not take an account the entries post to, naming the account and the
// document of its line; empty when it takes them all. Asked before the entries are handed over,
// so that the user learns which account stops the batch rather than a bare refusal.
std::string unusable_account(arGlUpdateContext* gl, const std::vector<arGlEntry>& entries) {
  auto valid = module_export<GL_VALID_ACCOUNT_fn*>("GL", "GL_VALID_ACCOUNT");
  if (!valid) return {};
  const short kind = gl->account_kind;
  gl->account_kind = 0;  // any kind of account takes a posting
  std::string reason;
  std::set<std::string> checked;
  for (const arGlEntry& entry : entries) {
    for (int i = 0; i < entry.line_count && reason.empty(); ++i) {
      const arGlEntryLine& line = entry.lines[i];
      const std::string account = text_of(line.account);
      if (!checked.insert(account).second) continue;
      short status = 0;
      const short answer = valid(gl, 0, 0, account.c_str(), 1, 0, &status);
      // A look-up that failed says nothing of the account: the posting meets the failure itself.
      if ((answer & GL_VALID) || status != XIO_OK) continue;
      std::string shown = account;
      xk_format_field(XK_GL_ACCOUNT, XK_WHOLE, &shown);
      reason = fmt::format("{} {} of {} {}", wklRepTermCode("<9>"), shown, text_of(line.document),
                           answer & GL_INACTIVE ? "is inactive" : "is not in the general ledger");
    }
    if (!reason.empty()) break;
  }
  gl->account_kind = kind;
  return reason;
}

// Posts one batch; false (with the reason shown) when it could not be posted. A batch without
// its batch record was posted before and is passed over; one in use by another user is left for
// later. The sibling modules a batch's entries go to may be null: they take none.
bool post_batch(const arActivityInfo& context, const BatchKey& batch, arJcUpdateContext* jc, arGlUpdateContext* gl,
                IcnBatch* contracts, IcmApplication* cash_management, PostedBalances& balances) {
  // The balances the batch changed go with a batch that does not commit.
  bool committed = false;
  struct Forget {
    PostedBalances& balances;
    const bool& committed;
    ~Forget() {
      if (!committed) balances.forget();
    }
  } forget{balances, committed};
  try {
    db::Scope writes = sib::begin_writes();
    balances.begin_batch();
    BatchRecord record(context.transaction_file);
    const short found = read_batch(record, batch, 1);
    if (found == XIO_NO_RECORD || found == XIO_EMPTY) return true;
    if (found == XIO_LOCKED) {
      show_message(103, kMsgBatchInUse, batch.id);
      return false;
    }
    check(found);
    // While the posting's transaction runs nobody else can mark the batch: the lock would only
    // outlive a posting that fails.
    check(xio_unlock_record(context.transaction_file, kBatchRecord));
    BatchEntries entries(context.master_file, context.activity_file, batch);
    if (const Refusal refusal = entries.build(context.transaction_file); refusal.refused()) {
      show_message(103, refusal.message, batch.id, refusal.reason);
      return false;
    }
    if (gl && gl->create_entries) {
      if (auto post = module_export<GL_POST_AR_ENTRIES_fn*>("GL", AR_GL_POSTING_EXPORT)) {
        const auto list = entries.gl_entries();
        if (const std::string reason = unusable_account(gl, list); !reason.empty()) {
          show_message(103, kMsgBatchOutOfBalance, batch.id, reason);
          return false;
        }
        if (const short answer = post(gl, list.data(), static_cast<int>(list.size())); answer != 0)
          throw IoFailure{answer};
        stop_point("ledger");
      }
    }
    if (jc && jc->create_entries && !entries.jc_entries().empty()) {
      if (auto post = module_export<JC_POST_AR_ENTRIES_fn*>("JC", AR_JC_POSTING_EXPORT)) {
        const auto& list = entries.jc_entries();
        if (const short answer = post(jc, list.data(), static_cast<int>(list.size())); answer != 0)
          throw IoFailure{answer};
      }
    }
    if (contracts && !entries.cn_entries().empty()) {
      const auto& list = entries.cn_entries();
      if (const HRESULT result = contracts->PostEntries(list.data(), static_cast<int>(list.size())); FAILED(result)) {
        show_message(103, kMsgBatchOutOfBalance, batch.id,
                     result == CN_E_NOT_AVAILABLE ? "a contract or contract item of it is not in the contracts file"
                                                  : "the contracts module did not take its entries");
        return false;
      }
    }
    if (cash_management) {
      const auto list = entries.cm_deposits();
      if (!list.empty())
        if (const short answer = cash_management->PostDeposits(list.data(), static_cast<int>(list.size())); answer != 0)
          throw IoFailure{answer};
    }
    CustomerTotals totals(context.master_file, balances);
    mark_posted(context.activity_file, entries.activities(), totals, balances);
    totals.write();
    mark_deposit_posted(context.activity_file, record);
    record.remove();
    const short ledger = gl && gl->create_entries ? gl->master_file : short{0};
    check_books({context.activity_file, context.transaction_file, ledger});
    stop_point("commit");
    sib::keep(writes);
    committed = true;
    return true;
  } catch (const IoFailure& failure) {
    show_message(103, kMsgPostingFailed, batch.id, status_text(failure.status));
    return false;
  }
}

BatchKey key_of(const arBatchListEntry& entry) {
  BatchKey key{text_of(entry.application), text_of(entry.batch_id), entry.source};
  if (key.application.empty()) key.application = "AR";
  return key;
}

BatchKey context_batch(const arActivityInfo& context) {
  const BatchIdentity batch = batch_of(context);
  return {batch.application, batch.id, batch.source};
}

}  // namespace

}  // namespace arc

using namespace arc;

extern "C" short AR_INIT_POST(arActivityInfo* context) {
  if (!context) return 2;
  const short answer = guarded("AR_INIT_POST", [&]() -> short {
    const BatchKey batch = context_batch(*context);
    if (batch.id.empty()) return 1;
    BatchRecord record(context->transaction_file);
    const short found = read_batch(record, batch, 1);
    if (found == XIO_LOCKED) {
      show_message(103, kMsgBatchInUse, batch.id);
      return 2;
    }
    if (found != XIO_OK) return 1;  // nothing of this batch is waiting to be posted
    xio_unlock_record(context->transaction_file, kBatchRecord);
    BatchEntries entries(context->master_file, context->activity_file, batch);
    if (const Refusal refusal = entries.build(context->transaction_file); refusal.refused()) {
      show_message(103, refusal.message, batch.id, refusal.reason);
      return 2;
    }
    return 1;
  });
  return answer == 1 ? 1 : 2;
}

extern "C" short AR_POST(arActivityInfo* context, arJcUpdateContext* jc, arGlUpdateContext* gl, void* contracts_batch,
                         void* cash_management) {
  if (!context) return 0;
  // Non-zero only when every batch was posted: an unexpected failure is no success.
  bool posted = false;
  guarded("AR_POST", [&]() -> short {
    bool all = true;
    std::set<std::tuple<std::string, std::string, short>> done;
    PostedBalances balances(context->activity_file);
    for (const arBatchListEntry* entry = context->batch_list; entry; entry = entry->next) {
      const BatchKey batch = key_of(*entry);
      if (!done.insert({batch.application, batch.id, batch.source}).second) continue;
      all = post_batch(*context, batch, jc, gl, static_cast<IcnBatch*>(contracts_batch),
                       static_cast<IcmApplication*>(cash_management), balances) &&
            all;
    }
    posted = all;
    return XIO_OK;
  });
  return posted ? 1 : 0;
}

extern "C" void AR_TERM_POST(arActivityInfo*) {}

extern "C" void AR_PRINT_RECAP(arActivityInfo* context, void* recap) {
  auto* print_file = static_cast<const zp_print_file_def*>(recap);
  if (!context || !print_file) return;
  guarded("AR_PRINT_RECAP", [&]() -> short {
    const BatchKey batch = context_batch(*context);
    if (batch.id.empty()) return XIO_OK;
    BatchEntries entries(context->master_file, context->activity_file, batch);
    if (entries.build(context->transaction_file).refused()) return XIO_OK;
    // An account is totalled once however its lines hold it, typed formatted or not: as the
    // ledger compares accounts, unformatted; it is printed formatted. Under both accounting
    // methods a batch makes an accrual and a cash entry of the same money: each basis is a recap
    // of its own, never added into the other's.
    std::map<short, std::map<std::string, std::pair<Cents, Cents>>> bases;
    for (const arGlEntry& entry : entries.gl_entries())
      for (int i = 0; i < entry.line_count; ++i) {
        std::string account(entry.lines[i].account, strnlen(entry.lines[i].account, sizeof entry.lines[i].account));
        xk_unformat_field(XK_GL_ACCOUNT, XK_WHOLE, &account);
        auto& [debit, credit] = bases[entry.basis][account];
        debit += static_cast<Cents>(entry.lines[i].debit);
        credit += static_cast<Cents>(entry.lines[i].credit);
      }
    for (const auto& [basis, accounts] : bases) {
      const char* named = bases.size() == 1 ? "" : basis == AR_BASIS_CASH ? " - CASH BASIS" : " - ACCRUAL BASIS";
      zp_put_line(print_file->handle, fmt::format("RECAP OF BATCH {}{}", batch.id, named));
      zp_put_line(print_file->handle, fmt::format("{:<20} {:>16} {:>16}", "Account", "Debit", "Credit"));
      for (const auto& [account, totals] : accounts) {
        std::string shown = account;
        xk_format_field(XK_GL_ACCOUNT, XK_WHOLE, &shown);
        zp_put_line(print_file->handle, fmt::format("{:<20} {:>16} {:>16}", shown, xk_format_amount(totals.first),
                                                    xk_format_amount(totals.second)));
      }
    }
    return XIO_OK;
  });
}

extern "C" void AR_FREE_RECAP_INFO(arActivityInfo*) {}

extern "C" void AR_INIT_START_END_WRITES(arStartEndWrites* writes) {
  if (writes) *writes = arStartEndWrites{};
}

extern "C" void AR_START_WRITES_ADD_FILE(arStartEndWrites* writes, short file) {
  if (writes && writes->count < static_cast<short>(std::size(writes->files))) writes->files[writes->count++] = file;
}

extern "C" void AR_START_WRITES(arStartEndWrites* writes) {
  if (!writes || writes->started) return;
  for (short i = 0; i < writes->count; ++i) xio_start_writes(writes->files[i]);
  writes->started = 1;
}

extern "C" void AR_START_END_DISPATCH(arStartEndWrites* writes) {
  if (!writes || !writes->started) return;
  for (short i = writes->count; i-- > 0;) xio_end_writes(writes->files[i]);
  for (short i = 0; i < writes->count; ++i) xio_start_writes(writes->files[i]);
}

extern "C" void AR_TERM_START_END_WRITES(arStartEndWrites* writes) {
  if (!writes || !writes->started) return;
  for (short i = writes->count; i-- > 0;) xio_end_writes(writes->files[i]);
  writes->started = 0;
}

extern "C" void AR_IO_ERROR_TEXT(short status, char* text) {
  if (!text) return;
  const std::string message = status_text(status);
  const size_t n = std::min(message.size(), static_cast<size_t>(AR_MESSAGE_TEXT_LEN - 1));
  std::memcpy(text, message.data(), n);
  text[n] = '\0';
}
