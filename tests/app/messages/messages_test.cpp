// The module's message boxes, message types, help contexts, string table and screen file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>

#include "app/messages.h"
#include "platform/framework/application.h"
#include "platform/base/fatal.h"
#include "platform/base/paths.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"

namespace {

using ::testing::ElementsAre;

// Records each message box as it opens: its text, flags, help context, buttons and the help
// file current while it shows.
class BoxRecorder : public ui::Observer {
 public:
  struct Box {
    std::string text;
    unsigned flags = 0;
    unsigned help_context = 0;
    std::vector<std::string> buttons;
    std::string help_file;
  };
  BoxRecorder() { ui::AddObserver(this); }
  ~BoxRecorder() override { ui::RemoveObserver(this); }
  void WindowOpened(const ui::Window& w) override {
    if (w.kind != ui::WindowKind::MessageBox) return;
    Box box{w.box_text, w.box_flags, w.help_context, {}, xw_help_file()};
    for (const auto& b : w.buttons) box.buttons.push_back(b.caption);
    boxes.push_back(box);
  }
  std::vector<Box> boxes;
};

class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Reset();
    xk_reset_custom_descriptions();
  }
  void TearDown() override {
    ui::SetCommandHandler(nullptr);
    ui::Reset();
    xk_reset_custom_descriptions();
  }
  // Runs action as the work of a command while the script answers what it shows.
  void Run(const std::function<void()>& action, const std::string& script) {
    ui::SetCommandHandler([&](short) {
      action();
      return true;
    });
    ui::Script input("test", "command 1\n" + script + "\n");
    ui::SetInput(&input);
    ui::Run();
    ui::SetInput(nullptr);
  }
};

TEST_F(Messages, MessageTypesMapToTheirBoxFlagsAndAnyOtherTypeEndsTheProgram) {
  const struct {
    short type;
    unsigned flags;
  } cases[] = {{101, 0x2040}, {102, 0x2030}, {103, 0x2010}, {104, 0x2024}, {105, 0x2031},
               {106, 0x2035}, {107, 0x2023}, {108, 0x2124}, {109, 0x2123}, {110, 0x2010}};
  for (const auto& c : cases) EXPECT_EQ(ar_message_type_flags(c.type), c.flags) << c.type;
  // 111 is a status text, not a box.
  for (short type : {0, 100, 111, -101}) {
    try {
      ar_message_type_flags(type);
      ADD_FAILURE() << type;
    } catch (const x_fatal_error& e) {
      EXPECT_STREQ(e.what(), "Unknown message type");
    }
  }
}

TEST_F(Messages, HelpContextsCarryTheTopicAboveTheHelpId) {
  const struct {
    int help_id, topic;
    unsigned context;
  } cases[] = {
      {713, 1, 0xFFFE02C9u},  // the start-up reminder: topic 1 wraps to 0xFFFE
      {5, 44, (41u << 16) | 5u},
      {802, 44, (41u << 16) | 802u},
      {711, 3, 711u},
      {0, 44, 0u},  // no help id, no context whatever the topic
      {0, 1, 0u},
  };
  for (const auto& c : cases) EXPECT_EQ(ar_help_context(c.help_id, c.topic), c.context) << c.help_id << " " << c.topic;
}

TEST_F(Messages, AModuleBoxShowsTheModuleHelpFileAndAnswersTheButtonId) {
  qvHelpSwapper outer("SUITE.CHM");
  BoxRecorder recorder;
  const struct {
    unsigned flags;
    int help_id, topic;
    const char* answer;
    int expected;
    unsigned shown_flags;
    unsigned context;
    std::vector<std::string> buttons;
  } cases[] = {
      {0x40, 713, 1, "OK", IDOK, 0x4040, 0xFFFE02C9u, {"OK", "Help"}},
      {ar_message_type_flags(108), 7, 44, "No", IDNO, 0x6124, (41u << 16) | 7u, {"~Yes", "~No", "Help"}},
      {ar_message_type_flags(107), 0, 44, "Cancel", IDCANCEL, 0x2023, 0, {"~Yes", "~No", "Cancel"}},
  };
  for (const auto& c : cases) {
    recorder.boxes.clear();
    int answer = 0;
    Run([&] { answer = ar_message_box("The <300> cannot be changed.", c.flags, c.help_id, c.topic); },
        std::string("answer ") + c.answer);
    EXPECT_EQ(answer, c.expected) << c.answer;
    ASSERT_EQ(recorder.boxes.size(), 1u);
    const auto& box = recorder.boxes[0];
    EXPECT_EQ(box.text, "The customer cannot be changed.");
    EXPECT_EQ(box.flags, c.shown_flags);
    EXPECT_EQ(box.help_context, c.context);
    EXPECT_EQ(box.buttons, c.buttons);
    EXPECT_EQ(box.help_file, AR_HELP_FILE);
    EXPECT_EQ(xw_help_file(), "SUITE.CHM") << "the caller's help file is current again";
  }
}

