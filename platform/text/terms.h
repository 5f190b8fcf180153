// Terminology: the company's words for the things the texts talk about. A user text names a
// term by number with a placeholder ("<300>", "<306IP>", "%306"); the words come from the
// company's custom descriptions, or from the built-in defaults where the company has none.
// The control-file layer loads the company's descriptions into this table.
#pragma once

#include <string>
#include <string_view>

// Replaces every term placeholder of text and answers the result.
// - "<" number letters ">": the letters choose the form and combine in any order, each at most
//   once: none the word as the company wrote it, F its first letter capital, I initial capitals
//   (every word), P the plural.
// - "%" number, the form of literal messages: the word as written. Digits followed at once by a
//   letter ("%10s") are a printf conversion, not a term, and stay.
// A placeholder of a term that has no word, or with other letters, stays as it is. Replacement
// is one pass: a word is never scanned again.
std::string wklRepTermCode(std::string_view text);

// The company's word for a term (its plural when plural is not 0); "" for a term without one.
std::string xk_description(short term, short plural);

// Longest word of a custom description.
inline constexpr int XK_DESCRIPTION_LEN = 30;

// Sets the company's own words for a term. An empty plural is made from the singular
// ("category" -> "categories"). An empty singular drops the company's words, so the default
// applies again. Answers false and changes nothing for a term outside 1 to 999 or a word that
// is longer than XK_DESCRIPTION_LEN or holds a control character.
bool xk_set_custom_description(short term, std::string_view singular, std::string_view plural);
// Drops every custom description: the built-in words apply again.
void xk_reset_custom_descriptions();
