// A small form on the real terminal: a text field, a choice, a row of flags,
// a number and a button, the key line and a two-page help text. The values
// are shown on row 20 after every change so a test can read them off the screen.
#include <cstdint>
#include <cstdio>

#include "textui/application.h"
#include "textui/form.h"
#include "textui/help_viewer.h"
#include "textui/keyboard.h"
#include "textui/screen.h"
#include "textui/services.h"
#include "textui/ui_state.h"

namespace {

using namespace textui;

char name[21] = "demo.pho";
std::uint8_t units = 0;
std::uint8_t options = 0;
std::int16_t count = 3;
int presses = 0;

const char* const unit_captions[] = {"Inch", "MM", nullptr};
const char* const option_captions[] = {"D", "G", "LF", nullptr};

int show_values(void*) {
  char text[81];
  std::snprintf(text, sizeof text, "name=%s units=%s options=%u count=%d presses=%d", name,
                unit_captions[units % 2], static_cast<unsigned>(options), count, presses);
  clear_row(20);
  write_text(20, 2, role_normal, text);
  return 1;
}

int press(void* value) {
  ++presses;
  return show_values(value);
}

int small_count(std::int16_t value) { return value >= 0 && value <= 99; }

FormField demo_fields[] = {
    // clang-format off
    {kind_text, 20, 5, 10, no_link, 1, no_link, 2, "Name", name, {.text = accept_always}, show_values},
    {kind_choice, 8, 5, 40, 0, no_link, no_link, 3, "Units", &units, {.choices = unit_captions}, show_values},
    {kind_flags, 7, 12, 10, no_link, 3, 0, 4, "Options", &options, {.choices = option_captions}, show_values},
    // clang-format on
    {kind_int, 5, 12, 40, 2, no_link, 1, 4, "Count", &count, {.integer = small_count}, show_values},
    {kind_button, 6, 19, 60, 2, no_link, 3, no_link, "Show", nullptr, {}, press},
};

const char demo_help[] =
    "\x01"
    "F O R M   D E M O\0"
    "\0"
    // clang-format off
    "\x04\x0e" "Page one\0"
    "\x04\x07" "\x02" "Arrows\x02" "move between the fields\0"
    "\x02" "Enter\x02" "selects a choice, sets or clears a flag, presses the button\0"
    // clang-format on
    "\x03\0"
    "\x04\x0a"
    "Page two\0"
    "\x04\x07"
    "\x02"
    "Alt-E\x02"
    "edit mode\0"
    "\xFF";

int demo_key_handler() {
  switch (last_key()) {
    case key_esc: screen_setup(); end_program();
    case key_f9: show_help(); return 1;
    default: return 0;
  }
}

void demo_key_line() { write_centred(24, role_key_line, "Esc=Quit;F9=Help"); }

}  // namespace

int main() {
  start_services();
  ui_state.hooks.global_key_handler = demo_key_handler;
  ui_state.hooks.key_line_routine = demo_key_line;
  ui_state.hooks.help_text = {demo_help, sizeof demo_help - 1};
  ui_state.messages.routes = message_line_routes();
  std::uint8_t current = 0;
  screen_setup();
  for (;;) {
    show_values(nullptr);
    run_form("F o r m   D e m o", demo_fields, &current, 5);
    clear_screen();
  }
}
