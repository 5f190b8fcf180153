/*
 * Makes finance charges from past-due unpaid invoices, one customer at a time. BuildCustomerList
 * fills the customer list first; Generate then takes each customer through SelectInvoices, where
 * status records become invoices and a shared reader supplies their distribution lines, and on to
 * the method for its charge level. There ComputeGroupCharges stores charges on the source lines,
 * FormLines gathers them into new lines by account prefix, and ApplyMinimumCharge raises a small
 * total. Field reads go through the files' current record buffers, so values are copied out before
 * the next read of that record type. Settings, field numbers and the account builder are fetched
 * on first use and kept.
 */
#include "processing/finance_charge_context.h"

#include <optional>
#include <string_view>
#include <unordered_map>

#include "app/binding.h"
#include "app/constants.h"
#include "app/gl_account_helper.h"
#include "app/settings.h"
#include "platform/base/date.h"
#include "platform/base/money.h"
#include "platform/io/io.h"
#include "platform/io/qvio.h"
#include "platform/print/ranges.h"
#include "platform/text/format.h"
#include "platform/ui/record_list.h"
#include "suite/interfaces/gl_types.h"
#include "suite/interfaces/wire.h"

// The fields of one record type of an open file, by name; each name is looked up once.
class CARFCRecordFields {
 public:
  CARFCRecordFields(short file, short record_type) : file_(file), type_(record_type) {}
  // The map keeps views of the names: literals, or the static field maps.
  short Num(const char* name) {
    const std::string_view key(name);
    auto it = numbers_.find(key);
    if (it == numbers_.end()) it = numbers_.emplace(key, xio_num(file_, 2, type_, name)).first;
    return it->second;
  }
  // Reads from the record now in the buffer; only the field number is kept, so the same call
  // answers differently after the next read.
  x_value_def Value(const char* name) {
    x_value_def value{};
    xio_get_field(file_, type_, Num(name), &value);
    return value;
  }
  std::string Text(const char* name) { return Value(name).alpha; }
  double Number(const char* name) { return Value(name).number; }
  short Short(const char* name) { return static_cast<short>(Number(name)); }
  x_date_type Date(const char* name) { return Value(name).date; }
  // Changes the buffer only. Here the Put methods fill in the key for a positioned read.
  void Put(const char* name, const x_value_def& value) { xio_put_field(file_, type_, Num(name), &value); }
  void PutText(const char* name, const std::string& text) { xio_put_text(file_, type_, Num(name), text); }
  void PutNumber(const char* name, double number) {
    x_value_def value{};
    value.number = number;
    Put(name, value);
  }
  void PutDate(const char* name, const x_date_type& date) {
    x_value_def value{};
    value.date = date;
    Put(name, value);
  }

 private:
  short file_, type_;
  std::unordered_map<std::string_view, short> numbers_;
};

namespace {

constexpr short kCustomerRecord = 1;                         // master file
constexpr short kStatusRecord = 1, kDistributionRecord = 3;  // activity file

// In field_map each key is paired with a field name; the result pairs the same key with that
// field's text in the current record.
CARFCKeyValues key_values(CARFCRecordFields& record, const CARFCKeyValues& field_map) {
  CARFCKeyValues keys;
  for (const auto& [key, field] : field_map.Pairs()) keys.Set(key, record.Text(field.c_str()));
  return keys;
}

// The pointers are borrowed: the invoice must keep its lines in place while the result is in use.
std::vector<CARFCDistribution*> raw_lines(const CARFCInvoice& invoice) {
  std::vector<CARFCDistribution*> lines;
  for (const auto& line : invoice.lines) lines.push_back(line.get());
  return lines;
}

// The key texts of a line's group by its setup's level.
std::vector<std::string> group_keys(const CARFCDistribution& line, int level) {
  // A level without keys gives an empty list, so lines without a setup fall into one group per
  // customer.
  switch (level) {
    case AR_FC_CUSTOMER: return {line.customer};
    case AR_FC_JOB: return {line.job};
    case AR_FC_EXTRA: return {line.job, line.extra};
    case AR_FC_CONTRACT: return {line.contract};
    case AR_FC_CONTRACT_ITEM: return {line.contract, line.item};
    default: return {};
  }
}

}  // namespace

// ---- lines and invoices ----------------------------------------------------------------------

CARFCDistribution::CARFCDistribution(const CARFCDistribution& other)
    : distribution_sequence(other.distribution_sequence),
      activity_sequence(other.activity_sequence),
      customer(other.customer),
      job(other.job),
      extra(other.extra),
      contract(other.contract),
      item(other.item),
      amount(other.amount),
      retainage(other.retainage),
      accrual_credit(other.accrual_credit),
      accrual_debit(other.accrual_debit),
      cash_credit(other.cash_credit),
      cash_debit(other.cash_debit),
      retainage_account(other.retainage_account),
      tax_retainage_account(other.tax_retainage_account),
      amount_type(other.amount_type),
      tax_group(other.tax_group),
      journal(other.journal),
      flat_charge(other.flat_charge),
      percentage_charge(other.percentage_charge),
      invoice(other.invoice),
      setup(other.setup ? other.setup->Clone() : nullptr) {}

