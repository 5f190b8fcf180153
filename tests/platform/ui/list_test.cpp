// Lists in panels, the list editor, menus and the tool bar.
#include <cstring>

#include "harness.h"
#include "platform/ui/list_editor.h"
#include "platform/ui/menu.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using ListTest = UiTest;

xw_list_item Item(const char* text, short checked = 0, short disabled = 0) {
  // The braces clear the data pointer, colour and marks, so a plain line carries none of them.
  xw_list_item item{};
  std::strncpy(item.text, text, XW_LIST_TEXT_LEN);
  item.checked = checked;
  item.disabled = disabled;
  return item;
}

short OpenList() {
  const short w = xw_display_panel(0, "TEST", "LIST", 7, Recorder, nullptr);
  for (const char* text : {"INV-1  100.00", "INV-2  250.00", "INV-3   80.00"}) {
    xw_list_item item = Item(text);
    // Position 0 appends, so the lines keep the order of the loop.
    xw_ins_list(w, 1, 0, &item);
  }
  ui::Idle();
  return w;
}

TEST_F(ListTest, LinesAreSelectedByKeysAndTextAndToggledThroughMessage1) {
  const short w = OpenList();
  log.clear();
  Play("select 1 2\nkey Down\nexpect field 1 \"INV-3   80.00\"\nkey Down Home\nselect 1 \"INV-2  250.00\"\ntoggle 1 1\n");
  // The moves of the current line appear as 108 in the short form of a changing value. The toggle
  // comes last as message 1 with id 25.
  EXPECT_THAT(log, ElementsAre("108 f1", "108 f1", "108 f1", "108 f1", "108 f1", "1 f1 t1 i25 1 0"));
  x_value_def v{};
  xw_get_field(w, 1, &v);
  EXPECT_EQ(v.number, 1.0);
  // The platform leaves the check to the procedure.
  xw_list_item item{};
  // The result is the number of lines in the list, not the line asked for.
  EXPECT_EQ(xw_get_list_def(w, 1, 1, &item), 3);
  EXPECT_EQ(item.checked, 0);
  item.checked = 1;
  // The check shows only after the program writes the changed line back.
  xw_chg_list(w, 1, 1, &item);
  Play("expect line 1 1 \"INV-1  100.00\" checked enabled\nexpect lines 1 3\n");
  EXPECT_THAT(Failure("select 1 4"), HasSubstr("field 1 has no line 4"));
  EXPECT_THAT(Failure("type 1 \"x\""), HasSubstr("field 1 is a list: select a line"));
}

TEST_F(ListTest, InsertingAndDeletingLinesKeepsTheCurrentLine) {
  const short w = OpenList();
  x_value_def v{};
  v.number = 2;
  xw_put_field(w, 1, &v);
  xw_list_item first = Item("INV-0");
  // The call returns the position of the new line. The current line moves from 2 to 3 but stays
  // the same entry, which the script checks by its text.
  EXPECT_EQ(xw_ins_list(w, 1, 1, &first), 1);
  Play("expect field 1 \"INV-2  250.00\"\n");
  EXPECT_EQ(xw_del_list(w, 1, 1), XW_OK);
  // A line number past the end is reported and deletes nothing.
  EXPECT_EQ(xw_del_list(w, 1, 9), XW_NO_ITEM);
  Play("expect field 1 \"INV-2  250.00\"\nexpect lines 1 3\n");
  xw_set_list_top(w, 1, 2);
  EXPECT_EQ(ui::FindWindow(w)->FindField(1)->top, 2);
  xw_del_list(w, 1, 0);
  Play("expect lines 1 0\nexpect field 1 \"\"\n");
}

TEST_F(ListTest, AMoveIsAskedOfTheProcedure) {
  const short w = OpenList();
  // Answering 0 to a move refuses it. Only upward moves are refused here, so the same line can
  // still go down.
  behave = [](short, short message, short, short, short id, long, long) -> short {
    return message == XW_MSG_LIST && id == XW_LIST_MOVE_UP ? 0 : 1;
  };
  Play("select 1 2\nmove 1 up\nexpect line 1 2 \"INV-2  250.00\"\nmove 1 down\nexpect line 1 3 \"INV-2  250.00\"\n"
       "expect field 1 \"INV-2  250.00\"\n");
  EXPECT_EQ(xw_get_list_def(w, 1, 0, nullptr), 3);
}

