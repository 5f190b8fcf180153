// Dialogs built from dialog resources, read modally and driven by scripts: their controls,
// formatters and data exchange, radio groups, help ids, the colour dialog and the sizer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/date.h"
#include "platform/text/format.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "tests/support/test_dialog.h"

namespace {

using ::testing::HasSubstr;

// The window model, the command handler and the code formats are shared state, so the fixture
// clears them after each test. A test wraps its dialog call in a lambda; "command 1" in the script
// starts it, and the lines after that act on the open dialog.
class DialogTest : public ::testing::Test {
 public:
  void SetUp() override { ui::Reset(); }
  void TearDown() override {
    ui::Reset();
    ui::SetCommandHandler(nullptr);
    xk_reset_formats();
  }
  void Play(std::function<void()> program, std::string_view text) { testsupport::PlayOnCommand(std::move(program), text); }
  // Returns the error text of a script that should fail. A script that passes gives "(no
  // failure)", which then fails the caller's comparison; exceptions of other types go through to
  // the test runner.
  std::string Failure(std::function<void()> program, std::string_view text) {
    try {
      Play(std::move(program), text);
    } catch (const ui::input_error& e) {
      return e.what();
    }
    return "(no failure)";
  }
};

using testsupport::RangeDialog;

// Brace initialisation does not accept narrowing from int to short, hence the casts.
x_date_type Date(int y, int m, int d) { return x_date_type{static_cast<short>(y), static_cast<short>(m), static_cast<short>(d)}; }

TEST_F(DialogTest, ControlsStandAtTheirDialogUnitPlacesAndAreReachedById) {
  const qvDialogResource* r = qv_dialog_resource(152);
  ASSERT_NE(r, nullptr);
  // Controls without an id are numbered from 32000 in their order.
  ASSERT_NE(r->Find(32000), nullptr);
  EXPECT_EQ(r->Find(32000)->kind, qvControlKind::Group);
  EXPECT_EQ(r->Find(1)->caption, "~Ok");
  EXPECT_TRUE(r->Find(1023)->group);
  EXPECT_EQ(qv_dialog_resource(9999), nullptr);

  RangeDialog dialog;
  int result = 0;
  Play([&] { result = dialog.DoModal(); }, R"(
    command 1
    expect dialog 152
    expect title "Date Filter"
    expect field 32000 "Date Type"
    expect value 1023 "1"
    expect value 1024 "0"
    expect active 1023
    expect help 1025 3276802
    expect help 1026 0
    key Escape
  )");
  EXPECT_EQ(result, IDCANCEL);
  // The model's cells: four dialog units across and eight down make one.
  qvDialogUnit cells(4, 8);
  EXPECT_EQ(cells.X(90), 90);
  qvDialogUnit pixels(6, 13);
  // A horizontal unit is a quarter of the base width: 50 * 6 / 4 = 75.
  EXPECT_EQ(pixels.X(50), 75);
  // A vertical unit is an eighth of the base height: 14 * 13 / 8 = 22.75, and the fraction is
  // dropped.
  EXPECT_EQ(pixels.Y(14), 22);
  // A missing resource shows nothing and cancels.
  qvDialog missing(9999, 0);
  EXPECT_EQ(missing.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, ARefusedDateShowsTheFormattersMessageAndTheDialogStaysOpenWithNothingChanged) {
  RangeDialog dialog;
  dialog.from.Set(Date(2026, 1, 15));
  int result = 0;
  // OK checks the fields before it closes anything: month 13 is refused and the focus goes back to
  // field 1025. The year-first form is then taken. Toggling 1024 clears 1023, and toggling it
  // again leaves it on, because a radio button goes off only when another of its group is chosen.
  Play([&] { result = dialog.DoModal(); }, R"(
    command 1
    expect field 1025 "01/15/2026"
    type 1025 "13/45/2026"
    type 1026 "6/2/26"
    button OK
    expect message "\"13/45/2026\" is not a date. Enter it as MM/DD/YYYY." type 0
    answer OK
    expect dialog 152
    expect active 1025
    type 1025 "2026-06-01"
    toggle 1024
    expect value 1023 "0"
    toggle 1024
    expect value 1024 "1"
    button OK
  )");
  EXPECT_EQ(result, IDOK);
  // Button 1024, the second of its group, gives 1, so the choice is counted from 0.
  EXPECT_EQ(dialog.kind, 1);
  EXPECT_EQ(dialog.from.Get(), Date(2026, 6, 1));
  // This text was typed before the refusal and not again, so the refused OK kept it. The two-digit
  // year 26 is read as 2026.
  EXPECT_EQ(dialog.to.Get(), Date(2026, 6, 2));
  EXPECT_THAT(dialog.left, ::testing::Contains(1025));

  // Cancelled after a refusal: the values stay as they were.
  RangeDialog second;
  second.from.Set(Date(2026, 1, 15));
  // "abc" never becomes a date, and Cancel writes nothing back, so the date set before the dialog
  // opened must still be there.
  Play([&] { result = second.DoModal(); }, "command 1\ntype 1025 \"abc\"\nbutton OK\nanswer OK\nbutton Cancel\n");
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(second.from.Get(), Date(2026, 1, 15));

  // Enter presses the default button: refused, then taken.
  RangeDialog third;
  Play([&] { result = third.DoModal(); }, "command 1\ntype 1025 \"abc\"\nkey Enter\nanswer OK\nexpect dialog 152\n"
                                          "type 1025 \"6/1/26\"\nkey Enter\nexpect window none\n");
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(third.from.Get(), Date(2026, 6, 1));
}

TEST_F(DialogTest, FormattersTakeAndShowTheirTexts) {
  // Eleven digits with two after the point leave nine before it: 999,999,999.99 still fits, while
  // 1000000000 has ten and is refused.
  const qvNumEditFormatter amount(11, 2, QV_NUM_NEGATIVE | QV_NUM_RIGHT | QV_NUM_THOUSANDS);
  // Without flags a minus sign and thousands commas are both refused on input.
  const qvNumEditFormatter positive(5, 0, 0);
  const qvDateEditFormatter date(0);
  struct Case {
    const qvEditFormatter* formatter;
    std::string text;
    bool taken;
    std::string shown_or_error;
  } cases[] = {
      {&amount, "1234.5", true, "1,234.50"},
      {&amount, "-40", true, "-40.00"},
      {&amount, "999,999,999.99", true, "999,999,999.99"},
      {&amount, "", true, "0.00"},
      {&amount, "0001000.10", true, "1,000.10"},
      {&amount, "1000000000", false, "Enter a number of at most 9 digits before the point and 2 after it."},
      {&amount, "1.005", false, "Enter a number of at most 9 digits before the point and 2 after it."},
      {&amount, "12a", false, "\"12a\" is not a number."},
      {&amount, "-", false, "\"-\" is not a number."},
      {&positive, "-3", false, "Enter a number that is not negative."},
      {&positive, "1,000", false, "\"1,000\" is not a number."},
      {&positive, "99999", true, "99999"},
      {&date, "6/1/26", true, "06/01/2026"},
      {&date, "", true, ""},
      {&date, "2/30/2026", false, "\"2/30/2026\" is not a date. Enter it as MM/DD/YYYY."},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(c.formatter->Check(c.text, &error), c.taken) << c.text;
    // Format is called only for texts that Check has taken; for the others the message from Check
    // is compared.
    EXPECT_EQ(c.taken ? c.formatter->Format(c.text) : error, c.shown_or_error) << c.text;
  }
  EXPECT_TRUE(amount.RightAligned());
  EXPECT_FALSE(positive.RightAligned());
  // The number counts hundredths, so its last two digits become the decimals.
  EXPECT_EQ(ccCommaFormat(123456789), "1,234,567.89");
}

TEST_F(DialogTest, CodesAreRightJustifiedWhenTheirMaskHasDigitsOnly) {
  // Formats are set for the whole process and the formatter is built from the code type alone, so
  // the mask has to be in place before the formatter is used.
  ASSERT_TRUE(xk_set_format({XK_CUSTOMER, "99-9999", 0}));
  const qvFldCodeEditFormatter customer(XK_CUSTOMER, 0);
  EXPECT_EQ(xk_right_justify(XK_CUSTOMER, 0), 1);
  EXPECT_TRUE(customer.RightAligned());
  std::string error;
  EXPECT_TRUE(customer.Check("010100", &error));
  // The code is held without its separator; the mask 99-9999 puts the hyphen after the second
  // digit.
  EXPECT_EQ(customer.Format("010100"), "01-0100");
  EXPECT_FALSE(customer.Check("01A100", &error));
  EXPECT_EQ(error, "\"01A100\" does not fit the code's format.");
  ASSERT_TRUE(xk_set_format({XK_CUSTOMER, "AAA-999", 0}));
  EXPECT_EQ(xk_right_justify(XK_CUSTOMER, 0), 0);
  // An empty mask does not count as digits only, so such codes are not right-justified.
  ASSERT_TRUE(xk_set_format({XK_CUSTOMER, "", 0}));
  EXPECT_EQ(xk_right_justify(XK_CUSTOMER, 0), 0);
}

TEST_F(DialogTest, HelpOfAControlIsItsContextIdAndTopic) {
  RangeDialog dialog;
  // F1 records the help of the focused field. Escape is needed afterwards because a script that
  // ends with the dialog still open fails.
  Play([&] { dialog.DoModal(); }, "command 1\nfocus 1025\nkey F1\nkey Escape\n");
  EXPECT_EQ(qv_last_help_context(), 3276802u);
  // The upper 16 bits choose the topic and the lower 16 give the number after the "#": 3276802 is
  // 50 * 65536 + 2, and 3211265 is 49 * 65536 + 1.
  EXPECT_EQ(qv_help_topic(3276802), "Date Filter#2");
  EXPECT_EQ(qv_help_topic(3211265), "Amount To Bill#1");
  EXPECT_EQ(qv_help_topic(7u << 16), "");
}

// The colour dialog: a confirmed colour is taken, a cancelled one keeps the colour there was, and
// a text that is no colour is refused with the dialog open.
TEST_F(DialogTest, ACancelledColourChoiceKeepsThePreviousColour) {
  struct Case {
    const char* script;
    bool confirmed;
    unsigned colour;
  } cases[] = {
      {"command 1\nexpect field 1000 \"#000000\"\ntype 1000 \"#FF8000\"\nbutton OK\n", true, 0x0080FF},
      {"command 1\ntype 1000 \"#00FF00\"\nbutton Cancel\n", false, 255},
      {"command 1\nkey Escape\n", false, 255},
      {"command 1\ntype 1000 \"red\"\nbutton OK\nexpect message \"\\\"red\\\" is not a colour. Enter it as #RRGGBB.\"\n"
       "answer OK\nexpect dialog 30001\ntype 1000 \"#0000ff\"\nbutton OK\n",
       true, 0xFF0000},
  };
  for (const Case& c : cases) {
    // Red sits in the lowest byte, so "#FF8000" becomes 0x0080FF and this starting 255 is pure
    // red. The cancelled cases must leave it untouched.
    unsigned colour = 255;
    bool confirmed = false;
    // The first case finds "#000000" in the field although the variable holds 255, so the colour
    // shown at the start does not come from the variable.
    Play([&] { confirmed = qvChooseColour(0, 0, &colour); }, c.script);
    EXPECT_EQ(confirmed, c.confirmed) << c.script;
    EXPECT_EQ(colour, c.colour) << c.script;
  }
}

TEST_F(DialogTest, AScriptThatEndsWhileTheDialogWaitsFails) {
  RangeDialog dialog;
  EXPECT_THAT(Failure([&] { dialog.DoModal(); }, "command 1\ntype 1025 \"1/1/26\"\n"), HasSubstr("test:2"));
  EXPECT_THAT(Failure([&] { RangeDialog().DoModal(); }, "command 1\nexpect dialog 153\n"),
              HasSubstr("expected dialog 153, found dialog 152"));
}

// The layout of a window with a button row: seven buttons 50 wide from the right with a gap of 1,
// a row 14 high at the bottom, a gap of 7 above it and the rest filled.
TEST_F(DialogTest, ASizerAttachesToTheSidesAndFillsTheRest) {
  ccSizer root;
  root.SetMargins(7, 7, 7, 7);
  // Each part takes its strip from the space still free, so the order of the calls is the layout.
  // The row comes first and gets the lowest 14 inside the margin: 265 - 7 = 258 down to 244.
  ccSizer& row = root.Add(ccSizer::Side::Bottom, 14);
  const short from_right[] = {9, 3, 6, 1018, 5, 2, 1};
  for (size_t i = 0; i < std::size(from_right); ++i) {
    row.Add(ccSizer::Side::Right, 50, from_right[i]);
    // The last button gets no gap after it, so seven buttons have six gaps and each stands 51 left
    // of the one before.
    if (i + 1 < std::size(from_right)) row.Add(ccSizer::Side::Right, 1);
  }
  root.Add(ccSizer::Side::Bottom, 7);
  // The filling part must come last, since it takes what is left: from the top margin 7 down to
  // 244 - 7 = 237.
  root.Add(ccSizer::Side::Fill, 0, 100);
  // Two widths show that the buttons follow the right side while the heights stay. At 398 the last
  // button starts at 398 - 57 - 306 = 35.
  for (const int width : {398, 600}) {
    root.UpdateSize({0, 0, width, 265});
    ccSizer::Rect help, ok, notebook;
    ASSERT_TRUE(root.RectOf(9, &help));
    ASSERT_TRUE(root.RectOf(1, &ok));
    ASSERT_TRUE(root.RectOf(100, &notebook));
    EXPECT_EQ(help, (ccSizer::Rect{width - 57, 244, width - 7, 258}));
    EXPECT_EQ(ok, (ccSizer::Rect{width - 57 - 6 * 51, 244, width - 7 - 6 * 51, 258}));
    EXPECT_EQ(notebook, (ccSizer::Rect{7, 7, width - 7, 237}));
  }
  ccSizer::Rect none;
  EXPECT_FALSE(root.RectOf(77, &none));
}

}  // namespace
