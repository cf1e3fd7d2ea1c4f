/*
 * Compares the size curses reports in LINES and COLS with the fixed screen size, and draws the
 * notice straight onto the window.
 */
#include "textui/platform/size_notice.h"

#include <cstdio>

#include "textui/platform/curses_include.h"
#include "textui/screen.h"

namespace textui::platform {

bool terminal_too_small() { return LINES < screen_rows || COLS < screen_cols; }

void draw_size_notice(WINDOW* win) {
  werase(win);
  mvwaddstr(win, 0, 0, "The screen needs 80 columns and 25 rows.");
  char size[64];
  std::snprintf(size, sizeof size, "This terminal has %d columns and %d rows.", COLS, LINES);
  mvwaddstr(win, 1, 0, size);
  mvwaddstr(win, 2, 0, "Make it larger to go on.");
  // present sets the cursor anew once the screen fits.
  curs_set(0);
  wnoutrefresh(win);
  doupdate();
}

}  // namespace textui::platform
