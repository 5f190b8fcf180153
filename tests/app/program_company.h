// A small company of the test's own, built from a fixture file, on which the user works through
// the program itself: each Play runs `ar --play` in a process of its own with a macro text, and
// the test then reads back what was stored, and checks the books (the ledger's part included).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "entry/activity_records.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "platform/modules/com.h"
#include "shell/app.h"
#include "suite/arcommon/fixture/fixture.h"
#include "suite/interfaces/posting.h"
#include "tests/app/module_company.h"
#include "tests/suite/arcommon/records.h"
#include "tests/support/program.h"

namespace apptest {

// Adjust Receivables' Finish played by the user: the journal printed, the batch posted.
inline constexpr const char* kAdjustFinishAndPost =
    "button 3\n"
    "expect window PRINT/HUB\n"
    "button Print\n"
    "answer Yes\n"
    "answer OK\n"
    "expect closed ADJUST/MAIN\n";

// The violations of the books (suite/arcommon/books.h) of these files (tests/app/program_books.cpp).
std::vector<std::string> BooksViolations(short activity, short transaction, short ledger);

class ProgramCompany : public ModuleCompany<CARApp> {
 protected:
  // The fixture file the company is built from; today is the date the program runs on.
  ProgramCompany(std::filesystem::path fixture, std::string today)
      : company_fixture_(std::move(fixture)), today_(std::move(today)) {}

  void SetUp() override {
    ASSERT_EQ(ar_build_company(folder_, company_fixture_), "");
    xio_close_all();
    db::Company::close();
    ModuleCompany<CARApp>::SetUp();
    // The small companies keep no contracts.
    SwitchInterface("CN", false);
  }

  // Plays the user's input through the program, which ends with the status given (5: a task the
  // user left ended as failed); the files this process opened are closed first and reopened by
  // the reads after it.
  void Play(const std::string& macro, int status = 0) {
    xio_close_all();
    activity_ = transaction_ = ledger_ = 0;
    const std::filesystem::path file = folder_.string() + ".mac";
    std::ofstream(file) << macro;
    log_.clear();
    ASSERT_EQ(testsupport::PlayProgram(folder_, file, today_, &log_), status) << log_;
    // Every line of the input passed: a task the user left is what failed.
    ASSERT_EQ(log_.find(file.filename().string() + ":"), std::string::npos) << log_;
    std::filesystem::remove(file);
    StartModules();
  }

  // What the program said on its standard error in the latest Play.
  const std::string& Log() const { return log_; }

  // Loads the sibling modules in this process, without windows, to read their files.
  void StartModules() {
    if (started_) return;
    set_command_line("--macro", folder_.string() + ".mac");
    CoInitialize(nullptr);
    started_ = true;
    ASSERT_TRUE(app_.StartModules());
  }

  short Activity() {
    if (!activity_) activity_ = open(AR_OPEN_ACTIVITY_FILE);
    return activity_;
  }
  short Transactions() {
    if (!transaction_) transaction_ = ModuleCompany::open(AR_OPEN_TRANSACTION_FILE);
    return transaction_;
  }
  short Ledger() {
    if (!ledger_) {
      StartModules();
      arFileOpenRequest request{};
      request.command_id = 3100;
      ledger_ = ar_opened_file(GL_OPEN_MASTER_FILE(&request, 0, 0), request);
    }
    return ledger_;
  }

  std::vector<artest::Row> Rows(short record_type) { return artest::rows(Activity(), record_type); }
  // The item of an invoice.
  artest::Row Item(const std::string& invoice) {
    for (const artest::Row& row : Rows(AR_STATUS_RECORD))
      if (row.text("SINV") == invoice) return row;
    ADD_FAILURE() << "no item of invoice " << invoice;
    return {};
  }

  // The books hold: every item adds up to its records, every posted batch is in the ledger once
  // and in balance, and the receivable accounts hold what the posted open items owe.
  void ExpectBooksHold() {
    EXPECT_EQ(BooksViolations(Activity(), Transactions(), Ledger()), std::vector<std::string>{});
  }

 private:
  std::filesystem::path company_fixture_;
  std::string today_;
  short activity_ = 0, transaction_ = 0, ledger_ = 0;
  std::string log_;
};

}  // namespace apptest
