// Panels, fields, window messages, focus, send and post, closing and modal reads.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "harness.h"
#include "platform/text/custom_lists.h"
#include "platform/ui/message_box.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using WindowTest = UiTest;

// Starts from a zeroed value, so no stray flag or number travels with the text.
x_value_def Alpha(const char* text) {
  x_value_def v{};
  x_set_alpha(v, text);
  return v;
}

TEST_F(WindowTest, OpeningAPanelCreatesBuildsActivatesAndEntersTheFirstField) {
  const short w = xw_display_panel(0, "TEST", "FIELDS", 7, Recorder, nullptr);
  ASSERT_NE(w, 0);
  // Messages 101 and 103 are sent inside xw_display_panel, before it returns the window's number.
  // Activation (104) and entering the first field (106) wait in the queue until ui::Idle runs it;
  // "from0" means that no field was left.
  EXPECT_THAT(log, ElementsAre("101", "103"));
  ui::Idle();
  EXPECT_THAT(log, ElementsAre("101", "103", "104 w0 t0 i0", "106 f1 t0 from0"));
  EXPECT_EQ(xw_active_window(), w);
  EXPECT_EQ(xw_active_field(w), 1);
  xw_window_def def{};
  ASSERT_EQ(xw_get_window_def(w, &def), XW_OK);
  EXPECT_EQ(def.application_id, 7);
  EXPECT_EQ(def.field_count, 9);
  EXPECT_EQ(Shown(w, 5), "Check");  // the panel's preset value
}

TEST_F(WindowTest, EnteringChangingAndLeavingFieldsSendMessagesInOrder) {
  const short w = Open("FIELDS");
  log.clear();
  Play("type 2 \"ACME Supply\"\nkey Tab\nkey BackTab\n");
  // Typing into field 2 first moves the cursor there, as a click would (type 5), and only then
  // reports the change with 108. Tab and BackTab arrive as type 1 with ids 1 and 2. Each move
  // sends 107 to the field being left, naming the next one, then 106 to the field entered, naming
  // the last one.
  EXPECT_THAT(log, ElementsAre("107 f1 t5 i0 to2", "106 f2 t5 from1", "108 f2", "107 f2 t1 i1 to3",
                               "106 f3 t1 from2", "107 f3 t1 i2 to2", "106 f2 t1 from3"));
  EXPECT_EQ(Shown(w, 2), "ACME Supply");
  xw_field_def def{};
  xw_get_field_def(w, 2, &def);
  // The field has been left and entered again since the typing, and the change mark is still set,
  // both in the definition and in the value's flags.
  EXPECT_EQ(def.changed, 1);
  x_value_def v{};
  xw_get_field(w, 2, &v);
  EXPECT_STREQ(v.alpha, "ACME Supply");
  EXPECT_TRUE(v.flags & X_VALUE_CHANGED);
}

// Both directions wrap: two Tabs from 8 pass 9 and reach 1, and BackTab from 1 goes back to 9.
TEST_F(WindowTest, TheCursorSkipsFieldsThatCannotBeEnteredAndWraps) {
  const short w = Open("FIELDS");
  // 7 is output-only; 8 is protected but can be entered; after 9 the cursor wraps to 1.
  Play("focus 6\nkey Tab\nexpect active 8\nkey Tab Tab\nexpect active 1\nkey BackTab\nexpect active 9\n");
  EXPECT_EQ(xw_active_field(w), 9);
}

TEST_F(WindowTest, AFieldExitAnsweredZeroKeepsTheCursor) {
  const short w = Open("FIELDS");
  behave = [](short, short message, short field, short type, short, long, long) -> short {
    // Answers 0 to each event that would take the cursor out of field 1, whether it comes from a
    // key or from input meant for another field. Buttons are let through.
    return message == XW_MSG_FIELD_EVENT && field == 1 && type != XW_EVENT_BUTTON ? 0 : 1;
  };
  log.clear();
  Play("key Tab\nexpect active 1\nkey Enter\nexpect active 1\n");
  EXPECT_THAT(log, ElementsAre("107 f1 t1 i1 to2", "107 f1 t1 i25 to2"));
  // Typing into field 2 has to leave field 1 first. That is refused, so the line fails and no text
  // reaches field 2.
  EXPECT_THAT(Failure("type 2 \"X\""), HasSubstr("test:1: field 1 kept the cursor"));
  EXPECT_EQ(xw_active_field(w), 1);
  EXPECT_EQ(Shown(w, 2), "");
}

TEST_F(WindowTest, AProcedureMayMoveTheCursorItselfWhileAFieldIsLeft) {
  const short w = Open("FIELDS");
  behave = [](short window, short message, short field, short, short, long, long) -> short {
    if (message == XW_MSG_FIELD_EVENT && field == 1) {
      // The event announced a move to field 2, but the cursor set here wins and the 0 stops the
      // Tab's own move. Field 4 is entered once, with field 1 named as the one left.
      xw_set_active_field(window, 4);
      return 0;
    }
    return 1;
  };
  log.clear();
  Play("key Tab\n");
  EXPECT_THAT(log, ElementsAre("107 f1 t1 i1 to2", "106 f4 t1 from1"));
  EXPECT_EQ(xw_active_field(w), 4);
}

