// The conversion engine: an action run file by file, block by block. The
// block reader (block_reader.h) takes the input apart, the output stream
// (output_writer.h) and the report (action_report.h) take what is written;
// the engine holds the records of the conversion between them. It reads the
// Environment, talks to its surroundings through EngineHost and FileService,
// and nothing else.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "convert/engine/action_report.h"
#include "convert/engine/aperture_table_file.h"
#include "convert/engine/arcs.h"
#include "convert/engine/block_reader.h"
#include "convert/engine/conversion_run.h"
#include "convert/engine/engine_host.h"
#include "convert/engine/environment.h"
#include "convert/engine/error_code.h"
#include "convert/engine/file_service.h"
#include "convert/engine/input_format.h"
#include "convert/engine/output_writer.h"
#include "convert/engine/parameters.h"
#include "convert/engine/part_head.h"
#include "convert/engine/picture.h"
#include "convert/engine/plain_block.h"
#include "convert/engine/powers.h"
#include "convert/engine/statistics.h"
#include "convert/engine/aperture_table_use.h"
#include "convert/engine/transform.h"
#include "convert/engine/verification.h"

namespace convert {

// What an action leaves for its caller.
struct ActionResult {
  bool files_ok = false;       // every file ended without error (the walk's result)
  bool report_written = false;  // "report.cvt" was created and written in full
  bool refused = false;  // stopped before anything was touched; the message says why
  int files_verified = 0;  // outputs read back and found as written
  bool file_begun = false;  // a file was begun: its input and output were opened
};

class Engine : private BlockReaderEvents {
 public:
  Engine(const Environment& environment, EngineHost& host, FileService& files);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Action driver.
  ActionResult run_action();
  // The report's, for the hosts.
  void clear_statistics() { report.clear_statistics(); }
  void find_highest_d_code() { report.find_highest_d_code(); }
  bool d_code_used(int d) const { return report.d_code_used(d); }
  bool d_code_transcoded(int d) const { return report.d_code_transcoded(d); }
  std::string summary_line() const { return report.summary_line(); }
  std::string corners_line() const { return report.corners_line(); }
  // Everything run_action derives from the Environment before the walk.
  void prepare_action();
  // The values derived from in_format.
  void prepare_input();
  // The values derived from out_format.
  void prepare_output();

  // Conversion run.
  bool run_file(const char* input_name, const char* output_name);
  void begin_file_state();
  void read_file_blocks(const char* input_name);
  void check_file_read(const char* input_name);
  // With the format from the file: reads it from the open input's head into
  // in_format; false after the message when the file does not say it.
  bool take_file_format(const char* input_name);
  void reset_file_state();
  // "Converting file '%s' to file '%s'" (or "Inspecting ...") as the status.
  void post_progress();
  void reset_position();
  bool select_aperture();
  bool prepare_motion();
  bool write_aperture_change();  // false when the aperture in force is deleted
  bool write_aperture_selection();  // the part that writes, when it changed
  void handle_m_code();
  bool open_run_output();
  bool finish_output();
  void dispatch_block();
  bool dispatch_g(int g);
  // The G codes of dispatch_g that take more than a line: an arc (false
  // when it cannot be written), a region's start or end, G70 or G71, G90
  // or G91.
  bool arc_motion(int direction);
  void region_edge(bool begin);
  void units_change(Units units);
  void coordinate_mode_change(bool absolute);
  // G00 and G01: the interpolation is linear from here on.
  void linear_motion() {
    reader.modal_g = 1;
    if (prepare_motion()) emit_linear_if_due();
  }
  void write_units_g();  // false when the block ends here (its M code is not handled)
  void write_part_head();

  // Streams of the file being converted: the input is read from its start
  // (the reader is primed), the output written from its start (nothing is
  // written with discard, as for the null device).
  void begin_input(std::unique_ptr<InputFile> file) { reader.begin(std::move(file)); }
  void begin_output(std::unique_ptr<OutputFile> file, bool discard);

  // The reader's, for the writer and the digest.
  uint32_t char_count() const { return reader.char_count(); }
  uint32_t read_position() const { return reader.read_position(); }
  bool parse_block() { return reader.parse_block(); }
  // The block-error question; an answer of ignore returns.
  void report_block_error(ErrorCode code) override;
  // Where nobody reads the questions, at most this many of a file are shown.
  static constexpr uint32_t shown_questions_max = 100;
  // At the end of the input: the plot must have ended (a Gerber-format
  // file), and outside a region.
  void check_input_end();
  bool cut_end_of_plot() const;
  void block_error(ErrorCode code);
  [[noreturn]] void raise_error(ErrorCode code);
  void write_comment_char(char c);
  // A parameter block the reader has read whole, written as the output
  // needs it.
  void parameter_block() override;
  void write_parameter_block();
  void note_parameter_result(const ParameterResult& result);
  // At the end of a block of step and repeat copies (the next %SR, the end
  // of the plot or of the input): true when the input was set back to the
  // block's start for its next copy, in the state it started with.
  bool next_repeat_copy();
  void write_parameter_blocks(const std::vector<std::string>& blocks);
  ParameterSetup parameter_setup() const;

