// The AR settings record on a real master file, and the small functions beside it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/control/control.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "suite/arcommon/arcommon.h"
#include "tests/support/temp_company.h"

namespace {

// Runs the settings record against a real master file in a temporary company, then checks file
// lookup, the accounting method, text trimming and the save-changes question. The list
// AR_SETTINGS_FIELDS is expanded three times, for names, for filling and for reading back as text,
// so a field has the same index in all three. The file tests share master_, which is opened before
// a test and closed after it. The question tests share sent, which the panel procedure fills while
// a script plays the user.
const std::vector<std::string> kFieldNames = {
#define AR_FIELD_NAME(type, name) #name,
    AR_SETTINGS_FIELDS(AR_FIELD_NAME)
#undef AR_FIELD_NAME
};

// A company with a master file created through the AR common library.
class Settings : public testsupport::TempCompany {
 protected:
  void SetUp() override {
    OpenCompany();
    master_ = OpenMaster();
  }
  void TearDown() override {
    xio_close_all();
    TempCompany::TearDown();
  }
  // Uses EXPECT, since gtest's ASSERT macros need a function returning void; a failed open is
  // recorded but the test goes on with the file number it got.
  static short OpenMaster() {
    arFileOpenRequest request{};
    request.command_id = 1060;
    EXPECT_EQ(AR_OPEN_MASTER_FILE(&request, 0, 0), 0);
    EXPECT_GT(request.file, 0);
    return request.file;
  }
  short Field(const std::string& name) const { return xio_num(master_, 1, 2, name); }

