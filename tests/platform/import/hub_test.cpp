// The import hub: which pairs of files it accepts and why it refuses the others, the options
// block a task saves for its background run, and the window driven by macro: files picked and
// checked, the reject file replaced only when the user says so, the template button, preset
// options, and the run with its report, its progress and its hand-over to a background run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/application.h"
#include "platform/framework/options.h"
#include "platform/framework/progress.h"
#include "platform/import/hub.h"
#include "platform/print/printer.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "tests/platform/import/hub_company.h"
#include "tests/support/play_command.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_company.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The same number as HubCompany gives setup_.task_id: background jobs are prepared, filled and
// taken under it.
constexpr unsigned short kTask = 7045;

// Builds the options as the window would leave them, with an empty batch. snprintf cuts a path
// that does not fit and still ends it, so a path without an end has to be made by hand, as one
// test below does.
wkl_imp_options_def Options(const std::string& import_file, const std::string& reject_file, bool replace = false) {
  wkl_imp_options_def options{};
  std::snprintf(options.import_file, sizeof options.import_file, "%s", import_file.c_str());
  std::snprintf(options.reject_file, sizeof options.reject_file, "%s", reject_file.c_str());
  options.replace_reject = replace ? 1 : 0;
  return options;
}

// Lists folders as well as files, at any depth. The sort is needed because a directory iterator
// promises no order, and two listings are compared element by element.
std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Lays out a file for each kind of answer: a usable import file, an existing reject file, an empty
// file, a folder, and a second name for the import file.
class HubFiles : public testsupport::TempCompany {
 protected:
  void SetUp() override {
    fs::create_directories(folder_ / "sub");
    // The unnamed stream is closed at the end of the statement, so the text is on disk before a
    // check reads the file.
    std::ofstream(import_) << "I,ACME\n";
    std::ofstream(old_reject_) << "I,BRIGHT\n";
    std::ofstream(folder_ / "empty.txt");
    // The link has a path of its own but is the same file as in.txt. Comparing paths, even
    // resolved ones, would not find that out.
    fs::create_hard_link(import_, folder_ / "link.txt");
  }
  const fs::path import_ = folder_ / "in.txt";
  const fs::path old_reject_ = folder_ / "old.txt";
};

