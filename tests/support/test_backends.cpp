/*
 * Puts doubles for the display, keys, clock, sound and mouse into textui's back-ends, so that a
 * test can script the input and look at the effects. use_test_backends installs and resets them
 * and comes before any scripting, since it clears the script. The script functions then queue
 * steps that ScriptedKeys hands out as the program asks for keys, and the query functions read
 * what the doubles recorded. The doubles are single objects shared by all tests in the process.
 */
#include "tests/support/test_backends.h"

#include <cstring>
#include <deque>

#include "posix/directory_search.h"
#include "textui/application.h"
#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/platform/backends.h"
#include "textui/screen.h"
#include "textui/services.h"
#include "textui/ui_state.h"
#include "textui/utilities.h"

namespace test_support {

using namespace textui;  // the back-ends stand in for the library's own

namespace {

// One step of input. Keys and mouse reports share one queue so that their order holds; key counts
// only for a key, the other fields only for a mouse step.
struct ScriptStep {
  bool is_mouse;
  std::uint16_t key;
  unsigned bits;
  int dh, dv;
};

class TestDisplay final : public platform::Display {
 public:
  bool colours = true;
  int bell_count = 0;
  int suspend_count = 0;
  bool has_colours() override { return colours; }
  void start() override {}
  void present() override {}
  void bell() override { ++bell_count; }
  void suspend() override { ++suspend_count; }
  void resume() override {}
  void stop() override {}
};

class ScriptedKeys final : public platform::KeySource {
 public:
  std::deque<ScriptStep> script;
  std::deque<std::uint16_t> queued;

  // Handles at most one step a call. After a mouse report it answers false even if a key follows,
  // so the caller can act on the report first: for a mouse step and a key, the first call gives
  // false and the second true.
  bool key_waiting() override {
    // Mouse reports ahead of the next key reach the driver now, as the
    // driver's interrupt would have delivered them.
    while (queued.empty() && !script.empty()) {
      ScriptStep step = script.front();
      if (step.is_mouse) {
        // The step is copied and removed before the report, so a call back into this method from
        // there would go on with the next step.
        script.pop_front();
        platform::backends().mouse.report(step.bits, step.dh, step.dv);
        return false;
      }
      script.pop_front();
      queued.push_back(step.key);
    }
    return !queued.empty();
  }
  // Call only after key_waiting gave true; queued must not be empty.
  std::uint16_t take_key() override {
    std::uint16_t code = queued.front();
    queued.pop_front();
    return code;
  }
  // Never blocks: it returns at once while input is left, and otherwise throws, so a loop waiting
  // for more keys ends the test instead of hanging.
  void wait_input(int) override {
    if (script.empty() && queued.empty()) throw ScriptExhausted();
  }
};

class FakeTicks final : public platform::TickSource {
 public:
  std::uint32_t value = 0;
  unsigned reads_per_tick = 1;
  unsigned reads_into_tick = 0;
  unsigned long reads = 0;
  // Time passes only by being read. With three reads per tick from 10, the reads give 10, 10, 10,
  // 11. After the last tick of the day comes 0.
  std::uint32_t ticks() override {
    ++reads;
    std::uint32_t now = value;
    if (++reads_into_tick >= reads_per_tick) {
      reads_into_tick = 0;
      value = value + 1 >= ticks_per_day ? 0 : value + 1;
    }
    return now;
  }
  void pause() override {}
};

class SilentSound final : public platform::Sound {
 public:
  std::vector<Tone> played;
  void tone(unsigned frequency, unsigned ms) override { played.push_back({frequency, ms}); }
};

TestDisplay test_display;
ScriptedKeys scripted_keys;
FakeTicks fake_clock;
SilentSound silent_sound;

}  // namespace

void use_test_backends(const TestSetup& setup) {
  auto& b = platform::backends();
  // Must run before the fields below are set: it stops the display that was in use, but not the
  // test display of an earlier call.
  if (b.display && !b.testing) b.display->stop();
  b.testing = true;
  // Throws instead of exiting, so the test process survives the end of the program under test.
  b.end_program = [] { throw ProgramEnded(); };
  b.display = &test_display;
  b.keys = &scripted_keys;
  b.ticks = &fake_clock;
  b.sound = &silent_sound;
  b.mouse = platform::MouseDriver{};
  b.mouse.present = setup.mouse;
  b.mouse.buttons = setup.mouse_buttons;

  // Assigned in place, so the pointer in the back-ends stays valid.
  test_display = TestDisplay{};
  test_display.colours = !setup.monochrome;
  scripted_keys.script.clear();
  scripted_keys.queued.clear();
  fake_clock = FakeTicks{};
  set_fake_ticks(setup.start_tick, setup.reads_per_tick);
  silent_sound.played.clear();

  ui_state = UiState{};
  break_flag.store(0);
  posix::directory_search().end();

  // Comes last so that it works on the doubles and the fresh ui_state.
  if (setup.setup_screen) screen_setup();
}

void script_key(std::uint16_t code) { scripted_keys.script.push_back({false, code, 0, 0, 0}); }

void script_keys(std::initializer_list<std::uint16_t> codes) {
  for (auto code : codes) script_key(code);
}

void script_text(std::string_view text) {
  // Through unsigned char, so characters above 127 do not turn negative.
  for (char ch : text) script_key(char_key_code(static_cast<unsigned char>(ch)));
}

void script_mouse(unsigned event_bits, int dh, int dv) {
  scripted_keys.script.push_back({true, 0, event_bits, dh, dv});
}

// Includes a key already moved out of the script by key_waiting but not yet taken.
std::size_t script_left() { return scripted_keys.script.size() + scripted_keys.queued.size(); }

const std::vector<Tone>& tones() { return silent_sound.played; }
void clear_tones() { silent_sound.played.clear(); }
int bells() { return test_display.bell_count; }
int suspends() { return test_display.suspend_count; }

std::uint32_t fake_ticks() { return fake_clock.value; }

// Zero reads per tick is taken as 1. The tick starts anew and the count behind tick_reads goes
// back to 0.
void set_fake_ticks(std::uint32_t value, unsigned reads_per_tick) {
  fake_clock.value = value;
  fake_clock.reads_per_tick = reads_per_tick ? reads_per_tick : 1;
  fake_clock.reads_into_tick = 0;
  fake_clock.reads = 0;
}

unsigned long tick_reads() { return fake_clock.reads; }

std::string row_text(int row, int col, int count) {
  std::string text;
  if (row < 0 || row >= screen_rows) return text;
  // A negative count means up to the right edge. The end is reckoned from col before clipping: col
  // -2 with count 5 gives columns 0 to 2.
  int end = count < 0 ? screen_cols : col + count;
  for (int c = col < 0 ? 0 : col; c < end && c < screen_cols; ++c)
    text.push_back(static_cast<char>(cell_char(ui_state.screen.cells[row][c])));
  return text;
}

std::uint8_t attr_at(int row, int col) { return cell_attr(read_cell(row, col)); }
std::uint8_t char_at(int row, int col) { return cell_char(read_cell(row, col)); }

}  // namespace test_support
