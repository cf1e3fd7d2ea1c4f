// An aperture table put to use: which D Codes a file selects and defines
// itself, and the lines that say which of them the table lacks or never
// needs. The engine's side of it (the check before a conversion, the
// header of the output) is in aperture_table_use.cpp.
#pragma once

#include <bitset>
#include <string>
#include <vector>

#include "convert/engine/action_report.h"
#include "convert/engine/aperture_table_file.h"
#include "convert/engine/engine_host.h"
#include "convert/engine/environment.h"
#include "convert/engine/error_code.h"
#include "convert/engine/file_service.h"
#include "convert/engine/parameters.h"

namespace convert {

// Input D Codes of one file.
struct ApertureUse {
  std::bitset<d_code_count> selected;  // a selection of it reached the output
  std::bitset<d_code_count> defined;   // its own %ADD reached the output
};

// The apertures from the table that goes with the input (the action's
// aperture_table): read before anything is touched, checked against each
// input before its output is, and what the output's header says of them.
class TableApertures {
 public:
  TableApertures(const Environment& environment, EngineHost& host, FileService& files,
                 ActionReport& report)
      : env_(environment), host_(host), files_(files), report_(report) {}

  // Reads the table, if the action has one; false after its message.
  bool load();
  // Reads the input through once without writing to learn the D Codes it
  // uses: ErrorCode::no_aperture after the message when the table lacks one of
  // them, ErrorCode::aborted after a Ctrl-C.
  ErrorCode check(const char* input_name);
  // Input D Codes selected and defined neither by the file nor by the table.
  std::vector<int> missing(const ApertureUse& use) const;
  // The report's lines and the message on the codes of use; returns the
  // number of codes without an aperture.
  int report_use(const ApertureUse& use, bool with_unused);
  // The texts of the output's header: %FS, %MO and an %ADD for each code the
  // table fills, as the input has them.
  std::vector<std::string> header_texts() const;
  // The output's setup with the table's units in place of the input's.
  ParameterSetup setup(ParameterSetup output_setup, Units output_units) const;
  // Every aperture of the table, carried to the output as the picture of
  // what Inspect reads shows it.
  std::vector<std::string> picture_blocks(const ApertureTransform& transform) const;

  ApertureTable table;
  bool loaded = false;
  std::bitset<d_code_count> fills;  // input D Codes the header defines

 private:
  const Environment& env_;
  EngineHost& host_;
  FileService& files_;
  ActionReport& report_;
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