  short master_ = 0;
};

// A value for field i of header 2 that fills the field: texts to their full width, distinct
// per field, numbers and dates unlike their defaults.
void Fill(qvDate& v, int i, int) { v.Set({2020, short(1 + i % 12), short(1 + i % 28)}); }
void Fill(qvBool& v, int, int) { v.Set(true); }
void Fill(qvChoice& v, int i, int) { v.Set(short(2 + i % 3)); }
void Fill(qvNumeric& v, int i, int) { v.Set(1000 + i); }
// Starts with the index so that texts differ between fields, then pads with letters that depend on
// it: i = 7 and width 5 give "7:jkl".
void Fill(qvString& v, int i, int width) {
  std::string text = std::to_string(i) + ":";
  while (static_cast<int>(text.size()) < width) text += static_cast<char>('a' + (text.size() + i) % 26);
  // The cut matters when the prefix alone is too wide: i = 12 and width 1 give "1".
  v.Set(text.substr(0, static_cast<size_t>(width)));
}

// The parts are not padded (2020-2-2), which is enough because both sides of a comparison come
// from this function.
std::string Text(const qvDate& v) {
  const auto& d = v.Get();
  return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}
std::string Text(const qvBool& v) { return v.Get() ? "yes" : "no"; }
std::string Text(const qvChoice& v) { return std::to_string(v.Get()); }
std::string Text(const qvNumeric& v) { return std::to_string(v.Get()); }
std::string Text(const qvString& v) { return v.Get(); }

// Every value of the record as text, in field order.
std::vector<std::string> Values(const arSettings& s) {
  // Overload resolution picks the Text for each field's type, so a field of a new type needs both
  // a Fill and a Text overload.
  return {
#define AR_FIELD_TEXT(type, name) Text(s.name),
      AR_SETTINGS_FIELDS(AR_FIELD_TEXT)
#undef AR_FIELD_TEXT
  };
}

TEST_F(Settings, HeaderTwoHoldsTheNinetyFieldsInOrder) {
  ASSERT_EQ(kFieldNames.size(), 90u);
  const short first = Field("SYED");
  ASSERT_GT(first, 0);
  // Field numbers must run on without a gap from SYED: the field at index 89 has the number first
  // + 89.
  for (size_t i = 0; i < kFieldNames.size(); ++i) EXPECT_EQ(Field(kFieldNames[i]), first + short(i)) << kFieldNames[i];
  EXPECT_EQ(Field("SLSTINN"), Field("SLSTINT") + 1);
}

TEST_F(Settings, EveryFieldRoundTripsThroughTheHeader) {
  std::vector<std::string> written;
  {
    // The inner scope ends the writing record before the file is closed and opened again below.
    arSettings settings(master_);
    ASSERT_EQ(settings.AttachColumns(true), 0);
    int i = 0;
// Looks up each field's stored length first, so that texts fill the whole field and a cut on the
// way to the file would show as a difference.
#define AR_FIELD_FILL(type, name)                                      \
  {                                                                    \
    xio_fld_def def{};                                                 \
    ASSERT_EQ(xio_get_fld_def(master_, Field(#name), &def), 0) << #name; \
    Fill(settings.name, i++, def.length);                              \
  }
    AR_SETTINGS_FIELDS(AR_FIELD_FILL)
#undef AR_FIELD_FILL
    written = Values(settings);
    ASSERT_EQ(settings.UpdateHeader(), 0);
  }
  // Reading through a newly opened file keeps the comparison from being satisfied by values left
  // in the first record object.
  xio_cls_file(master_);
  master_ = OpenMaster();

  arSettings read(master_);
  ASSERT_EQ(read.AttachColumns(false), 0);
  EXPECT_EQ(Values(read), written);
  // Bound by name: the stored fields hold the values, as a task reading one field sees them.
  ASSERT_EQ(xio_rd_header(master_, 2, 0), 0);
  x_value_def v;
  ASSERT_EQ(xio_get_field(master_, 0, Field("SBANK"), &v), 0);
  EXPECT_EQ(std::string(v.alpha), read.SBANK.Get());
  ASSERT_EQ(xio_get_field(master_, 0, Field("SLSTINN"), &v), 0);
  EXPECT_EQ(v.number, read.SLSTINN.Get());
  std::string design;
  // This text is 255 characters long and is fetched as a string of its own rather than through an
  // x_value_def like the two fields before.
  ASSERT_EQ(xio_get_text(master_, 0, Field("SBILFRM"), &design), 0);
  EXPECT_EQ(design, read.SBILFRM.Get());
  EXPECT_EQ(design.size(), 255u);
  xio_free_header(master_, 2);
}

// A second process meets the locked header with status 7 and gets it once it is written.
TEST_F(Settings, HeaderLockedByAnotherProcessAnswersSeven) {
  arSettings mine(master_);
  // The lock is taken before the fork, so the child is certain to meet it.
  ASSERT_EQ(mine.AttachColumns(true), 0);
  mine.SBANK.Set("FIRST");

  // The child writes statuses to report and waits on go_on; this fixes the order of lock attempt,
  // header write and second attempt without any sleeping.
  int report[2], go_on[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(go_on), 0);
  const pid_t child = fork();
  if (child == 0) {
    // The child opens the company and the master file for itself instead of working through the
    // file number it inherited.
    db::Company::open(folder_);
    const short master = OpenMaster();
    arSettings theirs(master);
    // A braced list is evaluated from left to right, so the attempt with a lock comes before the
    // plain read.
    const char before[2] = {static_cast<char>(theirs.AttachColumns(true)), static_cast<char>(theirs.AttachColumns(false))};
    char c;
    // _exit ends the child without returning into the test runner it was forked from. Code 2 means
    // a pipe failed, 1 that the value was not seen, 0 success.
    if (write(report[1], before, 2) != 2 || read(go_on[0], &c, 1) != 1) _exit(2);
    const char after = static_cast<char>(theirs.AttachColumns(true));
    const bool sees_write = theirs.SBANK.Get() == "FIRST";
    if (write(report[1], &after, 1) != 1) _exit(2);
    _exit(sees_write ? 0 : 1);
  }
  char statuses[3] = {-1, -1, -1};
  // Blocks until the child has made both attempts, so the header is still locked during them.
  ASSERT_EQ(read(report[0], statuses, 2), 2);
  ASSERT_EQ(mine.UpdateHeader(), 0) << "writing releases the lock";
  const char c = 0;
  ASSERT_EQ(write(go_on[1], &c, 1), 1);
  ASSERT_EQ(read(report[0], statuses + 2, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(statuses[0], 7) << "a lock while another process holds it";
  EXPECT_EQ(statuses[1], 0) << "reading without a lock";
  EXPECT_EQ(statuses[2], 0) << "a lock after the header was written";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second process reads what was written";
}

// The code must match as a whole: "ARMX" is refused although it begins with "ARM". A null code
// answers false.
TEST_F(Settings, DataFilesAreFoundByFolderNameAndCode) {
  EXPECT_TRUE(ar_data_file_exists("ARM", "MASTER"));
  EXPECT_TRUE(ar_data_file_exists("ARA", "ACTIVITY"));  // a new master file brings it
  EXPECT_FALSE(ar_data_file_exists("ARA", "HISTORY"));
  EXPECT_FALSE(ar_data_file_exists("ARV", "VIEW"));
  EXPECT_FALSE(ar_data_file_exists("QQQ", "MASTER"));
  EXPECT_FALSE(ar_data_file_exists("ARMX", "MASTER"));
  EXPECT_FALSE(ar_data_file_exists(nullptr, "MASTER"));
}

TEST_F(Settings, TheAccountingMethodComesFromTheControlFile) {
  for (short method : {XC_ACCRUAL, XC_CASH, XC_BOTH}) {
    ASSERT_NE(xc_open_control_file(1), -1);
    const xc_control_def def{method};
    ASSERT_EQ(xc_put_control_def(&def), XC_OK);
    ASSERT_EQ(xc_wr_control_file(), 1);
    // The control file is closed before the question, so the method has to be found from what was
    // stored.
    xc_cls_control_file();
    EXPECT_EQ(ar_get_accounting_method(), method);
  }
  xio_close_all();
  db::Company::close();
  EXPECT_EQ(ar_get_accounting_method(), 0) << "no company, no control definition";
  // Opens the company again so that the teardown finds it as the setup left it.
  db::Company::open(folder_);
}

// The width limits the number of characters, while the result is the measure of what remains, two
// units for each character here: width 5 leaves "ABCDE" and returns 10. A width of zero or less
// empties the text.
TEST(TrimToDisplayWidth, RemovesCharactersUntilTheTextFits) {
  const struct {
    short width;
    std::string text, trimmed;
    short measure;
  } cases[] = {
      {5, "ABCDEFG", "ABCDE", 10},  // measures 14 against a width of 5
      {5, "ABCDE", "ABCDE", 10},
      {5, "ABC", "ABC", 6},
      {3, "", "", 0},
      {0, "ABC", "", 0},
      {-2, "AB", "", 0},
      {2, "\xC3\xA4\xC3\xB6\xC3\xBC", "\xC3\xA4\xC3\xB6", 4},  // whole characters of several bytes
  };
  for (const auto& c : cases) {
    // The text is trimmed in place, so each case needs a writable copy with its terminator.
    std::vector<char> buffer(c.text.begin(), c.text.end());
    buffer.push_back('\0');
    EXPECT_EQ(ar_trim_to_display_width(c.width, buffer.data()), c.measure) << c.width << " " << c.text;
    EXPECT_EQ(std::string(buffer.data()), c.trimmed) << c.width << " " << c.text;
  }
}

// The panel's procedure records what it is sent.
std::vector<std::string> sent;
short Panel(short, short message, short field, short type, short id, long, long) {
  // Other messages to the panel are left out, so sent holds field events alone, written as
  // field/type/id.
  if (message == XW_MSG_FIELD_EVENT)
    sent.push_back(std::to_string(field) + "/" + std::to_string(type) + "/" + std::to_string(id));
  return 1;
}

class SavePrompt : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Reset();
    xk_reset_custom_descriptions();
    sent.clear();
  }
  void TearDown() override {
    // The handler refers to local variables of Ask, which are gone once Ask has returned, so it
    // must not stay installed.
    ui::SetCommandHandler(nullptr);
    ui::Reset();
  }
  // Opens the panel, asks, and answers the question as the script says.
  short Ask(short* changed, const std::string& name, const std::string& script) {
    // The value -1 remains if the script never reaches the handler.
    short result = -1;
    ui::SetCommandHandler([&](short) {
      const short panel = xw_open_window(7, "Options", 40, 10, Panel, nullptr);
      result = ar_prompt_save_changes(panel, changed, name.c_str(), 5);
      return true;
    });
    // "command 1" starts the handler; the script's remaining lines are then read while the
    // question inside it waits for an answer.
    ui::Script input("test", "command 1\n" + script + "\n");
    ui::SetInput(&input);
    ui::Run();
    ui::SetInput(nullptr);
    return result;
  }
};

// An unchanged panel gets event 1 without a question. With changes, Yes sends event 3 and leaves
// the mark set, No sends event 1 and clears it, and Cancel sends nothing and keeps the mark.
TEST_F(SavePrompt, TheAnswerDecidesWhatThePanelIsTold) {
  const struct {
    short changed;
    std::string script;
    short result;
    std::vector<std::string> sent;
    short changed_after;
  } cases[] = {
      {0, "expect message none", 1, {"5/13/1"}, 0},
      {1, "expect message \"Do you want to save changes to Customers?\" type 107\nanswer Yes", 1, {"5/13/3"}, 1},
      {1, "answer No", 1, {"5/13/1"}, 0},
      {1, "answer Cancel", XW_ANSWER_CANCEL - 2, {}, 1},
  };
  for (const auto& c : cases) {
    sent.clear();
    short changed = c.changed;
    EXPECT_EQ(Ask(&changed, "<300IP>", c.script), c.result) << c.script;
    EXPECT_EQ(sent, c.sent) << c.script;
    EXPECT_EQ(changed, c.changed_after) << c.script;
    ui::Reset();
  }
}

TEST_F(SavePrompt, ALongNameKeepsTheQuestionWithinNinetyNineCharacters) {
  short changed = 1;
  Ask(&changed, std::string(200, 'x'), "answer No");
  ASSERT_NE(ui::LastMessage(), nullptr);
  // The fixed words take 31 characters, so 68 of the 200 letters fit and the closing question mark
  // is cut off too.
  EXPECT_EQ(ui::LastMessage()->text, "Do you want to save changes to " + std::string(99 - 31, 'x'));
}

}  // namespace
