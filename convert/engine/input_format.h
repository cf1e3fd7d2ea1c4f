// The numeric format of an input: from the settings, or read from a file in
// the Gerber format itself, whose format statement (%FS), units (%MO) and
// G70/G71 before the first coordinate say how its numbers are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/engine/environment.h"

namespace convert {

struct InputFormat {
  uint8_t int_digits = 2;
  uint8_t dec_digits = 3;
  uint8_t zero_suppression = zeros_leading;
  uint8_t coordinate_mode = coordinates_absolute;
  uint8_t units = units_inch;
};

// The input format fields of the settings.
InputFormat input_format_of(const Environment& environment);

// The output's format has the same fields.
using OutputFormat = InputFormat;

// The output format fields of the settings.
OutputFormat output_format_of(const Environment& environment);

// "Output has 3 decimals, input 4: points rounded to 0.001 inch" when the
// output's unit is coarser than the input's; "" when nothing is lost.
std::string precision_lost(const InputFormat& input, const OutputFormat& output);

// Reads the head of a file piece by piece, up to its first coordinate.
// Zero letter L (leading zeros omitted) reads as Leading, T as Trailing;
// D (no zeros omitted) and no letter have every digit written, which reads
// right as Leading. Without %MO, G70 or G71 the units are inches.
class InputFormatScan {
 public:
  explicit InputFormatScan(char block_end) : block_end_(block_end) {}

  // The next bytes of the file; false once the head has been read.
  bool feed(const unsigned char* bytes, std::size_t count);

  // The format read, or false with what is wrong ("no %FS", ...).
  bool result(InputFormat& format, std::string& problem) const;

 private:
  void end_data_block();
  void end_parameter_block();
  void read_statement(const std::string& statement);
  void read_format_statement(const std::string& statement);

  char block_end_;
  bool done_ = false;
  bool in_parameter_ = false;
  bool in_comment_ = false;  // a G04 block: "%" in it starts nothing
  std::string block_;
  bool format_found_ = false;
  InputFormat format_;
  std::string problem_;  // the first statement that could not be read
};

}  // namespace convert
