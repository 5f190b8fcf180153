// The small company (tests/support/small_company.json) with an invoice view "Standard", the
// sibling modules loaded as the application loads them, and the Enter Invoices task of that view
// (3102). Sessions are made on the task; their invoices are stored straight through the AR common
// library, as the invoice grid stores a row. The unposted batch INV2 of the fixture (invoice
// 1003) stays beside the batch of the session. Today is 15 March 2024.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/activity.h"
#include "app/task.h"
#include "entry/views.h"
#include "invoices/invoice_session.h"
#include "platform/base/memory.h"
#include "platform/base/paths.h"
#include "platform/batch/batch.h"
#include "platform/db/company.h"
#include "platform/modules/modules.h"
#include "platform/modules/server.h"
#include "platform/print/printer.h"
#include "suite/interfaces/contracts.h"
#include "suite/interfaces/posting.h"
#include "tests/app/module_company.h"
#include "tests/suite/arcommon/records.h"
#include "tests/support/read_file.h"
#include "tests/support/text.h"
#include "platform/ui/model.h"

namespace sessiontest {

namespace fs = std::filesystem;
using artest::Row;
using testsupport::D;
using testsupport::put_text;

inline constexpr unsigned short kTask = 3102;
inline const arTaskInfo kInvoiceViews{AR_ID_FIRST_INVOICE_VIEW, 10003, 10103, QV_FLAG_VARIABLE_ID | QV_FLAG_BACKGROUND,
                                      3101};

// A line of an invoice: amount type, amount and retainage in cents, job.
struct Line {
  short type;
  double amount;
  double retainage = 0;
  const char* job = "";
};

template <class App = apptest::ModuleApp>
class SessionCompany : public apptest::ModuleCompany<App> {
 protected:
  using Base = apptest::ModuleCompany<App>;

  void SetUp() override {
    ASSERT_EQ(ar_build_company(this->folder_, Fixture()), "");
    xio_close_all();
    db::Company::close();
    Base::SetUp();
    this->set_command_line();
    this->add_views(AR_INVOICE_VIEW, {{"Standard"}});
    // The small company keeps no contracts.
    testsupport::CompanyTest::SwitchInterface("CN", false);
  }

  void TearDown() override {
    // What the run logged tells why a test failed.
    if (this->HasFailure())
      for (const std::string& line : this->log_lines()) std::cerr << line << "\n";
    // As the application ends: the windows close first, ending the runs still open, while their
    // tasks are there.
    ui::Reset();
    qvDeleteAllCommands();
    xio_close_all();
    ReleaseModules();
    unsetenv("AR_RESOURCE_DIR");
    if (!resources_.empty()) fs::remove_all(resources_);
    xh_set_windows(true);
    Base::TearDown();
  }

  // The company the test builds.
  virtual const char* Fixture() const { return SMALL_COMPANY; }

  // Loads the modules in the application's order; with a recording general ledger in place of
  // the real one when asked.
  void LoadModules(bool recording_ledger = false) {
    const char* version = "9.2.18.0";
    ASSERT_EQ(ar_load_ar_common_module("", "", "9.8.45"), 1);
    ASSERT_EQ(ar_load_cm_module("AR", "CM", version), 1);
    ASSERT_EQ(ar_load_tx_module("AR", "TX", version), 1);
    ASSERT_EQ(ar_load_jc_module("AR", "JC", version), 1);
    ASSERT_EQ(InitializeServer(CLSID_ContractsServer, "CN", 1, "AR", "CN", version), 1);
    contracts_started_ = true;
    if (recording_ledger) setenv("AR_MODULE_DIR", SESSION_MODULE_DIR, 1);
    ASSERT_EQ(ar_load_gl_module("AR", "GL", version), 1);
    unsetenv("AR_MODULE_DIR");
    if (recording_ledger) {
      ledger_calls_ = reinterpret_cast<const std::vector<std::string>* (*)()>(zd_function_address("GL", "RGL_CALLS"))();
      reset_ledger_ = reinterpret_cast<void (*)(short, short)>(zd_function_address("GL", "RGL_RESET"));
      reset_ledger_(1, 0);
    }
  }

  void ReleaseModules() {
    ar_release_gl_module();
    if (contracts_started_) TerminateServer(CLSID_ContractsServer);
    contracts_started_ = false;
    ar_release_jc_module();
    ar_release_tx_module();
    ar_release_cm_module();
    ar_release_ar_common_module();
  }

