// The receivables entry grid's own rules: the retainage of a line against its amount, the
// information panel beside the grid, and the defaults of a new line's cells.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "entry/ar_grid.h"
#include "platform/base/date.h"
#include "platform/batch/batch.h"
#include "platform/io/io.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"
#include "tests/support/company.h"

namespace {

using ::testing::ElementsAreArray;

// The string-table ids of the messages shown.
class Shown : public ui::Observer {
 public:
  // Listens for as long as the object lives, so it must be created before the call whose messages
  // are wanted.
  Shown() { ui::AddObserver(this); }
  // Without this the list of observers would keep a pointer to a destroyed object.
  ~Shown() override { ui::RemoveObserver(this); }
  void MessageShown(const ui::Message& m) override { ids.push_back(m.id); }
  std::vector<long> ids;
};

// One case of the check: messages holds the ids expected in order, and is empty where the
// retainage fits.
struct Retainage {
  const char* name;
  double amount, retainage;
  short amount_type;
  bool fits;
  std::vector<long> messages;
};

class RetainageCheck : public ::testing::TestWithParam<Retainage> {
 protected:
  void SetUp() override {
    ui::Reset();
    // No script answers here, so the messages are raised in the background, where the observer
    // still receives them.
    ui::SetBackground(true);
  }
  void TearDown() override {
    ui::SetBackground(false);
    ui::Reset();
  }
};

// Sizes are compared in the direction of the amount: -12000 against -10000 is too much, just as
// 12000 against 10000 is. A wrong sign gives message 10327, too large a value 10315.
TEST_P(RetainageCheck, RefusesRetainageOfTheOtherSignOrAboveTheAmount) {
  const Retainage& r = GetParam();
  Shown shown;
  EXPECT_EQ(ar_check_retainage_against_amount(r.amount, r.retainage, r.amount_type), r.fits);
  EXPECT_THAT(shown.ids, ElementsAreArray(r.messages));
}

// Amount types 14 and 21 lift the size limit, so 12000 on 10000 passes, but -100 on 10000 with
// type 21 is still refused for its sign.
const Retainage kRetainage[] = {
    {"Part", 10000, 1000, 1, true, {}},
    {"AllOfIt", 10000, 10000, 1, true, {}},
    {"AboveTheAmount", 10000, 12000, 1, false, {10315}},
    {"BelowANegativeAmount", -10000, -12000, 1, false, {10315}},
    {"NegativeOnAPositiveAmount", 10000, -100, 1, false, {10327}},
    {"PositiveOnANegativeAmount", -10000, 100, 1, false, {10327}},
    {"OverbilledMayExceedTheAmount", 10000, 12000, 14, true, {}},
    {"OverbilledTaxMayExceedTheAmount", 10000, 12000, 21, true, {}},
    {"OverbilledKeepsTheSignRule", 10000, -100, 21, false, {10327}},
};
// gtest builds test names from these strings, so they must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Lines, RetainageCheck, ::testing::ValuesIn(kRetainage),
                         [](const ::testing::TestParamInfo<Retainage>& r) { return r.param.name; });

class InfoPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Reset();
    // The folder has to be known before the panel is displayed, because the panel's screen is
    // looked up there.
    ui::AddScreenFolder(ENTRY_TEST_SCREENS);
    window_ = xw_display_panel(0, "CTEST", "INFO", 1, nullptr, nullptr);
    ASSERT_NE(window_, 0);
  }
  void TearDown() override { ui::Reset(); }

  static x_value_def Text(const char* text) {
    x_value_def v{};
    x_set_alpha(v, text);
    return v;
  }
  // Label and value a field shows ("" for a hidden field).
  std::string Shows(short field) const {
    xw_field_def def{};
    xw_get_field_def(window_, field, &def);
    // Hidden fields are reported as empty, so a test can tell an unused field from one showing a
    // label.
    if (def.hidden) return "";
    x_value_def v{};
    xw_get_field(window_, field, &v);
    return std::string(def.label) + " " + v.alpha;
  }

  short window_ = 0;
};

