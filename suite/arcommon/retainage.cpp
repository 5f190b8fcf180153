// The bill-retainage engine: the held retainage of a customer's distributions for criteria, and
// a billing of an amount spread over it.
#include <map>
#include <tuple>
#include <vector>

#include "platform/base/date.h"
#include "platform/control/control.h"
#include "platform/modules/server.h"
#include "platform/text/custom_lists.h"
#include "platform/text/terms.h"
#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/messages.h"
#include "suite/arcommon/status.h"
#include "suite/interfaces/retainage.h"

namespace arc {

namespace {

// The setters only store values; GetTotals, CanBill and BuildActivity each read the activity file
// anew through read_items, so an answer follows the criteria and the file as they stand at that
// call. Initialize and SetCustomer must come first, as without a file or a customer no items are
// found.
class BillRetainage final : public qvpoObject, public arBillRetainageEngine {
 public:
  // The count goes up only here and down in the destructor. Copying is deleted because a copied
  // object would be counted down without ever having been counted up.
  BillRetainage() { ++qv_server_live_objects; }
  BillRetainage(const BillRetainage&) = delete;
  BillRetainage& operator=(const BillRetainage&) = delete;

  // There is no reference count: the caller gets a pointer to this same object, and a single
  // Release through it deletes the object for every holder.
  bool QueryInterface(const qvpoInterfaceID& id, void** interface) override {
    if (!interface) return false;
    *interface = id == ar_bill_retainage_interface_id ? static_cast<arBillRetainageEngine*>(this) : nullptr;
    return *interface != nullptr;
  }
  void Release() override { delete this; }

  void Initialize(short activity_file) override { activity_ = activity_file; }
  // Null text is stored as empty, which clears the criterion.
  void SetCustomer(const char* v) override { customer_ = text(v); }
  void SetContract(const char* v) override { contract_ = text(v); }
  void SetContractItem(const char* v) override { item_ = text(v); }
  void SetJob(const char* v) override { job_ = text(v); }
  void SetExtra(const char* v) override { extra_ = text(v); }
  void SetCostCode(const char* v) override { cost_code_ = text(v); }

  // Distributions billed in full are included, so held and billed are whole totals and not just
  // the open part. Each pointer may be null when the caller does not want that sum.
  void GetTotals(double* held, double* billed, double* tax_held, double* tax_billed) override {
    double sums[4] = {};
    const std::vector<arRetainageItem> items = read_items(true);
    for (const arRetainageItem& item : items) {
      sums[0] += item.held;
      sums[1] += item.billed;
      sums[2] += item.tax_held;
      sums[3] += item.tax_billed;
    }
    if (held) *held = sums[0];
    if (billed) *billed = sums[1];
    if (tax_held) *tax_held = sums[2];
    if (tax_billed) *tax_billed = sums[3];
  }

  void SetInvoice(const char* v) override { invoice_ = text(v); }
  void SetDraw(const char* v) override { draw_ = text(v); }
  void SetAccountingDate(const x_date_type* date) override { accounting_date_ = date ? *date : x_date_type{}; }
  void SetTransactionDate(const x_date_type* date) override { transaction_date_ = date ? *date : x_date_type{}; }
  void SetRetainageAmount(double amount) override { amount_ = amount; }
  void SetTaxRetainageAmount(double amount) override { tax_amount_ = amount; }
  void SetDaysDue(unsigned short days) override { days_due_ = days; }
  void SetJournal(short journal) override { journal_ = journal; }

  // The amounts must be whole cents and lie between 0 and what is available, on the side
  // available lies; something must be billed.
  bool CanBill(short) override {
    double held = 0, billed = 0, tax_held = 0, tax_billed = 0;
    GetTotals(&held, &billed, &tax_held, &tax_billed);
    if (!zc_whole_cents(amount_) || !zc_whole_cents(tax_amount_)) {
      show_message(103, kMsgRetainageNotBillable, customer_);
      return false;
    }
    // Either amount may be 0, so retainage can be billed without its tax and the reverse, but not
    // both.
    if (amount_ == 0 && tax_amount_ == 0) {
      show_message(103, kMsgRetainageNotBillable, customer_);
      return false;
    }
    // What is available is held less billed: with 10000 held and 4000 billed, 6000 passes and 6001
    // is refused.
    if (!within(amount_, held - billed)) {
      show_message(103, kMsgRetainageOverBilled);
      return false;
    }
    // Tax is measured against its own remainder, so room left in the plain retainage does not
    // cover it.
    if (!within(tax_amount_, tax_held - tax_billed)) {
      show_message(103, kMsgTaxRetainageOverBilled);
      return false;
    }
    return true;
  }

