// The record-setup window over a small customer file: reading, adding, changing and deleting by
// itself with the program's callbacks, pages, locks against another process, and the transaction
// around a write or a delete with its after-callback.
#include <map>

#include "harness.h"
#include "platform/io/io.h"
#include "platform/ui/record_setup.h"
#include "tests/support/another_user.h"

namespace uitest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Scripted window sessions are played against a three-customer file and judged in three ways: by
// the expectations in the script, by the callbacks the program's side recorded, and by names read
// back from the file. SetUp writes the customers, points the global probe at the fixture's own,
// and lets Restart install the handler through which "command 1" opens the window. Answers for the
// callbacks are set before the Play that triggers them. The fixture's file handle has one record
// buffer shared by the helpers, so each clears it before filling in a key.
constexpr short kCustomer = 1;

// A slot outside the table gives an empty name, so its call would be recorded as an empty string
// and not fail.
const char* SlotName(int slot) {
  static const std::map<int, const char*> names = {
      {X_SETUP_OPEN, "open"},           {X_SETUP_CLOSE, "close"},
      {X_SETUP_RECORD_READ, "read"},    {X_SETUP_BEFORE_WRITE, "before-write"},
      {X_SETUP_AFTER_WRITE, "after-write"}, {X_SETUP_BEFORE_DELETE, "before-delete"},
      {X_SETUP_AFTER_DELETE, "after-delete"}, {X_SETUP_WINDOW_BUILT, "built"},
      {X_SETUP_PAGE_BUILT, "page-built"}, {X_SETUP_PAGE_SHOWN, "page-shown"},
      {X_SETUP_FIELD_CHECK, "check"},   {X_SETUP_LOOKUP, "lookup"},
      {X_SETUP_FIELD_CHANGED, "changed"}};
  auto it = names.find(slot);
  return it == names.end() ? "" : it->second;
}

// The program's side: records the callbacks that matter here, answers as told.
struct Probe {
  // In order of arrival, with details appended where a test needs them, such as "read old", "check
  // 1.1" or "check 0.2 button 3".
  std::vector<std::string> calls;
  std::map<int, short> answers;                  // by slot; 1 when absent
  std::function<void(x_setup_info*)> on_after;   // runs in after-write and after-delete
  short file = 0;
  short lookup = 0;
};
// The callbacks are free functions and have no fixture at hand, so they reach the running test
// through this pointer. It must be set before a command is played, because Record uses it
// unchecked.
Probe* probe = nullptr;

// The slot is a template argument, so each table entry knows its own slot without asking info. The
// call is recorded first, then any side work of the slot runs, and the answer is looked up last.
template <int Slot>
short Record(x_setup_info* info) {
  std::string call = SlotName(Slot);
  if (Slot == X_SETUP_RECORD_READ) call += info->new_record ? " new" : " old";
  if (Slot == X_SETUP_PAGE_SHOWN || Slot == X_SETUP_PAGE_BUILT) call += " " + std::to_string(info->page_shown);
  // Page 0 is the key panel. Save pressed there with the cursor in field 2 gives "check 0.2 button
  // 3", while a plain exit from field 1 of page 1 gives "check 1.1".
  if (Slot == X_SETUP_FIELD_CHECK || Slot == X_SETUP_FIELD_CHANGED)
    call += " " + std::to_string(info->page) + "." + std::to_string(info->field) +
            (info->button ? " button " + std::to_string(info->button) : "");
  probe->calls.push_back(call);
  if (Slot == X_SETUP_OPEN) probe->file = info->file;
  // Runs before the answer is looked up, so a test can write records here and still have the
  // callback refuse afterwards.
  if ((Slot == X_SETUP_AFTER_WRITE || Slot == X_SETUP_AFTER_DELETE) && probe->on_after) probe->on_after(info);
  // The count test comes before the [] access because [] would insert a 0 for a missing slot, and
  // the lookup at the end would then return that 0 instead of the default 1.
  if (Slot == X_SETUP_LOOKUP && probe->answers.count(Slot) && probe->answers[Slot] == X_SETUP_CHOSEN) {
    // The customer C300 chosen through a second handle on the window's file.
    xio_open_def def{};
    xio_open_prenamed_def(&def, "SMI", 1, XIO_READ_ONLY);
    xio_open_prenamed_file(&def, false);
    probe->lookup = def.file;
    x_value_def v{};
    x_set_alpha(v, "C300");
    // The key has to be in the handle's buffer before the read, which finds the record by it.
    xio_put_field(def.file, kCustomer, xio_num(def.file, 2, kCustomer, "CUST"), &v);
    xio_rd_record(def.file, kCustomer, 0, 0);
    info->chosen_file = def.file;
    info->chosen_record_type = kCustomer;
    // Names the field whose value is taken over: with C300 read, CNAME puts "Cole Paving" into the
    // window's field.
    info->chosen_field = "CNAME";
  }
  auto it = probe->answers.find(Slot);
  return it == probe->answers.end() ? 1 : it->second;
}

