/*
 * Replaces numeric term codes inside texts with the words a company uses for them, such as
 * "customer" or "job". Each lookup draws on two tables: a fixed one of starting words and a
 * changeable one of company words, which wins. The replacing scan and the direct description call
 * share that lookup, so a changed word shows in both from the next call on. A text is scanned once
 * from left to right, and whatever is not a complete, known placeholder is copied unchanged.
 */
#include "platform/text/terms.h"

#include <cctype>
#include <map>

namespace {

struct Words {
  std::string singular;
  std::string plural;
};

// The words every company starts with. Plain words are lower case: they stand inside sentences.
const std::map<short, Words>& default_words() {
  static const std::map<short, Words> words = {
      {1, {"batch", "batches"}},
      {7, {"bank", "banks"}},
      {9, {"general-ledger account", "general-ledger accounts"}},
      {10, {"general-ledger journal", "general-ledger journals"}},
      {12, {"cost category", "cost categories"}},
      {15, {"extra", "extras"}},
      {16, {"job", "jobs"}},
      {18, {"cost code", "cost codes"}},
      {19, {"draw", "draws"}},
      {36, {"tax", "taxes"}},
      {37, {"tax group", "tax groups"}},
      {64, {"retainage", "retainage"}},
      {300, {"customer", "customers"}},
      {301, {"contact", "contacts"}},
      {303, {"contract", "contracts"}},
      {304, {"contract item", "contract items"}},
      {305, {"adjustment", "adjustments"}},
      {306, {"invoice", "invoices"}},
      {307, {"payment", "payments"}},
      {309, {"prepayment", "prepayments"}},
      {311, {"finance charge", "finance charges"}},
      // Captions of the five ageing periods.
      {312, {"current", "current"}},
      {313, {"31-60 days", "31-60 days"}},
      {314, {"61-90 days", "61-90 days"}},
      {315, {"91-120 days", "91-120 days"}},
      {316, {"over 120 days", "over 120 days"}},
      // Code tables of the billing module.
      {320, {"billing type", "billing types"}},
      {321, {"rate", "rates"}},
      {330, {"billing code", "billing codes"}},
      {335, {"type", "types"}},
      {336, {"payment type", "payment types"}},
      {356, {"reference", "references"}},
      {369, {"tax-exempt status", "tax-exempt statuses"}},
      {389, {"status date", "status dates"}},
      {398, {"document number", "document numbers"}},
      {399, {"deposit item", "deposit items"}},
      {707, {"work order", "work orders"}},
  };
  return words;
}

// Changed words by term number, 1 to 999. Pointers from words_of may point in here, so they must
// not be kept across a change.
std::map<short, Words> custom_words;

const Words* words_of(long term) {
  if (term < 1 || term > 999) return nullptr;
  const short key = static_cast<short>(term);
  if (auto it = custom_words.find(key); it != custom_words.end()) return &it->second;
  if (auto it = default_words().find(key); it != default_words().end()) return &it->second;
  return nullptr;
}

bool is_ascii_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Covers regular English endings in lower case: "city" gives "cities", "day" keeps its y and gives
// "days", "tax" gives "taxes", "batch" gives "batches". Irregular plurals have to be given by the
// caller.
std::string plural_of(std::string_view singular) {
  std::string word(singular);
  const auto ends_with = [&](std::string_view end) { return word.ends_with(end); };
  if (word.size() >= 2 && word.back() == 'y' && std::string_view("aeiou").find(word[word.size() - 2]) == std::string_view::npos) {
    word.back() = 'i';
    return word + "es";
  }
  if (ends_with("s") || ends_with("x") || ends_with("z") || ends_with("ch") || ends_with("sh")) return word + "es";
  return word + "s";
}

// A letter after a blank, hyphen or slash is raised as well: "general-ledger account" becomes
// "General-Ledger Account".
std::string initial_capitals(std::string word) {
  bool start = true;
  for (char& c : word) {
    if (start) c = upper(c);
    start = c == ' ' || c == '-' || c == '/';
  }
  return word;
}

bool valid_word(std::string_view word) {
  if (word.size() > static_cast<size_t>(XK_DESCRIPTION_LEN)) return false;
  for (char c : word)
    if (std::iscntrl(static_cast<unsigned char>(c))) return false;
  return true;
}

// Reads the digits at text[at...]; answers the number of digits (at most 3 count as a term).
size_t read_term(std::string_view text, size_t at, long* term) {
  size_t end = at;
  while (end < text.size() && is_digit(text[end])) ++end;
  // A run of four or more digits is refused as a whole, not cut to three, so "%1000" stays as
  // written. The limit also keeps stol within range.
  if (end == at || end - at > 3) return 0;
  *term = std::stol(std::string(text.substr(at, end - at)));
  return end - at;
}

// A "<number letters>" placeholder starting at text[at] ('<'): its replacement and length.
bool angle_placeholder(std::string_view text, size_t at, std::string* word, size_t* length) {
  long term = 0;
  const size_t digits = read_term(text, at + 1, &term);
  if (digits == 0) return false;
  bool capital_first = false, capitals = false, plural = false;
  size_t i = at + 1 + digits;
  for (; i < text.size() && text[i] != '>'; ++i) {
    // The letters may come in any order but each only once: with the starting words "<303FP>" and
    // "<303PF>" give "Contracts", while "<303PP>" is left alone.
    bool* flag = text[i] == 'F' ? &capital_first : text[i] == 'I' ? &capitals : text[i] == 'P' ? &plural : nullptr;
    if (flag == nullptr || *flag) return false;
    *flag = true;
  }
  if (i >= text.size()) return false;
  const Words* words = words_of(term);
  if (words == nullptr) return false;
  *word = plural ? words->plural : words->singular;
  if (capitals) {
    *word = initial_capitals(*word);
  } else if (capital_first && !word->empty()) {
    (*word)[0] = upper((*word)[0]);
  }
  *length = i + 1 - at;
  return true;
}

// A "%number" placeholder starting at text[at] ('%').
bool percent_placeholder(std::string_view text, size_t at, std::string* word, size_t* length) {
  long term = 0;
  const size_t digits = read_term(text, at + 1, &term);
  if (digits == 0) return false;
  const size_t end = at + 1 + digits;
  // A letter right after the digits means this is no term: "%16" becomes "job", but "%16d" stays.
  if (end < text.size() && is_ascii_letter(text[end])) return false;
  const Words* words = words_of(term);
  if (words == nullptr) return false;
  *word = words->singular;
  *length = end - at;
  return true;
}

}  // namespace

