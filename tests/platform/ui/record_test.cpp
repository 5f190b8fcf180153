// Record lists and record conditions over a data file of a fresh company.
#include "harness.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/ui/record_list.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Record lists and condition sets are run over three customers that differ in name, balance, type
// and date. The record buffer of the one open file carries data both ways: a test puts a starting
// key into it, the list opens there, and a pick leaves the chosen record in it. Lists are opened
// by a command handler, so the handler has to be set before Play sends "command 1". Condition sets
// are judged either by walking the file with Meeting or by what a list shows.
constexpr short kCustomer = 1;

class RecordTest : public UiTest {
 public:
  void SetUp() override {
    UiTest::SetUp();
    OpenCompany();
    xio_set_dictionary_dir(UI_TEST_DICTIONARIES);
    xio_open_def def;
    ASSERT_EQ(xio_init_open_def(&def, (folder_ / "CUST.TST").string(), XIO_UPDATE, 1, "ui_records"), 0);
    ASSERT_EQ(xio_open_file(&def), 0);
    file_ = def.file;
    // C100 and C300 share a name and a type, which gives the tests equal keys. C200 alone has type
    // 2, a zero balance and the earliest date. Balances are in hundredths, so 125000 is 1,250.00.
    Add("C100", "Acme Supply", 125000, 1, {2024, 1, 5});
    Add("C200", "Brick Works", 0, 2, {2023, 6, 30});
    Add("C300", "Acme Supply", 1000, 1, {2024, 2, 1});
  }
  void TearDown() override {
    xio_close_all();
    UiTest::TearDown();
  }

  void Put(const char* name, const char* text) {
    x_value_def v{};
    x_set_alpha(v, text);
    xio_put_field(file_, kCustomer, xio_num(file_, 2, kCustomer, name), &v);
  }
  // Reads the record buffer, not the file, so it shows what a list or a read left there.
  std::string Get(const char* name) {
    x_value_def v{};
    xio_get_field(file_, kCustomer, xio_num(file_, 2, kCustomer, name), &v);
    return v.alpha;
  }
  void Add(const char* id, const char* name, double balance, short type, x_date_type opened) {
    xio_clr_record(file_, kCustomer);
    Put("CUST", id);
    Put("CNAME", name);
    x_value_def v{};
    v.number = balance;
    xio_put_field(file_, kCustomer, xio_num(file_, 2, kCustomer, "CBAL"), &v);
    v.number = type;
    xio_put_field(file_, kCustomer, xio_num(file_, 2, kCustomer, "CTYPE"), &v);
    v.date = opened;
    xio_put_field(file_, kCustomer, xio_num(file_, 2, kCustomer, "COPEN"), &v);
    ASSERT_EQ(xio_wr_record(file_, kCustomer), 0);
  }
  // Lists the customers from a command; keeps the answer.
  void ListOn(short key, const char* fields, const char* extra) {
    // The arguments are captured by copy because the command is played after this function has
    // returned. Only the text pointers are copied, so the texts must outlive the Play; the tests
    // pass literals.
    ui::SetCommandHandler([=, this](short) {
      answer_ = xl_list_records(7, file_, kCustomer, key, fields, extra, "Customers", 5);
      return true;
    });
  }
  // The customers that meet a condition set, in key order.
  std::vector<std::string> Meeting(short set) {
    std::vector<std::string> ids;
    // Key 0 walks in customer order and stops at the first status that is not 0. The walk
    // overwrites the record buffer, so a starting key must be put there afterwards.
    for (short s = xio_rd_first(file_, kCustomer, 0, 0); s == 0; s = xio_rd_next(file_, kCustomer, 0, 0))
      if (xc_meets_conditions(set, file_, kCustomer)) ids.push_back(Get("CUST"));
    return ids;
  }

  short file_ = 0;
  short answer_ = -1;
};

x_value_def Number(double n) {
  x_value_def v{};
  v.number = n;
  return v;
}

x_value_def Text(const char* text) {
  x_value_def v{};
  x_set_alpha(v, text);
  return v;
}

TEST_F(RecordTest, AListOpensAtTheTypedKeyAndReadsThePickedRecord) {
  // There is no C150, so the list opens on the next key, C200, with all three customers still in
  // it.
  xio_clr_record(file_, kCustomer);
  Put("CUST", "C150");
  ListOn(0, "CUST", "CNAME");
  Play("command 1\nexpect window \"Customers\"\nexpect lines 1 3\nexpect field 1 \"C200  Brick Works\"\n"
       "select 1 3\nbutton OK\nexpect window none\n");
  EXPECT_EQ(answer_, 1);
  EXPECT_EQ(Get("CUST"), "C300");
  // The name is there too, so the pick reads the whole record and not just the key.
  EXPECT_EQ(Get("CNAME"), "Acme Supply");
}

