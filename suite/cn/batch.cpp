// The posting batch: the receivables entries of posted batches, recorded against their
// contracts and items (billed to date, retainage held, prepayments) and kept in the
// transactions file until the posting confirms their batches.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/fatal.h"
#include "platform/io/qvio.h"
#include "suite/cn/internal.h"

namespace cn {

namespace {

enum : short { kReceived = 1, kConfirmed = 2 };

template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

bool whole_cents(double amount) { return std::isfinite(amount) && amount == std::floor(amount) && std::fabs(amount) < 1e15; }

// Adds an entry's amounts to the record in the buffer (a contract or an item) and rewrites it.
short add_amounts(short file, short record_type, const char* billed, const char* retainage, const char* prepayment,
                  const arCnEntry& entry) {
  short status = put_number(file, record_type, billed, get_number(file, record_type, billed) + entry.billed);
  if (status == XIO_OK)
    status = put_number(file, record_type, retainage, get_number(file, record_type, retainage) + entry.retainage);
  if (status == XIO_OK)
    status = put_number(file, record_type, prepayment, get_number(file, record_type, prepayment) + entry.prepayment);
  if (status != XIO_OK) {
    xio_unlock_record(file, record_type);
    return status;
  }
  return xio_rep_record(file, record_type);
}

class Batch final : public qvComObject<IcnBatch> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    return qv_query_interface<IcnBatch>(this, iid, IID_IcnBatch, object);
  }

  HRESULT Begin(short task, short keys_wanted, short create_entries, short) override {
    if (contracts_) return E_UNEXPECTED;
    auto contracts = std::make_unique<OpenFile>("CNC");
    auto transactions = std::make_unique<OpenFile>("CNT");
    if (!code_active("CNC") || !code_active("CNT") || contracts->status() != XIO_OK ||
        transactions->status() != XIO_OK)
      return CN_E_NOT_AVAILABLE;
    contracts_ = std::move(contracts);
    transactions_ = std::move(transactions);
    task_ = task;
    keys_wanted_ = keys_wanted != 0;
    create_entries_ = create_entries != 0;
    return S_OK;
  }

  HRESULT End() override {
    contracts_.reset();
    transactions_.reset();
    return S_OK;
  }

  HRESULT PostEntries(const arCnEntry* entries, int count) override {
    if (!contracts_) return E_UNEXPECTED;
    if (count < 0 || (count > 0 && !entries)) return E_INVALIDARG;
    if (!create_entries_ || count == 0) return S_OK;
    qvioTransaction transaction;
    if (transaction.Status() != XIO_OK) return E_FAIL;
    for (int i = 0; i < count; ++i)
      if (const HRESULT result = post(entries[i]); result != S_OK) return result;
    return transaction.Commit() == XIO_OK ? S_OK : E_FAIL;
  }

  HRESULT SendKeys(const CContractBatchKeyList& keys, const cnReportRequest* report) override {
    if (!contracts_) return E_UNEXPECTED;
    qvioTransaction transaction;
    const short transactions = transactions_->file();
    if (transaction.Status() != XIO_OK) return E_FAIL;
    for (const CContractBatchKey& key : keys) {
      int confirmed = 0;
      xio_clr_record(transactions, kEntry);
      put_text(transactions, kEntry, "NAPPL", key.application);
      put_text(transactions, kEntry, "NBATCH", key.batch_id);
      for (short read = xio_rd_ge(transactions, kEntry, 0, 1); read == XIO_OK;
           read = xio_rd_next(transactions, kEntry, 0, 1)) {
        if (get_text(transactions, kEntry, "NAPPL") != key.application ||
            get_text(transactions, kEntry, "NBATCH") != key.batch_id) {
          xio_unlock_record(transactions, kEntry);
          break;
        }
        put_number(transactions, kEntry, "NSTAT", kConfirmed);
        if (xio_rep_record(transactions, kEntry) != XIO_OK) return E_FAIL;
        ++confirmed;
      }
      if (report && report->report == 1)
        x_log("CN", "batch " + key.application + " " + key.batch_id + ": " + std::to_string(confirmed) +
                        " contract entries confirmed (print job " + std::to_string(report->print_job) + ")");
    }
    return transaction.Commit() == XIO_OK ? S_OK : E_FAIL;
  }

