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

NodeSnapshot::NodeSnapshot(const arActivityInfo& context)
    : context_(const_cast<arActivityInfo*>(&context)), context_copy_(context) {
  for (arActivityNode* node : activity_list(context.current)) keep(node);
  for (arActivityNode* node : activity_list(context.previous)) keep(node);
}

void NodeSnapshot::keep(arActivityNode* node) {
  activities_.emplace_back(node, *node);
  keep_lines(node->lines);
  keep_lines(node->second_lines);
}

void NodeSnapshot::keep_lines(arTransactionNode* line) {
  for (arTransactionNode* l : line_list(line)) lines_.emplace_back(l, *l);
}

void NodeSnapshot::restore() {
  *context_ = context_copy_;
  for (auto& [node, copy] : activities_) *node = copy;
  for (auto& [line, copy] : lines_) *line = copy;
}

arActivityNode* new_activity_node() { return static_cast<arActivityNode*>(x_alloc(sizeof(arActivityNode))); }

}  // namespace arc
