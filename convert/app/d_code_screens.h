// The two list screens of D Codes 4 to 999: the counts of the last action
// (F6) and the D Code map with its editing, range copy and auto
// transcoding (F5).
#pragma once

#include <cstdint>

#include "textui/list_box.h"

namespace convert {

struct DCodeRange {
  std::int16_t low;
  std::int16_t high;
  bool operator==(const DCodeRange&) const = default;
};

// Where session.list_cursor, the D Code of the current cell shared by both
// screens, starts.
inline constexpr std::int16_t list_cursor_start = 10;

// Where the ranges of auto transcoding start; session.transcode_from and
// transcode_to remember them for the run.
inline constexpr DCodeRange transcode_from_start{100, 999};
inline constexpr DCodeRange transcode_to_start{10, 99};

// The two list boxes as a run starts (session.counts_list and
// session.transcoding_list).
textui::ListBox counts_list_box();
textui::ListBox transcoding_list_box();

int counts_screen();
int transcoding_screen();

bool valid_d_code(long d);

// Title on row 0 and, once an action found plot data, the corners line on row 22.
void list_screen_header(const char* title);
void draw_count_cell(std::int16_t d, int flags);
void draw_map_cell(std::int16_t d, int flags);
textui::ItemEditEnd edit_map_cell(int step, textui::ListBox& list);
int copy_map_range(std::int16_t low, std::int16_t high, std::int16_t source);
// Asks for a range "low-high" in a pop-up box; 1 and the range updated when
// the answer is valid, 0 after Esc or "Not a valid range".
int ask_range(const char* question, DCodeRange& range);
// Alt-A: the used D Codes of one range to the free D Codes of another.
void auto_transcode();

}  // namespace convert
