// A grid whose rows are records of a data file read in key order (a batch's transactions, a
// deposit's items): a saved position is the file's saved record, given back or let go.
#pragma once

#include "entry/ar_grid.h"
#include "platform/io/io.h"

class arRecordGrid : public arGrid {
 public:
  using arGrid::arGrid;

  short SavePosition() override { return xio_save_record(RowFile(), RowRecordType()); }
  void RestorePosition(short handle) override {
    if (handle <= 0) return;
    xio_restore_record(RowFile(), handle);
    xio_unsave_record(RowFile(), handle);
    RowRestored();
  }
  void DiscardPosition(short handle) override {
    if (handle > 0) xio_unsave_record(RowFile(), handle);
  }

 protected:
  // The file and record type of the rows.
  virtual short RowFile() const = 0;
  virtual short RowRecordType() const = 0;
  // The file is back on a saved record: what the grid holds of the row follows it.
  virtual void RowRestored() {}
};
