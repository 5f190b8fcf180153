// The list editor: a list field of a panel that shows groups of items. Lines are the group
// headings and, under each, its items; the current line is the active group and item.
//
// The user picks an item with Enter (message 107, key 25) and may ask to move the current line
// (message 1, ids 26 and 27); a window procedure that answers 0 refuses the move.
#pragma once

// Makes the list field of a window a list editor; answers its handle, 0 when the field is not a list.
short xle_init_list(short window, short field);
// Adds a group at the end; answers its number (1 first), 0 on failure.
short xle_ins_group(short list, const char* title);
// Adds an item at the end of a group; answers its number within the group (1 first), 0 on failure.
short xle_ins_custom_item(short list, short group, const char* text);
// The group and item of the current line (item 0 on a group heading); 0, or 1 without a list.
short xle_get_active_list(short list, short* group, short* item);
// Makes a group's item (0: its heading) the current line.
short xle_set_active_list(short list, short group, short item);
// Disables (1) or enables (0) an item (item 0: every item of the group).
short xle_disable_list(short list, short group, short item, short disabled);
// Ends the list editor; the list field is emptied.
short xle_term_list(short list);
