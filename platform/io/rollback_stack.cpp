/*
 * Undoes or keeps a group of record writes and deletes by pairing each change with a saved record
 * handle: pushRecord collects the pairs, and rollback and commit both hand every handle back
 * before emptying the list.
 */
#include "platform/io/rollback_stack.h"

#include "platform/io/io.h"

wklRollbackStack::~wklRollbackStack() { commit(); }

short wklRollbackStack::pushRecord(short file, short record_type, short change, short image) {
  switch (change) {
    case kWritten:
      // The caller's image argument is overwritten here; the handle saved now lets rollback return
      // to this record.
      image = xio_save_record(file, record_type);
      if (image == 0) return XIO_NOT_OPEN;
      break;
    case kDeleted:
      if (image == 0) return XIO_BAD_VALUE;
      break;
    default: return XIO_BAD_VALUE;
  }
  changes_.push_back({file, record_type, static_cast<Change>(change), image});
  return XIO_OK;
}

short wklRollbackStack::rollback() {
  short first_failure = XIO_OK;
  for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
    // The restore comes first because the delete or write below names no image.
    short status = xio_restore_record(it->file, it->image, 0, 0);
    if (status == XIO_OK)
      status =
          it->change == kWritten ? xio_del_record(it->file, it->record_type) : xio_wr_record(it->file, it->record_type);
    if (status != XIO_OK && first_failure == XIO_OK) first_failure = status;
    xio_unsave_record(it->file, it->image);
  }
  changes_.clear();
  return first_failure;
}

void wklRollbackStack::commit() {
  for (const Entry& entry : changes_) xio_unsave_record(entry.file, entry.image);
  changes_.clear();
}
