/*
 * Stores, loads, checks and removes one bank deposit item together with the applications behind
 * it, which live in an activity file and a transaction file. The low helpers fill a record type's
 * buffer, read forward from a key and stop when the record no longer belongs to the item or
 * activity asked for. Above them, a save runs as stamp, memory test, library update, disk tests
 * and item record, and the writes happen inside one transaction. The context's current and
 * previous lists carry the applications through these steps, and its snapshot puts them back when
 * a store fails. Stamping must come before storing, because it sets the item's PMISC, which
 * decides whether the tests run.
 */
#include "payments/deposit_grid_store.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <tuple>
#include <vector>

#include "app/activity.h"
#include "entry/activity_records.h"
#include "entry/write_off.h"
#include "payments/payment_dist_grid.h"
#include "platform/base/fatal.h"
#include "platform/io/io.h"
#include "platform/ui/message_box.h"
#include "suite/interfaces/node_snapshot.h"

namespace {

constexpr short kTransactionRecord = 1;

short field_number(short file, short record_type, const char* name) { return xio_num(file, 2, record_type, name); }

void put_date(short file, short record_type, const char* name, const x_date_type& date) {
  x_value_def value;
  x_clear_value(value);
  value.date = date;
  xio_put_field(file, record_type, field_number(file, record_type, name), &value);
}

// One overload per member type, so that the field macro can call give for every member of an item
// and the compiler picks the conversion. The array size N comes from the member itself.
template <size_t N>
void give(short file, short record_type, const char* name, const char (&member)[N]) {
  // strnlen stops at N, so text that fills its array without a terminator is not read past the
  // end.
  ar_put_record_text(file, record_type, name, std::string_view(member, strnlen(member, N)));
}
void give(short file, short record_type, const char* name, short member) {
  ar_put_record_number(file, record_type, name, member);
}
void give(short file, short record_type, const char* name, double member) {
  ar_put_record_number(file, record_type, name, member);
}
void give(short file, short record_type, const char* name, const x_date_type& member) {
  put_date(file, record_type, name, member);
}

// The key fields of the deposit item in a record type: bank, date, id, sequence.
struct ItemKeyFields {
  short file, record_type, key;
  const char *bank, *date, *id, *sequence;
};

// The values follow the member order of ItemKeyFields. The four names are all plain strings, so a
// swapped pair would still compile and would search by the wrong fields.
ItemKeyFields activity_key_fields(short activity_file) {
  return {activity_file, AR_ACTIVITY_RECORD, AR_ACTIVITY_BY_ITEM_KEY, "APMTBNK", "APMTDDT", "APMTDID", "APMTDIM"};
}
ItemKeyFields transaction_key_fields(short transaction_file) {
  return {transaction_file, kTransactionRecord, AR_TRANSACTION_BY_ITEM_KEY, "TBANK", "TDEPDAT", "TDEPID", "TDEPSEQ"};
}
ItemKeyFields item_record_fields(short activity_file) {
  return {activity_file, AR_DEPOSIT_ITEM_RECORD, 0, "PBANK", "PDEPDAT", "PDEPID", "PDEPSEQ"};
}

// Clearing first keeps values of an earlier record out of the search key. The record that was in
// this type's buffer is lost, so take what is needed from it before calling.
void put_item_key(const ItemKeyFields& f, const arDepositKey& deposit, short sequence) {
  xio_clr_record(f.file, f.record_type);
  ar_put_record_text(f.file, f.record_type, f.bank, deposit.bank);
  put_date(f.file, f.record_type, f.date, deposit.date);
  ar_put_record_text(f.file, f.record_type, f.id, deposit.id);
  ar_put_record_number(f.file, f.record_type, f.sequence, sequence);
}

// Tells whether a read stayed within the item. A read for "greater or equal" lands on the next
// item's record when this one has none, and only this comparison notices it. Bank and id match
// without regard to case.
bool record_of_item(const ItemKeyFields& f, const arDepositKey& deposit, short sequence) {
  return strcasecmp(ar_record_value(f.file, f.record_type, f.bank).alpha, deposit.bank) == 0 &&
         ar_record_value(f.file, f.record_type, f.date).date == deposit.date &&
         strcasecmp(ar_record_value(f.file, f.record_type, f.id).alpha, deposit.id) == 0 &&
         ar_record_value(f.file, f.record_type, f.sequence).number == sequence;
}

// Every record of the item in a record type, from the first: body runs with the record in the
// buffer and answers false to stop. The engine's status of the read that ended the walk when it
// was no end of the records, else 0.
template <class Body>
short for_each_item_record(const ItemKeyFields& f, const arDepositKey& deposit, short sequence, Body&& body) {
  put_item_key(f, deposit, sequence);
  // If item 7 has no records but item 8 has, this read succeeds on item 8. The loop condition then
  // fails at once, the body never runs and the answer is 0.
  short status = xio_rd_ge(f.file, f.record_type, f.key, 0);
  for (; status == XIO_OK && record_of_item(f, deposit, sequence);
       status = xio_rd_next(f.file, f.record_type, f.key, 0)) {
    // A stop asked for by the body also answers XIO_OK, so a body that stops on an error has to
    // keep that error in a variable of its caller, as ar_load_item_applications does.
    if (!body()) return XIO_OK;
  }
  // Running out of records, finding none and an empty file are normal ends of the walk, so an item
  // without records is no failure.
  return status == XIO_OK || status == XIO_END || status == XIO_NO_RECORD || status == XIO_EMPTY ? XIO_OK
                                                                                                         : status;
}

bool removed(short state) { return state == AR_NODE_REPLACED || state == AR_NODE_REVERSED; }

// The open-item key of the stored activity in the buffer, as the distribution and transaction
// records name it.
struct ActivityKey {
  x_value_def customer, status_type, status_date, status_sequence, sequence;
};

// The values come in the same order as the names in kDistributionKey and kTransactionKey, with
// which for_each_of_activity pairs them by position.
ActivityKey activity_key(short activity_file) {
  auto v = [&](const char* name) { return ar_record_value(activity_file, AR_ACTIVITY_RECORD, name); };
  return {v("ACUST"), v("ASTYPE"), v("ADATE"), v("ASSEQ"), v("ASEQ")};
}

// Position carries meaning in both arrays: entry 0 is compared as text, entry 2 as a date and the
// others as numbers. A reordered entry would be compared as the wrong type.
constexpr const char* kDistributionKey[5] = {"RCUST", "RSTYPE", "RDATE", "RSSEQ", "RASEQ"};
constexpr const char* kTransactionKey[5] = {"TCUST", "TSTATYP", "TACTDAT", "TSTASEQ", "TACTSEQ"};

// Every record of one activity in a record type, read by the key whose first five fields are the
// activity's key fields (names): body runs with the record in the buffer. 0, or the status of
// the read that failed.
template <class Body>
short for_each_of_activity(short file, short record_type, short key, const char* const (&names)[5],
                           const ActivityKey& a, Body&& body) {
  // These point into the caller's key, which therefore has to live until the walk is over.
  const x_value_def* values[] = {&a.customer, &a.status_type, &a.status_date, &a.status_sequence, &a.sequence};
  xio_clr_record(file, record_type);
  for (int i = 0; i < 5; ++i) xio_put_field(file, record_type, field_number(file, record_type, names[i]), values[i]);
  auto belongs = [&] {
    for (int i = 0; i < 5; ++i) {
      const x_value_def v = ar_record_value(file, record_type, names[i]);
      // Chooses the comparison by position: the customer without regard to case, the date as a
      // date, and the two sequences and the type as numbers.
      const bool same = i == 0   ? strcasecmp(v.alpha, a.customer.alpha) == 0
                        : i == 2 ? v.date == a.status_date.date
                                 : v.number == values[i]->number;
      if (!same) return false;
    }
    return true;
  };
  short read = xio_rd_ge(file, record_type, key, 0);
  for (; read == XIO_OK && belongs(); read = xio_rd_next(file, record_type, key, 0)) body();
  return read == XIO_OK || read == XIO_END || read == XIO_NO_RECORD || read == XIO_EMPTY ? XIO_OK : read;
}

// The sum of an amount (and a second one, may be null) over the records of one activity.
double sum_of_activity(short file, short record_type, short key, const char* const (&names)[5], const ActivityKey& a,
                       const char* amount, const char* prepayment, short* status) {
  // No records give a sum of 0 with a status of 0. After a failed read the sum covers just the
  // records read so far, so callers look at the status before they use it.
  double sum = 0;
  *status = for_each_of_activity(file, record_type, key, names, a, [&] {
    sum += ar_record_value(file, record_type, amount).number;
    if (prepayment) sum += ar_record_value(file, record_type, prepayment).number;
  });
  return sum;
}

// Hands the status back so that a failure can be shown and returned in one expression, at the
// place where it happened.
short show_status(short status) {
  xw_wr_message(0, XW_MSG_STOP, xio_io_error(0, status).c_str(), 0);
  return status;
}

// Runs the body in one data-file transaction: committed when it answers 0, else rolled back.
// The status of the body, of the start or of the commit (reported).
template <class Body>
short in_one_transaction(Body&& body) {
  const short started = xio_start_transaction();
  // Without a started transaction the body does not run, so there is nothing to roll back.
  if (started != XIO_OK) return show_status(started);
  const short status = body();
  // The body's failure is returned without a message from here: the bodies call show_status
  // themselves where a message is due, and a failed check is left for the caller to word.
  if (status != XIO_OK) {
    xio_rollback_transaction();
    return status;
  }
  const short committed = xio_commit_transaction();
  // A commit answer of 1 is turned into XIO_ERROR before it is shown and returned; other failures
  // keep their own number.
  return committed == XIO_OK ? XIO_OK : show_status(committed == 1 ? XIO_ERROR : committed);
}

// Goes back to the head first, so a pointer to any node yields the whole list in order. A null
// pointer yields an empty vector.
template <class Node>
std::vector<Node*> nodes_of(Node* designated) {
  std::vector<Node*> nodes;
  while (designated && designated->previous) designated = designated->previous;
  for (; designated; designated = designated->next) nodes.push_back(designated);
  return nodes;
}

// The fields of a stored payment line: X(transaction record field, line member).
#define AR_PAYMENT_LINE_FIELDS(X)                                                                              \
  X(TCUST, TCUST) X(TDATE, TDATE) X(TRUN, TRUN) X(TSEQ, TSEQ) X(TYPE, TYPE) X(TATYPE, TATYPE) X(TINV, TINV)   \
  X(TDRAW, TDRAW) X(TREFDAT, TREFDAT) X(TDUEDAT, due_date) X(TDISDAT, discount_date) X(TDEPTYN, TDEPTYN)        \
  X(TDEPTYA, TDEPTYA) X(TPMTTYP, TPMTTYP) X(TPMT, TPMT) X(TBANK, TBANK) X(TDEPDAT, TDEPDAT) X(TDEPID, TDEPID) \
  X(TDEPSEQ, TDEPSEQ) X(TCNTRT, TCNTRT) X(TCNTRTI, TCNTRTI) X(TJOB, TJOB) X(TEXTRA, TEXTRA) X(TPHASE, TPHASE)  \
  X(TCAT, TCAT) X(TTAXGP, TTAXGP) X(TTAXID, TTAXID) X(TTAXEX, TTAXEX) X(TREF, TREF) X(TDESC, TDESC)            \
  X(TDA, TDA) X(TCA, TCA) X(TDA2, TDA2) X(TCA2, TCA2) X(TADATE, TADATE) X(TGLJRN, TGLJRN)                      \
  X(TENTLIN, TENTLIN) X(TSTATYP, RSTYPE) X(TACTDAT, RDATE) X(TSTASEQ, RSSEQ) X(TACTSEQ, RASEQ)                 \
  X(TDSTSEQ, RDSEQ) X(TWRKORD, RWRKORD) X(TWOITEM, RWOITEM) X(TSLNAME, RSLNAME) X(TAPPL, TAPPL)                \
  X(TBATCH, TBATCH) X(TSOURCE, TSOURCE)

// The transaction record in the buffer as a stored line (state 0) of a payment: a payment's
// records hold its amounts negated, a credit line's as they are.
arTransactionNode* read_line(short transaction_file) {
  arTransactionNode* line = ar_new_transaction_node();
  auto value = [&](const char* name) { return ar_record_value(transaction_file, kTransactionRecord, name); };
#define AR_TAKE_LINE_FIELD(field, member) ar_take_value(line->member, value(#field));
  // Has to come before the sign is worked out, which needs TATYPE and TPMTTYP, and before TADATE
  // is copied. The three amounts are left out of the field list because they need that sign.
  AR_PAYMENT_LINE_FIELDS(AR_TAKE_LINE_FIELD)
#undef AR_TAKE_LINE_FIELD
  const double sign = ar_credit_line(line->TATYPE, line->TPMTTYP) ? 1 : -1;
  // A payment record with TAMT -250 becomes a line of 250, while a credit line stored as 40 stays
  // 40.
  line->TAMT = sign * value("TAMT").number;
  line->retainage = sign * value("TRETAMT").number;
  line->RUNTBIL = sign * value("TUNTBIL").number;
  // Keeps the stored date, since ar_stamp_applications later overwrites TADATE with the deposit's
  // date on stored lines too.
  line->original_accounting_date = line->TADATE;
  line->state = AR_LINE_UNCHANGED;
  return line;
}

// Deletes an item record, read with its lock; a lock it got is given back when the delete fails.
// The engine's status (reported).
short delete_item_record(short activity_file, const arDepositKey& deposit, short sequence) {
  // The read puts the record into the buffer, where the delete finds it. An item that cannot be
  // read is a failure as well, and it makes the surrounding transaction roll back.
  short status = ar_read_deposit_item(activity_file, deposit, sequence, 1);
  if (status == XIO_OK) {
    status = xio_del_record(activity_file, AR_DEPOSIT_ITEM_RECORD);
    if (status != XIO_OK) xio_unlock_record(activity_file, AR_DEPOSIT_ITEM_RECORD);
  }
  return status == XIO_OK ? XIO_OK : show_status(status);
}

// The error number of a failed check.
int inconsistency_number(short check, bool existing) {
  // A failed memory test gives 48732 for a new item and 48779 for a stored one; a failed disk test
  // gives 48733 and 48780.
  const bool disk = check == AR_ITEM_DISTRIBUTIONS_DIFFER || check == AR_ITEM_TRANSACTIONS_DIFFER;
  return disk ? (existing ? 48780 : 48733) : (existing ? 48779 : 48732);
}

}  // namespace

