// String tables: the numbered texts of a module, one JSON document per module code in
// resources/strings/ ("AR.json", "ARCOMMON.json"), mapping the number (as a JSON key) to the text.
#pragma once

#include <string>
#include <string_view>

// The module's text number id as written, term codes and tokens untouched; "" when the table
// has no such text or the module has no table. A table is read once and kept. A table that is
// not valid JSON of that shape ends the program (x_abort): it is part of the installation.
std::string wklLoadString(std::string_view module, int id);
