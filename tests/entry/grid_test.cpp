// The entry-grid engine on grids of the tests' own over the columns of a tax file: the row-commit
// template and its hooks, Cancel Line, the exit status of the buttons, and the write-back of a
// grid kept in memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "entry/grid.h"
#include "platform/framework/task.h"
#include "platform/io/io.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "tests/entry/vector_rows.h"
#include "tests/support/company.h"
#include "tests/support/faults.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr unsigned short kTask = 3102;
constexpr short kTax = 1, kCode = 1, kDescription = 2;

// A tax record's code and description.
struct Tax {
  std::string code, description;
  bool operator==(const Tax&) const = default;
};

x_value_def Alpha(const std::string& text) {
  x_value_def v{};
  x_set_alpha(v, text);
  return v;
}

// The columns of both test grids: code (the key) and description of a tax record.
template <class Base>
class TaxColumns : public Base {
 public:
  TaxColumns(short mode, short file) : Base(kTask, mode, 0, 0, "CTEST", "", "SGRID", 1, nullptr), file_(file) {}
  void SetUp() {
    this->DisplayPanels(0);
    this->cb_->button_window = this->cb_->grid_window;  // the test's grid holds its own buttons
    this->cb_->append_line = 1;
    this->cb_->grid_active = 1;
    ASSERT_EQ(this->AddFileColumn(file_, kTax, "TAX", 1, 0, 0, 0, nullptr, 0, 0, 0), kCode);
    ASSERT_EQ(this->AddFileColumn(file_, kTax, "TDESC", 2, 0, 0, 0, nullptr, 0, 0, 0), kDescription);
    this->DisplayGrid();
    this->FillGrid();
    this->SetActiveField();
    this->DrawButtons(this->cb_->grid_window);
  }
  short Window() const { return this->cb_->grid_window; }
  // What a line of the grid shows.
  Tax Line(short line) const {
    x_value_def code{}, description{};
    xw_get_field(Window(), xg_field_num(this->cb_->grid, line, kCode), &code);
    xw_get_field(Window(), xg_field_num(this->cb_->grid, line, kDescription), &description);
    return {code.alpha, description.alpha};
  }

 protected:
  short file_;
};

// File mode: the rows live in a vector read through a position, as a subclass reads records;
// every commit hook is recorded and any of them can refuse.
class LineGrid : public VectorRows<TaxColumns<c3Grid>> {
 public:
  explicit LineGrid(short file) : VectorRows(C3_FILE_MODE, file) {}

  std::vector<Tax> rows;
  std::vector<std::string> calls;
  std::string refuse;        // the hook that answers 0
  short entries = 1;         // HasEntries (1, 0)
  short second_entries = 1;  // HasEntries (0, 1)
  short confirm = 1;         // ConfirmFinish

  void SpecialLoadRow() override {
    const Tax& tax = rows.at(static_cast<size_t>(position_));
    PutRowField(kCode, Alpha(tax.code));
    PutRowField(kDescription, Alpha(tax.description));
  }
  void FillTranDef(double, double) override {
    Hook("fill");
    x_value_def code{}, description{};
    GetRowField(kCode, &code);
    GetRowField(kDescription, &description);
    work_ = {code.alpha, description.alpha};
  }
  short ValidateRow() override { return Hook("validate"); }
  short DeleteRow(short by_user) override {
    if (!Hook(by_user ? "delete" : "delete old")) return 0;
    if (!by_user) return 1;
    rows.erase(rows.begin() + position_);
    Removed();
    return 1;
  }
  short WriteRow() override {
    if (!Hook("write")) return 0;
    if (cb_->new_line) {
      rows.push_back(work_);
      position_ = RowCount() - 1;
    } else {
      rows.at(static_cast<size_t>(position_)) = work_;
    }
    return 1;
  }
  short HasEntries(short with_second, short) override { return with_second ? entries : second_entries; }
  short ConfirmFinish() override { return confirm; }