// Adds up amounts that ComputeGroupCharges has stored; before that call both are zero and so is
// the answer. With 150 by percentage and 500 flat, a line whose rate type takes both answers 650.
double CARFCDistribution::Charge() const {
  if (!setup) return 0;
  double charge = 0;
  if (setup->rate_type == AR_FC_RATE_PERCENTAGE || setup->rate_type == AR_FC_RATE_PERCENTAGE_AND_FLAT)
    charge += percentage_charge;
  if (setup->rate_type == AR_FC_RATE_FLAT || setup->rate_type == AR_FC_RATE_PERCENTAGE_AND_FLAT) charge += flat_charge;
  return charge;
}

// Lets a charge be built from an invoice while the source lines stay where the computation points
// at them. The fields are copied by hand, so a field added to the class has to be added here too.
std::unique_ptr<CARFCInvoice> CARFCInvoice::CopyWithoutLines() const {
  auto copy = std::make_unique<CARFCInvoice>();
  copy->status_type = status_type;
  copy->status_date = status_date;
  copy->status_sequence = status_sequence;
  copy->status = status;
  copy->customer = customer;
  copy->invoice = invoice;
  copy->draw = draw;
  copy->contract = contract;
  copy->item = item;
  copy->job = job;
  copy->extra = extra;
  copy->cost_code = cost_code;
  copy->due_date = due_date;
  copy->invoice_amount = invoice_amount;
  copy->finance_charge = finance_charge;
  copy->balance = balance;
  copy->finance_charge_balance = finance_charge_balance;
  copy->last_activity = last_activity;
  copy->next_distribution = next_distribution;
  copy->valid = valid;
  copy->activity_file = activity_file;
  copy->conditions = conditions;
  return copy;
}

// ---- one customer's lines ---------------------------------------------------------------------

CARFCInvoiceLines::CARFCInvoiceLines(short file, CARFCRecordFields& fields) : file_(file), fields_(fields) {}

// Folding the empty status into the end status leaves callers one end to test for.
short CARFCInvoiceLines::Settle(short read) {
  while (read == XIO_NO_RECORD) read = xio_rd_next(file_, kDistributionRecord, 0, 0);
  return read == XIO_EMPTY ? XIO_END : read;
}

// Compares in key order: customer, status type, date, sequence. It needs a line in the buffer and
// an invoice already asked for. Another customer's line always counts as later, which holds
// because reading starts at this customer's key and only moves forward.
int CARFCInvoiceLines::Compare() {
  if (!ar_fc_same_text(fields_.Text("RCUST"), invoice_->customer)) return 1;  // the next customer's
  if (const short type = fields_.Short("RSTYPE"); type != invoice_->status_type)
    return type < invoice_->status_type ? -1 : 1;
  const x_date_type date = fields_.Date("RDATE");
  if (const int dates = xd_compare_dates(&date, &invoice_->status_date); dates != 0) return dates;
  const short sequence = fields_.Short("RSSEQ");
  return sequence == invoice_->status_sequence ? 0 : sequence < invoice_->status_sequence ? -1 : 1;
}

// A later invoice's line is answered as the end, but status_ stays XIO_OK. That difference tells
// First that the line is still in the buffer and may belong to the next invoice asked for.
short CARFCInvoiceLines::Answer() {
  if (status_ != XIO_OK) return status_;
  return Compare() == 0 ? XIO_OK : XIO_END;
}

short CARFCInvoiceLines::First(const CARFCInvoice& invoice) {
  invoice_ = &invoice;
  // Past the end of the file no later invoice has lines. Lines of invoices passed over lie
  // between (or a read failed): a read at the invoice's key skips them.
  const bool read_on = started_ && (status_ == XIO_END || (status_ == XIO_OK && Compare() >= 0));
  // Say the reader stopped on a line of invoice 2 after finishing invoice 1. Asked for 2, Compare
  // gives 0 and the buffered line is used without a read. Asked for 3, it gives -1 and the keyed
  // read below jumps ahead. If 2 had no lines and the buffer held one of 3, asking for 2 would
  // give 1: the answer is the end, and the line waits for 3.
  if (!read_on) {
    started_ = true;
    // Cleared first so that values of the line read before do not remain in the key and start the
    // read past the invoice's first line.
    xio_clr_record(file_, kDistributionRecord);
    fields_.PutText("RCUST", invoice.customer);
    fields_.PutNumber("RSTYPE", invoice.status_type);
    fields_.PutDate("RDATE", invoice.status_date);
    fields_.PutNumber("RSSEQ", invoice.status_sequence);
    status_ = Settle(xio_rd_ge(file_, kDistributionRecord, 0, 0));
  }
  return Answer();
}

// After the end or a failed read nothing more is read and the same status comes back. Callers must
// stop at XIO_END: if it stands for a later invoice's line, another call would read past that
// line.
short CARFCInvoiceLines::Next() {
  if (status_ == XIO_OK) status_ = Settle(xio_rd_next(file_, kDistributionRecord, 0, 0));
  return Answer();
}