// These names are what the scripts use to turn pages, as in "page Balance". Page 3 falls through
// to "Information 3". Calls here are not recorded, so they do not appear in the expected call
// lists.
short PageName(x_setup_info* info) {
  info->name = info->page == 1 ? "Balance" : info->page == 2 ? "Type" : "Information " + std::to_string(info->page);
  return 1;
}

class RecordSetupTest : public UiTest {
 public:
  void SetUp() override {
    UiTest::SetUp();
    OpenCompany();
    xio_set_dictionary_dir(UI_TEST_DICTIONARIES);
    // Definition asks for this file as "smi" in lower case, and the scripts then meet its windows
    // as SMI1/KEY and SMI1/PAGE1.
    xio_define_prenamed("SMI", 1, "CUST.TST", "ui_records");
    xio_open_def def{};
    ASSERT_EQ(xio_open_prenamed_def(&def, "SMI", 1, XIO_UPDATE), 0);
    ASSERT_EQ(xio_open_prenamed_file(&def, true), 0);
    file_ = def.file;
    // Balances are held in hundredths: 125000 is shown as 1,250.00.
    Add("C100", "Acme Supply", 125000);
    Add("C200", "Brick Works", 0);
    Add("C300", "Cole Paving", 500);
    probe = &probe_;
    Restart();
  }
  // A fresh window model: no window open, the setup window on command 1.
  void Restart() {
    // The reset comes first, and the screen folder and handler are given again after it. Tests
    // that loop over cases call this for each one, so no window of the case before is left open.
    ui::Reset();
    ui::AddScreenFolder(UI_TEST_SCREENS);
    ui::SetCommandHandler([this](short) {
      // The definition is a local that ends with the handler, while the window opened from it
      // stays open for later Play calls. The number kept in window_ is how tests address that
      // window.
      x_setup_def d = Definition();
      window_ = x_setup_file(&d);
      return true;
    });
  }
  // The windows go before the probe is cleared, so a callback run during the reset would still
  // find it. The files are closed once no window is left to use them.
  void TearDown() override {
    ui::Reset();
    probe = nullptr;
    xio_close_all();
    UiTest::TearDown();
  }

