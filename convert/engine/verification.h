// Every output proven: a file the engine has written is read back with the
// output's own format, as Inspect reads, and what is read is held against
// what the writer meant. Both sides reduce their plot (strokes, arcs,
// flashes and region edges, each with its D Code and polarity, in output
// units) to a digest for every few thousand items, so no picture is kept.
// Only when the digests differ are both sides made again, a window of items
// around the first difference, and compared item by item within one unit of
// the output's last digit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/engine/picture.h"

namespace convert {

enum class DigestKind : uint8_t { stroke, arc, flash, edge, arc_edge, region_start, region_end };

// One item as both sides reduce it: a region's edges carry no D Code (the
// aperture selected inside a region reaches the output only after it).
struct DigestItem {
  DigestKind kind = DigestKind::stroke;
  bool dark = true;
  bool clockwise = false;
  int16_t d_code = 0;
  PicturePoint from;  // a flash: its point
  PicturePoint to;
  PicturePoint centre;
  uint32_t position = 0;  // the reading side: the output's bytes read by then
};

class PlotDigest {
 public:
  static constexpr uint64_t chunk_items = 4096;

  // A new output file: its digests start empty. The polarity in force
  // carries on (a further part of a Split states it again).
  void begin_file();
  // A new input file: its first output starts in dark polarity.
  void begin_input();

  void add_stroke(PicturePoint from, PicturePoint to, int d_code, bool region, uint32_t position);
  void add_arc(PicturePoint from, PicturePoint to, PicturePoint centre, bool clockwise,
               int d_code, bool region, uint32_t position);
  void add_flash(PicturePoint at, int d_code, uint32_t position);
  void set_polarity(bool dark) { dark_ = dark; }
  // The %LP among parameter blocks as they are written.
  void note_parameters(const std::vector<std::string>& blocks);
  void begin_region(uint32_t position);
  void end_region(uint32_t position);

  // The digests of the output file under way: one for each chunk_items
  // items, the last one for the rest.
  std::vector<uint64_t> digests() const;
  uint64_t count() const { return capture_part_ >= 0 ? captured_total_ : count_; }
  int part() const { return part_; }
  // The reading side: where each chunk's first item was read.
  const std::vector<uint32_t>& chunk_positions() const { return chunk_positions_; }

  // Keeps the items [first, first + count) of the part-th output file of an
  // input (from 0) in captured.
  void capture(int part, uint64_t first, uint64_t count);
  std::vector<DigestItem> captured;

 private:
  void add(const DigestItem& item);

  bool dark_ = true;
  bool in_region_ = false;
  // The end of the last stroke or arc: a draw of length 0 there adds nothing.
  bool have_last_ = false;
  DigestItem last_;
  uint64_t count_ = 0;
  uint64_t hash_ = 0;
  std::vector<uint64_t> chunks_;
  std::vector<uint32_t> chunk_positions_;
  int part_ = -1;
  int capture_part_ = -1;
  uint64_t capture_first_ = 0;
  uint64_t capture_count_ = 0;
  uint64_t captured_total_ = 0;  // items of the captured part
};

// Where two sides first differ beyond one output unit, said as the message
// after "block N, "; empty when they agree within it.
std::string first_difference(const std::vector<DigestItem>& written,
                             const std::vector<DigestItem>& read, bool written_whole,
                             bool read_whole, std::size_t& index);

// The number (from 1) of the block of text that holds byte position of a
// file, counting each block end outside parameter blocks and each parameter
// block.
uint64_t block_number(const std::string& path, uint64_t position, char block_end);

}  // namespace convert
