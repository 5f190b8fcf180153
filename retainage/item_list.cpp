/*
 * Builds the list of one customer's invoice distributions that still have retainage or tax
 * retainage open. Build reads the distribution lines through a cursor in key order, makes an item
 * of each line and hands it to Fold, which gathers neighbouring lines of the same invoice and
 * distribution into one item. EndFold closes the gathered item and keeps or drops it, so it has to
 * run once more after the last line. Consolidate sends lines already in memory through the same
 * folding. While a folding is open, its item is the last one of the list and its sums wait in the
 * folding's totals.
 */
#include "retainage/item_list.h"

#include <sys/mman.h>

#include <array>
#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>

#include "app/binding.h"
#include "app/contracts.h"
#include "app/messages.h"
#include "entry/activity_records.h"
#include "platform/framework/progress.h"
#include "platform/base/money.h"
#include "platform/control/control.h"
#include "platform/io/qvio.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kMsgOverbilled = 10442;
constexpr int kOverbilledHelpId = 9, kOverbilledHelpTopic = 44;

// The columns of a distribution line the list reads, bound by name.
#define AR_ITEM_LIST_COLUMNS(X)                                                                             \
  X(qvNum<short>, RASEQ) X(qvNum<short>, RDSEQ) X(qvAlpha, RCUST) X(qvNum<short>, RSTYPE) X(qvDate, RDATE) \
  X(qvDate, RADATE) X(qvNum<short>, RSSEQ) X(qvCurrency, RRETAMT) X(qvNum<short>, RTYPE) X(qvAlpha, RCNTRT) \
  X(qvAlpha, RJOB) X(qvAlpha, RCNTRTI) X(qvAlpha, RPHASE) X(qvAlpha, REXTRA) X(qvAlpha, RADA)                \
  X(qvAlpha, RACA) X(qvAlpha, RRETA) X(qvAlpha, RTXRTA) X(qvAlpha, RCCA) X(qvAlpha, RCDA) X(qvAlpha, RTAXID)  \
  X(qvAlpha, RTAXGP) X(qvAlpha, RTAXST) X(qvAlpha, RTAXEX) X(qvDouble, RTAXRAT)

// The column macro is expanded twice, once into the members and once into their attachment by
// name, so a column added to the macro is both declared and bound.
class DistributionCursor : public qvioCursor {
 public:
  // Reading by this key makes the lines of one distribution neighbours, which Fold relies on: it
  // compares a line with the last item only.
  explicit DistributionCursor(short activity_file)
      : qvioCursor(qvioDataFileReference(activity_file), AR_DISTRIBUTION_RECORD, AR_DISTRIBUTION_BY_SEQUENCE_KEY) {}
  void Initialize() override {
#define AR_ITEM_LIST_ATTACH(type, name) AttachColumn(#name, name);
    AR_ITEM_LIST_COLUMNS(AR_ITEM_LIST_ATTACH)
#undef AR_ITEM_LIST_ATTACH
  }
#define AR_ITEM_LIST_MEMBER(type, name) type name;
  AR_ITEM_LIST_COLUMNS(AR_ITEM_LIST_MEMBER)
#undef AR_ITEM_LIST_MEMBER
};

// Amount types that never enter the list: the billing's own lines and payments' kinds.
constexpr short kNotListed[] = {AR_AMOUNT_RETAINAGE_BILLED, AR_AMOUNT_TAX_RETAINAGE_BILLED, AR_AMOUNT_PREPAYMENT,
                                AR_AMOUNT_ON_ACCOUNT, AR_AMOUNT_MISCELLANEOUS, AR_AMOUNT_NSF_CHARGE, 19};

struct Criteria {
  std::string customer, contract, contract_item, job, extra, cost_code;
};

