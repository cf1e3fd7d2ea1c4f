// Error codes of the engine and the exception that carries one out of a
// file: the only way of abandoning a file from inside block processing.
#pragma once

#include <cstdint>
#include <exception>

namespace convert {

enum class ErrorCode : uint8_t {
  none = 0,
  invalid_g_code = 1,
  invalid_d_code = 2,
  bad_block = 3,
  number_too_large = 4,
  disk_write = 5,
  cant_scale_circles = 6,
  cant_rotate_arc = 7,
  doubly_defined = 8,
  different_quadrants = 9,
  bad_parameter = 10,         // a parameter block to rewrite cannot be read
  aperture_conflict = 11,     // two different apertures end up on one D Code
  parameter_refused = 12,     // a parameter the conversion cannot carry
  parameter_not_closed = 13,  // a "%" whose closing "%" never comes
  ends_early = 14,            // a Gerber-format file without its end of plot
  region_not_closed = 15,     // the plot ends inside a region
  last_block_not_ended = 16,  // the end of plot is in a block the file cuts short
  cant_open = 100,
  aborted = 101,        // Ctrl-C inside a file
  no_aperture = 102,    // the aperture table lacks a D Code the file uses
  input_changed = 103,  // the input's size or time changed while it was read
  not_verified = 104,   // the output does not read back as it was written
};

// The message of a code; "" for 100 to 104 and unknown codes.
const char* error_message(ErrorCode code);

// Thrown by raise_error and report_block_error, caught only by run_file.
class ConversionError : public std::exception {
 public:
  explicit ConversionError(ErrorCode code) : code_(code) {}
  ErrorCode code() const { return code_; }
  const char* what() const noexcept override { return error_message(code_); }

 private:
  ErrorCode code_;
};

// Ends the block being converted with the error: throws ConversionError.
[[noreturn]] void raise_error(ErrorCode code);

}  // namespace convert