void ar_get_deposit_item(short activity_file, arDepositItem* item) {
// The member name doubles as the record's field name through #name, so renaming a member changes
// which field is read.
#define AR_TAKE_ITEM_FIELD(type, name) ar_take_value(item->name, ar_record_value(activity_file, AR_DEPOSIT_ITEM_RECORD, #name));
  AR_DEPOSIT_ITEM_FIELDS(AR_TAKE_ITEM_FIELD)
#undef AR_TAKE_ITEM_FIELD
}

// Fills the buffer but writes nothing; the caller follows it with xio_wr_record.
void ar_put_deposit_item(short activity_file, const arDepositItem& item) {
  xio_clr_record(activity_file, AR_DEPOSIT_ITEM_RECORD);
#define AR_GIVE_ITEM_FIELD(type, name) give(activity_file, AR_DEPOSIT_ITEM_RECORD, #name, item.name);
  AR_DEPOSIT_ITEM_FIELDS(AR_GIVE_ITEM_FIELD)
#undef AR_GIVE_ITEM_FIELD
}

short ar_read_deposit_item(short activity_file, const arDepositKey& deposit, short sequence, short lock) {
  put_item_key(item_record_fields(activity_file), deposit, sequence);
  return xio_rd_record(activity_file, AR_DEPOSIT_ITEM_RECORD, 0, lock);
}