// Runs a table of pairs through wkl_imp_check_files, comparing the code and the reason, and then
// makes sure the checks left the folder as it was.
TEST_F(HubFiles, EachPairOfFilesIsAcceptedOrRefusedWithItsReason) {
  const std::string in = import_.string(), folder = folder_.string();
  struct Case {
    const char* what;
    std::string import_file, reject_file;
    // True in the cases where the reject file is the import file or a folder, to show that leave
    // to replace does not lift those refusals.
    bool replace;
    short expected;
    // Part of the reason expected, not necessarily the whole: the /proc case stops after "/proc: "
    // because the rest depends on the system. Empty means the reason must come back empty.
    std::string says;
  } const cases[] = {
      {"a new reject file beside the import file", in, folder + "/rej.txt", false, WKL_IMP_FILES_OK, ""},
      {"a reject file in the working folder", in, "rej.txt", false, WKL_IMP_FILES_OK, ""},
      {"no import file", "", folder + "/rej.txt", false, WKL_IMP_NO_IMPORT_FILE, "Enter the import file."},
      {"a missing import file", folder + "/none.txt", folder + "/rej.txt", false, WKL_IMP_IMPORT_UNREADABLE,
       "The import file " + folder + "/none.txt cannot be read: No such file or directory."},
      {"a folder as import file", folder + "/sub", folder + "/rej.txt", false, WKL_IMP_IMPORT_UNREADABLE,
       "The import file " + folder + "/sub cannot be read: it is not a file."},
      {"an empty import file", folder + "/empty.txt", folder + "/rej.txt", false, WKL_IMP_IMPORT_UNREADABLE,
       "The import file " + folder + "/empty.txt is empty: it holds nothing to import."},
      {"no reject file", in, "", false, WKL_IMP_NO_REJECT_FILE, "Enter the reject file."},
      {"a folder's name ending in a slash", in, folder + "/sub/", false, WKL_IMP_NO_REJECT_FILE, "Enter the reject file."},
      {"the import file", in, in, true, WKL_IMP_REJECT_IS_IMPORT, "The reject file cannot be the import file."},
      {"the import file by another path", in, folder + "/sub/../in.txt", true, WKL_IMP_REJECT_IS_IMPORT,
       "The reject file cannot be the import file."},
      {"the import file by a hard link", in, folder + "/link.txt", true, WKL_IMP_REJECT_IS_IMPORT,
       "The reject file cannot be the import file."},
      {"a folder as reject file", in, folder + "/sub", true, WKL_IMP_REJECT_NOT_A_FILE,
       "The reject file " + folder + "/sub is not a file."},
      {"a missing reject folder", in, folder + "/gone/rej.txt", false, WKL_IMP_REJECT_FOLDER,
       "The folder " + folder + "/gone of the reject file does not exist."},
      {"a file as reject folder", in, in + "/rej.txt", false, WKL_IMP_REJECT_FOLDER,
       "The folder " + in + " of the reject file does not exist."},
      {"a folder where no file can be made", in, "/proc/rej.txt", false, WKL_IMP_REJECT_FOLDER,
       "The reject file cannot be written in /proc: "},
      {"an existing reject file", in, old_reject_.string(), false, WKL_IMP_REJECT_EXISTS,
       "The reject file " + old_reject_.string() + " exists already."},
      {"an existing reject file the user lets replace", in, old_reject_.string(), true, WKL_IMP_FILES_OK, ""},
  };
  // Taken before the first check, so a file made to try out a reject folder and then left behind
  // would show as an extra path.
  const std::vector<fs::path> before = FilesIn(folder_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled beforehand, so an accepted pair passes only if the check clears the old reason.
    std::string why = "left over";
    EXPECT_EQ(wkl_imp_check_files(Options(c.import_file, c.reject_file, c.replace), &why), c.expected);
    // An empty text is part of every string, so HasSubstr would accept any reason here; acceptance
    // needs the exact comparison.
    if (c.says.empty()) EXPECT_EQ(why, "");
    else EXPECT_THAT(why, HasSubstr(c.says));
  }
  EXPECT_EQ(FilesIn(folder_), before) << "checking makes and changes no file";
}

TEST_F(HubFiles, APathLongerThanTheOptionsHoldIsRefusedNotCut) {
  // Starts from a pair that would be accepted, so the overlong path is the one thing left to
  // refuse.
  wkl_imp_options_def options = Options(import_.string(), (folder_ / "rej.txt").string());
  std::memset(options.reject_file, 'r', sizeof options.reject_file);  // no room left for its end
  std::string why;
  EXPECT_EQ(wkl_imp_check_files(options, &why), WKL_IMP_PATH_TOO_LONG);
  EXPECT_EQ(why, "A file's path may be at most 507 characters long.");
}

// ---- the options block ---------------------------------------------------------------------

// Every field of the block a value of its own, from the field lists.
wkl_imp_options_block FilledBlock() {
  // The block starts zeroed, then one counter runs through both field lists, so no two fields
  // share a value and a swap in packing shows up.
  wkl_imp_options_block block{};
  int n = 0;
// Gives the field's own name and its number: import_file becomes "import_file-1", reject_file
// "reject_file-2" and batch "batch-3".
#define FILL_TEXT(name, size) std::snprintf(block.options.name, size, "%s-%d", #name, ++n);
// Negative values test the sign too: replace_reject is the fourth field and gets -4000, stored as
// 0xF060. The marks use another formula, 0x0100 * n + 1, so the fifth field gets 0x0501 and its
// two bytes, 1 and 5, tell their order.
#define FILL_NUMBER(name) block.options.name = static_cast<int16_t>(-1000 * ++n);
  // The lists call the macros once per field. FILL_NUMBER is defined anew after this line because
  // the marks lie in the block itself, not in its options.
  WKL_IMP_OPTIONS_FIELDS(FILL_TEXT, FILL_NUMBER)
#undef FILL_NUMBER
#define FILL_NUMBER(name) block.name = static_cast<int16_t>(0x0100 * ++n + 1);
  WKL_IMP_MARK_FIELDS(FILL_NUMBER)
#undef FILL_TEXT
#undef FILL_NUMBER
  return block;
}

