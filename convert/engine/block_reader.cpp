#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "convert/engine/engine.h"
#include "convert/engine/message_text.h"
#include "convert/engine/powers.h"

namespace convert {

namespace {

bool is_digit(int16_t c) { return c >= '0' && c <= '9'; }

}  // namespace

void Engine::build_filter() {
  for (int b = 0; b < 256; ++b) {
    int c = b & 0x7f;
    unsigned char kept = 0;
    if (c >= '%' && c <= 'z') {
      if (c >= 'a') c -= 'a' - 'A';
      kept = static_cast<unsigned char>(c);
    } else if (c == static_cast<unsigned char>(reader.in_block_end_char)) {
      kept = '*';
    }
    filter_[b] = kept;
  }
}

bool Engine::refill_input() {
  if (input_.at_end) return false;
  for (;;) {
    const ssize_t n = ::read(input_.fd, input_.buffer, InputStream::buffer_size);
    if (n > 0) {
      input_.consumed += static_cast<uint32_t>(input_.length);
      input_.position = 0;
      input_.length = static_cast<size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    // A read error ends the input too, and fails the file (run_file): a
    // conversion cut short by it must not replace an existing output.
    input_.read_failed = n < 0;
    input_.at_end = true;
    return false;
  }
}

// Fresh character state for a file; the first character is fetched into
// next_char. The sentinel "*" consumed for it is not kept in the block text.
void Engine::start_reader() {
  build_filter();
  input_.consumed = 0;
  reader.error_char_pos = 0;
  reader.text_position = 0;
  reader.block_text[0] = '\0';
  reader.next_char = '*';
  read_char();
  reader.text_position = 0;
}

// The hot loop of the reader: read_char on local copies of its state.
int Engine::consume_digits(int64_t& value, int max) {
  constexpr int64_t cap = int64_t{1} << 40;
  int16_t next = reader.next_char;
  if (max <= 0 || !is_digit(next)) return 0;
  const unsigned char* const buffer = input_.buffer;
  char* const text = reader.block_text;
  size_t position = input_.position;
  size_t length = input_.length;
  int text_position = reader.text_position;
  int64_t v = value;
  int taken = 0;
  int16_t cur;
  do {
    if (v <= cap) v = v * 10 + (next - '0');
    ++taken;
    cur = next;
    if (text_position < block_text_kept) text[text_position++] = static_cast<char>(cur);
    // A plain digit needs no filtering.
    if (position < length && static_cast<unsigned>(buffer[position] - '0') < 10) {
      next = buffer[position++];
      continue;
    }
    for (;;) {
      if (position == length) {
        input_.position = position;
        next = fetch_char();
        position = input_.position;
        length = input_.length;
        break;
      }
      const unsigned char c = filter_[buffer[position++]];
      if (c != 0) {
        next = c;
        break;
      }
    }
  } while (taken < max && is_digit(next));
  input_.position = position;
  reader.text_position = text_position;
  reader.cur_char = cur;
  reader.next_char = next;
  value = v;
  return taken;
}

int Engine::read_int(int n) {
  if (reader.next_char == '+') read_char();
  int64_t value = 0;
  consume_digits(value, n);
  // Only the short fields keep their value; a skipped long one is not used.
  return static_cast<int>(value < 100000 ? value : 100000);
}

int32_t Engine::read_coordinate() {
  int64_t result = 0;
  bool pad = env.in_zero_suppression == zeros_trailing;
  int budget = reader.in_total_digits;
  bool negative = false;
  if (reader.next_char == '-' || reader.next_char == '+') {
    negative = reader.next_char == '-';
    read_char();
  }
  for (;;) {
    budget -= consume_digits(result, budget);
    if (result > long_max) raise_error(error_number_too_large);
    if (reader.next_char != '.') break;
    budget = env.in_dec_digits;
    pad = true;
    read_char();
  }
  if (pad && budget > 0) {
    result *= pow10(budget);
    if (result > long_max) raise_error(error_number_too_large);
  }
  return static_cast<int32_t>(negative ? -result : result);
}

void Engine::write_comment_char(char c) {
  if (env.output_options & option_comments) put_char(c);
}

bool Engine::parse_block() {
  fields.block_fields = 0;
  read_char();
  for (;;) {
    const int16_t c = reader.cur_char;
    uint8_t bit = 0;
    int digits = 0;
    switch (c) {
      case -1:
        return false;
      case '*':
        reader.block_text[reader.text_position] = '\0';
        reader.text_position = 0;
        if (fields.block_fields != 0) return true;
        read_char();
        continue;
      case '%':
        write_comment_char(reader.out_block_end_char);
        write_comment_char('%');
        read_char();
        while (reader.cur_char != '%') {
          // A comment that never closes ends with the file.
          if (reader.cur_char < 0) return false;
          write_comment_char(static_cast<char>(reader.cur_char));
          read_char();
        }
        write_comment_char('%');
        read_char();
        continue;
      case 'D': bit = field_d; digits = 3; break;
      case 'G': bit = field_g; digits = 2; break;
      case 'M': bit = field_m; digits = 2; break;
      case 'X': bit = field_x; digits = 20; break;
      case 'Y': bit = field_y; digits = 20; break;
      case 'I': bit = field_i; digits = 20; break;
      case 'J': bit = field_j; digits = 20; break;
      case 'N':
        read_int(5);
        read_char();
        continue;
      default:
        block_error(error_bad_block);
        fields.block_fields = 0;
        reader.text_position = 0;
        continue;  // cur_char is now "*" or -1
    }
    if (fields.block_fields & bit) {
      // Mark the repeated letter; the next kept character overwrites the mark.
      reader.block_text[reader.text_position] = '?';
      reader.block_text[reader.text_position + 1] = '\0';
      report_block_error(error_doubly_defined);
      read_int(digits);
      read_char();
      continue;
    }
    fields.block_fields |= bit;
    switch (c) {
      case 'D': fields.d_number = static_cast<int16_t>(read_int(3)); break;
      case 'G':
        fields.g_number = static_cast<uint8_t>(read_int(2));
        if (fields.g_number == 4) {
          // G04: the whole block is a comment or dwell and is dropped.
          reader.modal_g = 1;
          while (reader.cur_char != '*' && reader.cur_char != -1) read_char();
          fields.block_fields = 0;
          reader.text_position = 0;
          continue;
        }
        break;
      case 'M': fields.m_number = static_cast<uint8_t>(read_int(2)); break;
      case 'X': fields.x_value = read_coordinate(); break;
      case 'Y': fields.y_value = read_coordinate(); break;
      case 'I': fields.i_value = read_coordinate(); break;
      default: fields.j_value = read_coordinate(); break;
    }
    read_char();
  }
}

void Engine::skip_block() {
  if (reader.cur_char == '*' || reader.cur_char == -1) return;
  reader.error_char_pos = char_count() - 1;
  reader.block_text[reader.text_position++] = '?';
  while (reader.cur_char != '*' && reader.cur_char != -1) read_char();
  reader.block_text[reader.text_position] = '\0';
}

void Engine::report_block_error(ErrorCode code) {
  const std::string text = format_line("%s: %s Ignore", error_message(code), reader.block_text);
  if (host.ask_not_yes(text.c_str()) == 0) {
    reader.error_char_pos = 0;
    return;
  }
  raise_error(code);
}

void Engine::block_error(ErrorCode code) {
  skip_block();
  report_block_error(code);
}

void Engine::raise_error(ErrorCode code) { throw ConversionError(code); }

}  // namespace convert
