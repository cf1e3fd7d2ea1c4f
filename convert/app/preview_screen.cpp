#include "convert/app/preview_screen.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>

#include "convert/app/convert_program.h"
#include "convert/app/convert_session.h"
#include "convert/app/main_menu.h"
#include "convert/batch/environment_file.h"
#include "convert/engine/engine.h"
#include "convert/engine/message_text.h"
#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/screen.h"
#include "textui/services.h"
#include "textui/ui_state.h"

namespace convert {

namespace {

constexpr double zoom_most = 4096.0;
constexpr double zoom_least = 1.0 / 16.0;
constexpr int message_row = preview_first_row + preview_rows / 2;

// A message as the preview shows it: its tone sounded, as on the message
// line, and left out.
std::string shown_text(const char* text) {
  if (text == nullptr) return "";
  return textui::take_tone_prefix(text);
}

// While the input is read (it may be slow, or never end): what is read
// and how to stop it, where the picture will be.
void show_reading(const std::string& file_name) {
  textui::clear_screen();
  textui::write_title(0, file_name.substr(0, textui::screen_cols).c_str());
  textui::write_centred(
      message_row, textui::role_normal,
      format_line("Reading file '%s'; Ctrl-C stops it", file_name.c_str()).c_str());
  textui::refresh_display();
}

// The engine's surroundings while it reads for the picture: questions as
// on the main menu, the last message kept to be shown in place of it.
class PreviewHost final : public EngineHost {
 public:
  PreviewHost(std::string& error, const std::string& file_name)
      : error_(error), file_name_(file_name) {}
  ErrorAnswer ask_not_yes(const char* text) override {
    return textui::answered_not_yes(text) ? ErrorAnswer::give_up : ErrorAnswer::ignore;
  }
  YesNo ask_yes_no(const char* text) override {
    return textui::answered_yes(text) ? YesNo::yes : YesNo::no;
  }
  void post_message(const char* text) override { error_ = shown_text(text); }
  // The action's progress line, in the picture's own words.
  void post_status(const char* text) override {
    if (text != nullptr) show_reading(file_name_);
  }
  // "Aborted" after a Ctrl-C: the reading stopped.
  void show_message_line(const char* text) override { error_ = shown_text(text); }
  void show_summary(const char*) override {}
  bool poll_break() override { return textui::poll_break() != 0; }

