// The grid manager moving through and editing a grid of 100,000 rows, as the user's keys reach it
// through the window model: the time each key takes, with the number of rows in the grid. The
// rows are read one at a time through the grid's callbacks, so the time per key does not grow
// with the rows.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "platform/ui/model.h"
#include "platform/ui/window.h"
#include "tests/support/test_grid.h"

namespace {

constexpr int kRows = 100000;
constexpr short kVisible = 20;

// One user action at a time into the model's loop.
class OneAction : public ui::InputSource {
 public:
  void Set(ui::InputEvent event) { next_ = std::move(event); }
  std::optional<ui::InputEvent> Next() override { return std::exchange(next_, std::nullopt); }
  void Refused(const ui::InputEvent&, const std::string& reason) override { refused = reason; }
  std::string refused;

 private:
  std::optional<ui::InputEvent> next_;
};

class Grid {
 public:
  Grid() {
    ui::Reset();
    grid_.emplace(kRows, kVisible);
    ui::Idle();
    ui::SetInput(&input_);
  }
  ~Grid() {
    ui::SetInput(nullptr);
    grid_.reset();
    ui::Reset();
  }
  void Do(ui::InputEvent event) {
    input_.Set(std::move(event));
    ui::Run();
  }
  void Key(short key) { Do({ui::InputEvent::Kind::Key, 0, 0, key, {}}); }
  testgrid::TestGrid& operator*() { return *grid_; }
  const std::string& Refused() const { return input_.refused; }

 private:
  std::optional<testgrid::TestGrid> grid_;
  OneAction input_;
};

// Moves from the last row towards the first with one key and back with the other, turning at
// either end; each iteration is one key.
void Move(benchmark::State& state, short toward_first, short toward_last) {
  Grid grid;
  short key = toward_first;
  for (auto _ : state) {
    grid.Key(key);
    const std::string code = (*grid).LoadedCode();
    if (code == "R1") key = toward_last;
    else if (code.empty()) key = toward_first;  // the entry line after the last row
  }
  state.counters["rows"] = static_cast<double>((*grid).rows.size());
  if (!grid.Refused().empty()) state.SkipWithError(grid.Refused().c_str());
}

void BM_GridLineKeys(benchmark::State& state) { Move(state, XW_KEY_UP, XW_KEY_DOWN); }
void BM_GridPageKeys(benchmark::State& state) { Move(state, XW_KEY_PAGE_UP, XW_KEY_PAGE_DOWN); }

// Each iteration types a new description into the row under the cursor and leaves it upward,
// which commits it: two actions per iteration.
void BM_GridEditAndCommit(benchmark::State& state) {
  Grid grid;
  grid.Key(XW_KEY_UP);
  grid.Key(XW_KEY_TAB);
  long n = 0;
  for (auto _ : state) {
    const short field = xw_active_field((*grid).window);
    grid.Do({ui::InputEvent::Kind::Type, 0, field, 0, "Edited " + std::to_string(++n)});
    grid.Key((*grid).LoadedCode() == "R1" ? XW_KEY_PAGE_DOWN : XW_KEY_UP);
  }
  state.counters["rows"] = static_cast<double>((*grid).rows.size());
  // Two actions an iteration: the time of one.
  state.counters["per_key"] =
      benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  if (!grid.Refused().empty()) state.SkipWithError(grid.Refused().c_str());
}

BENCHMARK(BM_GridLineKeys);
BENCHMARK(BM_GridPageKeys);
BENCHMARK(BM_GridEditAndCommit);

}  // namespace
