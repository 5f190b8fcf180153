// The node lists of the activity transaction.
#pragma once

#include <vector>

#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/records.h"
#include "suite/interfaces/node_snapshot.h"

namespace arc {

// The nodes of the list that node designates, from the first to the last. A list whose links
// run in a circle or do not agree (a.next->previous != a) is refused with XIO_BAD_VALUE.
std::vector<arActivityNode*> activity_list(arActivityNode* node);
std::vector<arTransactionNode*> line_list(arTransactionNode* line);

// The snapshot of a context whose lists are walked as the library walks them (a broken list is
// refused).
struct NodeSnapshot : arNodeSnapshot {
  explicit NodeSnapshot(const arActivityInfo& context) : arNodeSnapshot(context, activity_list, line_list) {}
};

// A new zero-filled node from the platform's allocator.
arActivityNode* new_activity_node();

// The activity whose record is in the buffer, as AR_READ_ACTIVITY_INFORMATION reads it: a new
// node with its stored lines and the open amounts of their distributions, unlinked; the caller
// frees it (AR_FREE_ACTIVITY_TRANSACTIONS).
arActivityNode* read_stored_activity(const arActivityInfo& context, const ActivityRecord& record);

}  // namespace arc
