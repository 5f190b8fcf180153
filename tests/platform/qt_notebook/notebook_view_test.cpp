// A notebook window drawn by the Qt front end: a real table with a check-box column, amounts
// right-aligned and hidden columns left out, tabs, and a window that grows but never below its
// least size; clicks, Space and tabs reach the model as the events of the macro of the same
// actions.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "platform/qt/dm_view.h"
#include "platform/qt/front_end.h"
#include "platform/text/format.h"
#include "platform/ui/data_manager.h"
#include "platform/ui/script.h"
#include "platform/ui/transcript.h"
#include "tests/support/drive_front_end.h"
#include "tests/support/offscreen_qt.h"

namespace {

namespace fs = std::filesystem;

// A page of three rows: a tick, a code the user hid, an amount. A click on the tick or Space
// alone toggles the row's tick; the total of ticked amounts shows in control 1014.
class TickPage : public qvdmNBDialog {
 public:
  // The columns added to the grid match the source's columns by name, and both the grid and the
  // controls work on raw pointers to objects this page owns. Show comes last, when the layout and
  // the texts of the three controls are set.
  explicit TickPage(qvdmNotebook* notebook) : qvdmNBDialog(notebook, 148, 47) {
    std::vector<qvdmRow> rows;
    // Amounts are held in cents, so the rows show as 100.00, 25.50 and -5.00.
    for (double cents : {10000.0, 2550.0, -500.0})
      rows.push_back({qvdmMakeCell(qvBool(false)), qvdmMakeCell(qvAlpha("C")), qvdmMakeCell(qvCurrency(cents))});
    const qvBool tick;
    const qvAlpha code;
    const qvCurrency amount;
    source_ = std::make_unique<qvdmQVDataMemDataSource>(std::move(rows),
                                                        std::vector<std::string>{"CheckBox", "Code", "Amount"},
                                                        std::vector<const qvData*>{&tick, &code, &amount});
    qvdmGridAttribs attribs;
    attribs.grid_style = qvdmGridAttribs::GRID_ALLOW_HIDESHOW_COLS_UI;
    grid_ = std::make_unique<qvdmGridWnd>(1013, attribs, source_.get());
    grid_->AddColumn("CheckBox", {"Bill", 25, false}, std::make_unique<qvdmCheckBox>());
    grid_->AddColumn("Code", {"Code", 40, false}, std::make_unique<qvdmEditLine>());
    auto amount_line = std::make_unique<qvdmEditLine>();
    amount_line->right_aligned = true;
    grid_->AddColumn("Amount", {"Amount", 75, false}, std::move(amount_line));
    // The source still has three columns after this. The amount stays column 2 of the source but
    // becomes column 1 of the table on the screen.
    grid_->HideColumn(1, true);
    controls_.SetControlCallback(QVDM_CONTROL_CLICK, [this](const qvdmKey&) { return Toggle(); });
    // Space with Shift, Ctrl or Alt held leaves the tick alone. The handler returns 0 whether it
    // toggled or not, unlike the click handler, which passes on the 1 of Toggle.
    controls_.SetControlCallback(QVDM_CONTROL_KEY, [this](const qvdmKey& key) {
      if (key.code == qvdmKey::Space && !key.shift && !key.ctrl && !key.alt) Toggle();
      return short{0};
    });
    grid_->SetControlMgr(&controls_);
    AttachEdit(1014);
    SetLayout({{{1020, 300}}, {{0, 0}, {1017, 65}, {1014, 60}}});
    SetText(1020, "Several jobs on this invoice.");
    SetText(1017, "Total:");
    SetText(1014, "0.00");
    grid_->Show();
  }
  qvdmGridWnd* Grid() const override { return grid_.get(); }
  // Keeps the control numbers in the order of arrival, so that a test can check which
  // double-clicks reached the page.
  std::string OnDoubleClick(short control) override {
    double_clicked.push_back(control);
    return "";
  }
  std::vector<short> double_clicked;

