// Error codes of the engine and the exception that carries one out of a
// file: the only way of abandoning a file from inside block processing.
#pragma once

#include <cstdint>
#include <exception>

namespace convert {

enum ErrorCode : uint8_t {
  error_none = 0,
  error_invalid_g_code = 1,
  error_invalid_d_code = 2,
  error_bad_block = 3,
  error_number_too_large = 4,
  error_disk_write = 5,
  error_cant_scale_circles = 6,
  error_cant_rotate_arc = 7,
  error_doubly_defined = 8,
  error_different_quadrants = 9,
  error_bad_parameter = 10,       // a parameter block to rewrite cannot be read
  error_aperture_conflict = 11,   // two different apertures end up on one D Code
  error_parameter_refused = 12,   // a parameter the conversion cannot carry
  error_parameter_not_closed = 13,  // a "%" whose closing "%" never comes
  error_ends_early = 14,          // a Gerber-format file without its end of plot
  error_region_not_closed = 15,   // the plot ends inside a region
  error_last_block_not_ended = 16,  // the end of plot is in a block the file cuts short
  error_cant_open = 100,
  error_aborted = 101,  // Ctrl-C inside a file
  error_no_aperture = 102,  // the aperture table lacks a D Code the file uses
  error_input_changed = 103,  // the input's size or time changed while it was read
  error_not_verified = 104,  // the output does not read back as it was written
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

}  // namespace convert
