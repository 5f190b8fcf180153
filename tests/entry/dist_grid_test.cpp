// The distribution grid over the lines of an activity of a real activity transaction: stored
// through the AR common library, read back, edited in the grid and stored again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/activity.h"
#include "entry/dist_grid.h"
#include "platform/base/memory.h"
#include "platform/print/print_file.h"
#include "platform/print/printer.h"
#include "platform/text/terms.h"
#include "platform/ui/script.h"
#include "platform/ui/transcript.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/app/activity_company.h"
#include "tests/suite/arcommon/records.h"
#include "tests/support/columns_view.h"
#include "tests/support/text.h"

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using testsupport::D;
using testsupport::put_text;

constexpr short kAmountType = 1, kJob = 2, kAmount = 3;

using testsupport::ColumnsView;

// A concrete distribution grid whose panels hold their own buttons.
class TestDistGrid : public distGrid {
 public:
  explicit TestDistGrid(arActivityInfo* entry, void* distribution_edit_list = nullptr)
      : distGrid(3101, 0, 0, "CTEST", "", "SGRID", 1, entry, nullptr, nullptr, nullptr, nullptr, nullptr,
                 distribution_edit_list, 0) {}
  // The work line's contract item, as a line of a contract item would have it.
  void SetWorkContractItem(const char* item) {
    if (!work_) work_ = static_cast<arTransactionNode*>(x_alloc(sizeof(arTransactionNode)));
    put_text(work_->TCNTRTI, item);
  }
  void BuildTaxDistributions() override {}
  // Amount types 2 and 3 are not offered.
  void GetColumnItemFilter(const char* field_name, arComboItemFilter* filter) override {
    if (std::string_view(field_name) == "RTYPE")
      *filter = [](const arComboFilterRecord& r) -> short { return r.item == 2 || r.item == 3; };
  }
  using distGrid::DisplayRow;
  // What an invoice's distribution grid fills in of a line beyond its columns.
  void CompleteTranDef() override {
    const arActivityNode& invoice = *entry_->current;
    std::memcpy(work_->TCUST, invoice.ACUST, sizeof work_->TCUST);
    std::memcpy(work_->TINV, invoice.AINV, sizeof work_->TINV);
    work_->TYPE = AR_TRAN_INVOICE;
    work_->TREFDAT = work_->TADATE = invoice.ADATE;
    if (work_->TATYPE == 0) work_->TATYPE = 1;
    if (!work_->TDA[0]) put_text(work_->TDA, "1200-00");
    if (!work_->TCA[0]) put_text(work_->TCA, "4000-00");
  }
  void Open() {
    ColumnsView view({"TJOB", "PAMT", "TNOSUCH"});
    Open(view);
  }
  void Open(VIEW_RECORD& view) {
    SetupColumns(view);
    cb_->button_window = cb_->grid_window;
    cb_->append_line = 1;
    cb_->grid_active = 1;
    DisplayGrid();
    ResetLines();
    DrawButtons(cb_->grid_window);
  }
  short Window() const { return cb_->grid_window; }
  std::string Cell(short line, short column) const {
    x_value_def v{};
    xw_get_field(Window(), xg_field_num(cb_->grid, line, column), &v);
    return column == kAmount ? std::to_string(static_cast<long>(v.number)) : v.alpha;
  }
  // The amount type a line shows: its list position and text.
  std::pair<long, std::string> AmountType(short line) const {
    const short field = xg_field_num(cb_->grid, line, kAmountType);
    x_value_def v{};
    xw_get_field(Window(), field, &v);
    char text[X_ALPHA_LEN + 1] = "";
    xw_get_combo_alpha(Window(), field, text, sizeof text);
    return {static_cast<long>(v.number), text};
  }
};

class DistributionGrid : public apptest::ActivityCompany {
 protected:
  void SetUp() override {
    ActivityCompany::SetUp();
    ui::AddScreenFolder(ENTRY_TEST_SCREENS);
  }
  void TearDown() override {
    grid_.reset();
    ActivityCompany::TearDown();
  }

