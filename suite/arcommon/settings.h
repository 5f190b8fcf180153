// The AR settings: header 2 of the master file.
#pragma once

#include <string_view>

#include "platform/base/value.h"

namespace arc {

inline constexpr short kSettingsHeader = 2;

// Reads a settings field by name into value (the header read without a lock); false when the
// header cannot be read or has no such field.
bool read_setting(short master_file, std::string_view name, x_value_def* value);
// A number field of the settings, or fallback when it cannot be read.
double setting_number(short master_file, std::string_view name, double fallback);

}  // namespace arc
