/*
 * Runs one action from start to end. The number formats are copied from the environment, the
 * limits and flags of the reader and writer are derived from them, then the file list is walked
 * with run_file as its callback while the report gathers counts. The tables must load before
 * anything else changes, and the report must be open before the walk and finished before it is
 * closed.
 */
#include <algorithm>
#include <cstdio>

#include "convert/engine/engine.h"
#include "convert/engine/message_text.h"
#include "convert/engine/powers.h"

namespace convert {

// What the input format gives; again for each file that brings its own.
void Engine::prepare_input() {
  reader.in_total_digits =
      static_cast<uint8_t>(std::min(in_format.int_digits + in_format.dec_digits, pow10_max));
  // A file that states its own format, with leading zeros omitted, may
  // write more integer digits than it declares: its numbers still say
  // their values.
  reader.digits_as_written =
      env.in_format_from_file && in_format.zero_suppression == ZeroSuppression::leading ? 1 : 0;
  // Three decimal digits give 1000, the input steps in one unit.
  run.in_unit_factor = static_cast<int32_t>(pow10(in_format.dec_digits));
}

void Engine::prepare_action() {
  report.clear_statistics();
  run.split_counter = 1;
  reader.in_block_end_char = block_end_table[env.in_block_end & 3];
  writer.state.block_end_char = block_end_table[env.out_block_end & 3];
  writer.state.xy_every_block = (env.output_options & option_xy) ? 1 : 0;
  // A working copy, which prepare_input reads; both formats must be set before transform_setup
  // takes them.
  in_format = env.in_format;
  prepare_input();
  out_format = env.out_format;
  prepare_output();
  transform_setup.set_up(in_format.units, in_format, out_format);
  writer.arcs.quadrant_error_reported = 0;
  precision_said_ = false;
}

void Engine::prepare_output() {
  writer.state.out_total_digits =
      static_cast<uint8_t>(std::min(out_format.int_digits + out_format.dec_digits, pow10_max));
  writer.state.zero_padded = out_format.zero_suppression == ZeroSuppression::all ? 1 : 0;
  writer.state.trailing_zeros = out_format.zero_suppression == ZeroSuppression::trailing ? 1 : 0;
  writer.state.absolute_out = out_format.coordinate_mode == CoordinateMode::absolute ? 1 : 0;
  writer.state.out_limit = pow10(writer.state.out_total_digits);
  // The min keeps an out_limit beyond 32 bits from wrapping in the cast; 3 + 2 digits give 100000.
  writer.state.fits_limit =
      out_format.zero_suppression == ZeroSuppression::trailing
          ? static_cast<uint32_t>(std::min<int64_t>(writer.state.out_limit, UINT32_MAX))
          : UINT32_MAX;
  if (writer.picture != nullptr)
    writer.picture->set_units(out_format.units == Units::mm, out_format.dec_digits);
}

// The flag is set only once something is lost, so a later file with another format can still bring
// the warning when earlier ones lost nothing.
void Engine::say_precision_lost() {
  if (precision_said_ || env.action == Action::inspect || write_nothing) return;
  const std::string lost = precision_lost(in_format, out_format);
  if (lost.empty()) return;
  precision_said_ = true;
  host.post_warning(lost.c_str());
}

ActionResult Engine::run_action() {
  ActionResult result;
  if (!tables.load()) {
    result.refused = true;  // nothing touched, not even the report
    return result;
  }
  prepare_action();
  verified_files = 0;
  report.open(files);

  host.poll_break();  // a Ctrl-Break from before the action does not abort it
  files_begun = 0;
  result.files_ok = files.walk_file_list([this](const char* in, const char* out, int,
                                                int) { return run_file(in, out) ? 1 : 0; },
                                         env.in_file_name, env.out_file_name, 0) != 0;

  result.file_begun = files_begun > 0;
  // Writes the tables, so the file must still be open. A report that fails shows in report_written
  // and leaves files_ok alone.
  report.finish();
  result.files_verified = verified_files;
  result.report_written = report.close();
  return result;
}

}  // namespace convert
