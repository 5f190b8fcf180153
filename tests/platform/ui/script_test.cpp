// Macro files: reading, failing with the line and the reason, assertions and the transcript.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.h"
#include "platform/ui/message_box.h"
#include "platform/ui/transcript.h"

namespace uitest {
namespace {

using ::testing::HasSubstr;

using ScriptTest = UiTest;

// Parsing happens in the constructor, which throws ui::input_error for text it cannot read, so
// neither a window nor ui::Run is needed here. Text that parses gives "(read)", which lets one
// comparison cover success and failure alike.
std::string ReadError(std::string_view text) {
  try {
    ui::Script script("macro.txt", text);
  } catch (const ui::input_error& e) {
    return e.what();
  }
  return "(read)";
}

TEST_F(ScriptTest, ALineThatCannotBeReadNamesItsLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"# a comment\n\npress 3\n", "macro.txt:3: unknown action \"press\""},
      {"key Tab\ntype 3\n", "macro.txt:2: wrong number of words for \"type\""},
      {"type 1 \"open\n", "macro.txt:1: a quoted text is not closed"},
      {"\"key\" Tab\n", "macro.txt:1: unknown action \"key\""},
      {"close a b\n", "macro.txt:1: wrong number of words for \"close\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadError(c.text), c.error) << c.text;
  EXPECT_EQ(ReadError("  # only comments\n\tkey Tab   # and a trailing one\n"), "(read)");
}

// A macro file that cannot be replayed as written fails with its name and the reason, before any
// of its lines runs.
TEST_F(ScriptTest, ABadMacroFileFailsWithItsNameAndRunsNothing) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running side by side out of each other's folder, and
  // remove_all clears what an earlier process with the same id may have left.
  const fs::path folder = fs::path(::testing::TempDir()) / ("ui_macros_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "folder.mac");
  // Built by count, because a literal "\0" converted from a C string would come out empty. The
  // table's text member is a std::string for the same reason: it carries the NUL through to the
  // file.
  const std::string nul(1, '\0');
  const struct {
    const char* name;
    std::string text;     // the file's contents; none for the folder and the absent file
    std::string failure;  // "@" stands for the file's path; "" when the macro runs to its end
  } cases[] = {
      {"folder.mac", "", "cannot read the macro file @: it is a folder"},
      {"absent.mac", "", "cannot read the macro file @"},
      {"nul_verb.mac", "key Tab\nke" + nul + "y Tab\n", "@:2: unknown action \"ke\\0y\""},
      {"nul_key.mac", "key Tab Tab" + nul + "Enter\n", "@:1: unknown key \"Tab\\0Enter\""},
      {"byte_order_mark.mac", "\xEF\xBB\xBFkey Tab\nexpect active 2\n", ""},
  };
  Open("FIELDS");
  for (const auto& c : cases) {
    const fs::path path = folder / c.name;
    // An empty text writes nothing, so absent.mac stays absent and folder.mac is left as the
    // directory made above. Binary mode keeps the bytes, the NUL and the byte order mark included,
    // as the table gives them.
    if (!c.text.empty()) std::ofstream(path, std::ios::binary) << c.text;
    // Opening the window and the previous case have left messages here. They must go, since an
    // empty log is the proof below that no line ran.
    log.clear();
    std::string failure;
    try {
      ui::Script script = ui::Script::FromFile(path.string());
      ui::SetInput(&script);
      ui::Run();
    } catch (const ui::input_error& e) {
      failure = e.what();
    }
    // The script died with the try block, whether it ran to its end or threw, so the input must
    // let go of its address before anything asks for the next event.
    ui::SetInput(nullptr);
    std::string expected = c.failure;
    if (const size_t at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, path.string());
    EXPECT_EQ(failure, expected) << c.name;
    // The log must be empty exactly when a failure is expected. In nul_verb.mac the first line is
    // a valid key Tab, which would have sent messages had the lines been run as they were read.
    EXPECT_EQ(log.empty(), !expected.empty()) << c.name << ": the window was told " << ::testing::PrintToString(log);
  }
  fs::remove_all(folder);
}

TEST_F(ScriptTest, AFailedAssertionSaysWhatWasExpectedAndFound) {
  // One window serves all the scripts, so their order matters: the last one presses Tab and leaves
  // the cursor in field 2, while the "expect active NAME" case needs it still in field 1.
  Open("FIELDS");
  const struct {
    const char* script;
    const char* failure;
  } cases[] = {
      {"expect field 2 \"ACME\"", "test:1: field 2: expected \"ACME\", found \"\""},
      {"expect field TEST/FIELDS 2 \"ACME\"", "test:1: field 2: expected \"ACME\", found \"\""},
      {"expect field TEST/NONE 2 \"ACME\"", "no open window TEST/NONE"},
      {"expect field TEST/FIELDS 2", "a field is checked by its number or name and the text shown"},
      {"expect window EP/DEPOSIT", "expected window EP/DEPOSIT, found TEST/FIELDS"},
      {"expect active NAME", "expected the cursor in field NAME, found it in field 1"},
      {"expect state 1 hidden", "field 1 is not hidden (enterable required)"},
      {"expect state TEST/FIELDS 1 hidden", "field 1 is not hidden (enterable required)"},
      {"expect state TEST/NONE 1 hidden", "no open window TEST/NONE"},
      {"expect hidden TEST/FIELDS", "window TEST/FIELDS is shown"},
      {"expect shown TEST/NONE", "no open window TEST/NONE"},
      {"expect state TEST/FIELDS 1", "a field's state is checked by its number or name and the states"},
      {"expect message \"Saved.\"", "no message was shown"},
      {"expect button OK disabled", "button OK is not disabled"},
      {"expect lines 5 4", "expected 4 lines in field 5, found 3"},
      {"expect wait \"Accepting\"", "expected the wait \"Accepting\", found none"},
      {"expect beeps 1", "expected 1 beeps, found 0"},
      {"expect flavour red", "unknown assertion \"flavour\""},
      {"key Tab\n\nexpect active 1", "test:3: expected the cursor in field 1, found it in field 2"},
  };
  for (const auto& c : cases) EXPECT_THAT(Failure(c.script), HasSubstr(c.failure)) << c.script;
}

// A button of a window other than the input window is pressed where it is, as a click on it: its
// window gets the button, the input window stays.
TEST_F(ScriptTest, AButtonOfAnotherWindowIsPressedWhereItIs) {
  // The window opened last takes the input, so AMOUNTS is the input window and FIELDS the one
  // whose buttons are pressed from outside.
  const short fields = Open("FIELDS");
  const short other = Open("AMOUNTS");
  log.clear();
  // A button is named by its number or its caption; Cancel turns up in the log as button 1.
  Play("button TEST/FIELDS 5\nbutton TEST/FIELDS Cancel\nexpect window TEST/AMOUNTS\n");
  EXPECT_EQ(xw_active_window(), other);
  // The button events of the first window's active field, in the window pressed.
  const std::string in_fields = " to" + std::to_string(fields);
  EXPECT_THAT(log, ::testing::ElementsAre("13 f1 t13 i5 0 0", "107 f1 t13 i5" + in_fields, "13 f1 t13 i1 0 0",
                                          "107 f1 t13 i1" + in_fields));
  EXPECT_THAT(Failure("button TEST/NONE 3\n"), HasSubstr("no open window TEST/NONE"));
  EXPECT_THAT(Failure("button TEST/FIELDS Nothing\n"), HasSubstr("TEST/FIELDS has no button \"Nothing\""));
}

TEST_F(ScriptTest, ACallerAddsItsOwnAssertions) {
  ui::Script script("test", "expect records ARA 4 12\nexpect records ARA 4 13\n");
  // The function gets the words after the assertion's name, here {"ARA", "4", "12"}, so the count
  // is words[2]. An empty result passes; any other text becomes the failure, with the script's
  // name and line put before it. The size is checked first because words[2] needs three words.
  script.AddAssertion("records", [](const std::vector<std::string>& words) -> std::string {
    if (words.size() != 3) return "records needs a file, a record type and a count";
    return words[2] == "12" ? "" : "expected " + words[2] + " records, found 12";
  });
  ui::SetInput(&script);
  try {
    ui::Run();
    ADD_FAILURE() << "the second assertion passed";
  } catch (const ui::input_error& e) {
    EXPECT_STREQ(e.what(), "test:2: expected 13 records, found 12");
  }
  ui::SetInput(nullptr);
}

// A button that starts a long run, which looks for a Cancel as it works: an assertion after the
// button is checked once the run has ended, and an Escape after the assertion is not the run's.
TEST_F(ScriptTest, AnAssertionAfterAButtonThatRunsLongSeesTheRunEnded) {
  constexpr int kSteps = 1000;
  int counted = 0;
  behave = [&](short, short message, short, short type, short id, long, long) -> short {
    if (message != XW_MSG_FIELD_EVENT || type != XW_EVENT_BUTTON || id != 5) return 1;
    // The body is empty because the condition does the work: each step asks for a Cancel once.
    // Without one the loop ends with counted at 1000; with one it stops at a lower number, so
    // counted < kSteps tells that the run was cancelled.
    for (counted = 0; counted < kSteps && !ui::TakeCancel(); ++counted) {
    }
    return 0;
  };
  const struct {
    const char* script;
    bool cancelled;
  } cases[] = {
      {"button 5\nexpect counted 1000\n", false},
      {"button 5\nexpect counted 1000\nkey Escape\n", false},
      {"button 5\nkey Escape\n", true},
  };
  for (const auto& c : cases) {
    const short window = Open("FIELDS");
    ui::Script script("test", c.script);
    // counted is captured by reference and read when the assertion is checked. It equals 1000 only
    // if the loop has finished by then; a check made in the middle of the run would find a smaller
    // number.
    script.AddAssertion("counted", [&](const std::vector<std::string>& words) -> std::string {
      return words.at(0) == std::to_string(counted) ? "" : "expected " + words[0] + " steps, found " + std::to_string(counted);
    });
    ui::SetInput(&script);
    try {
      ui::Run();
    } catch (const ui::input_error& e) {
      ADD_FAILURE() << c.script << e.what();
    }
    ui::SetInput(nullptr);
    EXPECT_EQ(counted < kSteps, c.cancelled) << c.script;
    // The window may or may not have outlived its script, as an Escape that is not taken by the
    // run goes to the window and can close it. Each round opens its own, so one that is left is
    // closed here.
    if (ui::FindWindow(window)) xw_cls_window(window);
  }
}

TEST_F(ScriptTest, TheTranscriptTellsWhatHappened) {
  std::ostringstream out;
  // Created before the window is opened, so that the opening itself is the first thing written.
  ui::Transcript transcript(out);
  behave = [](short window, short message, short field, short type, short id, long, long) -> short {
    if (message == XW_MSG_FIELD_EVENT && type == XW_EVENT_BUTTON && id == 3) {
      // xw_edit_panel returns the number of the first required field that is empty, or 0. The
      // first OK finds CODE empty and puts the cursor there; the second, after C1 is typed, gets
      // as far as the question.
      if (short failing = xw_edit_panel(window)) {
        xw_set_active_field(window, failing);
        return 0;
      }
      if (xw_wr_message(window, XW_MSG_YES_NO, "Save \"the\" entry?", 0) == XW_ANSWER_YES) xw_cls_window(window);
      return 0;
    }
    // Tab out of NAME arrives here before the cursor moves, so the text for field 7 stands ahead
    // of "focus 1.3" in the transcript. xw_wr_fields is what makes the put value show.
    if (message == XW_MSG_FIELD_EVENT && field == 2 && type == XW_EVENT_KEY) {
      x_value_def v{};
      x_set_alpha(v, "checked");
      xw_put_field(window, 7, &v);
      xw_wr_fields(window, 7, 7);
    }
    return 1;
  };
  Open("FIELDS");
  Play("focus 2\ntype NAME \"ACME\"\nkey Tab\nbutton OK\ntype CODE C1\nbutton OK\nanswer Yes\n");
  // Lines with ">" are the user's input, the others what the program did in response. Names from
  // the script appear resolved, as window.field or window and number: NAME is 1.2 and OK is button
  // 3. Quotes inside a text are escaped.
  EXPECT_EQ(out.str(),
            "open 1 TEST/FIELDS \"Field Test\"\n"
            "field 1.5 \"Check\"\n"
            "field 1.6 \"0\"\n"
            "focus 1.1\n"
            "> focus 1.2\n"
            "focus 1.2\n"
            "> type 1.2 \"ACME\"\n"
            "field 1.2 \"ACME\"\n"
            "> key 1 1\n"
            "field 1.7 \"checked\"\n"
            "focus 1.3\n"
            "> button 1 3\n"
            "status 1 \"Required entry.\"\n"
            "focus 1.1\n"
            "> type 1.1 \"C1\"\n"
            "field 1.1 \"C1\"\n"
            "> button 1 3\n"
            "message 104 \"Save \\\"the\\\" entry?\"\n"
            "> answer yes\n"
            "answer yes\n"
            "close 1\n");
}

}  // namespace
}  // namespace uitest