// Compares by the same field lists that fill the block, so a field added to a list is checked
// without a change here. Bytes after a text's end and padding between fields do not count.
void ExpectSameBlock(const wkl_imp_options_block& a, const wkl_imp_options_block& b) {
#define SAME_TEXT(name, size) EXPECT_STREQ(a.options.name, b.options.name) << #name;
#define SAME_NUMBER(name) EXPECT_EQ(a.options.name, b.options.name) << #name;
  WKL_IMP_OPTIONS_FIELDS(SAME_TEXT, SAME_NUMBER)
#undef SAME_NUMBER
#define SAME_NUMBER(name) EXPECT_EQ(a.name, b.name) << #name;
  WKL_IMP_MARK_FIELDS(SAME_NUMBER)
#undef SAME_TEXT
#undef SAME_NUMBER
}

// Checks the saved bytes at fixed places, not just the round trip: packing and unpacking could
// agree with each other and still have moved a field, and blocks saved earlier would then be
// misread.
TEST(HubOptions, TheBlockRoundTripsWithEachFieldAtItsPlace) {
  const wkl_imp_options_block block = FilledBlock();
  unsigned char bytes[WKL_IMP_BLOCK_BYTES];
  // A byte that packing leaves unwritten stays 0xAA and fails the checks below; a zeroed buffer
  // would hide it.
  std::memset(bytes, 0xAA, sizeof bytes);
  wkl_imp_pack_options(block, bytes);
  // Reads up to the first NUL, so it also shows that the text is ended within the bytes.
  const auto text_at = [&](size_t at) { return std::string(reinterpret_cast<const char*>(bytes + at)); };
  EXPECT_EQ(text_at(0), "import_file-1");
  EXPECT_EQ(text_at(WKL_IMP_PATH_SIZE), "reject_file-2");
  EXPECT_EQ(text_at(2 * WKL_IMP_PATH_SIZE), "batch-3");
  // Starts at the text's own NUL, byte 13 for "import_file-1", and goes to the end of the field.
  // ASSERT stops at the first wrong byte instead of reporting hundreds.
  for (size_t i = std::strlen("import_file-1"); i < WKL_IMP_PATH_SIZE; ++i)
    ASSERT_EQ(bytes[i], 0) << "a text is padded with NULs, nothing of memory saved: byte " << i;
  // The numbers little-endian: replace_reject, then the six marks ending the block.
  EXPECT_EQ(bytes[WKL_IMP_OPTIONS_BYTES - 2] | bytes[WKL_IMP_OPTIONS_BYTES - 1] << 8, 0xFFFF & -4000);
  // The first mark is 0x0501, low byte first: 1, then 5. The last mark, the tenth value, is 0x0A01
  // and ends the block as 1, 10.
  EXPECT_EQ(bytes[WKL_IMP_OPTIONS_BYTES], 1);
  EXPECT_EQ(bytes[WKL_IMP_OPTIONS_BYTES + 1], 5) << "the first mark";
  EXPECT_EQ(bytes[WKL_IMP_BLOCK_BYTES - 2], 1);
  EXPECT_EQ(bytes[WKL_IMP_BLOCK_BYTES - 1], 10) << "the last mark";

  wkl_imp_options_block read{};
  ASSERT_TRUE(wkl_imp_unpack_options(bytes, &read));
  ExpectSameBlock(read, block);

  // A text that runs into the next field is refused whole.
  std::memset(bytes + WKL_IMP_PATH_SIZE, 'x', WKL_IMP_PATH_SIZE);
  // The damage is in the second field while the first is still good. An unpack that wrote fields
  // as it went would leave import_file-1 here.
  wkl_imp_options_block untouched{};
  EXPECT_FALSE(wkl_imp_unpack_options(bytes, &untouched));
  EXPECT_STREQ(untouched.options.import_file, "");
}

