/*
 * Replaces term codes in texts by words: a number in <300> or %300 picks the term, and letters
 * after it in the bracket form ask for capitals on each word (I), on the first word (F), or the
 * plural (P). Custom descriptions take precedence over the default words. They are shared between
 * calls, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/terms.h"

namespace {

class Terms : public ::testing::Test {
 protected:
  void TearDown() override { xk_reset_custom_descriptions(); }
};

struct Case {
  const char* text;
  const char* replaced;
};

// The letters may come in either order, as <306IP> and <306PI> show. A plural may equal its
// singular: <64P> gives "retainage".
TEST_F(Terms, DefaultWordsInEveryForm) {
  const Case cases[] = {
      {"The <300> cannot be changed.", "The customer cannot be changed."},
      {"<300I> Setup", "Customer Setup"},
      {"Customize <306I> Entry", "Customize Invoice Entry"},
      {"<399F> could not be locked. (AR0705)", "Deposit item could not be locked. (AR0705)"},
      {"existing <305P>", "existing adjustments"},
      {"<306IP>|<306PI>", "Invoices|Invoices"},
      {"<303FP>|<303PF>", "Contracts|Contracts"},
      {"<307IP>", "Payments"},
      {"<9I> not found", "General-Ledger Account not found"},
      {"<12P>, <36P>, <64P>", "cost categories, taxes, retainage"},
      {"<312F>|<316F>", "Current|Over 120 days"},
      {"<300><301>", "customercontact"},
      {"%306 status could not be changed because the %306 is being used by another process.",
       "invoice status could not be changed because the invoice is being used by another process."},
  };
  for (const auto& c : cases) EXPECT_EQ(wklRepTermCode(c.text), c.replaced) << c.text;
}

// Left alone are unknown numbers, unknown or repeated letters, too many letters and unclosed
// brackets. A longer number is not cut down to fit: %1000 is not read as %100 followed by a 0.
TEST_F(Terms, WhatIsNotATermStays) {
  for (const char* text : {"<999>", "<300X>", "<300II>", "<300FPF>", "<1000>", "<300", "<>", "<I>", "a < b > c",
                           "100%", "%10s and %1d", "%1000", "%999", "50% off", "#300#"}) {
    EXPECT_EQ(wklRepTermCode(text), text);
  }
}

TEST_F(Terms, CustomDescriptionsOverrideDefaults) {
  // An empty third argument leaves the plural to be derived from the word: client gives clients,
  // levy gives levies, box gives boxes.
  ASSERT_TRUE(xk_set_custom_description(300, "client", ""));
  ASSERT_TRUE(xk_set_custom_description(12, "phase", ""));
  ASSERT_TRUE(xk_set_custom_description(36, "levy", ""));
  ASSERT_TRUE(xk_set_custom_description(1, "box", ""));
  // A plural given here is used as it stands, so <306P> is "billings" and not "bills".
  ASSERT_TRUE(xk_set_custom_description(306, "bill", "billings"));
  ASSERT_TRUE(xk_set_custom_description(9, "G/L account", ""));
  EXPECT_EQ(wklRepTermCode("<300>, <300P>, <300IP>, %300"), "client, clients, Clients, client");
  EXPECT_EQ(wklRepTermCode("<12P> <36P> <1P> <306P>"), "phases levies boxes billings");
  // Capitals are added to each word and those already there are kept: "G/L account" becomes "G/L
  // Accounts".
  EXPECT_EQ(wklRepTermCode("Intercompany <9PI>"), "Intercompany G/L Accounts");
  // The second argument picks the singular with 0 and the plural with 1.
  EXPECT_EQ(xk_description(306, 0), "bill");
  EXPECT_EQ(xk_description(306, 1), "billings");

  // A word holding placeholder characters is put in as written and not scanned again.
  ASSERT_TRUE(xk_set_custom_description(301, "<300> %300", ""));
  EXPECT_EQ(wklRepTermCode("<301>"), "<300> %300");

  ASSERT_TRUE(xk_set_custom_description(300, "", ""));  // back to the default
  EXPECT_EQ(wklRepTermCode("<300P>"), "customers");
  xk_reset_custom_descriptions();
  EXPECT_EQ(wklRepTermCode("<306P>"), "invoices");
}

TEST_F(Terms, BadCustomDescriptionsChangeNothing) {
  EXPECT_FALSE(xk_set_custom_description(0, "thing", ""));
  EXPECT_FALSE(xk_set_custom_description(1000, "thing", ""));
  // One character over the limit refuses the whole description; it is not cut to length.
  EXPECT_FALSE(xk_set_custom_description(300, std::string(XK_DESCRIPTION_LEN + 1, 'a'), ""));
  EXPECT_FALSE(xk_set_custom_description(300, "two\nlines", ""));
  // A bad plural refuses the valid singular too, so the term keeps both default forms.
  EXPECT_FALSE(xk_set_custom_description(300, "client", "tab\tbed"));
  EXPECT_EQ(xk_description(300, 0), "customer");
  EXPECT_EQ(xk_description(998, 0), "");
  // A company may name a term the defaults do not have.
  ASSERT_TRUE(xk_set_custom_description(998, "widget", ""));
  EXPECT_EQ(wklRepTermCode("<998IP>"), "Widgets");
}

}  // namespace
