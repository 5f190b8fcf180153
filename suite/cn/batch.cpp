// The posting batch: the receivables entries of posted batches, recorded against their
// contracts and items (billed to date, retainage held, prepayments) and kept in the
// transactions file until the posting confirms their batches.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/fatal.h"
#include "platform/base/money.h"
#include "suite/cn/internal.h"

namespace cn {

namespace {

enum : short { kReceived = 1, kConfirmed = 2 };

template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Adds an entry's amounts to the record read with its lock (a contract or an item) and rewrites it.
void add_amounts(sib::Record& record, const char* billed, const char* retainage, const char* prepayment,
                 const arCnEntry& entry) {
  record.put(billed, record.number(billed) + entry.billed);
  record.put(retainage, record.number(retainage) + entry.retainage);
  record.put(prepayment, record.number(prepayment) + entry.prepayment);
  record.replace();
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
    for (int i = 0; i < count; ++i)
      if (!zc_whole_cents(entries[i].billed) || !zc_whole_cents(entries[i].retainage) || !zc_whole_cents(entries[i].prepayment))
        return E_INVALIDARG;
    const short status = sib::all_or_nothing([&]() -> short {
      for (int i = 0; i < count; ++i)
        if (const short posted = post(entries[i]); posted != XIO_OK) return posted;
      return XIO_OK;
    });
    return answer("PostEntries", status);
  }

  // What was confirmed goes to the log once every batch is: the module's own report has nothing
  // for the user of the journal the request names.
  HRESULT SendKeys(const CContractBatchKeyList& keys, const cnReportRequest* /*report*/) override {
    if (!contracts_) return E_UNEXPECTED;
    std::vector<std::string> lines;
    const short status = sib::all_or_nothing([&]() -> short {
      lines.clear();
      sib::Record entry(transactions_->file(), kEntry);
      for (const CContractBatchKey& key : keys) {
        int confirmed = 0;
        entry.clear();
        entry.put("NAPPL", key.application);
        entry.put("NBATCH", key.batch_id);
        for (short read = xio_rd_ge(entry.file(), kEntry, 0, 1); read == XIO_OK;
             read = xio_rd_next(entry.file(), kEntry, 0, 1)) {
          if (entry.text("NAPPL") != key.application || entry.text("NBATCH") != key.batch_id) {
            xio_unlock_record(entry.file(), kEntry);
            break;
          }
          entry.put("NSTAT", kConfirmed);
          entry.replace();
          ++confirmed;
        }
        lines.push_back("Batch " + key.application + " " + key.batch_id + ": " + std::to_string(confirmed) +
                        " contract entries confirmed");
      }
      return XIO_OK;
    });
    if (status == XIO_OK)
      for (const std::string& line : lines) x_log("CN", line);
    return answer("SendKeys", status);
  }

 private:
  // The result of writes: a contract or item the module lacks is not available; a failure of
  // the engine is logged.
  static HRESULT answer(const char* operation, short status) {
    if (status == XIO_OK) return S_OK;
    if (status == XIO_NOT_FOUND) return CN_E_NOT_AVAILABLE;
    x_log("CN", std::string(operation) + ": " + xio_io_error(0, status));
    return E_FAIL;
  }

  // 0 recorded, 3 when the module lacks the contract or item; a failure of the engine throws.
  short post(const arCnEntry& entry) {
    const std::string contract_code = text_of(entry.contract), item_code = text_of(entry.item);
    sib::Record contract(contracts_->file(), kContract);
    short read = read_contract(contract, contract_code, 1);
    if (read == XIO_NO_RECORD) return XIO_NOT_FOUND;
    sib::check(read);
    add_amounts(contract, "CCBILLD", "CCRETHD", "CCPPAMT", entry);
    if (!item_code.empty()) {
      sib::Record item(contracts_->file(), kItem);
      read = read_item(item, contract_code, item_code, 1);
      if (read == XIO_NO_RECORD) return XIO_NOT_FOUND;
      sib::check(read);
      add_amounts(item, "IIBILLD", "IIRETHD", "IIPPAMT", entry);
    }
    write_entry(entry);
    return XIO_OK;
  }

  // The entry as the next line of its batch in the transactions file.
  void write_entry(const arCnEntry& entry) {
    const std::string application = text_of(entry.application), batch = text_of(entry.batch_id);
    sib::Record line(transactions_->file(), kEntry);
    double last = 0;
    line.clear();
    line.put("NAPPL", application);
    line.put("NBATCH", batch);
    line.put("NSOURCE", entry.source);
    for (short read = line.read_ge(); read == XIO_OK; read = line.read_next()) {
      if (line.text("NAPPL") != application || line.text("NBATCH") != batch || line.whole("NSOURCE") != entry.source)
        break;
      last = line.number("NLINE");
    }
    line.init();
    line.put("NAPPL", application);
    line.put("NBATCH", batch);
    line.put("NSOURCE", entry.source);
    line.put("NLINE", last + 1);
    line.put("NCNTRT", text_of(entry.contract));
    line.put("NITEM", text_of(entry.item));
    line.put("NCUST", text_of(entry.customer));
    line.put("NDOC", text_of(entry.document));
    line.put("NDATE", entry.date);
    line.put("NBILLD", entry.billed);
    line.put("NRETHD", entry.retainage);
    line.put("NPPAMT", entry.prepayment);
    line.put("NSTAT", keys_wanted_ ? kReceived : kConfirmed);
    line.put("NTASK", task_);
    line.write();
  }

  std::unique_ptr<OpenFile> contracts_, transactions_;  // while begun
  short task_ = 0;
  bool keys_wanted_ = false;
  bool create_entries_ = false;
};

}  // namespace

IcnBatch* new_batch() { return new Batch; }

}  // namespace cn
