// Message boxes by message type, status texts, background answers and nested modal loops.
#include "harness.h"
#include "platform/base/fatal.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using MessageTest = UiTest;

// Shows one message from a command and keeps its answer.
short Ask(MessageTest& test, short type, const std::string& script, const char* text = "Continue?") {
  // The handler refers to the locals of this function, so it serves only the replay below; a
  // caller that sends another command must install its own. The -1 stays if no answer arrives.
  short answer = -1;
  ui::SetCommandHandler([&](short) {
    answer = xw_wr_message(0, type, text, 0);
    return true;
  });
  test.Play("command 1\n" + script + "\n");
  return answer;
}

TEST_F(MessageTest, EveryMessageTypeShowsItsButtonsAndAnswers) {
  // Escape answers OK where OK is the sole button, and Cancel where there is one. Enter takes the
  // default, which is No for 108 and 109 but Yes for 104.
  const struct {
    short type;
    const char* script;
    short answer;
  } cases[] = {
      {101, "answer OK", XW_ANSWER_OK},       {102, "answer OK", XW_ANSWER_OK},
      {103, "key Enter", XW_ANSWER_OK},       {103, "key Escape", XW_ANSWER_OK},
      {104, "answer Yes", XW_ANSWER_YES},     {104, "answer No", XW_ANSWER_NO},
      {104, "key Enter", XW_ANSWER_YES},      {105, "answer OK", XW_ANSWER_OK},
      {105, "answer Cancel", XW_ANSWER_CANCEL}, {105, "key Escape", XW_ANSWER_CANCEL},
      {106, "answer Retry", XW_ANSWER_RETRY}, {106, "answer Cancel", XW_ANSWER_CANCEL},
      {107, "answer Yes", XW_ANSWER_YES},     {107, "answer No", XW_ANSWER_NO},
      {107, "button Cancel", XW_ANSWER_CANCEL}, {108, "key Enter", XW_ANSWER_NO},
      {108, "answer Yes", XW_ANSWER_YES},     {109, "key Enter", XW_ANSWER_NO},
      {109, "answer Cancel", XW_ANSWER_CANCEL}, {110, "answer OK", XW_ANSWER_OK},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ask(*this, c.type, "expect message \"Continue?\" type " + std::to_string(c.type) + "\n" + c.script),
              c.answer)
        << c.type << " " << c.script;
    EXPECT_TRUE(ui::OpenWindows().empty());
  }
  ui::SetCommandHandler([](short) {
    xw_wr_message(0, XW_MSG_YES_NO, "Continue?", 0);
    return true;
  });
  EXPECT_THAT(Failure("command 1\nanswer OK"), HasSubstr("test:2: the message box has no button 1"));
  // A Yes/No box has no button that Escape could stand for, so the key is refused and not taken as
  // No.
  EXPECT_THAT(Failure("command 1\nkey Escape"), HasSubstr("the message box has no Cancel button"));
}

TEST_F(MessageTest, TheFlagsOfEachTypeAreFixed) {
  // Types 104 and 108 differ only in 0x100, as do 107 and 109. That bit makes the second button
  // the default, which is why Enter answers No there.
  const struct {
    short type;
    unsigned flags;
  } cases[] = {{101, 0x2040}, {102, 0x2030}, {103, 0x2010}, {104, 0x2024}, {105, 0x2031},
               {106, 0x2035}, {107, 0x2023}, {108, 0x2124}, {109, 0x2123}, {110, 0x2010}};
  for (const auto& c : cases) EXPECT_EQ(xw_message_flags(c.type), c.flags) << c.type;
  for (short type : {100, 111, 112, 0}) {
    try {
      xw_message_flags(type);
      // This line is reached only if the call did not throw. Type 111 is among the refused ones
      // because a status text has no box and so no flags.
      ADD_FAILURE() << type;
    } catch (const x_fatal_error& e) {
      EXPECT_STREQ(e.what(), "Unknown message type");
    }
  }
  EXPECT_THROW(xw_wr_message(0, 112, "x", 0), x_fatal_error);
}