  bool BuildActivity(arActivityNode* node, zzBatch*, double entry_line) override {
    // CanBill runs here too, so a caller that skipped it still gets the checks and their messages.
    if (!node || !CanBill(0)) return false;
    // Only items with something left to bill take part in the spread.
    std::vector<arRetainageItem> items = read_items(false);
    std::vector<arRetainageItem*> order;
    // The pointers in order point into items, so items must not grow or be reordered from here on.
    for (arRetainageItem& item : items) order.push_back(&item);
    // Plain retainage is spread first, then tax, over the same items that the bill is built from
    // below. A nonzero answer from either stops before any bill exists.
    if (ar_spread_retainage(order, amount_, false) != 0 || ar_spread_retainage(order, tax_amount_, true) != 0)
      return false;
    arRetainageBillTerms terms;
    set_text(terms.invoice, invoice_);
    set_text(terms.draw, draw_);
    terms.accounting_date = accounting_date_;
    terms.transaction_date = transaction_date_;
    // The due date has to start as the transaction date, because the next call moves it in place
    // by days_due_.
    terms.due_date = transaction_date_;
    xd_offset_date(&terms.due_date, 0, days_due_);
    xd_get_date(&terms.today);
    terms.journal = journal_;
    const arRetainageBillTexts texts;
    texts.Into(terms);
    // The entry line came by value, so a change the builder makes to this copy does not reach the
    // caller.
    double line = entry_line;
    arActivityNode* bill = ar_build_retainage_bill(items, terms, line);
    if (!bill) return false;
    // The caller's node takes the billing invoice's place at the head of the list.
    *node = *bill;
    node->previous = nullptr;
    // The second node still points back at bill, which is freed next; without this it would keep a
    // dangling pointer. Only the head node is freed, since the rest of the list now hangs on the
    // caller's node.
    if (node->next) node->next->previous = node;
    x_free(bill);
    return true;
  }

 protected:
  ~BillRetainage() { --qv_server_live_objects; }

 private:
  static std::string text(const char* v) { return v ? std::string(v) : std::string(); }

  // The sign of available picks the side: 500 admits 0 to 500, -500 admits -500 to 0, and 0 admits
  // only 0.
  static bool within(double amount, double available) {
    return available >= 0 ? amount >= 0 && amount <= available : amount <= 0 && amount >= available;
  }

  bool meets_criteria(const DistributionRecord& d) const {
    using namespace distribution;
    if (!ar_retainage_listed(d.whole(RTYPE))) return false;
    // The contract is compared even when empty, so an empty contract_ selects only distributions
    // without a contract. The four criteria below are skipped when empty.
    if (d.text(RCNTRT) != contract_) return false;
    const std::pair<Field, const std::string*> optional[] = {
        {RCNTRTI, &item_}, {RJOB, &job_}, {REXTRA, &extra_}, {RPHASE, &cost_code_}};
    for (const auto& [field, wanted] : optional)
      if (!wanted->empty() && d.text(field) != *wanted) return false;
    return true;
  }

