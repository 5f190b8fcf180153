/*
 * Turns an activity line into its stored transaction: batch_of supplies the batch identity,
 * stamp_line puts it in the line with a run and sequence, and write_transaction then copies the
 * line, so stamping comes first.
 */
#include "suite/arcommon/transactions.h"

#include "platform/base/date.h"
#include "suite/arcommon/record_members.h"

namespace arc {

BatchIdentity batch_of(const arActivityInfo& context) {
  BatchIdentity batch;
  if (const arBatchInfo* info = context.batch_info) {
    if (info->application[0]) batch.application = text_of(info->application);
    batch.id = text_of(info->batch_id);
    batch.source = info->source;
    batch.type = info->type;
    batch.location = text_of(info->location);
  }
  return batch;
}

short read_batch(BatchRecord& record, std::string_view application, std::string_view id, short source, short lock) {
  record.clear();
  record.put(batch::BAPPL, application);
  record.put(batch::BATCH, id);
  record.put(batch::BSOURCE, source);
  return record.read(kBatchKey, lock);
}

void stamp_line(arTransactionNode& line, arActivityInfo& context, const BatchIdentity& batch, const x_date_type& today) {
  if (!xd_valid_date(line.TDATE)) line.TDATE = today;
  // next_entry_line is not advanced here, so lines stamped without an entry line of their own
  // share one until the context changes.
  if (line.TENTLIN <= 0) line.TENTLIN = context.next_entry_line;
  line.TRUN = context.run;
  line.TSEQ = ++context.last_sequence;
  set_text(line.TAPPL, batch.application);
  set_text(line.TBATCH, batch.id);
  line.TSOURCE = batch.source;
}

void write_transaction(TransactionRecord& t, const arTransactionNode& line, const OpenAmounts& open,
                       std::string_view location) {
  using namespace transaction;
  t.clear();
  put_members(t, line, kTransactionLineFields);
  t.put(TUNTBIL, static_cast<double>(open.units));
  // Amount 10000 and prepayment 2500 are stored as 12500; add_line has already folded the
  // prepayment into the amount it passes, so it is not counted twice.
  t.put(TAMT, static_cast<double>(open.amount + open.prepayment));
  t.put(TRETAMT, static_cast<double>(open.retainage));
  t.put(TRDPLOC, location);
  t.put(TRETACT, line_retainage_account(line));
  t.write();
}

std::string_view line_retainage_account(const arTransactionNode& line) {
  const bool tax = line.TATYPE == AR_AMOUNT_TAX || line.TATYPE == AR_AMOUNT_TAX_RETAINAGE_BILLED;
  // The array reference keeps sizeof at the field's length, which bounds strnlen when the field
  // has no terminator. The returned view points into the line and must not outlive it.
  const char(&account)[AR_ACCOUNT_LEN] = tax && line.RTXRTA[0] ? line.RTXRTA : line.RRETA;
  return {account, strnlen(account, sizeof account)};
}

// Reads the filled distribution buffer, so remove_line calls it before deleting that record.
std::string retainage_account(const DistributionRecord& d) {
  using namespace distribution;
  const std::string tax_account = d.text(RTXRTA);
  return d.whole(RTYPE) == AR_AMOUNT_TAX && !tax_account.empty() ? tax_account : d.text(RRETA);
}

}  // namespace arc