 protected:
  int RowCount() const override { return static_cast<int>(rows.size()); }

 private:
  short Hook(const std::string& name) {
    calls.push_back(name);
    return refuse != name;
  }
  Tax work_;
};

// Memory mode: the tax records in the row store, written back by ~OK.
class TaxTable : public TaxColumns<c3Grid> {
 public:
  explicit TaxTable(short file) : TaxColumns(C3_MEMORY_MODE, file) {}

  void BeforeFill() override {
    for (short s = xio_rd_first(file_, kTax, 0, 0); s == XIO_OK; s = xio_rd_next(file_, kTax, 0, 0)) {
      c3GridRow* row = AddStoredRow();
      for (short c : {kCode, kDescription})
        xio_get_field(file_, kTax, xio_num(file_, 2, kTax, Column(c)->bound_field),
                      &row->cells[static_cast<size_t>(c)]);
    }
  }
  // The rows of the store with their flags, and the removed rows, as text.
  std::string Image() const {
    std::string image;
    for (const c3GridRow* row = pages_.head; row; row = row->next)
      image += std::string(row->cells[kCode].alpha) + "/" + row->cells[kDescription].alpha + "/" +
               std::to_string(row->is_new) + std::to_string(row->changed) + ";";
    for (const c3GridRow* row = pages_.removed; row; row = row->next)
      image += std::string("-") + row->cells[kCode].alpha;
    return image;
  }
};

class EntryGrid : public testsupport::CompanyTest {
 protected:
  void SetUp() override {
    ui::AddScreenFolder(ENTRY_TEST_SCREENS);
    OpenCompany();
    xio_open_def def;
    ASSERT_EQ(xio_init_open_def(&def, (folder_ / "TAX.TST").string(), XIO_UPDATE, 1, "tx_master"), 0);
    ASSERT_EQ(xio_open_file(&def), 0);
    file_ = def.file;
    task_ = new qvTask("Grid", 0, kTask, 0, "", "");
    task_->Start();
  }
  void TearDown() override {
    lines_.reset();
    table_.reset();
    task_->End(QV_TASK_SUCCEEDED);
    qvDeleteAllCommands();
    CompanyTest::TearDown();
  }

  void AddTax(const Tax& tax) {
    xio_clr_record(file_, kTax);
    x_value_def code = Alpha(tax.code), description = Alpha(tax.description);
    xio_put_field(file_, kTax, xio_num(file_, 2, kTax, "TAX"), &code);
    xio_put_field(file_, kTax, xio_num(file_, 2, kTax, "TDESC"), &description);
    ASSERT_EQ(xio_wr_record(file_, kTax), XIO_OK);
  }
  std::vector<Tax> Stored() {
    std::vector<Tax> taxes;
    for (short s = xio_rd_first(file_, kTax, 0, 0); s == XIO_OK; s = xio_rd_next(file_, kTax, 0, 0)) {
      x_value_def code{}, description{};
      xio_get_field(file_, kTax, xio_num(file_, 2, kTax, "TAX"), &code);
      xio_get_field(file_, kTax, xio_num(file_, 2, kTax, "TDESC"), &description);
      taxes.push_back({code.alpha, description.alpha});
    }
    return taxes;
  }

  // Three rows R1..R3 on lines 1 to 3 and the entry line 4 with the cursor.
  LineGrid& Lines() {
    lines_ = std::make_unique<LineGrid>(file_);
    lines_->rows = {{"R1", "Row 1"}, {"R2", "Row 2"}, {"R3", "Row 3"}};
    lines_->SetUp();
    return *lines_;
  }
  TaxTable& Table() {
    table_ = std::make_unique<TaxTable>(file_);
    table_->SetUp();
    return *table_;
  }

  // Presses a grid button as the user does.
  static void Press(short window, short button) {
    xw_send_message(window, XW_MSG_FIELD_EVENT, xw_active_field(window), XW_EVENT_BUTTON, button, 0, 0);
  }

