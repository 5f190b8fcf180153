// The entry views: the user's payment and invoice entry views in the view file. Each view is a
// task (ids counting up from its kind's first id) and an item of the Tasks menu; the tool bar has
// a split button per kind whose drop-down lists the views.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/task.h"
#include "entry/views.h"

class qvMenu;
class qvMenuToolButton;
class qvToolBar;

// One kind of entry view.
struct arEntryViewKind {
  // Where the view file keeps the views (AR_PAYMENT_VIEW or AR_INVOICE_VIEW).
  short record_type;
  // The views' tasks: view_task.id is the first view's, the others count up to last_id.
  arTaskInfo view_task;
  unsigned short last_id;
  arTask* (*construct_view_task)(const arTaskInfo& info, unsigned short id, std::string_view view_name,
                                 short access_key_position);
  // The tool-bar menu task, with the view tasks' bitmap; the text of its split button; the item
  // its drop-down offers when there is no view.
  unsigned short menu_id;
  const char* menu_name;
  FlagsType menu_flags;
  const char* button_text;
  unsigned short customize_id;
  const char* customize_text;
};

extern const arEntryViewKind ar_payment_views;
extern const arEntryViewKind ar_invoice_views;

// Constructs (and so registers) the task of one entry view with a task of class Task.
template <class Task>
arTask* ar_construct_view_task(const arTaskInfo& info, unsigned short id, std::string_view view_name,
                               short access_key_position) {
  return new Task(info, id, view_name, access_key_position);
}

// The entry views of a kind in the view file's record order (its primary key), as many as have
// task ids (98); the file's position for that record type is kept. *status as the reader's
// (entry/views.h): XIO_OK, or the status of the read that broke off.
std::vector<arEntryView> ar_read_entry_views(short view_file, const arEntryViewKind& kind, short* status = nullptr);

// Makes the view tasks of a kind those of the views, in order from the kind's first id: a task
// already at an id is renamed in place (it may be running), a missing one is constructed; the
// tasks past the last view are deleted (a running one once it has ended).
void ar_update_view_tasks(const arEntryViewKind& kind, const std::vector<arEntryView>& views);

// The menu text of an entry view: its name with "&" before the character at the access-key
// position (1-based; 0 puts it first; a position past the name's end gives no "&"), and "...".
std::string ar_view_menu_text(const std::string& view_name, short access_key_position);

// The tool-bar tasks "My <307I> Entry" (CPaymentMenuTask) and "My <306I> Entry"
// (CInvoiceMenuTask): a split button whose drop-down lists the entry views of their kind.
// Docked upright, the bar shows them as plain command buttons and the split button stays hidden.
class arEntryMenuTask : public qvTask {
 public:
  ~arEntryMenuTask() override;
  // A plain button's width on an upright bar, else the split button's.
  int ToolItemSize(unsigned bar_style) override;
  // Places the split button over the bar's item at index, with its drop-down filled: one item
  // per registered view task of the kind, or the kind's customize item when there is none.
  void SetToolItemInfo(qvToolBar& bar, int index, int x) override;
  // Hides the split button.
  void DeleteToolItem() override;
  // Drops the split button's menu down; nothing before the button is placed.
  void Start() override;

 protected:
  explicit arEntryMenuTask(const arEntryViewKind& kind);

 private:
  void FillDropDown(qvMenu& menu) const;

  const arEntryViewKind& kind_;
  std::unique_ptr<qvMenuToolButton> button_;
};

class CPaymentMenuTask : public arEntryMenuTask {
 public:
  CPaymentMenuTask() : arEntryMenuTask(ar_payment_views) {}
};

class CInvoiceMenuTask : public arEntryMenuTask {
 public:
  CInvoiceMenuTask() : arEntryMenuTask(ar_invoice_views) {}
};
