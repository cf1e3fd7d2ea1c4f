// The help viewer on arbitrary help-text markup, paged through with keys
// drawn from the front of the input and left with Esc.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/test_backends.h"
#include "textui/help_viewer.h"
#include "textui/keyboard.h"
#include "textui/ui_state.h"

namespace tt = test_support;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const std::uint16_t keys[] = {textui::key_pgdn, textui::key_pgup,
                                       textui::key_home, textui::key_keypad_minus,
                                       textui::key_end,  textui::key_enter};
  // The first byte says how many of the next bytes are keys.
  std::size_t key_count = size > 0 ? bytes[0] % 32 : 0;
  std::size_t start = size > 0 ? 1 : 0;
  if (key_count > size - start) key_count = size - start;

  tt::use_test_backends();
  for (std::size_t i = 0; i < key_count; ++i)
    tt::script_key(keys[bytes[start + i] % std::size(keys)]);
  tt::script_key(textui::key_esc);

  const std::string text(reinterpret_cast<const char*>(bytes) + start + key_count,
                         size - start - key_count);
  textui::ui_state.hooks.help_text = text;
  textui::show_help();
  textui::ui_state.hooks.help_text = {};

  // Esc ends the viewer, so every scripted key was read, and the text never
  // covers the status line.
  if (tt::script_left() != 0 || tt::row_text(24, 37, 7) != "H E L P") {
    std::fprintf(stderr, "help viewer: %zu keys left, status line '%s'\n", tt::script_left(),
                 tt::row_text(24).c_str());
    std::abort();
  }
  return 0;
}