// Expects the codes as the file stores them, without their display format.
void set_conditions(DistributionCursor& cursor, const Criteria& c) {
  for (short type : kNotListed) cursor.AddCondition("RTYPE", qvioCursor::NotEqual, qvNum<short>(type));
  // Lines without a contract qualify only while no contract is asked for.
  cursor.AddCondition("RCNTRT", qvioCursor::Equal, qvAlpha(c.contract));
  // A blank code here adds no condition, so it lets every value through, whereas a blank contract
  // above selects the lines with a blank contract.
  const std::pair<const char*, const std::string*> optional[] = {
      {"RCNTRTI", &c.contract_item}, {"RJOB", &c.job}, {"REXTRA", &c.extra}, {"RPHASE", &c.cost_code}};
  for (const auto& [field, wanted] : optional)
    if (!wanted->empty()) cursor.AddCondition(field, qvioCursor::Equal, qvAlpha(*wanted));
}

// Works on its own copy of the code and leaves a blank one blank. The items carry codes in this
// form, while the cursor's criteria and the description lookups use the stored form.
std::string formatted(short format, std::string code) {
  if (!code.empty()) xk_format_field(format, XK_WHOLE, &code);
  return code;
}

std::string unformatted(short format, std::string code) {
  if (!code.empty()) xk_unformat_field(format, XK_WHOLE, &code);
  return code;
}

bool is_tax(short type) { return type == AR_AMOUNT_TAX || type == AR_AMOUNT_TAX_RETAINAGE_RELEASED; }
bool is_overbilled(short type) {
  return type == AR_AMOUNT_RETAINAGE_OVERBILLED || type == AR_AMOUNT_TAX_RETAINAGE_OVERBILLED;
}

// The job-cost master for descriptions, open for one build.
class JobCostMaster {
 public:
  // File() stays 0 when the job-cost interface is off or the file can't be opened. The build then
  // goes on with blank job, extra and cost code descriptions, and the destructor has nothing to
  // close.
  explicit JobCostMaster(short command_id) {
    if (!zc_interface_active("AR", "JC")) return;
    arFileOpenRequest request{};
    request.command_id = command_id;
    request.read_write = 1;
    const short file = ar_opened_file(JC_OPEN_MASTER_FILE(&request, 1), request);
    file_ = file > 0 ? file : 0;
  }
  ~JobCostMaster() {
    if (file_) xio_cls_file(file_);
  }
  JobCostMaster(const JobCostMaster&) = delete;
  JobCostMaster& operator=(const JobCostMaster&) = delete;
  short File() const { return file_; }

 private:
  short file_ = 0;
};

// The progress of a build: the customer's lines read against their count in the key, counted by
// the index once (not the file's count at each percent).
long open_progress(ccProgressDialog& progress, short file, const std::string& customer) {
  xio_clr_record(file, AR_DISTRIBUTION_RECORD);
  ar_put_record_text(file, AR_DISTRIBUTION_RECORD, "RCUST", customer);
  long lines = 0;
  // The index counts all lines of the customer, including those the cursor's conditions leave out.
  // The count is therefore an upper bound for the items, which Build uses to reserve memory.
  xio_count_key(file, AR_DISTRIBUTION_RECORD, AR_DISTRIBUTION_BY_SEQUENCE_KEY, 1, &lines);
  progress.SetWindowTitle("Bill By Invoice");
  progress.SetText("Building Invoice List...");
  progress.SetRange(0, lines);
  progress.Create();
  return lines;
}

// The list's items are written into memory reserved for them just before, and the first touch of
// fresh memory costs more than the writing when it is taken a small page at a time: the buffer
// asks for huge pages where the system gives them on request (elsewhere nothing changes).
void prefer_huge_pages(const void* data, size_t bytes) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const auto start = reinterpret_cast<uintptr_t>(data);
  // Only whole 2 MiB pages inside the buffer are named: the start is rounded up and the end down.
  // A buffer from 3 to 9 MiB gives 4 to 8 MiB; one from 3 to 5 MiB gives 4 to 4, and no call is
  // made. The result of madvise is ignored because the list works the same without the advice.
  const uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1), end = (start + bytes) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// A description of job cost, empty for its "not found" answer.
