// A control hosted in a modal dialog: the control decides whether the user may cancel or close
// it, and its own close event ends the dialog with its result whatever it would answer a user;
// the dialog opens again where and as large as the user left it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/ax_host.h"
#include "tests/support/offscreen_qt.h"

namespace {

class FakeControl : public arAxControlUI {
 public:
  bool can_close = false;
  bool can_cancel = false;
  bool can_resize = false;
  QSize size{0, 0};
  QString caption = "Select company:";
  QString placement_name;  // empty: the control names no placement
  QLabel window{"companies"};

  bool CanClose() const override { return can_close; }
  bool CanResize() const override { return can_resize; }
  bool CanCancel() const override { return can_cancel; }
  bool PreferredSize(bool* dialog_units, int* width, int* height) const override {
    if (size.isEmpty()) return false;
    *dialog_units = false;
    *width = size.width();
    *height = size.height();
    return true;
  }
  QString Caption() const override { return caption; }
  bool PlacementName(QString* name) const override {
    *name = placement_name;
    return !placement_name.isEmpty();
  }
  QWidget* Window() override { return &window; }
};

// Runs the dialog modally; the steps run one by one inside its loop, each once the loop has
// handled what the one before queued.
int run(CAxDialogWndT& dialog, std::vector<std::function<void()>> steps) {
  size_t next = 0;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (next < steps.size()) steps[next++]();
  });
  driver.start(0);
  return dialog.DoModal();
}

TEST(AxHost, TheControlDecidesOnCancelAndCloseAndItsOwnCloseEndsWithItsResult) {
  testsupport::StartOffscreenQt();
  FakeControl control;
  control.size = QSize(320, 200);
  CAxDialogWndT dialog(&control);
  bool open_after_escape = false, open_after_close = false;
  const int result = run(dialog, {[&] { QTest::keyClick(&dialog, Qt::Key_Escape); },
                                  [&] { open_after_escape = dialog.isVisible(); },
                                  [&] { dialog.close(); },
                                  [&] { open_after_close = dialog.isVisible(); },
                                  [&] { control.can_close = false; dialog.OnControlClose(1); }});
  EXPECT_TRUE(open_after_escape) << "the control does not allow cancelling";
  EXPECT_TRUE(open_after_close) << "the control does not allow closing";
  EXPECT_EQ(result, 1);
  EXPECT_EQ(dialog.windowTitle(), "Select company:");
  EXPECT_EQ(dialog.PreferredSize(), QSize(320, 200));
}

TEST(AxHost, ACancelTheControlAllowsAndAnErrorItReportsEndWithResult2) {
  testsupport::StartOffscreenQt();
  FakeControl control;
  control.can_cancel = true;
  {
    CAxDialogWndT dialog(&control);
    EXPECT_EQ(run(dialog, {[&] { QTest::keyClick(&dialog, Qt::Key_Escape); }}), 2);
  }
  control.can_cancel = false;
  CAxDialogWndT dialog(&control);
  EXPECT_EQ(run(dialog, {[&] { dialog.OnControlError(false); }, [&] { dialog.OnControlError(true); }}), 2);
}

// Qt runs before the fixture's control makes its window.
class QtStarted {
 protected:
  QtStarted() { testsupport::StartOffscreenQt(); }
};

// Placements kept in a configuration folder of the test's own.
class AxHostPlacement : public QtStarted, public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = std::getenv("XDG_CONFIG_HOME");  // the test's own, from the test program
    control_.can_resize = true;
    control_.can_close = true;
    control_.size = QSize(320, 200);
    control_.placement_name = "Company";
  }
  std::filesystem::path Kept(const std::string& name) const { return config_ / "Quillmoor" / "WindowPlacement" / name; }

  std::filesystem::path config_;
  FakeControl control_;
};

TEST_F(AxHostPlacement, ADialogClosedWhereTheUserMovedAndResizedItOpensThereAgain) {
  QRect first_shown;
  {
    CAxDialogWndT dialog(&control_, nullptr, "AB");
    EXPECT_EQ(run(dialog, {[&] { first_shown = dialog.geometry(); }, [&] { dialog.setGeometry(140, 90, 480, 300); },
                           [&] { dialog.close(); }}),
              1);
  }
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Centred, but for the frame the window system adds around it.
  EXPECT_LE((first_shown.center() - screen.center()).manhattanLength(), 8) << "nothing kept yet: centred";
  EXPECT_TRUE(std::filesystem::exists(Kept("AB:Company")));

  QRect reopened;
  {
    CAxDialogWndT dialog(&control_, nullptr, "AB");
    run(dialog, {[&] { reopened = dialog.geometry(); }, [&] { dialog.close(); }});
  }
  EXPECT_EQ(reopened, QRect(140, 90, 480, 300));

  // Without restoring, the dialog is centred again, and where it is closed is kept all the same.
  QRect unrestored, moved;
  {
    CAxDialogWndT dialog(&control_, nullptr, "AB");
    dialog.SetRestore(false);
    run(dialog, {[&] { unrestored = dialog.geometry(); }, [&] { dialog.move(60, 40); },
                 [&] { moved = dialog.geometry(); }, [&] { dialog.close(); }});
  }
  EXPECT_LE((unrestored.center() - screen.center()).manhattanLength(), 8);
  {
    CAxDialogWndT dialog(&control_, nullptr, "AB");
    run(dialog, {[&] { reopened = dialog.geometry(); }, [&] { dialog.close(); }});
  }
  EXPECT_EQ(reopened, moved);
  EXPECT_NE(moved, QRect(140, 90, 480, 300));
}

TEST_F(AxHostPlacement, AMaximizedDialogOpensMaximizedOverTheRectangleItHadBefore) {
  {
    CAxDialogWndT dialog(&control_, nullptr, "AB");
    run(dialog,
        {[&] { dialog.setGeometry(100, 80, 400, 260); }, [&] { dialog.showMaximized(); }, [&] { dialog.close(); }});
  }
  bool maximized = false;
  QRect normal;
  {
    CAxDialogWndT dialog(&control_, nullptr, "AB");
    run(dialog, {[] {},
                 [&] {
                   maximized = dialog.isMaximized();
                   normal = dialog.normalGeometry();
                 },
                 [&] { dialog.close(); }});
  }
  EXPECT_TRUE(maximized);
  EXPECT_EQ(normal, QRect(100, 80, 400, 260));
}

TEST_F(AxHostPlacement, ADialogWithoutANameKeepsNoPlacement) {
  control_.placement_name.clear();
  {
    CAxDialogWndT dialog(&control_);
    run(dialog, {[&] { dialog.setGeometry(140, 90, 480, 300); }, [&] { dialog.close(); }});
  }
  EXPECT_FALSE(std::filesystem::exists(config_ / "Quillmoor"));
  // The base name alone names it.
  {
    CAxDialogWndT dialog(&control_, nullptr, "Person");
    run(dialog, {[&] { dialog.close(); }});
  }
  EXPECT_TRUE(std::filesystem::exists(Kept("Person")));
}

}  // namespace
