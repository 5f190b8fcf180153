// Custom lists: numbered lists of named entries that a company may name in its own words, as it
// names its terms. List 335 holds the adjustment types, an entry's number being the type's; list
// 369 the exempt statuses of taxable lines.
//
// A list travels as one text, an entry a line "number<TAB>text", in the order of the numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The adjustment types.
inline constexpr short XK_ADJUSTMENT_TYPES = 335;
// The exempt statuses of taxable lines.
inline constexpr short XK_EXEMPT_STATUSES = 369;

struct cListEntry {
  short number = 0;
  std::string text;
};
using cListContainer = std::vector<cListEntry>;

// The list's text, the company's words where it has them; false for a list that does not exist.
bool xk_get_custom_list(short list, std::string* text);
// Reads a list's text into entries; false (and out empty) when a line is not "number<TAB>text"
// with a number from 1, or the numbers do not rise.
bool cl_string_to_cListContainer(std::string_view text, cListContainer* out);
// The entry of a number; "" when the list has none.
std::string cl_entry_text(const cListContainer& list, short number);

// The company's words for the entries of a list (numbers not given keep the default words); an
// empty container drops them. False, and nothing changed, for a list that does not exist, a
// number it does not have, or a text that is empty, longer than 20 characters or holds a
// control character.
bool xk_set_custom_list(short list, const cListContainer& entries);
// Drops the company's words of every list: the default words apply again.
void xk_reset_custom_lists();
// The default words of a list (empty for a list that does not exist).
cListContainer xk_default_custom_list(short list);
// The longest text of an entry.
inline constexpr size_t XK_CUSTOM_LIST_ENTRY_LEN = 20;

// Shortens a text to at most length characters (and below limit, the size of the buffer it goes
// to): lower-case vowels inside words go first, from the last word back, then the end is cut.
// A text that fits stays as it is.
std::string x_abbreviate(std::string_view text, short length, short limit);