  // An invoice stored with lines of these amounts (job "J" and the amount), kept as the
  // context's current activity as it stands stored: nothing marked.
  arActivityNode* stored_invoice(const std::vector<double>& amounts) { return stored(invoice(amounts)); }
  arActivityNode* stored(arActivityNode* node) {
    for (arTransactionNode* line = ar_first_line(node->lines); line; line = line->next)
      put_text(line->TJOB, "J" + std::to_string(static_cast<long>(line->TAMT)));
    ar_link_activity(&context_->current, node);
    node->state = AR_NODE_ADDED;
    EXPECT_EQ(AR_UPDATE_ARA_INFORMATION(context_, 0, nullptr, 0, 0), 0);
    node->state = AR_NODE_UNCHANGED;
    for (arTransactionNode* line = ar_first_line(node->lines); line; line = line->next) line->state = AR_LINE_UNCHANGED;
    return node;
  }

  TestDistGrid& open_grid() {
    grid_ = std::make_unique<TestDistGrid>(context_);
    grid_->Open();
    return *grid_;
  }

  // The amounts of the activity's lines, first to last, with their states.
  static std::vector<std::pair<double, short>> lines(const arTransactionNode* any) {
    std::vector<std::pair<double, short>> out;
    const arTransactionNode* line = any;
    while (line && line->previous) line = line->previous;
    for (; line; line = line->next) out.emplace_back(line->TAMT, line->state);
    return out;
  }

  // The stored transaction amounts, in entry order.
  std::vector<double> stored_amounts() {
    std::vector<double> amounts;
    const short file = context_->transaction_file;
    for (short s = xio_rd_first(file, 1, 1, 0); s == XIO_OK; s = xio_rd_next(file, 1, 1, 0)) {
      x_value_def v{};
      xio_get_field(file, 1, xio_num(file, 2, 1, "TAMT"), &v);
      amounts.push_back(v.number);
    }
    return amounts;
  }

  std::unique_ptr<TestDistGrid> grid_;
};

using Line = std::pair<double, short>;

// The read hooks over three lines, step by step: the cursor's line after each step (0 none).
TEST_F(DistributionGrid, ReadHooksLeaveThePositionPastEitherEnd) {
  stored_invoice({100, 200, 300});
  TestDistGrid& g = open_grid();
  struct Step {
    const char* what;
    short (distGrid::*read)();
    short answer;
    double line;
    int state;
  };
  const Step steps[] = {
      {"first", &distGrid::ReadFirst, 1, 100, 1},
      {"next", &distGrid::ReadNext, 1, 200, 1},
      {"next", &distGrid::ReadNext, 1, 300, 1},
      {"past the end", &distGrid::ReadNext, 0, 300, 2},
      {"back to the last", &distGrid::ReadPrevious, 1, 300, 1},
      {"previous", &distGrid::ReadPrevious, 1, 200, 1},
      {"previous", &distGrid::ReadPrevious, 1, 100, 1},
      {"before the first", &distGrid::ReadPrevious, 0, 100, 0},
      {"the first again", &distGrid::ReadNext, 1, 100, 1},
      {"last", &distGrid::ReadLast, 1, 300, 1},
  };
  for (const Step& s : steps) {
    EXPECT_EQ((g.*s.read)(), s.answer) << s.what;
    EXPECT_EQ(context_->current->lines->TAMT, s.line) << s.what;
    EXPECT_EQ(g.ReadState(), s.state) << s.what;
  }
}

