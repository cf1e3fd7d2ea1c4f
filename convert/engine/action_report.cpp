/*
 * Adds up the counts of an action and turns them into the report's text and the summary the host
 * shows. Text passes through write, which does nothing after a first failure, so callers need no
 * checks and close tells whether the whole report was written. The counts must be cleared before
 * an action and complete before finish, which works out the totals and the highest D Code that the
 * tables depend on.
 */
#include "convert/engine/action_report.h"

#include <cstdio>

#include "convert/engine/message_text.h"
#include "convert/engine/powers.h"

namespace convert {

namespace {

constexpr const char* report_name = "report.cvt";
constexpr const char* dash_line = "----------------------------------------\n";

}  // namespace

void ActionReport::open(FileService& files) {
  file_ = files.create_report(report_name);
  failed_ = false;
  first_file_line_ = true;
  if (file_ == nullptr) {
    host_.post_message(format_line("\aCan't %s file '%s'", "write", report_name).c_str());
  }
  // Reached without a file too: write then does nothing, and the action goes on.
  write("\n\n  ---- CONVERT Report ----    " + files.timestamp_text() +
        "  --Input--                               --Output--\n");
}

// Totals are added to, not set: a second call without clear_statistics in between would count
// everything twice.
void ActionReport::finish() {
  for (int d = 4; d < statistics_size; ++d) {
    statistics.total_traces += statistics.trace_count[d];
    statistics.total_pads += statistics.pad_count[d];
  }
  find_highest_d_code();
  write_tables();
}

bool ActionReport::close() {
  bool written = file_ != nullptr && !failed_;
  // A close that fails makes the report incomplete as a failed write does; it is reported only
  // when no write failed before, so the user is not told twice.
  if (file_ != nullptr && !file_->close() && !failed_) {
    written = false;
    host_.post_message("\aCan't write file 'report.cvt'");
  }
  file_.reset();
  return written;
}

void ActionReport::write(const std::string& text) {
  if (file_ == nullptr || failed_) return;
  if (!file_->write(text.data(), text.size())) {
    failed_ = true;
    host_.post_message("\aCan't write file 'report.cvt'");
  }
}

void ActionReport::write_file_line(const char* input_name, const char* output_name) {
  std::string line = "  ";
  line += first_file_line_ ? input_name : "";
  // The output name starts at column 42: two spaces and "in.pho" make 8 characters, so 34 spaces
  // follow. A longer input name is not cut.
  if (line.size() < 42) line.resize(42, ' ');
  line += output_name ? output_name : "";
  line += '\n';
  first_file_line_ = false;
  write(line);
}

std::string ActionReport::summary_line() const {
  const PlotStatistics& s = statistics;
  // Other is what remains of the total, arcs included: 5 traces with H=2, V=1 and 45s=1 leave 1.
  const int64_t h = s.line_traces[trace_horizontal];
  const int64_t v = s.line_traces[trace_vertical];
  const int64_t diagonal = s.line_traces[trace_diagonal];
  // Whole: the message line cuts it to its width, the report and the command
  // line keep every count.
  char text[160];
  std::snprintf(
      text, sizeof text, "%lld traces (H=%lld V=%lld 45s=%lld other=%lld), %lld pads in %d file(s)",
      static_cast<long long>(s.total_traces), static_cast<long long>(h), static_cast<long long>(v),
      static_cast<long long>(diagonal), static_cast<long long>(s.total_traces - h - v - diagonal),
      static_cast<long long>(s.total_pads), s.file_count);
  return text;
}

std::string ActionReport::corners_line() const {
  const PlotStatistics& s = statistics;
  // Corners are kept in output steps: at three decimals 4000 / 1000 reads 4.000.
  const double unit = static_cast<double>(pow10(out_format_.dec_digits));
  return format_line("Plot corners: (%.3f,%.3f) --- (%.3f,%.3f) %s. Highest DC=%d", s.min_x / unit,
                     s.min_y / unit, s.max_x / unit, s.max_y / unit,
                     out_format_.units == Units::mm ? "mm" : "inches", s.highest_d_code);
}

// The highest D Code is worked out from this action's counts even when no
// file ended without error, so the table never shows another action's codes.
void ActionReport::find_highest_d_code() {
  PlotStatistics& s = statistics;
  s.highest_d_code = 0;
  // Downwards, so the first used code found is the highest; 0 stays when none is used.
  for (int d = d_code_count - 1; d >= 4; --d) {
    if (d_code_used(d)) {
      s.highest_d_code = static_cast<int16_t>(d);
      return;
    }
  }
}

void ActionReport::write_tables() {
  PlotStatistics& s = statistics;
  // The host gets the summary only when file_count is not 0. The report gets it whenever a D Code
  // was used, so a failed file's counts still appear there, with 0 file(s).
  if (s.file_count != 0) host_.show_summary(summary_line().c_str());
  if (s.highest_d_code == 0) {
    write("No plot data!\n");
    return;
  }
  write("\n" + summary_line() + "\n");
  write(corners_line() + "\n\n\n");
  write(" D Code   Mapped to    Traces      Pads\n");
  write(dash_line);
  for (int d = 4; d <= s.highest_d_code; ++d) {
    if (!d_code_used(d)) continue;
    char mapped[8] = "";
    // The column stays blank for a code that maps to itself.
    if (d_code_transcoded(d)) std::snprintf(mapped, sizeof mapped, "%d", env_.d_code_map[d]);
    char row[120];
    std::snprintf(row, sizeof row, "  %-3d        %-3s        %-5lld       %-5lld\n", d, mapped,
                  static_cast<long long>(s.trace_count[d]), static_cast<long long>(s.pad_count[d]));
    write(row);
  }
  write(dash_line);
}

}  // namespace convert
