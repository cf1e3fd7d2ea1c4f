// The key reader the form, help viewer and list box tests install: it hands
// out a script of key codes and lets the test look at the screen each time
// a key is read. The script running out ends the run under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>

#include "tests/support/test_backends.h"
#include "textui/application.h"
#include "textui/keyboard.h"
#include "textui/ui_state.h"

namespace test_support {

inline std::deque<std::uint16_t> key_script;
inline std::function<void()> on_key_read;

inline std::uint16_t scripted_key_reader() {
  if (on_key_read) on_key_read();
  if (key_script.empty()) throw ScriptExhausted();
  textui::ui_state.keys.key_code = key_script.front();
  key_script.pop_front();
  return textui::ui_state.keys.key_code;
}

// F3 leaves the form or list under test.
inline int leave_on_f3() { return textui::ui_state.keys.key_code == textui::key_f3 ? 1 : 0; }

// A run on the test backends with its keys from key_script, F3 as the key
// that leaves; the keyboard is the real one again afterwards.
class ScriptedKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    use_test_backends();
    textui::ui_state.hooks.program_key_reader = scripted_key_reader;
    textui::ui_state.hooks.global_key_handler = leave_on_f3;
    key_script.clear();
    on_key_read = nullptr;
  }
  void TearDown() override {
    textui::ui_state.hooks.program_key_reader = textui::get_key;
    on_key_read = nullptr;
  }
};

}  // namespace test_support