  short file_ = 0;
  qvTask* task_ = nullptr;
  std::unique_ptr<LineGrid> lines_;
  std::unique_ptr<TaxTable> table_;
};

TEST_F(EntryGrid, FillingShowsTheRowsAndAnEntryLine) {
  LineGrid& g = Lines();
  EXPECT_EQ(g.Line(1), (Tax{"R1", "Row 1"}));
  EXPECT_EQ(g.Line(3), (Tax{"R3", "Row 3"}));
  EXPECT_EQ(g.Line(4), (Tax{}));
  EXPECT_EQ(g.ControlBlock()->new_line, 1);
  EXPECT_EQ(g.ControlBlock()->rows_accepted, 0);
}

// The commit of an edited stored line, and of a new line, with each hook refusing in turn: the
// hooks run in the template's order up to the refusal; a refusal writes nothing and leaves the
// line in edit, and Cancel Line then gives the line back as it was.
struct Commit {
  const char* name;
  const char* refuse;
  std::vector<std::string> calls;
};

class StoredLineCommit : public EntryGrid, public ::testing::WithParamInterface<Commit> {};

TEST_P(StoredLineCommit, RunsTheHooksInOrderAndARefusalWritesNothing) {
  const Commit& c = GetParam();
  LineGrid& g = Lines();
  g.refuse = c.refuse;
  Play("key Up\ntype 302 \"Changed\"\nbutton 3\n");  // line 3, R3
  EXPECT_THAT(g.calls, ElementsAreArray(c.calls));
  if (std::string(c.refuse).empty()) {
    EXPECT_EQ(g.rows[2], (Tax{"R3", "Changed"}));
    EXPECT_EQ(g.ControlBlock()->line_in_edit, 0);
    EXPECT_EQ(g.ControlBlock()->rows_accepted, 1);
    return;
  }
  EXPECT_EQ(g.rows[2], (Tax{"R3", "Row 3"})) << "nothing written";
  EXPECT_EQ(g.ControlBlock()->line_in_edit, 1) << "the line stays in edit";
  EXPECT_EQ(g.ControlBlock()->rows_accepted, 0);
  Play("button 1\n");
  EXPECT_EQ(g.Line(3), (Tax{"R3", "Row 3"})) << "Cancel Line shows the copy again";
  EXPECT_EQ(g.ControlBlock()->line_in_edit, 0);
  EXPECT_EQ(g.ExitStatus(), C3_EXIT_STAY) << "cancelling a line is no cancel of the grid";
  g.refuse.clear();
  g.calls.clear();
  Play("key Down Up\n");  // nothing is committed: the line is as stored
  EXPECT_THAT(g.calls, ElementsAre());
  EXPECT_EQ(g.rows[2], (Tax{"R3", "Row 3"}));
}

const Commit kStoredCommits[] = {
    {"Accepted", "", {"fill", "validate", "delete old", "fill", "write"}},
    {"ValidateRowRefuses", "validate", {"fill", "validate"}},
    {"DeleteRowRefuses", "delete old", {"fill", "validate", "delete old"}},
    {"WriteRowRefuses", "write", {"fill", "validate", "delete old", "fill", "write"}},
};
INSTANTIATE_TEST_SUITE_P(Hooks, StoredLineCommit, ::testing::ValuesIn(kStoredCommits),
                         [](const ::testing::TestParamInfo<Commit>& c) { return c.param.name; });

class NewLineCommit : public EntryGrid, public ::testing::WithParamInterface<Commit> {};