// A grid that scrolls keeps the cursor in its field, which shows another row: the procedure puts
// the cursor back where it was, and the field is entered again.
TEST_F(WindowTest, AProcedureMayKeepTheCursorInItsFieldAndHaveItEnteredAgain) {
  const short w = Open("FIELDS");
  behave = [](short window, short message, short field, short type, short id, long, long) -> short {
    if (message == XW_MSG_FIELD_EVENT && type == XW_EVENT_KEY && id == XW_KEY_DOWN) {
      // Setting the field that is already active holds the cursor there even though the answer is
      // 1. By itself it sends no 106: field 2 below stays silent after Down, while field 1 is
      // entered again because xw_reenter_field asks for it.
      xw_set_active_field(window, field);
      if (field == 1) xw_reenter_field(window);
    }
    return 1;
  };
  log.clear();
  Play("key Down\nexpect active 1\n");
  EXPECT_THAT(log, ElementsAre("107 f1 t1 i5 to2", "106 f1 t1 from1"));
  log.clear();
  Play("key Tab Down\nexpect active 2\n");
  EXPECT_THAT(log, ElementsAre("107 f1 t1 i1 to2", "106 f2 t1 from1", "107 f2 t1 i5 to3"));
  EXPECT_EQ(xw_active_field(w), 2);
}

TEST_F(WindowTest, AChangeAnsweredZeroIsTakenBack) {
  const short w = Open("FIELDS");
  // Typed before behave is set, so this change is accepted and gives the refusal something to go
  // back to.
  Play("type 2 \"First\"\n");
  behave = [](short, short message, short, short, short, long, long) -> short {
    return message == XW_MSG_VALUE_CHANGING ? 0 : 1;
  };
  xw_field_def def{};
  xw_get_field_def(w, 2, &def);
  // "First" has marked the field as changed. The mark is taken off so that "unchanged" below can
  // show that the refused typing did not set it again.
  def.changed = 0;
  xw_chg_field(w, 2, &def);
  // A change refused by the procedure does not fail the script, unlike input the field itself
  // cannot take: the line runs and the old text stands.
  Play("type 2 \"Second\"\nexpect field 2 \"First\"\nexpect state 2 unchanged\n");
  x_value_def v{};
  xw_get_field(w, 2, &v);
  EXPECT_STREQ(v.alpha, "First");
}

TEST_F(WindowTest, RefusedInputNamesTheLineAndTheReason) {
  Open("FIELDS");
  const struct {
    std::string script;
    const char* reason;
  } cases[] = {
      {"type 7 \"x\"", "test:1: field 7 cannot be entered"},
      {"type 8 \"x\"", "test:1: field 8 is protected"},
      {"type 12 \"x\"", "has no field 12"},
      {"type NOPE \"x\"", "has no field \"NOPE\""},
      {"type 3 \"12,5x\"", "field 3: \"12,5x\" is not an amount"},
      {"type 4 \"2024-02-30\"", "field 4: \"2024-02-30\" is not a date"},
      {"type 5 \"Wire\"", "field 5: has no item \"Wire\""},
      {"type 1 \"ABCDEFGHIJK\"", "takes at most 10 characters"},
      {"type 9 \"0.5\"", "field 9: \"0.5\" is not a whole number"},
      {"type 9 \"1" + std::string(400, '0') + "\"", "is not a number"},
      {"button 9", "has no button 9"},
      {"button Finish", "has no button \"Finish\""},
      {"key y", "a character goes only to a key read"},
      {"answer Yes", "no message box waits for an answer"},
      {"\n\ncommand 3", "test:3: there is no command 3"},
  };
  for (const auto& c : cases) EXPECT_THAT(Failure(c.script), HasSubstr(c.reason)) << c.script;
}

// A rate is typed and shown as a percent; the program reads and puts it as stored, the fraction
// times 1,000,000.
TEST_F(WindowTest, ARateIsTypedAsAPercentAndReadAsStored) {
  const short w = Open("AMOUNTS");
  // One stored unit is 0.0001 percent: 5 percent is 0.05, times 1,000,000 gives 50000, and 6.25
  // gives 62500. The percent sign is optional when typing and is not shown.
  const struct {
    const char* typed;
    double stored;
    const char* shown;
  } cases[] = {{"5", 50000, "5.0000"}, {"6.25%", 62500, "6.2500"}, {"0.0001", 1, "0.0001"}, {"100", 1000000, "100.0000"}};
  for (const auto& c : cases) {
    Play(std::string("type RATE \"") + c.typed + "\"\nexpect field RATE \"" + c.shown + "\"\n");
    x_value_def v{};
    xw_get_field(w, 3, &v);
    EXPECT_EQ(v.number, c.stored) << c.typed;
  }
  // The way back: 15000 stored is 0.015, shown as 1.5000.
  x_value_def put{};
  put.number = 15000;
  xw_put_field(w, 3, &put);
  xw_wr_fields(w, 3, 3);
  Play("expect field RATE \"1.5000\"\n");
  // Four places are the most the stored form holds: 1.23456 percent would be 12345.6, which is not
  // a whole unit.
  EXPECT_THAT(Failure("type RATE \"1.23456\""), HasSubstr("\"1.23456\" has more than 4 decimal places"));
  EXPECT_THAT(Failure("type RATE \"five\""), HasSubstr("\"five\" is not a percent"));
}

