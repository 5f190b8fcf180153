// Which members of the activity transaction's structs the fields of the AR records hold, made
// from the record lists of records.h: put_members writes them into a record's buffer and
// get_members reads them back.
#pragma once

#include "suite/arcommon/ledger.h"
#include "suite/arcommon/records.h"
#include "suite/arcommon/status.h"

namespace arc {

#define AR_BIND(S, field, member) bound<S, &S::member>(field),
#define AR_BIND_CENTS(S, field, member) bound_cents<S, &S::member>(field),
#define AR_ACTIVITY_NODE(field, member) AR_BIND(arActivityNode, activity::field, member)
#define AR_ACTIVITY_AMOUNT(field, member) AR_BIND(ActivityAmounts, activity::field, member)
#define AR_STATUS_FIRST(field, member) AR_BIND(arActivityNode, status::field, member)
#define AR_STATUS_TOTAL(field, member) AR_BIND(StatusTotals, status::field, member)
#define AR_DISTRIBUTION_LINE(field, member) AR_BIND(arTransactionNode, distribution::field, member)
#define AR_DISTRIBUTION_CENTS(field, member) AR_BIND_CENTS(arTransactionNode, distribution::field, member)
#define AR_DISTRIBUTION_OPEN(field, member) AR_BIND(OpenAmounts, distribution::field, member)
#define AR_TRANSACTION_LINE(field, member) AR_BIND(arTransactionNode, transaction::field, member)
#define AR_TRANSACTION_CENTS(field, member) AR_BIND_CENTS(arTransactionNode, transaction::field, member)

// The activity record: the node's fields, then its amounts in record terms.
inline constexpr MemberField<arActivityNode> kActivityNodeFields[] = {
    AR_ACTIVITY_RECORD(AR_ACTIVITY_NODE, AR_NO_FIELD)};
inline constexpr MemberField<ActivityAmounts> kActivityAmountFields[] = {
    AR_ACTIVITY_RECORD(AR_NO_FIELD, AR_ACTIVITY_AMOUNT)};

// The status record: the descriptive fields of the item's first activity, and its totals.
inline constexpr MemberField<arActivityNode> kStatusFirstActivityFields[] = {
    AR_STATUS_RECORD(AR_NO_FIELD, AR_STATUS_FIRST, AR_NO_FIELD, AR_NO_FIELD)};
inline constexpr MemberField<StatusTotals> kStatusTotalFields[] = {
    AR_STATUS_RECORD(AR_NO_FIELD, AR_NO_FIELD, AR_STATUS_TOTAL, AR_STATUS_TOTAL)};

// The distribution record: the line with its key, and its open amounts.
inline constexpr MemberField<arTransactionNode> kDistributionLineFields[] = {
    AR_DISTRIBUTION_RECORD(AR_DISTRIBUTION_LINE, AR_DISTRIBUTION_CENTS, AR_NO_FIELD)};
inline constexpr MemberField<OpenAmounts> kDistributionOpenFields[] = {
    AR_DISTRIBUTION_RECORD(AR_NO_FIELD, AR_NO_FIELD, AR_DISTRIBUTION_OPEN)};

// The transaction record: the line; its amounts and location are the writer's.
inline constexpr MemberField<arTransactionNode> kTransactionLineFields[] = {
    AR_TRANSACTION_RECORD(AR_NO_FIELD, AR_TRANSACTION_LINE, AR_TRANSACTION_CENTS)};

#undef AR_BIND
#undef AR_BIND_CENTS
#undef AR_ACTIVITY_NODE
#undef AR_ACTIVITY_AMOUNT
#undef AR_STATUS_FIRST
#undef AR_STATUS_TOTAL
#undef AR_DISTRIBUTION_LINE
#undef AR_DISTRIBUTION_CENTS
#undef AR_DISTRIBUTION_OPEN
#undef AR_TRANSACTION_LINE
#undef AR_TRANSACTION_CENTS

}  // namespace arc
