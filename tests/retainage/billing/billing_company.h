// The sample company for runs of Bill Retainage: its older release converted first; afterwards
// what the run printed, and its batch posted once.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/print/printer.h"
#include "tests/processing/processing_company.h"
#include "tests/support/read_file.h"

namespace retaintest {

inline std::string Cents(double cents) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", cents / 100);
  return text;
}

class BillingCompany : public proctest::ProcessingCompany {
 protected:
  // The run's two printouts, the journal and the billing invoices, each in a file of its own,
  // line by line as kept in the files given.
  void ExpectPrintouts(const char* kept_journal, const char* kept_documents) {
    const std::string journal = "Bill Retainage 2026-03-16 1.txt",
                      documents = "Bill Retainage - Invoice Document 2026-03-16 1.txt";
    std::vector<std::string> reports;
    for (const auto& entry : std::filesystem::directory_iterator(xp_report_folder()))
      reports.push_back(entry.path().filename().string());
    std::sort(reports.begin(), reports.end());
    ASSERT_EQ(reports, (std::vector<std::string>{documents, journal}));
    for (const auto& [report, kept] : {std::pair{journal, kept_journal}, std::pair{documents, kept_documents}})
      EXPECT_THAT(testsupport::MeaningfulLines(testsupport::ReadFile(xp_report_folder() / report)),
                  ::testing::ElementsAreArray(testsupport::MeaningfulLines(testsupport::ReadFile(kept))))
          << report;
  }
  // The batch posted once: its record gone, one balanced ledger entry holding these account
  // balances (cents), and these job-cost lines: document, job, amount, retainage.
  void ExpectPostedOnce(const std::string& batch, const std::map<std::string, double>& accounts,
                        const std::vector<std::string>& job_cost) {
    EXPECT_EQ(BatchRecords().count(batch), 0u) << "the batch is posted";
    const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(Ledger(), batch);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].credits, entries[0].debits);
    EXPECT_EQ(entries[0].accounts, accounts);
    std::vector<std::string> found;
    for (const artest::Row& x : artest::rows(OpenThrough(3202, JC_OPEN_MASTER_FILE, short{0}), 5))
      if (x.text("XBATCH") == batch)
        found.push_back(x.text("XDOC") + " " + x.text("XJOB") + " " + Cents(x.number("XAMT")) + " " +
                        Cents(x.number("XRET")));
    EXPECT_EQ(found, job_cost);
  }
};

}  // namespace retaintest
