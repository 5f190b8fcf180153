// A grid's reading position in a doubly linked list of nodes held in memory (the activity
// transaction's applications, an application's lines): the list field that designates a node is
// the position. Read state: before the first node (0), on a node (1), past the last node (2). A
// failed step forward leaves it past the last node, so that a step back gives the last node again;
// a failed step back leaves it before the first. Saved positions take slots 1 to 9.
#pragma once

#include <array>
#include <utility>

#include "entry/grid.h"

template <class Node>
class arListCursor {
 public:
  // Each step moves the list field *designated; false (nothing moved) for an empty list.
  bool First(Node*& designated) {
    if (!designated) return false;
    while (designated->previous) designated = designated->previous;
    state_ = 1;
    return true;
  }
  bool Last(Node*& designated) {
    if (!designated) return false;
    while (designated->next) designated = designated->next;
    state_ = 1;
    return true;
  }
  bool Next(Node*& designated) {
    if (state_ == 0) {
      const bool found = First(designated);
      state_ = 1;
      return found;
    }
    if (state_ == 1 && designated && designated->next) {
      designated = designated->next;
      return true;
    }
    state_ = 2;
    return false;
  }
  bool Previous(Node*& designated) {
    if (state_ == 2) {
      const bool found = Last(designated);
      state_ = 1;
      return found;
    }
    if (state_ == 1 && designated && designated->previous) {
      designated = designated->previous;
      return true;
    }
    state_ = 0;
    return false;
  }
  // The first free slot from 1 holds the node; 0 when all are taken.
  short Save(Node* node) {
    for (size_t slot = 1; slot < saved_.size(); ++slot)
      if (!saved_[slot]) {
        saved_[slot] = node;
        return static_cast<short>(slot);
      }
    return 0;
  }
  // The node of a slot, which is freed; the position is on it.
  void Restore(short slot, Node*& designated) {
    if (slot <= 0 || slot >= C3_SAVED_POSITIONS) return;
    designated = std::exchange(saved_[static_cast<size_t>(slot)], nullptr);
    state_ = 1;
  }
  void Discard(short slot) {
    if (slot > 0 && slot < C3_SAVED_POSITIONS) saved_[static_cast<size_t>(slot)] = nullptr;
  }
  // On the designated node, every slot free.
  void Reset() {
    saved_.fill(nullptr);
    state_ = 1;
  }
  void SetState(int state) { state_ = state; }
  int State() const { return state_; }

 private:
  int state_ = 0;
  std::array<Node*, C3_SAVED_POSITIONS> saved_{};
};
