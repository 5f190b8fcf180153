/*
 * Builds, fills and frees the context of an entry task and passes single entries through it to the
 * common library. Storing marks the activity on the current list, while removing reads the record
 * back into current and moves it to previous. Both routes go through the same library call and
 * differ in which list is filled. Lists are freed once their entry is settled, so that the context
 * can serve the next one.
 */
#include "app/activity.h"

#include <cstring>

#include "platform/framework/application.h"
#include "platform/framework/options.h"
#include "platform/base/memory.h"
#include "platform/batch/batch.h"

namespace {

// Size of the print record of a context; its first short is the run's print job.
constexpr size_t kPrintRecordSize = 47;

// With an empty list the node's own links are left as they are, so it must arrive with both null,
// as a fresh zero-filled node does. Adding C while A of A-B is designated gives A-C-B.
template <class Node>
void link_after_designated(Node** list, Node* node) {
  if (Node* designated = *list) {
    node->next = designated->next;
    if (designated->next) designated->next->previous = node;
    designated->next = node;
    node->previous = designated;
  }
  *list = node;
}

template <class Node>
Node* first_of(Node* node) {
  while (node && node->previous) node = node->previous;
  return node;
}

}  // namespace

arActivityNode* ar_new_activity_node() { return static_cast<arActivityNode*>(x_alloc(sizeof(arActivityNode))); }

arTransactionNode* ar_new_transaction_node() {
  return static_cast<arTransactionNode*>(x_alloc(sizeof(arTransactionNode)));
}

void ar_link_activity(arActivityNode** list, arActivityNode* node) { link_after_designated(list, node); }
void ar_link_line(arTransactionNode** list, arTransactionNode* line) { link_after_designated(list, line); }
arActivityNode* ar_first_activity(arActivityNode* node) { return first_of(node); }
arTransactionNode* ar_first_line(arTransactionNode* line) { return first_of(line); }

arActivityInfo* ar_new_activity_info(unsigned short command_id) {
  auto* context = static_cast<arActivityInfo*>(x_alloc(sizeof(arActivityInfo)));
  context->print_record = x_alloc(kPrintRecordSize);
  context->batch = new zzBatch("AR", command_id, 0);
  context->batch_info = static_cast<arBatchInfo*>(x_alloc(sizeof(arBatchInfo)));
  context->command_id = static_cast<short>(command_id);
  context->batch_info->command_id = static_cast<short>(command_id);
  context->posting_flag = 1;  // the lists start empty: the block is zero-filled
  context->batch->FillBatchStruct(context->batch_info);
  const qvMainApp* app = QVGetApp();
  if (app && app->InBackground()) {
    double run = 0;
    // When the option cannot be read, run keeps the zero of the zero-filled block.
    if (xm_get_options(command_id, 1, sizeof run, &run) == XM_OK) context->run = run;
  }
  return context;
}

void ar_free_activity_info(arActivityInfo* context) {
  if (!context) return;
  AR_FREE_ACTIVITY_TRANSACTIONS(&context->current, 1);
  AR_FREE_ACTIVITY_TRANSACTIONS(&context->previous, 1);
  zb_free_batch_list(&context->batch_list);
  x_free(context->print_record);
  // Made with new, so it goes by delete, unlike the x_alloc blocks. The context goes last because
  // its fields are read until then.
  delete context->batch;
  x_free(context->batch_info);
  x_free(context);
}

short ar_store_entry(arActivityInfo* context, bool adding, void* edit_list) {
  arActivityNode* activity = context->current;
  if (!activity) return AR_UPDATE_ARA_INFORMATION(context, 0, edit_list, 0, 0);
  if (activity->state == AR_NODE_UNCHANGED) {
    if (adding) {
      activity->state = AR_NODE_ADDED;
    } else {
      activity->state = AR_NODE_CHANGED;
      for (arTransactionNode* line = ar_first_line(activity->lines); line; line = line->next) {
        if (line->state == AR_LINE_UNCHANGED) line->state = AR_LINE_CHANGED;
      }
    }
  }
  // Linking leaves this field at the line added last, from which next would not reach the earlier
  // ones.
  activity->lines = ar_first_line(activity->lines);
  // An entry that arrives already marked added counts as new, even with adding false.
  const bool new_entry = activity->state == AR_NODE_ADDED;
  const short status = AR_UPDATE_ARA_INFORMATION(context, 0, edit_list, 0, 0);
  if (status == 0 && new_entry) {
    context->next_entry_line += 1;
    AR_FREE_ACTIVITY_TRANSACTIONS(&context->current, 1);
  }
  return status;
}

short ar_remove_entry(arActivityInfo* context, void* edit_list) {
  // The read below delivers into current, so the old list is freed first.
  AR_FREE_ACTIVITY_TRANSACTIONS(&context->current, 1);
  const short read = AR_READ_ACTIVITY_INFORMATION(context);
  if (read != 0) return read;
  AR_FREE_ACTIVITY_TRANSACTIONS(&context->previous, 1);
  arActivityNode* stored = context->current;
  stored->previous = stored->next = nullptr;
  context->previous = stored;
  context->current = nullptr;
  const short status = AR_UPDATE_ARA_INFORMATION(context, 0, edit_list, 0, 0);
  // After a failure the next removal or ar_free_activity_info frees this list.
  if (status == 0) AR_FREE_ACTIVITY_TRANSACTIONS(&context->previous, 1);
  return status;
}
