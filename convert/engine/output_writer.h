// The output writer: the point being written, the exposure state and the
// output number format, the buffered output file, and the writer that
// formats the motions into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "convert/engine/action_report.h"
#include "convert/engine/arcs.h"
#include "convert/engine/block_reader.h"
#include "convert/engine/conversion_run.h"
#include "convert/engine/environment.h"
#include "convert/engine/error_code.h"
#include "convert/engine/file_service.h"
#include "convert/engine/input_format.h"
#include "convert/engine/part_head.h"
#include "convert/engine/picture.h"
#include "convert/engine/transform.h"
#include "convert/engine/verification.h"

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
  uint8_t trailing_zeros = 0;  // Trailing zero suppression: the zeros at the end are dropped
  uint8_t absolute_out = 1;    // the output's coordinates are absolute, not steps
  char block_end_char = '*';   // the output's block end
  // With Trailing zero suppression the magnitudes from this one up do not
  // fit the output's digits; all fit otherwise.
  uint32_t fits_limit = UINT32_MAX;
  uint8_t xy_every_block = 0;
  uint8_t d_function = 2;  // 1 draw, 2 move, 3 flash
  uint8_t last_d_out = 0;  // 0 forces the next D function out
  // The last D01 written was a region's contour edge, which exposed
  // nothing: a D01 that does not move opens the shutter (a dot).
  uint8_t contour_d01 = 0;
  uint8_t last_g_out = 1;
  int16_t aperture = 10;
  int16_t aperture_out = 1000;  // 1000: none written yet
  uint8_t aperture_chosen = 0;  // a D Code of the file selected the aperture

  // A block that does not move is written only where it opens the shutter:
  // the first flash at a point, or a draw of length 0 made with the shutter
  // closed (a round pad) or right after a region's contour.
  bool opens_shutter() const {
    return (d_function == 3 && last_d_out != 3) ||
           (d_function == 1 && (last_d_out != 1 || contour_d01));
  }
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

// What the conversion writes: its motions, arcs and the codes between them,
// in the output's format through the output stream, with the picture and
// the digest of what is written beside them. It reads the run's state (the
// block just read, the region, the transformation) and owns the output's.
class OutputWriter {
 public:
  OutputWriter(const Environment& environment, const RunState& run, BlockReader& reader,
               const PointTransform& transform, ActionReport& report)
      : env_(environment), run_(run), reader_(reader), transform_(transform), report_(report) {}
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  void write_number(int32_t v);
  // The number in the output style at p, which has room for number_room
  // bytes; returns its end. Raises number_too_large for a number too large for Trailing.
  static constexpr size_t number_room = 24;
  char* format_number(char* p, int32_t v);
  // format_number of a number known to fit.
  char* put_number(char* p, int32_t v) const;
  // The letter and the number of a field at p (room for 1 + number_room);
  // a number too large for Trailing ends the output after its letter.
  char* put_field(char* p, char letter, int32_t v);
  void check_number_fits(uint32_t magnitude);
  void write_block_end();
  char* put_block_end(char* p) const;  // at p, which has room for 3; returns the end
  void write_d_function();
  // The D function of the block at p, which has room for 3, when the output
  // needs it; the exposure state moves on. Returns the end.
  char* put_d_function(char* p);
  bool write_motion(int g);  // false when a split step already ended the motion
  // Of a motion: what comes before its coordinates (its counts, picture, G
  // code and digest); false when a step too long for the output's digits
  // was written in pieces instead.
  bool begin_motion(int g);
  // The motion's X and Y at p, where they are due, and the point written
  // moves on; returns the end. With nothing written (discard), only the
  // numbers' check and the point.
  static constexpr size_t coordinates_room = 2 * (1 + number_room);
  char* put_coordinates(char* p);
  void check_coordinates();
  void write_linear_block();
  void emit_linear_if_due();
  void split_long_step(int64_t dx, int64_t dy);
  // A character of a comment or a parameter block, written where the
  // comments are kept.
  void write_comment_char(char c);
  // Parameter blocks written whole, each between its '%'s.
  void write_parameter_blocks(const std::vector<std::string>& blocks);
  // A further part of a Split states again what the output has stated so far.
  void write_part_head();

