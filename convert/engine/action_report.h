// The report of an action: the counts of what it wrote, the report file
// ("report.cvt") with a line for each file and the tables at its end, and
// the summary and corners lines the hosts show.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "convert/engine/engine_host.h"
#include "convert/engine/environment.h"
#include "convert/engine/file_service.h"
#include "convert/engine/input_format.h"
#include "convert/engine/statistics.h"

namespace convert {

class ActionReport {
 public:
  ActionReport(const Environment& env, const NumberFormat& out_format, EngineHost& host)
      : env_(env), out_format_(out_format), host_(host) {}
  ActionReport(const ActionReport&) = delete;
  ActionReport& operator=(const ActionReport&) = delete;

  void clear_statistics() { statistics = PlotStatistics{}; }
  // One motion written, with the exposure it makes (2: none).
  void count_motion(int g, int exposure, int aperture, int32_t new_x, int32_t new_y,
                    int32_t delta_x, int32_t delta_y);
  bool d_code_used(int d) const {
    return statistics.trace_count[d] != 0 || statistics.pad_count[d] != 0;
  }
  bool d_code_transcoded(int d) const { return env_.d_code_map[d] != d; }
  // highest_d_code from the counts of this action.
  void find_highest_d_code();
  std::string summary_line() const;
  std::string corners_line() const;

  // Creates the report file (saying so when it cannot) and writes its head.
  void open(FileService& files);
  // The totals of the action, its summary shown and the tables written.
  void finish();
  // Closes the report file: true when it was created and written in full.
  bool close();
  void write(const std::string& text);
  // The next file line of a file names its input (the first only).
  void begin_file() { first_file_line_ = true; }
  void write_file_line(const char* input_name, const char* output_name);

  PlotStatistics statistics;

 private:
  void write_tables();

  const Environment& env_;
  const NumberFormat& out_format_;
  EngineHost& host_;
  std::unique_ptr<ReportFile> file_;
  bool failed_ = false;
  bool first_file_line_ = true;
};

inline void ActionReport::count_motion(int g, int exposure, int aperture, int32_t new_x,
                                       int32_t new_y, int32_t delta_x, int32_t delta_y) {
  PlotStatistics& s = statistics;
  // Counted without branches: the directions of traces follow no pattern
  // that a branch could guess.
  const bool trace = exposure == 1;
  s.trace_count[aperture] += trace;
  s.pad_count[aperture] += exposure == 3;
  // The direction from three tests at once, looked up: a step of no X is
  // vertical, one of no Y horizontal (no X and no Y: vertical), equal
  // magnitudes diagonal. (& rather than &&: no operand is branched on.)
  static constexpr uint8_t directions[8] = {trace_other,      trace_vertical, trace_horizontal,
                                            trace_vertical,   trace_diagonal, trace_vertical,
                                            trace_horizontal, trace_vertical};
  // (Equal magnitudes: the steps are equal or opposite, in 32 bits as they wrap.)
  const uint32_t step_x = static_cast<uint32_t>(delta_x);
  const uint32_t step_y = static_cast<uint32_t>(delta_y);
  const int key =
      (delta_x == 0) | (delta_y == 0) << 1 | ((step_x == step_y) | (step_x == 0u - step_y)) << 2;
  s.line_traces[directions[key]] += trace & (g == 1);
  // The extents move seldom once a plot is under way: a branch guesses them.
  if (new_x < s.min_x) s.min_x = new_x;
  if (new_x > s.max_x) s.max_x = new_x;
  if (new_y < s.min_y) s.min_y = new_y;
  if (new_y > s.max_y) s.max_y = new_y;
}

}  // namespace convert
