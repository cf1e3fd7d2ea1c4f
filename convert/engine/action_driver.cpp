#include <algorithm>
#include <cstdio>

#include "convert/engine/engine.h"
#include "convert/engine/message_text.h"
#include "convert/engine/powers.h"

namespace convert {

namespace {

constexpr const char* report_name = "report.cvt";
constexpr const char* dash_line = "----------------------------------------\n";

}  // namespace

// What the input format gives; again for each file that brings its own.
void Engine::prepare_input() {
  reader.in_total_digits =
      static_cast<uint8_t>(std::min(in_format.int_digits + in_format.dec_digits, pow10_max));
  // A file that states its own format, with leading zeros omitted, may
  // write more integer digits than it declares: its numbers still say
  // their values.
  reader.digits_as_written =
      env.in_format_from_file && in_format.zero_suppression == ZeroSuppression::leading ? 1 : 0;
  run.in_unit_factor = static_cast<int32_t>(pow10(in_format.dec_digits));
}

void Engine::prepare_action() {
  clear_statistics();
  run.split_counter = 1;
  reader.in_block_end_char = block_end_table[env.in_block_end & 3];
  reader.out_block_end_char = block_end_table[env.out_block_end & 3];
  output.xy_every_block = (env.output_options & option_xy) ? 1 : 0;
  in_format = env.in_format;
  prepare_input();
  out_format = env.out_format;
  prepare_output();
  set_up_transform(in_format.units);
  arcs.quadrant_error_reported = 0;
  precision_said_ = false;
}

void Engine::prepare_output() {
  output.out_total_digits =
      static_cast<uint8_t>(std::min(out_format.int_digits + out_format.dec_digits, pow10_max));
  output.zero_padded = out_format.zero_suppression == ZeroSuppression::all ? 1 : 0;
  output.out_limit = pow10(output.out_total_digits);
  output.fits_limit = out_format.zero_suppression == ZeroSuppression::trailing
                          ? static_cast<uint32_t>(std::min<int64_t>(output.out_limit, UINT32_MAX))
                          : UINT32_MAX;
  if (picture != nullptr) picture->set_units(out_format.units == Units::mm, out_format.dec_digits);
}

void Engine::say_precision_lost() {
  if (precision_said_ || env.action == Action::inspect || write_nothing) return;
  const std::string lost = precision_lost(in_format, out_format);
  if (lost.empty()) return;
  precision_said_ = true;
  host.post_warning(lost.c_str());
}

ActionResult Engine::run_action() {
  ActionResult result;
  if (!load_aperture_table()) {
    result.refused = true;  // nothing touched, not even the report
    return result;
  }
  prepare_action();
  verified_files = 0;

  report = ReportFile{};
  report.fd = files.create_report(report_name);
  if (report.fd < 0) {
    host.post_message(format_line("\aCan't %s file '%s'", "write", report_name).c_str());
  }
  report_write("\n\n  ---- CONVERT Report ----    " + files.timestamp_text() +
               "  --Input--                               --Output--\n");

  host.poll_break();  // a Ctrl-Break from before the action does not abort it
  files_begun = 0;
  result.files_ok = files.walk_file_list(
                        [this](const char* in, const char* out, int, int) {
                          return run_file(in, out) ? 1 : 0;
                        },
                        env.in_file_name, env.out_file_name, 0) != 0;

  for (int d = 4; d < statistics_size; ++d) {
    statistics.total_traces += statistics.trace_count[d];
    statistics.total_pads += statistics.pad_count[d];
  }
  result.file_begun = files_begun > 0;
  write_report_tables();
  result.files_verified = verified_files;
  result.report_written = report.fd >= 0 && !report.failed;
  if (report.fd >= 0 && !files.close_report(report.fd) && !report.failed) {
    result.report_written = false;
    host.post_message("\aCan't write file 'report.cvt'");
  }
  report.fd = -1;
  return result;
}

// The highest D Code is worked out from this action's counts even when no
// file ended without error, so the table never shows another action's codes.
void Engine::find_highest_d_code() {
  PlotStatistics& s = statistics;
  s.highest_d_code = 0;
  for (int d = d_code_count - 1; d >= 4; --d) {
    if (d_code_used(d)) {
      s.highest_d_code = static_cast<int16_t>(d);
      return;
    }
  }
}

void Engine::write_report_tables() {
  PlotStatistics& s = statistics;
  find_highest_d_code();
  if (s.file_count != 0) host.show_summary(summary_line().c_str());
  if (s.highest_d_code == 0) {
    report_write("No plot data!\n");
    return;
  }
  report_write("\n" + summary_line() + "\n");
  report_write(corners_line() + "\n\n\n");
  report_write(" D Code   Mapped to    Traces      Pads\n");
  report_write(dash_line);
  for (int d = 4; d <= s.highest_d_code; ++d) {
    if (!d_code_used(d)) continue;
    char mapped[8] = "";
    if (d_code_transcoded(d)) std::snprintf(mapped, sizeof mapped, "%d", env.d_code_map[d]);
    char row[120];
    std::snprintf(row, sizeof row, "  %-3d        %-3s        %-5lld       %-5lld\n", d, mapped,
                  static_cast<long long>(s.trace_count[d]),
                  static_cast<long long>(s.pad_count[d]));
    report_write(row);
  }
  report_write(dash_line);
}

}  // namespace convert
