// The notes of the rows of an entry grid: entered with a row and written with its record, kept
// when the row is changed, gone with it; none from a commit that was refused. And the edit list
// of a grid: both images of a changed record, printed through its print file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "entry/grid.h"
#include "platform/framework/task.h"
#include "platform/db/company.h"
#include "platform/db/sqlite.h"
#include "platform/io/io.h"
#include "platform/io/qvio.h"
#include "platform/print/print_file.h"
#include "platform/print/printer.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"
#include "tests/entry/vector_rows.h"
#include "tests/support/company.h"

namespace {

constexpr unsigned short kTask = 3102;
constexpr short kInvoiceView = 2;  // invoice views take notes
constexpr short kPaymentView = 1;
constexpr short kName = 1, kFirstColumn = 2, kPaymentViewColumn = 3;
constexpr short kCodeFormat = 9999;  // a code without sections, naming a payment view

x_value_def Alpha(const std::string& text) {
  x_value_def v{};
  x_set_alpha(v, text);
  return v;
}

// File mode over the invoice views of a view file, one row per record in name order: the
// positioning reads the row's record, a commit deletes the old record and writes the line as a
// new one, as the entry grids do with their records.
class ViewGrid : public VectorRows<c3Grid> {
 public:
  ViewGrid(short file, void* edit_list)
      : VectorRows(kTask, C3_FILE_MODE, 0, 0, "CTEST", "", "SGRID", 1, edit_list), file_(file) {
    for (short s = xio_rd_first(file_, kInvoiceView, 0, 0); s == XIO_OK; s = xio_rd_next(file_, kInvoiceView, 0, 0))
      names_.push_back(Field("MVIEW"));
  }
  // linked: a third column names a payment view, whose notes the rows offer too.
  void SetUp(bool notes, bool linked = false) {
    DisplayPanels(0);
    cb_->button_window = cb_->grid_window;
    cb_->append_line = 1;
    cb_->grid_active = 1;
    ASSERT_EQ(AddFileColumn(file_, kInvoiceView, "MVIEW", 1, 0, 0, 0, nullptr, 0, 0, 0), kName);
    ASSERT_EQ(AddFileColumn(file_, kInvoiceView, "MVCOL1", 2, 0, 0, 0, nullptr, 0, 0, 0), kFirstColumn);
    if (linked) {
      xg_column_def def{};
      def.value_type = XG_ALPHA;
      def.display_width = 10;
      def.format_code = kCodeFormat;
      std::snprintf(def.heading1, sizeof def.heading1, "Payment view");
      def.heading_width = 12;
      ASSERT_EQ(AddColumn(file_, kInvoiceView, def, "MVCOL2", file_, kPaymentView), kPaymentViewColumn);
    }
    if (notes) InitNotes(31, 10, file_, kInvoiceView, "View");
    DisplayGrid();
    FillGrid();
    SetActiveField();
    DrawButtons(cb_->grid_window);
  }
  short Window() const { return cb_->grid_window; }

  std::string refuse;     // the hook that answers 0
  bool before_images = false;

  void SpecialLoadRow() override {
    PutRowField(kName, Alpha(Field("MVIEW")));
    PutRowField(kFirstColumn, Alpha(Field("MVCOL1")));
    if (ColumnCount() >= kPaymentViewColumn) PutRowField(kPaymentViewColumn, Alpha(Field("MVCOL2")));
  }
  void FillTranDef(double, double) override {
    x_value_def name{}, column{};
    GetRowField(kName, &name);
    GetRowField(kFirstColumn, &column);
    work_ = {name.alpha, column.alpha};
  }
  short ValidateRow() override { return refuse != "validate"; }
  short DeleteRow(short by_user) override {
    if (!ReadByName(names_.at(static_cast<size_t>(position_))) || xio_del_record(file_, kInvoiceView) != XIO_OK)
      return 0;
    if (by_user) {
      names_.erase(names_.begin() + position_);
      Removed();
    }
    return 1;
  }
  short WriteRow() override {
    if (refuse == "write") return 0;
    xio_clr_record(file_, kInvoiceView);
    Put("MVIEW", work_[0]);
    Put("MVCOL1", work_[1]);
    if (xio_wr_record(file_, kInvoiceView) != XIO_OK) return 0;
    if (cb_->new_line) {
      names_.push_back(work_[0]);
      position_ = RowCount() - 1;
    } else {
      names_.at(static_cast<size_t>(position_)) = work_[0];
    }
    return 1;
  }
  short WantsBeforeImage(double*, double*) override { return before_images ? 1 : 0; }
  short SaveBeforeImage() override { return xio_save_record(file_, kInvoiceView); }
  void DiscardBeforeImage(short image) override { xio_unsave_record(file_, image); }
  void PutEditedDetail(short image) override { PutEditedImages(file_, kInvoiceView, image); }
  // The payment view the row names, as the key of the record its note entry links to.
  void FillNoteRecordKey(short format, short column, short entry) override {
    ASSERT_EQ(format, kCodeFormat);
    x_value_def name{};
    GetRowField(column, &name);
    const zg_note_entry& e = cb_->notes.entries[entry];
    xio_put_field(e.linked_file, e.linked_record_type, xio_num(e.linked_file, 2, e.linked_record_type, "PVIEW"), &name);
  }