  // Arcs.
  void write_arc_block(int g);
  bool short_arc(int g) const;
  // Whether quadrant-mode arcs are written in 360 mode, by their centres.
  bool quadrant_arcs_as_360() const;
  void write_arc_mode(bool quadrant);
  // quadrant: the offsets are magnitudes, read in quadrant mode.
  void approximate_arc(int g, bool quadrant, int32_t start_x, int32_t start_y, int32_t end_x,
                       int32_t end_y, int32_t ci, int32_t cj);
  // The vector from an arc's centre to its start (quadrant mode takes the
  // signs of the offsets from the direction of travel).
  static void arc_start_vector(int g, bool quadrant, int32_t start_x, int32_t start_y,
                               int32_t end_x, int32_t end_y, int32_t ci, int32_t cj, int64_t& sx,
                               int64_t& sy);

  // Picture: the motion being written, added to picture.
  void picture_motion();
  void picture_arc(int g, bool quadrant, int32_t ci, int32_t cj);
  // The apertures and macros the blocks define and the polarity they set.
  void picture_parameters(const std::vector<std::string>& blocks);
  // The arc about to be written as a reader takes it.
  PictureItem written_arc(int g, bool quadrant, int32_t ci, int32_t cj) const;

  // Verification: the digest of what is written, beside the picture.
  void digest_motion();
  void digest_piece(int d, bool last, PicturePoint from, PicturePoint to);
  void digest_arc(int g, bool quadrant, int32_t ci, int32_t cj);
  void digest_region(bool begin);

  OutputState state;
  OutputStream stream;
  ArcState arcs;
  PartHead part_head;  // what a further part of a Split states again
  // When set, every written motion is also added to it.
  Picture* picture = nullptr;
  PlotDigest* digest = nullptr;  // the output under way's; none when not verified
  // The motions are counted for the report and the summary; a reading that
  // only proves an output has no use for the counts.
  bool count_statistics = true;

 private:
  const Environment& env_;
  const RunState& run_;
  BlockReader& reader_;  // the block being written, its position; its block errors
  const PointTransform& transform_;
  ActionReport& report_;  // the statistics of what is written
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

// A move of length 0 is dropped. The first flash at a point, and a draw of
// length 0 made with the shutter closed (a round pad), are written; so is
// every D02 in a region, which starts a contour where it stands.
inline void OutputWriter::emit_linear_if_due() {
  OutputState& o = state;
  if (!o.no_move) {
    write_linear_block();
    return;
  }
  if (!(reader_.fields.block_fields & (field_x | field_y | field_d))) return;
  const bool opens_shutter = o.opens_shutter();
  if (opens_shutter && o.contour_d01) o.last_d_out = 0;  // its D01 is written
  const bool starts_contour =
      run_.region && o.d_function == 2 && (reader_.fields.block_fields & field_d);
  if (starts_contour) o.last_d_out = 0;  // a block of its own D02, not an empty one
  if (opens_shutter || starts_contour) write_linear_block();
}

// The motion being written, in the digest of the output.
inline void OutputWriter::digest_motion() {
  const OutputState& o = state;
  // Before any aperture is selected nothing is exposed (a region needs none).
  if (o.d_function == 2 || (o.aperture == 0 && !run_.region)) return;
  const int d_code = output_d_code(env_, o.aperture);
  const PicturePoint to{o.new_x, o.new_y};
  const auto position = [this] { return reader_.read_position(); };
  if (o.d_function == 3) {
    digest->add_flash(to, d_code, run_.region != 0, position);
    return;
  }
  const PicturePoint from{static_cast<int32_t>(static_cast<int64_t>(o.new_x) - o.delta_x),
                          static_cast<int32_t>(static_cast<int64_t>(o.new_y) - o.delta_y)};
  digest->add_stroke(from, to, d_code, run_.region != 0, position);
}

}  // namespace convert