  // Apertures from the table that goes with the input.
  // Reads it before anything is touched; false after its message.
  bool load_aperture_table();
  // Reads the input through once without writing to learn the D Codes it
  // uses: ErrorCode::no_aperture after the message when the table lacks one of
  // them, ErrorCode::aborted after a Ctrl-C.
  ErrorCode check_table_apertures(const char* input_name);
  // Input D Codes selected and defined neither by the file nor by the table.
  std::vector<int> missing_apertures(const ApertureUse& use) const;
  // The report's lines and the message on the codes of use; returns the
  // number of codes without an aperture.
  int report_table_use(const ApertureUse& use, bool with_unused);
  // %FS, %MO and an %ADD for each code the table fills, at an output's start.
  void write_table_header();
  // The table's apertures in the picture of what Inspect reads.
  void picture_table_apertures();
  // The output's setup with the table's units in place of the input's.
  ParameterSetup table_setup() const;

  // Transformation.
  void set_up_transform(Units input_units);
  void rotate_point(int32_t x, int32_t y, int32_t& rx, int32_t& ry);
  [[gnu::always_inline]] void transform_point(int32_t x, int32_t y) {
    const TransformSetup& t = transform_setup;
    int32_t nx = x;
    int32_t ny = y;
    if (t.work_rotation != 0) rotate_point(x, y, nx, ny);
    if (t.work_mirror) nx = checked_long(-static_cast<int64_t>(nx));
    if (t.scaling_active || t.digit_shift != 0) scale_and_shift(nx, ny);
    output.new_x = nx;
    output.new_y = ny;
  }
  // The scale and digit shift of output points and arc centres.
  [[gnu::always_inline]] void scale_and_shift(int32_t& x, int32_t& y) {
    const TransformSetup& t = transform_setup;
    if (t.scaling_active) {
      x = checked_round(x * t.work_scale_x);
      y = checked_round(y * t.work_scale_y);
    }
    if (t.digit_shift != 0) {
      x = shift_digits(x);
      y = shift_digits(y);
    }
  }
  [[gnu::always_inline]] int32_t shift_digits(int64_t v) {
    const TransformSetup& t = transform_setup;
    if (t.digit_shift < 0) return checked_long(div_round_pow10(v, -t.digit_shift));
    if (t.digit_shift > 0) return checked_long(v * t.shift_factor);
    return checked_long(v);
  }
  int32_t checked_long(int64_t v) {  // raises number_too_large outside 32 bits
    if (!fits_long(v)) raise_error(ErrorCode::number_too_large);
    return static_cast<int32_t>(v);
  }
  // round_to_long, raising 4 outside 32 bits; within them the rounded value
  // always fits.
  int32_t checked_round(double v) {
    if (!(v > -2147483648.5 && v < 2147483647.5)) raise_error(ErrorCode::number_too_large);
    return static_cast<int32_t>(v >= 0.0 ? v + 0.5 : v - 0.5);
  }

  // Output writer.
  void write_number(int32_t v);
  // The number in the output style at p, which has room for number_room
  // bytes; returns its end. Raises 4 for a number too large for Trailing.
  static constexpr size_t number_room = 24;
  char* format_number(char* p, int32_t v);
  void check_number_fits(uint32_t magnitude);
  void write_block_end();
  char* put_block_end(char* p) const;  // at p, which has room for 3; returns the end
  void write_d_function();
  // The D function of the block at p, which has room for 3, when the output
  // needs it; the exposure state moves on. Returns the end.
  char* put_d_function(char* p);
  bool write_motion(int g);  // false when a split step already ended the motion
  void write_linear_block();
  void emit_linear_if_due();
  void split_long_step(int64_t dx, int64_t dy);
  bool flush_output() { return output_stream_.flush(); }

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
  void picture_parameters(const std::vector<std::string>& blocks);
  // The arc about to be written as a reader takes it.
  PictureItem written_arc(int g, bool quadrant, int32_t ci, int32_t cj) const;

  // Verification: the digest of what is written, beside the picture.
  void begin_digest(bool discard);  // the output just opened
  void digest_motion();
  void digest_piece(int d, bool last, PicturePoint from, PicturePoint to);
  void digest_arc(int g, bool quadrant, int32_t ci, int32_t cj);
  void digest_region(bool begin);
  // The output written, still open, read back and held against the digest;
  // false after the message when it differs (the file has failed, what was
  // written is kept) or a Ctrl-C stopped the reading.
  bool verify_written_output();

