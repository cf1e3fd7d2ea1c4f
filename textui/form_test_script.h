// The key reader the form, help viewer and list box tests install: it hands
// out a script of key codes and lets the test look at the screen each time
// a key is read. The script running out ends the run under test.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "textui/keyboard.h"
#include "textui/platform/test_backends.h"

namespace textui::testing {

inline std::deque<std::uint16_t> key_script;
inline std::function<void()> on_key_read;

inline std::uint16_t scripted_key_reader() {
  if (on_key_read) on_key_read();
  if (key_script.empty()) throw ScriptExhausted();
  key_code = key_script.front();
  key_script.pop_front();
  return key_code;
}

}  // namespace textui::testing
