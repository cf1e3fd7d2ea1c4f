#include "textui/platform/terminal_display.h"

#include <fcntl.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "posix/write_all.h"
#include "textui/platform/cp437.h"
#include "textui/platform/curses_include.h"
#include "textui/platform/terminal_keys.h"

namespace textui::platform {

namespace {

// VGA colour numbers to curses colour numbers.
constexpr short vga_to_curses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// What a fatal signal needs to put the terminal back, prepared while it
// is safe to prepare it; the handler only uses write, tcsetattr and dup2.
struct EmergencyRestore {
    volatile std::sig_atomic_t active = 0;
    char sequence[512] = {};
    std::size_t length = 0;
    termios saved_termios{};
    bool have_termios = false;
    int saved_stderr = -1;
    int held_stderr = -1;
};
EmergencyRestore emergency;

void append_restore(const char* text) {
    if (!text || text == reinterpret_cast<char*>(-1)) return;
    std::size_t n = std::strlen(text);
    if (emergency.length + n >= sizeof emergency.sequence) return;
    std::memcpy(emergency.sequence + emergency.length, text, n);
    emergency.length += n;
}

// Copies what was written to stderr while the screen was up.
void flush_held(int from, int to) {
    if (from < 0 || to < 0) return;
    char buffer[4096];
    if (lseek(from, 0, SEEK_SET) < 0) return;
    ssize_t n;
    while ((n = ::read(from, buffer, sizeof buffer)) > 0) posix::write_all(to, buffer, static_cast<std::size_t>(n));
    if (ftruncate(from, 0) != 0) return;
    lseek(from, 0, SEEK_SET);
}

extern "C" void on_fatal_signal(int sig) {
    if (emergency.active) {
        emergency.active = 0;
        posix::write_all(STDOUT_FILENO, emergency.sequence, emergency.length);
        if (emergency.have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved_termios);
        tcflush(STDIN_FILENO, TCIFLUSH);
        if (emergency.saved_stderr >= 0) {
            dup2(emergency.saved_stderr, STDERR_FILENO);
            flush_held(emergency.held_stderr, STDERR_FILENO);
        }
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

void install_fatal_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction action {};
        action.sa_handler = on_fatal_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        struct sigaction previous {};
        sigaction(sig, nullptr, &previous);
        // Leave signals the program's parent chose to ignore ignored.
        if (previous.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
}

void stop_at_exit();
TerminalDisplay* at_exit_display = nullptr;
void stop_at_exit() {
    if (at_exit_display) at_exit_display->stop();
}

long long monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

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
    emergency.have_termios = tcgetattr(STDIN_FILENO, &emergency.saved_termios) == 0;
    install_fatal_handlers();
    const char* term = std::getenv("TERM");
    SCREEN* screen = newterm(term && *term ? term : "xterm", stdout, stdin);
    if (!screen) {
        std::fprintf(stderr, "Can't use the terminal type '%s'.\n", term ? term : "");
        std::exit(1);
    }
    set_term(screen);
    win_ = stdscr;
    prepare_terminal_input(win_);
    scrollok(win_, FALSE);
    idlok(win_, FALSE);
    leaveok(win_, FALSE);

    look_ = TerminalLook{};
    if (has_colors() && start_color() == OK) {
        look_.colours = (COLORS >= 16 && COLOR_PAIRS >= 257) ? 16 : 8;
        int pairs = look_.colours == 16 ? 256 : 64;
        for (short p = 1; p <= pairs && p < COLOR_PAIRS; ++p) {
            int fg, bg;
            pair_colours(p, look_.colours, fg, bg);
            short cf = static_cast<short>(vga_to_curses[fg & 7] + (fg & 8));
            short cb = static_cast<short>(vga_to_curses[bg & 7] + (bg & 8));
            init_pair(p, cf, cb);
        }
    }
    char blink_name[] = "blink";
    char* blink = tigetstr(blink_name);
    look_.can_blink = blink && blink != reinterpret_cast<char*>(-1);

    emergency.length = 0;
    append_restore("\033[?1000l\033[?1002l\033[?1003l\033[?1006l");
    char names[][8] = {"rmkx", "sgr0", "cnorm", "rmcup"};
    for (auto* name : names) append_restore(tigetstr(name));

    started_ = true;
    suspended_ = false;
    shadow_valid_ = false;
    notice_shown_ = false;
    hold_diagnostics();
    emergency.active = 1;
    if (!at_exit_display) {
        at_exit_display = this;
        std::atexit(stop_at_exit);
    }
}

void TerminalDisplay::hold_diagnostics() {
    if (!isatty(STDERR_FILENO)) return;
    if (emergency.held_stderr < 0) {
        FILE* held = std::tmpfile();
        if (!held) return;
        emergency.held_stderr = dup(fileno(held));
        std::fclose(held);
    }
    if (emergency.saved_stderr < 0) emergency.saved_stderr = dup(STDERR_FILENO);
    std::fflush(stderr);
    dup2(emergency.held_stderr, STDERR_FILENO);
}

void TerminalDisplay::release_diagnostics() {
    if (emergency.saved_stderr < 0) return;
    std::fflush(stderr);
    dup2(emergency.saved_stderr, STDERR_FILENO);
    flush_held(emergency.held_stderr, STDERR_FILENO);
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
    chtype glyph;
    switch (ch) {
    case 0xC4: case 0xCD: glyph = ACS_HLINE; break;
    case 0xB3: case 0xBA: glyph = ACS_VLINE; break;
    case 0xDA: case 0xC9: glyph = ACS_ULCORNER; break;
    case 0xBF: case 0xBB: glyph = ACS_URCORNER; break;
    case 0xC0: case 0xC8: glyph = ACS_LLCORNER; break;
    case 0xD9: case 0xBC: glyph = ACS_LRCORNER; break;
    case 0xC3: case 0xCC: glyph = ACS_LTEE; break;
    case 0xB4: case 0xB9: glyph = ACS_RTEE; break;
    case 0xC2: case 0xCB: glyph = ACS_TTEE; break;
    case 0xC1: case 0xCA: glyph = ACS_BTEE; break;
    case 0xC5: case 0xCE: glyph = ACS_PLUS; break;
    case 0x10: glyph = ACS_RARROW; break;
    case 0x11: glyph = ACS_LARROW; break;
    case 0x1E: glyph = ACS_UARROW; break;
    case 0x1F: glyph = ACS_DARROW; break;
    case 0xB0: case 0xB1: case 0xB2: glyph = ACS_CKBOARD; break;
    case 0xDB: glyph = ACS_BLOCK; break;
    case 0xF8: glyph = ACS_DEGREE; break;
    case 0xF1: glyph = ACS_PLMINUS; break;
    default: glyph = static_cast<unsigned char>(ascii_fallback(ch)); break;
    }
    mvwaddch(win_, row, col, glyph | style.attrs | static_cast<chtype>(COLOR_PAIR(style.pair)));
}

void TerminalDisplay::present() {
    if (!started_ || suspended_) return;
    if (LINES < screen_rows || COLS < screen_cols) {
        if (!notice_shown_) {
            werase(win_);
            mvwaddstr(win_, 0, 0, "The screen needs 80 columns and 25 rows.");
            char size[64];
            std::snprintf(size, sizeof size, "This terminal has %d columns and %d rows.", COLS, LINES);
            mvwaddstr(win_, 1, 0, size);
            mvwaddstr(win_, 2, 0, "Make it larger to go on.");
            curs_set(0);
            wnoutrefresh(win_);
            doupdate();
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
    bool mono = screen_mode == 7;
    if (mono != mono_table_) {
        mono_table_ = mono;
        shadow_valid_ = false;
    }
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            Cell cell = screen_cells[r][c];
            char32_t glyph = utf8_ ? cell_unicode(r, c) : 0;
            if (shadow_valid_ && shadow_[r][c] == cell && glyph_shadow_[r][c] == glyph) continue;
            draw_cell(r, c, cell, glyph);
            shadow_[r][c] = cell;
            glyph_shadow_[r][c] = glyph;
        }
    shadow_valid_ = true;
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
    if (monotonic_ms() - last_present_ms_ >= interval_ms) present();
}

void TerminalDisplay::resized() {
    if (!started_) return;
    shadow_valid_ = false;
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
    emergency.active = 0;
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
    emergency.active = 1;
    clearok(curscr, TRUE);
    shadow_valid_ = false;
    present();
}

void TerminalDisplay::stop() {
    if (!started_) return;
    emergency.active = 0;
    if (!suspended_) {
        flushinp();
        endwin();
    }
    if (emergency.have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved_termios);
    tcflush(STDIN_FILENO, TCIFLUSH);
    release_diagnostics();
    started_ = false;
    suspended_ = false;
}

}  // namespace textui::platform