// Takes a line only if it meets the conditions, is of a chargeable type and is not exempt. A
// failed read, a setup error or a setup that is not valid stops the reading and clears valid, and
// both Generate methods pass over such an invoice whatever lines it already holds. Stopping midway
// does not upset the reader: the next First finds a line of an earlier invoice and reads by key.
void CARFCInvoice::ReadDistributions(CARFCGenerationContext& context, CARFCInvoiceLines& reader, double* chargeable) {
  *chargeable = 0;
  CARFCListManager& manager = context.Manager();
  const short method = context.Settings().accounting_method;
  const short a = activity_file;
  CARFCRecordFields& d = context.ActivityFields(kDistributionRecord);
  for (short read = reader.First(*this); read != XIO_END; read = reader.Next()) {
    if (read != XIO_OK) {
      manager.Problems().AddWarning(10708, invoice);
      valid = false;
      return;
    }
    // The conditions are tested against the line in the buffer, so this has to come before the
    // next read.
    if (conditions && xc_meets_conditions(conditions, a, kDistributionRecord) != 1) continue;
    const short type = d.Short("RTYPE");
    if (!context.IsChargeableType(type)) continue;
    auto line = std::make_unique<CARFCDistribution>();
    line->amount_type = type;
    line->distribution_sequence = d.Short("RDSEQ");
    line->activity_sequence = d.Short("RASEQ");
    line->customer = d.Text("RCUST");
    line->job = d.Text("RJOB");
    line->extra = d.Text("REXTRA");
    line->contract = d.Text("RCNTRT");
    line->item = d.Text("RCNTRTI");
    line->amount = d.Number("RAMT");
    line->retainage = d.Number("RRETAMT");
    line->retainage_account = d.Text("RRETA");
    line->tax_retainage_account = d.Text("RTXRTA");
    // Method 1 fills only the accrual accounts, 2 only the cash accounts and 3 both; the two tests
    // each exclude just the opposite method.
    if (method != 2) {
      line->accrual_credit = d.Text("RACA");
      line->accrual_debit = d.Text("RADA");
    }
    if (method != 1) {
      line->cash_credit = d.Text("RCCA");
      line->cash_debit = d.Text("RCDA");
    }
    line->invoice = invoice;
    // This refers to the context's single kept answer, which the next call with other keys
    // overwrites. That is why the setup is cloned for the line below.
    const CARFCLineSetup& found = context.LineSetup(*line);
    if (found.error) {
      valid = false;
      return;
    }
    if (found.exempt) continue;
    line->setup = found.setup ? found.setup->Clone() : nullptr;
    // A setup that is not valid (reported when it was read) charges nothing: the invoice waits
    // until it is mended rather than being charged from a broken rate.
    if (line->setup && !line->setup->valid) {
      valid = false;
      return;
    }
    *chargeable += line->Base();
    lines.push_back(std::move(line));
  }
  // An invoice whose lines were all filtered out has nothing to charge; marked this way, it also
  // stays out of the list of invoices a customer's charge was made on.
  if (lines.empty()) valid = false;
}

// Customer, level and number of keys must agree before key texts are compared. Two empty key lists
// match, so lines without keys are grouped by customer and level alone.
bool CARFCChargeGroup::Matches(const CARFCChargeGroup& other) const {
  if (!ar_fc_same_text(customer, other.customer) || level != other.level || keys.size() != other.keys.size())
    return false;
  for (const std::string& key : keys) {
    bool found = false;
    for (const std::string& theirs : other.keys) found = found || ar_fc_same_text(key, theirs);
    if (!found) return false;
  }
  return true;
}

// ---- the context -----------------------------------------------------------------------------

CARFCGenerationContext::CARFCGenerationContext(CARFCListManager& manager) : manager_(manager) {}

// Only a builder obtained by AccountBuilder is released; one handed in through SetAccountBuilder
// stays its owner's.
CARFCGenerationContext::~CARFCGenerationContext() {
  if (builder_owned_ && builder_) builder_->Release();
}

// One object per record type lives as long as the context, so field numbers are looked up once per
// run and returned references stay good. The file number is taken at the first call for a type and
// not read again.
CARFCRecordFields& CARFCGenerationContext::ActivityFields(short record_type) {
  std::unique_ptr<CARFCRecordFields>& fields = activity_fields_[record_type];
  if (!fields) fields = std::make_unique<CARFCRecordFields>(manager_.Parameters().activity_file, record_type);
  return *fields;
}