TEST_F(RecordTest, EqualKeysAreToldApartAndAmountsLineUpRight) {
  xio_clr_record(file_, kCustomer);
  ListOn(1, "CNAME", "CBAL");
  // Key 1 sorts by name: C100, C300, C200. Amounts are padded to the widest, 1,250.00 with 8
  // characters, so 10.00 gets 3 more spaces after the two that part the columns.
  Play("command 1\nexpect field 1 \"Acme Supply  1,250.00\"\nexpect line 1 2 \"Acme Supply     10.00\"\n"
       "expect line 1 3 \"Brick Works      0.00\"\nkey Down\nkey Enter\n");
  EXPECT_EQ(answer_, 1);
  EXPECT_EQ(Get("CUST"), "C300");  // the second of the two equal names
}

TEST_F(RecordTest, AConditionSetListsOnlyTheRecordsThatMeetIt) {
  const short set = xc_init_conditions(7, file_, kCustomer);
  // 5000 is 50.00: C200 with 0 and C300 with 1000 are below it, and C100 with 125000 is left out.
  const x_value_def small = Number(5000);
  ASSERT_EQ(xc_put_condition(set, "CBAL", XC_LESS, &small, XC_AND), 0);
  xio_clr_record(file_, kCustomer);
  // Set up by hand because ListOn has no way to pass a condition set.
  ui::SetCommandHandler([&](short) {
    answer_ = xl_list_records(7, file_, kCustomer, 1, "CNAME", "CUST", "Customers", 5, set);
    return true;
  });
  Play("command 1\nexpect lines 1 2\nexpect line 1 1 \"Acme Supply  C300\"\nselect 1 1\nbutton OK\n");
  EXPECT_EQ(answer_, 1);
  // The second of two equal names: the one not listed still counts when the pick is read.
  EXPECT_EQ(Get("CUST"), "C300");
  xc_term_conditions(set);
}

// Whatever ends a list without a pick must answer 0 and leave the typed key and name in place:
// Escape, closing after a line was selected, an unknown field, or running in the background.
TEST_F(RecordTest, NoPickLeavesTheBufferAsItWas) {
  xio_clr_record(file_, kCustomer);
  Put("CUST", "ZZZ");
  Put("CNAME", "typed");
  ListOn(0, "CUST", "");
  Play("command 1\nexpect field 1 \"C300\"\nkey Escape\n");  // past the end: the last record
  EXPECT_EQ(answer_, 0);
  EXPECT_EQ(Get("CUST"), "ZZZ");
  EXPECT_EQ(Get("CNAME"), "typed");
  Play("command 1\nselect 1 1\nclose\n");
  EXPECT_EQ(answer_, 0);
  EXPECT_EQ(Get("CUST"), "ZZZ");
  ListOn(0, "CUST,NOPE", "");
  Play("command 1\n");
  EXPECT_EQ(answer_, 0);
  // In the background there is no user to pick, so the list must return without opening a window.
  ui::SetBackground(true);
  ListOn(0, "CUST", "");
  Play("command 1\n");
  EXPECT_EQ(answer_, 0);
  EXPECT_TRUE(ui::OpenWindows().empty());
}

