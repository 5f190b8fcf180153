// Print ranges (xr_*): which records of a file a report prints. Ranges are over the fields of a
// key, named when the ranges are made ("TAPPL,TBATCH,TSOURCE"); each range gives every field a
// from and a to value, and a record is printed when it falls inside any range of level 1 (the
// driving record's level; ranges of other levels are kept apart and select nothing of it).
#pragma once

#include <string_view>

// Makes ranges over a record type's key fields (names separated by commas) at a level; answers
// the handle (from 1), or 0 when a field is not in the file.
short xr_init_ranges(short file, short record_type, short key, std::string_view fields, short level);
// The level of the ranges put next.
short xr_set_level(short ranges, short level);
// From and to of field `field` (from 1, in the order named) of the range being built.
short xr_put_field(short ranges, short field, std::string_view from, std::string_view to);
// The fields put so far become one range; the next range starts with every field open.
short xr_put_range(short ranges);
// Drops the range being built.
short xr_reset_ranges(short ranges);
short xr_term_ranges(short ranges);

// Whether the record in the file's buffer falls inside any range of level 1 (none: every record).
bool xr_selects(short ranges);
// The file, record type and key of ranges; false for an unknown handle.
bool xr_get_scope(short ranges, short* file, short* record_type, short* key);