CARFCSettings& CARFCGenerationContext::Settings() {
  if (settings_) return *settings_;
  // Created before the file is read: if there is no master file or the columns cannot be attached,
  // the defaults of the structure stand, and later calls do not try again.
  settings_ = std::make_unique<CARFCSettings>();
  CARFCSettings& s = *settings_;
  const short master = manager_.Parameters().master_file;
  arSettings settings(master);
  if (master > 0 && settings.AttachColumns(false) == XIO_OK) {
    s.age_basis = settings.SAGEBAS.Get();
    s.age_method = settings.SAGEDOM.Get();
    s.periods[0] = settings.SAP1.Value();
    s.periods[1] = settings.SAP2.Value();
    s.periods[2] = settings.SAP3.Value();
    s.periods[3] = settings.SAP4.Value();
    s.past_due_period = settings.SFAPCPD.Get();
    s.level = settings.SFCGLVL.Get();
    // Both minimums are rounded to whole cents, as they are compared with and given out as
    // whole-cent amounts.
    s.minimum_balance = zc_round(settings.SMINBAL.Get());
    s.minimum_charge = zc_round(settings.SMINCHG.Get());
    s.charge_tax = settings.SFCTAX.Get();
    s.charge_finance_charges = settings.SFCINFC.Get();
    s.revenue_account = settings.SFCACT.Get().empty() ? settings.STBACT.Get() : settings.SFCACT.Get();
    s.receivable_account = settings.SARACT.Get();
    // Without taxes the tax group stays empty, and so it does on the finance-charge lines made.
    if (AR_USING_TAXES(master, 0) != 0) s.tax_group = settings.SFCTAXG.Get();
    s.journal = settings.SFCJRN.Value();
  }
  const short method = ar_get_accounting_method();
  // An accounting method of 0 is taken as accrual, so the tests elsewhere need to know only 1, 2
  // and 3.
  s.accounting_method = method == 0 ? 1 : method;
  return s;
}

// A failed request is remembered as well: the answer stays null and the interface is not asked
// again for every line.
glAccountBuilder* CARFCGenerationContext::AccountBuilder() {
  if (!builder_asked_) {
    builder_asked_ = true;
    void* made = nullptr;
    if (ar_get_interface_object(ar_gl_account_builder_object_id, ar_gl_account_builder_interface_id, &made) ==
        AR_OBJECT_OK) {
      builder_ = static_cast<glAccountBuilder*>(made);
      builder_owned_ = true;
    }
  }
  return builder_;
}

// Marking the builder as asked for keeps AccountBuilder from replacing it. Call this before the
// builder is first used.
void CARFCGenerationContext::SetAccountBuilder(glAccountBuilder* builder) {
  builder_ = builder;
  builder_asked_ = true;
}

// Works in two passes: the first collects candidates from the file, the second drops those exempt
// at customer level. The list is added to and not cleared, so call it once per context.
void CARFCGenerationContext::BuildCustomerList() {
  const CARFCGenerationParameters& p = manager_.Parameters();
  const short m = p.master_file;
  CARFCRecordFields c(m, kCustomerRecord);
  // The candidates first: the customer finder reads customer records of the same file.
  std::vector<CARFCCustomerEntry> candidates;
  bool unreadable = false;
  {
    // The scan reads what it checks and keeps; the finder reads the records whole after it.
    const qvioFieldReads scanned(m, kCustomerRecord, {"CSTATUS", "CNAME", "CDAYDUE"});
    for (short read = xio_rd_first(m, kCustomerRecord, 0, 0); read != XIO_EMPTY && read != XIO_END;
         read = xio_rd_next(m, kCustomerRecord, 0, 0)) {
      // One unreadable record does not end the scan; it is passed over and a single warning
      // follows at the end. A file that is not open does end it, since reading on could never
      // reach the end status.
      if (read != XIO_OK) {
        unreadable = true;
        if (read == XIO_NOT_OPEN) break;
        continue;
      }
      if (p.ranges && xr_in_ranges(p.ranges) != 1) continue;
      if (c.Short("CSTATUS") != 1) continue;
      CARFCCustomerEntry entry;
      entry.customer = c.Text("CUST");
      entry.name = c.Text("CNAME");
      entry.days_due = c.Number("CDAYDUE");
      candidates.push_back(std::move(entry));
    }
  }
  // The customer finder reads each candidate's setup fields, and nothing else of the record.
  std::vector<short> setup_fields;
  for (const char* name : CARFCCustomerFinanceChargeFinder::kSetupFields)
    setup_fields.push_back(xio_num(m, 2, kCustomerRecord, name));
  const qvioFieldReads setups(m, kCustomerRecord, setup_fields);
  for (CARFCCustomerEntry& entry : candidates) {
    bool error = false;
    const bool exempt =
        manager_.IsExemptAtLevel(AR_FC_CUSTOMER, CARFCKeyValues{{AR_FC_KEY_CUSTOMER, entry.customer}}, &error);
    // A customer whose exemption could not be determined is left out just like an exempt one.
    if (!exempt && !error) customers_.push_back(std::move(entry));
  }
  if (unreadable) manager_.Problems().AddWarning(10699);
}