// A value is kept as a C string, so a NUL typed into a field would cut the text where it
// stands: the typing is refused naming the field, and the field keeps what it had.
TEST_F(WindowTest, ANulTypedIntoAFieldIsRefusedAndTheFieldKeepsItsText) {
  const short w = Open("FIELDS");
  Play("type 2 \"Kept\"\ntype 3 \"7\"\n");
  // An input source that hands out one event and then reports the end, since std::exchange leaves
  // nullopt behind and ui::Run returns. Overriding Refused keeps the reason for the test to
  // compare.
  struct Typing : ui::InputSource {
    std::optional<ui::InputEvent> event;
    std::string refused;
    std::optional<ui::InputEvent> Next() override { return std::exchange(event, std::nullopt); }
    void Refused(const ui::InputEvent&, const std::string& reason) override { refused = reason; }
  };
  for (const short field : {2, 3}) {  // a text and an amount: "12" would pass as an amount
    Typing typing;
    // The lengths are given because a NUL would end the literal early. "12\0" and "5" are separate
    // literals, since "\05" in one would be read as a single octal character. Positions count from
    // 1, so the NUL is character 4 of the first text and 3 of the second.
    typing.event = ui::InputEvent{.kind = ui::InputEvent::Kind::Type, .window = w, .field = field,
                                  .text = std::string(field == 2 ? "Bef\0Aft" : "12\0" "5", field == 2 ? 7 : 4)};
    ui::SetInput(&typing);
    ui::Run();
    // typing goes out of scope at the end of each round, so the input must not keep pointing at
    // it.
    ui::SetInput(nullptr);
    EXPECT_EQ(typing.refused, "field " + std::to_string(field) + ": takes no NUL character (character " +
                                  (field == 2 ? "4" : "3") + " of the text typed)");
  }
  x_value_def v{};
  xw_get_field(w, 2, &v);
  EXPECT_STREQ(v.alpha, "Kept");
  xw_get_field(w, 3, &v);
  // The 7 typed at the start, kept in hundredths.
  EXPECT_EQ(v.number, 700.0);
}

TEST_F(WindowTest, TypedTextsBecomeValuesOfTheFieldsType) {
  const short w = Open("FIELDS");
  // Each text is read by its field's type: commas are dropped from an amount, a combo item matches
  // whatever its case, x ticks a check box, and 42.00 counts as a whole number because its
  // decimals are zero. The fields then show the normal form, such as 1,234.50 and 03/31/2024.
  Play("type 3 \"1,234.5\"\ntype 4 \"3/31/2024\"\ntype 5 card\ntype 6 x\ntype 9 \"42.00\"\n"
       "expect field 3 \"1,234.50\"\nexpect field 4 \"03/31/2024\"\nexpect field 5 \"Card\"\n"
       "expect field 6 \"1\"\nexpect field 9 \"42\"\n");
  x_value_def v{};
  xw_get_field(w, 3, &v);
  // The amount is held in hundredths: 1,234.50 is 123450.
  EXPECT_EQ(v.number, 123450.0);
  xw_get_field(w, 4, &v);
  EXPECT_EQ(v.date.year, 2024);
  EXPECT_EQ(v.date.day, 31);
  xw_get_field(w, 5, &v);
  // A combo stores a number, not its text; xw_get_combo_alpha turns the number back into the item.
  EXPECT_EQ(v.number, 3.0);
  char text[20];
  ASSERT_EQ(xw_get_combo_alpha(w, 5, text, sizeof text), XW_OK);
  EXPECT_STREQ(text, "Card");
  // An emptied amount becomes null rather than zero, which the flag below tells apart. toggle
  // turns the 1 that x had set back to 0.
  Play("type 3 \"\"\nexpect field 3 \"\"\ntoggle 6\nexpect field 6 \"0\"\n");
  xw_get_field(w, 3, &v);
  EXPECT_TRUE(v.flags & X_VALUE_NULL);
}

// Units and amounts at the edges: typed ones show as typed, put ones round as money does and
// never show "-0.00"; an amount beyond the range is never shown as digits.
TEST_F(WindowTest, NumbersAndAmountsAtTheEdges) {
  const short w = Open("AMOUNTS");
  // The largest amount is allowed on the negative side too: -10,000,000,000,000 is exactly the
  // limit and is kept, while one hundredth more than the limit is refused below.
  Play("type 2 \"-0\"\nexpect field 2 \"0.00\"\ntype 2 \"-0.00\"\nexpect field 2 \"0.00\"\n"
       "type 2 \"2.67\"\nexpect field 2 \"2.67\"\n"
       "type 1 \"9,999,999,999,999.99\"\nexpect field 1 \"9,999,999,999,999.99\"\n"
       "type 1 \"-10,000,000,000,000\"\nexpect field 1 \"-10,000,000,000,000.00\"\n");
  x_value_def v{};
  xw_get_field(w, 2, &v);
  // Negative zero compares equal to zero, so the sign bit has to be looked at to know that "-0.00"
  // was stored as plain zero.
  EXPECT_FALSE(std::signbit(v.number));
  // Places the field does not hold are refused, as amount entry refuses them: nothing is
  // rounded toward zero on the binary product. An amount beyond the range names the range.
  const struct {
    const char* script;
    const char* reason;
  } refused[] = {
      {"type 2 \"1.005\"", "field 2: \"1.005\" has more than 2 decimal places"},
      {"type 2 \"0.285\"", "field 2: \"0.285\" has more than 2 decimal places"},
      {"type 2 \"-0.004\"", "field 2: \"-0.004\" has more than 2 decimal places"},
      {"type 1 \"10,000,000,000,000.01\"",
       "field 1: \"10,000,000,000,000.01\" is out of range (the largest amount is 10,000,000,000,000.00)"},
      {"type 1 \"nan\"", "field 1: \"nan\" is not an amount"},
      {"type 1 \"inf\"", "field 1: \"inf\" is not an amount"},
  };
  for (const auto& c : refused) EXPECT_THAT(Failure(c.script), HasSubstr(c.reason)) << c.script;
  Play("expect field 1 \"-10,000,000,000,000.00\"\nexpect field 2 \"2.67\"\n");  // nothing typed was kept
  // Halves round away from zero by their decimal digits: 1.005 is stored in binary as slightly
  // less than 1.005, and rounding that product directly would give 1.00 instead of 1.01. A value
  // that rounds to zero loses its minus sign.
  const struct {
    short field;
    // Field 2 takes whole units with decimals, field 1 hundredths: 272678883688448 shows as
    // 2,726,788,836,884.48. The limit of field 1 is therefore 1e15, and 1e15 + 1 is the first
    // whole number past it. 0x1p63 is one more than a signed 64-bit integer can hold.
    double number;
    const char* shown;
  } put[] = {
      {2, 1.005, "1.01"},   {2, 0.285, "0.29"},           {2, 2.675, "2.68"},
      {2, -0.004, "0.00"},  {2, -1.005, "-1.01"},         {2, std::nan(""), "out of range"},
      {1, std::nan(""), "out of range"}, {1, HUGE_VAL, "out of range"}, {1, 0x1p63, "out of range"},
      {1, 1e15 + 1, "out of range"},     {1, 272678883688448, "2,726,788,836,884.48"},
  };
  for (const auto& c : put) {
    x_value_def value{};
    value.number = c.number;
    // Putting a value out of range still succeeds; it is the shown text that says so.
    ASSERT_EQ(xw_put_field(w, c.field, &value), XW_OK);
    xw_wr_fields(w, c.field, c.field);
    EXPECT_EQ(Shown(w, c.field), c.shown) << c.number;
  }
}

