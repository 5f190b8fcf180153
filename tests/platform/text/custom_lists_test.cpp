// Custom lists (the adjustment types) and the shortening of texts.
#include <gtest/gtest.h>

#include "platform/text/custom_lists.h"

namespace {

// Reads the list afresh at each call and parses its text, so it shows the state after the latest
// change.
cListContainer AdjustmentTypes() {
  std::string text;
  EXPECT_TRUE(xk_get_custom_list(XK_ADJUSTMENT_TYPES, &text));
  cListContainer types;
  EXPECT_TRUE(cl_string_to_cListContainer(text, &types));
  return types;
}

TEST(CustomLists, TheAdjustmentTypesAreNumberedAsTheTypesAndTakeTheCompanysWords) {
  const cListContainer types = AdjustmentTypes();
  ASSERT_EQ(types.size(), 10u);
  for (short n = 1; n <= 10; ++n) {
    EXPECT_EQ(types[n - 1].number, n);
    EXPECT_FALSE(types[n - 1].text.empty()) << "type " << n << " has words of its own";
  }
  ASSERT_TRUE(xk_set_custom_list(XK_ADJUSTMENT_TYPES, {{3, "Small balance"}}));
  EXPECT_EQ(cl_entry_text(AdjustmentTypes(), 3), "Small balance");
  EXPECT_EQ(cl_entry_text(AdjustmentTypes(), 1), cl_entry_text(types, 1)) << "numbers not given keep the default";
  // Refused: nothing changes.
  const cListContainer refused[] = {{{11, "Eleven"}}, {{2, ""}}, {{2, "A name far longer than twenty"}}, {{2, "Tab\there"}}};
  // Each entry breaks one rule: a number above 10, no words, 29 characters, and a tab, which in
  // the list's text divides the number from the words.
  for (const cListContainer& entries : refused) EXPECT_FALSE(xk_set_custom_list(XK_ADJUSTMENT_TYPES, entries));
  EXPECT_FALSE(xk_set_custom_list(334, {{1, "No such list"}}));
  EXPECT_EQ(cl_entry_text(AdjustmentTypes(), 3), "Small balance");
  // An empty list brings the default words back, also for the tests that follow.
  ASSERT_TRUE(xk_set_custom_list(XK_ADJUSTMENT_TYPES, {}));
  EXPECT_EQ(AdjustmentTypes()[2].text, types[2].text);
  std::string text;
  EXPECT_FALSE(xk_get_custom_list(334, &text));
}

TEST(CustomLists, AListTextThatIsNotNumberedEntriesInOrderIsRefused) {
  // Starts with an entry to show that a refused text empties the container.
  cListContainer entries{{1, "kept"}};
  // In turn: no number, no tab, falling numbers, a number twice, a negative number.
  for (const char* text : {"x\tCredit\n", "1 Credit\n", "2\tDebit\n1\tCredit\n", "1\tCredit\n1\tAgain\n", "-1\tMinus\n"}) {
    EXPECT_FALSE(cl_string_to_cListContainer(text, &entries)) << text;
    EXPECT_TRUE(entries.empty());
  }
  EXPECT_TRUE(cl_string_to_cListContainer("", &entries));
  EXPECT_TRUE(entries.empty());
}

TEST(Abbreviate, VowelsInsideWordsGoFromTheEndBeforeTheTextIsCut) {
  const struct {
    const char* text;
    short length, limit;
    const char* shortened;
  } cases[] = {
      {"Invoice", 8, 32, "Invoice"},
      {"Retainage Billed", 8, 32, "Rtng Bll"},
      {"Retainage Billed", 12, 32, "Retaing Blld"},
      {"Payment", 8, 4, "Pym"},             // the buffer is smaller than the length
      {"ABCDEFGHIJ", 8, 32, "ABCDEFGH"},    // no lower-case vowels: cut
      {"Unapplied credit", 30, 32, "Unapplied credit"},
      {"", 8, 32, ""},
  };
  // "Retainage Billed" without its lower-case vowels is "Rtng Blld", 9 characters, so it is cut to
  // 8. For 12 characters, dropping the last four vowels is enough. A limit of 4 leaves 3
  // characters and room for the closing null: "Pym".
  for (const auto& c : cases) EXPECT_EQ(x_abbreviate(c.text, c.length, c.limit), c.shortened) << c.text;
}

}  // namespace
