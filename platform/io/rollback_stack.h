// The undo record of one unit of work over data files: each record written or deleted is pushed,
// and the unit either keeps them all (commit) or undoes them all (rollback), newest first.
// Notes and file links of a deleted record cannot be brought back from its image: a unit that
// moves them runs inside a data-file transaction, whose rollback brings them back too.
//
// States: Empty --pushRecord--> Holding --commit or rollback--> Empty. The stack is empty between
// units; one still holding changes when it goes keeps them (as commit does).
#pragma once

#include <vector>

class wklRollbackStack {
 public:
  // What a change did to its file.
  enum Change : short { kWritten = 1, kDeleted = 2 };

  wklRollbackStack() = default;
  wklRollbackStack(const wklRollbackStack&) = delete;
  wklRollbackStack& operator=(const wklRollbackStack&) = delete;
  ~wklRollbackStack();

  // Records one change: kWritten for the record just written to the file (no image: the stack
  // keeps the record's position), kDeleted for a record deleted from it with the handle
  // xio_save_record gave for it before the delete (the stack owns the handle from here on).
  // 0, or the engine's status (22 for a change without its image); a change not recorded is not
  // undone by rollback.
  short pushRecord(short file, short record_type, short change, short image = 0);
  // Undoes every change, deleting the written records and writing the deleted ones again from
  // their images, and empties the stack; 0, or the status of the first undo that failed (the
  // others are undone all the same).
  short rollback();
  // Empties the stack, keeping the changes.
  void commit();
  bool empty() const { return changes_.empty(); }

 private:
  struct Entry {
    short file;
    short record_type;
    Change change;
    short image;  // saved record: the one written, or the deleted one's image
  };
  std::vector<Entry> changes_;
};