TEST_F(WindowTest, APutValueShowsOnlyOnceWritten) {
  const short w = Open("FIELDS");
  log.clear();
  x_value_def v = Alpha("Written later");
  // xw_put_field changes the stored value and leaves the screen as it was. "expect value" reads
  // the first and "expect field" the second, so the two differ until xw_wr_fields is called.
  ASSERT_EQ(xw_put_field(w, 2, &v), XW_OK);
  EXPECT_EQ(Shown(w, 2), "");
  Play("expect value 2 \"Written later\"\nexpect field 2 \"\"\n");
  xw_wr_fields(w, 2, 2);
  EXPECT_EQ(Shown(w, 2), "Written later");
  v = Alpha("Primed");
  xw_put_field(w, 2, &v);
  // Priming does not paint yet: the old text stays until xw_refresh.
  xw_prime_window(w);
  EXPECT_EQ(Shown(w, 2), "Written later");
  xw_refresh();
  EXPECT_EQ(Shown(w, 2), "Primed");
  // Clearing the values also needs a write before it shows. Field 5 comes out empty, so its preset
  // "Check" is not brought back.
  xw_init_fields(w, 1, 9);
  xw_wr_panel(w);
  EXPECT_EQ(Shown(w, 2), "");
  EXPECT_EQ(Shown(w, 5), "");
  EXPECT_TRUE(log.empty());  // nothing here talks to the procedure
}

TEST_F(WindowTest, EditFieldsFindsTheFirstEmptyRequiredField) {
  const short w = Open("FIELDS");
  // The check covers just the fields in the range given. Starting at 2 leaves out the required
  // field 1 and finds nothing; the whole panel does find it and sets the status text.
  EXPECT_EQ(xw_edit_fields(w, 2, 9), 0);
  EXPECT_EQ(xw_edit_panel(w), 1);
  EXPECT_EQ(ui::FindWindow(w)->status, "Required entry.");
  Play("type 1 \"C100\"\n");
  EXPECT_EQ(ui::FindWindow(w)->status, "");  // the user's next action clears the status text
  EXPECT_EQ(xw_edit_panel(w), 0);
}

TEST_F(WindowTest, FieldDefinitionsChangeStatesAndLabels) {
  const short w = Open("FIELDS");
  xw_field_def def{};
  ASSERT_EQ(xw_get_field_def(w, 2, &def), XW_OK);
  EXPECT_STREQ(def.name, "NAME");
  EXPECT_STREQ(def.label, "Name");
  // def is a copy, so nothing changes in the window until xw_chg_field. The field and its label
  // are hidden by separate members.
  def.hidden = def.label_hidden = 1;
  def.number = 99;  // a field keeps its number
  xw_chg_field(w, 2, &def);
  EXPECT_THAT(Failure("type 2 \"x\""), HasSubstr("field 2 cannot be entered"));
  // Field 2 still answers to its own number, so the 99 was ignored, and field 1 is untouched.
  Play("expect state 2 hidden\nexpect state 1 enterable required\n");
  // xw_chg_title takes the field's number by address: with an address it changes that field's
  // label, with null the window's title.
  const short field = 3;
  xw_chg_title(w, &field, "Total");
  xw_chg_title(w, nullptr, "Renamed");
  Play("expect title \"Renamed\"\n");
  EXPECT_STREQ(ui::FindWindow(w)->FindField(3)->def.label, "Total");
  EXPECT_EQ(xw_get_field_def(w, 42, &def), XW_NO_FIELD);
  EXPECT_EQ(xw_get_field_def(999, 1, &def), XW_NO_WINDOW);
}

