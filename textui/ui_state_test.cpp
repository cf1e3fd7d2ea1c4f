// The library's state lives in one object: the names callers use are views
// of its members, and the test back-ends start every test from a fresh one.
#include "textui/ui_state.h"

#include <cstring>

#include <gtest/gtest.h>

#include "textui/form.h"
#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/testing/test_backends.h"

namespace textui {
namespace {

void other_message(const char*) {}
int other_answer(const char*) { return 'Y'; }

// Every member away from its start value, written through the public names.
void change_everything() {
    key_code = key_f1;
    mouse_state.have_mouse = 1;
    mouse_state.button_keys[0] = key_esc;
    edit_mode = true;
    insert_mode = true;
    std::strcpy(edit_buffer, "12.5");
    std::strcpy(pending_message, "pending");
    std::strcpy(prompt_text, "prompt");
    messages_mode = 1;
    message_routine = other_message;
    status_routine = other_message;
    prompt_display = other_message;
    prompt_restore = nullptr;
    answer_routine = other_answer;
}

void expect_start_values() {
    EXPECT_EQ(key_code, 0);
    EXPECT_EQ(mouse_state.have_mouse, 0xFF);
    EXPECT_EQ(mouse_state.button_keys[0], key_pgup);
    EXPECT_FALSE(edit_mode);
    EXPECT_FALSE(insert_mode);
    EXPECT_STREQ(edit_buffer, "");
    EXPECT_STREQ(pending_message, "");
    EXPECT_STREQ(prompt_text, "");
    EXPECT_EQ(messages_mode, 0);
    EXPECT_EQ(message_routine, &show_message_line);
    EXPECT_EQ(status_routine, &set_prompt_text);
    EXPECT_EQ(prompt_display, &show_prompt);
    EXPECT_EQ(prompt_restore, &refresh_prompt);
    EXPECT_EQ(answer_routine, nullptr);
}

TEST(UiState, ThePublicNamesAreItsMembers) {
    EXPECT_EQ(&key_code, &ui_state.key_code);
    EXPECT_EQ(&mouse_state, &ui_state.mouse_state);
    EXPECT_EQ(&edit_mode, &ui_state.edit_mode);
    EXPECT_EQ(&insert_mode, &ui_state.insert_mode);
    EXPECT_EQ(&edit_buffer, &ui_state.edit_buffer);
    EXPECT_EQ(&pending_message, &ui_state.pending_message);
    EXPECT_EQ(&prompt_text, &ui_state.prompt_text);
    EXPECT_EQ(&messages_mode, &ui_state.messages_mode);
    EXPECT_EQ(&message_routine, &ui_state.routes.message_routine);
    EXPECT_EQ(&status_routine, &ui_state.routes.status_routine);
    EXPECT_EQ(&prompt_display, &ui_state.routes.prompt_display);
    EXPECT_EQ(&prompt_restore, &ui_state.routes.prompt_restore);
    EXPECT_EQ(&answer_routine, &ui_state.routes.answer_routine);
}

TEST(UiState, OneAssignmentPutsEverythingBack) {
    change_everything();
    ui_state = UiState{};
    expect_start_values();
}

TEST(UiState, TheTestBackEndsStartFromAFreshState) {
    change_everything();
    testing::use_test_backends({.setup_screen = false});
    expect_start_values();
}

TEST(UiState, ResettingTheRoutesLeavesTheLinesAndModes) {
    change_everything();
    reset_message_routes();
    EXPECT_EQ(message_routine, &show_message_line);
    EXPECT_EQ(answer_routine, nullptr);
    EXPECT_STREQ(pending_message, "pending");
    EXPECT_TRUE(edit_mode);
    EXPECT_EQ(key_code, key_f1);
}

}  // namespace
}  // namespace textui
