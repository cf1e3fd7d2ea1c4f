#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "convert/engine/engine.h"
#include "convert/engine/message_text.h"
#include "convert/engine/plain_block.h"
#include "convert/engine/powers.h"
#include "posix/text.h"

namespace convert {

namespace {

// Whether one of the commands of a parameter block's text has one of the
// two-letter codes.
bool has_command(std::string_view text, std::initializer_list<std::string_view> codes) {
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('*', start);
    if (end == std::string_view::npos) end = text.size();
    if (end - start >= 2) {
      const char code[] = {static_cast<char>(std::toupper(static_cast<unsigned char>(text[start]))),
                           static_cast<char>(
                               std::toupper(static_cast<unsigned char>(text[start + 1])))};
      for (const std::string_view c : codes) {
        if (c == std::string_view(code, 2)) return true;
      }
    }
    start = end + 1;
  }
  return false;
}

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
    const size_t wanted = input_.consumed == 0 && input_.length == 0 ? InputStream::first_read
                                                                      : InputStream::buffer_size;
    if (input_.waits && !wait_for_data(input_.fd)) raise_error(error_aborted);
    const ssize_t n = ::read(input_.fd, input_.buffer, wanted);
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
void Engine::start_reader() {
  build_filter();
  build_plain_format(filter_, reader.in_total_digits,
                     in_format.zero_suppression == zeros_trailing, plain_format_);
  input_.consumed = 0;
  parameter_closed_ = true;
  reader.error_char_pos = 0;
  reader.text_position = 0;
  reader.block_text[0] = '\0';
  reader.next_char = '*';
  read_char();
  reader.text_position = 0;
  reader.block_text[0] = '\0';  // what read_char kept, and the last file's block after it
}

// The hot loop of the reader: read_char on local copies of its state.
int Engine::consume_digits(int64_t& value, int max) {
  constexpr int64_t cap = int64_t{1} << 40;
  int16_t next = reader.next_char;
  if (max <= 0 || !posix::is_digit(next)) return 0;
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
  } while (taken < max && posix::is_digit(next));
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

// False for a number beyond what a coordinate holds: the input's block
// cannot be read, whatever the output could take.
bool Engine::read_coordinate(int32_t& value) {
  int64_t result = 0;
  bool pad = in_format.zero_suppression == zeros_trailing;
  // As written: every digit up to a decimal point counts.
  int budget = reader.digits_as_written ? INT_MAX : reader.in_total_digits;
  bool negative = false;
  if (reader.next_char == '-' || reader.next_char == '+') {
    negative = reader.next_char == '-';
    read_char();
  }
  for (;;) {
    budget -= consume_digits(result, budget);
    if (result > long_max) return false;
    if (reader.next_char != '.') break;
    budget = in_format.dec_digits;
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

void Engine::write_comment_char(char c) {
  if (env.output_options & option_comments) put_char(c);
}

ParameterSetup Engine::parameter_setup() const {
  ParameterSetup setup;
  setup.int_digits = out_format.int_digits;
  setup.dec_digits = out_format.dec_digits;
  setup.zero_suppression = out_format.zero_suppression;
  setup.coordinate_mode = out_format.coordinate_mode;
  setup.units = out_format.units;
  setup.d_code_map = env.d_code_map;
  const TransformSetup& t = transform_setup;
  if (t.input_units != out_format.units) {
    setup.transform.unit_factor = out_format.units == units_mm ? INCH_MM : 1.0 / INCH_MM;
  }
  static constexpr double quarter_turns[] = {0.0, 90.0, 180.0, 270.0};
  setup.transform.rotation_degrees =
      t.work_rotation < 4 ? quarter_turns[t.work_rotation] : env.rotation.degrees;
  setup.transform.mirror = t.work_mirror != 0;
  // A pipe cannot be read twice.
  setup.copies_by_rereading =
      input_.fd >= 0 && !input_.waits && ::lseek(input_.fd, 0, SEEK_CUR) >= 0;
  if (env.action != action_inspect) {
    setup.move.scale_x = env.scale_x;
    setup.move.scale_y = env.scale_y;
    setup.move.offset_x = env.x_offset;
    setup.move.offset_y = env.y_offset;
  }
  return setup;
}

// With comments kept, a parameter block is written as the output needs it;
// one that cannot be rewritten fails the file, quoted, with nothing of it
// written. A refused one may be ignored: it is then written as it came,
// whole.
void Engine::write_parameter_block() {
  if (!(env.output_options & option_comments)) {
    // Dropped as comments: a Gerber-format file loses what its plot needs.
    if (!run.parameters_left_out && run.format_stated) {
      run.parameters_left_out = 1;
      host.post_warning(("File '" + run.input_name +
                         "' has %FS: its format and apertures are left out; --options % keeps "
                         "them")
                            .c_str());
    }
    return;
  }
  // The block of copies ends here: it is read again for its next copy, and
  // this parameter waits until the last one.
  if (copy_pass_.active && has_command(parameter_text_, {"SR"}) && next_repeat_copy()) return;
  ParameterResult result;
  if (parameter_too_long_) {
    result.error = error_bad_parameter;
  } else {
    result = parameters.rewrite(parameter_text_, parameter_setup());
  }
  if (result.error != error_none) {
    const std::string quoted = "%" + parameter_text_ + "%";
    std::snprintf(reader.block_text, block_text_kept + 1, "%s", quoted.c_str());
    reader.text_position = 0;
    reader.cur_char = '*';  // nothing more of the block is skipped
    reader.error_char_pos = parameter_start_;
    if (result.error != error_parameter_refused) raise_error(result.error);
    report_block_error(result.error);
    result = ParameterResult();
    result.blocks.push_back(parameter_text_);
  }
  if (run.table_header) drop_format_and_units(result.blocks);
  // Apertures are read in the units in force where they are defined.
  if (run.units_pending && result.input_units < 0 && !result.blocks.empty() &&
      (result.blocks[0].rfind("AD", 0) == 0 || result.blocks[0].rfind("AM", 0) == 0)) {
    run.units_pending = 0;
    put_text("%MOMM*%");
    part_head.note_parameter("MOMM*");
  }
  if (!result.blocks.empty()) write_comment_char(reader.out_block_end_char);
  write_parameter_blocks(result.blocks);
  note_object_state(result.blocks);
  // A flash or a dot at the point of the last one exposes something else
  // after a change of polarity or of how objects are turned, mirrored or
  // scaled: the next D function is written whatever the last one was.
  for (const std::string& block : result.blocks) {
    if (has_command(block, {"LP", "LM", "LR", "LS"})) output.last_d_out = 0;
  }
  for (const int d : result.defined) aperture_use.defined.set(static_cast<size_t>(d));
  if (result.format && !run.gerber_format) {
    run.gerber_format = 1;
    // The aperture a file of the old kind starts with is not one of this
    // file, unless the file selected it before its format.
    if (output.aperture == 10 && output.aperture_out == 1000 && !output.aperture_chosen) {
      output.aperture = 0;
    }
    // A G70 or G71 before the format was not written: its units are needed.
    if (run.units_g_seen) write_units_g();
    // Without any statement of units a file is in inches: unless an %MO
    // follows, the first block after the parameters says millimetres.
    run.units_pending =
        !run.units_g_seen && !run.units_mo_seen && !run.table_header &&
        result.input_units < 0 && out_format.units == units_mm;
  }
  if (result.repeat) {
    const double unit = static_cast<double>(pow10(env.out_dec_digits));
    const int32_t x = checked_round(result.repeat_origin.x * unit);
    const int32_t y = checked_round(result.repeat_origin.y * unit);
    if (x != run.repeat_x || y != run.repeat_y) run.repeat_moved = 1;
    run.repeat_x = x;
    run.repeat_y = y;
  }
  if (result.copies.count_x * result.copies.count_y > 1) begin_repeat_copies(result.copies);
  if (result.input_units >= 0) {
    run.units_mo_seen = 1;
    run.units_pending = 0;
  }
  if (result.input_units >= 0 && result.input_units != transform_setup.input_units) {
    // As G70 and G71: the input is in these units from here on.
    set_up_transform(result.input_units);
    reset_position();
  }
}

namespace {

constexpr char object_codes[4][3] = {"LP", "LM", "LR", "LS"};
// What each one is before any is stated.
constexpr char object_defaults[4][5] = {"LPD*", "LMN*", "LR0*", "LS1*"};

}  // namespace

void Engine::note_object_state(const std::vector<std::string>& blocks) {
  for (const std::string& block : blocks) {
    for (size_t start = 0; start < block.size();) {
      size_t end = block.find('*', start);
      if (end == std::string::npos) end = block.size();
      const std::string command = block.substr(start, end - start);
      start = end + 1;
      for (int k = 0; k < 4; ++k) {
        if (command.size() >= 2 && std::toupper(static_cast<unsigned char>(command[0])) ==
                                       object_codes[k][0] &&
            std::toupper(static_cast<unsigned char>(command[1])) == object_codes[k][1]) {
          object_state_[k] = command + "*";
        }
      }
    }
  }
}

void Engine::begin_repeat_copies(const RepeatCopies& copies) {
  // Nothing follows the %SR: there is no block to repeat.
  if (reader.next_char < 0) return;
  CopyPass& c = copy_pass_;
  c.active = true;
  c.copies = copies;
  c.next = 1;
  c.start = static_cast<off_t>(char_count()) - 1;  // the lookahead's byte
  c.in_unit_factor = run.in_unit_factor;
  c.input_units = transform_setup.input_units;
  c.fields = fields;
  c.pos_x = run.pos_x;
  c.pos_y = run.pos_y;
  c.offset_x = run.offset_x;
  c.offset_y = run.offset_y;
  c.absolute_input = run.absolute_input;
  c.modal_g = reader.modal_g;
  c.d_function = output.d_function;
  c.quadrant_mode = arcs.quadrant_mode;
  c.region = run.region;
  c.aperture = output.aperture;
  for (int k = 0; k < 4; ++k) c.objects[k] = object_state_[k];
}

bool Engine::next_repeat_copy() {
  CopyPass& c = copy_pass_;
  if (!c.active) return false;
  if (c.next >= c.copies.count_x * c.copies.count_y) {
    c.active = false;
    return false;
  }
  // The block's steps are in the units it was read in.
  if (transform_setup.input_units != c.input_units) {
    c.active = false;
    raise_error(error_parameter_refused);
  }
  const int copy = c.next++;
  if (::lseek(input_.fd, c.start, SEEK_SET) != c.start) {
    input_.read_failed = true;
    raise_error(error_cant_open);
  }
  input_.consumed = static_cast<uint32_t>(c.start);
  input_.position = input_.length = 0;
  input_.at_end = false;
  fields = c.fields;
  fields.block_fields = 0;
  const int32_t dx = checked_round((copy % c.copies.count_x) * c.copies.step_x * c.in_unit_factor);
  const int32_t dy = checked_round((copy / c.copies.count_x) * c.copies.step_y * c.in_unit_factor);
  run.offset_x = checked_long(static_cast<int64_t>(c.offset_x) + dx);
  run.offset_y = checked_long(static_cast<int64_t>(c.offset_y) + dy);
  run.pos_x = checked_long(static_cast<int64_t>(c.pos_x) + dx);
  run.pos_y = checked_long(static_cast<int64_t>(c.pos_y) + dy);
  run.absolute_input = c.absolute_input;
  reader.modal_g = c.modal_g;
  run.region = c.region;
  output.aperture = c.aperture;
  for (int k = 0; k < 4; ++k) {
    if (object_state_[k] == c.objects[k]) continue;
    const std::string block = c.objects[k].empty() ? object_defaults[k] : c.objects[k];
    write_comment_char(reader.out_block_end_char);
    write_parameter_blocks({block});
    object_state_[k] = c.objects[k];
    output.last_d_out = 0;
  }
  if (arcs.quadrant_mode != c.quadrant_mode) {
    arcs.quadrant_mode = c.quadrant_mode;
    if (!transform_setup.approximate_arcs) {
      write_arc_mode(arcs.quadrant_mode && !quadrant_arcs_as_360());
    }
  }
  // The copy's first draw may start from the point before the block: the
  // pen goes to that point moved by the step.
  OutputState& o = output;
  transform_point(run.pos_x, run.pos_y);
  o.delta_x = checked_long(static_cast<int64_t>(o.new_x) - o.out_x);
  o.delta_y = checked_long(static_cast<int64_t>(o.new_y) - o.out_y);
  o.no_move = (o.delta_x == 0 && o.delta_y == 0) ? 1 : 0;
  if (!o.no_move) {
    o.d_function = 2;
    fields.block_fields = field_x | field_y;
    write_linear_block();
    fields.block_fields = 0;
  }
  o.d_function = c.d_function;
  reader.text_position = 0;
  reader.cur_char = '*';
  reader.next_char = fetch_char();
  return true;
}

void Engine::write_parameter_blocks(const std::vector<std::string>& blocks) {
  if (picture != nullptr) picture_parameters(blocks);
  if (digest != nullptr) digest->note_parameters(blocks);
  for (const std::string& block : blocks) {
    put_char('%');
    put_text(block.c_str());
    put_char('%');
    part_head.note_parameter(block);
  }
}

// A plain block (plain_block.h) is read at once from the buffer; any other
// is left untouched to the reading character by character, which then reads
// it from the same place. Both give the same fields, block text and count.
[[gnu::always_inline]] inline bool Engine::parse_plain_block() {
  const size_t position = input_.position;
  if (position == 0 || reader.text_position != 0) return false;
  const unsigned char* const start = input_.buffer + position - 1;
  // The lookahead is the block's first byte as it stands in the buffer.
  if (*start != reader.next_char) return false;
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

  // The text as the character reading keeps it: at most block_text_kept
  // characters, the block end among them as "*".
  const size_t length = static_cast<size_t>(end - start) + 1;
  std::memcpy(reader.block_text, start, block_text_size);
  if (length <= static_cast<size_t>(block_text_kept)) {
    reader.block_text[length - 1] = '*';
    reader.block_text[length] = '\0';
  } else {
    reader.block_text[block_text_kept] = '\0';
  }
  reader.cur_char = '*';
  input_.position = static_cast<size_t>(end + 1 - input_.buffer);
  reader.next_char = fetch_char();
  return true;
}

bool Engine::parse_block() {
  if (parse_plain_block()) return true;
  fields.block_fields = 0;
  fields.mode_g = 0;
  advance();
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
        advance();
        continue;
      case '%':
        if (!parameter_closed_) {
          // It took the rest of the file: nothing of it is written. Ignored,
          // the file ends where it opened. It is named by its own start.
          std::snprintf(reader.block_text, block_text_kept + 1, "%%%s", parameter_text_.c_str());
          reader.text_position = 0;
          reader.cur_char = -1;  // nothing more of the block is skipped
          reader.error_char_pos = parameter_start_;
          report_block_error(error_parameter_not_closed);
          return false;
        }
        // The file is in the Gerber format whatever is written of its %FS.
        if (has_command(parameter_text_, {"FS"})) run.format_stated = 1;
        write_parameter_block();
        advance();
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
        advance();
        continue;
      default:
        block_error(error_bad_block);
        fields.block_fields = 0;
        reader.text_position = 0;
        continue;  // cur_char is now "*" or -1
    }
    if (fields.block_fields & bit) {
      if (bit == field_g && take_second_g()) {
        advance();
        continue;
      }
      // Mark the repeated letter; the next kept character overwrites the mark.
      reader.block_text[reader.text_position] = '?';
      reader.block_text[reader.text_position + 1] = '\0';
      report_block_error(error_doubly_defined);
      read_int(digits);
      advance();
      continue;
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
          reader.modal_g = 1;
          while (reader.cur_char != '*' && reader.cur_char != -1) read_char();
          fields.block_fields = 0;
          reader.text_position = 0;
          continue;
        }
        break;
      case 'M': fields.m_number = static_cast<uint8_t>(read_int(2)); break;
      case 'X': read = read_coordinate(fields.x_value); break;
      case 'Y': read = read_coordinate(fields.y_value); break;
      case 'I': read = read_coordinate(fields.i_value); break;
      default: read = read_coordinate(fields.j_value); break;
    }
    if (!read) {
      block_error(error_bad_block);
      fields.block_fields = 0;
      reader.text_position = 0;
      continue;  // cur_char is now "*" or -1
    }
    advance();
  }
}