std::string wklRepTermCode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    std::string word;
    size_t length = 0;
    const bool replaced = (text[i] == '<' && angle_placeholder(text, i, &word, &length)) ||
                          (text[i] == '%' && percent_placeholder(text, i, &word, &length));
    if (replaced) {
      // The word goes straight to the output and is not scanned again, so a company word that
      // looks like a placeholder stays as it is.
      out += word;
      i += length;
    } else {
      // Only this one character is passed over, so a placeholder may start at the next: "<<303>"
      // gives "<contract".
      out += text[i++];
    }
  }
  return out;
}

std::string xk_description(short term, short plural) {
  const Words* words = words_of(term);
  if (words == nullptr) return {};
  return plural ? words->plural : words->singular;
}

bool xk_set_custom_description(short term, std::string_view singular, std::string_view plural) {
  if (term < 1 || term > 999 || !valid_word(singular) || !valid_word(plural)) return false;
  // An empty singular takes the company's word away, so the starting word, if there is one, is
  // used again; a plural given with it is ignored.
  if (singular.empty()) {
    custom_words.erase(term);
    return true;
  }
  custom_words[term] = Words{std::string(singular), plural.empty() ? plural_of(singular) : std::string(plural)};
  return true;
}

void xk_reset_custom_descriptions() { custom_words.clear(); }