TEST_F(WindowTest, SentMessagesRunAtOncePostedOnesAfterTheCurrentOne) {
  const short w = Open("FIELDS");
  behave = [](short window, short message, short, short, short, long, long) -> short {
    if (message == 1001) {
      log.push_back("1001 begins");
      // Posted before 1002 is sent, yet it arrives later: a send calls the procedure at once,
      // inside 1001, while posted messages wait for 1001 to end and then come in the order they
      // were posted.
      xw_post_message(window, 1003, 0, 0, 0, 0, 0);
      xw_send_message(window, 1002, 0, 0, 0, 0, 0);
      xw_post_message(window, 1004, 0, 0, 0, 0, 0);
      log.push_back("1001 ends");
    }
    return 1;
  };
  log.clear();
  xw_post_message(w, 1001, 0, 0, 0, 0, 0);
  EXPECT_TRUE(log.empty());
  ui::Idle();
  EXPECT_THAT(log, ElementsAre("1001 f0 t0 i0 0 0", "1001 begins", "1002 f0 t0 i0 0 0", "1001 ends",
                               "1003 f0 t0 i0 0 0", "1004 f0 t0 i0 0 0"));
  // A send also returns the procedure's answer, here the 1 that behave gives for any message.
  EXPECT_EQ(xw_send_message(w, 1005, 1, 2, 3, 4, 5), 1);
  EXPECT_EQ(log.back(), "1005 f1 t2 i3 4 5");
  EXPECT_EQ(xw_post_message(999, 1001, 0, 0, 0, 0, 0), XW_NO_WINDOW);
}

// A window object that deletes itself when its window is destroyed.
struct SelfDeleting {
  // Counts the live objects, so the test can see the deletion without touching an object that may
  // be gone.
  static inline int alive = 0;
  std::string name = "owner";
  SelfDeleting() { ++alive; }
  ~SelfDeleting() { --alive; }
  static short Proc(short window, short message, short field, short type, short id, long a5, long a6) {
    // The pointer handed to xw_display_panel comes back through the window's data, which is how a
    // static procedure reaches its object.
    auto* self = static_cast<SelfDeleting*>(xw_get_data(window));
    log.push_back(self->name + " " + Describe(message, field, type, id, a5, a6));
    if (message == XW_MSG_BUTTON && id == 1) {
      xw_post_message(window, 1001, 0, 0, 0, 0, 0);  // never delivered: the window goes first
      xw_cls_window(window);
      // Answering 0 consumes the button, so no field event 107 follows for a window that has just
      // been closed.
      return 0;
    }
    // Must stay the last use of self: the log line above reads self->name, and nothing after the
    // delete touches the object.
    if (message == XW_MSG_DESTROYED) delete self;
    return 1;
  }
};

TEST_F(WindowTest, AWindowObjectDeletesItselfWhenItsWindowIsDestroyed) {
  const short first = Open("FIELDS");
  // The window's procedure owns the object from here on, and the test must not delete it.
  const short second = xw_display_panel(0, "TEST", "MODAL", 7, SelfDeleting::Proc, new SelfDeleting);
  ui::Idle();
  ASSERT_EQ(SelfDeleting::alive, 1);
  log.clear();
  Play("button Cancel\nexpect window TEST/FIELDS\n");
  // The posted 1001 is missing, as it was dropped with its window. The last two entries have no
  // "owner" because they come from the first window, which is activated again and told which
  // window it takes over from.
  EXPECT_THAT(log, ElementsAre("owner 13 f1 t13 i1 0 0", "owner 204", "owner 102", "104 w" + std::to_string(second) + " t0 i1",
                               "106 f1 t0 from0"));
  EXPECT_EQ(SelfDeleting::alive, 0);
  EXPECT_EQ(ui::FindWindow(second), nullptr);
  // The old number stays dead: it yields no window and no data, and closing it again reports
  // XW_NO_WINDOW.
  EXPECT_EQ(xw_get_data(second), nullptr);
  EXPECT_EQ(xw_cls_window(second), XW_NO_WINDOW);
  EXPECT_EQ(xw_active_window(), first);
}

TEST_F(WindowTest, AButtonGoesToMessage13ThenToTheFieldEventUnlessConsumed) {
  Open("FIELDS");
  log.clear();
  Play("button OK\n");
  EXPECT_THAT(log, ElementsAre("13 f1 t13 i3 0 0", "107 f1 t13 i3 to1"));
  // The answer to message 13 decides whether 107 follows: 1 lets the button go on to the active
  // field's event, 0 ends it there.
  behave = [](short, short message, short, short, short, long, long) -> short { return message == XW_MSG_BUTTON ? 0 : 1; };
  log.clear();
  Play("button 5\n");
  EXPECT_THAT(log, ElementsAre("13 f1 t13 i5 0 0"));
  xw_disable_button(ui::ActiveWindow(), 5);
  EXPECT_THAT(Failure("button 5"), HasSubstr("button 5 of window 1 (TEST/FIELDS) is disabled"));
}

TEST_F(WindowTest, ACloseRequestClosesTheWindowUnlessTheProcedureTakesIt) {
  const short w = Open("FIELDS");
  behave = [](short, short message, short, short, short, long, long) -> short {
    // A 0 here means that the procedure has dealt with the request, so the window stays open.
    return message == XW_MSG_CLOSE_REQUEST ? 0 : 1;
  };
  log.clear();
  Play("close\nexpect open TEST/FIELDS\n");
  EXPECT_THAT(log, ElementsAre("14 f1 t14 i0 0 0"));
  behave = nullptr;
  log.clear();
  // With nothing taking it, Escape goes first to the field as a key and then turns into the same
  // close request as "close". The request passes through message 14 and the field event before the
  // window is destroyed.
  Play("key Escape\nexpect closed TEST/FIELDS\nexpect window none\n");
  EXPECT_THAT(log, ElementsAre("107 f1 t1 i14 to1", "14 f1 t14 i0 0 0", "107 f1 t14 i0 to1", "204", "102"));
  EXPECT_EQ(ui::FindWindow(w), nullptr);
}

