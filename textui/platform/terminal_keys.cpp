/*
 * Reads one terminal input at a time and turns it into 16-bit key codes in a queue, or into mouse
 * reports that go straight to the driver. read_input fetches a character and picks a decoder; the
 * Esc decoders read on with a short timeout, since only the gap tells a typed Esc from the start
 * of a sequence. The translation functions answer 0 for "no key", which push discards.
 * prepare_terminal_input has to run first on the current ncurses screen: it sets the modes and
 * stores in ui_state the codes that curses_key_code looks up.
 */
#include "textui/platform/terminal_keys.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "textui/keyboard.h"
#include "textui/platform/cp437.h"
#include "textui/platform/curses_include.h"
#include "textui/ui_state.h"

namespace textui::platform {

namespace {

// Both halves of an Alt-letter or of an escape sequence arrive together;
// a key typed by hand after Esc comes much later.
constexpr int sequence_gap_ms = 25;
constexpr std::size_t longest_sequence = 32;

// Names are held in the tables themselves, so that they stay read-only.
struct NamedSequence {
  char sequence[12];
  std::uint16_t code;
};

// Sequences that terminal descriptions often lack. ncurses decodes the
// ones the description has before they get here.
// clang-format off
constexpr NamedSequence extra_sequences[] = {
    {"[13;5u", key_ctrl_enter},  // kitty keyboard protocol
    {"[27;5;13~", key_ctrl_enter},  // xterm modifyOtherKeys
    {"[13u", key_enter},  {"[27u", key_esc},  {"[9u", key_tab},  {"[127u", key_backspace},
    {"[A", key_up},       {"[B", key_down},   {"[C", key_right}, {"[D", key_left},
    {"[H", key_home},     {"[F", key_end},    {"[1~", key_home}, {"[4~", key_end},
    {"[7~", key_home},    {"[8~", key_end},   {"[2~", key_insert}, {"[3~", key_delete},
    {"[5~", key_pgup},    {"[6~", key_pgdn},
    {"OA", key_up},       {"OB", key_down},   {"OC", key_right}, {"OD", key_left},
    {"OH", key_home},     {"OF", key_end},
    {"OP", key_f1},       {"OQ", key_f2},     {"OR", key_f3},    {"OS", key_f4},
    {"[11~", key_f1},     {"[12~", key_f2},   {"[13~", key_f3},  {"[14~", key_f4},
    {"[15~", key_f5},     {"[17~", key_f6},   {"[18~", key_f7},  {"[19~", key_f8},
    {"[20~", key_f9},     {"[21~", key_f10},
    {"[[A", key_f1},      {"[[B", key_f2},    {"[[C", key_f3},   {"[[D", key_f4}, {"[[E", key_f5},
    {"[1;5D", 0x7300},    {"[1;5C", 0x7400},  {"[1;5H", 0x7700}, {"[1;5F", 0x7500},
    {"[5;5~", 0x8400},    {"[6;5~", 0x7600},
    // The application keypad.
    {"Ok", key_keypad_plus}, {"Om", key_keypad_minus}, {"Oj", 0x372A}, {"Oo", 0x352F},
    {"OM", key_enter},    {"On", 0x532E},
    {"Op", 0x5230}, {"Oq", 0x4F31}, {"Or", 0x5032}, {"Os", 0x5133}, {"Ot", 0x4B34},
    {"Ou", 0x4C35}, {"Ov", 0x4D36}, {"Ow", 0x4737}, {"Ox", 0x4838}, {"Oy", 0x4939},
};
// clang-format on

// Extended key names of terminfo that ncurses binds to codes of its own.
struct NamedKey {
  char capability[8];
  std::uint16_t code;
};
// clang-format off
constexpr NamedKey extended_keys[] = {
    {"kLFT5", 0x7300}, {"kRIT5", 0x7400}, {"kHOM5", 0x7700}, {"kEND5", 0x7500},
    {"kPRV5", 0x8400}, {"kNXT5", 0x7600}, {"kUP5", 0x8D00},  {"kDN5", 0x9100},
    {"kpADD", key_keypad_plus}, {"kpSUB", key_keypad_minus}, {"kpMUL", 0x372A},
    {"kpDIV", 0x352F}, {"kLFT", key_left}, {"kRIT", key_right}, {"kUP", key_up}, {"kDN", key_down},
    {"kHOM", key_home}, {"kEND", key_end}, {"kDC5", 0x9300},
};
// clang-format on

static_assert(std::size(extended_keys) == extended_key_count);

// The codes ncurses bound the names of extended_keys to.
int* extended_key_codes() { return ui_state.terminal.extended_key_codes; }

// Adds n to the scan code and leaves the character byte zero: fkey(0x3B, 9) is 0x4400, the code
// for F10.
std::uint16_t fkey(int base, int n) { return static_cast<std::uint16_t>((base + n) << 8); }

}  // namespace

void prepare_terminal_input(WINDOW* win) {
  set_escdelay(sequence_gap_ms);
  keypad(win, TRUE);
  meta(win, TRUE);
  nonl();    // Enter is CR, Ctrl-J (Ctrl-Enter) is LF
  cbreak();  // keeps ISIG: Ctrl-C is SIGINT
  noecho();
  intrflush(win, FALSE);
  // ncurses has no fixed KEY_ constants for these names, so their codes are looked up at run time.
  // Clearing each slot first keeps a code from an earlier terminal type from matching.
  for (std::size_t i = 0; i < std::size(extended_keys); ++i) {
    extended_key_codes()[i] = 0;
    char name[16];
    std::strncpy(name, extended_keys[i].capability, sizeof name - 1);
    name[sizeof name - 1] = '\0';
    char* value = tigetstr(name);
    // tigetstr answers null for an absent capability and -1 for a name that is no string
    // capability. key_defined gives 0 or -1 when the string has no code of its own, so only
    // positive codes are kept.
    if (value && value != reinterpret_cast<char*>(-1)) {
      int code = key_defined(value);
      if (code > 0) extended_key_codes()[i] = code;
    }
  }
  // With no click interval ncurses reports a press at once instead of waiting to see whether it
  // becomes a click; decode_mouse looks at presses alone.
  mouseinterval(0);
  mousemask(BUTTON1_PRESSED | BUTTON2_PRESSED | BUTTON3_PRESSED | REPORT_MOUSE_POSITION, nullptr);
}

// Function keys are matched in runs of ten that map to consecutive scan codes: KEY_F(27) is the
// third Ctrl key, 0x5E + 2, so 0x6000. Keys found neither there nor in the switch are compared
// with the codes prepare_terminal_input stored.
std::uint16_t curses_key_code(int key) {
  if (key >= KEY_F(1) && key <= KEY_F(10)) return fkey(0x3B, key - KEY_F(1));
  if (key == KEY_F(11)) return 0x8500;
  if (key == KEY_F(12)) return 0x8600;
  if (key >= KEY_F(13) && key <= KEY_F(22)) return fkey(0x54, key - KEY_F(13));  // Shift
  if (key >= KEY_F(25) && key <= KEY_F(34)) return fkey(0x5E, key - KEY_F(25));  // Ctrl
  if (key >= KEY_F(49) && key <= KEY_F(58)) return fkey(0x68, key - KEY_F(49));  // Alt
  switch (key) {
    case KEY_UP:
    case KEY_SR: return key_up;
    case KEY_DOWN:
    case KEY_SF: return key_down;
    case KEY_LEFT:
    case KEY_SLEFT: return key_left;
    case KEY_RIGHT:
    case KEY_SRIGHT: return key_right;
    case KEY_HOME:
    case KEY_SHOME:
    case KEY_A1: return key_home;
    case KEY_END:
    case KEY_SEND:
    case KEY_C1: return key_end;
    case KEY_PPAGE:
    case KEY_SPREVIOUS:
    case KEY_A3: return key_pgup;
    case KEY_NPAGE:
    case KEY_SNEXT:
    case KEY_C3: return key_pgdn;
    case KEY_B2: return 0x4C00;
    case KEY_IC: return key_insert;
    case KEY_DC: return key_delete;
    case KEY_BACKSPACE: return key_backspace;
    case KEY_ENTER: return key_enter;
    case KEY_BTAB: return key_shift_tab;
    default: break;
  }
  for (std::size_t i = 0; i < std::size(extended_keys); ++i)
    if (extended_key_codes()[i] == key) return extended_keys[i].code;
  return 0;
}

std::uint16_t terminal_char_code(std::uint32_t ch) {
  if (ch < 0x80) {
    switch (ch) {
      case 0x00: return 0x0300;  // Ctrl-Space
      case 0x1C: return 0x2B1C;
      case 0x1D: return 0x1B1D;
      case 0x1E: return 0x071E;
      case 0x1F: return 0x0C1F;
      default: return char_key_code(static_cast<int>(ch));
    }
  }
  // Characters from 0x80 up carry no scan code: U+00E4 becomes 0x0084. One that code page 437
  // lacks gives 0.
  int cp = unicode_to_cp437(static_cast<char32_t>(ch));
  return cp < 0 ? 0 : static_cast<std::uint16_t>(cp);
}

std::uint16_t escape_sequence_code(const char* sequence) {
  for (const auto& s : extra_sequences)
    if (std::strcmp(s.sequence, sequence) == 0) return s.code;
  return 0;
}

TerminalKeys::TerminalKeys(std::function<WINDOW*()> window, std::function<void()> on_resize,
                           MouseDriver* mouse)
    : window_(std::move(window)), on_resize_(std::move(on_resize)), mouse_(mouse) {}

// Polls without waiting until a key is queued or the input runs dry. The loop is needed because an
// input can yield no key at all, such as a resize or an unknown sequence, with a real key behind
// it.
bool TerminalKeys::key_waiting() {
  while (queue_.empty() && read_input(0)) {
    // A mouse report is delivered; stop so that the caller sees it.
    if (mouse_ && ui_state.keys.mouse.event_pending) break;
  }
  return !queue_.empty();
}

// The queue must not be empty; call this only after key_waiting has returned true.
std::uint16_t TerminalKeys::take_key() {
  std::uint16_t code = queue_.front();
  queue_.pop_front();
  return code;
}

void TerminalKeys::wait_input(int timeout_ms) {
  if (!queue_.empty()) return;
  read_input(timeout_ms);
}

void TerminalKeys::push(std::uint16_t code) {
  if (code == 0) return;
  if (code != key_esc && screen_hidden_ && screen_hidden_()) return;
  queue_.push_back(code);
}

bool TerminalKeys::next_char(int timeout_ms, int& kind, std::uint32_t& ch) {
  WINDOW* win = window_();
  if (!win) return false;
  // The timeout stays with the window, so it is set anew for each read: polls, blocking reads and
  // gaps inside a sequence all differ.
  wtimeout(win, timeout_ms);
  wint_t wch = 0;
  kind = wget_wch(win, &wch);
  ch = static_cast<std::uint32_t>(wch);
  return kind != ERR;
}

bool TerminalKeys::read_input(int timeout_ms) {
  int kind;
  std::uint32_t ch;
  if (!next_char(timeout_ms, kind, ch)) return false;
  if (kind == KEY_CODE_YES) {
    decode_curses_key(ch);
  } else if (ch == 0x1B) {
    decode_escape();
  } else {
    push(terminal_char_code(ch));
  }
  return true;
}

void TerminalKeys::decode_curses_key(std::uint32_t key) {
  if (key == KEY_MOUSE)
    decode_mouse();
  else if (key == KEY_RESIZE) {
    if (on_resize_) on_resize_();
  } else
    push(curses_key_code(static_cast<int>(key)));
}

// Runs with one Esc read but not yet queued. That Esc either becomes a key of its own or is merged
// into an Alt code or a sequence.
void TerminalKeys::decode_escape() {
  for (;;) {
    int kind;
    std::uint32_t ch;
    if (!next_char(sequence_gap_ms, kind, ch)) {
      push(key_esc);
      return;
    }
    if (kind == KEY_CODE_YES) {
      // A sequence that ncurses decoded started with its own Esc: Esc
      // typed ahead of a key (Esc, then Down), not Alt.
      push(key_esc);
      decode_curses_key(ch);
      return;
    }
    // Tested before the letters: otherwise the O of a keypad sequence would count as Alt-O and the
    // byte after it as a typed key.
    if (ch == '[' || ch == 'O') {
      decode_sequence(ch);
      return;
    }
    if (ch == 0x1B) {  // Esc pressed twice
      push(key_esc);
      // The first Esc is settled; the second takes its place as the pending one, so it may still
      // begin a sequence or an Alt key.
      continue;
    }
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
      // The scan code alone is the Alt code, so the character byte is masked off: 'x' is 0x2D78
      // and gives 0x2D00.
      push(static_cast<std::uint16_t>(char_key_code(static_cast<int>(ch)) & 0xFF00));
      return;
    }
    if (ch >= '1' && ch <= '9') {
      push(fkey(0x78, static_cast<int>(ch - '1')));
      return;
    }
    if (ch == '0' || ch == '-' || ch == '=') {
      push(ch == '0' ? 0x8100 : ch == '-' ? 0x8200 : 0x8300);
      return;
    }
    push(key_esc);
    push(terminal_char_code(ch));
    return;
  }
}

