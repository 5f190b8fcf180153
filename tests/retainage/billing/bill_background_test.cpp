// Bill Retainage handed to a background run: the interactive run bills and prints, the program
// started on the job in a process of its own prints the same billing invoices and the journal
// again, each in files of its own, and posts the batch. The names of the designs a job hands
// over are checked there too.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/framework/options.h"
#include "platform/print/printer.h"
#include "tests/processing/processing_company.h"
#include "tests/support/program.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;

// Two billings: half of CITY's retainage, 1,000.00 of ACME's on job J100 (draw 3).
const std::string kTwoBillings =
    "command 3202\nexpect window BILL/BILL\ntype 1 CITY\nkey Tab\nfocus 7\nfocus 11\ntype 11 50\nkey Tab\n"
    "button Bill\nexpect active 1\n"
    "type 1 ACME\nkey Tab\nfocus 4\ntype 4 J100\nkey Tab\nfocus 7\nfocus 8\ntype 8 3\nkey Tab\n"
    "focus 12\ntype 12 1000\nkey Tab\nbutton Bill\nexpect active 1\n";

template <class App>
class BillInBackgroundOf : public proctest::ProcessingCompanyOf<App> {
 protected:
  // The printouts of Bill Retainage, oldest first.
  std::vector<std::string> Printouts() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(xp_report_folder()))
      if (entry.path().filename().string().starts_with("Bill Retainage")) found.push_back(entry.path());
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
      return std::make_pair(fs::last_write_time(a), a) < std::make_pair(fs::last_write_time(b), b);
    });
    std::vector<std::string> texts;
    for (const fs::path& path : found) texts.push_back(testsupport::ReadFile(path));
    return texts;
  }
  std::vector<artest::LedgerEntry> LedgerEntries(const std::string& batch) {
    return artest::ledger_entries(this->Ledger(), batch);
  }
};

using BillInBackground = BillInBackgroundOf<proctest::HandingApp>;

TEST_F(BillInBackground, TheProgramPrintsAndPostsWhatTheInteractiveRunBilled) {
  Play(kTwoBillings +
       "button Finish\nexpect window PRINT/HUB\nbutton Print\nanswer Yes\nanswer OK\nexpect window none\n");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(LastStatus(3202), QV_TASK_SUCCEEDED);
  app_.WaitForBackgroundRuns();
  EXPECT_THAT(logged("ended with exit status"), ElementsAre(HasSubstr("ended with exit status 0")));

  // Printed twice, the second time by the background run: the journal of the batch, and both
  // billing invoices under their own title.
  const std::vector<std::string> printouts = Printouts();
  ASSERT_THAT(printouts, SizeIs(4));
  const auto titled = [&](const char* title) {
    std::vector<std::string> found;
    for (const std::string& printout : printouts)
      if (printout.find(title) != std::string::npos) found.push_back(printout);
    return found;
  };
  const std::vector<std::string> journals = titled("Bill Retainage Journal"), documents = titled("Invoice Document");
  ASSERT_THAT(journals, SizeIs(2));
  ASSERT_THAT(documents, SizeIs(2));
  for (const std::string& journal : journals) {
    EXPECT_THAT(
        journal,
        HasSubstr(
            "     3 ACME       1006            3        J100       Retainage billed                     1,000.00"));
    EXPECT_THAT(journal, Not(HasSubstr("Total Customer")));
  }
  for (const std::string& document : documents) {
    for (const char* text : {"Total Customer ACME                                           1,000.00",
                             "Total Customer CITY                                             190.00"})
      EXPECT_THAT(document, HasSubstr(text));
    EXPECT_THAT(document, Not(HasSubstr("Retainage billed")));
  }
  // The contract module's confirmation is the log's, not the journal's.
  for (const std::string& printout : printouts) EXPECT_THAT(printout, Not(HasSubstr("contract entries confirmed")));
  // Posted once, by the background run.
  EXPECT_EQ(BatchRecords().count("1"), 0u);
  const std::vector<artest::LedgerEntry> entries = LedgerEntries("1");
  ASSERT_THAT(entries, SizeIs(1));
  EXPECT_EQ(entries[0].debits, 119000);
  EXPECT_EQ(entries[0].credits, entries[0].debits);
}

// Answered No, the posting stays for Post Entries and nothing goes to a background run.
TEST_F(BillInBackground, NotPostedNothingIsHandedOver) {
  Play(kTwoBillings +
       "button Finish\nexpect window PRINT/HUB\nbutton Print\nanswer No\nanswer OK\nexpect window none\n");
  ASSERT_FALSE(HasFatalFailure());
  app_.WaitForBackgroundRuns();
  EXPECT_THAT(logged("ended with exit status"), ::testing::IsEmpty());
  EXPECT_EQ(BatchRecords().count("1"), 1u);
  EXPECT_THAT(LedgerEntries("1"), ::testing::IsEmpty());
}