  const Environment& env;
  // The input's format: the settings', or the file's own.
  NumberFormat in_format;
  // The output's format: the settings', or (out_format_from_input) the
  // input's.
  NumberFormat out_format;
  EngineHost& host;
  FileService& files;

  BlockReader reader{in_format, host, files, *this};
  BlockFields& fields = reader.fields;
  RunState run;
  TransformSetup transform_setup;
  OutputState output;
  ArcState arcs;
  ActionReport report{env, out_format, host};
  PlotStatistics& statistics = report.statistics;
  ParameterRewriter parameters;
  ApertureTable table;
  bool table_loaded = false;
  ApertureUse aperture_use;  // of the file being read
  int files_begun = 0;  // in this action: files whose input and output were opened
  std::bitset<d_code_count> table_fills;  // input D Codes the header defines
  PartHead part_head;

  // When set, every written motion is also added to it.
  Picture* picture = nullptr;
  // Output goes to the null device whatever the action, as for Inspect,
  // while the transformations stay those of the action.
  bool write_nothing = false;
  // Each output of Convert and Split is read back before it is settled.
  bool verify_outputs = true;
  // The motions are counted for the report and the summary; a reading that
  // only proves an output has no use for the counts.
  bool count_statistics = true;
  // What the digest hooks add to instead of the engine's own: the reading
  // of an output, or a writing made again.
  PlotDigest* fixed_digest = nullptr;
  PlotDigest* digest = nullptr;  // the output under way's; none when not verified
  int verified_files = 0;

 private:
  void post_error_line(ErrorCode code);

  // Says once an action that the output keeps fewer decimals than the input.
  void say_precision_lost();

  bool precision_said_ = false;
  OutputStream output_stream_;
  PlotDigest own_digest_;
  // The %LP, %LM, %LR and %LS in force in the output ("" for none yet).
  std::string object_state_[4];
  // A block of step and repeat copies being written out copy by copy: what
  // each pass starts from.
  struct CopyPass {
    bool active = false;
    RepeatCopies copies;
    int next = 1;  // the copy the next pass writes
    off_t start = 0;  // the input's byte after the %SR
    int32_t in_unit_factor = 1;
    Units input_units = Units::inch;
    BlockFields fields;
    int32_t pos_x = 0, pos_y = 0, offset_x = 0, offset_y = 0;
    uint8_t absolute_input = 1, modal_g = 1, d_function = 2, quadrant_mode = 0, region = 0;
    int16_t aperture = 0;
    std::string objects[4];
  };
  CopyPass copy_pass_;
  void begin_repeat_copies(const RepeatCopies& copies);
  void note_object_state(const std::vector<std::string>& blocks);
};

// A move of length 0 is dropped. The first flash at a point, and a draw of
// length 0 made with the shutter closed (a round pad), are written; so is
// every D02 in a region, which starts a contour where it stands.
inline void Engine::emit_linear_if_due() {
  OutputState& o = output;
  if (!o.no_move) {
    write_linear_block();
    return;
  }
  if (!(reader.fields.block_fields & (field_x | field_y | field_d))) return;
  const bool opens_shutter = (o.d_function == 3 && o.last_d_out != 3) ||
                             (o.d_function == 1 && (o.last_d_out != 1 || o.contour_d01));
  if (opens_shutter && o.contour_d01) o.last_d_out = 0;  // its D01 is written
  const bool starts_contour = run.region && o.d_function == 2 && (reader.fields.block_fields & field_d);
  if (starts_contour) o.last_d_out = 0;  // a block of its own D02, not an empty one
  if (opens_shutter || starts_contour) write_linear_block();
}

// The motion being written, in the digest of the output.
inline void Engine::digest_motion() {
  const OutputState& o = output;
  // Before any aperture is selected nothing is exposed (a region needs none).
  if (o.d_function == 2 || (o.aperture == 0 && !run.region)) return;
  const int aperture = o.aperture;
  const int d_code =
      aperture >= 0 && aperture < d_code_count ? env.d_code_map[aperture] : aperture;
  const PicturePoint to{o.new_x, o.new_y};
  if (o.d_function == 3) {
    digest->add_flash(to, d_code, run.region != 0, read_position());
    return;
  }
  const PicturePoint from{static_cast<int32_t>(static_cast<int64_t>(o.new_x) - o.delta_x),
                          static_cast<int32_t>(static_cast<int64_t>(o.new_y) - o.delta_y)};
  digest->add_stroke(from, to, d_code, run.region != 0, read_position());
}

}  // namespace convert
