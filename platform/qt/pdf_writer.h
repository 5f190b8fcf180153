// The PDF writer of the print layer (xp_set_pdf_writer): Qt's PDF writer draws each page of a
// report in a fixed-pitch font sized so that the report's width fits the paper.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

bool qt_write_pdf(const std::filesystem::path& file, const std::vector<std::vector<std::string>>& pages,
                  short columns, std::string* error);