// Leaves the sequence out, unlike record_of_item, so any item of the deposit matches whatever its
// number.
bool ar_item_of_deposit(short activity_file, const arDepositKey& deposit) {
  const ItemKeyFields f = item_record_fields(activity_file);
  return strcasecmp(ar_record_value(activity_file, f.record_type, f.bank).alpha, deposit.bank) == 0 &&
         ar_record_value(activity_file, f.record_type, f.date).date == deposit.date &&
         strcasecmp(ar_record_value(activity_file, f.record_type, f.id).alpha, deposit.id) == 0;
}

short ar_next_deposit_item_sequence(short highest) {
  // From 0 comes 1, from 998 comes 999, and from 999 comes 0. Gaps are not filled: with items 1, 2
  // and 7 the next one is 8.
  return highest >= AR_LAST_DEPOSIT_ITEM ? 0 : static_cast<short>(highest + 1);
}

short ar_deposit_item_memory_test(const arActivityInfo& context, double amount) {
  double sum = 0;
  for (const arActivityNode* a = ar_first_activity(context.current); a; a = a->next) {
    if (removed(a->state)) continue;
    // With AAMT 90, ARETHLD 10 and APPAMT 0 the total is 100, and the lines that are not voided
    // have to add up to 100 too.
    const double total = a->AAMT + a->ARETHLD + a->APPAMT;
    double lines = 0;
    for (const arTransactionNode* line = ar_first_line(a->lines); line; line = line->next)
      if (line->state != AR_LINE_VOIDED) lines += ar_payment_line_total(*line, a->APMTTYP);
    sum += total;
    if (lines != total) return sum == amount ? AR_ITEM_LINES_DIFFER : AR_ITEM_AMOUNT_DIFFERS;
  }
  return sum == amount ? AR_ITEM_CONSISTENT : AR_ITEM_AMOUNT_DIFFERS;
}