TEST_F(WindowTest, TheAttachmentsKeyAndAResizeReachTheProcedure) {
  const short w = Open("FIELDS");
  log.clear();
  // The Attachments key comes as its own message, 11, for the field with the cursor rather than as
  // a key event 107. A resize gives the height first and then the width, and the window's
  // definition already follows it.
  Play("focus 3\nkey Attachments\nresize 20 72\n");
  EXPECT_THAT(log, ElementsAre("107 f1 t5 i0 to3", "106 f3 t5 from1", "11 f3 t0 i0 0 0", "109 f0 t0 i0 20 72"));
  xw_window_def def{};
  xw_get_window_def(w, &def);
  EXPECT_EQ(def.height, 20);
  EXPECT_EQ(def.width, 72);
}

TEST_F(WindowTest, FocusMovesBetweenWindowsAfterTheCurrentMessage) {
  const short first = Open("FIELDS");
  const short second = Open("MODAL");
  log.clear();
  // The program's activation takes effect once its handler is done.
  behave = [first](short, short message, short, short, short, long, long) -> short {
    if (message == 1001) {
      // Just queues the change: "handler ends" is logged before either window hears of it.
      xw_set_active_window(first);
      log.push_back("handler ends");
    }
    return 1;
  };
  xw_send_message(second, 1001, 0, 0, 0, 0, 0);
  ui::Idle();
  // Each message names the other window: the one losing the input is told who gets it (105), the
  // one gaining it who had it (104). Its first field is then entered afresh, from 0.
  EXPECT_THAT(log, ElementsAre("1001 f0 t0 i0 0 0", "handler ends", "105 w" + std::to_string(first) + " t0 i0",
                               "104 w" + std::to_string(second) + " t0 i0", "106 f1 t0 from0"));
  // A click into a field of the other window leaves the field, then the window.
  log.clear();
  Play("focus TEST/MODAL 1\n");
  EXPECT_THAT(log, ElementsAre("107 f1 t5 i0 to1", "105 w" + std::to_string(second) + " t5 i2",
                               "104 w" + std::to_string(first) + " t5 i2", "106 f1 t5 from0"));
}

TEST_F(WindowTest, APanelReadLetsTheUserWorkUntilAButtonEndsIt) {
  short cls = 0, key = 0;
  std::string typed;
  ui::SetCommandHandler([&](short) {
    const short w = xw_display_panel(0, "TEST", "MODAL", 7, Recorder, nullptr);
    EXPECT_EQ(ui::ReadOf(w), ui::Read::None);
    // Returns once a button or Escape ends the read. Until then the script's following lines are
    // played inside this call, so "type 1" and "button OK" run while the command handler is still
    // waiting.
    cls = xw_rd_panel(w, &key);
    x_value_def v{};
    // Fetched after the read and before the close: the value lives in the window and would be gone
    // with it.
    xw_get_field(w, 1, &v);
    typed = v.alpha;
    xw_cls_window(w);
    return true;
  });
  ui::Read read = ui::Read::None;
  behave = [&](short window, short message, short, short, short, long, long) -> short {
    // Asked from inside a message, where the read is still in progress. Before xw_rd_panel the
    // answer was None.
    if (message == XW_MSG_BUTTON) read = ui::ReadOf(window);
    return 1;
  };
  Play("command 1\nexpect window TEST/MODAL\ntype 1 \"yes\"\nbutton OK\nexpect window none\n");
  EXPECT_EQ(read, ui::Read::Panel);
  behave = nullptr;
  EXPECT_EQ(cls, XW_READ_BUTTON);
  EXPECT_EQ(key, 3);
  EXPECT_EQ(typed, "yes");
  Play("command 1\nkey Escape\n");
  EXPECT_EQ(cls, XW_READ_ESCAPE);
  // Running out of input during the read throws through the command handler, so its xw_cls_window
  // is not reached and the window stays open.
  EXPECT_THAT(Failure("command 1\ntype 1 \"x\"\n"), HasSubstr("test:2 (the last line): the input ended while window"));
  // The wait is gone with the failed run; the panel it left behind still takes input.
  Play("expect window TEST/MODAL\nclose\nexpect window none\n");
  EXPECT_TRUE(ui::OpenWindows().empty());
}

TEST_F(WindowTest, AKeyReadAnswersButtonsKeysCharactersAndEscape) {
  const short w = Open("MODAL");
  // A plain character such as y is accepted here because a key read is waiting; elsewhere the
  // script refuses it. Closing the window answers like Escape, and F5 is counted on from
  // XW_KEY_F1.
  const struct {
    const char* script;
    short cls, value;
  } cases[] = {
      {"button OK", XW_READ_BUTTON, 3}, {"key y", XW_READ_CHAR, 'y'},     {"key \"D\"", XW_READ_CHAR, 'D'},
      {"key Escape", XW_READ_ESCAPE, 0}, {"key F5", XW_READ_KEY, XW_KEY_F1 + 4}, {"close", XW_READ_ESCAPE, 0},
  };
  for (const auto& c : cases) {
    // Starts at -1 so that the 0 expected for Escape must have been written by the read.
    short cls = 0, value = -1;
    ui::SetCommandHandler([&](short) {
      cls = xw_rd_key(w, &value);
      return true;
    });
    Play(std::string("command 1\n") + c.script + "\n");
    EXPECT_EQ(cls, c.cls) << c.script;
    EXPECT_EQ(value, c.value) << c.script;
  }
  // Replaces the last handler of the loop, which refers to variables that ended with its round.
  ui::SetCommandHandler([&](short) {
    short value;
    xw_rd_key(w, &value);
    return true;
  });
  // While a key read waits, typing into a field is refused with the window and the reason, where a
  // panel read would take it.
  EXPECT_THAT(Failure("command 1\ntype 1 \"x\""), HasSubstr("test:2: window 1 (TEST/MODAL) waits for a key"));
  EXPECT_THAT(Failure("command 1"), HasSubstr("the input ended while window 1 (TEST/MODAL) waits for input"));
}

