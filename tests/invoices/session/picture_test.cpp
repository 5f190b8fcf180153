// The Enter Invoices window as the Qt front end draws it, offscreen, over a batch of three
// invoices: the invoice grid above the distribution grid, the totals, the information and the
// buttons beside them. The picture stays in the build tree (screenshots/invoice_entry.png).
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "platform/grid/grid.h"
#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include "tests/invoices/session/session_company.h"
#include "tests/support/drive_front_end.h"
#include "tests/support/layout_check.h"
#include "tests/support/offscreen_qt.h"

namespace sessiontest {
namespace {

class InvoiceWindowPicture : public SessionCompany<> {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  void TearDown() override {
    front_.reset();
    SessionCompany::TearDown();
  }
  // Runs the model with the front end as its input; each step runs when the front end waits
  // for the user.
  void Drive(const std::vector<std::function<void()>>& steps) {
    EXPECT_EQ(testsupport::DriveFrontEnd(*front_, [&] { Task().Start(); }, steps), steps.size());
  }
  void Act(ui::InputEvent::Kind kind, short window, short field, short number) {
    testsupport::Act(*front_, kind, window, field, number);
  }

  // The widget with Qt's focus, where the user's keys go (the main window's while no window
  // of the program is active, as after a popup closed offscreen).
  QWidget* Focused() const {
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused : front_->Main().focusWidget();
  }
  // Types into the cell or field with the cursor, then leaves it with Tab.
  void TypeAndTab(const QString& text) {
    QTest::keyClicks(Focused(), text);
    QTest::keyClick(Focused(), Qt::Key_Tab);
  }
  QString FocusedText() const {
    auto* edit = qobject_cast<QLineEdit*>(Focused());
    return edit ? edit->text() : QString();
  }
  const ui::Window* Input() const { return ui::FindWindow(ui::InputWindow()); }

  std::unique_ptr<qtui::FrontEnd> front_;
};

TEST_F(InvoiceWindowPicture, TheEntryWindowShowsTheBatchsInvoicesAboveTheirDistributions) {
  LoadModules();
  SetViewColumns({"AINV", "AINVDAT", "ADESC", "TAMT", "ARETHLD", "TJOB", "TDA", "TCA"});
  arInvoiceEntrySession* entered = OpenSession();
  StoreThreeInvoices(entered);
  entered->Free();

  front_ = std::make_unique<qtui::FrontEnd>();
  front_->Main().resize(1280, 800);
  front_->Main().show();
  short window = 0;
  Drive({
      [&] { Act(ui::InputEvent::Kind::Command, 0, 0, 1); },
      // The open batch of the three invoices is chosen.
      [&] { Act(ui::InputEvent::Kind::Select, ui::InputWindow(), 1, 1); },
      [&] { Act(ui::InputEvent::Kind::Button, ui::InputWindow(), 0, 1); },
      [&] {
        ASSERT_TRUE(Task().IsActive());
        QCoreApplication::processEvents();
        EXPECT_THAT(testsupport::LayoutFaultsOfShownWindows(), ::testing::IsEmpty());
        const QPixmap picture = front_->Main().grab();
        std::filesystem::create_directories(AR_SCREENSHOT_DIR);
        EXPECT_TRUE(picture.save(QStringLiteral(AR_SCREENSHOT_DIR "/invoice_entry.png"), "PNG"));
        window = ui::InputWindow();
        for (short handle : ui::OpenWindows())
          if (const ui::Window* w = ui::FindWindow(handle); w && w->library == "EI" && w->panel == "MAIN") window = handle;
        Act(ui::InputEvent::Kind::Close, window, 0, 0);
      },
  });
  EXPECT_FALSE(Task().IsActive());
  EXPECT_NE(window, 0);
}

// A clerk enters a two-line invoice with the keyboard only: the amount typed into a cell that
// shows 0.00 replaces it, "Lab" picks Labor in the amount type, Alt+F presses Finish; the
// invoice is stored, its journal printed and the batch posted.
TEST_F(InvoiceWindowPicture, AClerkEntersAnInvoiceByKeyboardOnly) {
  LoadModules();
  SetViewColumns({"AINV", "AINVDAT", "TAMT", "TDA", "TCA"});
  front_ = std::make_unique<qtui::FrontEnd>();
  front_->Main().resize(1280, 800);
  front_->Main().show();
  const auto in = [&](const char* panel) { return Input() && Input()->panel == panel; };
  Drive({
      [&] { Act(ui::InputEvent::Kind::Command, 0, 0, 1); },
      [&] {
        ASSERT_TRUE(in("FGRID")) << "the cursor starts in the customer cell";
        TypeAndTab("ACME");
      },
      [&] { QTest::keyClick(Focused(), Qt::Key_Tab); },
      [&] { QTest::keyClick(Focused(), Qt::Key_Tab); },
      [&] {
        EXPECT_EQ(FocusedText(), "0.00");
        TypeAndTab("1000");
      },
      [&] {
        // Nothing distributed yet: the distributions offer a billing line of the whole amount.
        ASSERT_TRUE(in("DFGRID"));
        QTest::keyClicks(Focused(), "Lab");
      },
      [&] {
        EXPECT_EQ(Input()->FindField(Input()->active_field)->shown, "Labor");
        // F4 drops the amount types down under the cell; Escape closes them again.
        QTest::keyClick(Focused(), Qt::Key_F4);
        QWidget* list = QApplication::activePopupWidget();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->isVisible());
        QTest::keyClick(list, Qt::Key_Escape);
      },
      [&] {
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(Input()->FindField(Input()->active_field)->shown, "Labor");
        QTest::keyClick(Focused(), Qt::Key_Tab);
      },
      [&] { TypeAndTab("600"); },
      [&] { TypeAndTab("1200-00"); },
      [&] { TypeAndTab("4000-00"); },
      [&] {
        // The second line: the rest, on a billing line.
        EXPECT_EQ(Input()->FindField(Input()->active_field)->shown, "Billing");
        QTest::keyClick(Focused(), Qt::Key_Tab);
      },
      [&] {
        // The line kept its default type: it offers what is left to distribute, selected, so
        // typing replaces it.
        EXPECT_EQ(FocusedText(), "400.00");
        TypeAndTab("400");
      },
      [&] { TypeAndTab("1200-00"); },
      [&] { TypeAndTab("4000-00"); },
      // Finish ends the distributions, then the entries.
      [&] { QTest::keyClick(Focused(), Qt::Key_F, Qt::AltModifier); },
      [&] {
        ASSERT_TRUE(in("FGRID")) << "the distributions ended: back in the invoices";
        QTest::keyClick(Focused(), Qt::Key_F, Qt::AltModifier);
      },
      [&] {
        ASSERT_EQ(Input()->panel, "HUB");
        QTest::keyClick(Focused(), Qt::Key_P, Qt::AltModifier);  // ~Print
      },
      [&] { QTest::keyClick(Focused(), Qt::Key_Y); },       // post the batch
      [&] { QTest::keyClick(Focused(), Qt::Key_Return); },  // it is posted
  });
  EXPECT_FALSE(Task().IsActive());
  std::vector<Row> entered;
  for (const Row& a : Activities(""))
    if (a.text("ACUST") == "ACME" && a.number("AAMT") == 100000) entered.push_back(a);
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0].number("ASTAT"), AR_ACTIVITY_POSTED);
  EXPECT_EQ(Reports().size(), 1u);
}

