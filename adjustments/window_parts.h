// What the Adjust Receivables windows that edit or adjust one activity do alike: the activity's
// lines and item key, the distribution grid and the balance defaults it is checked against, the
// four amount fields, the buttons, the attachments icon and the checks of a field event.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "entry/activity_records.h"
#include "platform/ui/window.h"
#include "suite/interfaces/wire.h"

class ADJIdistGrid;
class JcInterface;
class arAdjustSession;

// The Distributions button of the windows with a distribution grid.
inline constexpr short ADJ_BUTTON_DISTRIBUTIONS = 21;

// The main window's message: an adjustment was stored, the list is to be read again.
inline constexpr short AR_MSG_ADJUSTMENT_STORED = 1001;

// Amount, retainage held, retainage billed and prepayment: what an adjustment takes, what is
// open on the invoice, or what a window's four amount fields hold.
struct arAdjustAmounts {
  double amount = 0;
  double retainage_held = 0;
  double retainage_billed = 0;
  double prepayment = 0;
};

// The lines of the list that `any` belongs to, first to last (none for a null list).
std::vector<arTransactionNode*> ar_lines_of(arTransactionNode* any);
inline std::vector<arTransactionNode*> ar_lines_of(const arActivityNode& node) { return ar_lines_of(node.lines); }

// The key of the open item an activity belongs to.
arStatusKey ar_item_key(const arActivityNode& activity);

// Exchanges a debit and a credit account.
void ar_swap_accounts(char (&a)[AR_ACCOUNT_LEN], char (&b)[AR_ACCOUNT_LEN]);

// The invoice distribution grid of a window in mode `mode` (ADJI_*), on the session's files and
// contexts, with the session's defaults and the columns of the user's invoice view.
std::unique_ptr<ADJIdistGrid> ar_make_invoice_grid(arAdjustSession& session, short panel, short mode,
                                                   JcInterface* job_cost = nullptr, bool billing_invoice = false);

// The session's invoice defaults the grid balances against, from the activity: its customer and
// codes, the session date and the customer's account prefix.
void ar_set_balance_defaults(arAdjustSession& session, const arActivityNode& activity);
// The amounts into the activity and the defaults alike.
void ar_set_balance_amounts(arAdjustSession& session, arActivityNode& activity, const arAdjustAmounts& amounts);
// The session's contract interface set to the activity's customer, contract and item.
void ar_set_contract_context(arAdjustSession& session, const arActivityNode& activity);

// The four amount fields of a panel, numbered from first_field in the order of arAdjustAmounts.
arAdjustAmounts ar_panel_amounts(short panel, short first_field);
// The activity's four amounts written back into them (the balance check changed them).
void ar_show_activity_amounts(short panel, short first_field, const arActivityNode& activity);

// Asks whether the prepayment may go from `opening` to `entered` (the session's check sees the
// difference as the activity's prepayment); the activity keeps `entered` either way.
bool ar_confirm_prepayment_change(arAdjustSession& session, arActivityNode& activity, double entered, double opening,
                                  int message_id);

// The buttons of a window on its fields: Finish, Cancel, Attach (when attach) and Distributions.
void ar_draw_window_buttons(short panel, bool attach);
// The attachments icon at row and column, drawn again in place of the one drawn last (icon).
void ar_draw_attachment_icon(short panel, short& icon, short row, short column, bool has_notes);

// A field event of a window with Finish and Distributions buttons. A key or exit event, or either
// button, first checks the field left (check(field, next field); the next field is 0 for a
// button), then a button checks every field of the panel.
enum class arFieldEvent {
  Pass,           // not the window's: answer 1
  Refused,        // a check failed, the cursor is where it failed: answer 0
  Finish,         // Finish with every field checked
  Distributions,  // Distributions with every field checked
};
arFieldEvent ar_check_field_event(short panel, short field, short type, short id, long a5,
                                  const std::function<bool(short field, short next_field)>& check);

// Displays a window's panel, the window its data; false when it could not be displayed.
bool ar_show_window(arAdjustSession& session, const char* panel, xw_window_proc proc, void* window);

// What a message asks alike of every window over one activity: to cancel (its Cancel button, or
// closing the window), to edit the activity's notes (the attachments key), or to list the
// attachments (its Attach button); Other for any other message.
enum class arWindowAsk { Other, Cancel, EditNotes, ListNotes };
arWindowAsk ar_window_ask(short message, short id);

// Tells the main window (0 when there is none) that an adjustment was stored: it reads its list
// again.
void ar_post_adjustment_stored(short main_window);
