// An aperture table put to use: which D Codes a file selects and defines
// itself, and the lines that say which of them the table lacks or never
// needs. The engine's side of it (the check before a conversion, the
// header of the output) is in aperture_table_use.cpp.
#pragma once

#include <bitset>
#include <string>
#include <vector>

#include "convert/engine/environment.h"

namespace convert {

// Input D Codes of one file.
struct ApertureUse {
  std::bitset<d_code_count> selected;  // a selection of it reached the output
  std::bitset<d_code_count> defined;   // its own %ADD reached the output
};

// The blocks without their %FS and %MO commands, which the table's header
// has written for the output already; a block left empty is dropped.
void drop_format_and_units(std::vector<std::string>& blocks);

// "15 17 23".
std::string d_code_list(const std::vector<int>& codes);

// A report line of a title and a list of codes, folded before 80 columns
// with the rest indented: "  No aperture in 'ekf.gap' for D Codes 15 17\n".
std::string report_lines(const std::string& title, const std::vector<int>& codes);

}  // namespace convert