// Follows the block through a job's life: refused without a prepared job, stored in one, taken
// out, and read back once that job is the running one.
TEST(HubOptions, TheBlockIsTaskOptionOneOfTheBackgroundJob) {
  const wkl_imp_options_block block = FilledBlock();
  // Nothing is prepared for the task yet, so there is no place to store the block. The same call
  // succeeds after xm_prepare_job.
  EXPECT_EQ(wkl_imp_put_options(kTask, 1, block), XM_NO_JOB);
  qvBackgroundJob prepared;
  prepared.task = kTask;
  xm_prepare_job(prepared);
  ASSERT_EQ(wkl_imp_put_options(kTask, 1, block), XM_OK);
  std::optional<qvBackgroundJob> job = xm_take_prepared_job(kTask);
  ASSERT_TRUE(job);
  // One option, although put was called twice: the refused call has left nothing behind.
  ASSERT_EQ(job->options.size(), 1u);
  EXPECT_EQ(job->options[0].data.size(), WKL_IMP_BLOCK_BYTES);

  // wkl_imp_get_options reads from the running job, so the job taken above takes the part of the
  // one a background run was started with.
  xm_set_running_job(job);
  wkl_imp_options_block read{};
  ASSERT_EQ(wkl_imp_get_options(kTask, 1, &read), XM_OK);
  ExpectSameBlock(read, block);
  // A saved block whose text has lost its end is refused and leaves the block as it was.
  std::memset(job->options[0].data.data(), 'x', WKL_IMP_PATH_SIZE);
  // Handed over again after the change, so that the read below meets the damaged text. The data
  // still has its full length; the text without an end is what brings XM_WRONG_SIZE.
  xm_set_running_job(job);
  wkl_imp_options_block refused{};
  EXPECT_EQ(wkl_imp_get_options(kTask, 1, &refused), XM_WRONG_SIZE);
  EXPECT_STREQ(refused.options.import_file, "");
  // The running job outlives the test unless it is cleared, and later tests in the same process
  // would find it.
  xm_set_running_job(std::nullopt);
}

// ---- the window ----------------------------------------------------------------------------

// What the hub's callbacks were given.
struct HubCalls {
  // Holds copies, so the options can be examined after the hub has returned. Its size tells how
  // often the hub accepted the files.
  std::vector<wkl_imp_options_def> copied;
  std::vector<short> template_windows;
  std::vector<wkl_imp_options_def> run_options;
  // One entry per run in both lists: whether the run is to be handed to the background, and
  // whether it was given a progress.
  std::vector<bool> run_background, run_progress;
  std::vector<short> cleaned;
  // What RunImport does once it has noted its arguments; a test replaces it to fail, to count
  // percents or to prepare a job. It must be set whenever a run is reached, since calling an empty
  // std::function throws.
  std::function<short(wkl_imp_run_def*)> run;
};

void CopyOptions(void* data, const wkl_imp_options_def* options) { static_cast<HubCalls*>(data)->copied.push_back(*options); }
void PrintTemplate(void* data, short window) { static_cast<HubCalls*>(data)->template_windows.push_back(window); }
// Notes the arguments before calling run, so they are kept even when the run fails. The number
// returned decides the hub's result: 0 gives XH_DONE, 3 gives XH_FAILED in the tests below.
short RunImport(void* data, wkl_imp_run_def* run) {
  auto* calls = static_cast<HubCalls*>(data);
  calls->run_options.push_back(*run->options);
  calls->run_background.push_back(run->background);
  calls->run_progress.push_back(run->progress != nullptr);
  return calls->run(run);
}
void CleanUp(void* data, short result) { static_cast<HubCalls*>(data)->cleaned.push_back(result); }

// Sets all the callbacks to recorders that write into calls_, and plays the window by script. What
// the hub did is read from calls_, from its result and from the reports on disk.
class HubWindow : public importtest::HubCompany {
 protected:
  void SetUp() override {
    HubCompany::SetUp();
    // The usual run: reports 50 and 100 percent, gives up with 3 if it is told to stop, and
    // otherwise writes one line that the tests look for in the report.
    calls_.run = [](wkl_imp_run_def* run) {
      // The import's run: how far it is, then its report.
      for (const short percent : {50, 100})
        if (!wkl_imp_progress(run, percent)) return short{3};
      xp_wr_line(run->printer, 1, "2 invoices imported", 0);
      return short{0};
    };
    setup_.options_copy = CopyOptions;
    setup_.template_format = PrintTemplate;
    setup_.run = RunImport;
    setup_.clean_up = CleanUp;
    // The callbacks get this pointer as their data. Assigning a new HubCalls to calls_ keeps the
    // address, so a test may clear the records without setting it again.
    setup_.data = &calls_;
  }

