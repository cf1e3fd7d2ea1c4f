#include "textui/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "textui/application.h"
#include "textui/keyboard.h"
#include "textui/screen.h"
#include "textui/ui_state.h"
#include "textui/utilities.h"

namespace textui {

char (&pending_message)[message_max + 1] = ui_state.pending_message;
char (&prompt_text)[message_max + 1] = ui_state.prompt_text;
std::uint8_t& messages_mode = ui_state.messages_mode;

TextRoutine& message_routine = ui_state.routes.message_routine;
TextRoutine& status_routine = ui_state.routes.status_routine;
TextRoutine& prompt_display = ui_state.routes.prompt_display;
RestoreRoutine& prompt_restore = ui_state.routes.prompt_restore;
AnswerRoutine& answer_routine = ui_state.routes.answer_routine;

namespace {

constexpr int message_row = 23;
constexpr int prompt_mark_role = 12;
constexpr int prompt_marks = 4;

char format_buffer[message_max + 1];
char message_buffer[message_max + 1];
char status_buffer[message_max + 1];

// Formats through a scratch buffer so that an argument may be the target.
void format_cut(char* target, const char* format, va_list args) {
    char scratch[message_max + 1];
    std::vsnprintf(scratch, sizeof scratch, format, args);
    std::memcpy(target, scratch, sizeof scratch);
}

// The whole text, however long: a route shows what fits its place (a
// screen line cuts it, a batch run prints it all).
std::string format_whole(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

void copy_cut(char* target, const char* text) {
    std::size_t n = strnlen(text, message_max);
    std::memmove(target, text, n);
    target[n] = '\0';
}

}  // namespace

void reset_message_routes() { ui_state.routes = MessageRoutes{}; }

char* format_text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    format_cut(format_buffer, format, args);
    va_end(args);
    return format_buffer;
}

char* post_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = format_whole(format, args);
    va_end(args);
    copy_cut(message_buffer, text.c_str());
    if (message_routine) message_routine(text.c_str());
    return message_buffer;
}

char* post_status(const char* format, ...) {
    if (!format) {
        if (status_routine) status_routine(nullptr);
        return nullptr;
    }
    va_list args;
    va_start(args, format);
    const std::string text = format_whole(format, args);
    va_end(args);
    copy_cut(status_buffer, text.c_str());
    if (status_routine) status_routine(text.c_str());
    return status_buffer;
}

const char* take_tone_prefix(const char* text) {
    if (!text) return text;
    if (text[0] == 7) {
        beep();
        return text + 1;
    }
    if (text[0] == 6) {
        low_beep();
        return text + 1;
    }
    return text;
}

void draw_message_line(const char* text, int role) {
    clear_row(message_row);
    write_centred(message_row, role, text);
}

void show_message_line(const char* text) {
    copy_cut(pending_message, text ? take_tone_prefix(text) : "");
    draw_message_line(pending_message, role_normal);
}

void refresh_message_line() {
    if (pending_message[0])
        draw_message_line(pending_message, role_normal);
    else
        clear_row(message_row);
}

void set_prompt_text(const char* text) {
    pending_message[0] = '\0';
    if (!text) {
        prompt_text[0] = '\0';
        clear_row(message_row);
        return;
    }
    copy_cut(prompt_text, take_tone_prefix(text));
    show_prompt(prompt_text);
}

void show_prompt(const char* text) {
    text = take_tone_prefix(text);
    draw_message_line(text, role_heading);
    if (!text || !*text) return;
    int col = centre_col(text);
    int len = static_cast<int>(strnlen(text, screen_cols));
    fill_cells_role(message_row, col - prompt_marks, prompt_mark_role, prompt_marks, 0x10);
    fill_cells_role(message_row, col + len, prompt_mark_role, prompt_marks, 0x11);
}

void refresh_prompt() {
    if (prompt_text[0])
        show_prompt(prompt_text);
    else
        refresh_message_line();
}

int ask_key(const char* text) {
    if (prompt_display) prompt_display(text);
    std::uint16_t code =
        answer_routine ? static_cast<std::uint16_t>(answer_routine(text)) : read_program_key();
    int answer = to_upper(key_char(code));
    key_code = 0;
    if (prompt_restore) prompt_restore();
    return answer;
}

int ask_yes_no_format(const char* format, const char* text) {
    // The question shows at most 80 characters after its tone byte; an
    // overlong text is cut so that the end of the format still shows.
    char question[message_max + 2];
    std::string fixed(message_max * 2, '\0');
    int fixed_len = std::snprintf(fixed.data(), fixed.size(), format, "");
    if (fixed_len < 0) fixed_len = 0;
    int tone = (format[0] == 7 || format[0] == 6) ? 1 : 0;
    int room = message_max - (fixed_len - tone);
    if (room < 0) room = 0;
    std::snprintf(question, sizeof question, format,
                  std::string(text ? text : "", 0, static_cast<std::size_t>(room)).c_str());
    return ask_key(question) == 'Y' ? 1 : 0;
}

int ask_yes_no(const char* text) { return ask_yes_no_format("\a%s?(Y/N): ", text); }
int ask_yes_no_quiet(const char* text) { return ask_yes_no_format("%s?(Y/N): ", text); }
int ask_not_yes(const char* text) { return ask_yes_no(text) ? 0 : 1; }
int ask_continue(const char* text) { return ask_yes_no_format("\a%s. Continue?(Y/N): ", text); }
int ask_ignore(const char* text) { return ask_yes_no_format("\a%s. Ignore?(Y/N): ", text); }
int ask_are_you_sure() { return ask_yes_no_quiet("Are you sure"); }

int report_cant(const char* verb, const char* name) {
    post_message("\aCan't %s file '%s'", verb, name);
    return 0;
}

int report_cant_read(const char* name) { return report_cant("read", name); }
int report_cant_write(const char* name) { return report_cant("write", name); }
void show_error(const char* text) { post_message("\aError: %s", text); }

}  // namespace textui