TEST_P(NewLineCommit, RunsTheHooksInOrderAndARefusalWritesNothing) {
  const Commit& c = GetParam();
  LineGrid& g = Lines();
  g.refuse = c.refuse;
  Play("type 401 \"N1\"\nkey Tab\ntype 402 \"New\"\nbutton 3\n");
  EXPECT_THAT(g.calls, ElementsAreArray(c.calls));
  if (std::string(c.refuse).empty()) {
    EXPECT_EQ(g.rows.size(), 4u);
    EXPECT_EQ(g.rows.back(), (Tax{"N1", "New"}));
    EXPECT_EQ(g.Line(5), (Tax{})) << "the next entry line";
    return;
  }
  EXPECT_EQ(g.rows.size(), 3u) << "nothing written";
  EXPECT_EQ(g.ControlBlock()->line_in_edit, 1);
  Play("button 1\n");
  EXPECT_EQ(g.Line(4), (Tax{})) << "Cancel Line empties the entry line";
  EXPECT_EQ(g.ControlBlock()->new_line, 1);
  g.calls.clear();
  Play("key Up Down\n");
  EXPECT_THAT(g.calls, ElementsAre()) << "an emptied entry line is not committed";
}

const Commit kNewCommits[] = {
    {"Accepted", "", {"fill", "validate", "fill", "write"}},
    {"ValidateRowRefuses", "validate", {"fill", "validate"}},
    {"WriteRowRefuses", "write", {"fill", "validate", "fill", "write"}},
};
INSTANTIATE_TEST_SUITE_P(Hooks, NewLineCommit, ::testing::ValuesIn(kNewCommits),
                         [](const ::testing::TestParamInfo<Commit>& c) { return c.param.name; });

// What is typed into the first cell of an entry line emptied by Cancel Line is what is stored.
TEST_F(EntryGrid, ANewLineCancelledStartsAgainAtItsFirstColumn) {
  LineGrid& g = Lines();
  Play("type 401 \"N1\"\nbutton 1\ntype 401 \"N2\"\nbutton 3\n");
  ASSERT_EQ(g.rows.size(), 4u);
  EXPECT_EQ(g.rows.back(), (Tax{"N2", ""}));
}

TEST_F(EntryGrid, AnUntouchedEntryLineIsNotCommitted) {
  LineGrid& g = Lines();
  Play("key Tab\nkey Down\nkey Up\nkey Down\n");
  EXPECT_THAT(g.calls, ElementsAre());
  EXPECT_EQ(g.rows.size(), 3u);
}

TEST_F(EntryGrid, DeleteLineRemovesTheStoredRow) {
  LineGrid& g = Lines();
  Play("key Up Up\nbutton 11\n");  // R2
  EXPECT_THAT(g.calls, ElementsAre("delete"));
  EXPECT_THAT(g.rows, ElementsAre(Tax{"R1", "Row 1"}, Tax{"R3", "Row 3"}));
  EXPECT_EQ(g.Line(2), (Tax{"R3", "Row 3"}));
}

// The exit status of Cancel and Finish, and of the closing window after them.
struct Exit {
  const char* name;
  short entries, second_entries, confirm;
  short status, program_status;
  short after_closing;
};

class ExitStatus : public EntryGrid, public ::testing::WithParamInterface<Exit> {};

TEST_P(ExitStatus, OfFinish) {
  const Exit& e = GetParam();
  LineGrid& g = Lines();
  Play("key Up\ntype 302 \"Changed\"\nbutton 3\n");  // a line accepted: Finish is offered
  g.entries = e.entries;
  g.second_entries = e.second_entries;
  g.confirm = e.confirm;
  g.DrawButtons(g.Window());
  Play("expect button 4 present\nbutton 4\n");
  EXPECT_EQ(g.ExitStatus(), e.status);
  EXPECT_EQ(task_->Status(), e.program_status);
  xw_send_message(g.Window(), XW_MSG_CLOSING, 0, 0, 0, 0, 0);
  EXPECT_EQ(g.ExitStatus(), e.after_closing);
}

