// Create Retainage Released Transactions on the sample company, whose older billing of 200.00 of
// ACME 1001's Labor retainage left a released distribution without a transaction or an
// accounting date: the run gives it its "Upgrade" transaction, repairs the date and sets RRTCRT,
// all in one data-file transaction; a failure, another user's work or a kill leave the files as
// they were, and a run after them finishes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/task.h"
#include "platform/base/date.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "retainage/released_conversion.h"
#include "tests/processing/processing_company.h"
#include "tests/support/another_user.h"

namespace {

constexpr unsigned short kConversion = 7046;

std::string iso(const x_date_type& date) { return xd_empty_date(date) ? "" : xd_to_iso(date); }

class Conversion : public proctest::ProcessingCompany {
 protected:
  Conversion() { pre_conversion_ = true; }
  // The released transactions: TREF, TRETAMT, TADATE, TBATCH and TINV.
  struct Released {
    std::string reference;
    double retainage;
    std::string accounting_date;
    std::string batch;
    std::string invoice;
  };
  std::vector<Released> ReleasedTransactions() {
    std::vector<Released> found;
    const short t = open(AR_OPEN_TRANSACTION_FILE);
    for (const artest::Row& r : artest::rows(t, 1, 1))
      if (r.number("TATYPE") == AR_AMOUNT_RETAINAGE_RELEASED)
        found.push_back({r.text("TREF"), r.number("TRETAMT"), iso(r.date("TADATE")), r.text("TBATCH"), r.text("TINV")});
    xio_cls_file(t);
    return found;
  }
  // RADATE of ACME's released distribution.
  std::string ReleasedDate() {
    const short a = open(AR_OPEN_ACTIVITY_FILE);
    std::string date = "none";
    for (const artest::Row& r : artest::rows(a, 3))
      if (r.number("RTYPE") == AR_AMOUNT_RETAINAGE_RELEASED) date = iso(r.date("RADATE"));
    xio_cls_file(a);
    return date;
  }
  double Converted() {
    const short master = open(AR_OPEN_MASTER_FILE);
    x_value_def value{};
    xio_rd_header(master, 1, 0);
    xio_get_field(master, 0, xio_num(master, 1, 1, "RRTCRT"), &value);
    xio_cls_file(master);
    return value.number;
  }
  void SetConverted(double flag) {
    const short master = open(AR_OPEN_MASTER_FILE);
    ASSERT_EQ(xio_rd_header(master, 1, 1), XIO_OK);
    x_value_def value{};
    value.number = flag;
    ASSERT_EQ(xio_put_field(master, 0, xio_num(master, 1, 1, "RRTCRT"), &value), XIO_OK);
    ASSERT_EQ(xio_wr_header(master, 1), XIO_OK);
    xio_cls_file(master);
  }
  // The conversion as the task runs it, without windows: the start chain, then the run.
  bool RunDirect() {
    auto* task = dynamic_cast<arTask*>(app_.FindTask(kConversion));
    if (!task) {
      ADD_FAILURE() << "no task 7046";
      return false;
    }
    ui::SetBackground(true);
    bool done = false;
    {
      arReleasedConversion conversion(*task);
      if (conversion.OpenMaster() && conversion.OpenFiles()) {
        done = conversion.Convert(0);
      }
    }
    ui::SetBackground(false);
    return done;
  }
};

// The scenario as a user runs it: the question, the hub, the message of success; afterwards
// neither the reminder 713 nor the task 7046 is offered.
TEST_F(Conversion, GivesTheOlderReleaseItsTransactionRepairsItsDateAndEndsTheReminder) {
  ASSERT_EQ(ReleasedTransactions().size(), 0u);
  ASSERT_EQ(ReleasedDate(), "");
  Play(
      "command 7046\nexpect message \"Have you posted all entries in Accounts Receivable and backed up all of your "
      "data files?\"\nanswer Yes\nexpect window PRINT/HUB\nbutton Print\nanswer OK\nanswer OK\n");
  if (HasFatalFailure()) return;
  const auto released = ReleasedTransactions();
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0].reference, "Upgrade");
  EXPECT_EQ(released[0].retainage, -20000);
  EXPECT_EQ(released[0].accounting_date, "2026-03-06") << "the billing's accounting date";
  EXPECT_EQ(ReleasedDate(), "2026-03-06");
  EXPECT_EQ(Converted(), 1);
  EXPECT_EQ(app_.FindTask(kConversion), nullptr) << "the task leaves the menus";
  const std::string journal = Report();
  EXPECT_THAT(journal, ::testing::HasSubstr("Processing ACTIVITY.ARA..."));
  EXPECT_THAT(journal, ::testing::HasSubstr("INFO: Retainage Released transactions were successfully created."));
}

