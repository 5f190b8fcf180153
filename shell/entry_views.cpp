/*
 * Turns the views read from the view file into registered tasks and shows those tasks in the tool
 * bar's drop-downs. ar_update_view_tasks gives the views consecutive ids from the kind's first id;
 * FillDropDown later walks the same id range and reads names and access keys from the tasks, not
 * from the file. The tasks must therefore be updated before the tool bar is.
 */
#include "shell/entry_views.h"

#include <algorithm>

#include "app/messages.h"
#include "invoices/invoice_session.h"
#include "payments/payment_session.h"
#include "platform/text/terms.h"
#include "platform/ui/menu.h"
#include "shell/catalogue.h"

// Each kind carries the names of the classes that will take the place of the stand-ins.
const arEntryViewKind ar_payment_views{
    AR_PAYMENT_VIEW,
    {AR_ID_FIRST_PAYMENT_VIEW, 10001, 10101, QV_FLAG_VARIABLE_ID | QV_FLAG_BACKGROUND, 3001}, AR_ID_LAST_PAYMENT_VIEW,
    ar_construct_view_task<PaymentsTask>,
    // CPaymentMenuTask
    AR_ID_PAYMENT_MENU, "My <307I> Entry", QV_FLAG_MTI, "<307> entry",
    AR_ID_CUSTOMIZE_PAYMENT_ENTRY, "&Customize..."};

const arEntryViewKind ar_invoice_views{
    AR_INVOICE_VIEW,
    {AR_ID_FIRST_INVOICE_VIEW, 10003, 10103, QV_FLAG_VARIABLE_ID | QV_FLAG_BACKGROUND, 3101}, AR_ID_LAST_INVOICE_VIEW,
    ar_construct_view_task<EnterInvoicesTask>,
    // CInvoiceMenuTask
    AR_ID_INVOICE_MENU, "My <306I> Entry", QV_FLAG_MTI | QV_FLAG_BACKGROUND, "<306> entry",
    AR_ID_CUSTOMIZE_INVOICE_ENTRY, "&Customize"};

std::vector<arEntryView> ar_read_entry_views(short view_file, const arEntryViewKind& kind, short* status) {
  // Both ends of the range count, hence the + 1: ids 1 to 98 would give room for 98 views.
  return ar_read_entry_views(view_file, kind.record_type, kind.last_id - kind.view_task.id + 1u, status);
}

void ar_update_view_tasks(const arEntryViewKind& kind, const std::vector<arEntryView>& views) {
  // Wider than the unsigned short ids, so that counting one past last_id cannot wrap round and
  // keep the loop below from ending.
  unsigned id = kind.view_task.id;
  for (const arEntryView& view : views) {
    qvCommand* existing = qvFindCommand(static_cast<unsigned short>(id));
    if (auto* task = dynamic_cast<arTask*>(existing)) {
      task->SetView(view.name, view.access_key_position);
    } else {
      // Something other than an arTask holds the id; it has no view to set, so it makes way for a
      // new task.
      if (existing) existing->Delete();
      kind.construct_view_task(kind.view_task, static_cast<unsigned short>(id), view.name, view.access_key_position);
    }
    ++id;
  }
  for (; id <= kind.last_id; ++id) {
    qvCommand* task = qvFindCommand(static_cast<unsigned short>(id));
    // View tasks fill their ids without gaps, so the first free id ends the search. With three
    // tasks and two views, the third is deleted and the fourth id stops the loop.
    if (!task) break;
    task->Delete();
  }
}

std::string ar_view_menu_text(const std::string& view_name, short access_key_position) {
  std::string text = view_name;
  // For "Cash", position 3 gives "Ca&sh...", 0 gives "&Cash...", and 5 gives "Cash..." because
  // index 4 is past the last character.
  const size_t at = access_key_position > 0 ? static_cast<size_t>(access_key_position - 1) : 0;
  if (at < text.size()) text.insert(at, "&");
  return text + "...";
}

arEntryMenuTask::arEntryMenuTask(const arEntryViewKind& kind)
    : qvTask(wklRepTermCode(kind.menu_name), kind.menu_flags, kind.menu_id, kind.view_task.bitmap, "", ""),
      kind_(kind) {
  SetDescription(ar_load_string(kind.menu_id));
}

// Defined here because the header only declares qvMenuToolButton, and unique_ptr needs the
// complete type to delete it.
arEntryMenuTask::~arEntryMenuTask() = default;

int arEntryMenuTask::ToolItemSize(unsigned bar_style) {
  return (bar_style & CBRS_ORIENT_VERT) != 0 ? qvCommand::ToolItemSize(bar_style) : qvMenuToolButton::DefaultSize();
}

void arEntryMenuTask::SetToolItemInfo(qvToolBar& bar, int index, int x) {
  if (bar.Vertical()) {
    qvCommand::SetToolItemInfo(bar, index, x + 1);
    return;  // the plain button stands in the split button's place
  }
  // The button is made once and then only moved, while its menu is filled anew on each call.
  if (button_) button_->Move(index);
  else button_ = std::make_unique<qvMenuToolButton>(bar, index, static_cast<short>(ID()),
                                                    wklRepTermCode(kind_.button_text), static_cast<short>(Bitmap()));
  if (qvMenu* menu = button_->Menu()) FillDropDown(*menu);
  button_->Show(true);
}

void arEntryMenuTask::DeleteToolItem() {
  if (button_) button_->Show(false);
}

void arEntryMenuTask::Start() {
  if (button_) button_->DisplayDropDown();
}

void arEntryMenuTask::FillDropDown(qvMenu& menu) const {
  menu.Clear();
  for (unsigned id = kind_.view_task.id; id <= kind_.last_id; ++id) {
    auto* task = dynamic_cast<arTask*>(qvFindCommand(static_cast<unsigned short>(id)));
    if (task) menu.AppendItem(static_cast<short>(id), ar_view_menu_text(task->ViewName(), task->AccessKeyPosition()));
  }
  if (menu.Count() == 0) menu.AppendItem(static_cast<short>(kind_.customize_id), wklRepTermCode(kind_.customize_text));
}
