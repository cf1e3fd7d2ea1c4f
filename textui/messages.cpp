/*
 * Formats texts into fixed buffers in ui_state.messages and hands them to the routes a program has
 * plugged in, with a ready set that draws on one screen row. Posting stores a cut copy before
 * calling the route, and with no route set the text is just stored. On the shared row a status
 * drops the pending message, and a refresh prefers the prompt to the message. Questions go through
 * ask_key, which displays, takes the answer and restores, in that order. The line routines take
 * off a leading tone byte and sound it before they store the text, so redrawing is silent.
 */
#include "textui/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "posix/formatted.h"
#include "posix/text.h"
#include "textui/application.h"
#include "textui/keyboard.h"
#include "textui/screen.h"
#include "textui/ui_state.h"
#include "textui/utilities.h"

namespace textui {

namespace {

constexpr int message_row = 23;
constexpr int prompt_mark_role = 12;
constexpr int prompt_marks = 4;

MessageState& messages() { return ui_state.messages; }
const MessageRoutes& routes() { return ui_state.messages.routes; }

// Formats through a scratch buffer so that an argument may be the target.
void format_cut(char* target, const char* format, va_list args) {
  char scratch[message_max + 1];
  std::vsnprintf(scratch, sizeof scratch, format, args);
  // Copies all 81 bytes whatever the length of the text, so the target must be that large.
  std::memcpy(target, scratch, sizeof scratch);
}

// The whole text, however long: a route shows what fits its place (a
// screen line cuts it, a batch run prints it all).
void copy_cut(char* target, const char* text) {
  std::size_t n = strnlen(text, message_max);
  // memmove, because the text may already lie in the target.
  std::memmove(target, text, n);
  target[n] = '\0';
}

}  // namespace

void reset_message_routes() { messages().routes = MessageRoutes{}; }

// answer_routine stays null, so questions read a key. The set has no effect until it is assigned
// to ui_state.messages.routes.
MessageRoutes message_line_routes() {
  MessageRoutes line;
  line.message_routine = show_message_line;
  line.status_routine = set_prompt_text;
  line.prompt_display = show_prompt;
  line.prompt_restore = refresh_prompt;
  return line;
}

char* format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  format_cut(messages().format_buffer, format, args);
  va_end(args);
  return messages().format_buffer;
}

char* post_message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Formatting into a separate string first lets an argument point at message_buffer itself, as
  // the result of an earlier call does.
  const std::string text = posix::vformatted(format, args);
  va_end(args);
  copy_cut(messages().message_buffer, text.c_str());
  if (routes().message_routine) routes().message_routine(text.c_str());
  return messages().message_buffer;
}

char* post_status(const char* format, ...) {
  // Clearing leaves status_buffer as it was and returns null.
  if (!format) {
    if (routes().status_routine) routes().status_routine(nullptr);
    return nullptr;
  }
  va_list args;
  va_start(args, format);
  const std::string text = posix::vformatted(format, args);
  va_end(args);
  copy_cut(messages().status_buffer, text.c_str());
  if (routes().status_routine) routes().status_routine(text.c_str());
  return messages().status_buffer;
}

void post_status_text(const char* text) {
  if (text == nullptr) {
    post_status(nullptr);
  } else {
    // Going through "%s" keeps a percent sign in the text from being read as a conversion.
    post_status("%s", text);
  }
}

// The tone sounds at once, so a text that will be drawn again should be stored as returned here.
// Null comes back unchanged.
const char* take_tone_prefix(const char* text) {
  if (!text || !posix::has_tone(text)) return text;
  if (text[0] == '\a')
    beep();
  else
    low_beep();
  return posix::without_tone(text);
}

void draw_message_line(const char* text, int role) {
  // A shorter text would otherwise leave the ends of a longer one showing.
  clear_row(message_row);
  write_centred(message_row, role, text);
}

