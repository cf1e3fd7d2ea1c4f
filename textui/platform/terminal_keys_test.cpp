/*
 * Types raw terminal bytes into a pseudo-terminal and checks which key codes and mouse movements
 * come out, so ncurses and the decoder are tested together. PtyTerminal owns the pty and the
 * ncurses screen on it; decode sends the bytes of one case, collects the codes and ends with a
 * sentinel key that shows where the case stops. The table runs once for each terminal type, since
 * ncurses may recognise different sequences for each and the results must still agree.
 */
#include "textui/platform/terminal_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_backends.h"
#include "textui/keyboard.h"
#include "textui/platform/curses_include.h"
#include "textui/ui_state.h"

namespace textui::platform {
namespace {

constexpr std::uint16_t sentinel = 0x1E01;  // Ctrl-A ends every case

// An ncurses screen of the given terminal type whose input is the slave
// side of a pseudo-terminal, so the bytes a terminal would send can be
// typed into it.
class PtyTerminal {
 public:
  // A step that fails returns early and leaves screen_ null, so ok() is false and the test is
  // skipped.
  explicit PtyTerminal(const char* term) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    // Nonblocking, so that drain stops when nothing is left instead of hanging.
    fcntl(master_, F_SETFL, O_NONBLOCK);
    in_ = fdopen(slave, "r");
    // Output gets a descriptor of its own, because each stream closes the one it holds.
    out_ = fdopen(dup(slave), "w");
    screen_ = newterm(term, out_, in_);
    if (!screen_) return;
    // stdscr belongs to the current screen, so the screen must be set before its input is
    // prepared.
    set_term(screen_);
    prepare_terminal_input(stdscr);
    drain();
  }
  // endwin still writes to out_, so the screen goes before the streams.
  ~PtyTerminal() {
    if (screen_) {
      endwin();
      delscreen(screen_);
    }
    if (in_) fclose(in_);
    if (out_) fclose(out_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return screen_ != nullptr; }
  void type(const std::string& bytes) {
    drain();
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // ncurses writes set-up sequences; keep the pty's buffer from filling.
  void drain() {
    char buffer[4096];
    while (read(master_, buffer, sizeof buffer) > 0) {
    }
  }

 private:
  int master_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  SCREEN* screen_ = nullptr;
};

// An empty codes list means that the bytes must be swallowed without producing a key.
struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<std::uint16_t> codes;
};

const std::vector<KeyCase>& key_cases() {
  static const std::vector<KeyCase> cases = {
      {"F1 (SS3)", "\033OP", {key_f1}},
      {"F3", "\033OR", {key_f3}},
      {"F5", "\033[15~", {key_f5}},
      {"F6", "\033[17~", {key_f6}},
      {"F9", "\033[20~", {key_f9}},
      {"F10", "\033[21~", {key_f10}},
      {"Up (application mode)", "\033OA", {key_up}},
      {"Up (normal mode)", "\033[A", {key_up}},
      {"Down", "\033OB", {key_down}},
      {"Left", "\033[D", {key_left}},
      {"Right", "\033OC", {key_right}},
      {"Home xterm", "\033OH", {key_home}},
      {"Home vt", "\033[1~", {key_home}},
      {"End xterm", "\033OF", {key_end}},
      {"End vt", "\033[4~", {key_end}},
      {"PgUp", "\033[5~", {key_pgup}},
      {"PgDn", "\033[6~", {key_pgdn}},
      {"Insert", "\033[2~", {key_insert}},
      {"Delete", "\033[3~", {key_delete}},
      {"Shift-Tab", "\033[Z", {key_shift_tab}},
      {"Ctrl-Left", "\033[1;5D", {0x7300}},
      {"Enter", "\r", {key_enter}},
      {"Ctrl-Enter as line feed", "\n", {key_ctrl_enter}},
      {"Ctrl-Enter kitty", "\033[13;5u", {key_ctrl_enter}},
      {"Ctrl-Enter modifyOtherKeys", "\033[27;5;13~", {key_ctrl_enter}},
      {"Backspace DEL", "\x7f", {key_backspace}},
      {"Backspace Ctrl-H", "\x08", {key_backspace}},
      {"Tab", "\t", {key_tab}},
      {"Esc alone", "\033", {key_esc}},
      {"Esc twice", "\033\033", {key_esc, key_esc}},
      {"Alt-E", "\033e", {key_alt_e}},
      {"Alt-X", "\033x", {key_alt_x}},
      {"Alt-B", "\033b", {key_alt_b}},
      {"Alt-A shifted", "\033A", {key_alt_a}},
      {"Alt-D", "\033d", {key_alt_d}},
      {"Alt-M", "\033m", {key_alt_m}},
      {"Alt-1", "\0331", {0x7800}},
      {"Ctrl-B", "\x02", {key_ctrl_b}},
      {"main-keyboard plus is a character", "+", {0x0D2B}},
      {"main-keyboard minus is a character", "-", {0x0C2D}},
      {"keypad plus", "\033Ok", {key_keypad_plus}},
      {"keypad minus", "\033Om", {key_keypad_minus}},
      {"letters with scan codes", "aZ5 ", {0x1E61, 0x2C5A, 0x0635, 0x3920}},
      {"UTF-8 letter in code page 437", "\xc3\xa4", {0x0084}},
      {"character without a CP437 code", "\xe2\x82\xac", {}},
      {"unknown CSI sequence", "\033[99~", {}},
      {"unknown SS3 sequence", "\033Oz", {}},
      {"partial CSI", "\033[1;5", {}},
      {"bare CSI", "\033[", {}},
      {"overlong sequence", "\033[" + std::string(60, '1') + "~x", {0x2D78}},
      {"sequence broken by Esc", "\033[1\033OP", {key_f1}},
      {"Alt with punctuation is Esc then the key", "\033,", {key_esc, 0x332C}},
      {"Esc then an arrow at once", "\033\033OB", {key_esc, key_down}},
      {"Esc then an arrow in normal mode", "\033\033[B", {key_esc, key_down}},
      {"Esc then a function key", "\033\033[15~", {key_esc, key_f5}},
      {"Esc then keypad minus", "\033\033Om", {key_esc, key_keypad_minus}},
  };
  return cases;
}

// Returns the codes one case produced, without the sentinel. A fresh TerminalKeys starts with an
// empty queue, so queued codes cannot leak from one case into the next, although the cases share
// the terminal.
std::vector<std::uint16_t> decode(PtyTerminal& pty, const KeyCase& c) {
  TerminalKeys keys([] { return stdscr; }, nullptr, nullptr);
  pty.type(c.bytes);
  // Decode until the input has been quiet for a while, so that a case
  // ending in a partial sequence has ended before the sentinel comes.
  std::vector<std::uint16_t> early;
  // The 60 ms must stay above the 25 ms gap the decoder allows inside a sequence; with a shorter
  // wait the sentinel could be read as part of the case.
  while (keys.read_input(60))
    while (keys.key_waiting()) early.push_back(keys.take_key());
  pty.type("\x01");
  std::vector<std::uint16_t> codes = early;
  // The count and the 3 second wait bound the loop when the sentinel does not arrive, for instance
  // because a decoder swallowed it; that counts as a failure.
  for (int reads = 0; reads < 200; ++reads) {
    if (!keys.key_waiting() && !keys.read_input(3000)) break;
    // An input that gave no key, such as a dropped sequence, is not the end; read on.
    if (!keys.key_waiting()) continue;
    std::uint16_t code = keys.take_key();
    if (code == sentinel) return codes;
    codes.push_back(code);
  }
  ADD_FAILURE() << c.name << ": the sentinel never came";
  return codes;
}

class TerminalKeysTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalKeysTest, ByteSequencesToKeyCodes) {
  // wget_wch puts multibyte characters together by the locale, so the UTF-8 cases need this before
  // the screen is created.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  PtyTerminal pty(GetParam());
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal or no terminal description for " << GetParam();
  for (const auto& c : key_cases())
    EXPECT_EQ(decode(pty, c), c.codes) << GetParam() << ": " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeysTest,
                         ::testing::Values("xterm-256color", "screen", "tmux-256color"));

TEST(TerminalKeys, MouseReportsBecomeMickeysAndPresses) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  test_support::use_test_backends();
  MouseDriver driver;
  driver.present = true;
  unsigned buttons;
  driver.reset(buttons);
  driver.handler_installed = true;
  PtyTerminal pty("xterm-256color");
  if (!pty.ok()) GTEST_SKIP() << "no pseudo-terminal or no terminal description for xterm-256color";
  TerminalKeys keys([] { return stdscr; }, nullptr, &driver);
  // Builds an SGR mouse report, whose coordinates count from 1: column 10, row 5 is sent as 11;6.
  // One read must take it whole.
  auto report = [&](int button, int x, int y, char kind) {
    pty.type("\033[<" + std::to_string(button) + ";" + std::to_string(x + 1) + ";" +
             std::to_string(y + 1) + kind);
    ASSERT_TRUE(keys.read_input(3000));
  };
  report(35, 10, 5, 'M');  // motion, no button: the first report only sets the place
  EXPECT_EQ(driver.motion_h, 0);
  report(35, 14, 5, 'M');
  report(35, 14, 3, 'M');
  // Columns 10 to 14 are 4 cells of 8 steps, 32; rows 5 to 3 are -2 cells, -16.
  EXPECT_EQ(driver.motion_h, 32);
  EXPECT_EQ(driver.motion_v, -16);
  // The place is unchanged, so only the press reaches the driver.
  report(2, 14, 3, 'M');  // right button press
  EXPECT_EQ(ui_state.keys.mouse.button_bits, 0x04);
}

TEST(TerminalKeys, CharacterCodesWithoutATerminal) {
  EXPECT_EQ(terminal_char_code(0x1D), 0x1B1D);
  EXPECT_EQ(terminal_char_code(0x00), 0x0300);
  EXPECT_EQ(terminal_char_code(0x2500), 0xC4);  // box line typed or pasted
  EXPECT_EQ(escape_sequence_code("[13;5u"), key_ctrl_enter);
  // The lookup compares whole strings, so one different digit is enough to find nothing.
  EXPECT_EQ(escape_sequence_code("[13;6u"), 0);
}

}  // namespace
}  // namespace textui::platform