TEST_F(MessageTest, ABackgroundRunLogsTheMessageAndAnswersTheDefaultButton) {
  ui::SetBackground(true);
  const struct {
    short type;
    short answer;
  } cases[] = {{101, XW_ANSWER_OK}, {103, XW_ANSWER_OK}, {104, XW_ANSWER_YES}, {105, XW_ANSWER_OK},
               {106, XW_ANSWER_RETRY}, {107, XW_ANSWER_YES}, {108, XW_ANSWER_NO}, {109, XW_ANSWER_NO}};
  // No script is attached: each call must return at once with the default answer and still record
  // the message.
  for (const auto& c : cases) {
    EXPECT_EQ(xw_wr_message(0, c.type, "Post the entries?", 0), c.answer) << c.type;
    EXPECT_TRUE(ui::OpenWindows().empty());
    ASSERT_NE(ui::LastMessage(), nullptr);
    EXPECT_TRUE(ui::LastMessage()->background);
  }
  // The third button of Yes, No and Cancel is the default here, so the background answer is
  // Cancel.
  EXPECT_EQ(AfxMessageBox("Keep going?", MB_YESNOCANCEL | MB_DEFBUTTON3, 0), IDCANCEL);
  EXPECT_EQ(xw_wr_message(0, 111, "Working.", 0), XW_ANSWER_NONE);
}

TEST_F(MessageTest, MessagesCarryTheCompanysTermsAndTheirStringId) {
  ASSERT_TRUE(xk_set_custom_description(306, "bill", ""));
  // The panel fixture does not reset custom descriptions. A destructor does it even when a failed
  // ASSERT leaves the test early.
  struct Words {
    ~Words() { xk_reset_custom_descriptions(); }
  } words;
  EXPECT_EQ(Ask(*this, XW_MSG_STOP, "expect message \"bill status could not be changed because the bill is being used.\"\n"
                "answer OK", "%306 status could not be changed because the %306 is being used."),
            XW_ANSWER_OK);
  const short w = Open("FIELDS");
  const short field = 2;
  // A null field changes the title of the window itself; a pointer to a field number changes the
  // label of that field.
  xw_chg_title(w, nullptr, "<306PI>");
  xw_chg_title(w, &field, "<300I>");
  // The "~" in the caption is not part of the text a script looks for.
  xw_draw_button(w, 14, "D~istributions <306I>", 0, 0, 0);
  Play("expect title \"Bills\"\nexpect button \"Distributions Bill\" present\n");
  EXPECT_STREQ(ui::FindWindow(w)->FindField(2)->def.label, "Customer");
  // A string-table message shows through the window model with its id.
  ui::SetCommandHandler([](short) {
    // The expectation runs while the script is replayed: Enter takes the default of this type,
    // which is No.
    EXPECT_EQ(wklRCString().Display(XW_MSG_YES_NO_DEFAULT_NO, 10250), XW_ANSWER_NO);
    return true;
  });
  Play("command 1\nexpect message 10250 type 108\nkey Enter\n");
}

TEST_F(MessageTest, AStatusTextIsWrittenOnTheActivePanelWithoutABox) {
  const short w = Open("FIELDS");
  EXPECT_EQ(xw_wr_message(0, XW_MSG_STATUS, "Adding a new Deposit.", 0), XW_ANSWER_NONE);
  EXPECT_EQ(ui::OpenWindows().size(), 1u);
  Play("expect status \"Adding a new Deposit.\"\nexpect message \"Adding a new Deposit.\" type 111\n");
  // The call named window 0, yet the message is recorded for the active panel.
  EXPECT_EQ(ui::LastMessage()->window, w);
}

TEST_F(MessageTest, TheClassLibraryBoxAnswersButtonIdsAndOffersHelp) {
  int answer = 0;
  std::string help;
  ui::SetCommandHandler([&](short) {
    // The swapper sets the help file for its lifetime. The name is copied out here because the
    // previous one is back once the handler returns.
    qvHelpSwapper swapper("AR.CHM");
    help = xw_help_file();
    answer = AfxMessageBox("Write-offs are not allowed here.", MB_ICONSTOP | MB_HELP, (41u << 16) | 801u);
    return true;
  });
  // Help shows the message's help over it; the box then waits on for its answer.
  Play("command 1\nexpect message \"Write-offs are not allowed here.\" type 0\nanswer Help\nanswer OK\nkey Enter\n");
  EXPECT_EQ(answer, IDOK);
  ASSERT_NE(ui::LastMessage(), nullptr);
  // The help text was shown after the box, so it is the last message recorded.
  EXPECT_THAT(ui::LastMessage()->text, HasSubstr("are made in Adjust Receivables"));
  // Help is no answer: Escape answers OK on a box with OK and Help.
  answer = 0;
  Play("command 1\nkey Escape\n");
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(help, "AR.CHM");
  EXPECT_EQ(xw_help_file(), "");  // the swapper put the previous help file back
  ui::SetCommandHandler([&](short) {
    answer = AfxMessageBox("Save?", MB_YESNOCANCEL | MB_DEFBUTTON2, 0);
    return true;
  });
  Play("command 1\nkey Enter\n");
  EXPECT_EQ(answer, IDNO);
  // This box was opened without the help flag, so it has no button 9 to answer.
  EXPECT_THAT(Failure("command 1\nanswer Help"), HasSubstr("has no button 9"));
}