TEST_F(ListTest, TheListEditorShowsGroupsAndKeepsTheActiveItem) {
  const short w = OpenList();
  xw_del_list(w, 1, 0);
  const short list = xle_init_list(w, 1);
  ASSERT_NE(list, 0);
  EXPECT_EQ(xle_init_list(w, 2), 0);  // field 2 is no list
  const short group = xle_ins_group(list, "Entry Fields");
  EXPECT_EQ(group, 1);
  for (const char* caption : {"Customer", "Invoice", "Amount"}) xle_ins_custom_item(list, group, caption);
  // Group 2 does not exist, so no item is added and the result is 0.
  EXPECT_EQ(xle_ins_custom_item(list, 2, "Nowhere"), 0);
  xle_disable_list(list, group, 2, 1);
  EXPECT_EQ(xle_set_active_list(list, group, 3), 0);
  short g = 0, i = 0;
  xle_get_active_list(list, &g, &i);
  EXPECT_EQ(g, 1);
  EXPECT_EQ(i, 3);
  Play("expect lines 1 4\nexpect line 1 1 \"Entry Fields\"\nexpect line 1 3 \"Invoice\" disabled\n"
       "expect field 1 \"Amount\"\nkey Up\n");
  xle_get_active_list(list, &g, &i);
  EXPECT_EQ(i, 2);
  // The window refuses reordering; the editor then keeps its order.
  behave = [](short, short message, short, short, short, long, long) -> short { return message == XW_MSG_LIST ? 0 : 1; };
  Play("move 1 down\nexpect line 1 3 \"Invoice\"\n");
  behave = nullptr;
  Play("move 1 down\nexpect line 1 4 \"Invoice\" disabled\nexpect field 1 \"Invoice\"\n"
       "move 1 up\nmove 1 up\nmove 1 up\n"  // the last would pass the heading: it stays
       "expect line 1 2 \"Invoice\"\nexpect line 1 1 \"Entry Fields\"\n");
  xle_get_active_list(list, &g, &i);
  EXPECT_EQ(i, 1);
  // Item 0 addresses the group's items together, so "Invoice" is enabled without giving its
  // number.
  xle_disable_list(list, group, 0, 0);
  Play("expect line 1 2 \"Invoice\" enabled\n");
  EXPECT_EQ(xle_term_list(list), 0);
  // The handle is spent after the first call, so ending the list again reports 1. Ending it also
  // emptied the field.
  EXPECT_EQ(xle_term_list(list), 1);
  Play("expect lines 1 0\n");
}

TEST_F(ListTest, MenusFindPopupsByTitleWithAHint) {
  qvMenu bar;
  for (const char* title : {"&File", "&Edit", "&Window", "&Edit"}) bar.AppendPopup(title, nullptr);
  // The popups stand at positions 0 to 3, with "&Edit" at 1 and 3. The position given as a hint is
  // tried first.
  EXPECT_EQ(bar.FindPopup("&Edit", 1), 1);
  EXPECT_EQ(bar.FindPopup("&Edit", 2), 1);  // the position before the hint comes next
  EXPECT_EQ(bar.FindPopup("&Edit", 0), 3);  // then from the last position down
  EXPECT_EQ(bar.FindPopup("&edit", 1), -1);
  EXPECT_EQ(bar.FindPopup("&Tasks", 2), -1);
  bar.InsertPopup(2, "&Tasks", nullptr);
  EXPECT_EQ(bar.At(2).text, "&Tasks");
  // Removing a popup hands its ownership to the caller; a position that does not exist gives null.
  std::unique_ptr<qvMenu> taken = bar.Remove(2);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(bar.Remove(1 + 10), nullptr);
  EXPECT_EQ(bar.Count(), 4);
}

