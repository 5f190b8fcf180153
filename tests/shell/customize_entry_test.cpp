// Customize Entry driven by a user's script in the running application: a saved view is a task
// and a menu item at once, and a view loaded for editing is locked only while it is edited.
#include <string>
#include <vector>

#include "app/task.h"
#include "entry/views.h"
#include "platform/framework/message_service.h"
#include "platform/io/io.h"
#include "platform/ui/menu.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "shell/app.h"
#include "tests/app/module_company.h"

namespace apptest {
namespace {

using CustomizeEntry = ModuleCompany<CARApp>;

TEST_F(CustomizeEntry, AViewSavedIsInTheMenuAtOnceAndTheSuiteIsTold) {
  make_master(0, 0, 1);
  add_views(AR_INVOICE_VIEW, {});
  // The invoice catalogue from line 2 (line 1 is the group's heading): the invoice, draw and
  // invoice date are the first three fields; the amount is required too.
  ui::Script user("user",
                  "command 7030\n"
                  "expect window VIEW/KEY\n"
                  "type 1 \"Counter\"\n"
                  "key Enter\n"
                  "expect window VIEW/INVCOLS\n"
                  "select 1 2\n"
                  "key Enter Enter Enter\n"
                  "button 3\n"
                  "expect message \"Selection of Amount is required.\"\n"
                  "answer OK\n"
                  "select 1 \"Amount\"\n"
                  "key Enter\n"
                  "expect lines 3 1\n"
                  "button 3\n"
                  "expect window VIEW/KEY\n"
                  "close\n"
                  "expect window none\n");
  ASSERT_EQ(start_interactive(user), TRUE);
  EXPECT_EQ(xw_main_menu().FindCommand(3102), nullptr);
  std::vector<std::string> broadcasts;
  const int token = qvMessageService::Subscribe(qvMessageService::EVENT_CHANNEL,
                                                [&](const std::string& d) { broadcasts.push_back(d); });
  app_.SetInput(&user);
  app_.Run();
  qvMessageService::Unsubscribe(token);
  EXPECT_TRUE(user.Finished());
  EXPECT_EQ(broadcasts, (std::vector<std::string>{"<MessageTypeDescriptor MessageId='TaskInfo.Changed.AR.PVIEW' />",
                                                  "<MessageTypeDescriptor MessageId='TaskInfo.Changed.AR.MVIEW' />"}));
  ASSERT_NE(xw_main_menu().FindCommand(3102), nullptr);
  EXPECT_EQ(xw_main_menu().FindCommand(3102)->text, "E&nter Invoices: Counter...");

  const short view_file = open(AR_OPEN_VIEW_FILE);
  INVOICE_VIEW view(view_file, 0, 0);
  ASSERT_EQ(view.Load("Counter", false), XIO_OK);
  EXPECT_EQ(view.GetColumnName(4), "TAMT");
  EXPECT_EQ(view.GetColumnName(5), "");
  xio_cls_file(view_file);
}

// The notes of a saved view: Attach opens its notes dialog from the columns window, and the key
// window's indicator shows that the view has notes.
TEST_F(CustomizeEntry, AttachKeepsNotesWithTheViewAndTheIndicatorShowsThem) {
  make_master(0, 0, 1);
  add_views(AR_INVOICE_VIEW, {{"Counter", 1}});
  // The icon the key window shows.
  auto indicator = []() -> short {
    for (short handle : ui::OpenWindows())
      if (const ui::Window* w = ui::FindWindow(handle); w && w->library == "VIEW" && w->panel == "KEY")
        return w->icons.empty() ? 0 : w->icons.back().icon;
    return 0;
  };
  std::vector<short> icons;
  ui::Script user("user",
                  "command 7030\n"
                  "expect window VIEW/KEY\n"
                  "type 1 \"Counter\"\n"
                  "key Enter\n"
                  "expect window VIEW/INVCOLS\n"
                  "expect icon\n"
                  "button 10\n"
                  "expect title \"Notes and Attachments\"\n"
                  "type 1 \"Used at the front counter.\"\n"
                  "button 3\n"
                  "expect window VIEW/INVCOLS\n"
                  "expect icon\n"
                  "button 1\n"
                  "expect window VIEW/KEY\n"
                  "close\n"
                  "expect window none\n");
  user.AddAssertion("icon", [&](const std::vector<std::string>&) {
    icons.push_back(indicator());
    return std::string();
  });
  ASSERT_EQ(start_interactive(user), TRUE);
  app_.SetInput(&user);
  app_.Run();
  EXPECT_TRUE(user.Finished());
  EXPECT_EQ(icons, (std::vector<short>{15500, 15501}));

  const short view_file = open(AR_OPEN_VIEW_FILE);
  INVOICE_VIEW view(view_file, 0, 0);
  ASSERT_EQ(view.Load("Counter", false), XIO_OK);
  EXPECT_EQ(view.HasAttachments(), 1);
  xio_cls_file(view_file);
}

// The held retainage brings the amount along into both grids; erasing the last column takes the
// held retainage only. The entry-field list keeps its order.
TEST_F(CustomizeEntry, AFieldBringsTheColumnsItNeedsAndErasingTakesTheLastOnly) {
  make_master(0, 0, 1);
  ui::Script user("user",
                  "command 7030\n"
                  "type 1 \"Counter\"\n"
                  "key Enter\n"
                  "button \"Erase last\"\n"
                  "expect message \"No items selected to erase.\" type 102\n"
                  "answer OK\n"
                  "select 1 \"Retainage Held\"\n"
                  "key Enter\n"
                  "expect lines 2 2\nexpect lines 3 2\n"
                  "expect line 2 1 \"Amount                   \"\n"
                  "expect line 3 2 \"Retainage Held           \"\n"
                  "select 1 \"Amount\"\n"
                  "expect line 1 14 \"Amount\" disabled\n"
                  "button \"Erase last\"\n"
                  "expect lines 2 1\nexpect lines 3 1\n"
                  "expect line 1 15 \"Retainage Held\" enabled\n"
                  "move 1 up\n"
                  "expect message \"Cannot change the order for Entry Field lists.\" type 102\n"
                  "answer OK\n"
                  "close\n"
                  "expect message \"Do you want to save changes to Invoice View?\"\n"
                  "answer No\n"
                  "expect window none\n");
  ASSERT_EQ(start_interactive(user), TRUE);
  app_.SetInput(&user);
  app_.Run();
  EXPECT_TRUE(user.Finished());
}

// The options of a view: its menu access key moves along its name by the arrow keys, its journal
// design must exist; what is accepted is saved with the view and shown again when it is loaded,
// and what is cancelled leaves the view as it was.
TEST_F(CustomizeEntry, TheOptionsAcceptedAreSavedWithTheViewAndCancelledOnesAreNot) {
  make_master(0, 0, 1);
  ui::Script user("user",
                  "command 7030\n"
                  "type 1 \"Counter\"\n"
                  "key Enter\n"
                  "select 1 2\n"
                  "key Enter Enter Enter\n"
                  "select 1 \"Amount\"\n"
                  "key Enter\n"
                  "button \"Options...\"\n"
                  "expect window VIEW/OPTSEXT\n"
                  "expect title \"Options\"\n"
                  "expect field 2 \"~Counter\"\n"
                  "expect active 2\n"
                  "expect button 5 disabled\n"
                  "key Left Right Right\n"
                  "expect field 2 \"Co~unter\"\n"
                  "key Home\n"
                  "expect message \"Use LEFT (<-) and RIGHT (->) arrow keys or mouse to select hot key.\" type 102\n"
                  "answer OK\n"
                  "key Tab\n"
                  "expect active 1\n"
                  "expect field 2 \"Counter\"\n"
                  "expect button 5 enabled\n"
                  "type 1 \"No Such Journal.RPT\"\n"
                  "key Tab\n"
                  "expect message \"Design not found.\" type 102\n"
                  "answer OK\n"
                  "expect active 1\n"
                  "type 1 \"../AR Enter Invoices Journal.RPT\"\n"
                  "button 3\n"
                  "expect message \"Design not found.\" type 102\n"
                  "answer OK\n"
                  "button \"List...\"\n"
                  "expect window \"Report Designs\"\n"
                  "expect line 1 1 \"AR Adjust Receivables Journal.RPT\"\n"
                  "expect line 1 2 \"AR Adjust Receivables Memo.RPT\"\n"
                  "expect line 1 3 \"AR Age Receivables Journal.RPT\"\n"
                  "expect line 1 7 \"AR Enter Invoices Journal.RPT\"\n"
                  "select 1 7\n"
                  "button OK\n"
                  "expect value 1 \"AR Enter Invoices Journal.RPT\"\n"
                  "button 3\n"
                  "expect window VIEW/INVCOLS\n"
                  "button 3\n"
                  "expect window VIEW/KEY\n"
                  // Loaded again: the options as saved. A move cancelled, or refused on closing,
                  // is taken back.
                  "type 1 \"Counter\"\n"
                  "key Enter\n"
                  "button 13\n"
                  "expect field 2 \"Co~unter\"\n"
                  "expect value 1 \"AR Enter Invoices Journal.RPT\"\n"
                  "key Right\n"
                  "expect field 2 \"Cou~nter\"\n"
                  "button Cancel\n"
                  "expect window VIEW/INVCOLS\n"
                  "button 13\n"
                  "expect field 2 \"Co~unter\"\n"
                  "key Right\n"
                  "close\n"
                  "expect message \"Do you want to save changes to Options?\" type 107\n"
                  "answer No\n"
                  "expect window VIEW/INVCOLS\n"
                  "close\n"
                  "expect window none\n");
  ASSERT_EQ(start_interactive(user), TRUE);
  app_.SetInput(&user);
  app_.Run();
  EXPECT_TRUE(user.Finished());

  const short view_file = open(AR_OPEN_VIEW_FILE);
  INVOICE_VIEW view(view_file, 0, 0);
  ASSERT_EQ(view.Load("Counter", false), XIO_OK);
  EXPECT_EQ(view.AccessKeyPosition(), 3);
  char design[256];
  view.GetDesignName(design);
  EXPECT_STREQ(design, "AR Enter Invoices Journal.RPT");
  xio_cls_file(view_file);
}

// "expect lock held" or "expect lock free": whether another open of the view file is refused
// the lock of the view "Alpha".
TEST_F(CustomizeEntry, AViewIsLockedOnlyWhileItIsEdited) {
  make_master(0, 0, 1);
  add_views(AR_INVOICE_VIEW, {{"Alpha", 1}, {"Beta", 1}});
  ui::Script user("user",
                  "command 7030\n"
                  "type 1 \"Alpha\"\n"
                  "key Enter\n"
                  "expect lock held\n"
                  "button Cancel\n"
                  "expect lock free\n"
                  "type 1 \"Alpha\"\n"
                  "key Enter\n"
                  "expect lock held\n"
                  "close\n"
                  "expect window none\n"
                  "expect lock free\n"
                  "command 7030\n"
                  "type 1 \"Alpha\"\n"
                  "key Enter\n"
                  "expect lock held\n"
                  "close VIEW/KEY\n"
                  "expect window none\n"
                  "expect lock free\n");
  short other = 0;
  user.AddAssertion("lock", [&](const std::vector<std::string>& words) -> std::string {
    if (other == 0) other = open(AR_OPEN_VIEW_FILE);
    arViewRecordCursor record(other, AR_INVOICE_VIEW);
    if (record.Bind() != XIO_OK) return "the view file has no view records";
    record.VIEW[0].Set("Alpha");
    const short status = record.Fetch(true);
    if (status == XIO_OK) xio_unlock_record(other, AR_INVOICE_VIEW);
    const bool held = status == XIO_LOCKED;
    if (held == (words.back() == "held")) return "";
    return held ? "the view is still locked" : "the view is not locked (status " + std::to_string(status) + ")";
  });
  ASSERT_EQ(start_interactive(user), TRUE);
  app_.SetInput(&user);
  app_.Run();
  EXPECT_TRUE(user.Finished());
  if (other) xio_cls_file(other);
}

}  // namespace
}  // namespace apptest
