// Terminal input decoded into BIOS key codes: ncurses decodes what the
// terminal's description knows; Esc plus a byte is Alt; sequences that it
// does not know are read here, turned into a key when they are one of the
// few the programs need, and otherwise dropped whole.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "textui/platform/backends.h"

typedef struct _win_st WINDOW;

namespace textui::platform {

// Sets up the current ncurses screen for key input: keypad, no CR/LF
// translation, a short Esc delay, mouse reports.
void prepare_terminal_input(WINDOW* win);

// The BIOS code of an ncurses key code (KEY_F(1), KEY_UP, ...); 0 when none.
std::uint16_t curses_key_code(int key);
// The BIOS code of a character the terminal sent (not Esc); 0 when none.
std::uint16_t terminal_char_code(std::uint32_t ch);
// The BIOS code of an escape sequence that ncurses left undecoded, given
// without its ESC ("[13;5u", "Ok"); 0 when it is none of ours.
std::uint16_t escape_sequence_code(const char* sequence);

class TerminalKeys final : public KeySource {
 public:
  TerminalKeys(std::function<WINDOW*()> window, std::function<void()> on_resize,
               MouseDriver* mouse);
  bool key_waiting() override;
  std::uint16_t take_key() override;
  void wait_input(int timeout_ms) override;

  // While screen_hidden() holds (the screen is too small to be shown),
  // every key but Esc and every mouse report is dropped: nothing may act
  // unseen.
  void set_screen_hidden(std::function<bool()> screen_hidden) {
    screen_hidden_ = std::move(screen_hidden);
  }

  // Reads and decodes one input within timeout_ms (negative: wait);
  // false when nothing came.
  bool read_input(int timeout_ms);

 private:
  bool next_char(int timeout_ms, int& kind, std::uint32_t& ch);
  void decode_curses_key(std::uint32_t key);
  void decode_escape();
  void decode_sequence(std::uint32_t intro);
  void decode_mouse();
  void push(std::uint16_t code);

  std::function<WINDOW*()> window_;
  std::function<void()> on_resize_;
  std::function<bool()> screen_hidden_;
  MouseDriver* mouse_;
  std::deque<std::uint16_t> queue_;
  int last_x_ = -1;
  int last_y_ = -1;
};

}  // namespace textui::platform