TEST_F(RecordTest, AScriptCountsTheRecordsOfAFileControlCode) {
  ASSERT_EQ(xc_open_control_file(1), 1);
  // The script finds the data file through this code, and the next line ties the code with number
  // 1 to the file the fixture filled.
  ASSERT_EQ(xc_put_file_control_def("UIC", "", 0), 0);
  ASSERT_EQ(xio_define_prenamed("UIC", 1, "CUST.TST", "ui_records"), 0);
  Play("expect records UIC 1 3\n");
  EXPECT_THAT(Failure("expect records UIC 1 4"), HasSubstr("test:1: expected 4 records of type 1 in UIC, found 3"));
  EXPECT_THAT(Failure("expect records XYZ 1 4"), HasSubstr("the data file of XYZ cannot be opened"));
  // Only the records whose fields hold the values count: texts, amounts, choices and dates.
  Play("expect records UIC 1 2 \"CNAME=Acme Supply\"\n"
       "expect records UIC 1 1 \"CNAME=Acme Supply\" CBAL=1,250.00\n"
       "expect records UIC 1 1 CBAL=10 CTYPE=1 COPEN=2024-02-01\n"
       "expect records UIC 1 0 CUST=C200 CTYPE=1\n");
  // Several values must all hold in one record, so C200 together with type 1 counts none. Amounts
  // are compared by value: CBAL=10 finds the 1000 of C300, and 0.00 fits C200 alone, hence "found
  // 1".
  EXPECT_THAT(Failure("expect records UIC 1 2 CBAL=0.00"),
              HasSubstr("expected 2 records of type 1 with CBAL=0.00 in UIC, found 1"));
  EXPECT_THAT(Failure("expect records UIC 1 1 NOPE=1"), HasSubstr("the record has no field NOPE"));
  EXPECT_THAT(Failure("expect records UIC 1 1 CBAL=ten"), HasSubstr("the value of CBAL is not a number"));
  // The name was defined for number 1 and not for 2, so the same code fails with the other number.
  EXPECT_THAT(Failure("expect records UIC:2 1 1"), HasSubstr("the data file of UIC:2 cannot be opened"));
  xc_cls_control_file();
}

TEST_F(RecordTest, AListWithConditionsShowsOnlyTheRecordsMeetingThem) {
  const short set = xc_init_conditions(7, file_, kCustomer);
  // Type 1 keeps C100 and C300, so the list has two lines.
  x_value_def v = Number(1);
  ASSERT_EQ(xc_put_condition(set, "CTYPE", XC_EQUAL, &v, XC_AND), 0);
  xio_clr_record(file_, kCustomer);
  Put("CUST", "C150");  // C200 is hidden: the list opens on C300
  ui::SetCommandHandler([&](short) {
    answer_ = xl_list_records(7, file_, kCustomer, 0, "CUST", "", "Customers", 5, set);
    return true;
  });
  // OK without a selection takes the line the list opened on.
  Play("command 1\nexpect lines 1 2\nexpect field 1 \"C300\"\nbutton OK\n");
  EXPECT_EQ(answer_, 1);
  EXPECT_EQ(Get("CUST"), "C300");
  xc_term_conditions(set);
}

TEST_F(RecordTest, ConditionsJoinWithAndBeforeOr) {
  const short set = xc_init_conditions(7, file_, kCustomer);
  ASSERT_GT(set, 0);
  EXPECT_THAT(Meeting(set), ElementsAre("C100", "C200", "C300"));  // no lines: every record
  x_value_def v = Number(10000);
  // 10000 is 100.00, which C100 alone exceeds. The type condition added next is true for it as
  // well, so the result stays the same until the OR line.
  ASSERT_EQ(xc_put_condition(set, "CBAL", XC_GREATER, &v, XC_AND), 0);
  v = Number(1);
  ASSERT_EQ(xc_put_condition(set, "CTYPE", XC_EQUAL, &v, XC_AND), 0);
  EXPECT_THAT(Meeting(set), ElementsAre("C100"));
  v = Text("brick works");  // texts compare without regard to case
  ASSERT_EQ(xc_put_condition(set, "CNAME", XC_EQUAL, &v, XC_OR), 0);
  // Read as (balance and type) or name, C200 gets in by its name alone. If the OR were joined to
  // the type first, C200 would still fail on its balance.
  EXPECT_THAT(Meeting(set), ElementsAre("C100", "C200"));
  // The set was made for record type 1, so a record of another type does not meet it.
  EXPECT_EQ(xc_meets_conditions(set, file_, 2), 0);
  ASSERT_EQ(xc_term_conditions(set), 0);
  EXPECT_EQ(xc_term_conditions(set), XIO_NOT_OPEN);

  // The date compared is C100's own, with C200 before it and C300 after it, so each operator gives
  // a different list of customers.
  const struct {
    short op;
    x_date_type date;
    std::vector<std::string> ids;
  } cases[] = {
      {XC_EQUAL, {2024, 1, 5}, {"C100"}},           {XC_NOT_EQUAL, {2024, 1, 5}, {"C200", "C300"}},
      {XC_LESS, {2024, 1, 5}, {"C200"}},            {XC_LESS_OR_EQUAL, {2024, 1, 5}, {"C100", "C200"}},
      {XC_GREATER, {2024, 1, 5}, {"C300"}},         {XC_GREATER_OR_EQUAL, {2024, 1, 5}, {"C100", "C300"}},
  };
  for (const auto& c : cases) {
    // A new set for each operator, so the conditions do not add up.
    const short dates = xc_init_conditions(7, file_, kCustomer);
    x_value_def d{};
    d.date = c.date;
    ASSERT_EQ(xc_put_condition(dates, "COPEN", c.op, &d, XC_AND), 0);
    EXPECT_EQ(Meeting(dates), c.ids) << c.op;
    xc_term_conditions(dates);
  }
}