// A job is outside input: a design name in it that is not a plain name of the design folder is
// refused by the background run, which then prints and posts nothing; the job is kept. The same
// job naming the design plainly prints and posts.
using BillWithoutHanding = BillInBackgroundOf<CARApp>;

TEST_F(BillWithoutHanding, ABackgroundRunRefusesADesignNameThatIsNotPlain) {
  Play(kTwoBillings +
       "button Finish\nexpect window PRINT/HUB\nbutton Print\nanswer No\nanswer OK\nexpect window none\n");
  ASSERT_FALSE(HasFatalFailure());
  const size_t printed = Printouts().size();
  const auto write_job = [&](const char* journal) {
    qvBackgroundJob job;
    job.application = "AR";
    job.program_version = app_.ProgramVersion().Text();
    job.task = 3202;
    job.company = folder_.string();
    job.batch = "1";
    auto option = [&](short number, const void* data, size_t size) {
      const auto* bytes = static_cast<const uint8_t*>(data);
      job.options.push_back({number, 0, std::vector<uint8_t>(bytes, bytes + size)});
    };
    const double run = 1;
    char journal_name[256] = {}, document_name[256] = "AR Bill Retainage Invoice (to form).rpt";
    std::snprintf(journal_name, sizeof journal_name, "%s", journal);
    const short none = 0;
    option(1, &run, sizeof run);
    option(2, journal_name, sizeof journal_name);
    option(3, document_name, sizeof document_name);
    option(4, &none, sizeof none);
    option(5, &none, sizeof none);
    option(6, &none, sizeof none);
    const fs::path file = folder_ / "3202.job";
    job.Write(file);
    return file;
  };
  for (const char* journal : {"../AR Bill Retainage Journal.rpt", "designs/AR Bill Retainage Journal.rpt",
                              "/tmp/AR Bill Retainage Journal.rpt"}) {
    SCOPED_TRACE(journal);
    const fs::path file = write_job(journal);
    std::string log;
    EXPECT_EQ(testsupport::RunProgram({AR_PROGRAM, "--company", folder_.string(), "--background", file.string()}, &log),
              QV_EXIT_TASK_FAILED);
    EXPECT_THAT(log, HasSubstr("cannot be read"));
    EXPECT_TRUE(fs::exists(file)) << "the job is kept";
    EXPECT_EQ(BatchRecords().count("1"), 1u) << "nothing posted";
    EXPECT_THAT(LedgerEntries("1"), ::testing::IsEmpty());
    EXPECT_EQ(Printouts().size(), printed) << "nothing printed";
  }
  const fs::path file = write_job("AR Bill Retainage Journal.rpt");
  EXPECT_EQ(testsupport::RunProgram({AR_PROGRAM, "--company", folder_.string(), "--background", file.string()}), 0);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(BatchRecords().count("1"), 0u);
  EXPECT_THAT(LedgerEntries("1"), SizeIs(1));
  EXPECT_EQ(Printouts().size(), printed + 1);
}

// A macro replay has no window to bill in: the run prints the journal of its own batch, which
// is empty, and leaves no batch behind; the batch another run left waits as it was.
TEST_F(BillWithoutHanding, AMacroReplayOpensNoWindowAndLeavesTheWaitingBatch) {
  Play(kTwoBillings +
       "button Finish\nexpect window PRINT/HUB\nbutton Print\nanswer No\nanswer OK\nexpect window none\n");
  ASSERT_FALSE(HasFatalFailure());
  const std::set<std::string> waiting = BatchRecords();
  const size_t printed = Printouts().size();
  const fs::path macro = folder_.string() + "-replay.mac";
  std::ofstream(macro) << "command 3202\n";
  std::string log;
  EXPECT_EQ(testsupport::RunProgram({AR_PROGRAM, "--company", folder_.string(), "--macro", macro.string()}, &log), 0)
      << log;
  EXPECT_EQ(BatchRecords(), waiting);
  EXPECT_THAT(LedgerEntries("1"), ::testing::IsEmpty());
  const std::vector<std::string> printouts = Printouts();
  ASSERT_EQ(printouts.size(), printed + 1);
  EXPECT_THAT(printouts.back(), Not(HasSubstr("1006"))) << log;
}

}  // namespace
