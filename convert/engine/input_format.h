// The numeric format of an input: from the settings, or read from a file in
// the Gerber format itself, whose format statement (%FS), units (%MO) and
// G70/G71 before the first coordinate say how its numbers are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/engine/environment.h"

namespace convert {

// "Output has 3 decimals, input 4: points rounded to 0.001 inch" when the
// output's unit is coarser than the input's; "" when nothing is lost.
std::string precision_lost(const NumberFormat& input, const NumberFormat& output);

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
  bool result(NumberFormat& format, std::string& problem) const;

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
  NumberFormat format_;
  std::string problem_;  // the first statement that could not be read
};

}  // namespace convert