// The question is asked in every run: a run without windows takes its default, No, and
// nothing is converted.
TEST_F(Conversion, ARunWithoutWindowsAsksAndTakesTheDefaultNo) {
  Play("");
  auto* task = dynamic_cast<arTask*>(app_.FindTask(kConversion));
  ASSERT_NE(task, nullptr);
  ui::SetBackground(true);
  bool started = true;
  {
    arReleasedConversion conversion(*task);
    started = conversion.Start();
  }
  ui::SetBackground(false);
  EXPECT_FALSE(started);
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_EQ(ui::LastMessage()->id, 10725);
  EXPECT_EQ(ReleasedTransactions().size(), 0u);
  EXPECT_EQ(Converted(), 0);
}

// A run after the conversion, as after an interrupted one: the "Upgrade" transactions are taken
// back with their batch and made again, once; a release that has its own transaction stays.
TEST_F(Conversion, ARerunMakesEachTransactionOnceAndAFlagSetBeforeRefuses) {
  Play("");
  ASSERT_TRUE(RunDirect());
  const auto first = ReleasedTransactions();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(Converted(), 1);
  // The task is offered again once the flag is cleared; a flag set meanwhile refuses with 10755
  // before anything is opened or written.
  SetConverted(0);
  app_.RefreshAfterSettings();
  SetConverted(1);
  EXPECT_FALSE(RunDirect());
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_EQ(ui::LastMessage()->text, "The Create Retainage Released Transactions task is complete.");
  EXPECT_EQ(ReleasedTransactions().size(), 1u);

  SetConverted(0);
  app_.RefreshAfterSettings();
  ASSERT_TRUE(RunDirect());
  const auto again = ReleasedTransactions();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].retainage, -20000);
  EXPECT_NE(again[0].batch, first[0].batch) << "a new batch; the first run's batch went with its transactions";
  const short t = open(AR_OPEN_TRANSACTION_FILE);
  for (const artest::Row& b : artest::rows(t, 2, 1)) EXPECT_NE(b.text("BATCH"), first[0].batch);
  xio_cls_file(t);
}

// Another user entering into a batch: the run needs the receivables to itself (10770), and
// nothing is written.
TEST_F(Conversion, AnotherUsersWorkRefusesTheRunAndNothingIsWritten) {
  Play("");
  testsupport::AnotherUser other(folder_, [] {
    xio_open_def def;
    if (xio_open_prenamed_def(&def, "ART", 1, XIO_UPDATE) || xio_open_prenamed_file(&def, false)) return short{-1};
    for (short r = xio_rd_first(def.file, 2, 1, 0); r == XIO_OK; r = xio_rd_next(def.file, 2, 1, 0))
      return xio_lock_record(def.file, 2);
    return short{-1};
  });
  ASSERT_EQ(other.answer(), XIO_OK);
  EXPECT_FALSE(RunDirect());
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_THAT(ui::LastMessage()->text, ::testing::HasSubstr("Another task or another user"));
  EXPECT_EQ(ReleasedTransactions().size(), 0u);
  EXPECT_EQ(Converted(), 0);
  EXPECT_EQ(ReleasedDate(), "");
  other.let_go();
  EXPECT_TRUE(RunDirect());
}

