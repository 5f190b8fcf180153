// A control hosted in a modal dialog: the control decides whether the user may cancel or close
// it, and its own close event ends the dialog with its result whatever it would answer a user.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>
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

}  // namespace
