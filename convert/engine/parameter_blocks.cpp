// The engine's side of parameter blocks: each one rewritten for the output
// and written, the state of objects it leaves, and a block of step and
// repeat copies written out copy by copy.
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "convert/engine/engine.h"
#include "convert/engine/message_text.h"
#include "convert/engine/powers.h"

namespace convert {

namespace {

// Whether one of the commands of a parameter block's text has one of the
// two-letter codes.
bool has_command(std::string_view text, std::initializer_list<std::string_view> codes) {
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('*', start);
    if (end == std::string_view::npos) end = text.size();
    if (end - start >= 2) {
      const char code[] = {
          static_cast<char>(std::toupper(static_cast<unsigned char>(text[start]))),
          static_cast<char>(std::toupper(static_cast<unsigned char>(text[start + 1])))};
      for (const std::string_view c : codes) {
        if (c == std::string_view(code, 2)) return true;
      }
    }
    start = end + 1;
  }
  return false;
}

constexpr char object_codes[4][3] = {"LP", "LM", "LR", "LS"};
// What each one is before any is stated.
constexpr char object_defaults[4][5] = {"LPD*", "LMN*", "LR0*", "LS1*"};

// The %LP, %LM, %LR and %LS that the blocks leave in force.
void note_object_state(const std::vector<std::string>& blocks, std::string (&object_state)[4]) {
  for (const std::string& block : blocks) {
    for (size_t start = 0; start < block.size();) {
      size_t end = block.find('*', start);
      if (end == std::string::npos) end = block.size();
      const std::string command = block.substr(start, end - start);
      start = end + 1;
      for (int k = 0; k < 4; ++k) {
        if (command.size() >= 2 &&
            std::toupper(static_cast<unsigned char>(command[0])) == object_codes[k][0] &&
            std::toupper(static_cast<unsigned char>(command[1])) == object_codes[k][1]) {
          object_state[k] = command + "*";
        }
      }
    }
  }
}

}  // namespace

void Engine::parameter_block() {
  // The file is in the Gerber format whatever is written of its %FS.
  if (has_command(reader.parameter_text(), {"FS"})) run.format_stated = 1;
  write_parameter_block();
}

void OutputWriter::write_comment_char(char c) {
  if (env_.output_options & option_comments) stream.put_char(c);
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
  if (copy_pass_.active && has_command(reader.parameter_text(), {"SR"}) && next_repeat_copy())
    return;
  ParameterResult result;
  if (reader.parameter_too_long()) {
    result.error = ErrorCode::bad_parameter;
  } else {
    result = parameters.rewrite(reader.parameter_text(),
                                transform_setup.parameter_setup(out_format, reader.can_reread()));
  }
  if (result.error != ErrorCode::none) {
    const std::string quoted = "%" + reader.parameter_text() + "%";
    std::snprintf(reader.block_text, block_text_kept + 1, "%s", quoted.c_str());
    reader.text_position = 0;
    reader.cur_char = '*';  // nothing more of the block is skipped
    reader.error_char_pos = reader.parameter_start();
    if (result.error != ErrorCode::parameter_refused) raise_error(result.error);
    report_block_error(result.error);
    result = ParameterResult();
    result.blocks.push_back(reader.parameter_text());
  }
  if (run.table_header) drop_format_and_units(result.blocks);
  // Apertures are read in the units in force where they are defined.
  if (run.units_pending && result.input_units < 0 && !result.blocks.empty() &&
      (result.blocks[0].rfind("AD", 0) == 0 || result.blocks[0].rfind("AM", 0) == 0)) {
    run.units_pending = 0;
    writer.stream.put_text("%MOMM*%");
    writer.part_head.note_parameter("MOMM*");
  }
  if (!result.blocks.empty()) writer.write_comment_char(writer.state.block_end_char);
  writer.write_parameter_blocks(result.blocks);
  note_object_state(result.blocks, object_state_);
  // A flash or a dot at the point of the last one exposes something else
  // after a change of polarity or of how objects are turned, mirrored or
  // scaled: the next D function is written whatever the last one was.
  for (const std::string& block : result.blocks) {
    if (has_command(block, {"LP", "LM", "LR", "LS"})) writer.state.last_d_out = 0;
  }
  note_parameter_result(result);
}