// A real second process killed after a status's transactions were written: the files are as
// before, and a run after it finishes.
TEST_F(Conversion, KilledMidRunLeavesTheFilesAsBeforeAndARerunFinishes) {
  Play("");
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    setenv("AR_CONVERT_STOP_AT", "status", 1);
    setenv("AR_CONVERT_STOP_FD", std::to_string(pipe_fds[1]).c_str(), 1);
    db::Company::open(folder_);  // a connection of its own
    RunDirect();
    _exit(1);  // not stopped: the parent reads no point
  }
  close(pipe_fds[1]);
  std::string point;
  for (char c; read(pipe_fds[0], &c, 1) == 1 && c != '\n';) point += c;
  close(pipe_fds[0]);
  ASSERT_EQ(point, "status");
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(ReleasedTransactions().size(), 0u);
  EXPECT_EQ(ReleasedDate(), "");
  EXPECT_EQ(Converted(), 0);
  ASSERT_TRUE(RunDirect());
  EXPECT_EQ(ReleasedTransactions().size(), 1u);
  EXPECT_EQ(Converted(), 1);
}

// The messages shown while it runs.
class MessagesSeen : public ui::Observer {
 public:
  MessagesSeen() { ui::AddObserver(this); }
  ~MessagesSeen() override { ui::RemoveObserver(this); }
  MessagesSeen(const MessagesSeen&) = delete;
  MessagesSeen& operator=(const MessagesSeen&) = delete;
  void MessageAnswered(const ui::Message& message) override {
    texts.push_back(message.text + " -> " + std::to_string(message.answer));
  }
  std::vector<std::string> texts;
};

// Cancel in the progress dialog asks 10769 first: a confirmed Cancel stops the run, and as the
// run is one data-file transaction nothing of it is written; No lets it go on to the end.
TEST_F(Conversion, CancelAsksFirstAndOnlyAConfirmedCancelStopsTheRunWritingNothing) {
  const std::string start = "command 7046\nanswer Yes\nexpect window PRINT/HUB\nbutton Print\nkey Escape\n";
  const std::string prompt =
      "This process must be completed before you can use Tasks > Adjust Receivables.  If you "
      "cancel the process, you must start it again.\n\nAre you sure you want to cancel?";
  {
    MessagesSeen seen;
    Play(start + "answer Yes\n" + "answer OK\nexpect window none\n");
    if (HasFatalFailure()) return;
    EXPECT_THAT(seen.texts, ::testing::Contains(prompt + " -> " + std::to_string(IDYES)));
  }
  EXPECT_EQ(ReleasedTransactions().size(), 0u);
  EXPECT_EQ(ReleasedDate(), "");
  EXPECT_EQ(Converted(), 0);
  EXPECT_THAT(Report(), ::testing::HasSubstr("ERROR: Processing was cancelled by operator."));
  {
    MessagesSeen seen;
    Play(start + "answer No\nanswer OK\nanswer OK\nexpect window none\n");
    if (HasFatalFailure()) return;
    EXPECT_THAT(seen.texts, ::testing::Contains(prompt + " -> " + std::to_string(IDNO)));
  }
  EXPECT_EQ(ReleasedTransactions().size(), 1u);
  EXPECT_EQ(ReleasedDate(), "2026-03-06");
  EXPECT_EQ(Converted(), 1);
}

// What the run does with a release, by what became of the billing it names.
struct RepairCase {
  const char* name;
  // A change to the sample's older release or its billing before the run.
  std::function<void(short activity)> change;
  size_t transactions;          // "Upgrade" transactions made
  const char* invoice;          // TINV of the one made
  const char* accounting_date;  // TADATE of the one made
  size_t releases_left;         // released distributions after the run
};

class ConversionRepairs : public Conversion, public ::testing::WithParamInterface<RepairCase> {};

