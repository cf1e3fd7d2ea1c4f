/*
 * Checks the codes made from characters, the translation of mouse events into keys, the order in
 * which pending input is read and the mapping of mouse buttons. Scripted keys and mouse reports
 * drive the readers; results show in the returned codes, ui_state and the message row. init_mouse
 * must run after the backends are set up, since without its handler the driver drops reports.
 */
#include "textui/keyboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/test_backends.h"
#include "textui/application.h"
#include "textui/messages.h"
#include "textui/screen.h"
#include "textui/ui_state.h"

namespace textui {
namespace {

using test_support::script_key;
using test_support::script_mouse;

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::use_test_backends();
    ui_state.messages.routes = message_line_routes();
    init_mouse();
  }
};

// The high byte is the scan code: 'a' gives 0x1E and 0x61. Ctrl-B (0x02) borrows the scan code of
// 'b', 0x30, while tab, though in the Ctrl-letter range, has a key of its own.
TEST_F(KeyboardTest, CharacterKeyCodes) {
  struct Case {
    int ch;
    std::uint16_t code;
  };
  const Case cases[] = {
      {'a', 0x1E61},  {'A', 0x1E41},  {'z', 0x2C7A},  {'1', 0x0231},  {'0', 0x0B30},
      {' ', 0x3920},  {'=', 0x0D3D},  {'.', 0x342E},  {'+', 0x0D2B},  {'-', 0x0C2D},
      {'\r', 0x1C0D}, {'\n', 0x1C0A}, {0x7F, 0x0E08}, {0x08, 0x0E08}, {0x1B, 0x011B},
      {0x02, 0x3002}, {'\t', 0x0F09}, {0x80, 0},
  };
  for (auto c : cases) EXPECT_EQ(char_key_code(c.ch), c.code) << c.ch;
}

// At the default sensitivity of 90 a key needs 2800 / 90 = 31 mickeys. Smaller motion adds up: 20
// and 15 left make 35. The horizontal sum is tested first and a key clears both sums, so in the
// third case the 50 up are lost and the next 20 give nothing.
TEST_F(KeyboardTest, MouseMovementTranslation) {
  struct Event {
    int dh, dv;  // driver mickeys, vertical positive down
    std::uint16_t key;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
  };
  const Case cases[] = {
      {"40 left at once", {{-40, 0, key_left}}},
      {"20 then 15 left", {{-20, 0, 0}, {-15, 0, key_left}}},
      {"right wins over up", {{31, -50, key_right}, {0, -20, 0}}},
      {"up below threshold adds up", {{0, -30, 0}, {0, -1, key_up}}},
      {"down", {{0, 40, key_down}}},
      {"one key per event however large", {{-500, 0, key_left}, {0, 0, 0}}},
  };
  for (const auto& c : cases) {
    test_support::use_test_backends();
    init_mouse();
    for (auto e : c.events) script_mouse(mouse_moved, e.dh, e.dv);
    for (auto e : c.events) EXPECT_EQ(read_key(), e.key) << c.name;
    // Without a key the sums stay: the third case ends with 20 up stored.
    if (c.events.back().key) {
      EXPECT_EQ(ui_state.keys.mouse.motion_x, 0) << c.name;
      EXPECT_EQ(ui_state.keys.mouse.motion_y, 0) << c.name;
    }
  }
}

// Left and right together are 0x0A, stored shifted as 0x05; left is tested first, so the Menu left
// key, Enter, comes out.
TEST_F(KeyboardTest, ButtonsGiveMenuKeys) {
  script_mouse(mouse_left_press | mouse_right_press);
  script_mouse(mouse_right_press);
  script_mouse(mouse_middle_press);
  EXPECT_EQ(read_key(), key_enter);
  EXPECT_EQ(read_key(), key_f1);
  EXPECT_EQ(read_key(), key_f3);
}

// A report with the movement bit leaves button_bits alone, and 1 mickey is below the threshold.
TEST_F(KeyboardTest, PressesInAMovementReportAreNotStored) {
  script_mouse(mouse_moved | mouse_left_press, 1, 0);
  EXPECT_EQ(read_key(), 0);
  EXPECT_EQ(ui_state.keys.mouse.button_bits, 0);
}

TEST_F(KeyboardTest, KeyboardComesBeforeAPendingButton) {
  script_mouse(mouse_left_press);
  script_key(key_f9);
  EXPECT_EQ(input_pending(), PendingInput::mouse_event);
  EXPECT_EQ(input_pending(), PendingInput::key);
  EXPECT_EQ(read_key(), key_f9);
  // Reading the key cleared event_pending but left the press in button_bits.
  EXPECT_EQ(input_pending(), PendingInput::nothing);
  // The press waits for the next mouse event.
  script_mouse(mouse_moved, 1, 0);
  EXPECT_EQ(read_key(), key_enter);
}

