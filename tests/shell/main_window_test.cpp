// The module's main window in the Qt front end, under the offscreen platform: its menus over
// none, one and three entry views of each kind (pictures in the build tree), the split buttons
// that drop their menus down when pressed, and the accelerator keys.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <filesystem>

#include "app/task.h"
#include "platform/control/control.h"
#include "platform/framework/menu_commands.h"
#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include "platform/qt/panel_view.h"
#include "platform/ui/menu.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "shell/app.h"
#include "shell/mainframe.h"
#include "tests/app/module_company.h"
#include "tests/support/offscreen_qt.h"

namespace apptest {
namespace {

// Drives a real Qt front end over a freshly made test company and checks what the user would see
// and trigger. Start brings the application up with the front end already in place, and TearDown
// removes it again. The first test pops menus up directly and photographs them. The other two hand
// the front end to the application as its input and act from an idle callback, one step per call,
// until a last step ends the run. Results gathered along the way are compared after Run returns.
class MainWindowTest : public ModuleCompany<CARApp> {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  void TearDown() override {
    // The front end was given to the application as its input, so it is destroyed before the base
    // fixture takes its own state down.
    front_.reset();
    ModuleCompany<CARApp>::TearDown();
  }

  void Start() {
    make_master(1, 1, 1);
    // Built before the interactive start, so the front end exists while the application opens its
    // windows. The script is local to this function, so a test that calls Run sets its own input
    // first.
    front_ = std::make_unique<qtui::FrontEnd>();
    ui::Script user("user", "");
    ASSERT_EQ(start_interactive(user), TRUE);
    QCoreApplication::processEvents();
  }

  QMenu* BarMenu(const QString& title) const {
    // The match is on the exact text with its ampersand, so "&Tasks" is found and "Tasks" is not.
    // No match gives null.
    for (QAction* action : front_->Main().menuBar()->actions())
      if (action->text() == title) return action->menu();
    return nullptr;
  }

  // The main window with a menu dropped down over it, as a PNG in the build tree.
  static void Picture(QWidget& window, QMenu& menu, const std::string& name) {
    // Lets the popup be laid out and painted before it is grabbed.
    QCoreApplication::processEvents();
    const QPixmap inside = window.grab();
    QPixmap picture(inside.size());
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, inside);
    // A popup is a top-level widget of its own, so grabbing the window leaves it out. It is drawn
    // on top at its screen position converted to window coordinates; what lies beyond the window's
    // edge is cut off.
    painter.drawPixmap(window.mapFromGlobal(menu.pos()), menu.grab());
    // The painter must let go of the pixmap before it is saved.
    painter.end();
    std::filesystem::create_directories(AR_SCREENSHOT_DIR);
    const std::string path = std::string(AR_SCREENSHOT_DIR) + "/" + name + ".png";
    ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG")) << path;
  }