  // Runs the hub from a command while a script plays.
  short Interactive(std::string_view script_text) {
    short result = -1;
    // "command 1" makes PlayCommand call the hub, and the remaining lines play against its window.
    // The result stays -1 if the hub never returns.
    testsupport::PlayCommand("command 1\n" + std::string(script_text), [&] { result = wkl_imp_process_hub(&setup_); });
    return result;
  }

  // The reports written, with what they say.
  std::vector<std::string> Reports() const {
    // No report folder means no reports: the listing would throw on a folder that does not exist,
    // so that is asked first.
    std::vector<std::string> reports;
    if (fs::is_directory(xp_report_folder()))
      for (const fs::path& file : FilesIn(xp_report_folder()))
        if (file.extension() == ".txt") reports.push_back(testsupport::ReadFile(file));
    return reports;
  }

  HubCalls calls_;
};

// Adds quotes so that the script takes the path as one word; a quote inside the path is not
// escaped.
std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// Follows the whole path of a foreground import: Browse for each file, Run, the message naming the
// report, and then what each callback was given.
TEST_F(HubWindow, TheUserPicksTheFilesAndRunsTheImportWithItsReport) {
  const short result = Interactive(
      "expect window IMPORT/HUB\nexpect title \"Import\"\n"
      "expect field 3 \"7\"\nexpect state 3 output\nexpect button 11 enabled\n"
      "button 7\nexpect title \"Import File\"\nfile " + Quoted(import_) + "\n"
      "expect window IMPORT/HUB\nexpect value 1 " + Quoted(import_) + "\n"
      "button 8\nexpect title \"Reject File\"\nfile " + Quoted(reject_) + "\n"
      "expect value 2 " + Quoted(reject_) + "\n"
      "button Run\n"
      "expect message \"The Import report was printed to " + (xp_report_folder() / "Import Invoices 2024-03-15 1.txt").string() + ".\"\n"
      "answer OK\nexpect window none\n");
  EXPECT_EQ(result, XH_DONE);
  ASSERT_EQ(calls_.copied.size(), 1u);
  EXPECT_EQ(calls_.copied[0].import_file, import_.string());
  EXPECT_EQ(calls_.copied[0].reject_file, reject_.string());
  EXPECT_STREQ(calls_.copied[0].batch, "7");
  // No question came up, because the reject file does not exist yet, so the run has no leave to
  // replace one.
  EXPECT_EQ(calls_.copied[0].replace_reject, 0);
  ASSERT_EQ(calls_.run_options.size(), 1u);
  EXPECT_EQ(calls_.run_options[0].import_file, import_.string());
  EXPECT_THAT(calls_.run_background, ElementsAre(false));
  EXPECT_THAT(calls_.run_progress, ElementsAre(true));
  EXPECT_EQ(ui::CurrentProgress(), nullptr) << "the progress goes with the run";
  // The clean-up is called once and gets the same result as the caller.
  EXPECT_THAT(calls_.cleaned, ElementsAre(XH_DONE));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_THAT(Reports()[0], HasSubstr("2 invoices imported"));
  EXPECT_FALSE(fs::exists(reject_)) << "the hub makes no reject file; the run does";
}