TEST_F(Messages, TheStartUpReminderComesFromTheStringTable) {
  BoxRecorder recorder;
  xk_set_custom_description(64, "holdback", "");
  Run([] { ar_message_box_id(713, MB_ICONINFORMATION, 713, 1); }, "answer OK");
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_THAT(recorder.boxes[0].text, ::testing::StartsWith("Create Holdback Released Transactions\n\nBefore you use"));
  EXPECT_THAT(recorder.boxes[0].text, ::testing::EndsWith("outstanding holdback balances. (AR0713)"));
}

TEST_F(Messages, StringsComeWithTheCompanysTerms) {
  const struct {
    int id;
    std::string text;
  } defaults[] = {
      {10003, "Enter Invoices"},
      {10001, "Enter Payments"},
      {10041, "Create Retainage Released Transactions"},
      {707, "The customer cannot be changed.\n\n"},
      {10249, "AR settings in use."},
      {10243, "The interface to #app1# is required if the interface to #app2# is active.  "
               "The interface to #app2# has been turned off."},
      {99999, ""},  // no such string
  };
  for (const auto& c : defaults) EXPECT_EQ(ar_load_string(c.id), c.text) << c.id;

  // The same token three times takes three arguments, in order.
  EXPECT_EQ(wklRCString().Get(10243, "Job Cost", "Contracts", "Contracts"),
            "The interface to Job Cost is required if the interface to Contracts is active.  "
            "The interface to Contracts has been turned off.");

  ASSERT_TRUE(xk_set_custom_description(306, "bill", ""));
  EXPECT_EQ(ar_load_string(10003), "Enter Bills");
  EXPECT_EQ(ar_load_custom_text(10039), "Customize Bill Entry");
  for (int id : {0, -1, -10003}) EXPECT_EQ(ar_load_custom_text(id), "") << id;
}

// Every term a text of the module's table names has a word: no placeholder survives.
TEST_F(Messages, EveryTermOfTheStringTableIsReplaced) {
  std::ifstream in(x_resource_path("strings/AR.json"));
  const auto table = nlohmann::json::parse(in);
  ASSERT_GT(table.size(), 300u);
  const std::regex placeholder(R"(<\d+[A-Z]*>|%\d+(?![0-9A-Za-z.]))");
  for (const auto& [key, text] : table.items()) {
    const std::string loaded = ar_load_string(std::stoi(key));
    EXPECT_FALSE(loaded.empty()) << key;
    EXPECT_FALSE(std::regex_search(loaded, placeholder)) << key << ": " << loaded;
  }
}

TEST_F(Messages, OnlyAnInteractiveRunOpensTheScreenFile) {
  const struct {
    std::vector<const char*> args;
    short handle_shown;  // 1: the open handle
  } cases[] = {
      {{"ar", "--company", "c"}, 1},
      {{"ar", "--company", "c", "--macro", "m.mac"}, 0},
      {{"ar", "--company", "c", "--background", "j.job"}, 0},
  };
  for (const auto& c : cases) {
    qvMainApp app("Accounts Receivable", "AR", qvVersion("9.8.45"), qvVersion("9.8.0"));
    std::string error;
    app.SetCommandLine(*qvCommandLine::Parse(static_cast<int>(c.args.size()), c.args.data(), &error));
    arScreenFile screen("AR");
    EXPECT_EQ(screen.Open(), 1) << c.args.size();
    EXPECT_EQ(screen.Handle() != 0, c.handle_shown == 1) << c.args.size();
    screen.Close();
    EXPECT_EQ(screen.Handle(), 0);
    screen.Close();  // closing again does nothing
  }
  arScreenFile missing("NOSUCH");
  EXPECT_EQ(missing.Open(), 0);
  EXPECT_EQ(missing.Handle(), 0);
}

}  // namespace