  // The customer's distributions with retainage for the criteria, one item each, in key order
  // (open item, then distribution sequence); with billed, also those billed in full.
  std::vector<arRetainageItem> read_items(bool billed) const {
    using namespace distribution;
    // The key leaves out the activity sequence, so lines from different activities of one open
    // item that share a distribution sequence add up in one item. The map also gives the items
    // their order.
    std::map<std::tuple<StatusKey, short>, arRetainageItem> by_distribution;
    std::vector<std::tuple<StatusKey, short>> order;
    if (activity_ <= 0 || customer_.empty()) return {};
    DistributionRecord d(activity_);
    d.clear();
    // The cleared buffer leaves the rest of the key empty or 0, so the read starts at the
    // customer's first distribution, and the loop ends when another customer's turns up.
    d.put(RCUST, customer_);
    for (short read = d.read_ge(kPrimaryKey); read == XIO_OK && d.text(RCUST) == customer_; read = d.read_next(kPrimaryKey)) {
      if (!meets_criteria(d)) continue;
      const std::tuple<StatusKey, short> key{status_key_of(d), d.whole(RDSEQ)};
      // A new entry is value-initialized, so its amounts start at 0 before the first line is
      // added.
      auto [it, fresh] = by_distribution.try_emplace(key);
      arRetainageItem& item = it->second;
      // Accounts, job and tax details come from the first matching line; later lines with the same
      // key add only their retainage.
      if (fresh) first_line(d, item);
      ar_add_retainage_line(item, d.whole(RTYPE), static_cast<double>(d.amount(RRETAMT)));
    }
    const bool job_cost = zc_interface_active("AR", "JC") != 0;
    std::vector<arRetainageItem> items;
    StatusRecord status(activity_);
    for (auto& [key, item] : by_distribution) {
      // Both pairs must match for an item to be dropped: 5000 held and billed with 300 of tax held
      // and 0 billed still stays.
      if (!billed && item.held == item.billed && item.tax_held == item.tax_billed) continue;
      // Items with a job are left out while the interface is inactive, from the totals as well as
      // from the billing, so both work on the same set.
      if (item.job[0] && !job_cost) continue;
      status.clear();
      put_status_key(status, std::get<0>(key));
      // Invoice and draw are kept on the open item's status record, not on the distribution. If
      // that record cannot be read, the item is still listed with both left empty.
      if (status.read(kPrimaryKey) == XIO_OK) {
        set_text(item.invoice, status.text(status::SINV));
        set_text(item.draw, status.text(status::SDRAW));
      }
      items.push_back(item);
    }
    return items;
  }

  static void first_line(const DistributionRecord& d, arRetainageItem& item) {
    using namespace distribution;
    set_text(item.customer, d.text(RCUST));
    item.status_type = d.whole(RSTYPE);
    item.status_date = d.date(RDATE);
    item.status_sequence = d.whole(RSSEQ);
    item.activity_sequence = d.whole(RASEQ);
    item.distribution_sequence = d.whole(RDSEQ);
    item.amount_type = d.whole(RTYPE);
    set_text(item.contract, d.text(RCNTRT));
    set_text(item.contract_item, d.text(RCNTRTI));
    set_text(item.job, d.text(RJOB));
    set_text(item.extra, d.text(REXTRA));
    set_text(item.cost_code, d.text(RPHASE));
    set_text(item.accrual_debit, d.text(RADA));
    set_text(item.accrual_credit, d.text(RACA));
    set_text(item.retainage_account, d.text(RRETA));
    set_text(item.tax_retainage_account, d.text(RTXRTA));
    set_text(item.cash_credit, d.text(RCCA));
    set_text(item.cash_debit, d.text(RCDA));
    set_text(item.tax_group, d.text(RTAXGP));
    set_text(item.tax_id, d.text(RTAXID));
    set_text(item.tax_status, d.text(RTAXST));
    set_text(item.tax_exempt, d.text(RTAXEX));
    item.tax_rate = d.number(RTAXRAT);
    item.accounting_date = d.date(RADATE);
  }

  short activity_ = 0;
  std::string customer_, contract_, item_, job_, extra_, cost_code_, invoice_, draw_;
  x_date_type accounting_date_{}, transaction_date_{};
  // Both amounts start at 0, so CanBill refuses until at least one has been set.
  double amount_ = 0, tax_amount_ = 0;
  unsigned short days_due_ = 0;
  short journal_ = 0;
};

}  // namespace

}  // namespace arc

// The caller owns the new object and ends it with Release, as the destructor is protected.
extern "C" qvpoObject* _ar_new_bill_retainage() { return new arc::BillRetainage; }