std::string found_or_empty(const x_value_def& value, const char* missing) {
  // The lookups report a missing code as a text in the user's own terms, so the placeholder is
  // translated the same way before the two are compared.
  const std::string text = value.alpha;
  return text == wklRepTermCode(missing) ? std::string() : text;
}

}  // namespace

const ItemTexts& Items::Texts() const {
  // One static blank object serves all items without texts, so the reference returned stays valid.
  static const ItemTexts none;
  return texts ? *texts : none;
}

ItemList::ItemList(arActivityInfo* context, ContractInterface* contracts) : context_(context), contracts_(contracts) {}

// Adds to whatever the list already holds. Lines of one distribution must stand next to each other
// in raw, otherwise they end up as separate items.
void ItemList::Consolidate(std::vector<Items> raw) {
  Folding folding(zc_interface_active("AR", "JC") != 0);
  for (Items& line : raw) Fold(folding, std::move(line));
  EndFold(folding);
}

void ItemList::Fold(Folding& folding, Items line) {
  const short type = line.item.amount_type;
  // Taken out first, because the line may be moved into the list before these amounts are used.
  const double retainage = line.distribution_retainage, to_bill = line.item.to_bill,
               tax_to_bill = line.item.tax_to_bill;
  // The test for an open folding comes first, since an empty list has no last item to compare
  // with.
  if (!folding.open || !line.item.same_invoice(items.back().item) ||
      line.item.distribution_sequence != items.back().item.distribution_sequence) {
    // The previous item has to be closed before the new one is added, because EndFold works on the
    // last item of the list.
    EndFold(folding);
    items.push_back(std::move(line));  // the first line's keys, texts and accounts
    folding.totals = {};
    folding.open = true;
  }
  // Retainage is summed over the lines, but the amounts to bill are set, not added: two lines that
  // both carry 500 to bill give 500, not 1000. When they differ, the last line of a matching type
  // decides.
  arRetainageItem& totals = folding.totals;
  ar_add_retainage_line(totals, type, retainage);
  // What a window chose to bill on a line stays with its distribution.
  if ((type >= 1 && type <= 8) || type == AR_AMOUNT_CREDIT || type == AR_AMOUNT_RETAINAGE_RELEASED ||
      type == AR_AMOUNT_RETAINAGE_OVERBILLED)
    totals.to_bill = to_bill;
  else if (type == AR_AMOUNT_TAX || type == AR_AMOUNT_TAX_RETAINAGE_RELEASED || type == AR_AMOUNT_TAX_RETAINAGE_OVERBILLED)
    totals.tax_to_bill = tax_to_bill;
}

// Does nothing when no folding is open, so it may be called before the first line.
void ItemList::EndFold(Folding& folding) {
  if (!folding.open) return;
  folding.open = false;
  const arRetainageItem& totals = folding.totals;
  arRetainageItem& item = items.back().item;
  // Either side alone keeps the item: held 1000 and billed 1000 with tax held 50 and tax billed 0
  // stays for its tax, while with both tax amounts at 0 it is dropped. An item with a job is
  // dropped as well when job cost is not active.
  const bool open = totals.held != totals.billed || totals.tax_held != totals.tax_billed;
  if (!open || (item.job[0] != 0 && !folding.job_cost)) {
    items.pop_back();
    return;
  }
  // These replace the amounts the item got from its first line. That line is already in the
  // totals, so adding here would count it twice.
  item.held = totals.held;
  item.billed = totals.billed;
  item.to_bill = totals.to_bill;
  item.tax_held = totals.tax_held;
  item.tax_billed = totals.tax_billed;
  item.tax_to_bill = totals.tax_to_bill;
}

