#include "suite/arcommon/nodes.h"

#include <unordered_set>

#include "platform/base/memory.h"
#include "suite/arcommon/internal.h"

namespace arc {

namespace {

// Walks back to the first node, then forward to the last, refusing circles and links that do
// not agree with each other.
template <class Node>
std::vector<Node*> whole_list(Node* node) {
  std::vector<Node*> nodes;
  if (!node) return nodes;
  std::unordered_set<Node*> seen{node};
  while (node->previous) {
    if (node->previous->next != node || !seen.insert(node->previous).second) throw IoFailure{XIO_BAD_VALUE};
    node = node->previous;
  }
  seen = {node};
  for (; node; node = node->next) {
    nodes.push_back(node);
    if (node->next && (node->next->previous != node || !seen.insert(node->next).second))
      throw IoFailure{XIO_BAD_VALUE};
  }
  return nodes;
}

}  // namespace

std::vector<arActivityNode*> activity_list(arActivityNode* node) { return whole_list(node); }
std::vector<arTransactionNode*> line_list(arTransactionNode* line) { return whole_list(line); }

arActivityNode* new_activity_node() { return static_cast<arActivityNode*>(x_alloc(sizeof(arActivityNode))); }

}  // namespace arc
