/*
 * Drives the application framework against a real company folder: it parses command lines, sends
 * messages, hands work to a second process, replays macros and plays a user's commands from a
 * script. All but the first two tests share a fixture that opens the company in this process, and
 * a helper there runs the separate runner program on the same folder. Work goes in as a task
 * started by its id, a job file, a macro or a script, and comes back as an exit status, a log, a
 * shown message or the records found in the company. Settings and files must be in place before a
 * run starts, and a run in another process must have ended before its records are read.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/framework/application.h"
#include "platform/framework/message_service.h"
#include "platform/base/fatal.h"
#include "platform/control/control.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "platform/modules/modules.h"
#include "platform/text/terms.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "tests/platform/framework/background_task.h"
#include "tests/support/play_command.h"
#include "tests/support/program.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_company.h"

namespace {

TEST(CommandLine, NamesTheCompanyAndOneRunMode) {
  // A mode of nullopt marks a line that must be refused. The file is the macro or job path the
  // line names, "" for an interactive run.
  struct Case { std::vector<const char*> args; std::optional<qvRunMode> mode; const char* file; };
  const Case cases[] = {
      {{"ar", "--company", "c"}, qvRunMode::Interactive, ""},
      {{"ar", "--company", "c", "--macro", "m.txt"}, qvRunMode::Macro, "m.txt"},
      {{"ar", "--background", "j.job", "--company", "c"}, qvRunMode::Background, "j.job"},
      {{"ar"}, std::nullopt, ""},
      {{"ar", "--company"}, std::nullopt, ""},
      {{"ar", "--macro", "m.txt"}, std::nullopt, ""},
      {{"ar", "--company", "c", "--macro", "m", "--background", "j"}, std::nullopt, ""},
      {{"ar", "--company", "c", "--company", "d"}, std::nullopt, ""},
      {{"ar", "--company", "c", "--verbose", "1"}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto line = qvCommandLine::Parse(static_cast<int>(c.args.size()), c.args.data(), &error);
    // Parsing must succeed exactly when a mode is expected. It is an ASSERT because the checks
    // below dereference c.mode, which is empty for the lines to be refused.
    ASSERT_EQ(line.has_value(), c.mode.has_value()) << c.args.size() << " " << error;
    if (!line) {
      EXPECT_NE(error.find("usage: ar --company DIR"), std::string::npos);
      continue;
    }
    EXPECT_EQ(line->mode, *c.mode);
    EXPECT_EQ(line->company, "c");
    // An interactive line takes the job side of the choice, so its "" also checks that no job was
    // filled in.
    EXPECT_EQ((line->mode == qvRunMode::Macro ? line->macro : line->job).string(), c.file);
  }
}

TEST(MessageService, DeliversToTheChannelsSubscribersAndLogsEveryMessage) {
  // The process id in the name keeps test processes running at the same time from writing to one
  // log.
  const auto log = std::filesystem::temp_directory_path() / ("message_test_" + std::to_string(getpid()) + ".log");
  x_log_to_file(log.string());
  std::vector<std::string> events, others;
  const int on_events = qvMessageService::Subscribe(qvMessageService::EVENT_CHANNEL,
                                                    [&](const std::string& d) { events.push_back(d); });
  const int on_others = qvMessageService::Subscribe("Other", [&](const std::string& d) { others.push_back(d); });

  qvMessageService service(qvMessageService::EVENT_CHANNEL);
  const char* written = "<MessageTypeDescriptor MessageId='FileIO.WriteHeader.ARM' />";
  EXPECT_EQ(service.SendMessage(written), S_OK);
  // Ending the subscription between the two messages separates delivery from logging: events must
  // hold the first message alone, while the log must hold both.
  qvMessageService::Unsubscribe(on_events);
  service.SendMessage("<MessageTypeDescriptor MessageId='TaskInfo.Changed.AR.PVIEW' />");

  EXPECT_EQ(events, std::vector<std::string>{written});
  EXPECT_TRUE(others.empty());
  const std::string logged = testsupport::ReadFile(log);
  // A log line is put together as the word MESSAGE, the channel's name and the text, so
  // EVENT_CHANNEL shows up here as "Event".
  EXPECT_NE(logged.find(std::string("MESSAGE: Event: ") + written), std::string::npos) << logged;
  EXPECT_NE(logged.find("TaskInfo.Changed.AR.PVIEW"), std::string::npos) << "logged without subscribers";
  qvMessageService::Unsubscribe(on_others);
  std::filesystem::remove(log);
}

// A company folder of its own, with the test application working on it in this process.
class BackgroundRuns : public testsupport::TempCompany {
 protected:
  void SetUp() override {
    OpenCompany();
    const char* args[] = {"ar", "--company", folder_.c_str()};
    // The result is dereferenced unchecked and no error text is asked for: these three arguments
    // are the interactive form that the command line test above shows to be accepted.
    app_.SetCommandLine(*qvCommandLine::Parse(3, args, nullptr));
  }
  // The application ends first, then the data files are closed, and the base fixture comes last,
  // so nothing here still works on the company when its own clean-up begins.
  void TearDown() override {
    app_.ExitInstance();
    xio_close_all();
    TempCompany::TearDown();
  }

  // Runs the test application's program in a run mode and answers its exit status; what it
  // logged goes into *log.
  int run_job(const std::filesystem::path& job, const char* mode = "--background", std::string* log = nullptr) {
    // Macro and job runs differ in one switch before the path, so both go through here;
    // BACKGROUND_RUNNER is the program's path, set outside this code.
    return testsupport::RunProgram({BACKGROUND_RUNNER, "--company", folder_.string(), mode, job.string()}, log);
  }

  // Builds a job that the runner accepts, as long as the master file exists. The refusal cases
  // each spoil one thing in it, so a change here must keep it good or those cases fail for the
  // wrong reason.
  qvBackgroundJob job_for(unsigned short task) {
    qvBackgroundJob job;
    job.application = "TA";
    job.program_version = "9.8.45";
    job.task = task;
    job.company = folder_.string();
    job.files.push_back({1120, 5});  // the runner's file number; the background run opens it again
    const double amount = 700;
    // Option 1 is the record's text, sixteen bytes of x with no terminator among them; the record
    // written from it holds one x fewer.
    job.options.push_back({1, 0, std::vector<uint8_t>(16, 'x')});
    // Option 2 is the amount as the raw eight bytes of a double in this machine's own layout, so
    // 700 here comes out as 700 in the record.
    job.options.push_back({2, 1, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&amount),
                                                      reinterpret_cast<const uint8_t*>(&amount) + 8)});
    return job;
  }

  // A member, so it exists before SetUp gives it a command line and outlives TearDown, which calls
  // ExitInstance on it.
  TestApp app_{BACKGROUND_RUNNER};
};

TEST_F(BackgroundRuns, ATaskHandsItsWorkToASeparateProcessThatWritesTheRecord) {
  // The task is not passed to the application: StartTask reaches it by its id alone, so creating
  // it has to make it known. The same holds for the tasks created in the tests below.
  auto* task = new RecordWritingTask;
  task->text = "Deposit 7";
  task->amount = 12345;
  app_.SetBackgroundRuns(true);
  ASSERT_TRUE(app_.StartTask(RecordWritingTask::kId));
  // Success here means that the work was handed over, not that it was done: the next check still
  // finds no record.
  EXPECT_EQ(task->LastStatus(), QV_TASK_SUCCEEDED);
  EXPECT_TRUE(written_records().empty()) << "this process did not do the work";

  // The other process writes in its own time, so reading the records or the job folder before this
  // wait would be a race.
  app_.WaitForBackgroundRuns();
  EXPECT_EQ(written_records(), std::vector<std::string>{"Deposit 7|12345|1"}) << "with the master file open again";
  EXPECT_TRUE(std::filesystem::is_empty(folder_ / "background")) << "a finished job is removed";
}

// The run that does the work speaks the company's words, as the run that handed it over does.
TEST_F(BackgroundRuns, TheSeparateProcessReadsTheCompanysTermsFromTheControlFile) {
  ASSERT_EQ(xc_open_control_file(1), 1);
  ASSERT_EQ(xc_put_custom_description(306, "bill", "bills"), XC_OK);
  // The new words must be on disk, and the file closed, before the task starts: the other process
  // shares no memory with this one and can learn them from the file alone.
  ASSERT_EQ(xc_wr_control_file(), 1);
  xc_cls_control_file();
  auto* task = new RecordWritingTask;
  // The mark stands for description 306, set above to bill and bills. It comes out as its plural
  // with a capital, so the record reads "Bills 7".
  task->text = "<306FP> 7";
  app_.SetBackgroundRuns(true);
  ASSERT_TRUE(app_.StartTask(RecordWritingTask::kId));
  app_.WaitForBackgroundRuns();
  EXPECT_EQ(written_records(), std::vector<std::string>{"Bills 7|12345|1"});
  // The custom words are held for the whole process, so they are put back for the tests that
  // follow.
  xk_reset_custom_descriptions();
}

TEST_F(BackgroundRuns, WithoutBackgroundRunsTheTaskDoesTheWorkItself) {
  new RecordWritingTask;
  ASSERT_TRUE(app_.StartTask(RecordWritingTask::kId));
  // No wait is needed: the work is done inside StartTask. The text and amount are the task's own
  // defaults, as the test sets neither.
  EXPECT_EQ(written_records(), std::vector<std::string>{"Deposit 7|12345|1"});
  EXPECT_FALSE(std::filesystem::exists(folder_ / "background"));
}

TEST_F(BackgroundRuns, ABadJobIsRefusedWithItsReasonChangesNothingAndIsKept) {
  const auto folder = folder_ / "background";
  std::filesystem::create_directories(folder);
  using Change = std::function<void(nlohmann::json&)>;
  // Each case changes one thing in a good job and gives the exit status and a part of the log to
  // expect. QV_EXIT_JOB_REFUSED means the job was turned down before its task ran;
  // QV_EXIT_TASK_FAILED means the task started and ended badly.
  struct Case {
    const char* name;
    Change change;  // of the good job's document
    int exit_status;
    const char* logged;
  };
  const Case cases[] = {
      {"unknown task", [](auto& j) { j["task"] = 4242; }, QV_EXIT_JOB_REFUSED, "Test Application has no task 4242"},
      {"fraction of a task", [](auto& j) { j["task"] = 9001.7; }, QV_EXIT_JOB_REFUSED,
       "its task is 9001.7, not a whole number from 1 to 65535"},
      {"other company", [](auto& j) { j["company"] = "/tmp"; }, QV_EXIT_JOB_REFUSED, "it was written for the company /tmp"},
      {"older program", [](auto& j) { j["program_version"] = "9.8.44"; }, QV_EXIT_JOB_REFUSED,
       "it was written by version 9.8.44, this is version 9.8.45"},
      {"negative size", [](auto& j) { j["options"][1]["size"] = -1; }, QV_EXIT_JOB_REFUSED,
       "the size of option 2 is -1, not a whole number from 1 to 32767"},
      {"option too large",
       [](auto& j) {
         j["options"][0]["size"] = 40000;
         // The data is written as two hex digits a byte, so 80000 digits match the size of 40000.
         // With size and data in agreement, it is the upper limit of 32767 that refuses the job.
         j["options"][0]["data"] = std::string(80000, '0');
       },
       QV_EXIT_JOB_REFUSED, "the size of option 1 is 40000, not a whole number from 1 to 32767"},
      {"file code out of range", [](auto& j) { j["files"][0]["code"] = 70000; }, QV_EXIT_JOB_REFUSED,
       "a file code is 70000, not a whole number from 1 to 32767"},
      {"unknown file code", [](auto& j) { j["files"].push_back({{"code", 999}, {"file", 3}}); }, QV_EXIT_JOB_REFUSED,
       "the file code 999 is unknown"},
      {"task not run in the background", [](auto& j) { j["task"] = QV_ID_FORMULAS; }, QV_EXIT_JOB_REFUSED,
       "task 7100 \"&Formulas...\" does not run in the background"},
      {"task with nothing to do", [](auto& j) { j["task"] = SettingTask::kId; }, QV_EXIT_JOB_REFUSED,
       "task 9002 \"Setting\" has nothing to do in a background run"},
      {"option of another size", [](auto& j) {
         // Four bytes and eight digits agree and the size is in range, so the job itself is
         // accepted. It is the task that fails, as its amount takes the eight bytes of a double.
         j["options"][1]["size"] = 4;
         j["options"][1]["data"] = "00000000";
       },
       QV_EXIT_TASK_FAILED, "Task 9001 ended with status 3; the job"},
  };
  // Makes the master file that the job hands over as code 1120. Without it the runs would be
  // refused for the missing file, as the next test shows, and not for the change under test.
  ASSERT_GT(open_master_file(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto job = folder / (std::string(c.name) + ".job");
    job_for(RecordWritingTask::kId).Write(job);
    auto document = nlohmann::json::parse(testsupport::ReadFile(job));
    c.change(document);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the runner reads it.
    std::ofstream(job) << document.dump();
    std::string log;
    EXPECT_EQ(run_job(job, "--background", &log), c.exit_status);
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(job)) << "the job is kept";
    EXPECT_EQ(testsupport::ReadFile(job), document.dump()) << "as it came";
  }
  // Cut off in the middle of an object, so it fails as JSON before a field of it can be checked.
  std::ofstream(folder / "damaged.job") << "{ \"format\": \"qv-background-job\", ";
  EXPECT_EQ(run_job(folder / "damaged.job"), QV_EXIT_JOB_REFUSED);
  EXPECT_EQ(run_job(folder / "absent.job"), QV_EXIT_JOB_REFUSED);
  EXPECT_TRUE(written_records().empty()) << "no job changed anything";

  // The unchanged job runs last, in the same folder and with the same master file: that it
  // succeeds shows that the refusals above came from the changes.
  job_for(RecordWritingTask::kId).Write(folder / "good.job");
  EXPECT_EQ(run_job(folder / "good.job"), QV_EXIT_OK);
  EXPECT_EQ(written_records(), std::vector<std::string>{"xxxxxxxxxxxxxxx|700|1"});
  EXPECT_FALSE(std::filesystem::exists(folder / "good.job")) << "a finished job is removed";
}

TEST_F(BackgroundRuns, AJobWhoseHandedFileIsMissingIsRefused) {
  // The job is good, but this test does not open the master file first, so the file of code 1120
  // does not exist for the runner to open.
  job_for(RecordWritingTask::kId).Write(folder_ / "good.job");
  std::string log;
  EXPECT_EQ(run_job(folder_ / "good.job", "--background", &log), QV_EXIT_JOB_REFUSED);
  EXPECT_NE(log.find("the file of code 1120 (ARM) cannot be opened: The data file was not found"), std::string::npos)
      << log;
  EXPECT_TRUE(written_records().empty());
}

TEST_F(BackgroundRuns, AMacroReplayRunsItsMacroWithoutWindows) {
  std::ofstream(folder_ / "post.mac") << "# starts the task by its command id\ncommand 9001\n";
  std::ofstream(folder_ / "wrong.mac") << "command 4242\n";
  EXPECT_EQ(run_job(folder_ / "post.mac", "--macro"), QV_EXIT_OK);
  EXPECT_EQ(written_records(), std::vector<std::string>{"Deposit 7|12345|1"}) << "a replay does the work itself";
  EXPECT_EQ(run_job(folder_ / "wrong.mac", "--macro"), QV_EXIT_TASK_FAILED);
  EXPECT_EQ(run_job(folder_ / "absent.mac", "--macro"), QV_EXIT_TASK_FAILED);
  EXPECT_EQ(run_job(folder_, "--macro"), QV_EXIT_TASK_FAILED) << "a folder is no macro file";
  // Still the one record of post.mac: the three failed replays added none.
  EXPECT_EQ(written_records().size(), 1u);
}

// A task that stays open.
class OpenTask : public qvTask {
 public:
  OpenTask() : qvTask("Open", 0, 9002, 0, "", "") {}
  // Starts and leaves it at that: with no call to End the task counts as running until a test ends
  // it.
  void Start() override { qvTask::Start(); }
};

TEST_F(BackgroundRuns, AnInteractiveRunStartsTasksByCommandIdUntilTheUserExits) {
  const std::string company = folder_.string();
  const char* args[] = {"ar", "--company", company.c_str()};
  // Command 1999 is Exit. The second 9001 stands after it to prove that the run stops there: one
  // record is written and the script is left unfinished.
  ui::Script user("user", "command 9001\ncommand 1999\ncommand 9001\n");
  app_.SetInput(&user);
  EXPECT_EQ(qvRunApplication(3, args), QV_EXIT_OK);
  db::Company::open(folder_);
  EXPECT_EQ(written_records().size(), 1u) << "nothing is taken after Exit";
  EXPECT_FALSE(user.Finished());
}

TEST_F(BackgroundRuns, TheSplashScreenAndTheMainWindowAreTheFrontEndsFrame) {
  {
    // The inner block matters: the splash text is there while this object lives and is cleared by
    // its destructor, which the check after the block relies on.
    qvSplashScreen splash;
    EXPECT_EQ(ui::Frame().splash, "Test Application\nVersion 9.8.45");
    EXPECT_FALSE(ui::Frame().shown);
  }
  EXPECT_EQ(ui::Frame().splash, "");
  qvAppFrame frame;
  ASSERT_TRUE(frame.LoadFrame(1, 0));
  frame.ShowWindow();
  EXPECT_TRUE(ui::Frame().shown);
  // The company has been given no name yet, so the title shows the name of its folder.
  EXPECT_EQ(ui::Frame().title, "Test Application - " + folder_.filename().string());
}

TEST_F(BackgroundRuns, MenuItemsFollowWhetherTheirTaskCanStart) {
  auto* open = new OpenTask;
  new RecordWritingTask;
  auto popup = std::make_unique<qvMenu>();
  popup->AppendItem(9002, "&Open");
  popup->AppendItem(9001, "&Write Record");
  xw_main_menu().AppendPopup("&Tasks", std::move(popup));
  ASSERT_TRUE(app_.StartTask(9002));
  // The item is looked up again for each check, so it is seen as it stands after the start or the
  // end of the task.
  EXPECT_FALSE(xw_main_menu().FindCommand(9002)->enabled) << "it runs";
  EXPECT_TRUE(xw_main_menu().FindCommand(9001)->enabled);
  open->End(QV_TASK_SUCCEEDED);
  EXPECT_TRUE(xw_main_menu().FindCommand(9002)->enabled);
}

TEST_F(BackgroundRuns, ACommandThatCannotStartSaysWhy) {
  new OpenTask;
  const std::string company = folder_.string();
  const char* args[] = {"ar", "--company", company.c_str()};
  // The first 9002 opens the task, so the second is answered with a message, and Exit is refused
  // while the task is open. The run therefore goes on to 4242, which does not exist and ends it
  // with the fatal status.
  ui::Script user("user",
                  "command 9002\n"
                  "command 9002\n"
                  "expect message \"\\\"Open\\\" is open already.\"\nanswer OK\n"
                  "command 1999\n"
                  "expect message \"Close the open tasks before you exit.\"\nanswer OK\n"
                  "command 4242\n");
  app_.SetInput(&user);
  EXPECT_EQ(qvRunApplication(3, args), QV_EXIT_FATAL) << "a command that does not exist fails the script";
}

TEST_F(BackgroundRuns, TheFrameworksCommandsOpenCompaniesAndPlayMacros) {
  const auto other = folder_ / "other";
  // The folder exists but holds no company, so opening it must be answered with a message and must
  // not turn it into one.
  std::filesystem::create_directories(folder_ / "empty");
  std::ofstream(folder_ / "write.mac") << "command 9001\n";
  std::ofstream(folder_ / "wrong.mac") << "command 4242\n";
  const std::string company = folder_.string();
  const char* args[] = {"ar", "--company", company.c_str()};
  // In order: a macro that works, one that stops at its first line, opening a folder that is no
  // company, making a new company, and the formulas command. There is no Exit: the run ends with
  // QV_EXIT_OK when the script has no more commands.
  ui::Script user("user",
                  "command 7110\nexpect window \"Macros\"\ntype 1 \"" + (folder_ / "write.mac").string() + "\"\nbutton OK\n"
                  "command 7110\ntype 1 \"" + (folder_ / "wrong.mac").string() + "\"\nbutton OK\n"
                  "expect message \"The macro stopped: " + (folder_ / "wrong.mac").string() + ":1: there is no command 4242\"\n"
                  "answer OK\n"
                  "command 1110\ntype 1 \"" + (folder_ / "empty").string() + "\"\nbutton OK\n"
                  "expect message \"" + (folder_ / "empty").string() + " is not a company folder.\"\nanswer OK\n"
                  "command 1100\ntype 1 \"" + other.string() + "\"\nbutton OK\n"
                  "command 7100\nexpect message \"This application has no formulas.\"\nanswer OK\n");
  app_.SetInput(&user);
  EXPECT_EQ(qvRunApplication(3, args), QV_EXIT_OK);
  EXPECT_TRUE(user.Finished());
  EXPECT_TRUE(std::filesystem::exists(other / db::kCompanyDatabaseName)) << "a new company was made";
  // The script left the new company open, so the first one is opened again before its records are
  // counted.
  db::Company::open(folder_);
  EXPECT_EQ(written_records().size(), 1u) << "the first macro ran, the second stopped";
}

// The Help, File and Tools commands the framework carries out itself, as a user chooses them.
TEST_F(BackgroundRuns, TheHelpAboutLogAndGeneralCommandsAnswerTheUser) {
  const std::string company = folder_.string();
  const char* args[] = {"ar", "--company", company.c_str()};
  // The steps build on each other: the company goes by its folder's name until General gives it
  // another, and the second 9999 must already tell the new one.
  ui::Script user("user",
                  "command 9999\n"
                  "expect message \"Test Application\\nVersion 9.8.45\\n\\nCompany: " + folder_.filename().string() +
                      "\\nFolder: " + company + "\"\nanswer OK\n"
                  "command 1130\nexpect window \"General\"\nexpect value 1 \"" + folder_.filename().string() + "\"\n"
                  "type 1 \"Harbourside Builders Ltd\"\nbutton OK\n"
                  "command 9999\nexpect told \"Company: Harbourside Builders Ltd\"\nanswer OK\n"
                  "command 9010\nexpect told \"Reports go to the preview, to a printer, or to files\"\nanswer OK\n"
                  "command 9110\nexpect told \"The company is now named Harbourside Builders Ltd.\"\nanswer OK\n"
                  "command 7120\nexpect message \"No background task is running or waiting.\"\nanswer OK\n"
                  "command 1230\nexpect told \"There are no printers in a run without windows\"\nanswer OK\n"
                  "command 1240\nexpect told \"its Reports folder holds no report\"\nanswer OK\n"
                  "command 1210\nexpect told \"There is no window to print\"\nanswer OK\n");
  // Adds a word to the script that looks for a part of the last message, for texts too long to
  // write out. An empty answer means it holds; other text is the reason the script fails with.
  user.AddAssertion("told", [](const std::vector<std::string>& words) -> std::string {
    const ui::Message* message = ui::LastMessage();
    if (words.empty() || !message) return "no message was shown";
    return message->text.find(words[0]) == std::string::npos ? "the message \"" + message->text + "\" does not tell it" : "";
  });
  app_.SetInput(&user);
  EXPECT_EQ(qvRunApplication(3, args), QV_EXIT_OK);
  EXPECT_TRUE(user.Finished());
  db::Company::open(folder_);
  EXPECT_EQ(xc_company_name(), "Harbourside Builders Ltd") << "the name is kept";
}

// A task window that stays open with a customer in it.
short customer_window_proc(short, short, short, short, short, long, long) { return 1; }
class CustomerWindowTask : public qvTask {
 public:
  CustomerWindowTask() : qvTask("Customers", QV_FLAG_MTI, 9003, 0, "", "") {}
  void Start() override {
    qvTask::Start();
    const short window = xw_open_window(0, "Customer Setup", 60, 6, customer_window_proc, nullptr);
    // Cleared first, so the members not set below are zero.
    xw_field_def field{};
    field.number = 1;
    field.type = XW_ALPHA;
    field.row = 2;
    field.column = 14;
    field.width = 10;
    field.length = 10;
    field.label_row = 2;
    field.label_column = 2;
    std::snprintf(field.label, sizeof field.label, "Customer");
    xw_define_field(window, &field);
    x_value_def value{};
    x_set_alpha(value, "ACME");
    xw_put_field(window, 1, &value);
    // Writes fields 1 to 1, the one field there is, after its value has been put; this is the text
    // that File > Print is to find.
    xw_wr_fields(window, 1, 1);
  }
};

// File > Print prints the active window as it shows, through the print selection.
TEST_F(BackgroundRuns, FilePrintPrintsTheActiveWindowAsItShows) {
  new CustomerWindowTask;
  const std::string company = folder_.string();
  const char* args[] = {"ar", "--company", company.c_str()};
  // The customer window is opened first so that it is the active one when 1210 prints. The print
  // selection then appears, and choosing a text file gives the test something it can read back.
  ui::Script user("user", "command 9003\ncommand 1210\nexpect window PRINT/HUB\nexpect state 3 hidden\n"
                          "select 2 \"Text file\"\nbutton Print\nexpect told \"The window was printed to\"\nanswer OK\n");
  user.AddAssertion("told", [](const std::vector<std::string>& words) -> std::string {
    const ui::Message* message = ui::LastMessage();
    return message && !words.empty() && message->text.find(words[0]) != std::string::npos ? "" : "not told";
  });
  app_.SetInput(&user);
  EXPECT_EQ(qvRunApplication(3, args), QV_EXIT_OK);
  EXPECT_TRUE(user.Finished());
  std::vector<std::filesystem::path> printed;
  for (const auto& entry : std::filesystem::directory_iterator(folder_ / "Reports")) printed.push_back(entry.path());
  ASSERT_EQ(printed.size(), 1u);
  // rfind from position 0 tests for a beginning: the file is named after the window's title,
  // followed by more that is not checked.
  EXPECT_EQ(printed[0].filename().string().rfind("Customer Setup ", 0), 0u) << printed[0];
  // The printed line keeps the window's columns: the label starts in column 2, after one space,
  // and ends in column 9; four spaces later the value starts in column 14.
  EXPECT_NE(testsupport::ReadFile(printed[0]).find("\n Customer    ACME\n"), std::string::npos) << testsupport::ReadFile(printed[0]);
}

// A message's Help button shows the message's help over it, which then waits on for its answer.
TEST_F(BackgroundRuns, AMessagesHelpButtonShowsItsHelp) {
  std::vector<int> answers;
  for (const auto& [context, help] : std::vector<std::pair<unsigned, std::string>>{
           {0xFFFE0000u | 713u, "back up the company's folder"}, {4242u, "No help is written for this message yet."}}) {
    // Help does not answer the message. The first OK closes the help shown over it and the second
    // answers the message itself, so each round adds one IDOK to the answers.
    ui::Script user("user", "command 1\nanswer Help\nexpect told \"" + help + "\"\nanswer OK\nanswer OK\n");
    user.AddAssertion("told", [](const std::vector<std::string>& words) -> std::string {
      const ui::Message* message = ui::LastMessage();
      return message && !words.empty() && message->text.find(words[0]) != std::string::npos ? "" : "not told";
    });
    testsupport::PlayCommand(user, [&] { answers.push_back(AfxMessageBox("Create it first.", MB_OK | MB_HELP, context)); });
    EXPECT_TRUE(user.Finished());
  }
  EXPECT_EQ(answers, (std::vector<int>{IDOK, IDOK}));
}

TEST_F(BackgroundRuns, PostingNeedsTheModulesItsInterfacesCreateEntriesIn) {
  // The interface from TA to GL has to be active in the saved control file, as it is what makes
  // posting depend on the GL module.
  ASSERT_EQ(xc_open_control_file(1), 1);
  xc_interface_def gl{};
  std::strcpy(gl.from, "TA");
  std::strcpy(gl.to, "GL");
  ASSERT_EQ(xc_activate_interface(&gl), XC_OK);
  ASSERT_EQ(xc_wr_control_file(), 1);
  xc_cls_control_file();
  ui::SetBackground(true);  // the message is logged and answered OK

  // GL is not loaded yet, so the check fails; the same call succeeds below once the module is
  // loaded.
  EXPECT_FALSE(wklCheckUpdateInterfaces(9001, 9001, nullptr));
  // Naming JC leaves the interface to GL out of the check, so its missing module does not count.
  EXPECT_TRUE(wklCheckUpdateInterfaces(9001, 9001, "JC")) << "only job cost is checked";
  unsetenv("AR_MODULE_DIR");
  void* handle = nullptr;
  ASSERT_EQ(zd_load_dll("GL", "9.2.18.0", "TA", "GL", &handle), ZD_LOADED);
  EXPECT_TRUE(wklCheckUpdateInterfaces(9001, 9001, nullptr));
  zd_release_dll("GL", 4, &handle);
}

}  // namespace