TEST_F(WindowTest, ButtonsAndIconsAreDrawnAndCleared) {
  const short w = Open("MODAL");
  // Button number 0 stands for all the buttons.
  xw_clr_button(w, 0);
  EXPECT_TRUE(ui::FindWindow(w)->buttons.empty());
  xw_draw_button(w, 4, "~Finish...", 0, 0, 15);
  xw_draw_button(w, 3, "~Save Line", 0, 0, 1);
  // Same number as the first button, so its caption changes where it stands and the count stays at
  // two.
  xw_draw_button(w, 4, "~Close", 0, 0, 0);  // drawing again keeps its place
  const auto& buttons = ui::FindWindow(w)->buttons;
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].caption, "~Close");
  EXPECT_TRUE(buttons[1].highlighted);
  EXPECT_EQ(xw_disable_button(w, 3), XW_OK);
  EXPECT_EQ(xw_enable_button(w, 8), XW_NO_ITEM);
  // The caption is matched without its ~ mark. A button that was never drawn is "absent", a state
  // of its own apart from disabled.
  Play("expect button Close enabled\nexpect button 3 disabled\nexpect button 9 absent\n");
  const short icon = xw_draw_icon(w, 2, 154, 15501, 0, 0);
  EXPECT_NE(icon, 0);
  EXPECT_EQ(ui::FindWindow(w)->icons.size(), 1u);
  EXPECT_EQ(xw_clr_icon(w, icon), XW_OK);
  // The icon is already gone, so clearing it a second time reports XW_NO_ITEM.
  EXPECT_EQ(xw_clr_icon(w, icon), XW_NO_ITEM);
}

TEST_F(WindowTest, AWindowBuiltInCodeTakesItsFields) {
  const short w = xw_open_window(7, "Attachments", 75, 4, Recorder, nullptr);
  xw_field_def def{};
  def.number = 1;
  def.type = XW_LIST;
  def.row = def.column = 1;
  def.width = 64;
  def.height = 3;
  ASSERT_EQ(xw_define_field(w, &def), XW_OK);
  // The rest of def is still the valid list field, so the unknown type alone is the cause of the
  // refusal.
  def.type = 42;
  EXPECT_EQ(xw_define_field(w, &def), XW_BAD_VALUE);
  // Delivers the waiting activation, which puts the cursor in the field. A window built in code
  // has no library and panel name, so the script finds it by its title.
  ui::Idle();
  Play("expect window \"Attachments\"\nexpect active 1\n");
}

TEST_F(WindowTest, ScreenFilesNameTheirLibraries) {
  const short screen = xw_open_screen_file("UITEST");
  ASSERT_NE(screen, 0);
  EXPECT_NE(xw_display_panel(screen, "GLWARN", "CLSPER", 7, nullptr, nullptr), 0);
  // A screen file opens panels only from the libraries it names, and a panel missing from a named
  // library fails in the same way, with 0.
  EXPECT_EQ(xw_display_panel(screen, "OTHER", "MAIN", 7, nullptr, nullptr), 0);
  EXPECT_EQ(xw_display_panel(screen, "TEST", "NOPE", 7, nullptr, nullptr), 0);
  EXPECT_EQ(xw_open_screen_file("NOSUCH"), 0);
  EXPECT_EQ(xw_cls_screen_file(screen), XW_OK);
  // The number of a closed screen file is no longer accepted, even for a panel that exists.
  EXPECT_EQ(xw_display_panel(screen, "TEST", "FIELDS", 7, nullptr, nullptr), 0);
  // The application's screen file holds the general-ledger warnings.
  const short ar = xw_open_screen_file("AR");
  ASSERT_NE(ar, 0);
  for (const char* panel : {"CLOSEGL", "FUTGLM", "CLSPER"}) {
    const short w = xw_display_panel(ar, "GLWARN", panel, 7, nullptr, nullptr);
    ASSERT_NE(w, 0) << panel;
    EXPECT_NE(ui::FindWindow(w)->FindField(1), nullptr);
  }
}

