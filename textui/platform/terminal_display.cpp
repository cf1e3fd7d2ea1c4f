/*
 * Draws the cell buffer of ui_state through curses, redrawing only what changed. start probes the
 * terminal, sets up the colour pairs and builds the restore sequence; present compares each cell
 * with a shadow copy and passes the different ones to draw_cell, which takes their look from
 * cell_style. Whatever spoils the window clears shadow_valid_, so that the next present draws
 * every cell. started_ and suspended_ gate the calls: suspend and resume work only between start
 * and stop.
 */
#include "textui/platform/terminal_display.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "posix/write_all.h"
#include "textui/platform/cp437.h"
#include "textui/platform/curses_include.h"
#include "textui/platform/held_diagnostics.h"
#include "textui/platform/size_notice.h"
#include "textui/platform/terminal_keys.h"
#include "textui/platform/terminal_restore.h"
#include "textui/ui_state.h"

namespace textui::platform {

namespace {

// VGA colour numbers to curses colour numbers.
constexpr short vga_to_curses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

long long monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// With 16 colours the added 1 keeps clear of pair 0, the terminal's default: 15 on 4 gives 1 + 15
// + 64 = 80, and pair_colours takes 79 apart again. With 8 colours the bright bits are dropped and
// black on black is pair 0.
short colour_pair(int fg, int bg, int colours) {
  if (colours >= 16) return static_cast<short>(1 + fg + bg * 16);
  return static_cast<short>((fg & 7) + (bg & 7) * 8);
}

}  // namespace

CellStyle cell_style(std::uint8_t attr, bool monochrome_table, const TerminalLook& look) {
  CellStyle style{A_NORMAL, 0};
  bool blink = attr & 0x80;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  if (monochrome_table || look.colours == 0) {
    // The monochrome adapter: background 7 is reverse, bit 3 bright.
    if (bg != 0 && (fg & 7) == 0) style.attrs |= A_REVERSE;
    if (fg & 8) style.attrs |= A_BOLD;
    if (blink) style.attrs |= look.can_blink ? A_BLINK : A_BOLD;
    return style;
  }
  // Bit 7 is blink, so the byte itself holds only backgrounds 0 to 7. Without blinking, 0xB0 on 16
  // colours turns background 3 into 11; on 8 colours there is no bright background and the blink
  // is dropped.
  if (blink) {
    if (look.can_blink)
      style.attrs |= A_BLINK;
    else if (look.colours >= 16)
      bg += 8;  // blink shown as a bright background
  }
  if (look.colours < 16 && (fg & 8)) style.attrs |= A_BOLD;  // bright through bold
  style.pair = colour_pair(fg, bg, look.colours);
  return style;
}

void pair_colours(short pair, int colours, int& fg, int& bg) {
  if (colours >= 16) {
    fg = (pair - 1) % 16;
    bg = (pair - 1) / 16;
  } else {
    fg = pair % 8;
    bg = pair / 8;
  }
}

// Needs start first, because look_ is filled in there; asking therefore takes over the terminal. A
// non-empty NO_COLOR answers false whatever the terminal can do.
bool TerminalDisplay::has_colours() {
  start();
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color && *no_color) return false;
  return look_.colours > 0;
}

void TerminalDisplay::start() {
  if (started_) return;
  // Only the character type: numbers keep the C locale's decimal point.
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("This program needs a terminal for its screen.\n", stderr);
    std::exit(1);
  }
  // Comes before newterm, which changes the modes that the failure path below and stop put back.
  note_terminal_modes();
  install_fatal_signal_handlers();
  const char* term = std::getenv("TERM");
  SCREEN* screen = newterm(term && *term ? term : "xterm", stdout, stdin);
  if (!screen) {
    std::fprintf(stderr, "Can't use the terminal type '%s'.\n", term ? term : "");
    std::exit(1);
  }
  set_term(screen);
  // Without cursor addressing (TERM=dumb) the screen could not be drawn
  // and the program would run blind.
  char cursor_address[] = "cup";
  char* cup = tigetstr(cursor_address);
  // tigetstr gives null for a capability the terminal lacks and -1 for a name that is not a string
  // capability.
  if (!cup || cup == reinterpret_cast<char*>(-1)) {
    endwin();
    delscreen(screen);
    restore_terminal_modes();
    std::fprintf(stderr, "Can't use the terminal type '%s': it cannot place the cursor.\n",
                 term && *term ? term : "xterm");
    std::exit(1);
  }
  win_ = stdscr;
  prepare_terminal_input(win_);
  scrollok(win_, FALSE);
  idlok(win_, FALSE);
  leaveok(win_, FALSE);

  look_ = TerminalLook{};
  if (has_colors() && start_color() == OK) {
    // Sixteen by sixteen colours take pairs 1 to 256, hence 257 with pair 0.
    look_.colours = (COLORS >= 16 && COLOR_PAIRS >= 257) ? 16 : 8;
    int pairs = look_.colours == 16 ? 256 : 64;
    for (short p = 1; p <= pairs && p < COLOR_PAIRS; ++p) {
      int fg, bg;
      pair_colours(p, look_.colours, fg, bg);
      // The low three bits go through the table and the bright bit is added back: VGA 12 is red 4
      // plus 8, and becomes COLOR_RED + 8.
      short cf = static_cast<short>(vga_to_curses[fg & 7] + (fg & 8));
      short cb = static_cast<short>(vga_to_curses[bg & 7] + (bg & 8));
      init_pair(p, cf, cb);
    }
  }
  char blink_name[] = "blink";
  char* blink = tigetstr(blink_name);
  look_.can_blink = blink && blink != reinterpret_cast<char*>(-1);

  // Put together now, so that a fatal signal's handler finds the bytes ready and needs no terminfo
  // lookup.
  clear_restore_sequence();
  append_restore_sequence("\033[?1000l\033[?1002l\033[?1003l\033[?1006l");
  char names[][8] = {"rmkx", "sgr0", "cnorm", "rmcup"};
  for (auto* name : names) append_restore_sequence(tigetstr(name));
  char alternate_name[] = "smcup";
  char* alternate = tigetstr(alternate_name);
  clear_at_exit_ = !alternate || alternate == reinterpret_cast<char*>(-1) || *alternate == '\0';
  char clear_name[] = "clear";
  if (clear_at_exit_) append_restore_sequence(tigetstr(clear_name));

  started_ = true;
  suspended_ = false;
  shadow_valid_ = false;
  notice_shown_ = false;
  // Held only from here on: the error messages above must still reach the real stderr.
  hold_diagnostics();
  arm_terminal_restore();
  stop_display_at_exit(this);
}

