// The hub windows of Post Entries, Age Receivable Balances, Close Year and Current to History as
// the Qt front end draws them, offscreen, over the main window on the sample company: each task is
// started as the user starts it, its questions answered, the picture taken and the hub cancelled.
// The hubs show the report's title and their dates from the start, a From and To pair for each
// field of their ranges, with the cursor in a field the user can type into and can see (a panel
// of dates in the hub's window), and pass the layout check. The pictures stay in the build
// tree (screenshots/*_hub.png).
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include "platform/ui/message_box.h"
#include "tests/processing/processing_company.h"
#include "tests/support/drive_front_end.h"
#include "tests/support/layout_check.h"
#include "tests/support/offscreen_qt.h"

namespace {

class HubPictures : public proctest::ProcessingCompany {
 public:
  static void SetUpTestSuite() { testsupport::StartOffscreenQt(); }

 protected:
  void TearDown() override {
    front_.reset();
    proctest::ProcessingCompany::TearDown();
  }

  // The main window with every dialog over it where it stands, as a PNG in the build tree.
  void Picture(const std::string& name) {
    QCoreApplication::processEvents();
    qtui::MainWindow& main = front_->Main();
    QPixmap picture = main.grab();
    QPainter painter(&picture);
    for (const short window : ui::OpenWindows()) {
      QWidget* frame = front_->Frame(window);
      if (frame && frame->isWindow()) painter.drawPixmap(main.mapFromGlobal(frame->mapToGlobal(QPoint(0, 0))), frame->grab());
    }
    painter.end();
    std::filesystem::create_directories(AR_SCREENSHOT_DIR);
    const std::string path = std::string(AR_SCREENSHOT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG")) << path;
    ++pictures_;
  }

  std::unique_ptr<qtui::FrontEnd> front_;
  int pictures_ = 0;
};

// The hub window: the topmost window with button 1, Cancel (the panels beside it have none).
const ui::Window* HubWindow() {
  const std::vector<short> windows = ui::OpenWindows();
  for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
    const ui::Window* record = ui::FindWindow(*window);
    if (record && std::any_of(record->buttons.begin(), record->buttons.end(),
                              [](const ui::Button& button) { return button.number == 1; }))
      return record;
  }
  return nullptr;
}

TEST_F(HubPictures, EachHubWindowBesideItsRangesAndDates) {
  Play("");  // the program runs
  if (HasFatalFailure()) return;
  struct Hub {
    unsigned short task;
    std::vector<short> answers;                   // the questions before the hub
    std::map<short, std::string> shown;           // what fields of the hub show from the start
    const char* picture;
  };
  const Hub hubs[] = {
      {3203, {}, {{1, "Post Entries Report"}}, "post_entries_hub"},
      {3200, {IDOK}, {{1, "Age Receivable Balances"}, {5, "03/16/2026"}}, "age_balances_hub"},
      {3204, {IDYES}, {{1, "Close Year"}, {5, "12/31/2026"}, {6, "12/31/2027"}}, "close_year_hub"},
      {7041, {IDYES}, {{1, "Move Invoices Report"}}, "current_to_history_hub"},
  };
  using Kind = ui::InputEvent::Kind;
  for (const Hub& hub : hubs) {
    SCOPED_TRACE(hub.picture);
    // A front end runs until it ends: one for each hub.
    front_ = std::make_unique<qtui::FrontEnd>();
    front_->Main().resize(1200, 760);
    front_->Main().show();
    std::vector<std::function<void()>> steps{[&] { front_->Act({Kind::Command, 0, 0, static_cast<short>(hub.task), {}}); }};
    for (const short answer : hub.answers) steps.push_back([=, this] { front_->Act({Kind::Answer, 0, 0, answer, {}}); });
    std::map<short, std::string> shown;
    bool cursor_enterable = false, focus_typed_into = false, cursor_in_hub = false;
    std::vector<std::string> layout_faults;
    steps.push_back([&] {
      Picture(hub.picture);
      if (const ui::Window* window = HubWindow())
        for (const auto& [field, expected] : hub.shown) shown[field] = window->fields.at(field).shown;
      layout_faults = testsupport::LayoutFaultsOfShownWindows();
      // The cursor is where the keys go: in the hub or in its panel of dates.
      if (const ui::Window* input = ui::FindWindow(ui::InputWindow())) {
        const ui::Field* cursor = input->FindField(input->active_field);
        cursor_enterable = cursor && cursor->Enterable();
        cursor_in_hub = HubWindow() && front_->Frame(input->handle) == front_->Frame(HubWindow()->handle);
        const auto* edit = qobject_cast<const QLineEdit*>(QApplication::focusWidget());
        focus_typed_into = QApplication::focusWidget() && !(edit && edit->isReadOnly());
      }
    });
    steps.push_back([&] {
      if (const ui::Window* window = HubWindow()) front_->Act({Kind::Button, window->handle, 0, 1, {}});
    });
    EXPECT_EQ(testsupport::DriveFrontEnd(*front_, [&] { app_.StartTask(hub.task); }, steps), steps.size());
    EXPECT_EQ(shown, hub.shown);
    EXPECT_THAT(layout_faults, ::testing::IsEmpty());
    EXPECT_TRUE(cursor_enterable) << "the hub opens with the cursor in a field the user types into";
    EXPECT_TRUE(focus_typed_into) << "the keys go to a field that takes them";
    EXPECT_TRUE(cursor_in_hub) << "a panel of the hub's own (the dates) is drawn in the hub's window, not under it";
    EXPECT_FALSE(app_.FindTask(hub.task)->IsActive()) << "cancelled";
  }
  EXPECT_EQ(pictures_, 4);
}

}  // namespace
