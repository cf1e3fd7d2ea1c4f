// Test back-ends: no terminal, scripted keys and mouse, a silent speaker
// that records tones, a fake tick counter. In the textui_testing library,
// which the programs never link.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// Thrown by a key reader when the script has run out, so that a test of a
// loop that never returns can end.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("key script exhausted") {}
};

// Thrown by end_program on the test back-ends instead of exiting.
struct ProgramEnded : std::runtime_error {
  ProgramEnded() : std::runtime_error("end_program called") {}
};

struct Tone {
  unsigned frequency;
  unsigned ms;
  bool operator==(const Tone&) const = default;
};

struct TestSetup {
  bool monochrome = false;     // the terminal has no colours
  bool mouse = true;           // a mouse driver is present
  unsigned mouse_buttons = 3;  // button count the driver reports
  std::uint32_t start_tick = 0;
  unsigned reads_per_tick = 1;  // the fake clock advances every N reads
  bool setup_screen = true;     // run screen_setup
};

// Puts the whole library on the test back-ends with a fresh state (ui_state:
// the screen, keys and mouse, hooks, editing modes, message routes and
// lines), no break pending and no directory search.
void use_test_backends(const TestSetup& setup = {});

void script_key(std::uint16_t code);
void script_keys(std::initializer_list<std::uint16_t> codes);
// Each character as the key that types it.
void script_text(std::string_view text);
// One mouse driver report: event bits (mouse_moved, mouse_left_press, ...)
// and movement in mickeys (dv positive down, as the driver counts).
void script_mouse(unsigned event_bits, int dh = 0, int dv = 0);
std::size_t script_left();

const std::vector<Tone>& tones();
void clear_tones();
// Counts of the bell, and of the terminal suspended for a shell.
int bells();
int suspends();

std::uint32_t fake_ticks();
void set_fake_ticks(std::uint32_t value, unsigned reads_per_tick = 1);
unsigned long tick_reads();

// The characters of row `row` from `col`, count cells (to the row's end
// when count is negative), as CP437 bytes.
std::string row_text(int row, int col = 0, int count = -1);
std::uint8_t attr_at(int row, int col);
std::uint8_t char_at(int row, int col);

}  // namespace test_support