TEST_F(RecordTest, ABadConditionIsRefused) {
  // A set number of 0 means failure: first for an unknown record type, then for a file that is not
  // open.
  EXPECT_EQ(xc_init_conditions(7, file_, 9), 0);
  EXPECT_EQ(xc_init_conditions(7, 99, kCustomer), 0);
  const short set = xc_init_conditions(7, file_, kCustomer);
  x_value_def v = Number(1);
  // Each call has one wrong argument: the field, the operator, the join or the set.
  EXPECT_EQ(xc_put_condition(set, "NOPE", XC_EQUAL, &v, XC_AND), XIO_NO_SUCH_FIELD);
  EXPECT_EQ(xc_put_condition(set, "CTYPE", 7, &v, XC_AND), XIO_BAD_VALUE);
  EXPECT_EQ(xc_put_condition(set, "CTYPE", XC_EQUAL, &v, 2), XIO_BAD_VALUE);
  EXPECT_EQ(xc_put_condition(99, "CTYPE", XC_EQUAL, &v, XC_AND), XIO_NOT_OPEN);
  // The refused lines left nothing behind, since a set without lines is met by every record.
  EXPECT_THAT(Meeting(set), ElementsAre("C100", "C200", "C300"));
}

TEST_F(RecordTest, TheConditionDialogAddsTheUsersLinesAndPostsItsEnd) {
  const short w = Open("FIELDS");
  // The handler captures this variable by reference, so the second command works on the set
  // assigned to it later.
  short set = xc_init_conditions(7, file_, kCustomer);
  x_value_def v = Number(0);
  // Every balance meets this line, so a change in the result comes from the line the user adds.
  xc_put_condition(set, "CBAL", XC_GREATER_OR_EQUAL, &v, XC_AND);
  short answer = -1;
  ui::SetCommandHandler([&](short) {
    answer = xc_select_conditions(set, w, "Find", XC_SELECT_AND_POST);
    return true;
  });
  log.clear();
  // "two" is refused with a message and the cursor put back on the value. The dialog stays open,
  // so the corrected 2 can be accepted.
  Play("command 1\nexpect window \"Find\"\nselect 1 \"Customer type\"\nselect 2 \"=\"\ntype 3 \"two\"\nbutton OK\n"
       "expect message \"\\\"two\\\" is not a value for Customer type.\" type 102\nanswer OK\nexpect active 3\n"
       "type 3 \"2\"\nbutton OK\nexpect window TEST/FIELDS\n");
  EXPECT_EQ(answer, 1);
  // Accepting posts 205 to the window given to the dialog.
  EXPECT_THAT(log, testing::Contains("205 f0 t0 i0 0 0"));
  EXPECT_THAT(Meeting(set), ElementsAre("C200"));
  // The lines are kept for the task before the reset takes the user's one out of the set. That is
  // why the next dialog still shows both.
  ASSERT_EQ(xc_put_conditions(set), 0);
  ASSERT_EQ(xc_reset_conditions(set), 0);  // the user's line goes, the program's stays
  EXPECT_THAT(Meeting(set), ElementsAre("C100", "C200", "C300"));
  xc_term_conditions(set);

  // A later set of the task starts the dialog from the kept lines; Cancel posts 206.
  set = xc_init_conditions(7, file_, kCustomer);
  log.clear();
  // Each condition line takes four fields, so the second starts at field 5. The 2 typed earlier
  // comes back as its choice text, "Government".
  Play("command 1\nexpect value 1 \"Balance\"\nexpect value 2 \">=\"\nexpect value 3 \"0.00\"\n"
       "expect value 5 \"Customer type\"\nexpect value 7 \"Government\"\nbutton Cancel\n");
  EXPECT_EQ(answer, 0);
  EXPECT_THAT(log, testing::Contains("206 f0 t0 i0 0 0"));
  // The kept lines just fill in the dialog: after Cancel the new set has no lines, and all three
  // customers meet it.
  EXPECT_THAT(Meeting(set), ElementsAre("C100", "C200", "C300"));
}

}  // namespace
}  // namespace uitest
