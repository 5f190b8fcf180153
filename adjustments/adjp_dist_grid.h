// The distribution grid of the payment-edit window: a distribution grid over the lines of a
// stored payment. No line is added; lines are changed or deleted, each change marked for the AR
// common library (line state 3, or 4 for a line whose credit accounts changed on a payment on
// account). The grid keeps no amount still to distribute (distGrid's WriteRow and DeleteRow as
// they are): the window checks the lines against the payment amount when it finishes.
#pragma once

#include "entry/dist_grid.h"

// The line state an edited line of a stored payment takes: on a payment on account a line whose
// accrual and cash credit accounts are those it was loaded with (compared without regard to case)
// becomes an amount-only change (3) unless it was added (2) or already changed whole (4); it keeps
// its state otherwise, and a line whose accounts changed becomes 4 when it is stored. Other payment
// types: an unchanged line (0) becomes 3.
short ar_edited_payment_line_state(const arTransactionNode& edited, const arTransactionNode& loaded,
                                   short payment_type);

class ADJPdistGrid : public distGrid {
 public:
  ADJPdistGrid(short application_id, short screen, short button_window, const char* library, const char* header_panel,
               const char* grid_panel, short grid_option, arActivityInfo* entry, arGlUpdateContext* gl,
               arJcUpdateContext* jc, ContractInterface* contracts, JcInterface* jc_interface, void* edit_list,
               void* distribution_edit_list);

  short ValidateRow() override;
  void DrawExtraButtons() override;
  // Row notes are not offered.
  short OnCommand(short id, short* exit_status) override;
  void SetupColumns(VIEW_RECORD& view) override;
  void ResetLines() override;
  // Tax lines are not rebuilt here: a stored payment keeps the ones it has.
  void BuildTaxDistributions() override {}
};
