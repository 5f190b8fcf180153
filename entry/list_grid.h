// A grid whose rows are the nodes of a doubly linked list held in memory (an activity's lines, a
// deposit item's applications). The reading hooks move the list field that designates the row
// (arListCursor); a stored row is linked in where it belongs and a removed one taken out, its
// neighbours remembered so that an edited row (removed by DeleteRow (0), then written) comes back
// in its place.
#pragma once

#include "entry/ar_grid.h"
#include "entry/list_cursor.h"

template <class Node>
class arListGrid : public arGrid {
 public:
  using arGrid::arGrid;

  // Every node of the list is a row of the grid.
  short RecordBelongsToGrid() override { return 1; }
  short ReadFirst() override {
    Node** list = RowList();
    return list && cursor_.First(*list);
  }
  short ReadLast() override {
    Node** list = RowList();
    return list && cursor_.Last(*list);
  }
  short ReadNext() override {
    Node** list = RowList();
    return list && cursor_.Next(*list);
  }
  short ReadPrevious() override {
    Node** list = RowList();
    return list && cursor_.Previous(*list);
  }
  short SavePosition() override {
    Node** list = RowList();
    return cursor_.Save(list ? *list : nullptr);
  }
  void RestorePosition(short handle) override {
    if (Node** list = RowList()) cursor_.Restore(handle, *list);
  }
  void DiscardPosition(short handle) override { cursor_.Discard(handle); }

 protected:
  // The list field that designates the row the grid is on; null while there is no list.
  virtual Node** RowList() = 0;

  // The list is shown again from where its field stands: no saved position, no removed row.
  void ResetPositions() {
    removed_previous_ = removed_next_ = nullptr;
    cursor_.Reset();
  }
  // A written row's node: a new row goes after the last node, an edited one where UnlinkRow took
  // its old version from. The position is on it.
  void LinkRow(Node* node, bool new_row) {
    Node** list = RowList();
    if (!list) return;
    if (!ReadFirst()) {
      node->previous = node->next = nullptr;
    } else if (new_row) {
      ReadLast();
      node->previous = *list;
      node->next = nullptr;
      (*list)->next = node;
    } else {
      node->previous = removed_previous_;
      node->next = removed_next_;
      if (removed_previous_) removed_previous_->next = node;
      if (removed_next_) removed_next_->previous = node;
    }
    *list = node;
    cursor_.SetState(1);
  }
  // Takes the row's node out of the list, its place remembered; the position goes to the node
  // before it, or else the one after.
  void UnlinkRow(Node* node) {
    removed_previous_ = node->previous;
    removed_next_ = node->next;
    if (removed_previous_) removed_previous_->next = removed_next_;
    if (removed_next_) removed_next_->previous = removed_previous_;
    node->previous = node->next = nullptr;
    if (Node** list = RowList()) *list = removed_previous_ ? removed_previous_ : removed_next_;
  }

  arListCursor<Node> cursor_;

 private:
  Node* removed_previous_ = nullptr;
  Node* removed_next_ = nullptr;
};
