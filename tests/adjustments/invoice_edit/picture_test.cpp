// The invoice-edit window as the Qt front end draws it, offscreen: invoice 1001, to which a
// payment was applied, opened restricted (its amounts output only) above its distributions. The
// picture stays in the build tree (screenshots/invoice_edit.png).
#include <functional>
#include <vector>

#include "adjustments/invoice_adjust_window.h"
#include "adjustments/adjust_main_window.h"
#include "adjustments/invoice_edit_window.h"
#include "platform/ui/message_box.h"
#include "tests/adjustments/invoice_adjust/adjust_picture.h"

namespace adjusttest {
namespace {

using InvoiceEditPicture = AdjustInvoicePicture;

TEST_F(InvoiceEditPicture, ARestrictedInvoiceShowsItsAmountsAboveItsDistributions) {
  LoadInvoice("ACME", "1001");
  ShowFrontEnd();
  const std::vector<std::function<void()>> steps = {
      [&] { Act(ui::InputEvent::Kind::Command, 0, 0, 1); },
      // "Changes to this invoice are restricted ..."
      [&] { Act(ui::InputEvent::Kind::Answer, 0, 0, IDOK); },
      [&] { Act(ui::InputEvent::Kind::Button, Panel("INVEDT"), 0, ADJ_BUTTON_DISTRIBUTIONS); },
      [&] {
        ASSERT_NE(Panel("INVFGRD"), 0);
        SavePicture("invoice_edit.png");
        Act(ui::InputEvent::Kind::Close, Panel("INVEDT"), 0, 0);
      },
  };
  EXPECT_EQ(testsupport::DriveFrontEnd(
                *front_, [&] { ASSERT_TRUE(ar_open_edit_window(*session_)); }, steps),
            steps.size());
  EXPECT_EQ(Panel("INVEDT"), 0);
}

}  // namespace
}  // namespace adjusttest
