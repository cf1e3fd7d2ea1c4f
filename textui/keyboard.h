// Key codes in the BIOS form (scan code high byte, character low byte),
// the key readers and the mouse that acts as a second keyboard.
#pragma once

#include <cstdint>

namespace textui {

// The code of the last input read is ui_state.keys.key_code (ui_state.h);
// 0 when a mouse event gave no key. The mouse's state is ui_state.keys.mouse.

constexpr std::uint16_t key_esc = 0x011B;
constexpr std::uint16_t key_enter = 0x1C0D;
constexpr std::uint16_t key_ctrl_enter = 0x1C0A;
constexpr std::uint16_t key_backspace = 0x0E08;
constexpr std::uint16_t key_tab = 0x0F09;
constexpr std::uint16_t key_shift_tab = 0x0F00;
constexpr std::uint16_t key_space = 0x3920;
constexpr std::uint16_t key_f1 = 0x3B00;
constexpr std::uint16_t key_f2 = 0x3C00;
constexpr std::uint16_t key_f3 = 0x3D00;
constexpr std::uint16_t key_f4 = 0x3E00;
constexpr std::uint16_t key_f5 = 0x3F00;
constexpr std::uint16_t key_f6 = 0x4000;
constexpr std::uint16_t key_f7 = 0x4100;
constexpr std::uint16_t key_f8 = 0x4200;
constexpr std::uint16_t key_f9 = 0x4300;
constexpr std::uint16_t key_f10 = 0x4400;
constexpr std::uint16_t key_home = 0x4700;
constexpr std::uint16_t key_up = 0x4800;
constexpr std::uint16_t key_pgup = 0x4900;
constexpr std::uint16_t key_left = 0x4B00;
constexpr std::uint16_t key_right = 0x4D00;
constexpr std::uint16_t key_end = 0x4F00;
constexpr std::uint16_t key_down = 0x5000;
constexpr std::uint16_t key_pgdn = 0x5100;
constexpr std::uint16_t key_insert = 0x5200;
constexpr std::uint16_t key_delete = 0x5300;
constexpr std::uint16_t key_ctrl_b = 0x3002;
constexpr std::uint16_t key_alt_e = 0x1200;
constexpr std::uint16_t key_alt_x = 0x2D00;
constexpr std::uint16_t key_alt_b = 0x3000;
constexpr std::uint16_t key_alt_a = 0x1E00;
constexpr std::uint16_t key_alt_d = 0x2000;
constexpr std::uint16_t key_alt_m = 0x3200;
constexpr std::uint16_t key_keypad_plus = 0x4E2B;
constexpr std::uint16_t key_keypad_minus = 0x4A2D;

constexpr std::uint8_t key_char(std::uint16_t code) {
  return static_cast<std::uint8_t>(code & 0xFF);
}
constexpr std::uint8_t key_scan(std::uint16_t code) { return static_cast<std::uint8_t>(code >> 8); }

// The BIOS code of a printable character (its US keyboard scan code in the
// high byte), or 0 for a character that no key gives.
std::uint16_t char_key_code(int ch);

// Mouse event bits as the driver reports them.
constexpr unsigned mouse_moved = 0x01;
constexpr unsigned mouse_left_press = 0x02;
constexpr unsigned mouse_right_press = 0x08;
constexpr unsigned mouse_middle_press = 0x20;

struct MouseState {
  std::uint8_t have_mouse = 0xFF;  // 0xFF not tested, 0 none, 1 in use
  std::uint8_t event_pending = 0;  // 0xFF after an event, 0 after read
  std::uint8_t button_bits = 0;    // bit 0 left, bit 2 right, bit 4 middle
  std::int16_t motion_x = 0;       // mickeys, right positive
  std::int16_t motion_y = 0;       // mickeys, up positive
  // Graphics left, right, middle, then Menu left, right, middle.
  std::uint16_t button_keys[6] = {0x4900, 0x5100, 0x4F00, 0x1C0D, 0x3B00, 0x3D00};
  std::uint16_t sensitivity = 90;  // threshold = 2800 / sensitivity
};

void init_mouse();
// The driver's event routine: stores the presses of a report.
void on_mouse_event(unsigned event_bits);
enum class PendingInput {
  nothing,
  key,
  mouse_event,  // no key, but a mouse event
};
PendingInput input_pending();
// The last key read (ui_state.keys.key_code).
std::uint16_t last_key();
// Waits for input; the code is left in ui_state.keys.key_code (0 for a
// mouse event that gives no key).
std::uint16_t read_key();
// The next non-zero code; calls the idle routine while nothing waits and
// empties the message line's pending message.
std::uint16_t get_key();
std::uint16_t translate_mouse_event();
void map_mouse_buttons();

}  // namespace textui
