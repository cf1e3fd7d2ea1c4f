// The cell buffer shown on a terminal through ncursesw.
#pragma once

#include <cstdint>
#include <cstdio>

#include "textui/platform/backends.h"
#include "textui/screen.h"

typedef struct _win_st WINDOW;

namespace textui::platform {

// How a terminal shows one attribute byte.
struct TerminalLook {
  int colours = 0;  // 0 monochrome, 8 or 16
  bool can_blink = false;
};
struct CellStyle {
  unsigned long attrs;  // A_BOLD, A_BLINK, A_REVERSE
  short pair;           // colour pair, 0 for the terminal's default
};
CellStyle cell_style(std::uint8_t attr, bool monochrome_table, const TerminalLook& look);
// The colours of a pair number as cell_style numbers them (VGA order).
void pair_colours(short pair, int colours, int& fg, int& bg);

class TerminalDisplay final : public Display {
 public:
  bool has_colours() override;
  void start() override;
  void present() override;
  void present_if_due() override;
  void bell() override;
  void suspend() override;
  void resume() override;
  void stop() override;

  WINDOW* window() const { return started_ && !suspended_ ? win_ : nullptr; }
  bool started() const { return started_; }
  // The terminal is too small: the notice stands in for the screen.
  bool screen_hidden() const { return started_ && !suspended_ && notice_shown_; }
  // The terminal changed size: redraw all, or show the notice.
  void resized();

 private:
  void draw_cell(int row, int col, Cell cell, char32_t unicode);

  long long last_present_ms_ = 0;
  bool started_ = false;
  bool suspended_ = false;
  bool notice_shown_ = false;
  bool shadow_valid_ = false;
  bool utf8_ = false;
  // A terminal without an alternate screen (TERM=linux, vt100) keeps what
  // was drawn after the program ends: the screen is cleared instead.
  bool clear_at_exit_ = false;
  bool mono_table_ = false;
  TerminalLook look_;
  WINDOW* win_ = nullptr;
  Cell shadow_[screen_rows][screen_cols] = {};
  char32_t glyph_shadow_[screen_rows][screen_cols] = {};
};

}  // namespace textui::platform
