// The invoice-adjustment window as the Qt front end draws it, offscreen: a credit of invoice 1001
// typed in the panel, its distributions open in the grid below. The picture stays in the build
// tree (screenshots/invoice_adjust.png).
#include <functional>
#include <vector>

#include "tests/adjustments/invoice_adjust/adjust_picture.h"

namespace adjusttest {
namespace {

using InvoiceAdjustPicture = AdjustInvoicePicture;

TEST_F(InvoiceAdjustPicture, ThePanelShowsTheBalancesAboveTheDistributionsOfTheAdjustment) {
  LoadInvoice("ACME", "1001");
  ShowFrontEnd();
  const std::vector<std::function<void()>> steps = {
      [&] { Act(ui::InputEvent::Kind::Command, 0, 0, 1); },
      [&] { Act(ui::InputEvent::Kind::Button, Panel("INVADJ"), 0, ADJ_BUTTON_DISTRIBUTIONS); },
      [&] {
        ASSERT_NE(Panel("INVSGRD"), 0);
        SavePicture("invoice_adjust.png");
        Act(ui::InputEvent::Kind::Close, Panel("INVADJ"), 0, 0);
      },
  };
  EXPECT_EQ(testsupport::DriveFrontEnd(
                *front_, [&] { OpenWindow(); }, steps),
            steps.size());
  EXPECT_EQ(Panel("INVADJ"), 0);
}

}  // namespace
}  // namespace adjusttest