// Walks the customer's status records, putting the cheap tests on the record itself before the
// exemption lookup and the reading of lines. At level 1 the minimum balance is judged on the
// customer's total after the walk, at level 2 on each invoice.
void CARFCGenerationContext::SelectInvoices(CARFCCustomerEntry& entry) {
  entry.invoices.clear();
  const CARFCSettings& s = Settings();
  // With another level the entry is left empty and the customer is charged nothing.
  if (s.level != 1 && s.level != 2) return;
  const CARFCGenerationParameters& p = manager_.Parameters();
  const short a = p.activity_file;
  // The scan writes nothing back: its reads fill only the fields the selection uses (the lines
  // whole where record conditions may test any of their fields).
  const qvioFieldReads status_fields(a, kStatusRecord,
                                     {"SSTAT", "SBALAMT", "SDUEDAT", "SINV", "SDRAW", "SCNTRT", "SCNTRTI", "SCJOB",
                                      "SCEXTRA", "SCPHASE", "SINVAMT", "SFCAMT", "SBALFC", "SACTSEQ", "SNDID"});
  std::optional<qvioFieldReads> line_fields;
  if (!p.conditions)
    line_fields.emplace(
        a, kDistributionRecord,
        std::initializer_list<std::string_view>{"RTYPE", "RDSEQ", "RASEQ", "RJOB", "REXTRA", "RCNTRT", "RCNTRTI",
                                                "RAMT", "RRETAMT", "RRETA", "RTXRTA", "RACA", "RADA", "RCCA", "RCDA"});
  CARFCRecordFields& st = ActivityFields(kStatusRecord);
  CARFCInvoiceLines lines(a, ActivityFields(kDistributionRecord));
  double total = 0;
  bool read_error = false;
  // With date and sequence cleared, the key of customer and type stands before the customer's
  // invoices, so the read at or after it lands on the first of them.
  xio_clr_record(a, kStatusRecord);
  st.PutText("SCUST", entry.customer);
  st.PutNumber("STYPE", AR_STATUS_INVOICE);
  for (short read = xio_rd_ge(a, kStatusRecord, 0, 0); read != XIO_END && read != XIO_EMPTY;
       read = xio_rd_next(a, kStatusRecord, 0, 0)) {
    if (read != XIO_OK) {
      read_error = true;
      // At level 1 one failed read already rules out the whole customer, so reading on is
      // pointless. At level 2 the other invoices can still be charged on their own.
      if (s.level == 1 || read == XIO_NOT_OPEN) break;
      continue;
    }
    // Only invoices: payments on account and unapplied credits follow them in the key.
    if (!ar_fc_same_text(st.Text("SCUST"), entry.customer) || st.Short("STYPE") != AR_STATUS_INVOICE) break;
    const double balance = st.Number("SBALAMT");
    if (st.Short("SSTAT") != AR_ITEM_UNPAID || !(balance > 0)) continue;
    // An early test that saves reading lines; the chargeable sum is tested again below. With a
    // minimum of 1000, a balance of 800 stops here, while a balance of 1500 with only 900
    // chargeable is read and then left out.
    if (s.level == 2 && balance < s.minimum_balance) continue;
    if (!IsPastDue(s.age_basis == 1 ? st.Date("SDATE") : st.Date("SDUEDAT"))) continue;
    bool error = false;
    if (manager_.IsExempt(key_values(st, ar_fc_status_fields()), true, &error) || error) continue;
    double chargeable = 0;
    auto invoice = ReadInvoice(lines, &chargeable);
    total += chargeable;
    if (s.level == 1 || !(s.minimum_balance > chargeable)) entry.invoices.push_back(std::move(invoice));
  }
  if (read_error) {
    manager_.Problems().AddWarning(10707, entry.customer);
    // Per customer a charge is made on all of its invoices or on none.
    if (s.level == 1) entry.invoices.clear();
  }
  // With a minimum of 5000, chargeable sums of 3000 and 1500 give 4500 and no invoice is charged;
  // 3000 and 2000 reach 5000 and are. The invoices stay in the entry but are marked not valid,
  // which GenerateByCustomer skips.
  if (s.level == 1 && total < s.minimum_balance)
    for (auto& invoice : entry.invoices) invoice->valid = false;
}

std::unique_ptr<CARFCInvoice> CARFCGenerationContext::ReadInvoice(CARFCInvoiceLines& lines, double* chargeable) {
  const CARFCGenerationParameters& p = manager_.Parameters();
  CARFCRecordFields& st = ActivityFields(kStatusRecord);
  auto invoice = std::make_unique<CARFCInvoice>();
  invoice->customer = st.Text("SCUST");
  invoice->status_type = st.Short("STYPE");
  invoice->status_date = st.Date("SDATE");
  invoice->status_sequence = st.Short("SSEQ");
  invoice->status = st.Short("SSTAT");
  invoice->invoice = st.Text("SINV");
  invoice->draw = st.Text("SDRAW");
  invoice->contract = st.Text("SCNTRT");
  invoice->item = st.Text("SCNTRTI");
  invoice->job = st.Text("SCJOB");
  invoice->extra = st.Text("SCEXTRA");
  invoice->cost_code = st.Text("SCPHASE");
  invoice->due_date = st.Date("SDUEDAT");
  invoice->invoice_amount = st.Number("SINVAMT");
  invoice->finance_charge = st.Number("SFCAMT");
  invoice->balance = st.Number("SBALAMT");
  invoice->finance_charge_balance = st.Number("SBALFC");
  invoice->last_activity = st.Short("SACTSEQ");
  invoice->next_distribution = st.Short("SNDID");
  invoice->conditions = p.conditions;
  invoice->activity_file = p.activity_file;
  // Has to come last: the reader finds the lines by the customer, type, date and sequence copied
  // above, and the filter uses the conditions and file number just set.
  invoice->ReadDistributions(*this, lines, chargeable);
  return invoice;
}