 private:
  // Works on the source's current row, so the click or key must have made its row current before.
  // The row is marked changed and validated before the total is summed, because the sum reads the
  // cells of the source and has to include the new tick.
  short Toggle() {
    const bool ticked = source_->NewValueAsString("CheckBox") == "true";
    source_->SetValueAsString("CheckBox", ticked ? "false" : "true");
    source_->SetRowChanged();
    source_->ValidateRow();
    // With rows 1 and 2 ticked the sum is 10000 + 2550 = 12550 cents, and control 1014 shows
    // 125.50.
    double total = 0;
    for (int r = 0; r < source_->RowCount(); ++r)
      if (source_->Cell(r, 0).number != 0) total += source_->Cell(r, 2).number;
    SetText(1014, xk_format_amount(total));
    return 1;
  }
  // Declared before the grid, which holds a raw pointer to it: members go in reverse order, so the
  // grid is destroyed first.
  std::unique_ptr<qvdmQVDataMemDataSource> source_;
  std::unique_ptr<qvdmGridWnd> grid_;
  qvdmControlMgr controls_;
};

// The second tab has no grid, which makes it enough for testing the change of tabs.
class EmptyPage : public qvdmNBDialog {
 public:
  using qvdmNBDialog::qvdmNBDialog;
  qvdmGridWnd* Grid() const override { return nullptr; }
};

// Only button 1, the OK button that Build draws, closes the window. Other buttons, such as the
// Help button 9 of one test, and other messages just get the answer 1.
short CloseOnOk(short window, short message, short, short, short id, long, long) {
  if (message == XW_MSG_BUTTON && id == 1) xw_cls_window(window);
  return 1;
}

// The model (notebook, pages and window) is built first and the front end is put on top of it.
// Tests act on the widgets and then check the widgets, the page or the transcript.
class NotebookViewTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

  // The configuration folder is set before the front end is made and carries the process number,
  // so that runs side by side do not share settings or touch the user's own.
  void SetUp() override {
    config_ = fs::temp_directory_path() / ("qt_notebook_" + std::to_string(::getpid()));
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    ui::Reset();
    Build();
    front_ = std::make_unique<qtui::FrontEnd>();
  }
  // Takes things down from the outside in: the front end, the model's windows, the pages, and last
  // the notebook, to which each page was given a pointer.
  void TearDown() override {
    front_.reset();
    ui::Reset();
    pages_.clear();
    notebook_.reset();
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(config_);
  }

  // Stands apart from SetUp because the macro test builds the same notebook a second time. It
  // needs pages_ to be empty, as it picks the pages by the indexes 0 and 1.
  void Build() {
    notebook_ = std::make_unique<qvdmNotebook>();
    pages_.push_back(std::make_unique<TickPage>(notebook_.get()));
    pages_.push_back(std::make_unique<EmptyPage>(notebook_.get(), 150, 48));
    notebook_->AddPage(std::make_unique<qvdmNBStdPageMgr>(pages_[0].get(), "Invoices"));
    notebook_->AddPage(std::make_unique<qvdmNBStdPageMgr>(pages_[1].get(), "Distributions"));
    notebook_->Show();
    window_ = qvdmOpenNotebookWindow(7, "Select Invoices", notebook_.get(), CloseOnOk, nullptr);
    xw_draw_button(window_, 1, "~OK", 0, 0, 0);
    ui::Idle();
  }

  // Compares the number of steps that ran with the number given, so a drive that ends early fails
  // the test instead of passing with its checks left out.
  void Drive(std::vector<std::function<void()>> steps) {
    EXPECT_EQ(testsupport::DriveSteps(*front_, steps), steps.size());
  }

  void Check();
  // Looked up at each call by the window number. It is null when the front end has no notebook
  // view for that window, and Check tests this before it goes on.
  qtui::NotebookView* View() const { return dynamic_cast<qtui::NotebookView*>(front_->View(window_)); }
  QTableWidget* Table() const { return View()->Table(0); }
  // Row and column count from 0 among the columns shown, so column 1 is the amount. The click goes
  // to the viewport because the rectangles of items are in its coordinates.
  void ClickCell(int row, int column) {
    QTableWidget* table = Table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(row, column)).center());
  }

  fs::path config_;
  std::unique_ptr<qvdmNotebook> notebook_;
  // In the order of the tabs: the tick page at 0, the empty page at 1. Tests cast the first to
  // TickPage on the strength of this.
  std::vector<std::unique_ptr<qvdmNBDialog>> pages_;
  short window_ = 0;
  std::unique_ptr<qtui::FrontEnd> front_;
};