TEST_F(ListTest, MenuItemsAndToolBarButtonsStartCommands) {
  qvMenu& bar = xw_main_menu();
  auto tasks = std::make_unique<qvMenu>();
  auto views = std::make_unique<qvMenu>();
  views->AppendItem(3102, "&Standard...");
  views->AppendItem(3103, "S&ervice...");
  tasks->AppendPopup("Enter <306IP>", std::move(views));
  tasks->AppendSeparator();
  tasks->AppendItem(3203, "&Post Entries...");
  bar.AppendPopup("&Tasks", std::move(tasks));
  auto drop = std::make_unique<qvMenu>();
  drop->AppendItem(7030, "&Customize");
  xw_tool_bar().InsertSplitButton(-1, 3101, "My Invoice Entry", 12, std::move(drop));
  xw_draw_menu_bar();

  std::vector<short> started;
  ui::SetCommandHandler([&](short id) {
    started.push_back(id);
    // Returning false tells the model that the command is unknown, which the script reports as
    // "there is no command 9999".
    return id != 9999;
  });
  // A script may leave out the "&" and the closing dots of a caption, but a term code in it is
  // matched as written.
  Play("menu Tasks > Enter <306IP> > Service\nmenu &Tasks > \"Post Entries\"\ntool \"My Invoice Entry\" > Customize\n"
       "command 3102\n");
  EXPECT_THAT(started, ElementsAre(3103, 3203, 7030, 3102));
  // Disabling works on the command number, so the menu path and the direct command are both
  // refused.
  bar.EnableCommand(3203, false);
  EXPECT_THAT(Failure("menu Tasks > Post Entries"), HasSubstr("\"Post Entries\" is disabled"));
  EXPECT_THAT(Failure("command 3203"), HasSubstr("command 3203 is disabled"));
  EXPECT_THAT(Failure("menu Tasks > Close Year"), HasSubstr("the menu has no item \"Close Year\""));
  EXPECT_THAT(Failure("menu Tasks"), HasSubstr("\"Tasks\" is not a command"));
  EXPECT_THAT(Failure("command 9999"), HasSubstr("there is no command 9999"));
  // The bar looks through its nested popups: 3103 lies two levels down.
  EXPECT_TRUE(bar.DeleteCommand(3103));
  EXPECT_EQ(bar.FindCommand(3103), nullptr);
  EXPECT_NE(bar.FindCommand(3102), nullptr);
}

TEST_F(ListTest, ACommandCannotStartWhileAWindowWaits) {
  ui::SetCommandHandler([](short id) {
    if (id == 1) {
      const short w = xw_display_panel(0, "TEST", "MODAL", 7, nullptr, nullptr);
      short key;
      xw_rd_panel(w, &key);
    }
    return true;
  });
  EXPECT_THAT(Failure("command 1\ncommand 2"), HasSubstr("test:2: a command cannot start while window"));
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// What a line carries besides its text: the program's data, a colour, the first-of-group and
// inactive marks; all kept through inserts before it and changes of it.
TEST_F(ListTest, ALineKeepsItsDataColourAndMarks) {
  const short w = OpenList();
  // The list hands these pointers back, and the test compares the addresses, not the contents.
  int rows[2] = {};
  xw_list_item deposit = Item("PMT-1  -50.00 c");
  deposit.data = &rows[0];
  deposit.colour = 20;
  deposit.first = 1;
  ASSERT_EQ(xw_ins_list(w, 1, 2, &deposit), 2);
  xw_list_item reversed = Item("INV-9  void");
  reversed.data = &rows[1];
  reversed.inactive = 1;
  xw_chg_list(w, 1, 4, &reversed);
  xw_list_item before = Item("INV-0");
  // Inserting at the top moves the marked lines from 2 and 4 to 3 and 5, the numbers expected
  // below.
  xw_ins_list(w, 1, 1, &before);

  const struct {
    short line;
    const void* data;
    short colour, first, inactive;
  } expected[] = {{1, nullptr, 0, 0, 0}, {3, &rows[0], 20, 1, 0}, {5, &rows[1], 0, 0, 1}};
  for (const auto& e : expected) {
    xw_list_item item{};
    xw_get_list_def(w, 1, e.line, &item);
    EXPECT_EQ(item.data, e.data) << e.line;
    EXPECT_EQ(item.colour, e.colour) << e.line;
    EXPECT_EQ(item.first, e.first) << e.line;
    EXPECT_EQ(item.inactive, e.inactive) << e.line;
    // Lines are numbered from 1 in the calls but stored from 0 in the model.
    const ui::ListLine& line = ui::FindWindow(w)->FindField(1)->lines[e.line - 1];
    EXPECT_EQ(line.colour, e.colour);
    EXPECT_EQ(line.inactive, e.inactive != 0);
  }
}

}  // namespace
}  // namespace uitest