 private:
  std::string& error_;
  const std::string& file_name_;
};

}  // namespace

void read_preview(const Environment& in_force, PreviewReading& reading) {
  reading = PreviewReading{};
  // As Convert reads: the plot transformations of the settings apply.
  Environment settings = in_force;
  settings.action = Action::convert;
  std::string error;
  PreviewHost host(error, reading.file_name);
  // The file list's own messages ("Can't read file ...") go the same way.
  FileListService files(host);
  files.register_extensions({environment_extension});
  auto engine = std::make_unique<Engine>(settings, host, files);
  engine->writer.picture = &reading.picture;
  engine->write_nothing = true;
  engine->prepare_action();
  // The table's shapes, as the conversion would define them.
  if (!engine->tables.load()) {
    reading.error = error;
    return;
  }

  bool read_ok = false;
  files.walk_file_list(
      [&](const char* in, const char* out, int, int) {
        reading.file_name = in;
        read_ok = engine->run_file(in, out);
        return 0;  // the first file only
      },
      settings.in_file_name, settings.out_file_name, 1);

  if (!read_ok) {
    reading.error =
        error.empty() ? std::string("Can't read file '") + settings.in_file_name + "'" : error;
    return;
  }
  engine->report.find_highest_d_code();
  reading.has_plot = !reading.picture.items().empty();
  // Without plot data the corners would be the empty box's made-up ones.
  if (engine->report.statistics.highest_d_code != 0)
    reading.corners_line = engine->report.corners_line();
}

DotView preview_dot_view(const PreviewReading& reading, const PreviewView& view) {
  DotView dots = fit_view(reading.picture.bounds(), preview_dot_width, preview_dot_height);
  dots.centre_x += view.pan_x;
  dots.centre_y += view.pan_y;
  dots.units_per_dot /= view.zoom;
  return dots;
}

bool preview_key(std::uint16_t key, const PreviewReading& reading, PreviewView& view) {
  const DotView dots = preview_dot_view(reading, view);
  // A pan moves the view by a quarter of its width or height.
  const double across = dots.units_per_dot * preview_dot_width / 4.0;
  const double down = dots.units_per_dot * preview_dot_height / 4.0;
  switch (key) {
    case textui::key_home: view = PreviewView{}; return true;
    case textui::key_left: view.pan_x -= across; return true;
    case textui::key_right: view.pan_x += across; return true;
    case textui::key_up: view.pan_y += down; return true;
    case textui::key_down: view.pan_y -= down; return true;
    default: break;
  }
  // The keypad's and the main keyboard's + and - alike.
  switch (textui::key_char(key)) {
    case '+':
      if (view.zoom < zoom_most) view.zoom *= 2.0;
      return true;
    case '-':
      if (view.zoom > zoom_least) view.zoom /= 2.0;
      return true;
    default: return false;
  }
}

void draw_preview(const PreviewReading& reading, const PreviewView& view) {
  textui::clear_screen();
  const std::string title =
      reading.error.empty() && !reading.file_name.empty() && !reading.corners_line.empty()
          ? reading.file_name + ": " + reading.corners_line
          : reading.file_name;
  if (!title.empty()) textui::write_title(0, title.substr(0, textui::screen_cols).c_str());
  textui::write_centred(preview_first_row + preview_rows, textui::role_key_line, preview_key_text);
  textui::set_cursor(textui::screen_rows, 0);
  if (!reading.error.empty()) {
    textui::write_centred(message_row, textui::role_normal,
                          reading.error.substr(0, textui::screen_cols).c_str());
    return;
  }
  if (!reading.has_plot) {
    textui::write_centred(message_row, textui::role_normal, "No plot data!");
    return;
  }
  const DotView dots = preview_dot_view(reading, view);
  DotGrid grid(preview_dot_width, preview_dot_height);
  grid.draw(reading.picture, dots);
  for (int row = 0; row < preview_rows; ++row) {
    for (int column = 0; column < textui::screen_cols; ++column) {
      const std::uint8_t bits = grid.braille_bits(row, column);
      if (bits == 0) continue;
      // Without Unicode: "#" where a cell has ink, "." for a lone dot.
      const std::uint8_t stand_in = std::popcount(bits) > 1 ? '#' : '.';
      textui::write_unicode(preview_first_row + row, column, textui::role_normal, 0x2800 + bits,
                            stand_in);
    }
  }
  double origin_column, origin_row;
  DotGrid::to_dots(dots, preview_dot_width, preview_dot_height, 0.0, 0.0, origin_column,
                   origin_row);
  const long column = std::lround(origin_column);
  const long row = std::lround(origin_row);
  if (column >= 0 && column < preview_dot_width && row >= 0 && row < preview_dot_height) {
    textui::write_text(preview_first_row + static_cast<int>(row / 4), static_cast<int>(column / 2),
                       textui::role_heading, "+");
  }
  const Picture& picture = reading.picture;
  char status[textui::screen_cols + 1];
  std::snprintf(status, sizeof status, "Zoom %gx, a dot is %.4g %s", view.zoom,
                dots.units_per_dot / picture.units_per_length(),
                picture.millimetres() ? "mm" : "inches");
  std::string line = status;
  if (picture.left_out() != 0) {
    line += "; the picture is full, " + std::to_string(picture.left_out()) + " items left out";
  }
  textui::write_text(textui::screen_rows - 1, 0, textui::role_normal,
                     line.substr(0, textui::screen_cols).c_str());
}

int preview_screen() {
  PreviewReading& reading = session.preview;
  read_preview(session.environment, reading);
  PreviewView view;
  for (;;) {
    draw_preview(reading, view);
    const std::uint16_t key = textui::get_key();
    if (key == textui::key_esc) {
      session.current_screen = main_menu_screen;
      return 1;
    }
    if (preview_key(key, reading, view)) continue;
    if (convert_key_handler() != 0) return 1;
  }
}

}  // namespace convert
