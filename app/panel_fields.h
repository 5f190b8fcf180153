// Panel fields as the address-book windows use them: a field's changed mark, a value put in as
// if the user had typed it, and field texts handed to the suite's components as COM strings.
#pragma once

#include <string>

#include "platform/base/value.h"
#include "platform/modules/com.h"

// The field's changed mark: set when its value was changed (by the user, or through
// ar_set_field_changed) since the program last cleared it. False for a field that is not there.
bool ar_field_changed(short panel, short field);

// Writes the value into the field, shows it and marks the field changed, so that the window
// treats it as the user's entry. False, with nothing written, without a value or a field.
bool ar_set_field_changed(short panel, short field, const x_value_def* value);

// The field's text, as the screen holds it, as a COM string.
BSTR ar_field_text_to_bstr(short panel, short field);

// The first n characters of a COM string (a character is never split); the string is used up.
std::string ar_bstr_left_to_text(BSTR text, size_t n);