  // Returned by value, so a test can alter its own copy, as the owner test does when it removes
  // the open and close callbacks. Slots not assigned here stay null.
  static x_setup_def Definition() {
    x_setup_def d{};
    std::snprintf(d.title, sizeof d.title, "Customer Setup");
    d.application = 9;
    d.task = 1;
    std::snprintf(d.file_name, sizeof d.file_name, "smi");
    d.words[2] = kCustomer;
    d.words[3] = 2;
    d.callbacks[X_SETUP_OPEN] = Record<X_SETUP_OPEN>;
    d.callbacks[X_SETUP_CLOSE] = Record<X_SETUP_CLOSE>;
    d.callbacks[X_SETUP_PAGE_NAME] = PageName;
    d.callbacks[X_SETUP_RECORD_READ] = Record<X_SETUP_RECORD_READ>;
    d.callbacks[X_SETUP_BEFORE_WRITE] = Record<X_SETUP_BEFORE_WRITE>;
    d.callbacks[X_SETUP_AFTER_WRITE] = Record<X_SETUP_AFTER_WRITE>;
    d.callbacks[X_SETUP_BEFORE_DELETE] = Record<X_SETUP_BEFORE_DELETE>;
    d.callbacks[X_SETUP_AFTER_DELETE] = Record<X_SETUP_AFTER_DELETE>;
    d.callbacks[X_SETUP_WINDOW_BUILT] = Record<X_SETUP_WINDOW_BUILT>;
    d.callbacks[X_SETUP_PAGE_SHOWN] = Record<X_SETUP_PAGE_SHOWN>;
    d.callbacks[X_SETUP_FIELD_CHECK] = Record<X_SETUP_FIELD_CHECK>;
    d.callbacks[X_SETUP_LOOKUP] = Record<X_SETUP_LOOKUP>;
    d.callbacks[X_SETUP_FIELD_CHANGED] = Record<X_SETUP_FIELD_CHANGED>;
    return d;
  }

  // Changes the handle's record buffer and nothing else; the file is touched when the caller
  // writes the record.
  void Put(short file, const char* name, const char* text) {
    x_value_def v{};
    x_set_alpha(v, text);
    xio_put_field(file, kCustomer, xio_num(file, 2, kCustomer, name), &v);
  }
  // Clearing first keeps the previous customer's fields out of the new record. Type and opening
  // date are left empty, which is why a script can expect "" for CTYPE and COPEN. A failed write
  // ends this helper but not its caller.
  void Add(const char* id, const char* name, double balance) {
    xio_clr_record(file_, kCustomer);
    Put(file_, "CUST", id);
    Put(file_, "CNAME", name);
    x_value_def v{};
    v.number = balance;
    xio_put_field(file_, kCustomer, xio_num(file_, 2, kCustomer, "CBAL"), &v);
    ASSERT_EQ(xio_wr_record(file_, kCustomer), 0);
  }
  // The stored name of a customer, "(none)" when it is not there.
  std::string Stored(const char* id) {
    xio_clr_record(file_, kCustomer);
    Put(file_, "CUST", id);
    // Any read error ends here, not just a missing key, so "(none)" means that the record could
    // not be read.
    if (xio_rd_record(file_, kCustomer, 0, 0) != 0) return "(none)";
    x_value_def v{};
    xio_get_field(file_, kCustomer, xio_num(file_, 2, kCustomer, "CNAME"), &v);
    return v.alpha;
  }

  Probe probe_;
  short file_ = 0;
  short window_ = 0;
};

TEST_F(RecordSetupTest, ReadsAddsChangesAndDeletesWithTheCallbacksInTurn) {
  // Tab out of the key field is what reads the record. C100 is just looked at, C400 is filled from
  // both the key panel and the Balance page before one save, and C200 and C300 are an existing
  // record changed and deleted.
  Play("command 1\n"
       "expect window SMI1/KEY\nexpect title \"Customer Setup\"\nexpect page Balance\n"
       "type 1 C100\nkey Tab\nexpect field 2 \"Acme Supply\"\n"
       "page 1\nexpect field 1 \"1,250.00\"\n"
       // a record of its own: the balance typed on the page, the name on the key panel
       "button SMI1/KEY 20\ntype 1 C400\nkey Tab\ntype 2 \"Dell Roofing\"\n"
       "page Balance\ntype 1 \"12.50\"\nkey Tab\nbutton SMI1/KEY 3\n"
       "expect window SMI1/KEY\nexpect field 1 \"\"\n"
       // a change to an existing one
       "type 1 C200\nkey Tab\ntype 2 \"Brick & Stone\"\nbutton 3\n"
       // and a delete, confirmed
       "type 1 C300\nkey Tab\nbutton 21\nanswer Yes\n"
       "close SMI1/KEY\nexpect window none\n");
  EXPECT_EQ(Stored("C400"), "Dell Roofing");
  EXPECT_EQ(Stored("C200"), "Brick & Stone");
  EXPECT_EQ(Stored("C300"), "(none)");
  std::vector<std::string> records;
  // Page, field check and field change calls are left out because they follow the cursor's moves;
  // what matters here is the order of reads, writes and deletes between open and close.
  for (const std::string& call : probe_.calls)
    if (call.starts_with("read") || call.find("write") != std::string::npos || call.find("delete") != std::string::npos ||
        call == "open" || call == "close" || call == "built")
      records.push_back(call);
  // The first "read old" has no write after it because C100 was not changed before the new record
  // was started. "read new" is C400, and the last two groups are C200 and C300.
  EXPECT_THAT(records, ElementsAre("open", "built", "read old", "read new", "before-write", "after-write",
                                   "read old", "before-write", "after-write", "read old", "before-delete",
                                   "after-delete", "close"));
}