// Gathers the item's activities, then tests all of them against their distributions before any is
// tested against its transactions. When both disagree, the answer is therefore
// AR_ITEM_DISTRIBUTIONS_DIFFER. An item without activities is consistent.
short ar_deposit_item_disk_test(short activity_file, short transaction_file, const arDepositKey& deposit,
                                short sequence) {
  // The activities first: the sums read other record types, which keeps the walk's position.
  std::vector<std::pair<ActivityKey, double>> activities;
  short status = for_each_item_record(activity_key_fields(activity_file), deposit, sequence, [&] {
    const double amount = ar_record_value(activity_file, AR_ACTIVITY_RECORD, "AAMT").number +
                          ar_record_value(activity_file, AR_ACTIVITY_RECORD, "APPAMT").number;
    activities.emplace_back(activity_key(activity_file), amount);
    return true;
  });
  // A walk that broke off counts as a failed check, because the records could not be compared; the
  // caller then rolls back.
  if (status != XIO_OK) return AR_ITEM_DISTRIBUTIONS_DIFFER;
  for (const auto& [key, amount] : activities) {
    // An activity with AAMT 80 and APPAMT 20 needs 100 here, for example two records with RAMT 50
    // and 30, one of them with RPPAMT 20.
    const double distributed = sum_of_activity(activity_file, AR_DISTRIBUTION_RECORD, 0, kDistributionKey, key,
                                               "RAMT", "RPPAMT", &status);
    if (status != XIO_OK || distributed != amount) return AR_ITEM_DISTRIBUTIONS_DIFFER;
  }
  for (const auto& [key, amount] : activities) {
    // Transactions have no second amount to add, so TAMT alone has to reach AAMT plus APPAMT.
    const double transacted = sum_of_activity(transaction_file, kTransactionRecord, AR_TRANSACTION_BY_ACTIVITY_KEY,
                                              kTransactionKey, key, "TAMT", nullptr, &status);
    if (status != XIO_OK || transacted != amount) return AR_ITEM_TRANSACTIONS_DIFFER;
  }
  return AR_ITEM_CONSISTENT;
}

