// The distribution balance of an entry: four running differences between what the current
// activity of an entry context says (amount, retainage held, retainage billed, prepayment) and
// what its distribution lines account for. The distribution grids apply lines as they are
// written and take them out as they are deleted; when a row is saved, an entry out of balance
// shows the out-of-balance panel ("CB"/"MESSAGE"), where the user goes back to the distributions
// or takes the distributed amounts as the activity's.
#pragma once

struct arActivityInfo;
struct arTransactionNode;

// Difference flags: the totals that are not 0.
inline constexpr short AR_OFF_AMOUNT = 2;
inline constexpr short AR_OFF_RETAINAGE_HELD = 4;
inline constexpr short AR_OFF_RETAINAGE_BILLED = 8;
inline constexpr short AR_OFF_PREPAYMENT = 16;

// Answers of ShowMessage.
inline constexpr short AR_BALANCE_ACCEPTED = 0;        // choice 3: the distributed amounts taken
inline constexpr short AR_BALANCE_ACCEPTED_OTHER = 1;  // another accepting choice: taken as well
inline constexpr short AR_BALANCE_BACK = 2;            // escape or choice 1: nothing changed

class arDistributionBalance {
 public:
  // The context is not owned; its current activity node is the one checked.
  explicit arDistributionBalance(arActivityInfo* context);
  void SetContext(arActivityInfo* context);

  // The totals := the current node's AAMT, ARETHLD, ARETBLD, APPAMT.
  void LoadTotals();
  // Accounts for one line (add 1) or takes it back out (add 0): taking a line out undoes
  // exactly what adding it did.
  void ApplyLine(arTransactionNode* line, short add);
  // LoadTotals, then every line of the node's list from the first.
  void Recalculate();
  // AR_OFF_* of the totals that are not 0; 0 in balance.
  short DifferenceFlags() const;
  // The out-of-balance panel for the flags (0 answers at once); answers AR_BALANCE_*.
  short ShowMessage(short flags);
  // The node's four amounts := what the lines account for; the totals := 0.
  void AcceptDistributedAmounts();
  // Recalculate, then ShowMessage with the difference flags.
  short Check();

  double Total(int n) const { return totals_[n - 1]; }

 private:
  arActivityInfo* context_;
  // 1 amount, 2 retainage held, 3 retainage billed, 4 prepayment: the activity's value less
  // what the lines account for.
  double totals_[4] = {0, 0, 0, 0};
};
