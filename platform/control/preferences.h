// Preferences: whole-number values by section and name, kept at one of two levels. The company
// level lives in the company database (every user of the company sees it), the user level in
// the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config, file "ar/preferences").
#pragma once

#include <string_view>

enum : short {
  XPREF_USER = 1,
  XPREF_COMPANY = 2,
};

// Answers 0 with the stored value in *value, or 1 with fallback there when none is stored (or
// the level cannot be read: no company open, no configuration folder).
short xpref_get_value(short level, std::string_view section, std::string_view name, short fallback, short* value);
// Stores the value; 0 done, 1 when the level cannot be written.
short xpref_put_value(short level, std::string_view section, std::string_view name, short value);
