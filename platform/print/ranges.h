// Print ranges (xr_*): which records of a file a report prints. Ranges are over the fields of a
// key, named when the ranges are made ("TAPPL,TBATCH,TSOURCE"); each range gives every field a
// from and a to value, and a record is printed when it falls inside any range of level 1 (the
// driving record's level; ranges of other levels are kept apart and select nothing of it).
#pragma once

#include <string>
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
// Drops the range being built, and xr_next_range starts again at the first range.
short xr_reset_ranges(short ranges);
short xr_term_ranges(short ranges);

// 1 when the record in the file's buffer falls inside the current range (xr_next_range), or
// inside any range of level 1 while none is current; every record is inside when no range was
// put. 0 otherwise, and for an unknown handle.
short xr_in_ranges(short ranges);
// Makes the next range of level 1 current and answers 0; 1 when none is left. Ranges without
// any range put give one open range, so that a scan range by range reads every record once.
short xr_next_range(short ranges);
// 1 when at least one range of level 1 was put (the user narrowed the report), else 0.
short xr_ranges_selected(short ranges);
// The from value of field `field` (from 1) of the current range; "" when open or none is current.
std::string xr_range_start(short ranges, short field);
// The to value, as xr_range_start.
std::string xr_range_end(short ranges, short field);
// What field `field` (from 1) of ranges is, as a user reads it: the company's term for a field of
// a term's format ("Customer"), else the field's description; "" for an unknown handle or field.
std::string xr_field_caption(short ranges, short field);
// The file, record type and key of ranges; false for an unknown handle.
bool xr_get_scope(short ranges, short* file, short* record_type, short* key);