// The entry window is one frame at 1280x800: its grids and its button panel in it, every button
// in sight; Tile keeps the frame whole; Escape in a grid closes the window as its close does;
// the next time it opens where the user left it.
TEST_F(InvoiceWindowPicture, TheEntryWindowIsOneFrameWithEveryButtonInSight) {
  LoadModules();
  SetViewColumns({"AINV", "AINVDAT", "ADESC", "TAMT", "ARETHLD", "TJOB", "TDA", "TCA"});
  front_ = std::make_unique<qtui::FrontEnd>();
  front_->Main().resize(1280, 800);
  front_->Main().show();
  const QRect moved(24, 36, 1100, 520);
  Drive({
      [&] { Act(ui::InputEvent::Kind::Command, 0, 0, 1); },
      [&] {
        QWidget* frame = front_->Frame(ui::InputWindow());
        ASSERT_NE(qobject_cast<QMdiSubWindow*>(frame), nullptr);
        for (short handle : ui::OpenWindows()) {
          const ui::Window* window = ui::FindWindow(handle);
          if (window->library == "EI" || window->library == "EP") {
            EXPECT_EQ(front_->Frame(handle), frame) << window->panel;
          }
        }
        const QWidget* area = front_->Main().Area()->viewport();
        const short panel = xg_button_window(xg_grid_of_window(ui::InputWindow()));
        ASSERT_NE(ui::FindWindow(panel), nullptr);
        for (const ui::Button& b : ui::FindWindow(panel)->buttons) {
          QPushButton* button = front_->ButtonWidget(panel, b.number);
          ASSERT_NE(button, nullptr);
          const QRect shown(button->mapTo(area, QPoint(0, 0)), button->size());
          EXPECT_TRUE(button->isVisible() && area->rect().contains(shown)) << b.caption;
        }
        front_->Main().Area()->tileSubWindows();
        QCoreApplication::processEvents();
        EXPECT_EQ(front_->Frame(ui::InputWindow()), frame) << "tiled, the frame stays whole";
        EXPECT_EQ(frame->size(), area->size());
        frame->setGeometry(moved);
        QTest::keyClick(Focused(), Qt::Key_Escape);
      },
  });
  EXPECT_FALSE(Task().IsActive()) << "Escape closed the entry window";
  front_ = std::make_unique<qtui::FrontEnd>();
  front_->Main().resize(1280, 800);
  front_->Main().show();
  Drive({
      [&] { Act(ui::InputEvent::Kind::Command, 0, 0, 1); },
      // The batch the first run left open is chosen.
      [&] { Act(ui::InputEvent::Kind::Select, ui::InputWindow(), 1, 1); },
      [&] { Act(ui::InputEvent::Kind::Button, ui::InputWindow(), 0, 1); },
      [&] {
        EXPECT_EQ(front_->Frame(ui::InputWindow())->geometry(), moved);
        QTest::keyClick(Focused(), Qt::Key_Escape);
      },
  });
  EXPECT_FALSE(Task().IsActive());
}

}  // namespace
}  // namespace sessiontest