// The returned reference holds only until the next call with other keys. Keys are compared exactly
// here, so texts that differ only in case merely cost another lookup.
const CARFCLineSetup& CARFCGenerationContext::LineSetup(const CARFCDistribution& line) {
  const auto same = [](const std::vector<std::string>& keys, const CARFCDistribution& l) {
    // The size test tells an answer never filled, which has no keys, from one for a line whose
    // five keys are all empty.
    return keys.size() == 5 && keys[0] == l.customer && keys[1] == l.job && keys[2] == l.extra &&
           keys[3] == l.contract && keys[4] == l.item;
  };
  if (same(line_setup_.keys, line)) return line_setup_;
  const CARFCKeyValues keys{{AR_FC_KEY_CUSTOMER, line.customer},
                            {AR_FC_KEY_JOB, line.job},
                            {AR_FC_KEY_EXTRA, line.extra},
                            {AR_FC_KEY_CONTRACT, line.contract},
                            {AR_FC_KEY_ITEM, line.item}};
  // Starts from a blank answer so that no exemption, error or setup of the previous line carries
  // over.
  line_setup_ = CARFCLineSetup{};
  line_setup_.exempt = manager_.IsExempt(keys, false, &line_setup_.error);
  if (!line_setup_.exempt && !line_setup_.error) line_setup_.setup = manager_.FindFinanceChargeInfo(keys);
  line_setup_.keys = {line.customer, line.job, line.extra, line.contract, line.item};
  return line_setup_;
}

bool CARFCGenerationContext::IsPastDue(const x_date_type& age_date) {
  const CARFCSettings& s = Settings();
  // A period number outside 1 to 4 counts as a period of 0 instead of reading outside the array.
  const short n = s.past_due_period >= 1 && s.past_due_period <= 4 ? s.periods[s.past_due_period - 1] : short{0};
  const x_date_type& date = manager_.Parameters().generation_date;
  // By days, a period of 31 is reached with 30 days between the dates.
  if (s.age_method == 1) return xd_days_between(age_date, date) >= n - 1;
  // By months the day does not count: with a period of 1, an invoice aged from 31 January is past
  // due on 1 February. December to January gives 12 + (1 - 12) = 1, so the turn of the year needs
  // no special case.
  return (date.year - age_date.year) * 12 + (date.month - age_date.month) >= n;
}

// Types not named here are not charged; tax and finance-charge amounts depend on the settings.
bool CARFCGenerationContext::IsChargeableType(short amount_type) {
  const CARFCSettings& s = Settings();
  if ((amount_type >= 1 && amount_type <= 8) || amount_type == AR_AMOUNT_CREDIT ||
      amount_type == AR_AMOUNT_RETAINAGE_BILLED)
    return true;
  if (amount_type == AR_AMOUNT_TAX || amount_type == AR_AMOUNT_TAX_RETAINAGE_BILLED) return s.charge_tax;
  if (amount_type == AR_AMOUNT_FINANCE_CHARGE) return s.charge_finance_charges;
  return false;
}

// ---- computation -----------------------------------------------------------------------------

void CARFCGenerationContext::ComputeGroupCharges(const std::vector<CARFCDistribution*>& lines) const {
  // The first loop totals each group and notes every line's group in group_of, at the line's own
  // index; the second spreads the charges. Two loops are needed because a line's share of the flat
  // amount depends on the finished group total.
  std::vector<CARFCChargeGroup> groups;
  std::vector<size_t> group_of;
  for (CARFCDistribution* line : lines) {
    CARFCChargeGroup key;
    key.customer = line->customer;
    key.level = line->setup ? line->setup->level : AR_FC_NO_LEVEL;
    key.keys = group_keys(*line, key.level);
    const double rate = line->setup ? line->setup->rate : 0;
    size_t g = 0;
    while (g < groups.size() && !groups[g].Matches(key)) ++g;
    if (g == groups.size()) {
      key.total = line->Base();
      // The flat amount is taken once, from the group's first line, however many lines follow.
      key.flat_remainder = line->setup ? line->setup->flat : 0;
      key.count = 1;
      groups.push_back(std::move(key));
    } else {
      groups[g].total += line->Base();
      ++groups[g].count;
    }
    // Worked out anew on the running total with each line, so the value left after the last one is
    // the percentage of the whole group.
    groups[g].percentage_remainder = zc_round(rate * groups[g].total);
    group_of.push_back(g);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    CARFCDistribution& line = *lines[i];
    CARFCChargeGroup& group = groups[group_of[i]];
    const double rate = line.setup ? line.setup->rate : 0;
    const double flat = line.setup ? line.setup->flat : 0;
    // Guards the division. A group whose bases cancel out, such as 500 and -500, is charged
    // nothing, not even its flat amount.
    if (group.total != 0) {
      line.flat_charge = zc_round(flat * line.Base() / group.total);
      line.percentage_charge = zc_round(rate * line.Base());
      group.flat_remainder -= line.flat_charge;
      group.percentage_remainder -= line.percentage_charge;
      // The count has fallen to 1 at the group's last line, which takes what rounding left. Three
      // bases of 1030 at 0.015 give 15 each, but 46 on the total of 3090, so the last line gets
      // 16. A flat 500 over the same lines gives 167, 167 and 166.
      if (group.count == 1) {
        line.flat_charge += group.flat_remainder;
        line.percentage_charge += group.percentage_remainder;
      }
    } else {
      line.flat_charge = line.percentage_charge = 0;
    }
    --group.count;
  }
}

