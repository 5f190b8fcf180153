/*
 * Loads numbered message texts from string tables and fills them in two steps: arguments go to the
 * #name# tokens by position, then term codes such as <303P> become words. The finished text is
 * either returned by Get or passed by Display to an installed function whose answer comes back.
 * The display function and the custom term descriptions outlast a message object, so the fixture
 * clears both after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/base/fatal.h"
#include "platform/text/rcstring.h"
#include "platform/text/strings.h"
#include "platform/text/terms.h"

namespace {

class Messages : public ::testing::Test {
 protected:
  // The final 1 overwrites a value already in the environment, so the tests read their own tables.
  void SetUp() override { ::setenv("AR_RESOURCE_DIR", TEXT_TEST_RESOURCES, 1); }
  void TearDown() override {
    wklSetMessageDisplay(nullptr);
    xk_reset_custom_descriptions();
  }
};

TEST_F(Messages, ArgumentsGoToTokensByPositionThenTermsAreReplaced) {
  wklRCString message;
  // The same token name twice takes two arguments; an argument may be a term code.
  EXPECT_EQ(message.Get(10243, "Job Cost", "<303FP>", "<303FP>"),
            "The interface to Job Cost is required if the interface to Contracts is active.  "
            "The interface to Contracts has been turned off.");
  EXPECT_EQ(message.Get(10327, "positive"), "Retainage amount must be positive.");
  // A lone number sign is text; an argument holding number signs is not scanned again.
  EXPECT_EQ(message.Get(10500, "#amount#", "12.00"), "Check # #amount# of 12.00.");
  // The custom description applies to terms that come with an argument too.
  ASSERT_TRUE(xk_set_custom_description(303, "agreement", ""));
  // No plural was given for "agreement", so <303P> derives "agreements"; F in the earlier <303FP>
  // is what made the capital in "Contracts".
  EXPECT_EQ(message.Get(10243, "Job Cost", "<303P>", "<303P>"),
            "The interface to Job Cost is required if the interface to agreements is active.  "
            "The interface to agreements has been turned off.");
}

TEST_F(Messages, TokensWithoutAnArgumentStay) {
  wklRCString message;
  // One argument fills the first token; both places of #app2# have none left and stay as written.
  EXPECT_EQ(message.Get(10243, "Job Cost"),
            "The interface to Job Cost is required if the interface to #app2# is active.  "
            "The interface to #app2# has been turned off.");
  // The marker uses up the first position without filling it, so the two "GL" arguments reach the
  // second and third tokens.
  EXPECT_EQ(message.Get(10243, wklReplacementNotSet, "GL", "GL"),
            "The interface to #app1# is required if the interface to GL is active.  "
            "The interface to GL has been turned off.");
}

TEST_F(Messages, ComposedMessage) {
  wklRCString message;
  // Text 707 ends in two newlines, which gives the blank line before the appended 715. The
  // replacement is added last and still reaches the token in the appended part.
  message.Set(707);
  message.AddString(715);
  message.AddReplacement("ACME");
  EXPECT_EQ(message.Get(), "The customer cannot be changed.\n\nACME still has open invoices.");
}

TEST_F(Messages, ModuleCodeChoosesTheTable) {
  EXPECT_EQ(wklRCString("ARCOMMON").Get(10054, "shared"), "Common table: shared.");
  // The same number has no text in the default table, and that gives an empty string, not a
  // failure.
  EXPECT_EQ(wklRCString().Get(10054, "shared"), "");
  EXPECT_EQ(wklRCString().Get(4242), "");                 // no such text
  EXPECT_EQ(wklLoadString("NOSUCH", 1), "");               // no such table
  EXPECT_EQ(wklLoadString("../strings/AR", 707), "");      // a module code is no path
  EXPECT_EQ(wklLoadString("AR", 707), "The <300> cannot be changed.\n\n");  // terms untouched
}

TEST_F(Messages, BrokenTablesEndTheProgram) {
  // Unlike a missing table, which reads as empty, these two tables stop the load with an
  // exception.
  EXPECT_THROW(wklLoadString("BROKEN", 1), x_fatal_error);
  EXPECT_THROW(wklLoadString("BADKEY", 1), x_fatal_error);
}

// The display function leaves its arguments here for the test to read after the call.
short last_type = 0;
int last_id = 0;
std::string last_text;
short answer_yes(short type, int id, const std::string& text) {
  last_type = type;
  last_id = id;
  last_text = text;
  return 1;
}

TEST_F(Messages, DisplayGoesThroughTheInstalledWindowSystem) {
  EXPECT_EQ(wklRCString().Display(104, 10327, "negative"), 0);  // none installed: logged, Cancel
  wklSetMessageDisplay(answer_yes);
  // The installed function's answer is returned as it is, and the function gets the text with its
  // argument already filled in.
  EXPECT_EQ(wklRCString().Display(104, 10327, "negative"), 1);
  EXPECT_EQ(last_type, 104);
  EXPECT_EQ(last_id, 10327);
  EXPECT_EQ(last_text, "Retainage amount must be negative.");
}

}  // namespace