namespace {

// G codes that only set a mode: one of them may share a block with another
// G code (G75G03..., G01G36).
bool only_sets_mode(int g) {
  switch (g) {
    case 36: case 37: case 70: case 71: case 74: case 75: case 90: case 91:
      return true;
    default:
      return false;
  }
}

}  // namespace

int Engine::peek_g_number() {
  size_t position = input_.position;
  // The kept character at position and after, -1 past what the buffer holds.
  const auto next_kept = [&]() -> int {
    while (position < input_.length) {
      const unsigned char c = filter_[input_.buffer[position++]];
      if (c != 0) return c;
    }
    return -1;
  };
  int c = reader.next_char;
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
bool Engine::take_second_g() {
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
void Engine::read_parameter_block() {
  parameter_start_ = char_count() - 1;
  parameter_text_.clear();
  parameter_closed_ = false;
  parameter_too_long_ = false;
  const auto keep_in_text = [this](unsigned char kept) {
    if (kept != 0 && reader.text_position < block_text_kept) {
      reader.block_text[reader.text_position++] = static_cast<char>(kept);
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
  reader.cur_char = '%';
  reader.next_char = parameter_closed_ ? fetch_char() : -1;
}

void Engine::skip_block() {
  if (reader.cur_char == '*' || reader.cur_char == -1) return;
  reader.error_char_pos = char_count() - 1;
  reader.block_text[reader.text_position++] = '?';
  while (reader.cur_char != '*' && reader.cur_char != -1) read_char();
  reader.block_text[reader.text_position] = '\0';
}

void Engine::report_block_error(ErrorCode code) {
  // Ignored by the thousand without anyone reading them: only the first
  // ones are shown; run_file gives the number of the rest.
  if (run.questions >= shown_questions_max && host.ignores_every_error()) {
    ++run.unshown_errors;
    reader.error_char_pos = 0;
    return;
  }
  ++run.questions;
  const std::string text = format_line("%s: %s Ignore", error_message(code), reader.block_text);
  if (host.ask_not_yes(text.c_str()) == ErrorAnswer::ignore) {
    reader.error_char_pos = 0;
    if (digest != nullptr) digest->note_ignored(code);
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