TEST_F(RecordSetupTest, FieldsNoPanelShowsGetInformationPages) {
  Play("command 1\ntype 1 C100\nkey Tab\n"
       "page \"Information 3\"\nexpect page 3\nexpect title \"Information 3\"\nexpect field COPEN \"\"\n"
       "page Type\nexpect value CTYPE \"\"\n");
  const ui::Window* key = ui::FindWindow(window_);
  // Stops the test here if the window is gone, since the next lines dereference the pointer.
  ASSERT_NE(key, nullptr);
  EXPECT_THAT(key->pages, ElementsAre("Balance", "Type", "Information 3"));
  // Three pages exist, so asking for a fourth must fail with a message.
  EXPECT_THAT(Failure("page 4\n"), HasSubstr("no page 4"));
}

TEST_F(RecordSetupTest, ARefusedAfterCallbackUndoesItsWriteOrDelete) {
  struct Case {
    const char* name;
    const char* script;
    const char* id;
    const char* stored;
  };
  const Case cases[] = {
      {"new record", "type 1 C500\nkey Tab\ntype 2 \"Ely Glass\"\nbutton 3\n", "C500", "(none)"},
      {"change", "type 1 C100\nkey Tab\ntype 2 \"Acme Two\"\nbutton 3\n", "C100", "Acme Supply"},
      {"delete", "type 1 C100\nkey Tab\nbutton 21\nanswer Yes\n", "C100", "Acme Supply"},
  };
  // The cases build on each other: "delete" finds C100 under its old name only because the change
  // before it was undone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    // Drops the answers and calls of the case before. It follows Restart, so the old window is
    // already gone when its answers disappear.
    probe_ = {};
    // The after-callback writes a record of its own, then fails: neither stays.
    probe_.on_after = [this](x_setup_info*) {
      xio_clr_record(file_, kCustomer);
      Put(file_, "CUST", "C999");
      ASSERT_EQ(xio_wr_record(file_, kCustomer), 0);
    };
    // Both are refused, so each case fails in whichever after-callback it reaches.
    probe_.answers[X_SETUP_AFTER_WRITE] = 0;
    probe_.answers[X_SETUP_AFTER_DELETE] = 0;
    Play(std::string("command 1\n") + c.script);
    EXPECT_EQ(Stored(c.id), c.stored);
    // C999 was written successfully inside the callback, so its absence shows that the undo covers
    // the callback's own writes as well as the window's.
    EXPECT_EQ(Stored("C999"), "(none)");
  }
}

TEST_F(RecordSetupTest, RefusalsOfTheProgramKeepTheRecord) {
  probe_.answers[X_SETUP_BEFORE_DELETE] = 0;
  probe_.answers[X_SETUP_BEFORE_WRITE] = 0;
  // The refused delete leaves C100 in the window, so the script can go on typing. After the
  // refused save the typed name is still in the field although the file keeps the old one.
  Play("command 1\ntype 1 C100\nkey Tab\nbutton 21\nanswer Yes\n"
       "type 2 \"Acme Two\"\nbutton 3\nexpect field 2 \"Acme Two\"\n");
  EXPECT_EQ(Stored("C100"), "Acme Supply");
  // A refused field check keeps the cursor where it was.
  probe_.answers[X_SETUP_FIELD_CHECK] = 0;
  // A refused check cancels the move, so Tab leaves the cursor in field 1.
  Play("page 1\nfocus 1\ntype 1 \"3.00\"\nkey Tab\nexpect active 1\n");
}

