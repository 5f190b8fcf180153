// The activity transaction on the module's side: entry tasks never write receivable records
// themselves; they build a context with lists of activity nodes and their lines, mark the nodes,
// and hand the context to the AR common library (AR_UPDATE_ARA_INFORMATION), which stores them.
//
// Lists: a list field (the context's current and previous lists, a node's lines) designates one
// node of a doubly linked list, not necessarily the first. A new node is linked after the
// designated node and becomes the designated one, so the designated node is the last added.
#pragma once

#include "app/binding.h"

// Zero-filled nodes from the platform's allocator.
arActivityNode* ar_new_activity_node();
arTransactionNode* ar_new_transaction_node();

// Links node after the node *list designates and makes it the designated node.
void ar_link_activity(arActivityNode** list, arActivityNode* node);
void ar_link_line(arTransactionNode** list, arTransactionNode* line);
// The first node of the list a node belongs to; null for null.
arActivityNode* ar_first_activity(arActivityNode* node);
arTransactionNode* ar_first_line(arTransactionNode* line);

// The context of an entry task's run: the print record, the batch of application "AR" for the
// task and its batch information, the posting flag set, the lists empty. A background run takes
// its run number back from the options its interactive run saved (option 1).
arActivityInfo* ar_new_activity_info(unsigned short command_id);
// Frees the context with everything it owns: its node lists (through the common library), its
// batch list, print record, batch and batch information.
void ar_free_activity_info(arActivityInfo* context);

// Stores the entry on the context's current list (one activity with its lines), as a row of an
// entry grid is committed: an unmarked activity becomes added (adding) or changed, and then its
// unmarked lines changed too; its lines field designates the first line; then the library
// stores it. 0 when stored; after a stored new entry the next entry line is raised by one and the
// current list is freed for the next entry. Any other answer leaves the entry unsaved.
short ar_store_entry(arActivityInfo* context, bool adding, void* edit_list);

// Removes a stored entry: the activity at the activity file's current position is read back and
// handed to the library as the previous list, with no current list. 0 when removed (the
// previous list is then freed), else the library's answer with the previous list kept.
short ar_remove_entry(arActivityInfo* context, void* edit_list);