// The 3 mickeys give code 0, which get_key reads past. It returns only on a non-zero code, so with
// the script empty just the exception ends it.
TEST_F(KeyboardTest, GetKeySkipsMouseEventsWithoutKeyAndEmptiesPendingMessage) {
  std::strcpy(ui_state.messages.pending_message, "old");
  script_mouse(mouse_moved, 3, 0);
  script_key(key_f3);
  EXPECT_EQ(get_key(), key_f3);
  EXPECT_EQ(ui_state.keys.key_code, key_f3);
  EXPECT_EQ(ui_state.messages.pending_message[0], '\0');
  EXPECT_THROW(get_key(), test_support::ScriptExhausted);
}

int idle_calls = 0;

// The first call finds F1 waiting and does not reach the idle routine. The second runs it once;
// Esc is then pending, so get_key reads it without waiting.
TEST_F(KeyboardTest, GetKeyRunsTheIdleRoutineWhileNothingWaits) {
  idle_calls = 0;
  ui_state.hooks.idle_routine = [] {
    ++idle_calls;
    script_key(key_esc);
  };
  script_key(key_f1);
  EXPECT_EQ(get_key(), key_f1);
  EXPECT_EQ(idle_calls, 0);
  EXPECT_EQ(get_key(), key_esc);
  EXPECT_EQ(idle_calls, 1);
}

// More than 3 buttons or no driver sets have_mouse to 0. A second init_mouse resets the driver,
// which drops the handler, and as have_mouse is already 1 it is not installed again.
TEST_F(KeyboardTest, PressesReachNobodyWithoutAnInstalledHandler) {
  struct Case {
    const char* name;
    test_support::TestSetup setup;
    int init_calls;
    std::uint8_t have_mouse;
  };
  const Case cases[] = {
      {"driver counting 0xFFFF buttons", {.mouse_buttons = 0xFFFF}, 1, 0},
      {"no driver", {.mouse = false}, 1, 0},
      {"reset at the end", {}, 2, 1},
  };
  for (const auto& c : cases) {
    test_support::use_test_backends(c.setup);
    for (int i = 0; i < c.init_calls; ++i) init_mouse();
    EXPECT_EQ(ui_state.keys.mouse.have_mouse, c.have_mouse) << c.name;
    script_mouse(mouse_left_press);
    script_key(key_f1);
    EXPECT_EQ(read_key(), key_f1) << c.name;
    EXPECT_EQ(ui_state.keys.mouse.button_bits, 0) << c.name;
    EXPECT_EQ(input_pending(), PendingInput::nothing) << c.name;
  }
}

// Space leaves the first button as it was; Esc at the fourth prompt ends the mapping, so F9 stays
// unread.
TEST_F(KeyboardTest, MapMouseButtonsKeepsOnSpaceAndStopsOnEsc) {
  test_support::script_keys({key_space, key_f5, 0x1E61, key_esc, key_f9});
  map_mouse_buttons();
  EXPECT_EQ(ui_state.keys.mouse.button_keys[0], 0x4900);
  EXPECT_EQ(ui_state.keys.mouse.button_keys[1], 0x3F00);
  EXPECT_EQ(ui_state.keys.mouse.button_keys[2], 0x1E61);
  EXPECT_EQ(ui_state.keys.mouse.button_keys[3], key_enter);
  EXPECT_NE(test_support::row_text(23).find(
                "Press key to be mapped to Left button (Menu) (Esc=quit,Space=same):"),
            std::string::npos);
  EXPECT_EQ(test_support::script_left(), 1u);
}

TEST_F(KeyboardTest, MapMouseButtonsAllSixThenDone) {
  test_support::script_keys({key_f1, key_f2, key_f3, key_f4, key_f5, key_f6});
  map_mouse_buttons();
  EXPECT_EQ(ui_state.keys.mouse.button_keys[5], key_f6);
  EXPECT_EQ(test_support::row_text(23, 38, 4), "Done");
}

TEST_F(KeyboardTest, MapMouseButtonsWithoutMouse) {
  test_support::use_test_backends({.mouse = false});
  ui_state.messages.routes = message_line_routes();
  init_mouse();
  map_mouse_buttons();
  EXPECT_NE(test_support::row_text(23).find("Can't find MOUSE"), std::string::npos);
  // The message's leading \a must sound as a beep and not reach the screen.
  EXPECT_EQ(test_support::row_text(23).find('\a'), std::string::npos);
  EXPECT_EQ(test_support::tones().size(), 2u);  // the error beep
}

}  // namespace
}  // namespace textui