  EnterInvoicesTask& Task() {
    if (!qvFindCommand(kTask)) new EnterInvoicesTask(kInvoiceViews, kTask, "Standard", 0);
    return *dynamic_cast<EnterInvoicesTask*>(qvFindCommand(kTask));
  }

  // A session of the task whose set-up ran and whose new batch is selected, without its window.
  // With other open batches of invoice entry the user chooses a new one in the batch window.
  arInvoiceEntrySession* OpenSession(bool other_open_batches = false) {
    auto* session = new arInvoiceEntrySession(Task(), 0);
    EXPECT_EQ(session->SetUp(), 1);
    short chosen = 0;
    if (other_open_batches) PlayWhile("button New\n", [&] { chosen = session->ChooseBatch(); });
    else chosen = session->ChooseBatch();
    EXPECT_EQ(chosen, ZZ_SELECT_CHOSEN);
    batch_ = session->Context()->batch->BatchID();
    return session;
  }

  // Stores an invoice into the session's batch as the invoice grid stores a new row.
  void Store(arInvoiceEntrySession* session, const char* customer, const char* number, std::vector<Line> lines) {
    arActivityInfo* context = session->Context();
    arActivityNode* node = ar_new_activity_node();
    put_text(node->ACUST, customer);
    node->ASTYPE = AR_STATUS_INVOICE;
    node->ADATE = node->AINVDAT = node->AACTDAT = D(2024, 3, 14);
    node->ADUEDAT = D(2024, 4, 13);
    node->ATYPE = AR_ACTIVITY_INVOICE;
    node->ASTAT = AR_ACTIVITY_UNPOSTED;
    put_text(node->AINV, number);
    put_text(node->ADESC, std::string("Invoice ") + number);
    for (const Line& l : lines) {
      arTransactionNode* line = ar_new_transaction_node();
      std::memcpy(line->TCUST, node->ACUST, sizeof line->TCUST);
      line->TYPE = AR_TRAN_INVOICE;
      line->TATYPE = l.type;
      std::memcpy(line->TINV, node->AINV, sizeof line->TINV);
      line->TREFDAT = line->TADATE = node->ADATE;
      line->TAMT = l.amount;
      line->retainage = l.retainage;
      put_text(line->TJOB, l.job);
      put_text(line->TDA, "1200-00");
      put_text(line->TCA, "4000-00");
      if (l.retainage != 0) put_text(line->RRETA, "1250-00");
      line->TGLJRN = session->InvoicesJournal();
      line->state = AR_LINE_ADDED;
      node->AAMT += l.amount;
      node->ARETHLD += l.retainage;
      ar_link_line(&node->lines, line);
    }
    ar_link_activity(&context->current, node);
    if (context->next_entry_line < 1) context->next_entry_line = 1;
    ASSERT_EQ(ar_store_entry(context, true, nullptr), 0);
  }

  // Three invoices: one with retainage and a job line, one of two lines, one on the job.
  void StoreThreeInvoices(arInvoiceEntrySession* session) {
    Store(session, "ACME", "2001", {{1, 120000, 12000, "J100"}, {1, 30000}});
    Store(session, "BRIGHT", "2002", {{1, 45050}, {2, 10025}});
    Store(session, "ACME", "2003", {{1, 80000, 0, "J100"}});
  }

  // Runs body while the user's input of the script plays (a foreground run).
  void PlayWhile(std::string_view script, const std::function<void()>& body) {
    this->Play("command 1\n" + std::string(script), body);
  }

  // The batch's record in the transaction file; empty when there is none (posted).
  std::vector<Row> BatchRecords(const std::string& batch) {
    std::vector<Row> found;
    for (const Row& row : artest::rows(TransactionFile(), 2, 1))
      if (row.text("BATCH") == batch) found.push_back(row);
    return found;
  }
  std::vector<Row> Activities(const std::string& invoice_prefix) {
    std::vector<Row> found;
    for (const Row& row : artest::rows(ActivityFile(), 2))
      if (row.text("AINV").rfind(invoice_prefix, 0) == 0) found.push_back(row);
    return found;
  }

