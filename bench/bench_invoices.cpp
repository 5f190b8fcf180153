// Entering invoices of five distribution lines through the invoice grid headless, as a macro
// drives it (invoice_grid_company.h: the grid over batch INV2 of a small company, the
// distribution grid's lines added as it adds them), and posting the batch after.
// BM_EnterInvoices: 1,000 invoices; the time of each row commit (the commit template and
// AR_UPDATE_ARA_INFORMATION, in a data-file transaction of its own) against plain SQLite
// inserting the same rows in as many transactions, in one run. Reported: both rates and their
// ratio (plain time / row-commit time; 1 is as fast as plain SQLite).
// BM_RowCommitAmongStored: the row commit with many invoices stored already (seeded from the
// records of one in a single transaction, each copy with an invoice id, customer and batch of its
// own): milliseconds per row commit, the worst one too.
// AR_BENCH_STORED in the environment sets the count (100,000 when unset; 1,000,000 for the
// requirement of 20 ms per row commit).
// BM_PostBatch: posting the 1,000 invoices' batch through the AR common library (AR_INIT_POST,
// AR_POST, AR_TERM_POST; no general ledger), against plain SQLite writing the posted invoices'
// rows in one transaction.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/binding.h"
#include "bench/plain_sqlite.h"
#include "platform/base/memory.h"
#include "platform/grid/grid.h"
#include "platform/ui/model.h"
#include "tests/invoices/grid/invoice_grid_company.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::put_text;

constexpr int kInvoices = 1000;
constexpr int kLines = 5;
// The columns of the grid the company opens.
constexpr short kCustomerColumn = 1, kInvoiceColumn = 2, kAmountColumn = 4;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The invoice grid's company as its tests set it up, outside a test.
class Entry : public invoicegridtest::InvoiceGridCompany {
 public:
  Entry() {
    SetUp();
    if (!HasFailure()) Open();
    if (HasFailure()) throw std::runtime_error("the company was not set up");
  }
  ~Entry() override { TearDown(); }
  void TestBody() override {}

  sqlite3* handle() { return db::Company::database().handle(); }

  // One invoice of 1,000.00 (100.00 retainage) for ACME on the new row, typed with its keys,
  // with the invoice id given or the generator's; its five lines added; answers the seconds of
  // the row commit (the Save button back from the distributions).
  double EnterInvoice(const std::string& id = {}) {
    Type(kCustomerColumn, "ACME");
    if (id.empty()) Play("key Tab\n");
    else Type(kInvoiceColumn, id);
    Play("key Tab\n");
    Type(kAmountColumn, "1000.00");
    Play("key Tab\n");
    Press(C3_BUTTON_SAVE);
    if (grid_->DistributionsRequested() != IG_DISTRIBUTIONS_REQUESTED) throw std::runtime_error("no distributions asked for");
    grid_->ClearDistributionsRequested();
    for (int l = 0; l < kLines; ++l) Distribute(100000 / kLines, 10000 / kLines);
    // The retainage account the distribution grid gives a line with retainage (the company has
    // no account of its own for it).
    for (arTransactionNode* line = ar_first_line(context_->current->lines); line; line = line->next)
      put_text(line->RRETA, "1200-00");
    grid_->ReturnFromDistributions(false);
    const long line = context_->next_entry_line;
    const auto start = Clock::now();
    Press(C3_BUTTON_SAVE);
    const double seconds = seconds_since(start);
    if (context_->next_entry_line != line + 1) throw std::runtime_error("the row was not stored: line " + std::to_string(line) + " message " + std::to_string(LastMessageId()));
    return seconds;
  }

  // Posts batch INV2 as a posting task does, the entry having let the batch go; answers the
  // seconds taken.
  double PostBatch() {
    context_->batch->Release();
    const auto start = Clock::now();
    if (AR_INIT_POST(context_) != 1) throw std::runtime_error("AR_INIT_POST refused: " + LastMessageText());
    auto* entry = static_cast<arBatchListEntry*>(x_alloc(sizeof(arBatchListEntry)));
    put_text(entry->application, "AR");
    put_text(entry->batch_id, "INV2");
    entry->source = AR_SOURCE_INVOICES;
    context_->batch_list = entry;
    const short posted = AR_POST(context_, nullptr, nullptr, nullptr, nullptr);
    AR_TERM_POST(context_);
    const double seconds = seconds_since(start);
    if (posted != 1) throw std::runtime_error("AR_POST failed: " + LastMessageText());
    return seconds;
  }

