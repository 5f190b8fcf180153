// Macro files: reading, failing with the line and the reason, assertions and the transcript.
#include <sstream>

#include "harness.h"
#include "platform/ui/message_box.h"
#include "platform/ui/transcript.h"

namespace uitest {
namespace {

using ::testing::HasSubstr;

using ScriptTest = UiTest;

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

TEST_F(ScriptTest, AFailedAssertionSaysWhatWasExpectedAndFound) {
  Open("FIELDS");
  const struct {
    const char* script;
    const char* failure;
  } cases[] = {
      {"expect field 2 \"ACME\"", "test:1: field 2: expected \"ACME\", found \"\""},
      {"expect window EP/DEPOSIT", "expected window EP/DEPOSIT, found TEST/FIELDS"},
      {"expect active NAME", "expected the cursor in field NAME, found it in field 1"},
      {"expect state 1 hidden", "field 1 is not hidden (enterable required)"},
      {"expect message \"Saved.\"", "no message was shown"},
      {"expect button OK disabled", "button OK is not disabled"},
      {"expect lines 5 4", "expected 4 lines in field 5, found 3"},
      {"expect wait \"Accepting\"", "expected the wait \"Accepting\", found none"},
      {"expect beeps 1", "expected 1 beeps, found 0"},
      {"expect colour red", "unknown assertion \"colour\""},
      {"key Tab\n\nexpect active 1", "test:3: expected the cursor in field 1, found it in field 2"},
  };
  for (const auto& c : cases) EXPECT_THAT(Failure(c.script), HasSubstr(c.failure)) << c.script;
}

TEST_F(ScriptTest, ACallerAddsItsOwnAssertions) {
  ui::Script script("test", "expect records ARA 4 12\nexpect records ARA 4 13\n");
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

TEST_F(ScriptTest, TheTranscriptTellsWhatHappened) {
  std::ostringstream out;
  ui::Transcript transcript(out);
  behave = [](short window, short message, short field, short type, short id, long, long) -> short {
    if (message == XW_MSG_FIELD_EVENT && type == XW_EVENT_BUTTON && id == 3) {
      if (short failing = xw_edit_panel(window)) {
        xw_set_active_field(window, failing);
        return 0;
      }
      if (xw_wr_message(window, XW_MSG_YES_NO, "Save \"the\" entry?", 0) == XW_ANSWER_YES) xw_cls_window(window);
      return 0;
    }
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