 protected:
  int RowCount() const override { return static_cast<int>(names_.size()); }
  // The row's record is read: the record last read is the row's.
  short Seek(int position) override {
    return VectorRows::Seek(position) && ReadByName(names_[static_cast<size_t>(position)]) ? 1 : 0;
  }

 private:
  bool ReadByName(const std::string& name) {
    xio_clr_record(file_, kInvoiceView);
    Put("MVIEW", name);
    return xio_rd_record(file_, kInvoiceView, 0, 0) == XIO_OK;
  }
  std::string Field(const char* name) const {
    x_value_def v{};
    xio_get_field(file_, kInvoiceView, xio_num(file_, 2, kInvoiceView, name), &v);
    return v.alpha;
  }
  void Put(const char* name, const std::string& text) const {
    const x_value_def v = Alpha(text);
    xio_put_field(file_, kInvoiceView, xio_num(file_, 2, kInvoiceView, name), &v);
  }
  short file_;
  std::vector<std::string> names_;
  std::array<std::string, 2> work_;
};

// Memory mode over the same records: every view a row, written back by ~OK.
class ViewTable : public c3Grid {
 public:
  explicit ViewTable(short file) : c3Grid(kTask, C3_MEMORY_MODE, 0, 0, "CTEST", "", "SGRID", 1, nullptr), file_(file) {}
  void SetUp() {
    DisplayPanels(0);
    cb_->button_window = cb_->grid_window;
    cb_->append_line = 1;
    cb_->grid_active = 1;
    ASSERT_EQ(AddFileColumn(file_, kInvoiceView, "MVIEW", 1, 0, 0, 0, nullptr, 0, 0, 0), kName);
    InitNotes(31, 10, file_, kInvoiceView, "View");
    DisplayGrid();
    FillGrid();
    SetActiveField();
    DrawButtons(cb_->grid_window);
  }
  void BeforeFill() override {
    for (short s = xio_rd_first(file_, kInvoiceView, 0, 0); s == XIO_OK; s = xio_rd_next(file_, kInvoiceView, 0, 0))
      xio_get_field(file_, kInvoiceView, xio_num(file_, 2, kInvoiceView, "MVIEW"), &AddStoredRow()->cells[kName]);
  }

 private:
  short file_;
};

class GridNotes : public testsupport::CompanyTest {
 protected:
  void SetUp() override {
    ui::AddScreenFolder(ENTRY_TEST_SCREENS);
    OpenCompany();
    xio_open_def def;
    ASSERT_EQ(xio_init_open_def(&def, (folder_ / "VIEW.TST").string(), XIO_UPDATE, 1, "ar_view"), 0);
    ASSERT_EQ(xio_open_file(&def), 0);
    file_ = def.file;
    for (const char* name : {"Billing", "Progress", "Service"}) Add(name, "AINV");
    task_ = new qvTask("Grid", 0, kTask, 0, "", "");
    task_->Start();
  }
  void TearDown() override {
    grid_.reset();
    task_->End(QV_TASK_SUCCEEDED);
    qvDeleteAllCommands();
    CompanyTest::TearDown();
  }