// What a parameter block written says of the file: the apertures it
// defines, its format, the origin and copies of a step and repeat, its units.
void Engine::note_parameter_result(const ParameterResult& result) {
  for (const int d : result.defined) aperture_use.defined.set(static_cast<size_t>(d));
  if (result.format && !run.gerber_format) {
    run.gerber_format = 1;
    // The aperture a file of the old kind starts with is not one of this
    // file, unless the file selected it before its format.
    if (writer.state.aperture == 10 && writer.state.aperture_out == 1000 &&
        !writer.state.aperture_chosen) {
      writer.state.aperture = 0;
    }
    // A G70 or G71 before the format was not written: its units are needed.
    if (run.units_g_seen) write_units_g();
    // Without any statement of units a file is in inches: unless an %MO
    // follows, the first block after the parameters says millimetres.
    run.units_pending = !run.units_g_seen && !run.units_mo_seen && !run.table_header &&
                        result.input_units < 0 && out_format.units == Units::mm;
  }
  if (result.repeat) {
    const double unit = static_cast<double>(pow10(env.out_format.dec_digits));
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
  if (result.input_units >= 0 &&
      result.input_units != static_cast<int>(transform_setup.input_units)) {
    // As G70 and G71: the input is in these units from here on. The
    // output's %MO states its own units, which do not change: its pen
    // stays where it is, and an incremental step goes on from there.
    const int32_t out_x = writer.state.out_x;
    const int32_t out_y = writer.state.out_y;
    transform_setup.set_up(static_cast<Units>(result.input_units), in_format, out_format);
    reset_position();
    writer.state.out_x = out_x;
    writer.state.out_y = out_y;
  }
}

void Engine::begin_repeat_copies(const RepeatCopies& copies) {
  // Nothing follows the %SR: there is no block to repeat.
  if (reader.next_char < 0) return;
  CopyPass& c = copy_pass_;
  c.active = true;
  c.copies = copies;
  c.next = 1;
  c.start = static_cast<off_t>(reader.char_count()) - 1;  // the lookahead's byte
  c.in_unit_factor = run.in_unit_factor;
  c.input_units = transform_setup.input_units;
  c.fields = reader.fields;
  c.pos_x = run.pos_x;
  c.pos_y = run.pos_y;
  c.offset_x = run.offset_x;
  c.offset_y = run.offset_y;
  c.absolute_input = run.absolute_input;
  c.modal_g = reader.modal_g;
  c.d_function = writer.state.d_function;
  c.quadrant_mode = writer.arcs.quadrant_mode;
  c.region = run.region;
  c.aperture = writer.state.aperture;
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
    raise_error(ErrorCode::parameter_refused);
  }
  const int copy = c.next++;
  reader.rewind_to(c.start);
  reader.fields = c.fields;
  reader.fields.block_fields = 0;
  const int32_t dx = checked_round((copy % c.copies.count_x) * c.copies.step_x * c.in_unit_factor);
  const int32_t dy = checked_round((copy / c.copies.count_x) * c.copies.step_y * c.in_unit_factor);
  run.offset_x = checked_long(static_cast<int64_t>(c.offset_x) + dx);
  run.offset_y = checked_long(static_cast<int64_t>(c.offset_y) + dy);
  run.pos_x = checked_long(static_cast<int64_t>(c.pos_x) + dx);
  run.pos_y = checked_long(static_cast<int64_t>(c.pos_y) + dy);
  run.absolute_input = c.absolute_input;
  reader.modal_g = c.modal_g;
  run.region = c.region;
  writer.state.aperture = c.aperture;
  for (int k = 0; k < 4; ++k) {
    if (object_state_[k] == c.objects[k]) continue;
    const std::string block = c.objects[k].empty() ? object_defaults[k] : c.objects[k];
    writer.write_comment_char(writer.state.block_end_char);
    writer.write_parameter_blocks({block});
    object_state_[k] = c.objects[k];
    writer.state.last_d_out = 0;
  }
  if (writer.arcs.quadrant_mode != c.quadrant_mode) {
    writer.arcs.quadrant_mode = c.quadrant_mode;
    if (!transform_setup.approximate_arcs) {
      writer.write_arc_mode(writer.arcs.quadrant_mode && !writer.quadrant_arcs_as_360());
    }
  }
  // The copy's first draw may start from the point before the block: the
  // pen goes to that point moved by the step.
  OutputState& o = writer.state;
  transform_point(run.pos_x, run.pos_y);
  o.delta_x = checked_long(static_cast<int64_t>(o.new_x) - o.out_x);
  o.delta_y = checked_long(static_cast<int64_t>(o.new_y) - o.out_y);
  o.no_move = (o.delta_x == 0 && o.delta_y == 0) ? 1 : 0;
  if (!o.no_move) {
    o.d_function = 2;
    reader.fields.block_fields = field_x | field_y;
    writer.write_linear_block();
    reader.fields.block_fields = 0;
  }
  o.d_function = c.d_function;
  reader.text_position = 0;
  reader.cur_char = '*';
  reader.prime_next();
  return true;
}

void OutputWriter::write_parameter_blocks(const std::vector<std::string>& blocks) {
  if (picture != nullptr) picture_parameters(blocks);
  if (digest != nullptr) digest->note_parameters(blocks);
  for (const std::string& block : blocks) {
    stream.put_char('%');
    stream.put_text(block.c_str());
    stream.put_char('%');
    part_head.note_parameter(block);
  }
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
    if (writer.digest != nullptr) writer.digest->note_ignored(code);
    return;
  }
  raise_error(code);
}

}  // namespace convert
