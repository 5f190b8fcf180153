// AR Settings (1060) driven by a user's script in the running application: what the main panel
// and its sub-panels show, what OK writes to the settings header and what Cancel leaves.
#include <algorithm>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/task.h"
#include "platform/app/message_service.h"
#include "platform/control/preferences.h"
#include "platform/io/io.h"
#include "platform/ui/script.h"
#include "shell/app.h"
#include "suite/arcommon/fixture/fixture.h"
#include "suite/interfaces/prenamed.h"
#include "tests/app/module_company.h"

namespace apptest {
namespace {

class Settings : public ModuleCompany<CARApp> {
 protected:
  // Runs the script in the application; the broadcasts it made.
  std::vector<std::string> run(ui::Script& user) {
    EXPECT_EQ(start_interactive(user), TRUE);
    std::vector<std::string> broadcasts;
    struct Subscription {
      int token;
      ~Subscription() { qvMessageService::Unsubscribe(token); }
    } subscription{qvMessageService::Subscribe(qvMessageService::EVENT_CHANNEL,
                                               [&](const std::string& d) { broadcasts.push_back(d); })};
    app_.SetInput(&user);
    app_.Run();
    EXPECT_TRUE(user.Finished());
    return broadcasts;
  }

  // The settings header as stored, read without a lock.
  std::unique_ptr<arSettings> stored() {
    master_ = open(AR_OPEN_MASTER_FILE);
    auto settings = std::make_unique<arSettings>(master_);
    EXPECT_EQ(settings->AttachColumns(false), XIO_OK);
    return settings;
  }

  void TearDown() override {
    if (master_ > 0) xio_cls_file(master_);
    ModuleCompany<CARApp>::TearDown();
  }

  static short last_status() { return static_cast<qvTask*>(qvFindCommand(AR_ID_SETTINGS))->LastStatus(); }

  short master_ = 0;
};

const std::string kWriteHeader = "<MessageTypeDescriptor MessageId='FileIO.WriteHeader.ARM' />";
const std::string kPaymentViews = "<MessageTypeDescriptor MessageId='TaskInfo.Changed.AR.PVIEW' />";

// A company without receivables data: the master and view files are made, everything may be
// set; Cancel takes the new master file away again and keeps the new view file.
TEST_F(Settings, OnAnEmptyCompanyCancelRemovesTheNewMasterFileAndKeepsTheViews) {
  ui::Script user("user",
                  "command 1060\n"
                  "expect window CONTROL/MAIN\n"
                  "expect active 1\n"
                  "expect state 1 enterable\n"
                  "expect state 3 disabled\n"
                  "toggle 2\n"
                  "expect state 3 enabled\n"
                  "button 1\n"
                  "expect message \"Cancel changes?\"\n"
                  "answer Yes\n"
                  "expect window none\n");
  const auto broadcasts = run(user);
  EXPECT_FALSE(xio_file_exists("ARM", AR_CURRENT_FILE));
  EXPECT_TRUE(xio_file_exists("ARV", AR_CURRENT_FILE));
  EXPECT_EQ(std::count(broadcasts.begin(), broadcasts.end(), kPaymentViews), 1);
  EXPECT_EQ(std::count(broadcasts.begin(), broadcasts.end(), kWriteHeader), 0);
  EXPECT_EQ(last_status(), 0);
}

TEST_F(Settings, OnAnEmptyCompanyOkKeepsTheMasterFileWithItsDesignsAndFirstInvoiceNumber) {
  ui::Script user("user",
                  "command 1060\n"
                  "type 1 \"12/31/2026\"\n"
                  "button 3\n"
                  "expect window none\n");
  const auto broadcasts = run(user);
  EXPECT_EQ(std::count(broadcasts.begin(), broadcasts.end(), kWriteHeader), 1);
  const auto settings = stored();
  EXPECT_EQ(settings->SYED.Get(), D(2026, 12, 31));
  EXPECT_EQ(settings->SINVDSN.Get(), "AR Enter Invoices Journal.RPT");
  EXPECT_EQ(settings->SBILFRM.Get(), "AR Bill Retainage Invoice (to form).rpt");
  EXPECT_EQ(settings->SLSTINV.Get(), 1000);
  // Nothing stays locked.
  EXPECT_EQ(settings->AttachColumns(true), XIO_OK);
}

}  // namespace
}  // namespace apptest