  void Add(const std::string& name, const std::string& column) {
    xio_clr_record(file_, kInvoiceView);
    x_value_def n = Alpha(name), c = Alpha(column);
    xio_put_field(file_, kInvoiceView, xio_num(file_, 2, kInvoiceView, "MVIEW"), &n);
    xio_put_field(file_, kInvoiceView, xio_num(file_, 2, kInvoiceView, "MVCOL1"), &c);
    ASSERT_EQ(xio_wr_record(file_, kInvoiceView), XIO_OK);
  }
  // The notes of the view of that name; "(none)" when there is no such view.
  std::string NotesOf(const std::string& name) {
    xio_clr_record(file_, kInvoiceView);
    const x_value_def n = Alpha(name);
    xio_put_field(file_, kInvoiceView, xio_num(file_, 2, kInvoiceView, "MVIEW"), &n);
    if (xio_rd_record(file_, kInvoiceView, 0, 0) != XIO_OK) return "(none)";
    qvioAttachments notes(qvioDataFileReference(file_), kInvoiceView);
    EXPECT_EQ(notes.Find(), XIO_OK);
    EXPECT_EQ(notes.Fetch(), XIO_OK);
    std::string text = notes.Notes();
    for (const std::string& link : notes.FileLinks()) text += " [" + link + "]";
    return text;
  }
  // Notes and links kept in the company, of any record.
  static int64_t NotesKept() {
    db::Statement count = db::Company::database().prepare("SELECT COUNT(*) FROM xio_notes");
    EXPECT_TRUE(count.step());
    return count.column_int(0);
  }
  ViewGrid& Grid(bool notes, void* edit_list = nullptr, bool linked = false) {
    grid_.reset();
    grid_ = std::make_unique<ViewGrid>(file_, edit_list);
    grid_->SetUp(notes, linked);
    return *grid_;
  }
  bool AttachButtonDrawn() const {
    const ui::Window* window = ui::FindWindow(grid_->Window());
    return window && window->FindButton(C3_BUTTON_ATTACH) != nullptr;
  }

