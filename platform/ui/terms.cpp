/*
 * Hands each text back as a copy, with no terms replaced.
 */
#include "platform/ui/desktop.h"

namespace ui {

std::string ReplaceTerms(std::string_view text) { return std::string(text); }

}  // namespace ui