// Takes the codes in display format, apart from the extra, which is used as given. A list that
// already has items is kept and answered with true whatever the criteria, so the caller must empty
// it to get a new one. Whenever the answer is false the list is empty; a missing context or a
// blank customer gives false without a message.
bool ItemList::Build(std::string customer, std::string contract, std::string contract_item, std::string job,
                     std::string extra, std::string cost_code) {
  const Criteria criteria{unformatted(XK_CUSTOMER, customer),   unformatted(XK_CONTRACT, contract),
                          unformatted(XK_CONTRACT_ITEM, contract_item), unformatted(XK_JOB, job),
                          extra,                                        unformatted(XK_COST_CODE, cost_code)};
  if (!items.empty()) return true;
  if (!context_ || criteria.customer.empty()) return false;
  const short activity = context_->activity_file;
  JobCostMaster job_cost(context_->command_id);

  DistributionCursor cursor(activity);
  cursor.Initialize();
  cursor.SetRange("RCUST", qvAlpha(criteria.customer), qvAlpha(criteria.customer));
  set_conditions(cursor, criteria);
  cursor.RCUST.Set(criteria.customer);  // the reads start before the customer's first line
  for (qvNumeric* key : {&cursor.RSTYPE, &cursor.RSSEQ, &cursor.RDSEQ, &cursor.RASEQ}) key->Set(0);
  cursor.RDATE.Set({0, 0, 0});

  Folding folding(zc_interface_active("AR", "JC") != 0);
  bool tax_found = false;
  std::optional<std::string> overbilled;  // the invoice of the overbilled line met
  {
    // The transaction, the narrowed reads and the progress window live only in this block, so they
    // have ended before a message below waits for the user.
    qvioReadTransaction reads;
    const qvioFieldReads only_used(cursor);  // the lines are listed, not written back
    ccProgressDialog progress;
    const long lines = open_progress(progress, activity, criteria.customer);
    items.reserve(static_cast<size_t>(lines));  // at most an item a line
    // The reserved room covers an item for each counted line, so filling the list does not move it
    // away from the memory advised here.
    prefer_huge_pages(items.data(), items.capacity() * sizeof(Items));
    long read_lines = 0;
    // The cursor's range is one customer: its lines differ in the rest of their invoice's key.
    arStatusKey last{};
    // The status key takes the stored form of the customer code, not the formatted one the items
    // carry.
    ar_put_fixed(last.customer, criteria.customer);
    arItemRecords statuses(activity, AR_STATUS_RECORD, criteria.customer);
    // These are the fields taken from a status record further down; the two places have to stay in
    // step.
    const qvioFieldReads status_fields(activity, AR_STATUS_RECORD, {"SINV", "SDRAW", "SINVAMT"});
    std::string invoice, draw;
    double invoice_amount = 0;
    // Keyed by the lookup and every code it takes: a job and its blank extra are not one key.
    std::map<std::tuple<int, std::string, std::string, std::string>, std::string> descriptions;
    // The kind picks the lookup: 0 the job, 1 the extra, 2 the cost code. Each key is looked up
    // once, and a missing one is kept as a blank text, so it is not asked for again.
    auto describe = [&](const std::string& job_code, const std::string& extra_code, const std::string& code,
                        int kind) -> std::string {
      auto [it, fresh] = descriptions.try_emplace({kind, job_code, extra_code, code});
      if (fresh) {
        x_value_def value{};
        if (kind == 0) {
          JC_GET_JOB_DESCRIPTION(job_cost.File(), job_code.c_str(), &value);
          it->second = found_or_empty(value, "<16F> not found");
        } else if (kind == 1) {
          JC_GET_EXTRA_DESCRIPTION(job_cost.File(), job_code.c_str(), extra_code.c_str(), &value);
          it->second = found_or_empty(value, "<15F> not found");
        } else {
          JC_GET_PHASE_DESCRIPTION(job_cost.File(), job_code.c_str(), extra_code.c_str(), code.c_str(), &value);
          it->second = found_or_empty(value, "<18F> not found");
        }
      }
      return it->second;
    };
    std::string customer_name;
    {
      // Read once, as all the lines belong to this customer. A customer without a master record
      // shows the "not found" text, unlike a missing job, whose description stays blank.
      const short master = context_->master_file;
      xio_init_record(master, 1);
      ar_put_record_text(master, 1, "CUST", criteria.customer);
      customer_name = xio_rd_record(master, 1, 0, 0) == XIO_OK ? ar_record_value(master, 1, "CNAME").alpha
                                                                : wklRepTermCode("<300I> not found");
    }
    using Codes = std::array<std::string, 5>;  // RJOB, REXTRA, RPHASE, RCNTRT, RCNTRTI
    // The names bind by position, so they must keep the order in which the codes are filled for
    // each line below. A contract item is described only together with its contract.
    auto texts_for = [&](const Codes& codes) {
      const auto& [job_code, extra_code, cost_code_code, contract_code, item_code] = codes;
      ItemTexts made;
      made.customer_name = customer_name;
      if (job_cost.File() && !job_code.empty()) {
        made.job_description = describe(job_code, "", "", 0);
        made.extra_description = describe(job_code, extra_code, "", 1);
        made.cost_code_description = describe(job_code, extra_code, cost_code_code, 2);
      }
      if (contracts_ && !contract_code.empty()) {
        contracts_->ContractDescription(contract_code, &made.contract_description);
        if (!item_code.empty()) contracts_->ItemDescriptionText(contract_code, item_code, &made.item_description);
      }
      return made;
    };
    // Items with the same five codes share one unchanging set of texts: a thousand lines with
    // three sets of codes hold three.
    std::map<Codes, std::shared_ptr<const ItemTexts>> texts_of;
    Codes last_codes;
    std::shared_ptr<const ItemTexts> texts;
    // An overbilled line ends the reading early, since the whole list is then refused.
    for (short read = cursor.FetchGE(); read == XIO_OK && !overbilled; read = cursor.FetchNext()) {
      Items line;
      arRetainageItem& i = line.item;
      ar_put_fixed(i.customer, formatted(XK_CUSTOMER, cursor.RCUST.Get()));
      i.status_type = cursor.RSTYPE.Value();
      i.status_date = cursor.RDATE.Get();
      i.status_sequence = cursor.RSSEQ.Value();
      i.activity_sequence = cursor.RASEQ.Value();
      i.distribution_sequence = cursor.RDSEQ.Value();
      i.accounting_date = cursor.RADATE.Get();
      i.amount_type = cursor.RTYPE.Value();
      line.distribution_retainage = cursor.RRETAMT.Get();
      ar_put_fixed(i.tax_group, cursor.RTAXGP.Get());
      ar_put_fixed(i.tax_status, cursor.RTAXST.Get());
      ar_put_fixed(i.tax_exempt, cursor.RTAXEX.Get());
      i.tax_rate = cursor.RTAXRAT.Get();
      ar_put_fixed(i.contract, formatted(XK_CONTRACT, cursor.RCNTRT.Get()));
      ar_put_fixed(i.job, formatted(XK_JOB, cursor.RJOB.Get()));
      ar_put_fixed(i.contract_item, formatted(XK_CONTRACT_ITEM, cursor.RCNTRTI.Get()));
      ar_put_fixed(i.cost_code, formatted(XK_COST_CODE, cursor.RPHASE.Get()));
      ar_put_fixed(i.extra, cursor.REXTRA.Get());
      ar_put_fixed(i.accrual_debit, cursor.RADA.Get());
      ar_put_fixed(i.accrual_credit, cursor.RACA.Get());
      ar_put_fixed(i.retainage_account, cursor.RRETA.Get());
      ar_put_fixed(i.tax_retainage_account, cursor.RTXRTA.Get());
      ar_put_fixed(i.cash_credit, cursor.RCCA.Get());
      ar_put_fixed(i.cash_debit, cursor.RCDA.Get());
      ar_put_fixed(i.tax_id, cursor.RTAXID.Get());
      ar_add_retainage_line(i, i.amount_type, line.distribution_retainage);
      // A tax amount that rounds to zero is accepted even while tax retainage is not tracked. Any
      // other is only noted here, and the list is refused after the reading.
      if (is_tax(i.amount_type) && !tax_retainage_tracked && zc_round(line.distribution_retainage) != 0)
        tax_found = true;

      // The lines come in the order of their invoices' status records: each new invoice's
      // status is read on from the last one's.
      if (read_lines == 0 || i.status_type != last.status_type || !(i.status_date == last.status_date) ||
          i.status_sequence != last.status_sequence) {
        // The first line always gets here through the count of lines read, because the zeros the
        // key starts with could match a real line.
        last.status_type = i.status_type;
        last.status_date = i.status_date;
        last.status_sequence = i.status_sequence;
        const bool found = statuses.First(last);
        // Without a status record the values are blanked, so that the previous invoice's number,
        // draw and amount don't pass to this line.
        invoice = found ? ar_record_value(activity, AR_STATUS_RECORD, "SINV").alpha : "";
        draw = found ? ar_record_value(activity, AR_STATUS_RECORD, "SDRAW").alpha : "";
        invoice_amount = found ? ar_record_value(activity, AR_STATUS_RECORD, "SINVAMT").number : 0;
      }
      ar_put_fixed(i.invoice, invoice);
      ar_put_fixed(i.draw, draw);
      line.invoice_amount = invoice_amount;
      // Set only after the status was read, so the number is this line's own. The optional counts
      // as met even when the invoice number is blank.
      if (is_overbilled(i.amount_type)) overbilled = invoice;

      // Neighbouring lines mostly have the same codes: their texts are looked for only when
      // the codes change, and made once for each set of codes.
      Codes codes{cursor.RJOB.Get(), cursor.REXTRA.Get(), cursor.RPHASE.Get(), cursor.RCNTRT.Get(),
                  cursor.RCNTRTI.Get()};
      if (!texts || codes != last_codes) {
        // The reference is to the map's own entry, so the texts made below are stored for later
        // lines with these codes as well.
        std::shared_ptr<const ItemTexts>& shared = texts_of[codes];
        if (!shared) shared = std::make_shared<const ItemTexts>(texts_for(codes));
        texts = shared;
        last_codes = std::move(codes);
      }
      line.texts = texts;
      // The line is given away here, and i refers into it, so neither may be read afterwards.
      Fold(folding, std::move(line));
      progress.Progress(++read_lines);
    }
    // Lines the conditions left out are in the range but were not read: with 200 counted and 150
    // listed the bar would stop at 150.
    progress.Progress(lines);
  }
  // Has to come before the list is cleared or tested below: it needs the last item in place, and
  // it may drop that item and leave the list empty.
  EndFold(folding);

  // Tested before the overbilled invoice, so that only this message shows when both were met.
  if (tax_found) {
    items.clear();
    xw_wr_message(0, XW_MSG_INFORMATION,
                  "Tax's found on distribution, however tracking tax retainage is turned off in AR Settings.", 0);
    return false;
  }
  if (overbilled) {
    items.clear();
    const std::string message = wklRCString().Get(kMsgOverbilled, *overbilled);
    ar_message_box(message, ar_message_type_flags(XW_MSG_STOP), kOverbilledHelpId, kOverbilledHelpTopic);
    return false;
  }
  // Also reached when lines were read but all of their distributions were dropped in the folding,
  // for example as fully billed.
  if (items.empty()) {
    xw_wr_message(0, XW_MSG_INFORMATION, "No Distributions To Bill.", 0);
    return false;
  }
  return true;
}
