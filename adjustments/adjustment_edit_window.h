// Edit adjustment, the panel "ADJUST"/"ADJEDT": the reference, description and four amounts of
// the adjustment the main window loaded (the session context's current activity) and the amounts
// of its lines in an ADJIdistGrid (mode 3). Finish stores what changed through the AR common
// library: only the reference or description (node state 6), only amounts (3), or both (4).
// Its steps are the edit windows' (edit_window.h); it has no notes of its own.
#pragma once

#include <memory>

#include "adjustments/edit_window.h"

class ADJIdistGrid;
class arAdjustSession;

class arAdjustmentEditWindow : public arEditWindow {
 public:
  enum : short {
    kKind = 2, kType = 3, kId = 4, kDate = 5, kContract = 6, kContractItem = 7, kJob = 8, kExtra = 9,
    kReference = 10, kDescription = 11, kAmount = 12, kRetainageHeld = 13, kRetainageBilled = 14, kPrepayment = 15,
  };

  explicit arAdjustmentEditWindow(arAdjustSession& session);
  ~arAdjustmentEditWindow() override;

  ADJIdistGrid* Grid() const { return grid_.get(); }

  // The changes of the panel and the grid into the activity and its lines; the node state tells
  // what changed.
  void TakePanelChanges();
  // Stores the changes; true when the window may close (stored, or nothing changed).
  bool Finish() override;

 private:
  c3Grid* LinesGrid() const override;
  void DropGrid() override;
  void Init() override;
  void OpenDistributions(bool entered) override;
  void SetBalanceContext();
  bool CheckFieldLeft(short field, short next_field, short type) override;
  // Every changed line's accounts at its accounting date; false at the first refused.
  bool ChangedAccountsValid();

  std::unique_ptr<ADJIdistGrid> grid_;
};
