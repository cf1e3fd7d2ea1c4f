// The output writer's records: the point being written, the exposure state
// and the output number format, and the buffered output file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "convert/engine/error_code.h"
#include "convert/engine/file_service.h"

namespace convert {

struct OutputState {
  int32_t new_x = 0;
  int32_t new_y = 0;
  int32_t delta_x = 0;
  int32_t delta_y = 0;
  int32_t out_x = 0;
  int32_t out_y = 0;
  uint8_t no_move = 0;
  uint8_t out_total_digits = 5;
  int64_t out_limit = 100000;  // 10^out_total_digits
  uint8_t zero_padded = 0;     // All zero suppression: numbers padded to out_total_digits
  // With Trailing zero suppression the magnitudes from this one up do not
  // fit the output's digits; all fit otherwise.
  uint32_t fits_limit = UINT32_MAX;
  uint8_t xy_every_block = 0;
  uint8_t d_function = 2;      // 1 draw, 2 move, 3 flash
  uint8_t last_d_out = 0;      // 0 forces the next D function out
  // The last D01 written was a region's contour edge, which exposed
  // nothing: a D01 that does not move opens the shutter (a dot).
  uint8_t contour_d01 = 0;
  uint8_t last_g_out = 1;
  int16_t aperture = 10;
  int16_t aperture_out = 1000;  // 1000: none written yet
  uint8_t aperture_chosen = 0;  // a D Code of the file selected the aperture
};

// The output file, written through a fixed buffer. With discard set (the
// null device) nothing is formatted or written.
class OutputStream {
 public:
  // Writing to file from its start; nothing is written with discard.
  void begin(std::unique_ptr<OutputFile> file, bool discard);
  // Room for n more bytes at the buffer's end (flushing it when full): the
  // writer stores them there and moves length on. A failed write ends the
  // file (ErrorCode::disk_write).
  char* reserve(size_t n);
  void put_char(char c);
  void put_text(const char* text);
  void put_code(char letter, int number);  // "G1", "D10"
  // The buffer written to the file; false when a write failed (now or before).
  bool flush();

  static constexpr size_t buffer_size = 65536;
  // An output that is synced when it is closed has its write-back started
  // every write_back_step bytes, so that the disk works while the
  // conversion goes on.
  static constexpr uint64_t write_back_step = 4 << 20;
  std::unique_ptr<OutputFile> file;
  size_t length = 0;
  bool discard = false;
  bool failed = false;  // a write failed; nothing more is written
  bool write_back = false;
  uint64_t written = 0;           // bytes written to the file
  uint64_t write_back_start = 0;  // the first byte whose write-back is not started
  char buffer[buffer_size];

 private:
  void start_write_back();
};

inline char* OutputStream::reserve(size_t n) {
  if (buffer_size - length < n && !flush()) throw ConversionError(ErrorCode::disk_write);
  return buffer + length;
}

inline void OutputStream::put_char(char c) {
  if (discard) return;
  *reserve(1) = c;
  ++length;
}

}  // namespace convert
