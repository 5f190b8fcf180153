// Edit adjustment, the panel "ADJUST"/"ADJEDT": the reference, description and four amounts of
// the adjustment the main window loaded (the session context's current activity) and the amounts
// of its lines in an ADJIdistGrid (mode 3). Finish stores what changed through the AR common
// library: only the reference or description (node state 6), only amounts (3), or both (4).
//
// States of the window (checked in debug builds):
//   Editing   the fields and the grid are open
//   Closed    finished, nothing to store, or cancelled: the object is deleted with its panel
// Editing -> Closed   Cancel, or a Finish that stored or found nothing changed
#pragma once

#include <memory>

#include "adjustments/grid_focus.h"

class ADJIdistGrid;
class arAdjustSession;

class arAdjustmentEditWindow {
 public:
  enum : short {
    kKind = 2, kType = 3, kId = 4, kDate = 5, kContract = 6, kContractItem = 7, kJob = 8, kExtra = 9,
    kReference = 10, kDescription = 11, kAmount = 12, kRetainageHeld = 13, kRetainageBilled = 14, kPrepayment = 15,
  };
  enum class State { Editing, Closed };

  explicit arAdjustmentEditWindow(arAdjustSession& session);
  ~arAdjustmentEditWindow();
  arAdjustmentEditWindow(const arAdjustmentEditWindow&) = delete;
  arAdjustmentEditWindow& operator=(const arAdjustmentEditWindow&) = delete;

  // Displays the panel; the object then belongs to the panel, which deletes it when destroyed.
  // False when the panel could not be displayed: the caller still owns the object.
  bool Open();
  short Panel() const { return panel_; }
  void SetPanel(short window) { panel_ = window; }
  ADJIdistGrid* Grid() const { return grid_.get(); }
  short OnMessage(short message, short field, short type, short id, long a5, long a6);

  // The changes of the panel and the grid into the activity and its lines; the node state tells
  // what changed.
  void TakePanelChanges();
  // Stores the changes; true when the window may close (stored, or nothing changed).
  bool Finish();

 private:
  void Init();
  void OpenDistributions(bool entered);
  void SetBalanceContext();
  bool ValidateField(short field, short next_field);
  // Every changed line's accounts at its accounting date; false at the first refused.
  bool ChangedAccountsValid();
  void Close();

  arAdjustSession& session_;
  std::unique_ptr<ADJIdistGrid> grid_;
  short panel_ = 0;
  double opening_prepayment_ = 0;
  arGridFocus focus_;
  State state_ = State::Editing;
};

// The procedure of the panel "ADJUST"/"ADJEDT"; its data is the window object.
short ar_adjedt_proc(short window, short message, short field, short type, short id, long a5, long a6);