// A line without a job is noted in the distribution edit list, keyed by the invoice's customer,
// number and contract and the line's contract item, and the list prints.
TEST_F(DistributionGrid, ALineWithoutAJobIsNotedInTheDistributionEditList) {
  zp_print_file_def list{2, 3101, ZP_ADDITIONAL_INFORMATION, 132, 0};
  ASSERT_EQ(zp_open_print_file(&list), 0);
  arActivityNode* node = stored_invoice({100});
  put_text(node->ACNTRT, "K7");
  grid_ = std::make_unique<TestDistGrid>(context_, &list);
  grid_->Open();
  grid_->SetWorkContractItem("ITEM-3");
  grid_->PutEditListInfo();
  const std::string keys = wklRepTermCode("<300I> C100  <306I> 1001  <303I> K7  <304I> ITEM-3  ");
  const std::string text = "was posted without a job id; entries will not be made to Job Cost.";
  EXPECT_THAT(zp_get_lines(list.handle), ElementsAre(keys + text));

  const short printer = xp_open_printer({"Edit", "Edit", XP_WIDE, false});
  ASSERT_EQ(zp_print_edit_lists(3101, printer), ZP_PRINTED);
  std::string where;
  ASSERT_EQ(xp_close_printer(printer, &where), XP_READY) << where;
  std::ifstream in(where);
  const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(printed.find("ADDITIONAL INFORMATION"), std::string::npos);
  EXPECT_NE(printed.find(keys + text), std::string::npos);
  zp_cls_print_file(list.handle);
}

TEST_F(DistributionGrid, ShowsTheActivitysLinesAndAnEntryLine) {
  stored_invoice({100, 200, 300});
  TestDistGrid& g = open_grid();
  EXPECT_EQ(g.Cell(1, kJob), "J100");
  EXPECT_EQ(g.Cell(3, kAmount), "300");
  EXPECT_EQ(g.Cell(4, kJob), "");
  EXPECT_EQ(g.ControlBlock()->new_line, 1);
  EXPECT_EQ(g.ColumnCount(), 3) << "the amount type, then the view's columns; a view field not offered adds none";
  EXPECT_EQ(g.ColumnOfField(DG_AMOUNT), kAmount) << "PAMT shows the amount";
}

TEST_F(DistributionGrid, AnActivityWithoutLinesTakesItsFirstLineFromTheEntryLine) {
  arActivityNode* node = ar_new_activity_node();
  ar_link_activity(&context_->current, node);
  TestDistGrid& g = open_grid();
  EXPECT_EQ(g.Cell(1, kJob), "");
  Play("key Tab\ntype 102 \"J9\"\nkey Tab\ntype 103 \"0.75\"\nbutton 3\n");
  EXPECT_THAT(lines(node->lines), ElementsAre(Line{75, AR_LINE_ADDED}));
  EXPECT_EQ(ar_first_line(node->lines), node->lines) << "the first committed line is the list";
}

TEST_F(DistributionGrid, EditingAddingAndDeletingLinesIsStoredAsTheUserLeftThem) {
  arActivityNode* node = stored_invoice({100, 200, 300});
  open_grid();
  // The second line's amount changed: in its place, changed.
  Play("key Tab\nkey Up Up\nkey Tab\ntype 203 \"2.50\"\nbutton 3\n");
  EXPECT_THAT(lines(node->lines), ElementsAre(Line{100, 0}, Line{250, AR_LINE_CHANGED}, Line{300, 0}));
  EXPECT_EQ(node->state, AR_NODE_CHANGED);
  // The first line deleted: kept as a removed line of the activity.
  Play("key Up\nbutton 11\n");
  EXPECT_THAT(lines(node->lines), ElementsAre(Line{250, AR_LINE_CHANGED}, Line{300, 0}));
  ASSERT_NE(node->second_lines, nullptr);
  EXPECT_EQ(node->second_lines->TAMT, 100);
  // A line added after the last.
  Play("key Tab\nkey Down Down\ntype 302 \"J5\"\nkey Tab\ntype 303 \"0.50\"\nbutton 3\n");
  EXPECT_THAT(lines(node->lines), ElementsAre(Line{250, AR_LINE_CHANGED}, Line{300, 0}, Line{50, AR_LINE_ADDED}));

  node->AAMT = 600;
  ASSERT_EQ(ar_store_entry(context_, false, nullptr), 0);
  EXPECT_THAT(stored_amounts(), UnorderedElementsAre(250, 300, 50)) << "the first line's records removed";
}