// Collects the bytes after Esc, introducer included, up to the final one and looks them up whole.
// Nothing is queued before that, so an unknown sequence leaves no stray characters.
void TerminalKeys::decode_sequence(std::uint32_t intro) {
  std::string seq(1, static_cast<char>(intro));
  for (;;) {
    int kind;
    std::uint32_t ch;
    if (!next_char(sequence_gap_ms, kind, ch)) return;  // cut short: dropped
    if (kind == KEY_CODE_YES) {                         // a key ncurses decoded interrupts it
      push(curses_key_code(static_cast<int>(ch)));
      return;
    }
    if (ch == 0x1B) {  // a new sequence starts; this one is dropped
      decode_escape();
      return;
    }
    if (ch < 0x20 || ch > 0x7E) return;
    seq.push_back(static_cast<char>(ch));
    // After O a single byte ends the sequence. After [ the end is a byte from 0x40 to 0x7E, so
    // digits and semicolons go on collecting. The second bracket of "[[A" lies in that range too,
    // and is excepted so that the A is still read and F1 found.
    bool final_byte = intro == 'O' ? true : (ch >= 0x40 && ch <= 0x7E && !(seq == "[["));
    if (final_byte) break;
    if (seq.size() > longest_sequence) {
      // Overlong: read up to its end so that its tail is not taken for keys.
      while (next_char(sequence_gap_ms, kind, ch) && kind != KEY_CODE_YES && ch >= 0x20 &&
             ch <= 0x7E)
        if (ch >= 0x40) return;
      return;
    }
  }
  push(escape_sequence_code(seq.c_str()));
}

void TerminalKeys::decode_mouse() {
  MEVENT event;
  // getmouse comes first so that the event leaves the ncurses queue even when there is no driver
  // to take it.
  if (getmouse(&event) != OK || !mouse_) return;
  if (screen_hidden_ && screen_hidden_()) {
    last_x_ = last_y_ = -1;  // the next report only sets the place
    return;
  }
  // Reports give absolute cells and the driver gets steps, 8 to a cell. A negative last_x_ means
  // that no place is known yet, so there is nothing to measure from.
  if (last_x_ >= 0 && (event.x != last_x_ || event.y != last_y_))
    mouse_->report(mouse_moved, (event.x - last_x_) * 8, (event.y - last_y_) * 8);
  last_x_ = event.x;
  last_y_ = event.y;
  unsigned presses = 0;
  if (event.bstate & BUTTON1_PRESSED) presses |= mouse_left_press;
  if (event.bstate & BUTTON3_PRESSED) presses |= mouse_right_press;
  if (event.bstate & BUTTON2_PRESSED) presses |= mouse_middle_press;
  if (presses) mouse_->report(presses, 0, 0);
}

}  // namespace textui::platform
