/*
 * Keeps the default lists fixed and the company's own words in a separate table for the whole
 * process, keyed by list and entry number. Reading a list lays the own words over the defaults, so
 * resetting means just emptying that table. The text built by xk_get_custom_list is the form
 * cl_string_to_cListContainer reads back, and the entries it yields can be passed on to
 * xk_set_custom_list.
 */
#include "platform/text/custom_lists.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {

// The lists every company starts with.
const std::map<short, cListContainer>& default_lists() {
  static const std::map<short, cListContainer> lists = {
      {XK_ADJUSTMENT_TYPES,
       {{1, "Credit"},
        {2, "Debit"},
        {3, "Write off amount"},
        {4, "Debit to account"},
        {5, "Bad debt"},
        {6, "Unapplied credit"},
        {7, "Unapplied debit"},
        {8, "Refund"},
        {9, "NSF check"},
        {10, "Write off"}}},
      {XK_EXEMPT_STATUSES, {{1, "Taxable"}, {2, "Non-Taxable"}, {3, "Exempt"}}},
  };
  return lists;
}

std::map<short, std::map<short, std::string>>& company_words() {
  static std::map<short, std::map<short, std::string>> words;
  return words;
}

// Control characters are refused because a newline inside an entry would split it into two lines
// of the list's text, which could then not be read back as one entry.
bool acceptable(const std::string& text) {
  return !text.empty() && text.size() <= XK_CUSTOM_LIST_ENTRY_LEN &&
         std::none_of(text.begin(), text.end(), [](unsigned char c) { return std::iscntrl(c); });
}

}  // namespace

bool xk_get_custom_list(short list, std::string* text) {
  const auto found = default_lists().find(list);
  if (found == default_lists().end() || !text) return false;
  const auto& own = company_words()[list];
  text->clear();
  for (const cListEntry& entry : found->second) {
    const auto word = own.find(entry.number);
    *text += std::to_string(entry.number) + '\t' + (word != own.end() ? word->second : entry.text) + '\n';
  }
  return true;
}

bool cl_string_to_cListContainer(std::string_view text, cListContainer* out) {
  if (!out) return false;
  out->clear();
  // Starting from 0 makes one comparison refuse the number 0, repeated numbers and falling ones.
  short last = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The last line may lack its newline, and a final newline adds no entry. A blank line
    // elsewhere has no tab and fails the whole text.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t tab = line.find('\t');
    const std::string_view digits = line.substr(0, tab);
    if (tab == std::string_view::npos || digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
      out->clear();
      return false;
    }
    // At most four digits got this far, so the value is 9999 or less and fits a short.
    const short number = static_cast<short>(std::stoi(std::string(digits)));
    if (number <= last) {
      out->clear();
      return false;
    }
    last = number;
    out->push_back({number, std::string(line.substr(tab + 1))});
  }
  return true;
}

std::string cl_entry_text(const cListContainer& list, short number) {
  for (const cListEntry& entry : list)
    if (entry.number == number) return entry.text;
  return "";
}

bool xk_set_custom_list(short list, const cListContainer& entries) {
  const auto found = default_lists().find(list);
  if (found == default_lists().end()) return false;
  // The words are gathered aside and moved in after the last entry has passed, so a refused entry
  // leaves the table untouched. A number given twice keeps its later text.
  std::map<short, std::string> words;
  for (const cListEntry& entry : entries) {
    if (cl_entry_text(found->second, entry.number).empty() || !acceptable(entry.text)) return false;
    words[entry.number] = entry.text;
  }
  company_words()[list] = std::move(words);
  return true;
}

void xk_reset_custom_lists() { company_words().clear(); }

cListContainer xk_default_custom_list(short list) {
  const auto found = default_lists().find(list);
  return found == default_lists().end() ? cListContainer() : found->second;
}

std::string x_abbreviate(std::string_view text, short length, short limit) {
  // A length of 20 with a limit of 16 leaves 15 characters; a negative length or a limit of 0
  // leaves none.
  const size_t most = static_cast<size_t>(std::max<short>(0, std::min<short>(length, static_cast<short>(limit - 1))));
  std::string out(text);
  const auto vowel = [](char c) { return std::string_view("aeiou").find(c) != std::string_view::npos; };
  // A vowel inside a word: not its first letter.
  for (size_t i = out.size(); out.size() > most && i-- > 1;)
    if (vowel(out[i]) && std::isalpha(static_cast<unsigned char>(out[i - 1]))) out.erase(i, 1);
  if (out.size() > most) out.resize(most);
  return out;
}
