// The invoice import's template: the fixed file "ARARAIMP.TPL" in the user's template folder, which
// must define the invoice record "I" (activity records) and the distribution record "D"
// (distribution records) with the fields the import cannot do without. The check registers the
// group rules: an "I" opens a group, "D" lines follow it, the group ends after a "D".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/import/template.h"

inline constexpr const char* AR_IMPORT_TEMPLATE_NAME = "ARARAIMP.TPL";

// The template's path (the shipped template is copied to the user's folder when absent there).
std::filesystem::path ar_import_template_path();
// The file map of the import: the file code "ARA" (kind 1) bound to the current activity file.
std::vector<file_num_map> ar_import_file_map(short activity_file);

// Reads the template and checks its record ids and required fields (RTAXID only when taxes are
// used). 0 when it can be used, its group rules registered; 8 when not, with the lines to print
// on the reject listing in *lines.
short ar_check_import_template(wklImpTemplate* tpl, const std::filesystem::path& path, short activity_file,
                               bool taxes_used, std::vector<std::string>* lines);

// The printout of the template-format task: the template's layout under its description and
// version ("none" when either is missing), or why it cannot be read.
void ar_print_import_format(short printer, const std::filesystem::path& path, short activity_file);