  short file_ = 0;
  qvTask* task_ = nullptr;
  std::unique_ptr<ViewGrid> grid_;
};

TEST_F(GridNotes, TheAttachButtonIsDrawnOnlyWhenTheRowsTakeNotes) {
  Grid(false);
  EXPECT_FALSE(AttachButtonDrawn());
  EXPECT_FALSE(grid_->HasNotes());
  Grid(true);
  EXPECT_TRUE(AttachButtonDrawn());
  // No own entry and no column naming a record that takes notes: no notes at all.
  grid_->InitNotes(0, 0, 0, 0, "");
  EXPECT_FALSE(grid_->HasNotes());
  grid_->DrawButtons(grid_->Window());
  EXPECT_FALSE(AttachButtonDrawn());
}

// Notes typed for a new line go with its record when the line is saved; changed on the stored
// row, and when the row itself is changed, they stay with it; the row's deletion takes them.
TEST_F(GridNotes, ARowsNotesAreWrittenWithItsRecordKeptAndDeletedWithIt) {
  Grid(true);
  Play("type 401 \"Retainage\"\nkey Tab\ntype 402 \"TAMT\"\n"
       "button 10\n"
       "expect title \"Notes - View\"\n"
       "type 1 \"Bill retainage after approval.\"\n"
       "type 3 \"/srv/contracts/approval.pdf\"\nbutton 20\n"
       "button 3\n"
       "button 3\n");
  EXPECT_EQ(NotesOf("Retainage"), "Bill retainage after approval. [/srv/contracts/approval.pdf]");
  EXPECT_EQ(NotesOf("Billing"), "") << "only the row's own record";

  // The stored row: its notes changed in place, then the row changed and saved again.
  Play("key Up\nbutton 10\ntype 1 \"Bill retainage once approved.\"\nbutton 3\n");
  EXPECT_EQ(NotesOf("Retainage"), "Bill retainage once approved. [/srv/contracts/approval.pdf]");
  Play("type 402 \"ARETHLD\"\nbutton 3\n");
  EXPECT_EQ(NotesOf("Retainage"), "Bill retainage once approved. [/srv/contracts/approval.pdf]")
      << "a changed row keeps its notes";

  const int64_t kept = NotesKept();
  Play("button 11\n");
  EXPECT_EQ(NotesOf("Retainage"), "(none)");
  EXPECT_EQ(NotesKept(), kept - 2) << "the notes and the link went with the record";
}

// A stored row offers the notes of the payment view it names besides its own: the menu of the
// entries, and the notes dialog of the linked record read by the key the row gives.
TEST_F(GridNotes, TheMenuOffersTheNotesOfARecordTheRowNames) {
  xio_clr_record(file_, kPaymentView);
  const x_value_def counter = Alpha("Counter");
  xio_put_field(file_, kPaymentView, xio_num(file_, 2, kPaymentView, "PVIEW"), &counter);
  ASSERT_EQ(xio_wr_record(file_, kPaymentView), XIO_OK);
  xio_clr_record(file_, kInvoiceView);
  const x_value_def billing = Alpha("Billing");
  xio_put_field(file_, kInvoiceView, xio_num(file_, 2, kInvoiceView, "MVIEW"), &billing);
  ASSERT_EQ(xio_rd_record(file_, kInvoiceView, 0, 1), XIO_OK);
  xio_put_field(file_, kInvoiceView, xio_num(file_, 2, kInvoiceView, "MVCOL2"), &counter);
  ASSERT_EQ(xio_rep_record(file_, kInvoiceView), XIO_OK);

  ViewGrid& g = Grid(true, nullptr, true);
  EXPECT_EQ(g.ControlBlock()->notes.last_entry, 1);
  EXPECT_STREQ(g.ControlBlock()->notes.entries[1].label, "Payment view");
  Play("key Up Up Up\nbutton 10\n"
       "expect title \"Notes\"\nexpect lines 1 2\nexpect line 1 2 \"Payment view\"\n"
       "select 1 2\nbutton 3\n"
       "expect title \"Notes - Payment view\"\n"
       "type 1 \"Takes cheques only.\"\nbutton 3\n");
  xio_clr_record(file_, kPaymentView);
  xio_put_field(file_, kPaymentView, xio_num(file_, 2, kPaymentView, "PVIEW"), &counter);
  ASSERT_EQ(xio_rd_record(file_, kPaymentView, 0, 0), XIO_OK);
  qvioAttachments notes(qvioDataFileReference(file_), kPaymentView);
  ASSERT_EQ(notes.Find(), XIO_OK);
  ASSERT_EQ(notes.Fetch(), XIO_OK);
  EXPECT_EQ(notes.Notes(), "Takes cheques only.");
  EXPECT_EQ(NotesOf("Billing"), "") << "the row's own notes are untouched";
  EXPECT_EQ(g.ControlBlock()->line_in_edit, 0) << "the notes of another record leave the line as it is";
}

// In memory mode the notes of a new row are written with it by ~OK.
TEST_F(GridNotes, ANewRowsNotesAreWrittenBackWithIt) {
  ViewTable table(file_);
  table.SetUp();
  Play("type 401 \"Memo\"\nbutton 10\ntype 1 \"Kept in memory first.\"\nbutton 3\n"
       "button 3\nbutton 3\n");
  EXPECT_EQ(table.ExitStatus(), C3_EXIT_DONE);
  EXPECT_EQ(NotesOf("Memo"), "Kept in memory first.");
}

// A commit refused after the notes were typed leaves no notes without a record; Cancel Line
// drops them with the line.
TEST_F(GridNotes, ARefusedCommitLeavesNoNotesBehind) {
  for (const char* hook : {"validate", "write"}) {
    SCOPED_TRACE(hook);
    ViewGrid& g = Grid(true);
    g.refuse = hook;
    Play("type 401 \"Draft\"\nbutton 10\ntype 1 \"Not yet.\"\nbutton 3\nbutton 3\n");
    EXPECT_EQ(g.ControlBlock()->line_in_edit, 1) << "the line stays in edit";
    EXPECT_EQ(NotesOf("Draft"), "(none)");
    EXPECT_EQ(NotesKept(), 0);
    Play("button 1\n");
    g.refuse.clear();
    Play("type 401 \"Draft\"\nbutton 3\n");
    EXPECT_EQ(NotesOf("Draft"), "") << "the notes of the cancelled line are gone";
    EXPECT_EQ(NotesKept(), 0);
    ASSERT_EQ(xio_rd_record(file_, kInvoiceView, 0, 1), XIO_OK);
    ASSERT_EQ(xio_del_record(file_, kInvoiceView), XIO_OK);
  }
}

// A changed stored row goes to the grid's edit list as its record before and after, and the
// list prints after its journal.
TEST_F(GridNotes, TheEditListHoldsBothImagesOfAChangedRowAndPrints) {
  zp_print_file_def edit_list{2, kTask, ZP_EDITED_TRANSACTIONS, 132, 0};
  ASSERT_EQ(zp_open_print_file(&edit_list), 0);
  ASSERT_EQ(zp_set_detail_file(edit_list.handle, file_), 0);
  for (const char* name : {"MVIEW", "MVCOL1"})
    zp_add_detail_item(edit_list.handle, xio_num(file_, 2, kInvoiceView, name), xio_num(file_, 2, kInvoiceView, name),
                       0, 0);
  ViewGrid& g = Grid(false, &edit_list);
  g.before_images = true;
  Play("key Up\ntype 302 \"TJOB\"\nbutton 3\n");
  EXPECT_EQ(zp_get_lines(edit_list.handle),
            (std::vector<std::string>{"Before    Service  AINV", "After     Service  TJOB"}));

  const short printer = xp_open_printer({"Edit", "Edit", XP_WIDE, false});
  ASSERT_EQ(zp_print_edit_lists(kTask, printer), ZP_PRINTED);
  std::string where;
  ASSERT_EQ(xp_close_printer(printer, &where), XP_READY) << where;
  std::ifstream in(where);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "EDITED TRANSACTIONS"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "After     Service  TJOB"), lines.end());
  grid_.reset();  // frees the list's detail items
  zp_cls_print_file(edit_list.handle);
}

}  // namespace