// Without a builder every account has the same empty prefix, so all charges of one FormLines call
// end up on one line.
std::string CARFCGenerationContext::PrefixOf(const std::string& account) {
  glAccountBuilder* builder = AccountBuilder();
  if (!builder) return "";
  std::string text = account.substr(0, 80);
  xk_unformat_field(XK_GL_ACCOUNT, XK_WHOLE, &text);
  char first[GL_TEXT_LEN] = {}, second[GL_TEXT_LEN] = {}, third[GL_TEXT_LEN] = {}, prefix[GL_TEXT_LEN] = {};
  builder->FirstPrefixSection(text.c_str(), first);
  builder->SecondPrefixSection(text.c_str(), second);
  builder->ThirdPrefixSection(text.c_str(), third);
  builder->JoinPrefix(first, second, third, prefix);
  return prefix;
}

// Puts the source line's prefix on the revenue and receivable accounts of the settings, so a
// charge is posted under the prefix it came from. Without a builder the accounts stay empty.
void CARFCGenerationContext::SetLineAccounts(CARFCDistribution& line, const std::string& prefix) {
  glAccountBuilder* builder = AccountBuilder();
  if (!builder) return;
  const CARFCSettings& s = Settings();
  const short gl_file = manager_.Parameters().gl_master_file;
  const std::string revenue = ar_compose_account(builder, gl_file, prefix, true, s.revenue_account);
  const std::string receivable = ar_compose_account(builder, gl_file, prefix, true, s.receivable_account);
  if (s.accounting_method != 2) {
    line.accrual_credit = revenue;
    line.accrual_debit = receivable;
  }
  if (s.accounting_method != 1) {
    line.cash_credit = revenue;
    line.cash_debit = receivable;
  }
}

// Works on the finance-charge lines made, not on the source lines. Being const it cannot load the
// settings: unless Settings() was called before, the minimum counts as 0. Generate makes that call
// at its start.
void CARFCGenerationContext::ApplyMinimumCharge(CARFCInvoice& invoice, double total) const {
  const double minimum = settings_ ? settings_->minimum_charge : 0;
  if (!(minimum > total)) {
    // Replaces any finance charge copied from the source invoice with the amount of this run.
    invoice.finance_charge = total;
    return;
  }
  invoice.finance_charge = minimum;
  double given = 0;
  for (size_t i = 0; i < invoice.lines.size(); ++i) {
    CARFCDistribution& line = *invoice.lines[i];
    if (i + 1 == invoice.lines.size()) {
      // The last line takes the remainder so that the lines add up exactly to the minimum. With a
      // minimum of 1000 and lines of 100 and 200, the first becomes 333 and the last 667.
      line.amount = minimum - given;
    } else {
      line.amount = total == 0 ? 0 : zc_round(line.amount * minimum / total);
      given += line.amount;
    }
  }
}

x_date_type CARFCGenerationContext::DueDate(const CARFCCustomerEntry& entry) const {
  x_date_type due = manager_.Parameters().generation_date;
  xd_offset_date(&due, 0, static_cast<int>(entry.days_due));
  return due;
}

// Keeps an account for each distribution sequence from its line with activity sequence 1. Other
// lines of that distribution add no entry, but FormLines finds the same account for them, as the
// key leaves the activity sequence out.
void CARFCGenerationContext::RememberAccounts(const CARFCInvoice& invoice, SourceAccounts* accounts) {
  const short method = Settings().accounting_method;
  for (const auto& line : invoice.lines) {
    if (line->activity_sequence != 1) continue;
    std::string account;
    if (line->amount_type == AR_AMOUNT_RETAINAGE_BILLED) account = line->retainage_account;
    else if (line->amount_type == AR_AMOUNT_TAX_RETAINAGE_BILLED) account = line->tax_retainage_account;
    // Also the fallback for a retainage line whose own account is empty. Methods 1 and 3 both use
    // the accrual side.
    if (account.empty()) account = method == 2 ? line->cash_credit : line->accrual_credit;
    (*accounts)[{invoice.invoice, line->distribution_sequence}] = account;
  }
}