void ar_stamp_applications(arActivityInfo* context, const arDepositItemStore& store, arDepositItem* item) {
  arActivityNode* first = ar_first_activity(context->current);
  // The first application decides for the whole item. An empty list gives 0, which makes it a
  // customer item and so subject to the tests.
  item->PMISC = first && ar_miscellaneous_payment(first->APMTTYP) ? 1 : 0;
  for (arActivityNode* a = first; a; a = a->next) {
    // Stored applications already carry the deposit key and keep it. PDEPSEQ has to be set before
    // this call, since new applications and lines copy it.
    if (a->state == AR_NODE_ADDED) {
      a->AACTDAT = store.deposit.date;
      a->deposit_type = item->PPTYPEN;
      ar_put_fixed(a->deposit_type_text, item->PPTYPEA);
      ar_put_fixed(a->APMTBNK, store.deposit.bank);
      a->APMTDDT = store.deposit.date;
      ar_put_fixed(a->APMTDID, store.deposit.id);
      a->APMTDIM = item->PDEPSEQ;
    }
    ar_put_fixed(a->APMT, item->PAYMENT);
    // Every entry of the batch has a line of its own: an application new to the batch follows the
    // lines stored in it, the write-offs of the selection among them.
    double entry_line = a->lines ? ar_first_line(a->lines)->TENTLIN : 0;
    if (entry_line == 0) {
      entry_line = ar_next_batch_entry_line(*context);
      // Moves the context past the number just used, so that the next new application gets
      // another. If the library answers 12, these lines get 12 and the context holds 13.
      context->next_entry_line = entry_line + 1;
    }
    const bool miscellaneous = ar_miscellaneous_payment(a->APMTTYP);
    for (arTransactionNode* line = ar_first_line(a->lines); line; line = line->next) {
      // A line added to a stored application needs these fields as much as the lines of a new one.
      if (a->state == AR_NODE_ADDED || line->state == AR_LINE_ADDED) {
        line->TYPE = AR_TRAN_PAYMENT;
        line->TPMTTYP = a->APMTTYP;
        line->TDATE = store.today;
        line->TREFDAT = store.deposit.date;
        line->TDEPTYN = item->PPTYPEN;
        ar_put_fixed(line->TDEPTYA, item->PPTYPEA);
        ar_put_fixed(line->TBANK, store.deposit.bank);
        line->TDEPDAT = store.deposit.date;
        ar_put_fixed(line->TDEPID, store.deposit.id);
        line->TDEPSEQ = item->PDEPSEQ;
        // Miscellaneous lines take their customer from the application, and they are marked as
        // added whatever state they had.
        if (miscellaneous) {
          ar_put_fixed(line->TCUST, a->ACUST);
          line->state = AR_LINE_ADDED;
        }
        if (store.ledger_active) {
          // Method 1 fills TDA alone, method 2 fills TDA2 alone, and any other value, such as the
          // default 0, fills both.
          if (store.accounting_method != 2) ar_put_fixed(line->TDA, store.cash_account);
          if (store.accounting_method != 1) ar_put_fixed(line->TDA2, store.cash_account);
        }
      }
      // From here on the values go to stored lines too, so that an edited payment id, reference or
      // description reaches each of them.
      line->TADATE = store.deposit.date;
      line->TGLJRN = store.gl_journal;
      ar_put_fixed(line->TPMT, item->PAYMENT);
      ar_put_fixed(line->TREF, a->AREF);
      ar_put_fixed(line->TDESC, a->ADESC);
      // All lines of one application share this number, and ar_load_item_miscellaneous_lines
      // relies on it to group them again.
      line->TENTLIN = entry_line;
    }
  }
}

