/*
 * Pages through a help text full-screen. The walker moves only forward and keeps a byte position
 * and the attribute in force; drawing a page and passing over it run the same code, so both leave
 * the same state. Going back therefore means rewinding and walking the earlier pages undrawn. The
 * key loop picks the wanted page and returns only on Esc.
 */
#include "textui/help_viewer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textui/application.h"
#include "textui/keyboard.h"
#include "textui/screen.h"
#include "textui/ui_state.h"
#include "textui/utilities.h"

namespace textui {

namespace {

constexpr int page_lines = 24;
constexpr int status_row = 24;
constexpr std::uint8_t help_normal_attr = 0x07;

constexpr std::uint8_t mark_centre = 0x01;
constexpr std::uint8_t mark_tab = 0x02;
constexpr std::uint8_t mark_page_break = 0x03;
constexpr std::uint8_t mark_attribute = 0x04;
constexpr std::uint8_t mark_end = 0xFF;

// Walks the help text line by line, drawing a page or only passing over it.
class HelpWalker {
 public:
  explicit HelpWalker(std::string_view text) : text_(text) {}

  void rewind() {
    pos_ = 0;
    attr_ = help_normal_attr;
  }

  // The end of the data counts as the end mark.
  bool at_end() const { return byte(pos_) == mark_end; }

  // One page: up to 24 lines, ended early by a page break or the end.
  void walk_page(bool draw) {
    int line = 0;
    while (line < page_lines && !at_end() && byte(pos_) != mark_page_break) {
      walk_line(line, draw);
      ++line;
    }
    // Only a page that stopped short takes the break byte. After 24 full lines it stays, and the
    // next page ends on it at once, empty.
    if (line < page_lines && byte(pos_) == mark_page_break) ++pos_;
  }

 private:
  std::uint8_t byte(std::size_t i) const {
    return i < text_.size() ? static_cast<std::uint8_t>(text_[i]) : mark_end;
  }

  bool in_line(std::size_t i) const { return i < text_.size() && text_[i] != '\0'; }

  // Bytes above 0x04 up to the end of the line, at most 80.
  int centred_column(std::size_t from) const {
    int n = 0;
    for (std::size_t i = from; in_line(i) && n < screen_cols; ++i) {
      if (byte(i) > mark_attribute) ++n;
    }
    // "ABCDEF" gives n = 6 and column (80 - 6) / 2 = 37.
    return (screen_cols - n) / 2;
  }

  void walk_line(int line, bool draw) {
    int col = 0;
    if (byte(pos_) == mark_centre) {
      ++pos_;
      col = centred_column(pos_);
    }
    while (in_line(pos_)) {
      std::uint8_t b = byte(pos_++);
      if (b == mark_tab) {
        col = 8 * (col / 8) + 8;
      } else if (b == mark_attribute) {
        // The byte after the mark is taken by position, so even 0x00 is an attribute here and not
        // the line's end. A monochrome screen must skip it too, or it would be drawn as text.
        if (pos_ < text_.size()) {
          if (colour_screen()) attr_ = byte(pos_);
          ++pos_;
        }
      } else {
        if (draw) fill_cells(line, col, attr_, 1, b);
        ++col;
      }
    }
    if (pos_ < text_.size()) ++pos_;  // the line's zero byte
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint8_t attr_ = help_normal_attr;
};

void write_status_text(int col, std::uint8_t attr, const char* text) {
  for (int i = 0; text[i] != '\0'; ++i)
    fill_cells(status_row, col + i, attr, 1, static_cast<std::uint8_t>(text[i]));
}

void draw_status_line(bool more_pages, bool first_page) {
  std::uint8_t attr = colour_screen() ? 0x1F : 0x70;
  fill_cells(status_row, 0, attr, screen_cols, ' ');
  write_status_text(37, attr, "H E L P");
  write_status_text(62, attr, "Esc");
  if (more_pages) write_status_text(66, attr, "PgDn");
  if (!first_page) write_status_text(71, attr, "PgUp Home");
}

}  // namespace

void show_help() {
  HelpWalker walker(ui_state.hooks.help_text);
  int wanted = 0;
  int next = 1;  // the page the walker's position shows next
  for (;;) {
    clear_screen_attr(help_normal_attr);
    // At the start 0 < 1 forces the first rewind. From page 2 (next = 3) PgUp wants 1: rewind,
    // pass over page 0, draw page 1. Paging forward finds next equal to wanted and goes straight
    // on.
    if (wanted < next) {
      walker.rewind();
      next = 0;
    }
    for (; next < wanted; ++next) walker.walk_page(false);
    next = wanted + 1;
    walker.walk_page(true);
    // Must follow the drawing: at_end() now tells whether another page follows.
    draw_status_line(!walker.at_end(), wanted == 0);
    set_cursor(25, 0);

    for (;;) {
      read_program_key();
      const std::uint16_t key_code = ui_state.keys.key_code;
      if (key_code == key_esc) return;
      if (key_code == 0) continue;  // a mouse event without a key
      if (key_code == key_home || key_code == key_pgup || key_code == key_keypad_minus) {
        if (wanted == 0) {
          beep();
          continue;
        }
        wanted = key_code == key_home ? 0 : wanted - 1;
        break;
      }
      // Whatever key is left pages forward, not just PgDn.
      if (walker.at_end()) {
        beep();
        continue;
      }
      ++wanted;
      break;
    }
  }
}

}  // namespace textui