void show_message_line(const char* text) {
  char* pending = messages().pending_message;
  copy_cut(pending, text ? take_tone_prefix(text) : "");
  draw_message_line(pending, role_normal);
}

void refresh_message_line() {
  if (messages().pending_message[0])
    draw_message_line(messages().pending_message, role_normal);
  else
    clear_row(message_row);
}

void set_prompt_text(const char* text) {
  char* prompt = messages().prompt_text;
  // Without this, a message older than the status would come back once the status is cleared.
  messages().pending_message[0] = '\0';
  if (!text) {
    prompt[0] = '\0';
    clear_row(message_row);
    return;
  }
  copy_cut(prompt, take_tone_prefix(text));
  show_prompt(prompt);
}

void show_prompt(const char* text) {
  text = take_tone_prefix(text);
  draw_message_line(text, role_heading);
  if (!text || !*text) return;
  int col = centre_col(text);
  int len = static_cast<int>(strnlen(text, screen_cols));
  // The marks take the four cells on each side, from col - 4 and from col + len; an empty text
  // gets none.
  fill_cells_role(message_row, col - prompt_marks, prompt_mark_role, prompt_marks, 0x10);
  fill_cells_role(message_row, col + len, prompt_mark_role, prompt_marks, 0x11);
}

// Run after an answer, this removes the question: the status returns, else the pending message,
// else the row is cleared.
void refresh_prompt() {
  if (messages().prompt_text[0])
    show_prompt(messages().prompt_text);
  else
    refresh_message_line();
}

int ask_key(const char* text) {
  if (routes().prompt_display) routes().prompt_display(text);
  // An answer from the routine is treated like a key read: 0x1579, with y in its low byte, gives
  // Y.
  std::uint16_t code = routes().answer_routine
                           ? static_cast<std::uint16_t>(routes().answer_routine(text))
                           : read_program_key();
  int answer = to_upper(key_char(code));
  // The answer key must not linger as the current key once the question is over.
  ui_state.keys.key_code = 0;
  if (routes().prompt_restore) routes().prompt_restore();
  return answer;
}

bool answered_yes_format(const char* format, const char* text) {
  // The question shows at most 80 characters after its tone byte; an
  // overlong text is cut so that the end of the format still shows.
  char question[message_max + 2];
  std::string fixed(message_max * 2, '\0');
  // Formatting an empty text measures the fixed part, so the format must take exactly one string.
  // "\a%s?(Y/N): " gives 9, of which 8 show, leaving 80 - 8 = 72 characters for the text.
  int fixed_len = std::snprintf(fixed.data(), fixed.size(), format, "");
  if (fixed_len < 0) fixed_len = 0;
  int tone = posix::has_tone(format) ? 1 : 0;
  int room = message_max - (fixed_len - tone);
  if (room < 0) room = 0;
  std::snprintf(question, sizeof question, format,
                std::string(text ? text : "", 0, static_cast<std::size_t>(room)).c_str());
  return ask_key(question) == 'Y';
}

bool answered_yes(const char* text) { return answered_yes_format("\a%s?(Y/N): ", text); }
bool answered_yes_quiet(const char* text) { return answered_yes_format("%s?(Y/N): ", text); }
bool answered_not_yes(const char* text) { return !answered_yes(text); }
bool ask_continue(const char* text) { return answered_yes_format("\a%s. Continue?(Y/N): ", text); }
bool ask_ignore(const char* text) { return answered_yes_format("\a%s. Ignore?(Y/N): ", text); }
bool ask_are_you_sure() { return answered_yes_quiet("Are you sure"); }

int report_cant(const char* verb, const char* name) {
  post_message("\aCan't %s file '%s'", verb, name);
  // The constant 0 lets a caller report and return failure in one statement.
  return 0;
}

int report_cant_read(const char* name) { return report_cant("read", name); }
int report_cant_write(const char* name) { return report_cant("write", name); }
void show_error(const char* text) { post_message("\aError: %s", text); }

}  // namespace textui
