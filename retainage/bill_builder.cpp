/*
 * Turns the items selected in the list into one retainage billing and makes it the current list of
 * the activity context. The constructor takes the batch from the context, the setters complete the
 * terms, and Build hands both to the shared builder. The amount split at the end works on its
 * arguments alone.
 */
#include "retainage/bill_builder.h"

#include <cmath>
#include <vector>

#include "entry/activity_records.h"
#include "platform/base/date.h"
#include "platform/batch/batch_info.h"
#include "platform/text/format.h"

namespace {

template <size_t N>
void unformat(char (&code)[N], short format) {
  std::string text(code, strnlen(code, N));
  if (text.empty()) return;
  xk_unformat_field(format, XK_WHOLE, &text);
  ar_put_fixed(code, text);
}

}  // namespace

RetainageBillBuilder::RetainageBillBuilder(ItemList& list, arActivityInfo* context)
    : list_(list), context_(context), next_entry_line_(context->next_entry_line) {
  if (const arBatchInfo* batch = context->batch_info) {
    ar_put_fixed(terms_.batch_application, std::string_view(batch->application, strnlen(batch->application, 4)));
    ar_put_fixed(terms_.batch_id, std::string_view(batch->batch_id, strnlen(batch->batch_id, 11)));
    terms_.batch_source = batch->source;
  }
}

void RetainageBillBuilder::SetInvoice(std::string_view invoice) { ar_put_fixed(terms_.invoice, invoice); }
void RetainageBillBuilder::SetDraw(std::string_view draw) { ar_put_fixed(terms_.draw, draw); }

void RetainageBillBuilder::SetDueDate(unsigned short days) {
  terms_.due_date = terms_.transaction_date;
  xd_offset_date(&terms_.due_date, 0, days);
}

arRetainageItem RetainageBillBuilder::UnformatItem(const arRetainageItem& item) {
  arRetainageItem stored = item;
  unformat(stored.customer, XK_CUSTOMER);
  unformat(stored.contract, XK_CONTRACT);
  unformat(stored.contract_item, XK_CONTRACT_ITEM);
  unformat(stored.job, XK_JOB);
  unformat(stored.cost_code, XK_COST_CODE);
  return stored;
}

arActivityNode* RetainageBillBuilder::Build() {
  std::vector<arRetainageItem> selected;
  for (const Items& item : list_.items)
    if (item.item.selected) selected.push_back(UnformatItem(item.item));
  const arRetainageBillTexts texts;
  texts.Into(terms_);
  xd_get_date(&terms_.today);
  // Numbering goes on from the context's line in a local copy. next_entry_line_ takes it over only
  // once there is a bill, so a null result leaves it unchanged.
  double line = context_->next_entry_line;
  arActivityNode* bill = ar_build_retainage_bill(selected, terms_, line);
  if (!bill) return nullptr;
  next_entry_line_ = line;
  context_->current = bill;
  return bill;
}

bool ar_split_retainage(double amount, double available, double tax_available, double* retainage, double* tax) {
  if (tax_available == 0) {
    *retainage = amount;
    *tax = 0;
    return true;
  }
  if (available == 0) return false;
  // Of 5000 available, 1000 of it tax, an amount of 1000 gives 1000 / 5000 * 4000 = 800 retainage
  // and 200 tax.
  double part = std::floor(amount / available * (available - tax_available) + 0.5);
  // A negative tax_available pushes the ratio above 1: 50 of 100 with tax -20 gives 60, cut back
  // to 50 so that the tax part is 0 and not -10.
  if (amount >= 0 ? amount < part : amount > part) part = amount;
  *retainage = part;
  *tax = amount - part;
  return true;
}