  short Open(short (*opener)(arFileOpenRequest*, short, short), short kind = 0) {
    arFileOpenRequest request{};
    request.command_id = kTask;
    request.kind = kind;
    return ar_opened_file(opener(&request, 0, 0), request);
  }
  short TransactionFile() {
    if (!transaction_file_) transaction_file_ = Open(AR_OPEN_TRANSACTION_FILE, 2);
    return transaction_file_;
  }
  short ActivityFile() {
    if (!activity_file_) activity_file_ = Open(AR_OPEN_ACTIVITY_FILE, 1);
    return activity_file_;
  }
  short LedgerFile() { return Open(GL_OPEN_MASTER_FILE); }
  short JobCostFile() {
    arFileOpenRequest request{};
    return ar_opened_file(JC_OPEN_MASTER_FILE(&request, 0), request);
  }

  // The reports written into the company's report folder, by name.
  std::vector<std::string> Reports() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(xp_report_folder(), error))
      if (entry.path().extension() == ".txt") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Report(const std::string& name) { return testsupport::ReadFile(xp_report_folder() / name); }

  // A resources folder of the test's own whose designs folder holds the program's journal and
  // the designs given (name, document); the rest is the program's.
  void UseDesigns(const std::vector<std::pair<std::string, std::string>>& designs) {
    const fs::path program = x_resource_dir();
    resources_ = this->folder_.string() + "_resources";
    fs::create_directories(resources_ / "designs");
    for (const auto& entry : fs::directory_iterator(program))
      if (entry.path().filename() != "designs") fs::create_symlink(entry.path(), resources_ / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(program / "designs"))
      fs::create_symlink(entry.path(), resources_ / "designs" / entry.path().filename());
    for (const auto& [name, document] : designs) std::ofstream(resources_ / "designs" / name) << document;
    setenv("AR_RESOURCE_DIR", resources_.c_str(), 1);
  }

  // The columns of the view "Standard", in order.
  void SetViewColumns(const std::vector<std::string>& columns, short record_type = AR_INVOICE_VIEW) {
    const short view_file = Open(AR_OPEN_VIEW_FILE);
    const short name_field = xio_num(view_file, 2, record_type, record_type == AR_PAYMENT_VIEW ? "PVIEW" : "MVIEW");
    std::string name;
    short read = xio_rd_first(view_file, record_type, 0, 1);
    for (; read == XIO_OK && xio_get_text(view_file, record_type, name_field, &name) == XIO_OK && name != "Standard";
         read = xio_rd_next(view_file, record_type, 0, 1))
      xio_unlock_record(view_file, record_type);
    ASSERT_EQ(read, XIO_OK) << "the view Standard";
    const std::string prefix = record_type == AR_PAYMENT_VIEW ? "PVCOL" : "MVCOL";
    for (size_t i = 0; i < columns.size(); ++i) {
      const std::string column = prefix + std::to_string(i + 1);
      ASSERT_EQ(xio_put_text(view_file, record_type, xio_num(view_file, 2, record_type, column), columns[i]), XIO_OK);
    }
    ASSERT_EQ(xio_rep_record(view_file, record_type), XIO_OK);
    xio_cls_file(view_file);
  }

  // Writes settings fields of header 2 of the master file (numbers or texts).
  void PutSettings(const std::vector<std::pair<const char*, std::string>>& texts,
                   const std::vector<std::pair<const char*, short>>& numbers) {
    const short master = Open(AR_OPEN_MASTER_FILE);
    ASSERT_GT(master, 0);
    ASSERT_EQ(xio_rd_header(master, 2, 1), XIO_OK);
    for (const auto& [name, text] : texts)
      ASSERT_EQ(xio_put_text(master, 0, xio_num(master, 1, 2, name), text), XIO_OK) << name;
    x_value_def value{};
    for (const auto& [name, number] : numbers) {
      value.number = number;
      ASSERT_EQ(xio_put_field(master, 0, xio_num(master, 1, 2, name), &value), XIO_OK) << name;
    }
    ASSERT_EQ(xio_wr_header(master, 2), XIO_OK);
    xio_cls_file(master);
  }

  std::string batch_;
  short transaction_file_ = 0, activity_file_ = 0;
  bool contracts_started_ = false;
  fs::path resources_;
  const std::vector<std::string>* ledger_calls_ = nullptr;
  void (*reset_ledger_)(short init, short post) = nullptr;
};

}  // namespace sessiontest