void TerminalDisplay::draw_cell(int row, int col, Cell cell, char32_t unicode) {
  std::uint8_t ch = cell_char(cell);
  CellStyle style = cell_style(cell_attr(cell), mono_table_, look_);
  if (utf8_) {
    wchar_t text[2] = {static_cast<wchar_t>(unicode != 0 ? unicode : cp437_to_unicode[ch]), 0};
    cchar_t cc;
    setcchar(&cc, text, style.attrs, style.pair, nullptr);
    mvwadd_wch(win_, row, col, &cc);
    return;
  }
  const char line = cp437_line_glyph(ch);
  // 0 means no line glyph: 0xC4 gives 'q' and is drawn from the alternate set, while 'A' gives 0
  // and goes through ascii_fallback.
  chtype glyph = line != 0 ? NCURSES_ACS(line) : static_cast<unsigned char>(ascii_fallback(ch));
  mvwaddch(win_, row, col, glyph | style.attrs | static_cast<chtype>(COLOR_PAIR(style.pair)));
}

void TerminalDisplay::present() {
  if (!started_ || suspended_) return;
  if (terminal_too_small()) {
    if (!notice_shown_) {
      draw_size_notice(win_);
      notice_shown_ = true;
      shadow_valid_ = false;
    }
    return;
  }
  if (notice_shown_) {
    werase(win_);
    notice_shown_ = false;
  }
  last_present_ms_ = monotonic_ms();
  const ScreenState& screen = ui_state.screen;
  bool mono = screen.mode == 7;
  if (mono != mono_table_) {
    mono_table_ = mono;
    // The same cell byte looks different under the other table, so comparing cells alone would
    // leave old styles on the screen.
    shadow_valid_ = false;
  }
  for (int r = 0; r < screen_rows; ++r)
    for (int c = 0; c < screen_cols; ++c) {
      Cell cell = screen.cells[r][c];
      char32_t glyph = utf8_ ? cell_unicode(r, c) : 0;
      if (shadow_valid_ && shadow_[r][c] == cell && glyph_shadow_[r][c] == glyph) continue;
      draw_cell(r, c, cell, glyph);
      shadow_[r][c] = cell;
      glyph_shadow_[r][c] = glyph;
    }
  shadow_valid_ = true;
  // A cursor row below the last screen row means a hidden cursor.
  if (cursor_row() >= screen_rows) {
    curs_set(0);
  } else {
    curs_set(1);
    wmove(win_, cursor_row(), cursor_col());
  }
  wnoutrefresh(win_);
  doupdate();
}

void TerminalDisplay::present_if_due() {
  if (!started_ || suspended_) return;
  constexpr long long interval_ms = 50;
  // present records its time only when it draws the screen, so while the notice is up each call
  // gets through and returns early.
  if (monotonic_ms() - last_present_ms_ >= interval_ms) present();
}

void TerminalDisplay::resized() {
  if (!started_) return;
  shadow_valid_ = false;
  // Forgetting the notice makes present draw it again with the new size if the terminal is still
  // too small.
  notice_shown_ = false;
  werase(win_);
  present();
}

void TerminalDisplay::bell() {
  if (started_ && !suspended_)
    ::beep();
  else if (isatty(STDERR_FILENO))
    posix::write_all(STDERR_FILENO, "\a", 1);
}

void TerminalDisplay::suspend() {
  if (!started_ || suspended_) return;
  // Disarmed before endwin, so a fatal signal does not restore a terminal already given back. The
  // diagnostics follow endwin to land on the normal screen.
  disarm_terminal_restore();
  def_prog_mode();
  endwin();
  release_diagnostics();
  suspended_ = true;
}

void TerminalDisplay::resume() {
  if (!started_ || !suspended_) return;
  hold_diagnostics();
  reset_prog_mode();
  suspended_ = false;
  arm_terminal_restore();
  // Other output may have changed the terminal behind curses' back. Redrawing the cells alone
  // would not help, since curses would find them equal to what it last sent; this makes it repaint
  // everything.
  clearok(curscr, TRUE);
  shadow_valid_ = false;
  present();
}

void TerminalDisplay::stop() {
  if (!started_) return;
  disarm_terminal_restore();
  if (!suspended_) {
    // Discards keys typed but not read, which the shell would otherwise receive.
    flushinp();
    endwin();
  }
  if (clear_at_exit_) {
    char clear_name[] = "clear";
    char* clear = tigetstr(clear_name);
    if (clear && clear != reinterpret_cast<char*>(-1)) putp(clear);
    std::fflush(stdout);
  }
  restore_terminal_modes();
  release_diagnostics();
  started_ = false;
  suspended_ = false;
}

}  // namespace textui::platform