arDepositItemResult ar_store_deposit_item(arActivityInfo* context, const arDepositItemStore& store,
                                          const arDepositItem& item, bool existing) {
  arDepositItemResult result;
  const bool customer_item = item.PMISC == 0;
  // For miscellaneous items the check keeps its initial AR_ITEM_CONSISTENT, so they go on without
  // a test.
  if (customer_item) result.check = ar_deposit_item_memory_test(*context, item.PAMT);
  if (result.check != AR_ITEM_CONSISTENT) {
    // Returns before the transaction starts: neither the files nor the context's lists have been
    // touched.
    result.status = XIO_BAD_VALUE;
    return result;
  }
  const short activity_file = context->activity_file;
  // Has to be taken before the library's update, which changes the nodes it stores.
  arNodeSnapshot snapshot(*context, nodes_of<arActivityNode>, nodes_of<arTransactionNode>);
  result.status = in_one_transaction([&]() -> short {
    const short updated = AR_UPDATE_ARA_INFORMATION(context, 0, store.edit_list, 0, 0);
    if (updated != XIO_OK) return updated;
    if (customer_item) {
      // Runs after the update and before the commit, so it reads the records just stored while
      // they can still be rolled back.
      result.check =
          ar_deposit_item_disk_test(activity_file, context->transaction_file, store.deposit, item.PDEPSEQ);
      if (result.check != AR_ITEM_CONSISTENT) return XIO_BAD_VALUE;
    }
    if (existing) {
      // An item is replaced by deleting it and writing it anew. Both steps share the transaction,
      // so a failed write brings the old record back.
      const short status = delete_item_record(activity_file, store.deposit, item.PDEPSEQ);
      if (status != XIO_OK) return status;
    }
    // Works on a copy because the item is const. The key comes from the store's deposit, so the
    // record is filed under the deposit its applications were stamped with.
    arDepositItem record = item;
    ar_put_fixed(record.PBANK, store.deposit.bank);
    record.PDEPDAT = store.deposit.date;
    ar_put_fixed(record.PDEPID, store.deposit.id);
    record.PNSFCHG = 0;
    // Must follow the delete, whose read fills the same buffer with the old record.
    ar_put_deposit_item(activity_file, record);
    const short written = xio_wr_record(activity_file, AR_DEPOSIT_ITEM_RECORD);
    return written == XIO_OK ? XIO_OK : show_status(written);
  });
  if (result.status != XIO_OK) snapshot.restore();  // the keys the library gave out went with the rollback
  if (result.check != AR_ITEM_CONSISTENT) result.status = XIO_BAD_VALUE;
  return result;
}

