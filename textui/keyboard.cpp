#include "textui/keyboard.h"

#include <cstdlib>

#include "textui/application.h"
#include "textui/messages.h"
#include "textui/platform/backends.h"
#include "textui/screen.h"
#include "textui/ui_state.h"

namespace textui {

namespace {

// US keyboard scan codes of the printable characters 0x20..0x7E. "+" and
// "-" are the main keys: the keypad's come as keys of their own.
constexpr std::uint8_t printable_scan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 .. 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

constexpr char button_names[3][7] = {"Left", "Right", "Middle"};

MouseState& mouse() { return ui_state.keys.mouse; }

std::int16_t saturate16(int v) {
  return static_cast<std::int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

}  // namespace

std::uint16_t char_key_code(int ch) {
  switch (ch) {
    case 0x1B: return key_esc;
    case 0x0D: return key_enter;
    case 0x0A: return key_ctrl_enter;  // terminals send Ctrl-Enter as line feed
    case 0x09: return key_tab;
    case 0x08:
    case 0x7F: return key_backspace;
    default: break;
  }
  if (ch >= 0x20 && ch <= 0x7E)
    return static_cast<std::uint16_t>(printable_scan[ch - 0x20] << 8 | ch);
  if (ch >= 1 && ch <= 26)  // Ctrl-letter: the letter's scan code
    return static_cast<std::uint16_t>(printable_scan['a' + ch - 1 - 0x20] << 8 | ch);
  return 0;
}

std::uint16_t last_key() { return ui_state.keys.key_code; }

void init_mouse() {
  MouseState& mouse_state = mouse();
  auto& driver = platform::backends().mouse;
  if (!driver.present) {
    mouse_state.have_mouse = 0;
    return;
  }
  unsigned buttons = 0;
  if (driver.reset(buttons) != 0xFFFF || buttons > 3) {
    mouse_state.have_mouse = 0;
    return;
  }
  if (mouse_state.have_mouse == 0xFF) {
    driver.handler_installed = true;
    mouse_state.have_mouse = 1;
  }
}

void on_mouse_event(unsigned event_bits) {
  MouseState& mouse_state = mouse();
  if (!(event_bits & mouse_moved))
    mouse_state.button_bits = static_cast<std::uint8_t>(event_bits >> 1);
  mouse_state.event_pending = 0xFF;
}

PendingInput input_pending() {
  auto& b = platform::backends();
  b.display->present_if_due();
  if (b.keys->key_waiting()) return PendingInput::key;
  return mouse().event_pending ? PendingInput::mouse_event : PendingInput::nothing;
}

std::uint16_t read_key() {
  auto& keys = *platform::backends().keys;
  refresh_display();
  PendingInput pending;
  while ((pending = input_pending()) == PendingInput::nothing) {
    keys.wait_input(-1);
    refresh_display();
  }
  std::uint16_t code = pending == PendingInput::key ? keys.take_key() : translate_mouse_event();
  ui_state.keys.key_code = code;
  mouse().event_pending = 0;
  return code;
}

std::uint16_t get_key() {
  for (;;) {
    if (input_pending() != PendingInput::nothing) {
      if (read_key() != 0) break;
      continue;
    }
    call_idle();
    if (input_pending() == PendingInput::nothing) {
      refresh_display();
      // With an idle routine, come back to it now and then.
      platform::backends().keys->wait_input(ui_state.hooks.idle_routine ? 50 : -1);
    }
  }
  ui_state.messages.pending_message[0] = '\0';
  return ui_state.keys.key_code;
}

std::uint16_t translate_mouse_event() {
  MouseState& mouse_state = mouse();
  std::uint8_t bits = mouse_state.button_bits;
  mouse_state.button_bits = 0;
  if (bits & 0x15) {
    int button = (bits & 0x01) ? 0 : (bits & 0x04) ? 1 : 2;
    return mouse_state.button_keys[3 + button];
  }
  int dh = 0, dv = 0;
  platform::backends().mouse.read_motion(dh, dv);
  mouse_state.motion_x = saturate16(mouse_state.motion_x + dh);
  mouse_state.motion_y = saturate16(mouse_state.motion_y - dv);
  if (dh == 0 && dv == 0) return 0;
  // A sensitivity of 0 would divide by zero: take it as 1.
  int threshold = 2800 / (mouse_state.sensitivity ? mouse_state.sensitivity : 1);
  int x = mouse_state.motion_x, y = mouse_state.motion_y;
  if (std::abs(x) >= threshold) {
    mouse_state.motion_x = mouse_state.motion_y = 0;
    return x < 0 ? key_left : key_right;
  }
  if (std::abs(y) >= threshold) {
    mouse_state.motion_x = mouse_state.motion_y = 0;
    return y >= 0 ? key_up : key_down;
  }
  return 0;
}

void map_mouse_buttons() {
  MouseState& mouse_state = mouse();
  const MessageRoutes& routes = ui_state.messages.routes;
  if (mouse_state.have_mouse == 0) {
    if (routes.message_routine) routes.message_routine("\aCan't find MOUSE");
    return;
  }
  for (int i = 0; i < 6; ++i) {
    post_message("Press key to be mapped to %s button (%s) (Esc=quit,Space=same):",
                 button_names[i % 3], i < 3 ? "Graphics" : "Menu");
    std::uint16_t code = read_program_key();
    if (key_char(code) == 0x1B) return;
    if (key_char(code) == 0x20) continue;
    mouse_state.button_keys[i] = code;
  }
  if (routes.message_routine) routes.message_routine("Done");
}

namespace platform {

unsigned MouseDriver::reset(unsigned& button_count) {
  handler_installed = false;
  motion_h = motion_v = 0;
  button_count = buttons;
  return present ? 0xFFFF : 0;
}

void MouseDriver::report(unsigned event_bits, int dh, int dv) {
  if (!handler_installed) return;
  motion_h += dh;
  motion_v += dv;
  on_mouse_event(event_bits);
}

void MouseDriver::read_motion(int& dh, int& dv) {
  dh = motion_h;
  dv = motion_v;
  motion_h = motion_v = 0;
}

}  // namespace platform
}  // namespace textui
