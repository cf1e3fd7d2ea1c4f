/*
 * Turns the counts and extents of a plot into lines of text and writes report lines to an open
 * file descriptor. Nothing here adds to the counts; they are only cleared or read. The report's
 * descriptor, failure flag and first-line flag last from one call to the next, so an earlier write
 * decides what a later one does.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "convert/engine/engine.h"
#include "convert/engine/message_text.h"
#include "convert/engine/powers.h"
#include "posix/write_all.h"

namespace convert {

void Engine::clear_statistics() { statistics = PlotStatistics{}; }

// A negative descriptor means no report is wanted. The first failed write posts the one message,
// and later lines are dropped silently.
void Engine::report_write(const std::string& text) {
  if (report.fd < 0 || report.failed) return;
  if (!posix::write_all(report.fd, text.data(), text.size())) {
    report.failed = true;
    host.post_message("\aCan't write file 'report.cvt'");
  }
}

void Engine::write_file_line(const char* input_name, const char* output_name) {
  std::string line = "  ";
  line += report.first_report_line ? input_name : "";
  // Pads short names so that the output name starts at column 42; a longer name is not cut.
  if (line.size() < 42) line.resize(42, ' ');
  line += output_name ? output_name : "";
  line += '\n';
  report.first_report_line = false;
  report_write(line);
}

// d indexes the tables unchecked, so it must lie in 0..1000.
bool Engine::d_code_used(int d) const {
  return statistics.trace_count[d] != 0 || statistics.pad_count[d] != 0;
}

bool Engine::d_code_transcoded(int d) const { return env.d_code_map[d] != d; }

std::string Engine::summary_line() const {
  const PlotStatistics& s = statistics;
  const int64_t h = s.line_traces[trace_horizontal];
  const int64_t v = s.line_traces[trace_vertical];
  const int64_t diagonal = s.line_traces[trace_diagonal];
  // Whole: the message line cuts it to its width, the report and the command
  // line keep every count.
  char text[160];
  std::snprintf(text, sizeof text,
                "%lld traces (H=%lld V=%lld 45s=%lld other=%lld), %lld pads in %d file(s)",
                static_cast<long long>(s.total_traces), static_cast<long long>(h),
                static_cast<long long>(v), static_cast<long long>(diagonal),
                static_cast<long long>(s.total_traces - h - v - diagonal),
                static_cast<long long>(s.total_pads), s.file_count);
  return text;
}

std::string Engine::corners_line() const {
  const PlotStatistics& s = statistics;
  // With 3 decimal digits the unit is 1000, so 25400 prints as 25.400.
  const double unit = static_cast<double>(pow10(out_format.dec_digits));
  return format_line("Plot corners: (%.3f,%.3f) --- (%.3f,%.3f) %s. Highest DC=%d",
                s.min_x / unit, s.min_y / unit, s.max_x / unit, s.max_y / unit,
                out_format.units == Units::mm ? "mm" : "inches", s.highest_d_code);
}

}  // namespace convert
