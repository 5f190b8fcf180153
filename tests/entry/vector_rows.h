// The positioning hooks of a file-mode test grid over rows kept in a vector, going as a data
// file's positions go: a failed step forward leaves the position past the last row, a failed step
// back before the first, and saved positions stay on their rows.
#pragma once

#include <vector>

template <class Grid>
class VectorRows : public Grid {
 public:
  using Grid::Grid;

  short ReadFirst() override { return Seek(0); }
  short ReadLast() override { return Seek(RowCount() - 1); }
  short ReadNext() override {
    if (position_ + 1 < RowCount()) return Seek(position_ + 1);
    position_ = RowCount();
    return 0;
  }
  short ReadPrevious() override {
    if (position_ > 0 && position_ - 1 < RowCount()) return Seek(position_ - 1);
    position_ = -1;
    return 0;
  }
  short SavePosition() override {
    saved_.push_back(position_);
    return static_cast<short>(saved_.size());
  }
  void RestorePosition(short handle) override {
    position_ = saved_.at(static_cast<size_t>(handle - 1));
    Seek(position_);
  }

 protected:
  virtual int RowCount() const = 0;
  // Moves to the row; 0 when there is none there. Overrides read the row's record.
  virtual short Seek(int position) {
    if (position < 0 || position >= RowCount()) return 0;
    position_ = position;
    return 1;
  }
  // The row at the position was removed.
  void Removed() {
    for (int& saved : saved_)
      if (saved > position_) --saved;
  }

  int position_ = -1;
  std::vector<int> saved_;
};