TEST_F(DistributionGrid, DeletingALineAddedInThisEntryLeavesNoTrace) {
  arActivityNode* node = stored_invoice({100});
  TestDistGrid& g = open_grid();
  Play("key Tab\ntype 202 \"J7\"\nkey Tab\ntype 203 \"0.07\"\nbutton 3\nkey Tab\nkey Up\nbutton 11\n");
  EXPECT_THAT(lines(node->lines), ElementsAre(Line{100, 0}));
  EXPECT_EQ(node->second_lines, nullptr);
  EXPECT_EQ(g.Cell(2, kJob), "") << "the entry line takes its place";
}

TEST_F(DistributionGrid, CancelLineGivesTheStoredLineBack) {
  arActivityNode* node = stored_invoice({100, 200});
  TestDistGrid& g = open_grid();
  Play("key Tab\nkey Up\ntype 202 \"JX\"\nbutton 1\n");
  EXPECT_EQ(g.Cell(2, kJob), "J200");
  EXPECT_THAT(lines(node->lines), ElementsAre(Line{100, 0}, Line{200, 0}));
  EXPECT_EQ(node->state, AR_NODE_UNCHANGED);
}

// The amount type is a list of the offered items: a line's item shows at its position and the
// position chosen is stored as its item.
TEST_F(DistributionGrid, TheAmountTypeListOffersTheFilteredItemsAndStoresItemNumbers) {
  arActivityNode* node = stored_invoice({100, 200});
  node->lines = ar_first_line(node->lines);
  node->lines->TATYPE = 4;
  TestDistGrid& g = open_grid();
  using Shown = std::pair<long, std::string>;
  EXPECT_EQ(g.AmountType(1), (Shown{2, "Subcontract"})) << "items 2 and 3 left out";
  EXPECT_EQ(g.AmountType(3), (Shown{1, "Billing"})) << "the entry line shows the default";
  Play("key Tab\nkey Up Up\nkey BackTab\ntype 101 \"Equipment\"\nbutton 3\n");
  EXPECT_EQ(ar_first_line(node->lines)->TATYPE, 5);
  EXPECT_EQ(g.AmountType(1), (Shown{3, "Equipment"}));
  g.SetFieldOutput(DG_AMOUNT_TYPE, 1);
  EXPECT_EQ(g.AmountType(1), (Shown{3, "Equipment"})) << "a list made output keeps its items";
}

TEST_F(DistributionGrid, ShowingTheNewLineAgainKeepsWhatTheUserTyped) {
  stored_invoice({100});
  TestDistGrid& g = open_grid();
  Play("key Tab\ntype 202 \"J7\"\nkey Tab\ntype 203 \"0.07\"\nkey Tab\n");
  g.DisplayRow();
  EXPECT_EQ(g.Cell(2, kAmount), "7");
  EXPECT_EQ(g.Cell(2, kJob), "J7");
  EXPECT_EQ(g.AmountType(2).second, "Billing");
}