 private:
  HRESULT post(const arCnEntry& entry) {
    const short contracts = contracts_->file();
    if (!whole_cents(entry.billed) || !whole_cents(entry.retainage) || !whole_cents(entry.prepayment))
      return E_INVALIDARG;
    const std::string contract = text_of(entry.contract), item = text_of(entry.item);
    short status = read_contract(contracts, contract, 1);
    if (status == XIO_NO_RECORD) return CN_E_NOT_AVAILABLE;
    if (status == XIO_OK) status = add_amounts(contracts, kContract, "CCBILLD", "CCRETHD", "CCPPAMT", entry);
    if (status == XIO_OK && !item.empty()) {
      status = read_item(contracts, contract, item, 1);
      if (status == XIO_NO_RECORD) return CN_E_NOT_AVAILABLE;
      if (status == XIO_OK) status = add_amounts(contracts, kItem, "IIBILLD", "IIRETHD", "IIPPAMT", entry);
    }
    if (status == XIO_OK) status = write_entry(entry);
    if (status != XIO_OK) {
      x_log("CN", "an entry of batch " + text_of(entry.batch_id) + " was not recorded: " + xio_io_error(0, status));
      return E_FAIL;
    }
    return S_OK;
  }

  // The entry as the next line of its batch in the transactions file.
  short write_entry(const arCnEntry& entry) {
    const short transactions = transactions_->file();
    const std::string application = text_of(entry.application), batch = text_of(entry.batch_id);
    double line = 0;
    xio_clr_record(transactions, kEntry);
    put_text(transactions, kEntry, "NAPPL", application);
    put_text(transactions, kEntry, "NBATCH", batch);
    put_number(transactions, kEntry, "NSOURCE", entry.source);
    for (short read = xio_rd_ge(transactions, kEntry, 0, 0); read == XIO_OK;
         read = xio_rd_next(transactions, kEntry, 0, 0)) {
      if (get_text(transactions, kEntry, "NAPPL") != application || get_text(transactions, kEntry, "NBATCH") != batch ||
          get_number(transactions, kEntry, "NSOURCE") != entry.source)
        break;
      line = get_number(transactions, kEntry, "NLINE");
    }
    xio_init_record(transactions, kEntry);
    short status = XIO_OK;
    for (const auto& [name, text] : {std::pair{"NAPPL", application}, {"NBATCH", batch}, {"NCNTRT", text_of(entry.contract)},
                                     {"NITEM", text_of(entry.item)}, {"NCUST", text_of(entry.customer)},
                                     {"NDOC", text_of(entry.document)}})
      if (status == XIO_OK) status = put_text(transactions, kEntry, name, text);
    for (const auto& [name, number] : {std::pair{"NSOURCE", double(entry.source)}, {"NLINE", line + 1}, {"NBILLD", entry.billed},
                                       {"NRETHD", entry.retainage}, {"NPPAMT", entry.prepayment},
                                       {"NSTAT", double(keys_wanted_ ? kReceived : kConfirmed)}, {"NTASK", double(task_)}})
      if (status == XIO_OK) status = put_number(transactions, kEntry, name, number);
    if (status == XIO_OK) status = put_date(transactions, kEntry, "NDATE", entry.date);
    return status == XIO_OK ? xio_wr_record(transactions, kEntry) : status;
  }

  std::unique_ptr<OpenFile> contracts_, transactions_;  // while begun
  short task_ = 0;
  bool keys_wanted_ = false;
  bool create_entries_ = false;
};

}  // namespace

IcnBatch* new_batch() { return new Batch; }

}  // namespace cn
