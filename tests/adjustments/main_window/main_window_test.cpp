// The main window of Adjust Receivables: what each list mode shows of a customer's items and
// activity, the row texts and marks, the buttons a row allows, the checks before an action and
// the loading of a row under its locks.
#include <gmock/gmock.h>

#include <iostream>

#include "tests/adjustments/main_window/adjust_window_company.h"

namespace adjusttest {
namespace {

class MainWindow : public AdjustWindowCompany {};

TEST_F(MainWindow, Probe) {
  Enter("expect window ADJUST/MAIN\ntype 8 \"03/20/2024\"\ntype 1 \"ACME\"\nkey Tab\n");
  arAdjustMainWindow& w = Window();
  for (short mode = 1; mode <= 4; ++mode) {
    w.ChangeMode(mode);
    std::cerr << "mode " << mode << " rows " << w.RowCount() << "\n";
    for (short i = 1; i <= w.RowCount(); ++i) std::cerr << "[" << w.LineText(i) << "]\n";
  }
}

}  // namespace
}  // namespace adjusttest
namespace adjusttest {
TEST_F(AdjustWindowCompany, Steps) {
  PlayWhile("", [&] {
  auto* s = new arAdjustSession(Adjust(), 0);
  std::cerr << s->OpenMasterFile() << s->CheckRetainageConverted() << s->OpenActivityFile() << s->OpenHistoryFile()
            << s->OpenStandardFile() << s->OpenViewFile() << s->OpenTransactionFile() << s->CheckBillingInterface()
            << s->OpenContractInterface() << s->OpenJobFiles() << s->OpenGLFiles() << s->OpenTaxFiles()
            << s->CheckCashManagement() << s->LoadEntryViews() << s->OpenPrintFiles() << "\n";
  std::cerr << s->ValidateJournalDesign(s->InitDesign(s->JournalDesignName(), 2), true) << s->ValidateMemoDesign(s->InitDesign(s->MemoDesignName(), 1), true) << "\n";
  s->Free();
  });
}
}
