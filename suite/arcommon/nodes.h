// The node lists of the activity transaction.
#pragma once

#include <vector>

#include "suite/arcommon/arcommon.h"

namespace arc {

// The nodes of the list that node designates, from the first to the last. A list whose links
// run in a circle or do not agree (a.next->previous != a) is refused with XIO_BAD_VALUE.
std::vector<arActivityNode*> activity_list(arActivityNode* node);
std::vector<arTransactionNode*> line_list(arTransactionNode* line);

// Copies of every node reachable from a context, put back when a store fails so that the
// caller's nodes are exactly as they were.
class NodeSnapshot {
 public:
  explicit NodeSnapshot(const arActivityInfo& context);
  void restore();

 private:
  void keep(arActivityNode* node);
  void keep_lines(arTransactionNode* line);

  arActivityInfo* context_;
  arActivityInfo context_copy_;
  std::vector<std::pair<arActivityNode*, arActivityNode>> activities_;
  std::vector<std::pair<arTransactionNode*, arTransactionNode>> lines_;
};

// A new zero-filled node from the platform's allocator.
arActivityNode* new_activity_node();

}  // namespace arc