TEST_F(InfoPanel, AFullRangeScrollsUpForTheNextValue) {
  arGridInfoPanel panel(window_);
  // Fields 1 and 2 are the range and 17 is the label width; three items then compete for two
  // fields.
  panel.SetFieldRange(1, 2, 17);
  // Adding an item only makes its name and label known. It takes a field when its first value
  // arrives.
  panel.AddField("TJOB", "Job", 0);
  panel.AddField("TEXTRA", "Extra", 0);
  panel.AddField("TTAXID", "A tax id with a long label", 0);
  panel.SetFieldValue("TJOB", Text("Main Street"));
  panel.SetFieldValue("TEXTRA", Text("Change order 4"));
  EXPECT_EQ(Shows(1), "Job: Main Street");
  EXPECT_EQ(Shows(2), "Extra: Change order 4");
  // Both fields are taken, so Extra moves from field 2 to field 1 and the new value goes into
  // field 2. The label is cut after 17 characters, which leaves no room for its colon.
  panel.SetFieldValue("TTAXID", Text("State tax"));
  EXPECT_EQ(Shows(1), "Extra: Change order 4") << "the first value left the panel";
  EXPECT_EQ(Shows(2), "A tax id with a l State tax") << "labels are cut to their width";
  panel.SetFieldValue("TNONE", Text("nothing"));  // no such item: nothing changes
  EXPECT_EQ(Shows(2), "A tax id with a l State tax");

  panel.ClearRange();  // a new line starts
  EXPECT_EQ(Shows(1), "");
  // Clearing empties the fields but keeps the items, so the tax id can be set again and starts at
  // field 1.
  panel.SetFieldValue("TTAXID", Text("County tax"));
  EXPECT_EQ(Shows(1), "A tax id with a l County tax");
}

// Lines of a job and an accounting date of a transaction file, stored nowhere: only new lines.
class DatedLines : public arGrid {
 public:
  explicit DatedLines(short transaction, arActivityInfo* entry = nullptr)
      : arGrid(7, C3_FILE_MODE, 0, 0, "CTEST", "", "SGRID", 1, entry, nullptr, nullptr, nullptr, nullptr, nullptr) {
    DisplayPanels(0);
    cb_->button_window = cb_->grid_window;
    cb_->append_line = 1;
    cb_->grid_active = 1;
    AddFileColumn(transaction, 1, "TJOB", 1, 0, 0, 0, nullptr, 0, 0, 0);
    AddFileColumn(transaction, 1, "TADATE", 2, 0, 0, 0, nullptr, 0, 0, 0);
    DisplayGrid();
    FillGrid();
    SetActiveField();
  }
  // No stored record is accepted, so the grid consists of newly entered lines.
  short RecordBelongsToGrid() override { return 0; }
  short Window() const { return cb_->grid_window; }
  std::string Date(short line) const {
    x_value_def v{};
    xw_get_field(cb_->grid_window, xg_field_num(cb_->grid, line, 2), &v);
    // A year of zero stands for an empty date cell.
    return v.date.year ? xd_to_iso(v.date) : "";
  }
};

class DatedLineGrid : public testsupport::CompanyTest {
 protected:
  void SetUp() override {
    ui::AddScreenFolder(ENTRY_TEST_SCREENS);
    OpenCompany();
    // The default date is compared with 2024-03-15, so today must not depend on the clock.
    FixToday();
    xio_open_def def;
    ASSERT_EQ(xio_init_open_def(&def, (folder_ / "TRAN.TST").string(), XIO_UPDATE, 1, "ar_transaction"), 0);
    ASSERT_EQ(xio_open_file(&def), 0);
    transaction_ = def.file;
    grid_ = std::make_unique<DatedLines>(transaction_);
  }
  void TearDown() override {
    // The grid works on the open transaction file, so it goes before the base class tears the
    // company down.
    grid_.reset();
    CompanyTest::TearDown();
  }
  short transaction_ = 0;
  std::unique_ptr<DatedLines> grid_;
};

TEST_F(DatedLineGrid, ADateIsTodayOnTheFirstLineAndTheLineAboveFurtherDown) {
  Play("type 101 J1\nkey Tab\n");
  EXPECT_EQ(grid_->Date(1), "2024-03-15") << "today on the first line";
  Play("type 102 \"02/01/2024\"\nbutton 3\ntype 201 J2\nkey Tab\n");
  EXPECT_EQ(grid_->Date(2), "2024-02-01") << "the line above further down";
  // Leaving the cell and coming back must not apply the default a second time.
  Play("type 202 \"02/09/2024\"\nkey Tab\nkey BackTab\n");
  EXPECT_EQ(grid_->Date(2), "2024-02-09") << "a cell the user filled keeps its value";
}

