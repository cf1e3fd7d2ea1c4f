// What an action wrote: traces and pads per input D Code, straight traces by
// direction and the plot's extents in output units.
#pragma once

#include <cstdint>

namespace convert {

inline constexpr int statistics_size = 1001;  // D Codes 4..1000 in use

enum TraceDirection { trace_horizontal, trace_vertical, trace_diagonal, trace_other };

struct PlotStatistics {
  int64_t trace_count[statistics_size] = {};
  int64_t pad_count[statistics_size] = {};
  // Straight traces by direction (TraceDirection); the last, of no
  // direction, is not reported: the report takes the rest of the traces.
  int64_t line_traces[4] = {};
  int64_t total_traces = 0;
  int64_t total_pads = 0;
  int32_t min_x = 2147483647;
  int32_t min_y = 2147483647;
  int32_t max_x = -2147483647 - 1;
  int32_t max_y = -2147483647 - 1;
  int16_t file_count = 0;
  int16_t highest_d_code = 0;
};

}  // namespace convert
