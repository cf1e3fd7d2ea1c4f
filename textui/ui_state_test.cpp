// The library's state lives in one object: the entry points act on its
// members, and the test back-ends start every test from a fresh one.
#include "textui/ui_state.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/test_backends.h"
#include "textui/form.h"
#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/screen.h"

namespace textui {
namespace {

// Routines to put in the hooks and routes; what matters is that their addresses are not null.
void other_message(const char*) {}
int other_answer(const char*) { return 'Y'; }
int other_handler() { return 1; }
void other_routine() {}

// Every member away from its start value.
void change_everything() {
  UiState& s = ui_state;
  s.screen.cells[3][4] = make_cell('x', 0x1F);
  // The glyph is stored with the cell value it belongs to, as a real write would leave the pair.
  s.screen.glyphs[3][4] = {s.screen.cells[3][4], U'\u2801'};
  s.screen.mode = 7;
  s.screen.attr_table[role_normal] = 0x70;
  s.screen.frame_attr = 7;
  s.screen.separator_cell = 0x07CD;
  s.screen.cursor_row = 5;
  s.screen.cursor_col = 6;
  s.screen.saved_cursor = 0x0506;
  s.keys.key_code = key_f1;
  s.keys.mouse.have_mouse = 1;
  s.keys.mouse.button_keys[0] = key_esc;
  s.hooks.global_key_handler = other_handler;
  s.hooks.key_line_routine = other_routine;
  s.hooks.idle_routine = other_routine;
  s.hooks.program_key_reader = read_key;
  // help_text is a view and copies nothing; a string literal lives long enough for it.
  s.hooks.help_text = "help";
  s.form.edit_mode = true;
  s.form.insert_mode = true;
  std::strcpy(s.form.edit_buffer, "12.5");
  // Sets the count but leaves fields null, which is enough here because these tests run no form.
  s.form.count = 3;
  s.line.pos = 4;
  s.line.width = 9;
  s.list.page = 40;
  s.list.marking = true;
  std::strcpy(s.messages.pending_message, "pending");
  std::strcpy(s.messages.prompt_text, "prompt");
  s.messages.messages_mode = 1;
  s.messages.routes.message_routine = other_message;
  s.messages.routes.status_routine = other_message;
  s.messages.routes.prompt_display = other_message;
  s.messages.routes.prompt_restore = other_routine;
  s.messages.routes.answer_routine = other_answer;
  // Zero is the start value, so a non-zero code is enough to show the reset.
  s.terminal.extended_key_codes[0] = 512;
  s.break_handlers_installed = true;
}

// Shared by the two reset tests, so a plain assignment and the test back-ends are held to the same
// start values. A member added to UiState should be changed above and checked here.
void expect_start_values() {
  const UiState& s = ui_state;
  EXPECT_EQ(s.screen.cells[3][4], 0);
  EXPECT_EQ(s.screen.glyphs[3][4].glyph, 0u);
  // 0xFF means that screen_setup has not run; after it the mode is 3 or 7.
  EXPECT_EQ(s.screen.mode, 0xFF);
  EXPECT_EQ(s.screen.attr_table[role_normal], 0);
  // The frame and separator start at their colour values, not at zero, which is why the change
  // above uses the monochrome ones.
  EXPECT_EQ(s.screen.frame_attr, 3);
  EXPECT_EQ(s.screen.separator_cell, 0x09CD);
  // Packs row and column into one value, so 0 checks both cursor members.
  EXPECT_EQ(cursor_position(), 0);
  EXPECT_EQ(s.screen.saved_cursor, 0);
  EXPECT_EQ(s.keys.key_code, 0);
  // The mouse starts at 0xFF, neither 0 nor the 1 that the services test finds after
  // start_services.
  EXPECT_EQ(s.keys.mouse.have_mouse, 0xFF);
  EXPECT_EQ(s.keys.mouse.button_keys[0], key_pgup);
  EXPECT_EQ(s.hooks.global_key_handler, nullptr);
  EXPECT_EQ(s.hooks.key_line_routine, nullptr);
  EXPECT_EQ(s.hooks.idle_routine, nullptr);
  // The one hook routine that is not null at the start: a program that sets no reader gets
  // get_key.
  EXPECT_EQ(s.hooks.program_key_reader, &get_key);
  EXPECT_TRUE(s.hooks.help_text.empty());
  EXPECT_FALSE(s.form.edit_mode);
  EXPECT_FALSE(s.form.insert_mode);
  EXPECT_STREQ(s.form.edit_buffer, "");
  EXPECT_EQ(s.form.count, 0);
  EXPECT_EQ(s.line.pos, 0);
  EXPECT_EQ(s.line.width, 1);
  EXPECT_EQ(s.list.page, 1);
  EXPECT_FALSE(s.list.marking);
  EXPECT_STREQ(s.messages.pending_message, "");
  EXPECT_STREQ(s.messages.prompt_text, "");
  EXPECT_EQ(s.messages.messages_mode, 0);
  // The library sends messages nowhere until a program says where.
  EXPECT_EQ(s.messages.routes.message_routine, nullptr);
  EXPECT_EQ(s.messages.routes.status_routine, nullptr);
  EXPECT_EQ(s.messages.routes.prompt_display, nullptr);
  EXPECT_EQ(s.messages.routes.prompt_restore, nullptr);
  EXPECT_EQ(s.messages.routes.answer_routine, nullptr);
  EXPECT_EQ(s.terminal.extended_key_codes[0], 0);
  EXPECT_FALSE(s.break_handlers_installed);
}

// What the entry points do shows in the object's members.
TEST(UiState, TheEntryPointsActOnIt) {
  // With the default options this also sets up the screen, so the mode below is 3 and the
  // attribute table is filled.
  test_support::use_test_backends();
  write_text(2, 3, role_normal, "ab");
  EXPECT_EQ(cell_char(ui_state.screen.cells[2][3]), 'a');
  EXPECT_EQ(cell_char(ui_state.screen.cells[2][4]), 'b');
  set_cursor(7, 8);
  EXPECT_EQ(ui_state.screen.cursor_row, 7);
  EXPECT_EQ(ui_state.screen.cursor_col, 8);
  EXPECT_EQ(ui_state.screen.mode, 3);
  EXPECT_EQ(role_attr(role_highlight), ui_state.screen.attr_table[role_highlight]);

  // The scripted key must show in three places: the return value, the stored key_code and
  // last_key.
  test_support::script_key(key_f2);
  EXPECT_EQ(read_key(), key_f2);
  EXPECT_EQ(ui_state.keys.key_code, key_f2);
  EXPECT_EQ(last_key(), key_f2);

  // The fresh routes are null; these lead post_message to the pending message and post_status to
  // the prompt text.
  ui_state.messages.routes = message_line_routes();
  post_message("seen");
  EXPECT_STREQ(ui_state.messages.pending_message, "seen");
  post_status("asking");
  EXPECT_STREQ(ui_state.messages.prompt_text, "asking");

  test_support::script_text("7");
  // Clears the F2 left from above, so the code passed on can only come from the new key.
  ui_state.keys.key_code = 0;
  read_key();
  EXPECT_EQ(line_edit_key(ui_state.keys.key_code), LineKey::text_changed);
  // The fresh line editor stands at position 0, so the typed character lands in the first place.
  EXPECT_EQ(ui_state.line.work_line[0], '7');
}

TEST(UiState, OneAssignmentPutsEverythingBack) {
  change_everything();
  // The whole state is replaced by value; the installed back-ends are not part of it.
  ui_state = UiState{};
  expect_start_values();
}

TEST(UiState, TheTestBackEndsStartFromAFreshState) {
  change_everything();
  // Screen setup is switched off because it would set the mode and the attribute table, and the
  // start values would not be seen.
  test_support::use_test_backends({.setup_screen = false});
  expect_start_values();
}

TEST(UiState, ResettingTheRoutesLeavesTheLinesAndModes) {
  change_everything();
  // Clears the routes alone. The pending message, the edit mode and the last key stand for the
  // parts that must survive.
  reset_message_routes();
  EXPECT_EQ(ui_state.messages.routes.message_routine, nullptr);
  EXPECT_EQ(ui_state.messages.routes.answer_routine, nullptr);
  EXPECT_STREQ(ui_state.messages.pending_message, "pending");
  EXPECT_TRUE(ui_state.form.edit_mode);
  EXPECT_EQ(ui_state.keys.key_code, key_f1);
}

TEST(UiState, TheMessageLineRoutesAreTheScreensOwn) {
  // Returns a set of routes without installing it; the caller assigns it to
  // ui_state.messages.routes.
  const MessageRoutes line = message_line_routes();
  EXPECT_EQ(line.message_routine, &show_message_line);
  EXPECT_EQ(line.status_routine, &set_prompt_text);
  EXPECT_EQ(line.prompt_display, &show_prompt);
  EXPECT_EQ(line.prompt_restore, &refresh_prompt);
  // The message line supplies no answer routine, so this one stays null.
  EXPECT_EQ(line.answer_routine, nullptr);
}

}  // namespace
}  // namespace textui
