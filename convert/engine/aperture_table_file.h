// Aperture tables: the shapes behind the D Codes of a file without aperture
// definitions of its own, kept in a separate file. Two formats, told apart by
// their content:
//
//   our own plain table              a CAM350 GAP table
//     # comment                        ! GAPFile Version 1.0
//     units inch                       GAPFile   Version 1.0 ...
//     D10 C 0.004                      D10 ROUND  4.00 0.102  0.00 0.000 ...
//     D11 R 0.060X0.030                D71 SQUARE 24.00 0.610 0.00 0.000 ...
//     D12 O 0.060X0.030
//     D13 P 0.050X6X45
//
// Our own lines hold the template and modifiers of a Gerber-format aperture
// definition (%ADD10C,0.004*%), in the units of the table. Of a GAP table
// only ROUND and SQUARE are read, and only as the CAM350 writes them (size
// in mil and in mm, every other column zero): a line whose columns say
// anything more is refused rather than guessed at.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "convert/engine/aperture_definitions.h"
#include "convert/engine/environment.h"

namespace convert {

struct ApertureTable {
  Units units = Units::inch;                    // of every size in it
  std::map<int, ApertureDefinition> apertures;  // by D Code, 4..999

  bool operator==(const ApertureTable&) const = default;
};

// Why a table cannot be used: the first line that cannot be read.
struct TableFault {
  int line = 0;        // from 1; 0 for the table as a whole
  std::string reason;  // "Unknown shape"
  std::string text;    // the line, blanks folded; empty when it is not text
};

// The largest table read; anything longer is no aperture table.
inline constexpr size_t aperture_table_max = 1 << 20;

// Reads a whole table. false with the fault of its first bad line; out is
// then left empty.
bool read_aperture_table(std::string_view content, ApertureTable& out, TableFault& fault);

// A table in our own format, one line per D Code in ascending order; it
// reads back equal.
std::string format_aperture_table(const ApertureTable& table);

// The message of a fault, with a bell, for the message line:
// "\aekf.gap line 12: Unknown shape. Line=D71 OVAL 24.00 ...".
std::string table_fault_message(const std::string& name, const TableFault& fault);

}  // namespace convert
