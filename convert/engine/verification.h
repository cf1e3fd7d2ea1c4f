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
#include <type_traits>
#include <vector>

#include "convert/engine/error_code.h"
#include "convert/engine/picture.h"

namespace convert {

class InputFile;

enum class DigestKind : uint8_t { stroke, arc, flash, edge, arc_edge, region_start, region_end };

// One item as both sides reduce it: a region's edges and a flash inside a
// region carry no D Code (the aperture selected inside a region reaches the
// output only after it; such a flash exposes nothing).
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

  // A draw of length 0 where the last draw ended (a chord rounded away) is
  // no item, nor one in a region: with the shutter open the output cannot
  // say it. (With another aperture or polarity it would add to the plot,
  // and goes unproven.) position is where the item was read (a number, or
  // what gives it: only some items keep theirs).
  template <class Position>
  void add_stroke(PicturePoint from, PicturePoint to, int d_code, bool region,
                  const Position& position) {
    const DigestKind kind = region ? DigestKind::edge : DigestKind::stroke;
    const int16_t d = static_cast<int16_t>(region ? 0 : d_code);
    if (from == to && (region || (have_last_ && last_to_ == to))) {
      have_last_ = true;
      last_to_ = to;
      return;
    }
    have_last_ = true;
    last_to_ = to;
    flash_last_ = false;
    if (capture_part_ >= 0) {
      keep(kind, d, from, to, {}, false, position_of(position));
      return;
    }
    // (One multiplication fewer than for an arc: the mix that follows
    // spreads the end's bits too.)
    push((head(kind, d, false) * 0xC2B2AE3D27D4EB4FULL) ^ (pair(from) * 0x165667B19E3779F9ULL) ^
             pair(to),
         position);
  }
  void add_arc(PicturePoint from, PicturePoint to, PicturePoint centre, bool clockwise, int d_code,
               bool region, uint32_t position);
  // A flash where the last item flashed the same aperture in the same
  // polarity adds nothing to the plot: it is no item (a reader drops it
  // as a repeat, a writer may say it again).
  template <class Position>
  void add_flash(PicturePoint at, int d_code, bool region, const Position& position) {
    have_last_ = false;
    const int16_t d = static_cast<int16_t>(region ? 0 : d_code);
    if (flash_last_ && last_flash_ == at && last_flash_d_ == d && last_flash_dark_ == dark_) return;
    flash_last_ = true;
    last_flash_ = at;
    last_flash_d_ = d;
    last_flash_dark_ = dark_;
    if (capture_part_ >= 0) {
      keep(DigestKind::flash, d, at, at, {}, false, position_of(position));
      return;
    }
    push((head(DigestKind::flash, d, false) * 0xC2B2AE3D27D4EB4FULL) ^
             (pair(at) * 0x165667B19E3779F9ULL),
         position);
  }
  void set_polarity(bool dark) { dark_ = dark; }
  // The %LP among parameter blocks as they are written.
  void note_parameters(const std::vector<std::string>& blocks);
  void begin_region(uint32_t position);
  void end_region(uint32_t position);
  // A region left without its end (a file's end, an M02): no item, as a
  // reading that stops at the file's end never meets it.
  void leave_region() {
    region_left_open_ |= in_region_;
    in_region_ = false;
  }
  // A block error the user chose to ignore while the output was written:
  // what it left in the output (a parameter written as it came) is read
  // back with the same error.
  void note_ignored(ErrorCode code) { ignored_ |= bit(code); }
  bool ignored(ErrorCode code) const { return (ignored_ & bit(code)) != 0; }
  // An M02 written, ending the output's first size bytes.
  void note_end_of_plot(uint64_t size) { end_of_plot_ = size; }
  // The output's end as the writer left it: an output of size bytes ends
  // with an M02; a region was left open.
  bool ends_plot(uint64_t size) const { return end_of_plot_ == size; }
  bool region_left_open() const { return region_left_open_ || in_region_; }

  // The digests of the output file under way: one for each chunk_items
  // items, the last one for the rest.
  std::vector<uint64_t> digests() const;
  uint64_t count() const { return capture_part_ >= 0 ? captured_total_ : count_; }
  int part() const { return part_; }
  // The reading side: where each chunk's first item was read.
  const std::vector<uint32_t>& chunk_positions() const { return chunk_positions_; }

  // Keeps the items [first, first + count) of the part-th output file of an
  // input (from 0) in captured, instead of digests.
  void capture(int part, uint64_t first, uint64_t count);
  std::vector<DigestItem> captured;

 private:
  // The block errors are numbered below 32.
  static uint32_t bit(ErrorCode code) { return 1u << (static_cast<unsigned>(code) & 31u); }
  static uint64_t pair(PicturePoint p) {
    return static_cast<uint32_t>(p.x) | (static_cast<uint64_t>(static_cast<uint32_t>(p.y)) << 32);
  }
  uint64_t head(DigestKind kind, int16_t d_code, bool clockwise) const {
    return (static_cast<uint64_t>(kind) + 1) | (dark_ ? 0x100u : 0u) | (clockwise ? 0x200u : 0u) |
           (static_cast<uint64_t>(static_cast<uint16_t>(d_code)) << 16);
  }
  template <class Position>
  static uint32_t position_of(const Position& position) {
    if constexpr (std::is_invocable_v<Position>) {
      return position();
    } else {
      return position;
    }
  }
  template <class Position>
  void push(uint64_t word, const Position& position) {
    if ((count_ & (chunk_items - 1)) == 0) start_chunk(position_of(position));
    ++count_;
    const uint64_t h = (hash_ ^ word) * 0x9E3779B97F4A7C15ULL;
    hash_ = h ^ (h >> 32);
  }
  void start_chunk(uint32_t position);
  void region_mark(DigestKind kind, uint32_t position);
  void keep(DigestKind kind, int16_t d_code, PicturePoint from, PicturePoint to,
            PicturePoint centre, bool clockwise, uint32_t position);

  bool dark_ = true;
  bool in_region_ = false;
  uint64_t end_of_plot_ = UINT64_MAX;
  uint32_t ignored_ = 0;
  bool region_left_open_ = false;
  // The end of the last draw, a region's edges among them: a draw of
  // length 0 there is no item.
  bool have_last_ = false;
  PicturePoint last_to_;
  // The last item was a flash: where, with which D Code, in which polarity.
  bool flash_last_ = false;
  PicturePoint last_flash_;
  int16_t last_flash_d_ = 0;
  bool last_flash_dark_ = true;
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

// Where two sides first differ beyond one output unit: what differs (said
// after "block N, "; empty when they agree within it), both items in full,
// and the index of the item read there.
struct Difference {
  std::string what;
  std::string detail;
  std::size_t index = 0;
};
Difference first_difference(const std::vector<DigestItem>& written,
                            const std::vector<DigestItem>& read, bool written_whole,
                            bool read_whole);

// The number of blocks of a file that end before its byte position, each
// block end outside parameter blocks and each parameter block counted.
// The file is read from where it stands.
uint64_t block_number(InputFile& file, uint64_t position, char block_end);

}  // namespace convert
