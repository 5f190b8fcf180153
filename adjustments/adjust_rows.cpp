/*
 * Builds the key of a row's open item and decides whether a payment was adjusted later in that
 * item. ar_payment_adjusted reads the payment's own record for what identifies it, then walks the
 * item's later activities until one matches. Its reads go through the session's activity file, so
 * whatever record a caller had in those buffers is replaced.
 */
#include "adjustments/adjust_rows.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "adjustments/adjust_session.h"
#include "platform/base/date.h"
#include "platform/io/io.h"
#include "platform/text/terms.h"

namespace {

// Kinds of an adjustment that adjusts a payment (AADJTA).
constexpr short kPaymentAdjustmentKinds[] = {3, 4, 5};

}  // namespace

std::string ar_choice_text(short file, short record_type, const char* name, short item) {
  char text[64] = {};
  xio_get_item_alpha(file, xio_num(file, 2, record_type, name), item, text, sizeof text);
  return wklRepTermCode(text);
}

bool ar_same_customer(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// The key starts zeroed and the copy stops one short of the field, so the customer ends in a null
// even when it has to be cut. No activity sequence goes in: the key names the item, and the reader
// sets ASEQ or RASEQ beside it.
arStatusKey ar_row_key(const std::string& customer, const arAdjustRow& row) {
  arStatusKey key{};
  std::strncpy(key.customer, customer.c_str(), sizeof key.customer - 1);
  key.status_type = row.status_type;
  key.status_date = row.status_date;
  key.status_sequence = row.status_sequence;
  return key;
}

bool ar_payment_adjusted(arAdjustSession& session, const std::string& customer, const arAdjustRow& selected) {
  const arAdjustRow* row = &selected;
  if (row->kind != AR_ROW_PAYMENT) return false;
  const short file = session.Context()->activity_file;
  constexpr short A = AR_ACTIVITY_RECORD;
  const arStatusKey key = ar_row_key(customer, *row);
  ar_put_item_key(file, A, key);
  ar_put_record_number(file, A, "ASEQ", row->activity_sequence);
  // The row carries no deposit data, so the payment is read again for it. A payment that cannot be
  // read answers false, just like one that was not adjusted.
  if (xio_rd_record(file, A, 0, 0) != XIO_OK) return false;
  const std::string bank = ar_record_text(file, A, "APMTBNK"), deposit = ar_record_text(file, A, "APMTDID");
  const x_date_type deposit_date = ar_record_date(file, A, "APMTDDT");
  const short deposit_item = ar_record_short(file, A, "APMTDIM");
  // The payment's first distribution, which an adjustment of a prepayment or a payment on
  // account takes its lines from.
  short first_distribution = 0;
  const bool by_distribution = row->payment_type == AR_PAYMENT_PREPAYMENT || row->payment_type == AR_PAYMENT_ON_ACCOUNT;
  if (by_distribution) {
    ar_put_item_key(file, AR_DISTRIBUTION_RECORD, key);
    ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RASEQ", row->activity_sequence);
    // This read can land beyond the payment when it has no lines, so item and activity are both
    // checked; on a mismatch first_distribution stays 0.
    if (xio_rd_ge(file, AR_DISTRIBUTION_RECORD, 0, 0) == XIO_OK &&
        ar_record_of_item(file, AR_DISTRIBUTION_RECORD, key) &&
        ar_record_short(file, AR_DISTRIBUTION_RECORD, "RASEQ") == row->activity_sequence)
      first_distribution = ar_record_short(file, AR_DISTRIBUTION_RECORD, "RDSEQ");
  }
  // Puts the position back on the payment. The greater-than read then skips the payment itself:
  // from ASEQ 4 the walk starts at 5 or higher.
  ar_put_item_key(file, A, key);
  ar_put_record_number(file, A, "ASEQ", row->activity_sequence);
  for (short read = xio_rd_gt(file, A, 0, 0); read == XIO_OK && ar_record_of_item(file, A, key);
       read = xio_rd_next(file, A, 0, 0)) {
    const short kind = ar_record_short(file, A, "AADJTA");
    if (ar_record_short(file, A, "ASTAT") == AR_ACTIVITY_HIDDEN ||
        ar_record_short(file, A, "ATYPE") != AR_ACTIVITY_ADJUSTMENT ||
        std::find(std::begin(kPaymentAdjustmentKinds), std::end(kPaymentAdjustmentKinds), kind) ==
            std::end(kPaymentAdjustmentKinds))
      continue;
    // Bank, date, deposit and item number must all agree, as one deposit can hold several
    // payments.
    if (!by_distribution) {
      const x_date_type date = ar_record_date(file, A, "APMTDDT");
      if (ar_record_text(file, A, "APMTBNK") == bank && xd_compare_dates(&date, &deposit_date) == 0 &&
          ar_record_text(file, A, "APMTDID") == deposit && ar_record_short(file, A, "APMTDIM") == deposit_item)
        return true;
      continue;
    }
    // Its own distributions: one of them adjusts the payment's first distribution.
    const short adjustment = ar_record_short(file, A, "ASEQ");
    // The inner walk moves the distribution record, so its state is saved here and put back before
    // the next activity or the return.
    const short saved = xio_save_record(file, AR_DISTRIBUTION_RECORD);
    ar_put_item_key(file, AR_DISTRIBUTION_RECORD, key);
    ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RASEQ", adjustment);
    bool found = false;
    for (short line = xio_rd_ge(file, AR_DISTRIBUTION_RECORD, 0, 0);
         !found && line == XIO_OK && ar_record_of_item(file, AR_DISTRIBUTION_RECORD, key) &&
         ar_record_short(file, AR_DISTRIBUTION_RECORD, "RASEQ") == adjustment;
         line = xio_rd_next(file, AR_DISTRIBUTION_RECORD, 0, 0))
      found = ar_record_short(file, AR_DISTRIBUTION_RECORD, "RDSEQ") == first_distribution;
    if (saved) xio_unsave_record(file, saved);
    if (found) return true;
  }
  return false;
}