TEST_F(NotebookViewTest, TheTableShowsTicksAmountsRightAlignedAndOnlyTheColumnsShown) {
  Drive({[&] { Check(); }});
}

// A member of its own, called as the only step of a drive. A failing ASSERT leaves this function
// only.
void NotebookViewTest::Check() {
  ASSERT_NE(View(), nullptr);
  QTableWidget* table = Table();
  ASSERT_EQ(table->columnCount(), 2);  // the code column is hidden
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Bill");
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Amount");
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->item(0, 0)->checkState(), Qt::Unchecked);
  // Item row 1 is the second row, 2550 cents. Only the tick column may carry a check box, hence
  // the test of the item's flags below.
  EXPECT_EQ(table->item(1, 1)->text(), "25.50");
  EXPECT_EQ(table->item(2, 1)->text(), "-5.00");
  EXPECT_TRUE(table->item(1, 1)->textAlignment() & Qt::AlignRight);
  EXPECT_FALSE(table->item(1, 1)->flags() & Qt::ItemIsUserCheckable);
  EXPECT_EQ(View()->Tabs()->count(), 2);
  EXPECT_EQ(View()->Tabs()->tabText(1), "Distributions");
  // Never smaller than its least size in dialog units; the user may make it larger.
  QWidget* frame = front_->Frame(window_);
  ASSERT_NE(frame, nullptr);
  // The least size is given in dialog units and Qt measures in pixels, so it is converted with the
  // view's own units before the comparison.
  const qvDialogUnit units = View()->Units();
  EXPECT_GE(View()->minimumWidth(), units.X(QVDM_NOTEBOOK_MIN_WIDTH));
  EXPECT_GE(View()->minimumHeight(), units.Y(QVDM_NOTEBOOK_MIN_HEIGHT));
  // Qt holds a resize within a widget's least and greatest size, so a frame of fixed size would
  // not reach the larger width.
  frame->resize(frame->minimumSizeHint() + QSize(200, 100));
  EXPECT_GT(frame->width(), frame->minimumSizeHint().width());
}

// The buttons stand in one row at the bottom right, 7 dialog units from the edges, and the
// notebook fills the rest, also when the window grows.
TEST_F(NotebookViewTest, TheButtonsAndTheNotebookFollowTheWindowsSize) {
  // The Help button is added in a step of its own, and the places are measured in the next one,
  // when the view has both buttons.
  Drive({[&] {
    xw_draw_button(window_, 9, "~Help", 0, 0, 0);
    ui::Idle();
  },
         [&] {
           qtui::NotebookView* view = View();
           const qvDialogUnit units = view->Units();
           const int slack_x = units.X(1) + 1, slack_y = units.Y(1) + 1;  // a view's size is whole units
           const QSize least = view->minimumSize();
           // The same distances must hold at the least size and at a larger one, which shows that
           // the layout follows the window.
           for (const QSize& size : {least, least + QSize(200, 100)}) {
             SCOPED_TRACE(size.width());
             view->resize(size);
             const QRect ok = view->ButtonWidget(1)->geometry(), help = view->ButtonWidget(9)->geometry();
             const QRect tabs = view->Tabs()->geometry();
             // QRect's right() and bottom() name the last pixel inside: a button at x 10 with
             // width 5 has right() 14. Adding 1 gives the true edge, and the gaps between widgets
             // below subtract 1 for the same reason.
             EXPECT_NEAR(help.right() + 1, size.width() - units.X(7), slack_x);
             EXPECT_NEAR(help.bottom() + 1, size.height() - units.Y(7), slack_y);
             EXPECT_EQ(ok.top(), help.top());
             EXPECT_NEAR(help.left() - ok.right() - 1, units.X(1), 1);
             EXPECT_NEAR(ok.width(), units.X(50), 1);
             EXPECT_NEAR(ok.height(), units.Y(14), 1);
             EXPECT_EQ(tabs.topLeft(), QPoint(units.X(7), units.Y(7)));
             EXPECT_NEAR(ok.top() - tabs.bottom() - 1, units.Y(7), 1);
             EXPECT_NEAR(tabs.right() + 1, help.right() + 1, 1);
           }
         }});
}

