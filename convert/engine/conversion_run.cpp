#include <cstdio>

#include "convert/engine/engine.h"
#include "convert/engine/message_text.h"
#include "convert/engine/powers.h"

namespace convert {

// The format of a file that brings its own: its head is read without
// moving the input, so the reader still starts at its first byte.
bool Engine::take_file_format(const char* input_name) {
  if (!env.in_format_from_file) return true;
  InputFormatScan scan(reader.in_block_end_char);
  std::string problem;
  if (!reader.scan_head(scan, problem)) return false;
  if (problem.empty() && scan.result(in_format, problem)) {
    prepare_input();
    if (env.out_format_from_input) {
      out_format = in_format;
      prepare_output();
    }
    transform_setup.set_up(in_format.units, in_format, out_format);
    return true;
  }
  host.post_message(
      format_line("\aCan't read the format of file '%s': %s", input_name, problem.c_str()).c_str());
  return false;
}

bool Engine::run_file(const char* input_name, const char* output_name) {
  report.begin_file();
  run.input_name = input_name;
  run.output_name = output_name;
  run.file_error = ErrorCode::none;
  if (host.poll_break()) {
    host.show_message_line("Aborted");
    return false;
  }
  const bool opened = reader.open(input_name);
  if (opened && tables.loaded && env.action != Action::inspect) {
    // The output is not touched when the table cannot serve the file.
    run.file_error = tables.check(input_name);
    if (run.file_error != ErrorCode::none) {
      reader.close();
      return false;
    }
  }
  if (!opened || !take_file_format(input_name) || !open_run_output()) {
    run.file_error = ErrorCode::cant_open;
  } else {
    ++files_begun;
    // Shown before the first byte is read: the input may never end.
    post_progress();
    say_precision_lost();
    begin_file_state();
    read_file_blocks(input_name);
    check_file_read(input_name);
  }
  reader.close();
  finish_output();
  if (run.file_error == ErrorCode::none && tables.loaded && env.action == Action::inspect &&
      tables.report_use(aperture_use, true) != 0) {
    run.file_error = ErrorCode::no_aperture;
  }
  if (run.file_error != ErrorCode::none) return false;
  ++report.statistics.file_count;
  return true;
}

// What a file starts with, before its first block.
void Engine::begin_file_state() {
  parameters.reset();
  if (writer.digest != nullptr) writer.digest->begin_input();
  aperture_use = ApertureUse();
  writer.part_head.reset();
  run.gerber_format = 0;
  run.table_header = 0;
  run.units_g_seen = 0;
  run.units_mo_seen = 0;
  run.units_pending = 0;
  run.parameters_left_out = 0;
  run.format_stated = 0;
  run.plot_ended = 0;
  run.questions = 0;
  run.unshown_errors = 0;
}

// The blocks of the open input converted to the open output; an error
// ends the file with its message.
void Engine::read_file_blocks(const char* input_name) {
  try {
    report.write_file_line(input_name,
                           env.action == Action::inspect ? nullptr : run.output_name.c_str());
    reader.begin();
    reset_file_state();
    if (tables.loaded && env.action != Action::inspect) write_table_header();
    if (tables.loaded && env.action == Action::inspect && writer.picture != nullptr) {
      // Inspect does not know beforehand which codes the file uses.
      const ParameterSetup setup = tables.setup(
          transform_setup.parameter_setup(out_format, reader.can_reread()), out_format.units);
      writer.picture_parameters(tables.picture_blocks(setup.transform));
    }
    writer.write_block_end();
    for (;;) {
      if (plain_discard_) {
        read_discarded_plain_blocks();
      } else {
        reader.read_plain_blocks([this] { dispatch_block(); });
      }
      if (reader.parse_block()) {
        dispatch_block();
      } else if (!next_repeat_copy()) {
        break;
      }
    }
    check_input_end();
  } catch (const ConversionError& e) {
    const bool aborted_before = run.file_error == ErrorCode::aborted;
    run.file_error = e.code();
    if (e.code() == ErrorCode::aborted) {
      // The rest of an endless input is not read; a Ctrl-C while a part
      // was read back has said so.
      if (!aborted_before) host.show_message_line("Aborted");
    } else if (e.code() == ErrorCode::not_verified) {
      // A part of a Split did not read back as written: it has said where.
    } else {
      reader.skip_block();
      if (reader.error_char_pos == 0) reader.error_char_pos = reader.char_count() - 1;
      host.post_message(format_line("\aError at char %lu: %s. Block=%s",
                                    static_cast<unsigned long>(reader.error_char_pos),
                                    error_message(e.code()), reader.block_text)
                            .c_str());
    }
  } catch (...) {
    // Anything else from the host: the files are closed as after an error.
    run.file_error = ErrorCode::disk_write;
    reader.close();
    finish_output();
    throw;
  }
}

// The file read to its end: what the reading says of it beside its blocks.
void Engine::check_file_read(const char* input_name) {
  if (run.unshown_errors != 0) {
    host.post_message(format_line("\aNot shown: %lu more errors ignored in file '%s'",
                                  static_cast<unsigned long>(run.unshown_errors), input_name)
                          .c_str());
  }
  if (reader.read_failed() && run.file_error == ErrorCode::none) {
    run.file_error = ErrorCode::cant_open;
    host.post_message(format_line("\aCan't %s file '%s'", "read", input_name).c_str());
  }
  // Truncated, written or renamed over meanwhile: what was read is no
  // file's content, and must not replace an output.
  if (run.file_error == ErrorCode::none && reader.input_changed()) {
    run.file_error = ErrorCode::input_changed;
    host.post_message(format_line("\aFile changed while it was read: '%s'", input_name).c_str());
  }
}

// One block: a mode set beside its G code, then an aperture selection or a
// motion by the G code or the modal interpolation, then its M code.
void Engine::dispatch_block() {
  run.plot_ended = 0;
  if (run.units_pending) {
    run.units_pending = 0;
    writer.stream.put_text("%MOMM*%");
    writer.part_head.note_parameter("MOMM*");
  }
  if (reader.fields.mode_g != 0) dispatch_g(reader.fields.mode_g);
  if (reader.fields.block_fields == field_d) {
    if (!select_aperture() && prepare_motion()) writer.emit_linear_if_due();
  } else {
    const int g = (reader.fields.block_fields & field_g) ? reader.fields.g_number : reader.modal_g;
    // Nearly every block is a linear motion: it is not sent through the switch.
    if (g <= 1) {
      // linear_motion, its preparing worked in here.
      reader.modal_g = 1;
      if (prepare_motion_inline()) writer.emit_linear_if_due();
    } else if (!dispatch_g(g)) {
      return;
    }
  }
  if (reader.fields.block_fields & field_m) handle_m_code();
}

// What linear_motion, prepare_motion, emit_linear_if_due and the writing
// of a linear block do with the plain blocks of X, Y and a D function of
// 0 to 3, with the output discarded (Inspect), absolute and with no number
// limit, the input absolute and at no offset, its points at most shifted,
// in linear mode, outside a region and a step and repeat, the aperture in
// force already selected. None of those blocks changes any of that.
[[gnu::flatten]] void Engine::read_discarded_plain_blocks() {
  OutputState& o = writer.state;
  const bool plain =
      reader.modal_g == 1 && (run.units_pending | run.region | run.repeat_moved) == 0 &&
      run.absolute_input && (run.repeat_x | run.repeat_y | run.offset_x | run.offset_y) == 0 &&
      (o.aperture == o.aperture_out || o.aperture == 0) && !transform_setup.bends;
  if (!plain) return;
  const bool shift = transform_setup.digit_shift != 0;
  const int d_code = output_d_code(env, o.aperture);
  const bool exposes = o.aperture != 0 && writer.digest != nullptr;
  bool taken = false;
  reader.read_plain_run([&](uint8_t present, int32_t x, int32_t y, int16_t d, uint32_t position) {
    const int64_t new_x = shift ? transform_setup.shifted(x) : x;
    const int64_t new_y = shift ? transform_setup.shifted(y) : y;
    const int64_t delta_x = new_x - o.out_x;
    const int64_t delta_y = new_y - o.out_y;
    // A number too large, or a D Code that is no function: the block is
    // read the long way, which says so.
    const int fits = static_cast<int>(fits_long(new_x)) & static_cast<int>(fits_long(new_y)) &
                     static_cast<int>(fits_long(delta_x)) & static_cast<int>(fits_long(delta_y));
    if (!fits || ((present & field_d) && d > 3)) {
      return false;
    }
    taken = true;
    if (present & field_d) o.d_function = static_cast<uint8_t>(d == 0 ? 2 : d);
    run.pos_x = x;
    run.pos_y = y;
    o.new_x = static_cast<int32_t>(new_x);
    o.new_y = static_cast<int32_t>(new_y);
    o.delta_x = static_cast<int32_t>(delta_x);
    o.delta_y = static_cast<int32_t>(delta_y);
    o.no_move = (delta_x == 0 && delta_y == 0) ? 1 : 0;
    if (o.no_move && !o.opens_shutter()) return true;
    if (writer.count_statistics) {
      report.count_motion(1, o.aperture == 0 ? 2 : o.d_function, o.aperture, o.new_x, o.new_y,
                          o.delta_x, o.delta_y);
    }
    o.last_g_out = 1;
    // digest_motion's, with the D Code looked up once for the run.
    if (exposes && o.d_function != 2) {
      const PicturePoint to{o.new_x, o.new_y};
      if (o.d_function == 3) {
        writer.digest->add_flash(to, d_code, false, position);
      } else {
        writer.digest->add_stroke({o.out_x, o.out_y}, to, d_code, false, position);
      }
    }
    o.out_x = o.new_x;
    o.out_y = o.new_y;
    o.last_d_out = o.d_function;
    o.contour_d01 = 0;
    if (o.d_function == 3 && !env.d03_modal) o.d_function = 2;
    return true;
  });
  if (taken) run.plot_ended = 0;
}

bool Engine::dispatch_g(int g) {
  switch (g) {
    case 0:
    case 1: linear_motion(); return true;
    case 2:
    case 20:
    case 21:
    case 3:
    case 30:
    case 31: return arc_motion((g == 2 || g == 20 || g == 21) ? 2 : 3);
    case 36:
    case 37: region_edge(g == 36); return true;
    case 54:
      if (!select_aperture()) {
        reader.block_error(ErrorCode::invalid_d_code);
        return false;
      }
      reader.modal_g = 1;
      return true;
    case 55:
      if (prepare_motion()) writer.emit_linear_if_due();
      return true;
    case 70:
    case 71: units_change(g == 70 ? Units::inch : Units::mm); return true;
    case 74:
    case 75:
      writer.arcs.quadrant_mode = g == 74 ? 1 : 0;
      if (!transform_setup.approximate_arcs) {
        writer.write_arc_mode(writer.arcs.quadrant_mode && !writer.quadrant_arcs_as_360());
      }
      return true;
    case 90:
    case 91: coordinate_mode_change(g == 90); return true;
    default: reader.block_error(ErrorCode::invalid_g_code); return false;
  }
}

bool Engine::arc_motion(int direction) {
  reader.modal_g = static_cast<uint8_t>(direction);
  if (!transform_setup.equal_scales) {
    reader.block_error(ErrorCode::cant_scale_circles);
    return false;
  }
  const int32_t from_x = run.pos_x;
  const int32_t from_y = run.pos_y;
  if (prepare_motion()) {
    run.step_x = static_cast<int64_t>(run.pos_x) - from_x;
    run.step_y = static_cast<int64_t>(run.pos_y) - from_y;
    writer.write_arc_block(direction);
  }
  return true;
}

// Regions are written through whatever the options: without them the
// contours would be drawn as traces.
void Engine::region_edge(bool begin) {
  // The aperture selected before a region stays where the input put it.
  // (Before any is selected there is none to write.)
  const OutputState& o = writer.state;
  if (begin && !run.region && o.aperture != 0 && o.aperture != o.aperture_out) {
    write_aperture_selection();
  }
  run.region = begin ? 1 : 0;
  if (writer.picture != nullptr) {
    if (run.region) {
      writer.picture->begin_region();
    } else {
      writer.picture->end_region();
    }
  }
  if (writer.digest != nullptr) writer.digest_region(run.region != 0);
  writer.stream.put_code('G', begin ? 36 : 37);
  writer.write_block_end();
  if (!begin) writer.state.contour_d01 = writer.state.last_d_out == 1;
}

void Engine::units_change(Units units) {
  const int32_t out_x = writer.state.out_x;
  const int32_t out_y = writer.state.out_y;
  transform_setup.set_up(units, in_format, out_format);
  reset_position();
  run.units_g_seen = 1;
  if (run.gerber_format && (env.output_options & option_comments)) {
    write_units_g();  // read back, it starts the position again
  } else {
    // Not in the output: its pen stays where it is, and an incremental
    // step goes on from there.
    writer.state.out_x = out_x;
    writer.state.out_y = out_y;
  }
}

void Engine::coordinate_mode_change(bool absolute) {
  run.absolute_input = absolute ? 1 : 0;
  if (absolute) {
    // Absolute values are relative to the offset origin.
    reader.fields.x_value = checked_long(static_cast<int64_t>(run.pos_x) - run.offset_x);
    reader.fields.y_value = checked_long(static_cast<int64_t>(run.pos_y) - run.offset_y);
  } else {
    reader.fields.x_value = reader.fields.y_value = 0;
  }
  writer.stream.put_text(out_format.coordinate_mode == CoordinateMode::absolute ? "G90" : "G91");
  writer.write_block_end();
}

// The units of a Gerber-format output, where the input had G70 or G71.
void Engine::write_units_g() {
  const char* code = out_format.units == Units::mm ? "G71" : "G70";
  writer.stream.put_text(code);
  writer.write_block_end();
  writer.part_head.note_units_code(code);
  // Read back, the code starts the position again (a G70 or G71 written
  // late, after the format, as well): the output's pen is at the origin.
  writer.state.out_x = writer.state.out_y = 0;
}

// A further part of a Split of a Gerber-format file is a file of its own:
// it states again what the output has stated so far, and the arc mode that
// the rest is read in.
void OutputWriter::write_part_head() {
  // An old-style file whose output starts with the table's header has one too.
  if ((!run_.gerber_format && !run_.table_header) || part_head.empty()) return;
  for (const std::string& block : part_head.blocks()) {
    stream.put_text(block.c_str());
    if (block[0] == '%') {
      write_comment_char(state.block_end_char);
    } else {
      write_block_end();
    }
  }
  if (!transform_.approximate_arcs) {
    write_arc_mode(arcs.quadrant_mode && !quadrant_arcs_as_360());
  }
}

bool Engine::select_aperture() {
  if (reader.fields.d_number < 4) return false;
  OutputState& o = writer.state;
  o.aperture = reader.fields.d_number;
  o.aperture_chosen = 1;
  if (env.output_options & option_shutter) o.d_function = 2;
  // An output's selection was written for a motion, with the D function
  // restated after it, whether or not that motion reached the output (a
  // move of length 0 does not): it takes effect where it stands.
  if (selections_as_written && !run.region && o.aperture != o.aperture_out) {
    write_aperture_selection();
  }
  return true;
}

bool Engine::prepare_motion() { return prepare_motion_inline(); }

[[gnu::always_inline]] inline bool Engine::prepare_motion_inline() {
  OutputState& o = writer.state;
  if (reader.fields.block_fields & field_d) {
    const int d = reader.fields.d_number;
    if (d > 3) {
      reader.block_error(ErrorCode::invalid_d_code);
      return false;
    }
    o.d_function = static_cast<uint8_t>(d == 0 ? 2 : d);
  }
  // The point is carried in registers through to its steps: stored and
  // read back, each value would wait for its store.
  const bool absolute = run.absolute_input != 0;
  const int32_t pos_x = checked_sum(absolute ? run.offset_x : run.pos_x, reader.fields.x_value);
  run.pos_x = pos_x;
  const int32_t pos_y = checked_sum(absolute ? run.offset_y : run.pos_y, reader.fields.y_value);
  run.pos_y = pos_y;
  // Incremental values are steps: each is taken once.
  if (!absolute) reader.fields.x_value = reader.fields.y_value = 0;
  int32_t new_x;
  int32_t new_y;
  transform_setup.point(pos_x, pos_y, new_x, new_y);
  if ((run.repeat_x | run.repeat_y | run.repeat_moved) != 0) [[unlikely]] {
    new_x = checked_sum(new_x, run.repeat_x);
    new_y = checked_sum(new_y, run.repeat_y);
    // The point a step and repeat's origin moved under stays where it is
    // until a block gives a new one: a block without coordinates goes nowhere.
    if (run.repeat_moved) {
      if (reader.fields.block_fields & (field_x | field_y)) {
        run.repeat_moved = 0;
      } else {
        new_x = o.out_x;
        new_y = o.out_y;
      }
    }
  }
  o.new_x = new_x;
  o.new_y = new_y;
  const int32_t delta_x = checked_difference(new_x, o.out_x);
  const int32_t delta_y = checked_difference(new_y, o.out_y);
  o.delta_x = delta_x;
  o.delta_y = delta_y;
  o.no_move = (delta_x == 0 && delta_y == 0) ? 1 : 0;
  // A region has no aperture: the one selected in it reaches the output
  // with the first motion after it. Before a Gerber-format file selects
  // one, its moves still set the point the next draw starts from.
  return run.region || o.aperture == 0 || o.aperture == o.aperture_out ||
         write_aperture_selection();
}

// Apart from the motion that calls for it (prepare_motion): an aperture
// changes seldom, and its writing would cost every motion a register.
[[gnu::noinline]] bool Engine::write_aperture_selection() {
  OutputState& o = writer.state;
  const int mapped = env.d_code_map[o.aperture];
  if (mapped == 0) return false;
  if (const std::string* definition = parameters.unreadable(mapped)) {
    // Its definition could not be carried: the plot would be wrong.
    std::snprintf(reader.block_text, block_text_kept + 1, "%s", definition->c_str());
    reader.text_position = 0;
    reader.cur_char = '*';
    raise_error(ErrorCode::bad_parameter);
  }
  o.aperture_out = o.aperture;
  if (env.output_options & (option_g | option_g54)) {
    writer.stream.put_text("G54");
    o.last_g_out = 54;
  }
  writer.stream.put_code('D', mapped);
  writer.write_block_end();
  o.last_d_out = 0;
  aperture_use.selected.set(o.aperture);
  return true;
}

void Engine::handle_m_code() {
  switch (reader.fields.m_number) {
    case 0:
    case 1:
    case 2:
    case 30:
      // The end of the plot ends a block of step and repeat copies.
      if (next_repeat_copy()) return;
      if (run.region) report_block_error(ErrorCode::region_not_closed);
      writer.stream.put_text("M02");
      writer.write_block_end();
      if (writer.digest != nullptr) {
        writer.digest->note_end_of_plot(writer.stream.written + writer.stream.length);
      }
      run.plot_ended = 1;
      if (reader.next_char == -1) return;
      if (env.action == Action::split) {
        // A part that did not read back has said so, as has a Ctrl-C.
        if (!finish_output()) {
          raise_error(run.file_error == ErrorCode::none ? ErrorCode::disk_write : run.file_error);
        }
        if (!open_run_output()) raise_error(ErrorCode::disk_write);
        report.write_file_line(run.input_name.c_str(), run.output_name.c_str());
      }
      reset_file_state();
      if (env.action == Action::split) writer.write_part_head();
      post_progress();
      return;
    case 64:
      if (run.absolute_input) {
        run.offset_x = run.pos_x;
        run.offset_y = run.pos_y;
      }
      reader.fields.x_value = reader.fields.y_value = 0;
      return;
    default: reader.block_error(ErrorCode::bad_block); return;
  }
}

namespace {

// The block the end of the file cut short holds an end of plot (M02,
// M00, M01, M30): the plot does end, but its block is not whole.
bool cut_end_of_plot(const BlockReader& reader) {
  if (reader.text_position == 0 || !(reader.fields.block_fields & field_m)) return false;
  const int m = reader.fields.m_number;
  return m == 0 || m == 1 || m == 2 || m == 30;
}

}  // namespace

// Old files often end without their M02; a Gerber-format file that does is
// cut short, as is a region left open by the end of the file.
void Engine::check_input_end() {
  // (A parameter left open has already said that the file ends there.)
  if (run.plot_ended || reader.read_failed() || !reader.parameter_closed()) return;
  // A block cut by the end is shown as far as it came.
  if (reader.text_position != 0) reader.block_text[reader.text_position] = '\0';
  if (run.region) {
    report_block_error(ErrorCode::region_not_closed);
  } else if (run.format_stated) {
    report_block_error(cut_end_of_plot(reader) ? ErrorCode::last_block_not_ended
                                               : ErrorCode::ends_early);
  }
}

void Engine::reset_file_state() {
  OutputState& o = writer.state;
  o.d_function = 2;
  o.last_d_out = 0;
  o.contour_d01 = 0;
  // A Gerber-format file has no aperture until it selects one (0: none).
  o.aperture = run.gerber_format ? 0 : 10;
  o.aperture_out = 1000;
  o.aperture_chosen = 0;
  reader.modal_g = 1;
  run.region = 0;
  if (writer.picture != nullptr) writer.picture->end_region();
  if (writer.digest != nullptr) writer.digest->leave_region();
  o.last_g_out = 1;
  reader.fields.g_number = 1;
  reader.fields.d_number = 2;
  writer.arcs.quadrant_mode = env.arc_mode == ArcMode::quadrant ? 1 : 0;
  // Where the output states no mode it is read as the input is.
  writer.arcs.out_quadrant_mode = writer.arcs.quadrant_mode;
  if (env.action == Action::inspect) {
    run.offset_x = run.offset_y = 0;
  } else {
    run.offset_x = checked_round(static_cast<double>(env.x_offset) * run.in_unit_factor);
    run.offset_y = checked_round(static_cast<double>(env.y_offset) * run.in_unit_factor);
  }
  run.absolute_input = in_format.coordinate_mode == CoordinateMode::absolute ? 1 : 0;
  run.repeat_x = run.repeat_y = 0;
  run.repeat_moved = 0;
  copy_pass_.active = false;
  for (std::string& state : object_state_) state.clear();
  reset_position();
}

void Engine::post_progress() {
  const std::string text = env.action == Action::inspect
                               ? format_line("Inspecting file '%s'", run.input_name.c_str())
                               : format_line("Converting file '%s' to file '%s'",
                                             run.input_name.c_str(), run.output_name.c_str());
  host.post_status(text.c_str());
}

// Incremental input starts at the offset, so the first motion carries it on
// both axes whatever fields it has.
void Engine::reset_position() {
  reader.fields.x_value = reader.fields.y_value = 0;
  if (run.absolute_input) {
    run.pos_x = run.pos_y = 0;
  } else {
    run.pos_x = run.offset_x;
    run.pos_y = run.offset_y;
  }
  writer.state.out_x = writer.state.out_y = 0;
  reader.fields.i_value = reader.fields.j_value = 0;
}

bool Engine::open_run_output() {
  if (env.action == Action::split) {
    run.output_name = files.numbered_name(run.output_name.c_str(), run.split_counter);
    ++run.split_counter;
  }
  const bool discard = env.action == Action::inspect || write_nothing;
  std::unique_ptr<OutputFile> file = files.open_output(discard ? "NUL" : run.output_name.c_str());
  const bool opened = file != nullptr;
  writer.stream.begin(std::move(file), discard);
  plain_discard_ = discard && writer.picture == nullptr && writer.state.absolute_out &&
                   writer.state.fits_limit == UINT32_MAX;
  // The digest of what is written: the one given, or the engine's own
  // where the output is to be read back.
  writer.digest = fixed_digest;
  if (writer.digest == nullptr && verify_outputs && !discard && opened &&
      env.action != Action::inspect) {
    writer.digest = &own_digest_;
  }
  if (writer.digest != nullptr) writer.digest->begin_file();
  return opened;
}

bool Engine::finish_output() {
  OutputStream& s = writer.stream;
  if (s.file == nullptr) return run.file_error == ErrorCode::none;
  const bool reported = s.failed;  // a failed write already ended the file with its message
  if (!writer.stream.flush()) {
    if (!reported) {
      host.post_message(format_line("\a%s", error_message(ErrorCode::disk_write)).c_str());
    }
    run.file_error = ErrorCode::disk_write;
  }
  if (run.file_error == ErrorCode::none && !verify_written_output()) {
    writer.digest = nullptr;
    s.file.reset();
    s.length = 0;
    s.failed = false;
    return false;
  }
  writer.digest = nullptr;
  if (!s.file->close(run.file_error) && run.file_error == ErrorCode::none) {
    run.file_error = ErrorCode::disk_write;
  }
  s.file.reset();
  s.length = 0;
  s.failed = false;
  return run.file_error == ErrorCode::none;
}

}  // namespace convert