// The columns come from a stored invoice view: the grid's own fields in the view's order, the
// fields of other grids and those the company does not offer passed over.
TEST_F(DistributionGrid, TheColumnsFollowAStoredView) {
  const short view_file = open_with(AR_OPEN_VIEW_FILE, 0);
  {
    arViewRecordCursor record(view_file, AR_INVOICE_VIEW);
    ASSERT_EQ(record.Bind(), XIO_OK);
    record.VIEW[0].Set("Distributions");
    const char* columns[] = {"AINV", "TADATE", "TJOB", "TAMT", "RUNTBIL"};
    for (size_t i = 0; i < std::size(columns); ++i) record.VCOL[i].Set(columns[i]);
    ASSERT_EQ(record.Insert(), XIO_OK);
  }
  INVOICE_VIEW view(view_file, 0, context_->master_file);
  ASSERT_EQ(view.Load("Distributions", false), XIO_OK);
  stored_invoice({100});
  grid_ = std::make_unique<TestDistGrid>(context_);
  grid_->Open(view);
  std::vector<std::string> bound;
  for (short c = 1; c <= grid_->ColumnCount(); ++c) bound.emplace_back(grid_->Column(c)->bound_field);
  std::vector<std::string> expected{"RTYPE", "TADATE"};
  if (view.FieldAvailable("TJOB")) expected.emplace_back("TJOB");
  expected.insert(expected.end(), {"TAMT", "RUNTBIL"});
  EXPECT_EQ(bound, expected);
  x_value_def amount{};
  xw_get_field(grid_->Window(), xg_field_num(grid_->GridHandle(), 1, grid_->ColumnOfField(DG_AMOUNT)), &amount);
  EXPECT_EQ(amount.number, 100);
}

// The distribution grid on the sample company, driven by a macro file replayed as `ar --macro`
// replays one: what the user changed and added is stored to the cent, beside the sample's own
// invoices. The replay's transcript is left in the build tree.
class SampleCompanyDistributionGrid : public DistributionGrid {
 protected:
  void SetUp() override {
    ASSERT_EQ(ar_open_sample_company(folder_), "");
    db::Company::close();
    DistributionGrid::SetUp();
  }
};

TEST_F(SampleCompanyDistributionGrid, AMacroReplayChangesAndAddsLinesThatAreStoredToTheCent) {
  const auto sample_transactions = artest::rows(context_->transaction_file, 1, 1).size();
  ASSERT_GT(sample_transactions, 0u) << "the sample's own invoices are there";
  arActivityNode* node = invoice({});
  put_text(node->ACUST, "CITY");
  put_text(node->AINV, "2001");
  for (double amount : {120000.0, 35050.0}) add_line(*node, amount);
  stored(node);
  open_grid();

  const std::filesystem::path macro = folder_ / "distribution.mac";
  std::ofstream(macro) << "# The second line's amount changed, then a line added after it.\n"
                          "key Tab\nkey Up\nkey Tab\ntype 203 \"400.25\"\nbutton 3\n"
                          "key Down\ntype 302 \"J9\"\nkey Tab\ntype 303 \"99.99\"\nbutton 3\n"
                          "expect value 303 \"99.99\"\n";
  std::ofstream transcript_file(std::filesystem::path(ENTRY_TEST_TRANSCRIPTS) / "distribution_macro.txt");
  std::string error;
  {
    ui::Transcript transcript(transcript_file);
    ASSERT_TRUE(app_.PlayMacro(macro, &error)) << error;
  }
  EXPECT_THAT(lines(node->lines),
              ElementsAre(Line{120000, 0}, Line{40025, AR_LINE_CHANGED}, Line{9999, AR_LINE_ADDED}));

  node->AAMT = 120000 + 40025 + 9999;
  ASSERT_EQ(ar_store_entry(context_, false, nullptr), 0);
  std::vector<std::pair<std::string, double>> stored_lines;
  for (const artest::Row& row : artest::rows(context_->transaction_file, 1, 1))
    if (row.text("TINV") == "2001") stored_lines.emplace_back(row.text("TJOB"), row.number("TAMT"));
  EXPECT_THAT(stored_lines, UnorderedElementsAre(std::pair<std::string, double>{"J120000", 120000},
                                                 std::pair<std::string, double>{"J35050", 40025},
                                                 std::pair<std::string, double>{"J9", 9999}));
  EXPECT_EQ(artest::rows(context_->transaction_file, 1, 1).size(), sample_transactions + 3)
      << "the sample's own transactions untouched";
}

}  // namespace