// A double-click at a control's place reaches the page, also where the control is hidden; the
// control's colour is the model's.
TEST_F(NotebookViewTest, ADoubleClickReachesThePageAtAControlsPlaceAndColoursAreTheModels) {
  auto* page = static_cast<TickPage*>(pages_[0].get());
  QPoint place;
  Drive({[&] {
           QWidget* warning = View()->Control(0, 1020);
           ASSERT_NE(warning, nullptr);
           // Kept in the parent's coordinates while the control is still visible, because the
           // third step double-clicks the parent at this place once the control is hidden.
           place = warning->mapTo(warning->parentWidget(), warning->rect().center());
           QTest::mouseDClick(warning, Qt::LeftButton);
         },
         [&] {
           page->ShowControl(1020, false);
           // The model's colour has blue in its high byte, the reverse of Qt's usual red, green,
           // blue order, so this must arrive as QColor(0, 0, 255).
           page->SetTextColour(1020, 0xFF0000);  // blue
         },
         [&] {
           QWidget* warning = View()->Control(0, 1020);
           EXPECT_FALSE(warning->isVisible());
           EXPECT_EQ(warning->palette().color(QPalette::WindowText), QColor(0, 0, 255));
           QTest::mouseDClick(warning->parentWidget(), Qt::LeftButton, {}, place);
         },
         [&] { QTest::mouseDClick(View()->Control(0, 1017), Qt::LeftButton); }});
  // The warning counts twice, once visible and once hidden, followed by the label of the total.
  EXPECT_EQ(page->double_clicked, (std::vector<short>{1020, 1020, 1017}));
}

// The same actions are done twice on fresh notebooks, by mouse and keys through the front end and
// by a macro without it, and the actions in the two transcripts are compared.
TEST_F(NotebookViewTest, ClicksSpaceAndTabsAreTheMacroOfTheSameActions) {
  std::ostringstream by_hand;
  {
    ui::Transcript transcript(by_hand);
    Drive({
        [&] { ClickCell(0, 0); },
        [&] {
          EXPECT_EQ(Table()->item(0, 0)->checkState(), Qt::Checked);
          EXPECT_EQ(qobject_cast<QLineEdit*>(View()->Control(0, 1014))->text(), "100.00");
          ClickCell(1, 1);  // the amount: the row takes the focus, no tick
        },
        [&] { QTest::keyClick(Table(), Qt::Key_Space); },
        [&] { QTest::keyClick(Table(), Qt::Key_Space, Qt::ShiftModifier); },
        [&] { QTest::keyClick(Table(), Qt::Key_Space, Qt::ControlModifier); },
        [&] {
          EXPECT_EQ(Table()->item(1, 0)->checkState(), Qt::Checked);
          EXPECT_EQ(qobject_cast<QLineEdit*>(View()->Control(0, 1014))->text(), "125.50");
          // Clicks the tab bar itself, as a user would, so that the change of tab travels from the
          // widget to the model.
          QTabBar* bar = View()->Tabs()->tabBar();
          QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        },
        [&] { EXPECT_EQ(View()->Tabs()->currentIndex(), 1); },
    });
  }
  // Clears the first notebook in the order of TearDown. Build then replaces notebook_, whose pages
  // are already gone.
  front_.reset();
  ui::Reset();
  pages_.clear();
  Build();
  std::ostringstream by_macro;
  {
    ui::Transcript transcript(by_macro);
    // The macro counts rows from 1 and the cell clicks above from 0: "tick 1" is ClickCell(0, 0),
    // and "click 2 Amount" is ClickCell(1, 1).
    ui::Script script("notebook.mac", R"(
      tick 1
      expect control 1014 "100.00"
      click 2 Amount
      gridkey 2 Space Shift+Space Ctrl+Space
      expect cell 2 CheckBox true
      expect control 1014 "125.50"
      tab Distributions
      expect tab 2
    )");
    ui::SetInput(&script);
    ui::Run();
    // The input is a pointer to the local script, so it is taken back before the script goes out
    // of scope.
    ui::SetInput(nullptr);
  }
  // Keeps only the lines that start with "> " and drops the rest of the transcript, so that the
  // comparison rests on the actions alone.
  const auto actions = [](const std::string& text) {
    std::string lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("> ")) lines += line + "\n";
    return lines;
  };
  // Two transcripts without actions would be equal too, so the first must hold some.
  EXPECT_FALSE(actions(by_hand.str()).empty());
  EXPECT_EQ(actions(by_hand.str()), actions(by_macro.str()));
}

}  // namespace