short ar_remove_deposit_item(arActivityInfo* context, const arDepositItemStore& store, const arDepositItem& item) {
  const short activity_file = context->activity_file;
  return in_one_transaction([&]() -> short {
    // The loaders add to the current list, so whatever it still held would be removed along with
    // the item.
    AR_FREE_ACTIVITY_TRANSACTIONS(&context->current, 1);
    // Balances are not asked for, since removal needs just the stored applications and lines.
    const short loaded = item.PMISC ? ar_load_item_miscellaneous_lines(context, store.deposit, item.PDEPSEQ)
                                    : ar_load_item_applications(context, store.deposit, item.PDEPSEQ, false);
    if (loaded != XIO_OK) return show_status(loaded);
    // The miscellaneous loader leaves the previous list alone, so it is freed here before its
    // pointer is replaced.
    AR_FREE_ACTIVITY_TRANSACTIONS(&context->previous, 1);
    context->previous = ar_first_activity(context->current);
    // With an empty current list the library has nothing to store and just removes the previous
    // one. It also keeps the two pointers from holding the same nodes.
    context->current = nullptr;
    const short updated = AR_UPDATE_ARA_INFORMATION(context, 0, store.edit_list, 0, 0);
    if (updated != XIO_OK) return updated;
    return delete_item_record(activity_file, store.deposit, item.PDEPSEQ);
  });
}

// Walks the item's activities and lets the library read each one into the current list. That list
// is not emptied here, so the caller frees it first, as ar_remove_deposit_item does.
short ar_load_item_applications(arActivityInfo* context, const arDepositKey& deposit, short sequence,
                                bool with_balances) {
  AR_FREE_ACTIVITY_TRANSACTIONS(&context->previous, 1);
  const short activity_file = context->activity_file;
  short read = XIO_OK;
  const short status = for_each_item_record(activity_key_fields(activity_file), deposit, sequence, [&] {
    // The library reads the application with its lines.
    read = AR_READ_ACTIVITY_INFORMATION(context);
    if (read != XIO_OK) return false;
    arActivityNode* application = context->current;
    if (with_balances && application->APMTTYP == AR_PAYMENT_INVOICE) {
      // Adds this payment back to the balance: with 30 open now and 70 paid, 100 was open before
      // it.
      application->balance += application->AAMT;
      // What was open of each distribution before this payment; the amounts paid stay.
      std::vector<std::pair<double, double>> paid;
      for (arTransactionNode* line = ar_first_line(application->lines); line; line = line->next)
        paid.emplace_back(line->TAMT, line->retainage);
      // This call changes the lines' amounts, so they were saved above and are put back below by
      // position.
      ADDBALANCEANDZERODISTRIBUTIONS(context, 0, 0);
      size_t i = 0;
      // The bound on i keeps the loop within the saved amounts if the list has more lines than
      // before.
      for (arTransactionNode* line = ar_first_line(application->lines); line && i < paid.size(); line = line->next)
        std::tie(line->TAMT, line->retainage) = paid[i++];
    }
    return true;
  });
  // Looked at before the walk's status, which is 0 when the body stopped because of a failed
  // library read.
  if (read != XIO_OK) return read;
  if (status != XIO_OK) return status;
  if (with_balances) {
    for (arActivityNode* a = ar_first_activity(context->current); a; a = a->next) {
      for (arTransactionNode* line = ar_first_line(a->lines); line; line = line->next) {
        // Payment lines hold these figures negated: -70 and -10 give 80, and a billed retainage of
        // 5 then leaves 75.
        line->outstanding = line->TYPE == AR_TRAN_PAYMENT ? -line->outstanding - line->outstanding_retainage
                                                          : line->outstanding_retainage + line->outstanding;
        line->outstanding -= line->retainage_billed;
        // The retainage is now part of outstanding; left in place it would be counted twice.
        line->outstanding_retainage = 0;
      }
    }
  }
  return XIO_OK;
}