const Exit kExits[] = {
    {"NothingEntered", 0, 0, 1, C3_EXIT_NOTHING_ENTERED, 2, C3_EXIT_DONE},
    {"EntriesConfirmed", 1, 1, 1, C3_EXIT_FINISHED, 0, C3_EXIT_CONFIRMED},
    {"ConfirmationRefused", 1, 1, 0, C3_EXIT_STAY, 0, C3_EXIT_DONE},
    {"NoSecondEntriesNeedsNoConfirmation", 1, 0, 0, C3_EXIT_FINISHED, 0, C3_EXIT_CONFIRMED},
};
INSTANTIATE_TEST_SUITE_P(Finish, ExitStatus, ::testing::ValuesIn(kExits),
                         [](const ::testing::TestParamInfo<Exit>& e) { return e.param.name; });

TEST_F(EntryGrid, CancelWithNoLineInEditCancelsTheGridAndChangesNothingElse) {
  LineGrid& g = Lines();
  g.entries = 0;
  g.DrawButtons(g.Window());
  Play("expect button 1 present\nexpect button 4 absent\nbutton 1\n");
  EXPECT_EQ(g.ExitStatus(), C3_EXIT_CANCEL);
  EXPECT_THAT(g.calls, ElementsAre());
  EXPECT_EQ(g.rows.size(), 3u);
}

// --- memory mode ---------------------------------------------------------------------------

class MemoryGrid : public EntryGrid {
 protected:
  void SetUp() override {
    EntryGrid::SetUp();
    for (const Tax& t : {Tax{"T1", "State"}, Tax{"T2", "County"}, Tax{"T3", "City"}}) AddTax(t);
  }
};

TEST_F(MemoryGrid, OkWritesTheChangedRowsAndDeletesTheRemovedOnes) {
  TaxTable& g = Table();
  EXPECT_EQ(g.Line(1), (Tax{"T1", "State"}));
  // T2's description changed, T3 removed, N1 added, T1's key changed to T9.
  Play(
      "key Up Up\ntype 202 \"Region\"\nkey Down\nbutton 11\n"  // T3 removed
      "type 301 \"N1\"\nkey Tab\ntype 302 \"New\"\nbutton 3\n"
      "key Up Up Up\ntype 101 \"T9\"\nkey Down\n");
  EXPECT_THAT(Stored(), ElementsAre(Tax{"T1", "State"}, Tax{"T2", "County"}, Tax{"T3", "City"})) << "not yet";
  Play("key Tab\nbutton 3\n");
  EXPECT_EQ(g.ExitStatus(), C3_EXIT_DONE);
  EXPECT_THAT(Stored(), ElementsAre(Tax{"N1", "New"}, Tax{"T2", "Region"}, Tax{"T9", "State"}));
}

TEST_F(MemoryGrid, AKeyGivenUpByARemovedRowCanBeTakenByAnother) {
  TaxTable& g = Table();
  Play(
      "key Up Up Up\nbutton 11\n"                         // T1 removed
      "type 101 \"T1\"\nkey Down\nkey Tab\nbutton 3\n");  // T2 becomes T1
  EXPECT_EQ(g.ExitStatus(), C3_EXIT_DONE);
  EXPECT_THAT(Stored(), ElementsAre(Tax{"T1", "County"}, Tax{"T3", "City"}));
}

TEST_F(MemoryGrid, AFailedWriteBackWritesNothingAndKeepsTheGridOpen) {
  TaxTable& g = Table();
  Play(
      "key Up\ntype 302 \"Town\"\nkey Up\nbutton 11\n"  // T3 changed, T2 removed
      "key Down Down\ntype 301 \"N1\"\nbutton 3\nkey Up\n");
  testsupport::for_each_fault({[&] {
                                 Press(g.Window(), C3_BUTTON_SAVE);
                                 return g.ExitStatus() == C3_EXIT_DONE;
                               },
                               [&] { return g.Image(); }});
  EXPECT_THAT(Stored(), ElementsAre(Tax{"N1", ""}, Tax{"T1", "State"}, Tax{"T3", "Town"}));
}

}  // namespace
