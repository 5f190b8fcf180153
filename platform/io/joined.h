// Joined reads of the data-file engine: the records of one record type in a range of a key, each
// followed by its items (the records of another type of the file whose key begins with the
// record's key values), read in batches of rows by one statement each instead of a query a
// record. For a task that reads every item of many records (a customer's items with their
// activity).
//
// Rules:
//  - The range is the records whose first `fields` fields of the key hold the values in the
//    record type's buffer (every record of the type when 0), in the key's order. A record's items
//    follow it in the order of the item key, whose first fields are of the kinds of the key's.
//  - Each read puts one of the record's items into the item type's buffer, and the record into
//    its type's when the read moves to another record. A record without items comes once, the
//    item buffer cleared; items of no record in the range are not read. Set reads
//    (xio_read_fields) of either type fill the named fields and the fields of the key joined by
//    (not every key's, as the reads by key), the others empty; a record read so is not written
//    back.
//  - What the reads see is what every read sees (io.h). A batch of rows serves while this
//    process has written nothing and no other connection has committed since it was read (inside
//    a transaction or read transaction no other connection's commit can reach it). After such a
//    change, or at the batch's end, the next read reads on from the row it stands on as the range
//    is now: the record's items after the one given, then the records after it.
//  - The reads leave the keys' positions (xio_rd_next goes on from the last read by key) and
//    take no locks.
#pragma once

#include "platform/io/io.h"

// What a joined read gave; after a 14, which of the two was refused.
struct xio_joined_read {
  short record;  // 1 when the record is another than the last read's (every first read's)
  short item;    // 1 when an item is in the item type's buffer, 0 for a record without items
};

// The first record of the range with its first item: 0, 9 when the range holds no record, 14 when
// a stored value is not of its field's kind (and again at the next read), 21 when a type or
// key is missing or the item key does not begin with fields of the kinds of the key's.
short xio_join_first(short file, short record_type, short key, short fields, short item_type, short item_key,
                     xio_joined_read* read);
// The record's next item, or the next record of the range with its first item: 0, 10 past the
// range's end (or before a first read), 14.
short xio_join_next(short file, short record_type, xio_joined_read* read);
