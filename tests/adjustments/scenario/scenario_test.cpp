// Adjust Receivables on the sample company as far as the session goes without its windows: a copy
// of the sample whose retainage conversion ran (RRTCRT 1) and whose batches SAMPLE2 and DEP0311
// are posted; a new batch dated 31 March 2026 credits ACME's invoice 1001 by 500.00 on its labour
// line (type 1, with a memo) and debits it 75.00 on its material line (type 2), as the
// invoice-adjustment window stores them; Finish, Yes. Then the open item, the memo and journal and
// the ledger are read back, and the batch is not there to post again.
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/base/paths.h"
#include "tests/adjustments/session/adjust_company.h"

namespace adjusttest {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class AdjustScenario : public AdjustCompany {
 protected:
  // The sample from resources of the test's own: the program's, with the sample's fixture
  // converted and two more batches posted.
  void SetUp() override {
    const fs::path program = x_resource_dir();
    resources_ = folder_.string() + "_resources";
    fs::create_directories(resources_ / "fixtures");
    for (const auto& entry : fs::directory_iterator(program))
      if (entry.path().filename() != "fixtures") fs::create_symlink(entry.path(), resources_ / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(program / "fixtures"))
      if (entry.path().filename() != "sample.json")
        fs::create_symlink(entry.path(), resources_ / "fixtures" / entry.path().filename());
    nlohmann::json sample = nlohmann::json::parse(std::ifstream(program / "fixtures" / "sample.json"));
    sample["master_flags"]["RRTCRT"] = 1;
    sample["post"].push_back("SAMPLE2");
    sample["post"].push_back("DEP0311");
    std::ofstream(resources_ / "fixtures" / "sample.json") << sample.dump(1);
    setenv("AR_RESOURCE_DIR", resources_.c_str(), 1);
    ASSERT_EQ(ar_open_sample_company(folder_), "");
    xio_close_all();
    db::Company::close();
    apptest::ModuleCompany<apptest::ModuleApp>::SetUp();
    set_command_line();
    xd_fix_date(D(2026, 3, 31));
  }

  // Stores an adjustment of an invoice of the sample as the invoice-adjustment window does: the
  // invoice's lines as loaded at the session date, each given the amount for its distribution
  // sequence and left out without one; a credit (type 1) exchanges the line's accounts.
  void AdjustInvoice(arAdjustSession& session, const char* customer, const char* invoice, short type,
              const std::map<short, double>& amounts, const char* id, bool memo) {
    LoadActivity(session, customer, invoice);
    session.LoadDistributions(true);
    arActivityInfo& context = *session.Context();
    arActivityNode* node = ar_new_activity_node();
    *node = *context.current;
    node->lines = node->second_lines = nullptr;
    node->previous = node->next = nullptr;
    node->attachments = nullptr;
    node->ASEQ = 0;
    node->ATYPE = AR_ACTIVITY_ADJUSTMENT;
    node->ASTAT = AR_ACTIVITY_UNPOSTED;
    node->AADJTA = 2;
    node->AADJTYN = type;
    put_text(node->AADJ, id);
    node->AACTDAT = node->AADJDAT = session.SessionDate();
    node->AAMT = node->ARETHLD = node->ARETBLD = node->APPAMT = 0;
    node->state = AR_NODE_ADDED;
    for (arTransactionNode* from = ar_first_line(context.current->lines); from; from = from->next) {
      const auto amount = amounts.find(from->RDSEQ);
      if (amount == amounts.end()) continue;
      arTransactionNode* line = ar_new_transaction_node();
      *line = *from;
      line->next = line->previous = nullptr;
      line->attachments = nullptr;
      line->TYPE = AR_TRAN_ADJUSTMENT;
      line->TADJTYN = type;
      put_text(line->adjustment_id, id);
      line->TAMT = amount->second;
      line->retainage = line->outstanding = line->outstanding_retainage = 0;
      line->TGLJRN = session.AdjustmentJournal();
      if (type == 1) std::swap(line->TDA, line->TCA);
      line->state = AR_LINE_ADDED;
      node->AAMT += amount->second;
      ar_link_line(&node->lines, line);
    }
    session.FreeActivityLists();
    ar_link_activity(&context.current, node);
    ASSERT_EQ(session.UpdateActivity(memo), 0) << id;
    session.FreeActivityLists();
  }

  Row Item(const char* customer, const char* invoice) {
    for (const Row& row : artest::rows(ActivityFile(), 1))
      if (row.text("SCUST") == customer && row.text("SINV") == invoice) return row;
    ADD_FAILURE() << "no item " << invoice;
    return {};
  }
};

TEST_F(AdjustScenario, ACreditAndADebitOfAnInvoiceArePostedWithTheirMemoJournalAndLedgerEntries) {
  LoadModules();
  const double balance_before = Item("ACME", "1001").number("SBALAMT");
  arAdjustSession* session = OpenSession();
  session->SetSessionDate(D(2026, 3, 31));
  AdjustInvoice(*session, "ACME", "1001", 1, {{1, 50000}}, "CR500", true);
  AdjustInvoice(*session, "ACME", "1001", 2, {{2, 7500}}, "DB75", false);
  PlayWhile("button Print\nanswer Yes\nanswer OK\n", [&] { session->RunJournalHub(); });
  EXPECT_FALSE(Adjust().IsActive());

  const Row item = Item("ACME", "1001");
  EXPECT_EQ(item.number("SADJAMT"), -42500);
  EXPECT_EQ(item.number("SBALAMT"), balance_before - 42500);

  ASSERT_THAT(Reports(), SizeIs(1));
  const std::string report = Report(Reports()[0]);
  const size_t journal = report.find("Batch " + batch_);
  ASSERT_NE(journal, std::string::npos) << report;
  EXPECT_LT(report.find("CR500"), journal) << "the memo of the credit comes first";
  EXPECT_EQ(report.find("DB75"), report.find("DB75", journal)) << "the debit has no memo";
  EXPECT_THAT(report.substr(journal), HasSubstr("RECAP OF BATCH " + batch_));

  const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(LedgerFile(), batch_);
  ASSERT_THAT(entries, SizeIs(1));
  EXPECT_EQ(entries[0].debits, entries[0].credits);
  EXPECT_EQ(entries[0].debits, 57500);
  EXPECT_EQ(entries[0].accounts.at("120000"), -50000 + 7500);

  EXPECT_THAT(BatchRecords(batch_), IsEmpty()) << "nothing of the batch is left to post";
}

}  // namespace
}  // namespace adjusttest
