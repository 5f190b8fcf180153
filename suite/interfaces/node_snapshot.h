// A copy of every node reachable from an activity transaction (the context block, the nodes of
// its two lists, their lines and removed lines), put back in place when a store fails, so that
// the caller's nodes are byte for byte as they were before the store touched them.
#pragma once

#include <utility>
#include <vector>

#include "suite/interfaces/wire.h"

class arNodeSnapshot {
 public:
  // activities (a list field) and lines (a list field) give the nodes of a list from the first to
  // the last; the caller decides how a list is walked (and how a broken one is refused).
  template <class Activities, class Lines>
  arNodeSnapshot(const arActivityInfo& context, Activities&& activities, Lines&& lines)
      : context_(const_cast<arActivityInfo*>(&context)), context_copy_(context) {
    for (arActivityNode* list : {context.current, context.previous}) {
      for (arActivityNode* node : activities(list)) {
        activities_.emplace_back(node, *node);
        for (arTransactionNode* line_list : {node->lines, node->second_lines})
          for (arTransactionNode* line : lines(line_list)) lines_.emplace_back(line, *line);
      }
    }
  }

  void restore() {
    *context_ = context_copy_;
    for (auto& [node, copy] : activities_) *node = copy;
    for (auto& [line, copy] : lines_) *line = copy;
  }

 private:
  arActivityInfo* context_;
  arActivityInfo context_copy_;
  std::vector<std::pair<arActivityNode*, arActivityNode>> activities_;
  std::vector<std::pair<arTransactionNode*, arTransactionNode>> lines_;
};