TEST_F(WindowTest, ABrokenPanelLibraryIsRefused) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ui_broken_screens";
  std::filesystem::create_directories(folder);
  // Each library has one mistake. In BADFIT the field starts at column 5 and is 8 wide, so it ends
  // at column 12 of a panel with 10. The others have an unknown type, an unknown key and the same
  // field number twice.
  const struct {
    const char* library;
    const char* panel_json;
  } cases[] = {
      {"BADFIT", R"({"panel": "P", "rows": 3, "columns": 10, "fields": [{"number": 1, "type": "alpha", "row": 2, "column": 5, "width": 8}]})"},
      {"BADTYPE", R"({"panel": "P", "rows": 3, "columns": 10, "fields": [{"number": 1, "type": "blob", "row": 1, "column": 1, "width": 3}]})"},
      {"BADKEY", R"({"panel": "P", "rows": 3, "columns": 10, "colour": "red"})"},
      {"BADTWICE", R"({"panel": "P", "rows": 3, "columns": 10, "fields": [{"number": 1, "type": "alpha", "row": 1, "column": 1, "width": 3}, {"number": 1, "type": "alpha", "row": 2, "column": 1, "width": 3}]})"},
  };
  ui::AddScreenFolder(folder.string());
  for (const auto& c : cases) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the panel is looked up.
    std::ofstream(folder / (std::string(c.library) + ".json"))
        << R"({"library": ")" << c.library << R"(", "panels": [)" << c.panel_json << "]}";
    EXPECT_EQ(xw_display_panel(0, c.library, "P", 7, nullptr, nullptr), 0) << c.library;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// Texts a program writes at rows and columns, inset boxes under them, and the field texts and
// lists it fills from the company's words.
TEST_F(WindowTest, TextsAtRowsAndColumnsReplaceAndClearByRow) {
  const short w = Open("FIELDS");
  xw_wr_text_at(w, 8, 3, "Type");
  xw_wr_text_at(w, 8, 14, "ID");
  xw_wr_text_at(w, 8, 3, "<306F>");  // over what was there
  xw_wr_text_at(w, 9, 3, "Below");
  xw_draw_inset_box(w, 15, 3, 17, 24);
  // Reads the window anew at each call and sorts, so that the comparisons do not depend on the
  // order in which the texts are kept.
  const auto texts = [w] {
    std::vector<std::tuple<short, short, std::string>> out;
    for (const ui::PlacedText& t : ui::FindWindow(w)->placed_texts) out.emplace_back(t.row, t.column, t.text);
    std::sort(out.begin(), out.end());
    return out;
  };
  using T = std::tuple<short, short, std::string>;
  EXPECT_EQ(texts(), (std::vector<T>{{8, 3, "Invoice"}, {8, 14, "ID"}, {9, 3, "Below"}}));
  // Covers columns 1 to 10 of row 8: the text at column 3 goes, the one at column 14 stays, and
  // row 9 is not touched.
  xw_clr_text_at(w, 8, 1, 10);
  EXPECT_EQ(texts(), (std::vector<T>{{8, 14, "ID"}, {9, 3, "Below"}}));
  EXPECT_EQ(xw_wr_text_at(w, 0, 3, "x"), XW_BAD_VALUE);
  ASSERT_EQ(ui::FindWindow(w)->boxes.size(), 1u);
  EXPECT_TRUE(ui::FindWindow(w)->boxes[0].inset);
}

TEST_F(WindowTest, FieldTextsAreExpandedHiddenAndListsFilledFromTheCompanysWords) {
  const short w = Open("FIELDS");
  xw_field_def def{};
  xw_get_field_def(w, 2, &def);
  std::strcpy(def.label, "<306F> <64> held");
  xw_chg_field(w, 2, &def);
  // With a limit of 0 the whole expansion is kept, 22 characters here.
  wklExpandTextForField(w, 2, 0);
  xw_get_field_def(w, 2, &def);
  EXPECT_STREQ(def.label, "Invoice retainage held");
  // The codes are gone from the label once it is expanded, so they are set again before the next
  // try. With a limit of 12 the result is fitted to exactly 12 characters.
  std::strcpy(def.label, "<306F> <64> held");
  xw_chg_field(w, 2, &def);
  wklExpandTextForField(w, 2, 12);
  xw_get_field_def(w, 2, &def);
  EXPECT_EQ(std::strlen(def.label), 12u) << def.label;

  xw_wr_text(w, 7, "a name");
  // Hides the field and its label and also removes the text written for it.
  ASSERT_EQ(wklHideFieldWithText(w, 7, 1), XW_OK);
  const ui::Field* note = ui::FindWindow(w)->FindField(7);
  EXPECT_TRUE(note->def.hidden && note->def.label_hidden);
  EXPECT_FALSE(ui::FindWindow(w)->texts.count(7));
  wklHideFieldWithText(w, 7, 0);
  // Looked up again by number rather than through the earlier pointer, so the check reads the
  // window as it is now.
  EXPECT_FALSE(ui::FindWindow(w)->FindField(7)->def.hidden);

  // A disabled field keeps its value and takes no input until enabled again.
  ASSERT_TRUE(ui::FindWindow(w)->FindField(2)->Enterable());
  ASSERT_EQ(wklDisableFieldWithText(w, 2, 1), XW_OK);
  EXPECT_FALSE(ui::FindWindow(w)->FindField(2)->Enterable());
  wklDisableFieldWithText(w, 2, 0);
  EXPECT_TRUE(ui::FindWindow(w)->FindField(2)->Enterable());
  EXPECT_EQ(wklDisableFieldWithText(w, 99, 1), XW_NO_FIELD);

  ASSERT_EQ(xk_custom_list_put_field(w, 5, XK_ADJUSTMENT_TYPES), XW_OK);
  EXPECT_EQ(xk_custom_list_put_field(w, 1, XK_ADJUSTMENT_TYPES), XW_BAD_VALUE) << "not a combo";
  x_value_def type{};
  type.number = 10;  // the type number is the position
  xw_put_field(w, 5, &type);
  char text[32];
  // The expected text is taken from the company's list by a second route, as entry 10 of the
  // parsed list, so the test holds whatever wording the company uses.
  xw_get_combo_alpha(w, 5, text, sizeof text);
  std::string written;
  cListContainer types;
  xk_get_custom_list(XK_ADJUSTMENT_TYPES, &written);
  cl_string_to_cListContainer(written, &types);
  EXPECT_EQ(text, cl_entry_text(types, 10));

  x_value_def amount{};
  amount.number = 123456789;
  std::string shown;
  // Formats by the type of field 3, an amount in hundredths: 123456789 becomes 1,234,567.89.
  ASSERT_EQ(xe_edit_field(w, 3, &amount, &shown), XW_OK);
  EXPECT_EQ(shown, "1,234,567.89");
}

}  // namespace
}  // namespace uitest