// Rebuilds the applications from the transaction records alone. Lines with entry numbers 5, 5 and
// 6 become two applications, the first with two lines. As with the customer loader, the current
// list should be empty beforehand.
short ar_load_item_miscellaneous_lines(arActivityInfo* context, const arDepositKey& deposit, short sequence) {
  const short file = context->transaction_file;
  return for_each_item_record(transaction_key_fields(file), deposit, sequence, [&] {
    const double entry_line = ar_record_value(file, kTransactionRecord, "TENTLIN").number;
    arActivityNode* application = nullptr;
    for (arActivityNode* a = ar_first_activity(context->current); a; a = a->next)
      if (a->lines && ar_first_line(a->lines)->TENTLIN == entry_line) application = a;
    arTransactionNode* line = read_line(file);
    if (!application) {
      // The first line of an entry supplies the customer, payment type, reference and description
      // of the application.
      application = ar_new_activity_node();
      ar_put_fixed(application->ACUST, line->TCUST);
      application->ATYPE = AR_ACTIVITY_PAYMENT;
      application->APMTTYP = line->TPMTTYP;
      ar_put_fixed(application->AREF, line->TREF);
      ar_put_fixed(application->ADESC, line->TDESC);
      application->AAMT = line->TAMT;
      ar_link_activity(&context->current, application);
    } else {
      // Later lines of the entry add to the amount, so lines of 30 and 20 make an application of
      // 50.
      application->AAMT += line->TAMT;
    }
    // The link is also what lets the next record find this application, since the search compares
    // the entry number of its first line.
    ar_link_line(&application->lines, line);
    return true;
  });
}

std::string ar_inconsistency_text(short check, bool existing) {
  const int number = inconsistency_number(check, existing);
  // Nothing was kept of the attempt: a new item is gone, a stored one is as it was before the edit.
  const char* what = existing
                         ? "This %399 and its associated records have been recovered to their\r"
                           "prior state before the edits."
                         : "This %399 has been deleted, and all records associated with it have\r"
                           "been restored to their prior state.";
  return "Error Code " + std::to_string(number) + "\rAn error has occurred because of database inconsistencies.\r" +
         what + "  Please contact technical support.";
}

void ar_show_inconsistency_message(short check, bool existing) {
  xw_wr_message(0, XW_MSG_STOP, ar_inconsistency_text(check, existing).c_str(), 0);
}

void ar_log_inconsistency(short application_id, short check, bool existing, const arDepositKey& deposit,
                          short sequence) {
  // Ignores a consistent result and unknown values. Both this range and the disk test below depend
  // on the order of the enum, with the memory checks numbered before the disk checks.
  if (check < AR_ITEM_AMOUNT_DIFFERS || check > AR_ITEM_TRANSACTIONS_DIFFER) return;
  const bool disk = check >= AR_ITEM_DISTRIBUTIONS_DIFFER;
  const int number = inconsistency_number(check, existing);
  // The last text serves two checks: lines that differ in memory and transactions that differ on
  // disk.
  const char* reason = check == AR_ITEM_AMOUNT_DIFFERS        ? "Deposit item does not match activities."
                       : check == AR_ITEM_DISTRIBUTIONS_DIFFER ? "Activities do not match distributions."
                                                               : "Activities do not match transactions.";
  char key[128];
  std::snprintf(key, sizeof key, "\rDeposit Item Key: %s, %d/%d/%d, %s, %d", deposit.bank, deposit.date.year,
                deposit.date.month, deposit.date.day, deposit.id, sequence);
  std::string text = std::string(disk ? "Disk Test Error: Error Code " : "Memory Test Error: Error Code ");
  char code[8];
  std::snprintf(code, sizeof code, "%05d", number);
  text += code;
  text += "\r";
  text += reason;
  // Keeps 59 characters of the key part. Its heading takes 19 of them, which leaves 40 for bank,
  // date, id and sequence.
  text += std::string(key).substr(0, 59);
  // Holds the whole entry to 179 characters. The longest one with the present texts has 134: 30 of
  // heading, 5 of code, a separator, 39 of reason and 59 of key.
  if (text.size() > 179) text.resize(179);
  x_log(std::to_string(application_id), text);
}