TEST_F(HubWindow, FilesThatCannotBeUsedKeepTheWindowOpenAtTheFieldAtFault) {
  // Present from the start, yet the question about replacing comes last: a missing import file is
  // reported before it, and a reject file that is the import file is refused, not asked about.
  std::ofstream(reject_) << "I,BRIGHT\n";
  const short result = Interactive(
      "button Run\nexpect message \"Enter the import file.\" type 103\nanswer OK\nexpect active 1\n"
      "type 1 " + Quoted(folder_ / "none.txt") + "\ntype 2 " + Quoted(reject_) + "\nbutton Run\n"
      "expect message \"The import file " + (folder_ / "none.txt").string() + " cannot be read: No such file or directory.\"\n"
      "answer OK\nexpect active 1\n"
      "type 1 " + Quoted(import_) + "\ntype 2 " + Quoted(import_) + "\nbutton Run\n"
      "expect message \"The reject file cannot be the import file.\"\nanswer OK\nexpect active 2\n"
      "type 2 " + Quoted(folder_ / "gone" / "rej.txt") + "\nbutton Run\n"
      "expect message \"The folder " + (folder_ / "gone").string() + " of the reject file does not exist.\"\n"
      "answer OK\nexpect active 2\n"
      // An existing reject file: No keeps it and the window; Yes runs and lets the run replace it.
      "type 2 " + Quoted(reject_) + "\nbutton Run\n"
      "expect message \"The reject file " + reject_.string() + " exists already. Replace it?\" type 108\n"
      "answer No\nexpect window IMPORT/HUB\nexpect active 2\n"
      "button Run\nanswer Yes\nanswer OK\n");
  EXPECT_EQ(result, XH_DONE);
  // Run is pressed six times and gets through once, after Yes.
  ASSERT_EQ(calls_.copied.size(), 1u) << "only the accepted files reach the task";
  EXPECT_EQ(calls_.copied[0].replace_reject, 1);
  EXPECT_EQ(calls_.run_options.size(), 1u);
  EXPECT_EQ(testsupport::ReadFile(reject_), "I,BRIGHT\n") << "the hub replaces nothing itself";
}

