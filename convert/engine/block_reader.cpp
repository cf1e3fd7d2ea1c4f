#include "convert/engine/block_reader.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "convert/engine/parameters.h"
#include "convert/engine/powers.h"
#include "posix/text.h"

namespace convert {

namespace {

// G codes that only set a mode: one of them may share a block with another
// G code (G75G03..., G01G36).
bool only_sets_mode(int g) {
  switch (g) {
    // clang-format off
    case 36: case 37: case 70: case 71: case 74: case 75: case 90: case 91:
      return true;
    default:
      return false;
      // clang-format on
  }
}

}  // namespace

bool BlockReader::open(const char* input_name) {
  input_.file = files_.open_input(input_name);
  return input_.file != nullptr;
}

void BlockReader::begin() {
  input_.at_end = false;
  input_.read_failed = false;
  input_.waits = input_.file->waits();
  input_.position = input_.length = 0;
  start();
}

void BlockReader::begin(std::unique_ptr<InputFile> file) {
  input_.file = std::move(file);
  begin();
}

void BlockReader::close() {
  input_.file.reset();
  input_.at_end = true;
  input_.position = input_.length = 0;
}

bool BlockReader::scan_head(InputFormatScan& scan, std::string& problem) {
  off_t offset = 0;
  for (;;) {
    const ssize_t n = input_.file->read_at(input_.buffer, InputStream::first_read, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = errno == ESPIPE ? "not a plain file" : std::strerror(errno);
      return true;
    }
    if (n == 0 || !scan.feed(input_.buffer, static_cast<size_t>(n))) return true;
    offset += n;
    // A head that never ends (/dev/zero) can be stopped as a conversion can.
    if (offset % (4 * InputStream::first_read) == 0 && host_.poll_break()) {
      host_.show_message_line("Aborted");
      return false;
    }
  }
}

bool BlockReader::can_reread() const {
  return input_.file != nullptr && !input_.waits && input_.file->seekable();
}

void BlockReader::rewind_to(off_t start) {
  if (!input_.file->seek(start)) {
    input_.read_failed = true;
    throw ConversionError(ErrorCode::cant_open);
  }
  input_.consumed = static_cast<uint32_t>(start);
  input_.position = input_.length = 0;
  input_.at_end = false;
}

void BlockReader::look_for_break() {
  constexpr unsigned refills_per_look = 4;
  if (++refills_since_look_ < refills_per_look) return;
  refills_since_look_ = 0;
  if (host_.poll_break()) throw ConversionError(ErrorCode::aborted);
}

void BlockReader::build_filter() {
  for (int b = 0; b < 256; ++b) {
    int c = b & 0x7f;
    unsigned char kept = 0;
    if (c >= '%' && c <= 'z') {
      if (c >= 'a') c -= 'a' - 'A';
      kept = static_cast<unsigned char>(c);
    } else if (c == static_cast<unsigned char>(in_block_end_char)) {
      kept = '*';
    }
    filter_[b] = kept;
  }
}

bool BlockReader::refill_input() {
  if (input_.at_end) return false;
  for (;;) {
    const size_t wanted = input_.consumed == 0 && input_.length == 0 ? InputStream::first_read
                                                                     : InputStream::buffer_size;
    if (input_.waits && !input_.file->wait_for_data(host_)) {
      throw ConversionError(ErrorCode::aborted);
    }
    const ssize_t n = input_.file->read(input_.buffer, wanted);
    if (n > 0) {
      look_for_break();
      input_.consumed += static_cast<uint32_t>(input_.length);
      input_.position = 0;
      input_.length = static_cast<size_t>(n);
      input_.buffer[input_.length] = 0;
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // A read error ends the input too, and fails the file (run_file): a
    // conversion cut short by it must not replace an existing output.
    input_.read_failed = n < 0;
    input_.at_end = true;
    return false;
  }
}

// Fresh character state for a file; the first character is fetched into
// next_char. The sentinel "*" consumed for it is not kept in the block text.
void BlockReader::start() {
  build_filter();
  build_plain_format(filter_, in_total_digits,
                     format_.zero_suppression == ZeroSuppression::trailing, plain_format_);
  input_.consumed = 0;
  parameter_closed_ = true;
  error_char_pos = 0;
  text_position = 0;
  block_text[0] = '\0';
  next_char = '*';
  read_char();
  text_position = 0;
  block_text[0] = '\0';  // what read_char kept, and the last file's block after it
}

// The hot loop of the reader: read_char on local copies of its state.
int BlockReader::consume_digits(int64_t& value, int max) {
  constexpr int64_t cap = int64_t{1} << 40;
  int16_t next = next_char;
  if (max <= 0 || !posix::is_digit(next)) return 0;
  const unsigned char* const buffer = input_.buffer;
  char* const text = block_text;
  size_t position = input_.position;
  size_t length = input_.length;
  int kept = text_position;
  int64_t v = value;
  int taken = 0;
  int16_t cur;
  do {
    if (v <= cap) v = v * 10 + (next - '0');
    ++taken;
    cur = next;
    if (kept < block_text_kept) text[kept++] = static_cast<char>(cur);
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
  } while (taken < max && posix::is_digit(next));
  input_.position = position;
  text_position = kept;
  cur_char = cur;
  next_char = next;
  value = v;
  return taken;
}

int BlockReader::read_int(int n) {
  if (next_char == '+') read_char();
  int64_t value = 0;
  consume_digits(value, n);
  // Only the short fields keep their value; a skipped long one is not used.
  return static_cast<int>(value < 100000 ? value : 100000);
}

// False for a number beyond what a coordinate holds: the input's block
// cannot be read, whatever the output could take.
bool BlockReader::read_coordinate(int32_t& value) {
  int64_t result = 0;
  bool pad = format_.zero_suppression == ZeroSuppression::trailing;
  // As written: every digit up to a decimal point counts.
  int budget = digits_as_written ? INT_MAX : in_total_digits;
  bool negative = false;
  if (next_char == '-' || next_char == '+') {
    negative = next_char == '-';
    read_char();
  }
  for (;;) {
    budget -= consume_digits(result, budget);
    if (result > long_max) return false;
    if (next_char != '.') break;
    budget = format_.dec_digits;
    pad = true;
    read_char();
  }
  if (pad && budget > 0) {
    result *= pow10(budget);
    if (result > long_max) return false;
  }
  value = static_cast<int32_t>(negative ? -result : result);
  return true;
}

// A plain block (plain_block.h) is read at once from the buffer; any other
// is left untouched to the reading character by character, which then reads
// it from the same place. Both give the same fields, block text and count.
[[gnu::always_inline]] inline bool BlockReader::parse_plain_block() {
  const size_t position = input_.position;
  if (position == 0 || text_position != 0) return false;
  const unsigned char* const start = input_.buffer + position - 1;
  // The lookahead is the block's first byte as it stands in the buffer.
  if (*start != next_char) return false;
  BlockFields& f = fields;
  const unsigned char* end;
  // One look at the bytes that are no digit serves both steps.
  const uint32_t non_digits = plain_detail::non_digit_mask(start);
  XydBlock xyd;
  uint8_t xy_present;
  if (read_xyd_block(start, non_digits, plain_format_, xyd)) {
    f.block_fields = field_x | field_y | field_d;
    f.x_value = xyd.x;
    f.y_value = xyd.y;
    f.d_number = static_cast<int16_t>(xyd.d);
    end = xyd.end;
  } else if ((xy_present = read_xy_block(start, non_digits, plain_format_, xyd)) != 0) {
    // Fields that are not in the block keep their values.
    f.block_fields = xy_present;
    if (xy_present & field_x) f.x_value = xyd.x;
    if (xy_present & field_y) f.y_value = xyd.y;
    end = xyd.end;
  } else {
    PlainBlock block;
    if (!read_plain_block(start, plain_format_, block)) return false;
    // Fields that are not in the block keep their values.
    const uint8_t present = block.present;
    f.block_fields = present;
    if (present & field_x) f.x_value = block.values[plain_x];
    if (present & field_y) f.y_value = block.values[plain_y];
    if (present & field_d) f.d_number = static_cast<int16_t>(block.values[plain_d]);
    if (present & field_g) f.g_number = static_cast<uint8_t>(block.values[plain_g]);
    if (present & field_m) f.m_number = static_cast<uint8_t>(block.values[plain_m]);
    if (present & field_i) f.i_value = block.values[plain_i];
    if (present & field_j) f.j_value = block.values[plain_j];
    end = block.end;
  }
  f.mode_g = 0;

  keep_plain_text(start, end);
  cur_char = '*';
  input_.position = static_cast<size_t>(end + 1 - input_.buffer);
  next_char = fetch_char();
  return true;
}

bool BlockReader::parse_block() {
  if (parse_plain_block()) return true;
  fields.block_fields = 0;
  fields.mode_g = 0;
  advance();
  for (;;) {
    const int16_t c = cur_char;
    uint8_t bit = 0;
    int digits = 0;
    switch (c) {
      case -1: return false;
      case '*':
        block_text[text_position] = '\0';
        text_position = 0;
        if (fields.block_fields != 0) return true;
        advance();
        continue;
      case '%':
        if (!take_parameter_block()) return false;
        advance();
        continue;
      // clang-format off
      case 'D': bit = field_d; digits = 3; break;
      case 'G': bit = field_g; digits = 2; break;
      case 'M': bit = field_m; digits = 2; break;
      case 'X': bit = field_x; digits = 20; break;
      case 'Y': bit = field_y; digits = 20; break;
      case 'I': bit = field_i; digits = 20; break;
      case 'J': bit = field_j; digits = 20; break;
      // clang-format on
      case 'N':
        read_int(5);
        advance();
        continue;
      default:
        block_error(ErrorCode::bad_block);
        fields.block_fields = 0;
        text_position = 0;
        continue;  // cur_char is now "*" or -1
    }
    read_field(c, bit, digits);
  }
}

bool BlockReader::take_parameter_block() {
  if (!parameter_closed_) {
    // It took the rest of the file: nothing of it is written. Ignored,
    // the file ends where it opened. It is named by its own start.
    std::snprintf(block_text, block_text_kept + 1, "%%%s", parameter_text_.c_str());
    text_position = 0;
    cur_char = -1;  // nothing more of the block is skipped
    error_char_pos = parameter_start_;
    events_.report_block_error(ErrorCode::parameter_not_closed);
    return false;
  }
  events_.parameter_block();
  return true;
}

void BlockReader::read_field(int16_t c, uint8_t bit, int digits) {
  if (fields.block_fields & bit) {
    if (bit == field_g && take_second_g()) {
      advance();
      return;
    }
    // Mark the repeated letter; the next kept character overwrites the mark.
    block_text[text_position] = '?';
    block_text[text_position + 1] = '\0';
    events_.report_block_error(ErrorCode::doubly_defined);
    read_int(digits);
    advance();
    return;
  }
  fields.block_fields |= bit;
  bool read = true;
  switch (c) {
    case 'D': fields.d_number = static_cast<int16_t>(read_int(3)); break;
    case 'G':
      fields.g_number = static_cast<uint8_t>(read_int(2));
      if (fields.g_number == 4) {
        // G04: the whole block is a comment or dwell and is dropped; a "%"
        // in its text starts no parameter.
        modal_g = 1;
        while (cur_char != '*' && cur_char != -1) read_char();
        fields.block_fields = 0;
        text_position = 0;
        return;
      }
      break;
    case 'M': fields.m_number = static_cast<uint8_t>(read_int(2)); break;
    case 'X': read = read_coordinate(fields.x_value); break;
    case 'Y': read = read_coordinate(fields.y_value); break;
    case 'I': read = read_coordinate(fields.i_value); break;
    default: read = read_coordinate(fields.j_value); break;
  }
  if (!read) {
    block_error(ErrorCode::bad_block);
    fields.block_fields = 0;
    text_position = 0;
    return;  // cur_char is now "*" or -1
  }
  advance();
}

int BlockReader::peek_g_number() {
  size_t position = input_.position;
  // The kept character at position and after, -1 past what the buffer holds.
  const auto next_kept = [&]() -> int {
    while (position < input_.length) {
      const unsigned char c = filter_[input_.buffer[position++]];
      if (c != 0) return c;
    }
    return -1;
  };
  int c = next_char;
  if (c == '+') c = next_kept();
  int value = 0;
  int taken = 0;
  while (taken < 2 && c >= '0' && c <= '9') {
    value = value * 10 + (c - '0');
    ++taken;
    if (taken < 2) c = next_kept();
  }
  // Past the buffer the number may go on: it is not seen.
  if (c == -1 && taken < 2 && !input_.at_end) return -1;
  return value;
}

// A second G code where one of the two only sets a mode: that one is kept
// as mode_g, to be acted on before the rest of the block.
bool BlockReader::take_second_g() {
  if (fields.mode_g != 0) return false;
  const int second = peek_g_number();
  if (second < 0 || (!only_sets_mode(second) && !only_sets_mode(fields.g_number))) return false;
  read_int(2);
  if (only_sets_mode(fields.g_number)) {
    fields.mode_g = fields.g_number;
    fields.g_number = static_cast<uint8_t>(second);
  } else {
    fields.mode_g = static_cast<uint8_t>(second);
  }
  return true;
}

// Reads a parameter block from its "%" (the lookahead) to its closing "%".
// Every byte from 32 to 126 is kept as it is; line ends and other control
// bytes are dropped. The block text keeps what the character filter would
// have kept, so that messages read as for any other block.
void BlockReader::read_parameter_block() {
  parameter_start_ = char_count() - 1;
  parameter_text_.clear();
  parameter_closed_ = false;
  parameter_too_long_ = false;
  const auto keep_in_text = [this](unsigned char kept) {
    if (kept != 0 && text_position < block_text_kept) {
      block_text[text_position++] = static_cast<char>(kept);
    }
  };
  keep_in_text('%');
  for (;;) {
    if (input_.position == input_.length && !refill_input()) break;
    const unsigned char byte = input_.buffer[input_.position++];
    const unsigned char c = byte & 0x7f;
    keep_in_text(filter_[byte]);
    if (c == '%') {
      parameter_closed_ = true;
      break;
    }
    if (c < 32 || c > 126) continue;
    if (parameter_text_.size() < parameter_text_max) {
      parameter_text_.push_back(static_cast<char>(c));
    } else {
      parameter_too_long_ = true;
    }
  }
  cur_char = '%';
  next_char = parameter_closed_ ? fetch_char() : -1;
}

void BlockReader::skip_block() {
  if (cur_char == '*' || cur_char == -1) return;
  error_char_pos = char_count() - 1;
  block_text[text_position++] = '?';
  while (cur_char != '*' && cur_char != -1) read_char();
  block_text[text_position] = '\0';
}

void BlockReader::block_error(ErrorCode code) {
  skip_block();
  events_.report_block_error(code);
}

}  // namespace convert