// The batch button: the entry's batch term, unless the batch is of type 1 or there is none.
TEST_F(DatedLineGrid, TheBatchButtonNamesTheBatchOfTheEntry) {
  struct Case {
    bool batch;
    short type;
    const char* expected;
  };
  for (const Case& c : {Case{false, 0, "absent"}, Case{true, 1, "absent"}, Case{true, 2, "present"}}) {
    zzBatch batch("AR", 7, 0);
    batch.SetType(c.type);
    arActivityInfo entry{};
    entry.batch = c.batch ? &batch : nullptr;
    // The new grid is constructed before the assignment destroys the previous one, so on the first
    // pass it briefly exists beside the grid from the setup.
    grid_ = std::make_unique<DatedLines>(transaction_, &entry);
    grid_->DrawButtons(grid_->Window());
    Play(std::string("expect button 13 ") + c.expected + "\n");
    // The grid holds the address of entry, which in turn points to batch. Both end with this pass,
    // so the grid must go first.
    grid_.reset();
  }
}

// Lines of a tax id, linked to a tax file, whose list button lists the tax file's ids.
class TaxIdLines : public arGrid {
 public:
  TaxIdLines(short transaction, short tax_file)
      : arGrid(7, C3_FILE_MODE, 0, 0, "CTEST", "", "SGRID", 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) {
    DisplayPanels(0);
    cb_->button_window = cb_->grid_window;
    cb_->append_line = 1;
    cb_->grid_active = 1;
    // The tax id column is linked to the tax file, which gives its list button something to list;
    // the job column has no link.
    AddFileColumn(transaction, 1, "TTAXID", 1, tax_file, 1, 0, nullptr, 0, 0, 0);
    AddFileColumn(transaction, 1, "TJOB", 2, 0, 0, 0, nullptr, 0, 0, 0);
    DisplayGrid();
    FillGrid();
    SetActiveField();
    DrawButtons(cb_->grid_window);
  }
  short RecordBelongsToGrid() override { return 0; }
  // Reads the cell on the screen, while Stored reads the row's own value; a pick has to reach
  // both.
  std::string Shown() const {
    x_value_def v{};
    xw_get_field(cb_->grid_window, xg_field_num(cb_->grid, 1, 1), &v);
    return v.alpha;
  }
  std::string Stored() const {
    x_value_def v{};
    GetRowField(1, &v);
    return v.alpha;
  }
};

TEST_F(DatedLineGrid, TheTaxIdListOpensAtTheTypedIdAndPutsThePickIntoTheCell) {
  // Removes the fixture's grid so that the scripts play into the tax id grid alone.
  grid_.reset();
  xio_open_def def;
  ASSERT_EQ(xio_init_open_def(&def, (folder_ / "TAX.TST").string(), XIO_UPDATE, 1, "tx_master"), 0);
  ASSERT_EQ(xio_open_file(&def), 0);
  const short tax_file = def.file;
  for (const char* id : {"CTY", "ST", "ZZ"}) {
    xio_clr_record(tax_file, 1);
    x_value_def v{};
    x_set_alpha(v, id);
    xio_put_field(tax_file, 1, xio_num(tax_file, 2, 1, "TAX"), &v);
    ASSERT_EQ(xio_wr_record(tax_file, 1), XIO_OK);
  }
  struct Case {
    const char* typed;
    const char* answer;  // what the list gets
    const char* expected;
  };
  // The list opens at the first id not below the typed text: "S" lies between CTY and ST, so Enter
  // picks ST, and an empty cell starts at CTY. Escape leaves the typed "S" in place.
  for (const Case& c : {Case{"S", "key Enter", "ST"}, Case{"", "key Enter", "CTY"}, Case{"S", "key Escape", "S"}}) {
    SCOPED_TRACE(std::string(c.typed) + " " + c.answer);
    TaxIdLines grid(transaction_, tax_file);
    if (*c.typed) Play(std::string("type 101 \"") + c.typed + "\"\n");
    // The window titles prove that the list really opened and that control came back to the grid.
    Play(std::string("button 5\nexpect window \"Taxes\"\n") + c.answer + "\nexpect window \"Grid Engine Test\"\n");
    EXPECT_EQ(grid.Shown(), c.expected);
    // Only a pick is compared with the row's value; after Escape the test looks at the screen
    // alone.
    if (std::string(c.expected) != c.typed) {
      EXPECT_EQ(grid.Stored(), c.expected);
    }
  }
}

}  // namespace