TEST_F(HubWindow, CancelEndsTheHubWithoutRunning) {
  for (const char* leave : {"button Cancel\n", "key Escape\n"}) {
    SCOPED_TRACE(leave);
    // Clears the records between the two ways of leaving. This also empties run, which does no
    // harm because a cancelled hub does not reach it.
    calls_ = HubCalls{};
    // The first Cancel closes the file dialog that button 7 opened, and the hub stays. The last
    // line, Cancel or Escape, then ends the hub itself.
    EXPECT_EQ(Interactive(std::string("type 1 ") + Quoted(import_) + "\nbutton 7\nbutton Cancel\n" + leave), XH_CANCELLED);
    EXPECT_TRUE(calls_.copied.empty());
    EXPECT_TRUE(calls_.run_options.empty());
    // The clean-up runs on this path too, so a task can release there what it set up before the
    // hub.
    EXPECT_THAT(calls_.cleaned, ElementsAre(XH_CANCELLED));
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(HubWindow, TheTemplateButtonCallsTheTaskWithTheHubWindowThatStays) {
  short hub = 0;
  // The hub's window number exists only while the hub runs, so the script gets an assertion of its
  // own that notes it in passing.
  ui::Script::Assertion remember = [&hub](const std::vector<std::string>&) {
    hub = ui::InputWindow();
    return std::string();
  };
  // Presses the button twice, by its caption and by its number 11, hence the two equal entries
  // expected below. The hub's window must still be there after both.
  ui::Script script("hub", "command 1\nexpect hub\nbutton \"Print Template...\"\nbutton 11\nexpect window IMPORT/HUB\nbutton Cancel\n");
  script.AddAssertion("hub", remember);
  testsupport::PlayCommand(script, [&] { wkl_imp_process_hub(&setup_); });
  EXPECT_NE(hub, 0);
  EXPECT_THAT(calls_.template_windows, ElementsAre(hub, hub));

  // A task without a template format has no such button.
  setup_.template_format = nullptr;
  EXPECT_EQ(Interactive("expect button 11 absent\nbutton Cancel\n"), XH_CANCELLED);
}

TEST_F(HubWindow, PresetOptionsFillTheWindow) {
  wkl_imp_options_def preset = Options(import_.string(), reject_.string());
  std::snprintf(preset.batch, WKL_IMP_BATCH_SIZE, "12");
  setup_.preset = &preset;
  // With the setup's batch empty, the 12 in the window can come only from the preset.
  setup_.batch.clear();
  EXPECT_EQ(Interactive("expect value 1 " + Quoted(import_) + "\nexpect value 2 " + Quoted(reject_) +
                        "\nexpect field 3 \"12\"\nbutton Run\nanswer OK\n"),
            XH_DONE);
  ASSERT_EQ(calls_.copied.size(), 1u);
  EXPECT_STREQ(calls_.copied[0].batch, "12");
}

// With no user present the hub opens no window: it checks the preset files, copies them to the
// task and runs in the same call.
TEST_F(HubWindow, ABackgroundRunImportsAtOnceOnThePresetOptions) {
  // Replace is set although no reject file exists, so the 1 checked below shows that the preset's
  // value is passed on.
  const wkl_imp_options_def preset = Options(import_.string(), reject_.string(), true);
  setup_.preset = &preset;
  ui::SetBackground(true);
  EXPECT_EQ(wkl_imp_process_hub(&setup_), XH_DONE);
  EXPECT_TRUE(ui::OpenWindows().empty());
  ASSERT_EQ(calls_.copied.size(), 1u);
  EXPECT_EQ(calls_.copied[0].reject_file, reject_.string());
  EXPECT_EQ(calls_.copied[0].replace_reject, 1);
  // The preset has no batch here, so the setup's 7 is used.
  EXPECT_STREQ(calls_.copied[0].batch, "7");
  EXPECT_THAT(calls_.run_background, ElementsAre(false)) << "it is the background run";
  EXPECT_THAT(calls_.cleaned, ElementsAre(XH_DONE));
  ASSERT_EQ(Reports().size(), 1u);

  // A run that fails leaves no report behind.
  calls_.run = [](wkl_imp_run_def*) { return short{3}; };
  calls_.cleaned.clear();
  EXPECT_EQ(wkl_imp_process_hub(&setup_), XH_FAILED);
  EXPECT_THAT(calls_.cleaned, ElementsAre(XH_FAILED));
  EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(HubWindow, TheUsersCancelStopsTheRunAtTheNextPercent) {
  // Counts the percents that were accepted. Escape is waiting when the run first asks, so
  // wkl_imp_progress(run, 1) returns false, percent stays 0 and the report says "stopped at 0".
  // Returning 0 keeps that report and makes the result XH_DONE.
  calls_.run = [](wkl_imp_run_def* run) {
    short percent = 0;
    while (percent < 100 && wkl_imp_progress(run, static_cast<short>(percent + 1))) ++percent;
    xp_wr_line(run->printer, 1, ("stopped at " + std::to_string(percent)).c_str(), 0);
    return short{0};
  };
  // The cancel only counts for a task: a run without one cannot be stopped.
  struct CancellableTask : qvTask {
    CancellableTask() : qvTask("Import Invoices", 0, kTask, 0, "", "") {}
  };
  auto* task = new CancellableTask;
  // Started before the hub, so that a task is running when the Escape arrives.
  task->Start();
  EXPECT_EQ(Interactive("type 1 " + Quoted(import_) + "\ntype 2 " + Quoted(reject_) + "\nbutton Run\nkey Escape\nanswer OK\n"),
            XH_DONE);
  task->End(QV_TASK_FAILED);
  task->Delete();
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_THAT(Reports()[0], HasSubstr("stopped at 0"));
}

// ---- with the application: macro status and the hand-over to a background run -------------

class ImportTask : public qvTask {
 public:
  ImportTask(wkl_imp_hub_setup_def* setup, short* result)
      : qvTask("Import Invoices", QV_FLAG_BACKGROUND, kTask, 0, "", ""), setup_(setup), result_(result) {}
  // Puts the hub between preparing the job and ending it, and leaves the hub's result where the
  // fixture can read it after the application has returned.
  void Start() override {
    qvTask::Start();
    // As an import task does: its job prepared, its files handed to it, before the hub.
    InitBackground();
    // A file can be handed over only if a job may exist. While a macro plays there is no
    // hand-over, and the import runs in the foreground.
    if (AllowBackground()) xm_add_file(ID(), 5, 1120);
    *result_ = wkl_imp_process_hub(setup_);
    // Comes after the hub, so the run callback must take the prepared job before it returns if the
    // test wants to look at it.
    TermBackground();  // the test starts no background program
    End(*result_ == XH_DONE ? QV_TASK_SUCCEEDED : QV_TASK_FAILED);
  }

 private:
  // Both pointers refer to members of the fixture, which must outlive the task.
  wkl_imp_hub_setup_def* setup_;
  short* result_;
};

// Runs the hub from a task of a whole application, for the behaviour that depends on macro status
// and on background runs. The commands come from a macro file or from a user script.
class HubInApplication : public HubWindow {
 protected:
  void SetUp() override {
    HubWindow::SetUp();
    const char* args[] = {"ar", "--company", folder_.c_str()};
    app_.SetCommandLine(*qvCommandLine::Parse(3, args, nullptr));
    // The pointer is not kept: the task is reached through the application by its number, with
    // "command 7045".
    new ImportTask(&setup_, &result_);
  }
  void TearDown() override {
    // The application is shut down first, while the company and the model it works on are still
    // there.
    app_.ExitInstance();
    HubWindow::TearDown();
  }
  qvMainApp app_{"Test", "TA", qvVersion("9.8.45"), qvVersion("9.8.10")};
  short result_ = -1;
};

TEST_F(HubInApplication, AMacroPlayedByTheUserFindsThePresetOptionsAndNoTemplateButton) {
  const wkl_imp_options_def preset = Options(import_.string(), reject_.string());
  setup_.preset = &preset;
  std::ofstream(folder_ / "import.mac") << "command 7045\nexpect value 1 " << Quoted(import_) << "\nexpect value 2 "
                                        << Quoted(reject_) << "\nexpect button 11 disabled\nbutton Run\nanswer OK\n";
  std::string error;
  ASSERT_TRUE(app_.QueueMacro(folder_ / "import.mac", &error)) << error;
  // The macro counts as playing from the moment it is queued, before Run has read a line of it.
  EXPECT_EQ(app_.MacroStatus(), QV_MACRO_PLAYING);
  // The user's script is empty, so whatever happens in the window comes from the macro.
  ui::Script user("user", "");
  app_.SetInput(&user);
  app_.Run();
  EXPECT_EQ(result_, XH_DONE);
  EXPECT_EQ(app_.MacroStatus(), QV_MACRO_NONE) << "the macro has ended";
  EXPECT_THAT(calls_.run_background, ElementsAre(false)) << "no hand-over while a macro plays";
  EXPECT_TRUE(calls_.template_windows.empty());
}

TEST_F(HubInApplication, AnInteractiveRunHandsTheImportToABackgroundRun) {
  // One of two conditions for a hand-over; the other is that no macro plays. The test above keeps
  // the run in the foreground, this one sends it away.
  app_.SetBackgroundRuns(true);
  std::optional<qvBackgroundJob> job;
  // Does what an import does when it is handed over: saves its options in the job instead of
  // importing. The job is taken here because the task ends its background part as soon as the hub
  // returns.
  calls_.run = [&job](wkl_imp_run_def* run) {
    wkl_imp_options_block block{};
    block.options = *run->options;
    // A mark set by the run and not by the hub, to show that the whole block travels and not just
    // the options.
    block.gl_master_opened = 1;
    EXPECT_EQ(wkl_imp_put_options(kTask, 1, block), XM_OK);
    job = xm_take_prepared_job(kTask);
    return short{0};
  };
  ui::Script user("user", "command 7045\ntype 1 " + Quoted(import_) + "\ntype 2 " + Quoted(reject_) +
                              "\nexpect button 11 enabled\nbutton Run\n"
                              "expect message \"The Import runs in the background; its report is printed there.\"\n"
                              "answer OK\n");
  app_.SetInput(&user);
  app_.Run();
  EXPECT_EQ(result_, XH_DONE);
  EXPECT_THAT(calls_.run_background, ElementsAre(true));
  // No progress is given, since the work is not done in this run.
  EXPECT_THAT(calls_.run_progress, ElementsAre(false));
  ASSERT_TRUE(job);
  ASSERT_EQ(job->files.size(), 1u) << "the job the task prepared, with the file it handed";
  // The code the task passed to xm_add_file before it called the hub.
  EXPECT_EQ(job->files[0].code, 1120);
  ASSERT_EQ(job->files.size(), 1u) << "the job the task prepared, with the file it handed";
  EXPECT_EQ(job->files[0].code, 1120);
  ASSERT_EQ(job->options.size(), 1u);
  wkl_imp_options_block saved{};
  ASSERT_TRUE(wkl_imp_unpack_options(job->options[0].data.data(), &saved));
  EXPECT_EQ(saved.options.import_file, import_.string());
  EXPECT_EQ(saved.gl_master_opened, 1);
  EXPECT_TRUE(Reports().empty()) << "the background run prints the report";
}

}  // namespace
