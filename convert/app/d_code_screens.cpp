/*
 * Shows D Codes 4 to 999 as two list screens, one with the counts held by the engine's report, the
 * other with the D Code map of the environment. Both screens hand a ListBox from the session to
 * list_box_run, which calls back the draw, edit and fill routines that list_with put in it, and
 * both pass session.list_cursor, so the current D Code carries over from one to the other. Edits
 * go straight into session.environment.d_code_map, where 0 deletes a D Code. Auto transcoding
 * writes the same map, but takes from the report which D Codes are used.
 */
#include "convert/app/d_code_screens.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/app/convert_session.h"
#include "posix/text.h"
#include "textui/form.h"
#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/screen.h"
#include "textui/utilities.h"

namespace convert {

namespace {

// The list takes rows 2 to 21 (top 2, 20 rows), so this is the first row below it.
constexpr int corners_row = 22;
// Five columns of 16 fill a screen of 80.
constexpr int cell_width = 16;

// Where the cursor stands within a cell, counted from the cell's left edge; one entry, as the
// boxes have one part.
const std::uint8_t count_stop[] = {0};
const std::uint8_t map_stop[] = {6};  // the map value, after "D" and the D Code

// clang-format off
constexpr textui::ListBox list_geometry{.top = 2, .left = 0, .row_step = 1,
                                        .col_step = cell_width, .first = 4, .last = 999,
                                        .current = 4, .columns = 5, .rows = 20, .parts = 1,
                                        .part = 0, .part_cols = nullptr, .draw_item = nullptr,
                                        .edit_item = nullptr, .fill_range = nullptr,
                                        .prepare = nullptr, .all_keys = 0};
// clang-format on

constexpr textui::ListBox list_with(const std::uint8_t* stop, textui::DrawItemRoutine draw,
                                    textui::EditItemRoutine edit, textui::FillRangeRoutine fill) {
  // The constant layout is copied, so the two boxes can differ only in cursor stop and routines.
  textui::ListBox list = list_geometry;
  list.part_cols = stop;
  list.draw_item = draw;
  list.edit_item = edit;
  list.fill_range = fill;
  list.prepare = textui::accept_always;
  return list;
}

// Digits with blanks around them; an empty cell is none.
bool digits_only(const char* text) {
  while (*text == ' ') ++text;
  // At least one digit is required, so an empty or blank cell gives false.
  if (!posix::is_digit(*text)) return false;
  while (posix::is_digit(*text)) ++text;
  while (*text == ' ') ++text;
  // Anything left over refuses the text: "5x" stops at the x.
  return *text == '\0';
}

bool in_range(int d, const DCodeRange& range) { return range.low <= d && d <= range.high; }

// "low-high" as "%d-%d" reads it, with numbers of any length refused
// instead of overflowing.
bool scan_range(const char* text, long& low, long& high) {
  // strtol sets errno on overflow but never clears it, so an old error would otherwise refuse a
  // good range.
  errno = 0;
  char* end = nullptr;
  low = std::strtol(text, &end, 10);
  // For "100-999" the first number ends at the "-", and the second is read from the character
  // after it. Signs are not refused here: "10--5" yields -5, which valid_d_code turns down in
  // ask_range.
  if (end == text || errno != 0 || *end != '-') return false;
  const char* second = end + 1;
  high = std::strtol(second, &end, 10);
  return end != second && errno == 0;
}

// A list screen's answer: 1 when the key handler left the list, 2 when an edit did.
int list_box_end(textui::ListBoxEnd end) { return end == textui::ListBoxEnd::key_handler ? 1 : 2; }

}  // namespace

// The counts belong to the report, so the edit and fill routines are accept_always and write
// nothing to them.
textui::ListBox counts_list_box() {
  return list_with(count_stop, draw_count_cell, textui::accept_always, textui::accept_always);
}

textui::ListBox transcoding_list_box() {
  return list_with(map_stop, draw_map_cell, edit_map_cell, copy_map_range);
}

// Takes a long so that numbers from scan_range are checked before they are narrowed to 16 bits. 0
// is not valid here; edit_map_cell allows it separately, as the mark of a deleted D Code.
bool valid_d_code(long d) { return d >= 4 && d <= 999; }

void list_screen_header(const char* title) {
  textui::write_title(0, title);
  if (session.engine.report.statistics.highest_d_code != 0) {
    textui::write_centred(corners_row, textui::role_caption,
                          session.engine.report.corners_line().c_str());
  }
}

// The header comes first because list_box_run keeps control until a key or an edit ends the list.
int counts_screen() {
  list_screen_header("Counts of D Codes used for traces (left) and pads (right)");
  return list_box_end(textui::list_box_run(session.counts_list, &session.list_cursor));
}

int transcoding_screen() {
  list_screen_header("D   C o d e   T r a n s c o d i n g");
  textui::write_heading(1, "4-999; 0=Delete; Alt-A=Auto transcode; Alt-D=Don't transcode");
  return list_box_end(textui::list_box_run(session.transcoding_list, &session.list_cursor));
}

// A cell never spills into its neighbour, however large the counts.
void draw_count_cell(std::int16_t d, int) {
  const PlotStatistics& s = session.engine.report.statistics;
  // The text is 3+1+5+1+5 = 15 characters while both counts have at most five digits. Two counts
  // of six digits make 17, which is why the length is checked against the cell.
  std::string text = textui::format_text("%-3d:%-5ld %-5ld", d, static_cast<long>(s.trace_count[d]),
                                         static_cast<long>(s.pad_count[d]));
  if (text.size() > cell_width) text.resize(cell_width);
  textui::write_cell_text(
      session.engine.report.d_code_used(d) ? textui::role_highlight : textui::role_normal,
      text.c_str());
}

void draw_map_cell(std::int16_t d, int flags) {
  // "D", three places for the number, ":" and a blank take offsets 0 to 5, so the value starts at
  // 6. map_stop must change along with this format.
  const char* text = textui::format_text("D%-3d: %-3d %c", d, session.environment.d_code_map[d],
                                         session.engine.report.d_code_transcoded(d) ? '*' : ' ');
  // A used D Code takes the role one above the one passed in flags.
  textui::write_cell_text(flags + (session.engine.report.d_code_used(d) ? 1 : 0), text);
}

// A step other than 0 is added to the entry, while 0 means that the user types a value. The
// command keys are handled first, as they act on the whole map or on the cursor and not on the
// entry.
textui::ItemEditEnd edit_map_cell(int step, textui::ListBox& list) {
  switch (textui::last_key()) {
    case textui::key_alt_d:
      reset_d_code_map(session.environment);
      // Leaving the list does not change current_screen, so screen_loop runs this screen again and
      // draws the cells from the new map.
      return textui::ItemEditEnd::leave;
    case textui::key_alt_a: auto_transcode(); return textui::ItemEditEnd::leave;
    case textui::key_home: {
      const std::int16_t highest = session.engine.report.statistics.highest_d_code;
      // Without any counts the highest D Code is 0, which has no cell, so the cursor goes to the
      // first one.
      list.current = highest != 0 ? highest : 4;
      return textui::ItemEditEnd::moved;
    }
    default: break;
  }
  std::int16_t& entry = session.environment.d_code_map[list.current];
  int value = entry + step;
  if (step == 0) {
    std::int16_t typed = entry;
    // The edit works on a copy, so a cancelled one leaves the map as it was.
    if (!textui::edit_cell_int(&typed, 3, textui::role_normal)) return textui::ItemEditEnd::done;
    // "a" would read as 0 and delete the D Code: a cell takes digits only.
    value = digits_only(textui::edited_text()) ? typed : -1;
  }
  // The -1 of a refused text fails both tests and ends in the beep, as does a step from 4 down to
  // 3 or from 999 up to 1000.
  if (value == 0 || valid_d_code(value)) {
    entry = static_cast<std::int16_t>(value);
  } else {
    textui::beep();
  }
  return textui::ItemEditEnd::done;
}

// Both ends are included. They index the map unchecked, so the caller must keep them and the
// source within it.
int copy_map_range(std::int16_t low, std::int16_t high, std::int16_t source) {
  const std::int16_t value = session.environment.d_code_map[source];
  for (int d = low; d <= high; ++d) session.environment.d_code_map[d] = value;
  return 1;
}

int ask_range(const char* question, DCodeRange& range) {
  char range_text[20];
  // The buffer offers the remembered range and is also what the pop-up edits, so scan_range below
  // reads the answer from it.
  std::snprintf(range_text, sizeof range_text, "%d-%d", range.low, range.high);
  // clang-format off
  textui::FormField popup{textui::kind_text, 15, 0, 0, textui::no_link, textui::no_link,
                          textui::no_link, textui::no_link, question, range_text,
                          {.text = textui::accept_always}, textui::accept_always};
  // clang-format on
  if (!textui::popup_field(popup)) return 0;
  long low = 0;
  long high = 0;
  // scan_range must come first, since low and high mean something only when it succeeds. Equal
  // ends are accepted as a range of one D Code.
  if (!scan_range(range_text, low, high) || !valid_d_code(low) || !valid_d_code(high) ||
      low > high) {
    textui::show_error("Not a valid range");
    return 0;
  }
  // Both numbers are within 4 to 999 by now, so the casts lose nothing.
  range = {static_cast<std::int16_t>(low), static_cast<std::int16_t>(high)};
  return 1;
}

// With 10, 100 and 105 used and the starting ranges 100-999 and 10-99, target passes over the used
// 10, then 100 becomes 11 and 105 becomes 12.
void auto_transcode() {
  DCodeRange& transcode_from = session.transcode_from;
  DCodeRange& transcode_to = session.transcode_to;
  // The references reach into the session, so a valid first range stays remembered even when the
  // second question is cancelled.
  if (ask_range("Transcode from?", transcode_from) == 0) return;
  if (ask_range("Transcode to?", transcode_to) == 0) return;
  const Engine& e = session.engine;
  int target = transcode_to.low;
  int count = 0;
  for (int s = transcode_from.low; s <= transcode_from.high; ++s) {
    // A used D Code that already lies in the target range keeps its entry; this matters when the
    // two ranges overlap.
    if (!e.report.d_code_used(s) || in_range(s, transcode_to)) continue;
    while (target <= transcode_to.high && e.report.d_code_used(target)) ++target;
    // No free number is left. The entries written so far stay, and the message names the first D
    // Code that got none.
    if (target > transcode_to.high) {
      textui::post_message("\aCouldn't transcode starting at D Code %d", s);
      return;
    }
    // Stepping target on at once keeps two D Codes from getting the same number.
    session.environment.d_code_map[s] = static_cast<std::int16_t>(target++);
    ++count;
  }
  textui::post_message("From %d-%d to %d-%d: %d D Codes transcoded", transcode_from.low,
                       transcode_from.high, transcode_to.low, transcode_to.high, count);
}

}  // namespace convert