  std::unique_ptr<qtui::FrontEnd> front_;
};

QStringList Texts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

TEST_F(MainWindowTest, TheTasksMenuAndTheSplitButtonsShowNoneOneOrThreeViews) {
  Start();
  qtui::MainWindow& main = front_->Main();
  ASSERT_TRUE(main.isVisible());
  // Each stage adds to the views already there: none, then Counter, then two more, making three.
  const std::vector<std::vector<ViewDef>> added{
      {}, {{"Counter", 4}}, {{"Retainage And Progress Billing", 1}, {"Zed", 9}}};
  // The number beside a name is its access-key position, counted from 1, and is used only once
  // there are several views: Counter with 4 becomes "Cou&nter...", while Zed with 9 is past its
  // end and gets no ampersand.
  const std::vector<QStringList> payment_items{
      {"&Customize..."}, {"&Counter..."}, {"Cou&nter...", "&Retainage And Progress Billing...", "Zed..."}};
  for (size_t stage = 0; stage < added.size(); ++stage) {
    SCOPED_TRACE(stage);
    if (!added[stage].empty()) {
      add_views(1, added[stage]);
      add_views(2, added[stage]);
      const short view_file = open(AR_OPEN_VIEW_FILE);
      app_.NotifyEntryViewsChanged(view_file);
      xio_cls_file(view_file);
      // Gives the window its turn to redraw the bars before they are looked up again.
      QCoreApplication::processEvents();
    }
    const std::string views = std::to_string(stage == 2 ? 3 : stage) + "_views";
    QMenu* tasks = BarMenu("&Tasks");
    ASSERT_NE(tasks, nullptr);
    tasks->popup(main.menuBar()->mapToGlobal(main.menuBar()->actionGeometry(tasks->menuAction()).bottomLeft()));
    Picture(main, *tasks, "main_window_tasks_" + views);
    // A single view is an item of the Tasks menu itself. With none it is absent, and with three
    // the views sit in a submenu, which Texts does not enter.
    EXPECT_EQ(Texts(*tasks).contains("&Enter Payments: Counter..."), stage == 1);
    tasks->hide();

    QToolButton* payments = main.ToolButton(AR_ID_PAYMENT_MENU);
    ASSERT_NE(payments, nullptr);
    EXPECT_EQ(payments->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(Texts(*payments->menu()), payment_items[stage]);
    payments->menu()->popup(payments->mapToGlobal(QPoint(0, payments->height())));
    Picture(main, *payments->menu(), "main_window_payment_button_" + views);
    payments->menu()->hide();
  }
  QMenu* tools = BarMenu("Too&ls");
  ASSERT_NE(tools, nullptr);
  tools->popup(main.menuBar()->mapToGlobal(main.menuBar()->actionGeometry(tools->menuAction()).bottomLeft()));
  Picture(main, *tools, "main_window_tools");
  tools->hide();
}

TEST_F(MainWindowTest, TheFaceOfASplitButtonDropsItsMenuDownAndTheAcceleratorsChooseCommands) {
  Start();
  qtui::MainWindow& main = front_->Main();
  struct Commands : ui::Observer {
    std::vector<short> taken;
    void InputTaken(const ui::InputEvent& event) override {
      if (event.kind == ui::InputEvent::Kind::Command) taken.push_back(event.number);
    }
  } commands;
  ui::AddObserver(&commands);
  ASSERT_NE(main.ToolButton(AR_ID_INVOICE_MENU), nullptr);
  bool dropped = false;
  int step = 0;
  // The bars may be drawn again after each command: the button is looked up each time.
  front_->OnIdle([&] {
    // The counter moves on before the step runs, so each idle call does the next one. What step 0
    // triggers is examined in step 1, after the application has had its turn to take the command.
    switch (step++) {
      case 0: main.ToolButton(AR_ID_INVOICE_MENU)->defaultAction()->trigger(); break;
      case 1:
        QCoreApplication::processEvents();
        dropped = main.ToolButton(AR_ID_INVOICE_MENU)->menu()->isVisible();
        main.ToolButton(AR_ID_INVOICE_MENU)->menu()->hide();
        QTest::keyClick(&main, Qt::Key_N, Qt::ControlModifier);
        break;
      case 2: QTest::keyClick(&main, Qt::Key_P, Qt::ControlModifier); break;
      case 3:
        // Print has no window to print: it says so.
        if (QWidget* box = front_->View(ui::InputWindow())) QTest::keyClick(box, Qt::Key_Escape);
        break;
      default: front_->End();
    }
  });
  app_.SetInput(front_.get());
  app_.Run();
  // The observer lives on this test's stack, so it must be unregistered before the test returns.
  ui::RemoveObserver(&commands);
  EXPECT_TRUE(dropped) << "pressing the face drops the views down";
  EXPECT_EQ(commands.taken, (std::vector<short>{AR_ID_INVOICE_MENU, 1010, 1210}));
}

// File > Open Company picks the folder with Qt's file dialog (typing the path stays possible);
// the Edit menu cuts and pastes in the field being edited; the company's new name titles the
// main window.
TEST_F(MainWindowTest, TheFileMenuPicksFoldersWithQtsDialogAndEditWorksOnTheFieldBeingEdited) {
  Start();
  qtui::MainWindow& main = front_->Main();
  // The folder exists but holds no company, so the refusal concerns its contents and not a missing
  // path.
  const fs::path not_a_company = folder_.string() + "-empty";
  fs::create_directories(not_a_company);
  QLineEdit* name = nullptr;
  std::string told;
  int step = 0;
  front_->OnIdle([&] {
    switch (step++) {
      case 0: main.MenuAction(QV_ID_OPEN_COMPANY)->trigger(); break;
      case 1: {
        QFileDialog* dialog = front_->FileDialog(ui::InputWindow());
        ASSERT_NE(dialog, nullptr) << "Open Company opens Qt's file dialog";
        EXPECT_EQ(dialog->windowTitle(), "Open Company");
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        // This is the object name of the line edit inside Qt's own dialog; a native dialog would
        // have no such child.
        auto* typed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(typed, nullptr);
        typed->clear();
        QTest::keyClicks(typed, QString::fromStdString(not_a_company.string()));
        QTest::keyClick(typed, Qt::Key_Return);
        break;
      }
      case 2:
        ASSERT_NE(ui::LastMessage(), nullptr);
        told = ui::LastMessage()->text;
        // Dismisses the message so that the next step can choose a command.
        QTest::keyClick(front_->View(ui::InputWindow()), Qt::Key_Escape);
        break;
      case 3: main.MenuAction(QV_ID_GENERAL_SETTINGS)->trigger(); break;
      case 4:
        name = qobject_cast<QLineEdit*>(front_->FieldWidget(ui::InputWindow(), 1));
        ASSERT_NE(name, nullptr);
        // The Edit commands act on the field with the focus, so its window is made active first.
        QApplication::setActiveWindow(name->window());
        name->setFocus();
        // Setting the text also clears the field's undo history, leaving only the cut and the
        // pastes to undo.
        name->setText("Harbour Builders");
        name->selectAll();
        main.MenuAction(QV_ID_CUT)->trigger();
        EXPECT_EQ(name->text(), "");
        main.MenuAction(QV_ID_PASTE)->trigger();
        main.MenuAction(QV_ID_PASTE)->trigger();
        EXPECT_EQ(name->text(), "Harbour BuildersHarbour Builders");
        // Takes back the second paste alone: two copies of the name become one.
        main.MenuAction(QV_ID_UNDO)->trigger();
        EXPECT_EQ(name->text(), "Harbour Builders");
        QTest::mouseClick(front_->ButtonWidget(ui::InputWindow(), 1), Qt::LeftButton);
        break;
      default: front_->End();
    }
  });
  app_.SetInput(front_.get());
  app_.Run();
  EXPECT_EQ(told, not_a_company.string() + " is not a company folder.");
  EXPECT_EQ(xc_company_name(), "Harbour Builders");
  EXPECT_EQ(main.windowTitle(), "Accounts Receivable - Harbour Builders");
  fs::remove_all(not_a_company);
}

}  // namespace
}  // namespace apptest
