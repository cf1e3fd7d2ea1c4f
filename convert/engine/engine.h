// The conversion engine: an action run file by file, block by block. The
// block reader (block_reader.h) takes the input apart, the output writer
// (output_writer.h) writes the motions and codes into the output, and the
// report (action_report.h) counts them; the transformation (transform.h)
// and the aperture table (aperture_table_use.h) are beside them. The engine
// holds the records of the conversion between them. It reads the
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
#include "convert/engine/aperture_table_use.h"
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
#include "convert/engine/transform.h"
#include "convert/engine/verification.h"

namespace convert {

// What an action leaves for its caller.
struct ActionResult {
  bool files_ok = false;        // every file ended without error (the walk's result)
  bool report_written = false;  // "report.cvt" was created and written in full
  bool refused = false;         // stopped before anything was touched; the message says why
  int files_verified = 0;       // outputs read back and found as written
  bool file_begun = false;      // a file was begun: its input and output were opened
};

class Engine final : private BlockReaderEvents {
 public:
  Engine(const Environment& environment, EngineHost& host, FileService& files);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Action driver.
  ActionResult run_action();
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
  // prepare_motion worked into its caller, for the path of nearly every block.
  bool prepare_motion_inline();
  // The aperture in force written, where it changed; false when it is deleted.
  bool write_aperture_selection();
  void handle_m_code();
  bool open_run_output();
  bool finish_output();
  void dispatch_block();
  // Inspect and the reading back of an output write nothing, and most of
  // what they read is plain linear blocks: those ahead in the input go
  // straight to the counts and the digest, as linear_motion takes them.
  void read_discarded_plain_blocks();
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
    if (prepare_motion()) writer.emit_linear_if_due();
  }
  void write_units_g();  // false when the block ends here (its M code is not handled)

  // The block-error question; an answer of ignore returns.
  void report_block_error(ErrorCode code) override;
  // Where nobody reads the questions, at most this many of a file are shown.
  static constexpr uint32_t shown_questions_max = 100;
  // At the end of the input: the plot must have ended (a Gerber-format
  // file), and outside a region.
  void check_input_end();
  // A parameter block the reader has read whole, written as the output
  // needs it.
  void parameter_block() override;
  void write_parameter_block();
  void note_parameter_result(const ParameterResult& result);
  // At the end of a block of step and repeat copies (the next %SR, the end
  // of the plot or of the input): true when the input was set back to the
  // block's start for its next copy, in the state it started with.
  bool next_repeat_copy();

  // %FS, %MO and an %ADD for each code the table fills, at an output's start.
  void write_table_header();

  // Transformation: the input point (x, y) as the output's new point.
  [[gnu::always_inline]] void transform_point(int32_t x, int32_t y) {
    int32_t nx;
    int32_t ny;
    transform_setup.point(x, y, nx, ny);
    writer.state.new_x = nx;
    writer.state.new_y = ny;
  }

  // Verification: the output written, still open, read back and held
  // against the digest; false after the message when it differs (the file
  // has failed, what was written is kept) or a Ctrl-C stopped the reading.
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
  RunState run;
  PointTransform transform_setup{env};
  ActionReport report{env, out_format, host};
  OutputWriter writer{env, run, reader, transform_setup, report};
  ParameterRewriter parameters;
  TableApertures tables{env, host, files, report};
  ApertureUse aperture_use;  // of the file being read
  int files_begun = 0;       // in this action: files whose input and output were opened

  // Output goes to the null device whatever the action, as for Inspect,
  // while the transformations stay those of the action.
  bool write_nothing = false;
  // Each output of Convert and Split is read back before it is settled.
  bool verify_outputs = true;
  // Reading an output back: each aperture selection in it is taken as the
  // writer wrote it (select_aperture).
  bool selections_as_written = false;
  // What the digest hooks add to instead of the engine's own: the reading
  // of an output, or a writing made again.
  PlotDigest* fixed_digest = nullptr;
  int verified_files = 0;

 private:
  // Says once an action that the output keeps fewer decimals than the input.
  void say_precision_lost();

  bool precision_said_ = false;
  // The output is discarded, points are plain: read_discarded_plain_blocks
  // may take blocks (set as the output is opened).
  bool plain_discard_ = false;
  PlotDigest own_digest_;
  // The %LP, %LM, %LR and %LS in force in the output ("" for none yet).
  std::string object_state_[4];
  // A block of step and repeat copies being written out copy by copy: what
  // each pass starts from.
  struct CopyPass {
    bool active = false;
    RepeatCopies copies;
    int next = 1;     // the copy the next pass writes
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
};

}  // namespace convert