double CARFCGenerationContext::FormLines(const std::vector<CARFCDistribution*>& sources, const std::string& customer,
                                         short first_sequence, const SourceAccounts& accounts,
                                         std::vector<std::unique_ptr<CARFCDistribution>>* formed) {
  const CARFCSettings& s = Settings();
  // Runs parallel to *formed: the prefix at an index belongs to the line at that index. The caller
  // must therefore pass an empty vector.
  std::vector<std::string> prefixes;
  double total = 0;
  for (const CARFCDistribution* source : sources) {
    // Depends on ComputeGroupCharges having run on these sources.
    const double charge = zc_round(source->Charge());
    // Skipped before the prefix search, so a source without a charge makes no empty line.
    if (charge == 0) continue;
    const auto account = accounts.find({source->invoice, source->distribution_sequence});
    const std::string prefix = PrefixOf(account == accounts.end() ? std::string() : account->second);
    size_t at = 0;
    while (at < prefixes.size() && prefixes[at] != prefix) ++at;
    if (at < prefixes.size()) {
      (*formed)[at]->amount += charge;
    } else {
      auto line = std::make_unique<CARFCDistribution>();
      line->customer = customer;
      // The size is taken before the line is added: starting from 8, the first line made gets 8
      // and the second 9.
      line->distribution_sequence = static_cast<short>(first_sequence + formed->size());
      line->amount_type = AR_AMOUNT_FINANCE_CHARGE;
      SetLineAccounts(*line, prefix);
      line->tax_group = s.tax_group;
      line->journal = s.journal;
      line->amount = charge;
      prefixes.push_back(prefix);
      formed->push_back(std::move(line));
    }
    total += charge;
  }
  return total;
}

void CARFCGenerationContext::Generate(const Charged& charged) {
  // Also loads the settings before the charges are computed.
  const bool by_invoice = Settings().level == 2;
  for (CARFCCustomerEntry& entry : customers_) {
    SelectInvoices(entry);
    CARFCInvoiceList charges = by_invoice ? GenerateByInvoice(entry) : GenerateByCustomer(entry);
    // Frees the customer's remaining invoices and lines before the next customer is read. What the
    // result needs has been copied or moved into it by now.
    entry.invoices.clear();
    if (!charges.invoices.empty()) charged(entry, charges);
  }
}

CARFCInvoiceList CARFCGenerationContext::GenerateByInvoice(const CARFCCustomerEntry& entry) {
  CARFCInvoiceList result;
  for (const auto& invoice : entry.invoices) {
    if (!invoice->valid) continue;
    auto copy = invoice->CopyWithoutLines();
    SourceAccounts accounts;
    RememberAccounts(*invoice, &accounts);
    const auto sources = raw_lines(*invoice);
    ComputeGroupCharges(sources);
    std::vector<std::unique_ptr<CARFCDistribution>> formed;
    const double total =
        FormLines(sources, invoice->customer, static_cast<short>(invoice->next_distribution + 1), accounts, &formed);
    // A zero or negative total makes no charge, and the minimum charge does not lift it, since
    // this test comes first.
    if (!(total > 0)) continue;
    for (auto& line : formed) line->invoice = invoice->invoice;
    copy->lines = std::move(formed);
    ApplyMinimumCharge(*copy, total);
    result.invoices.push_back(std::move(copy));
  }
  return result;
}

CARFCInvoiceList CARFCGenerationContext::GenerateByCustomer(CARFCCustomerEntry& entry) {
  CARFCInvoiceList result;
  std::vector<CARFCDistribution*> sources;
  // Points at the entry's own pointers so that the invoices can be moved out later. Until then the
  // entry's vector must not grow or shrink.
  std::vector<std::unique_ptr<CARFCInvoice>*> charged;
  SourceAccounts accounts;
  for (auto& invoice : entry.invoices) {
    if (!invoice->valid) continue;
    RememberAccounts(*invoice, &accounts);
    // Lines of all valid invoices are computed together, so a group can span invoices and its flat
    // amount is charged once for the customer.
    for (const auto& line : invoice->lines) sources.push_back(line.get());
    charged.push_back(&invoice);
  }
  ComputeGroupCharges(sources);
  std::vector<std::unique_ptr<CARFCDistribution>> formed;
  const double total = FormLines(sources, entry.customer, 1, accounts, &formed);
  // Leaves before anything is moved, so the invoices are still in the entry.
  if (!(total > 0)) return result;
  auto charge = std::make_unique<CARFCInvoice>();
  charge->customer = entry.customer;
  charge->status_type = AR_STATUS_INVOICE;
  charge->status_date = manager_.Parameters().generation_date;
  charge->due_date = DueDate(entry);
  charge->lines = std::move(formed);
  ApplyMinimumCharge(*charge, total);
  // Must follow ApplyMinimumCharge, so that the amount and both balances of the new invoice
  // include a raised minimum.
  charge->invoice_amount = charge->balance = charge->finance_charge_balance = charge->finance_charge;
  result.invoices.push_back(std::move(charge));
  // The invoices charged leave the selection for the list, their lines (the charge was made of
  // them) with them.
  for (std::unique_ptr<CARFCInvoice>* invoice : charged) result.invoices.push_back(std::move(*invoice));
  // Removes the null pointers left by the moves; invoices not charged stay in the entry.
  std::erase(entry.invoices, nullptr);
  return result;
}