// Save pressed on the key panel while a page field was typed into and not left: that field is
// checked first, as if left; refused, nothing is written and the cursor goes back to it.
TEST_F(RecordSetupTest, SaveChecksThePageFieldInHandFirst) {
  // The balance is typed but never left before Save is pressed on the other panel. The empty key
  // field at the end shows that the save went through.
  Play("command 1\ntype 1 C100\nkey Tab\ntype 2 \"Acme Two\"\npage 1\nfocus 1\ntype 1 \"3.00\"\n"
       "button SMI1/KEY 3\nexpect field 1 \"\"\n");
  std::vector<std::string> checks;
  for (const std::string& call : probe_.calls)
    if (call.starts_with("check") || call == "before-write") checks.push_back(call);
  // The page field is checked without a button because it counts as left, then the key panel's
  // field is checked with button 3, and the write comes after both.
  EXPECT_THAT(checks, ElementsAre("check 1.1", "check 0.2 button 3", "before-write"));
  EXPECT_EQ(Stored("C100"), "Acme Two");

  probe_.answers[X_SETUP_FIELD_CHECK] = 0;
  Play("type 1 C100\nkey Tab\ntype 2 \"Acme Three\"\npage 1\nfocus 1\ntype 1 \"4.00\"\nbutton SMI1/KEY 3\n"
       "expect window SMI1/PAGE1\nexpect active 1\n");
  // Still the name from the first save, since the refused check stopped the second before it
  // wrote.
  EXPECT_EQ(Stored("C100"), "Acme Two");
}

TEST_F(RecordSetupTest, AChosenLookUpValueGoesIntoTheField) {
  probe_.answers[X_SETUP_LOOKUP] = X_SETUP_CHOSEN;
  // The lookup hands back C300's name while C100 stays the record in the window. The field has to
  // count as changed, otherwise the save would have nothing to write.
  Play("command 1\ntype 1 C100\nkey Tab\nfocus 2\nbutton 5\nexpect field 2 \"Cole Paving\"\n"
       "expect state 2 changed\nbutton 3\n");
  EXPECT_EQ(Stored("C100"), "Cole Paving");
}

TEST_F(RecordSetupTest, ARecordAnotherProcessChangesCannotBeChangedHere) {
  const std::filesystem::path company = folder_;
  // The other user's side sets up its own dictionary folder and file name before opening. It
  // answers with the first status that is not 0, so a failed open shows up as the answer.
  testsupport::AnotherUser other(company, [] {
    xio_set_dictionary_dir(UI_TEST_DICTIONARIES);
    xio_define_prenamed("SMI", 1, "CUST.TST", "ui_records");
    xio_open_def def{};
    if (short s = xio_open_prenamed_def(&def, "SMI", 1, XIO_UPDATE); s != 0) return s;
    if (short s = xio_open_prenamed_file(&def, false); s != 0) return s;
    x_value_def v{};
    x_set_alpha(v, "C100");
    xio_put_field(def.file, kCustomer, xio_num(def.file, 2, kCustomer, "CUST"), &v);
    // The last argument is 1 here and 0 in the other reads: the record stays held until the other
    // user lets go.
    return xio_rd_record(def.file, kCustomer, 0, 1);
  });
  // Waiting for the answer makes sure the record is already held before the window tries to change
  // it.
  ASSERT_EQ(other.answer(), 0);
  // Reading C100 still works; the refusal comes at the first typing, and the field goes back to
  // the stored name.
  Play("command 1\ntype 1 C100\nkey Tab\ntype 2 \"Mine\"\n"
       "expect message \"This record is being changed by another user.\"\nanswer OK\n"
       "expect field 2 \"Acme Supply\"\n");
  other.let_go();
  // C100 is still in the window, so typing again is enough; the key is not entered a second time.
  Play("type 2 \"Mine\"\nbutton 3\n");
  EXPECT_EQ(Stored("C100"), "Mine");
}