 private:
  static std::string LastMessageText() {
    const ui::Message* m = ui::LastMessage();
    return m ? m->text : "no message";
  }

  // The user clicks into a column of the current row, types the text and leaves the column.
  void Type(short column, const std::string& text) {
    using Kind = ui::InputEvent::Kind;
    const short grid = grid_->GridHandle(), window = xg_column_window(grid, column), field = xg_field_num(grid, 0, column);
    Do({{Kind::Focus, window, field, 0, {}}, {Kind::Type, window, field, 0, text}, {Kind::Key, 0, 0, XW_KEY_TAB, {}}});
  }

  // Actions of the user in a foreground run; one the model refuses ends the benchmark.
  class Actions : public ui::InputSource {
   public:
    explicit Actions(std::deque<ui::InputEvent> events) : events_(std::move(events)) {}
    std::optional<ui::InputEvent> Next() override {
      if (events_.empty()) return std::nullopt;
      ui::InputEvent next = std::move(events_.front());
      events_.pop_front();
      return next;
    }
    void Refused(const ui::InputEvent&, const std::string& reason) override { refused = reason; }
    std::string refused;

   private:
    std::deque<ui::InputEvent> events_;
  };
  void Do(std::deque<ui::InputEvent> events) {
    Actions actions(std::move(events));
    ui::SetBackground(false);
    ui::SetInput(&actions);
    ui::Run();
    ui::SetInput(nullptr);
    ui::SetBackground(true);
    if (!actions.refused.empty()) throw std::runtime_error(actions.refused);
  }
};

// The time of the invoices' library side (seconds) against plain SQLite writing their rows.
void ReportAgainstPlain(benchmark::State& state, const char* per_invoice, double seconds,
                        std::pair<double, long> plain) {
  state.SetIterationTime(seconds);
  state.counters["invoices"] = kInvoices;
  state.counters["rows"] = static_cast<double>(plain.second);
  state.counters[per_invoice] = seconds * 1000 / kInvoices;
  state.counters["plain_ms_per_invoice"] = plain.first * 1000 / kInvoices;
  state.counters["ratio"] = plain.first / seconds;
}

void BM_EnterInvoices(benchmark::State& state) {
  for (auto _ : state) {
    try {
      Entry entry;
      const benchplain::Marks before = benchplain::marks(entry.handle());
      double commits = 0;
      for (int i = 0; i < kInvoices; ++i) commits += entry.EnterInvoice();
      ReportAgainstPlain(state, "ms_per_row_commit", commits, benchplain::insert_plainly(entry.handle(), kInvoices, before));
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}

void BM_RowCommitAmongStored(benchmark::State& state) {
  constexpr int kTimed = 200;
  const long stored = state.range(0);
  for (auto _ : state) {
    try {
      Entry entry;
      const benchplain::Marks before = benchplain::marks(entry.handle());
      entry.EnterInvoice("TEMPLATE");
      benchplain::seed_copies(entry.handle(), before, stored, {{"TEMPLATE", "S"}, {"ACME", "K"}, {"INV2", "B"}});
      double total = 0, worst = 0;
      for (int i = 0; i < kTimed; ++i) {
        const double seconds = entry.EnterInvoice();
        total += seconds;
        worst = std::max(worst, seconds);
      }
      state.SetIterationTime(total);
      state.counters["stored"] = static_cast<double>(stored);
      state.counters["ms_per_row_commit"] = total * 1000 / kTimed;
      state.counters["ms_worst_row_commit"] = worst * 1000;
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}

void BM_PostBatch(benchmark::State& state) {
  for (auto _ : state) {
    try {
      Entry entry;
      const benchplain::Marks before = benchplain::marks(entry.handle());
      for (int i = 0; i < kInvoices; ++i) entry.EnterInvoice();
      const double posting = entry.PostBatch();
      ReportAgainstPlain(state, "ms_per_invoice_posted", posting, benchplain::insert_plainly(entry.handle(), 1, before));
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}

// The invoices stored before: AR_BENCH_STORED, else 100,000.
void StoredCount(benchmark::internal::Benchmark* b) {
  const char* count = std::getenv("AR_BENCH_STORED");
  b->Arg(count && *count ? std::atol(count) : 100000);
}

}  // namespace

BENCHMARK(BM_EnterInvoices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RowCommitAmongStored)->Apply(StoredCount)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PostBatch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