// A modal panel asks a question before it closes: a box inside a panel read.
short AskBeforeClosing(short window, short message, short field, short type, short id, long a5, long a6) {
  Recorder(window, message, field, type, id, a5, a6);
  if (message == XW_MSG_FIELD_EVENT && type == XW_EVENT_BUTTON && id == 3) {
    const short answer = xw_wr_message(window, XW_MSG_YES_NO_CANCEL, "Save the answer?", 0);
    log.push_back("answered " + std::to_string(answer));
    if (answer == XW_ANSWER_YES) xw_cls_window(window);
    // Answering 0 stops the usual handling of the button. After No the panel therefore stays open,
    // and after Yes it has already been closed above.
    return 0;
  }
  return 1;
}

TEST_F(MessageTest, AMessageBoxRunsInsideAModalPanel) {
  short cls = 0, key = 0;
  ui::SetCommandHandler([&](short) {
    const short w = xw_display_panel(0, "TEST", "MODAL", 7, AskBeforeClosing, nullptr);
    // The read returns after the panel has closed. The key is the number of the button that ended
    // it, 3 here.
    cls = xw_rd_panel(w, &key);
    log.push_back("read " + std::to_string(cls) + " " + std::to_string(key));
    return true;
  });
  Play("command 1\n"
       "type 1 \"maybe\"\n"
       "button OK\n"
       "expect message \"Save the answer?\" type 107\n"
       "answer No\n"
       "expect window TEST/MODAL\n"
       "button OK\n"
       "answer Yes\n"
       "expect closed TEST/MODAL\n");
  std::vector<std::string> answers;
  // The log also holds focus and value messages, so only the answers, the end of the read and two
  // window messages are kept.
  for (const std::string& line : log)
    if (line.rfind("answered", 0) == 0 || line.rfind("read", 0) == 0 || line == "204" || line == "102")
      answers.push_back(line);
  // The first OK is answered No (2) and leaves the panel open; the second is answered Yes (1).
  // Messages 204 and 102 come before the read returns, so closing is complete by then.
  EXPECT_THAT(answers, ElementsAre("answered 2", "answered 1", "204", "102", "read 13 3"));
}

TEST_F(MessageTest, AScriptThatEndsWhileABoxWaitsFailsAndLeavesNoBoxBehind) {
  ui::SetCommandHandler([](short) {
    xw_wr_message(0, XW_MSG_YES_NO, "Delete this view?", 0);
    // The end of the input throws out of the waiting call, so this line must not be reached.
    ADD_FAILURE() << "the box answered without input";
    return true;
  });
  EXPECT_THAT(Failure("command 1\n"),
              HasSubstr("test:1 (the last line): the input ended while the message box \"Delete this view?\" waits for an answer"));
  EXPECT_TRUE(ui::OpenWindows().empty());
  // The unwinding also has to give up the input, or a later script would still be sent to the lost
  // box.
  EXPECT_EQ(ui::InputWindow(), 0);
}

// "expect message" speaks of what was shown since the latest action, or of the box waiting now:
// a refusal shown once does not answer for every later check of the same text.
TEST_F(MessageTest, AnAssertionOnAMessageSeesOnlyWhatTheLatestActionShowed) {
  int shown = 0;
  ui::SetCommandHandler([&](short command) {
    if (command == 1) {
      ++shown;
      xw_wr_message(0, XW_MSG_STOP, "Required entry.", 0);
    }
    return true;
  });
  Play("command 1\nexpect message \"Required entry.\"\nanswer OK\n");
  // Command 2 is a newer action that shows nothing, so the earlier message no longer counts.
  EXPECT_THAT(Failure("command 1\nanswer OK\ncommand 2\nexpect message \"Required entry.\""),
              HasSubstr("test:4: no message was shown since the last action"));
  // Answering the box is itself an action, so the check has to come before the answer.
  EXPECT_THAT(Failure("command 1\nanswer OK\nexpect message \"Required entry.\""),
              HasSubstr("test:3: no message was shown since the last action"));
  EXPECT_NO_THROW(Play("command 1\nanswer OK\ncommand 2\nexpect message none\n"));
  // The box is still waiting here, so its message counts as shown.
  EXPECT_THAT(Failure("command 1\nexpect message none"), HasSubstr("expected no message"));
  // Each of the five replays sends command 1 once, the failing ones too.
  EXPECT_EQ(shown, 5);
}

}  // namespace
}  // namespace uitest