// The totals window's kind: one record, the owner told how it went.
short owner_heard = 0;
// Keeps just the two messages that tell how the record window ended and ignores the others the
// panel receives.
short OwnerProc(short, short message, short, short, short, long, long) {
  if (message == XW_MSG_CONDITIONS_ACCEPTED || message == XW_MSG_CONDITIONS_ENDED) owner_heard = message;
  return 1;
}

TEST_F(RecordSetupTest, ARecordWindowTellsItsOwnerWhetherItWasSaved) {
  // The order matters: the closing case expects "Acme Three", which the saving case before it
  // stored.
  for (const auto& [script, heard, stored] :
       {std::tuple{"type 2 \"Acme Three\"\nbutton 3\n", XW_MSG_CONDITIONS_ACCEPTED, "Acme Three"},
        std::tuple{"type 2 \"Gone\"\nclose SMI1/KEY\n", XW_MSG_CONDITIONS_ENDED, "Acme Three"}}) {
    Restart();
    owner_heard = 0;
    const short owner = xw_display_panel(0, "TEST", "FIELDS", 7, OwnerProc, nullptr);
    xio_clr_record(file_, kCustomer);
    Put(file_, "CUST", "C100");
    // The record window starts from the record already in this handle's buffer, so it is read
    // before the call.
    ASSERT_EQ(xio_rd_record(file_, kCustomer, 0, 0), 0);
    x_setup_def d = Definition();
    d.callbacks[X_SETUP_OPEN] = d.callbacks[X_SETUP_CLOSE] = nullptr;
    ASSERT_NE(x_setup_record(&d, file_, 0, 0, 9001, owner), 0);
    // The key field is protected because the record was chosen by the caller. When the window
    // ends, the owner's panel is in front again.
    Play(std::string("expect state 1 protected\n") + script + "expect window TEST/FIELDS\n");
    EXPECT_EQ(owner_heard, heard);
    EXPECT_EQ(Stored("C100"), stored);
  }
}

TEST_F(RecordSetupTest, PagesAndIconsAnswerTheMacroLinesAsTheUserSeesThem) {
  Play("command 1\n");
  xw_draw_icon(window_, 2, 45, 158, 0, 0);
  // Scripts number icons in the order they were drawn, so this is icon 2. The returned number is
  // what the later change needs.
  const short link = xw_draw_icon(window_, 2, 48, 11002, 0, 0);
  xw_chg_icon(window_, link, 11001);
  log.clear();
  Play("expect icon 2 11001\nexpect icon SMI1/KEY 1 158\nicon 1\n");
  EXPECT_THAT(Failure("expect icon 2 11002\n"), HasSubstr("icon 2: expected 11002, found 11001"));
  EXPECT_THAT(Failure("icon 7\n"), HasSubstr("has no icon 7"));
  // The message gives the number and name of both pages: Type is page 2, while page 1 is the one
  // in front after opening.
  EXPECT_THAT(Failure("expect page Type\n"), HasSubstr("expected page 2 \"Type\", found page 1 \"Balance\""));
}

TEST_F(RecordSetupTest, AFileDialogAnswersThePathGivenOrNothing) {
  std::string path = "/old/one.rpt";
  // Neither of the dialog's answers, so a handler that did not run in the first Play cannot pass
  // for one that did.
  short answer = -1;
  ui::SetCommandHandler([&](short) {
    answer = xw_file_dialog(7, "Format Path", "Report Files (*.rpt)|*.rpt||", 1, &path);
    return true;
  });
  Play("command 1\nexpect value 1 \"/old/one.rpt\"\nfile \"/tmp/new one.rpt\"\nexpect window none\n");
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(path, "/tmp/new one.rpt");
  // Cancel has to leave the path alone, so it still holds what the first run chose.
  Play("command 1\nbutton Cancel\n");
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(path, "/tmp/new one.rpt");
}

}  // namespace
}  // namespace uitest