// Rewrites the fields of every record of a type for which `which` holds.
void rewrite(short file, short type, const std::function<bool(short)>& which,
             std::initializer_list<std::pair<const char*, x_value_def>> fields) {
  for (short r = xio_rd_first(file, type, 0, 1); r == XIO_OK; r = xio_rd_next(file, type, 0, 1)) {
    if (!which(file)) {
      xio_unlock_record(file, type);
      continue;
    }
    for (const auto& [name, value] : fields)
      ASSERT_EQ(xio_put_field(file, type, xio_num(file, 2, type, name), &value), XIO_OK);
    ASSERT_EQ(xio_rep_record(file, type), XIO_OK);
  }
}

x_value_def number(double n) {
  x_value_def v{};
  v.number = n;
  return v;
}
x_value_def date(const char* iso) {
  x_value_def v{};
  v.date = *xd_from_iso(iso);
  return v;
}
bool field_is(short file, short type, const char* name, double n) {
  x_value_def v{};
  xio_get_field(file, type, xio_num(file, 2, type, name), &v);
  return v.number == n;
}
bool text_is(short file, short type, const char* name, const char* text) {
  x_value_def v{};
  xio_get_field(file, type, xio_num(file, 2, type, name), &v);
  return std::string(v.alpha) == text;
}

TEST_P(ConversionRepairs, ByWhatBecameOfItsBilling) {
  const RepairCase& c = GetParam();
  Play("");
  const short activity = open(AR_OPEN_ACTIVITY_FILE);
  c.change(activity);
  xio_cls_file(activity);
  ASSERT_TRUE(RunDirect());
  const auto released = ReleasedTransactions();
  ASSERT_EQ(released.size(), c.transactions);
  if (c.transactions) {
    EXPECT_EQ(released[0].accounting_date, c.accounting_date);
    EXPECT_EQ(released[0].invoice, c.invoice);
  }
  const short a = open(AR_OPEN_ACTIVITY_FILE);
  size_t left = 0;
  for (const artest::Row& r : artest::rows(a, 3)) left += r.number("RTYPE") == AR_AMOUNT_RETAINAGE_RELEASED;
  xio_cls_file(a);
  EXPECT_EQ(left, c.releases_left);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConversionRepairs,
    ::testing::Values(
        RepairCase{"voided",
                   [](short a) {
                     // The billing's activity hidden by a void: the release is removed.
                     rewrite(a, 2, [](short f) { return text_is(f, 2, "AINV", "1001R") && field_is(f, 2, "ATYPE", 1); },
                             {{"ASTAT", number(AR_ACTIVITY_HIDDEN)}});
                   },
                   0, "", "", 0},
        RepairCase{"gone",
                   [](short a) {
                     // The billing named is in neither file: the release's own activity stands in.
                     rewrite(a, 3, [](short f) { return field_is(f, 3, "RTYPE", AR_AMOUNT_RETAINAGE_RELEASED); },
                             {{"RORSSEQ", number(99)}});
                   },
                   1, "1001R", "", 1},
        RepairCase{"twice",
                   [](short a) {
                     // A second release of the same activity and billing: each gets its transaction.
                     for (short r = xio_rd_first(a, 3, 0, 0); r == XIO_OK; r = xio_rd_next(a, 3, 0, 0)) {
                       if (!field_is(a, 3, "RTYPE", AR_AMOUNT_RETAINAGE_RELEASED)) continue;
                       const x_value_def sequence = number(50);
                       ASSERT_EQ(xio_put_field(a, 3, xio_num(a, 2, 3, "RDSEQ"), &sequence), XIO_OK);
                       ASSERT_EQ(xio_wr_record(a, 3), XIO_OK);
                       break;
                     }
                   },
                   2, "1001R", "2026-03-06", 2},
        RepairCase{"dated",
                   [](short a) {
                     rewrite(a, 3, [](short f) { return field_is(f, 3, "RTYPE", AR_AMOUNT_RETAINAGE_RELEASED); },
                             {{"RADATE", date("2026-03-09")}});
                   },
                   1, "1001R", "2026-03-09", 1}),
    [](const ::testing::TestParamInfo<RepairCase>& param) { return std::string(param.param.name); });

}  // namespace
