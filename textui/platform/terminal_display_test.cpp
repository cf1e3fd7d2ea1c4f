/*
 * Checks the character tables and the attribute mapping as plain functions, without starting
 * curses or needing a terminal. The terminal's abilities are passed in as a TerminalLook, so one
 * table of cases covers colour, monochrome and blink variants, and pair_colours turns the
 * resulting pair back into colours to compare.
 */
#include "textui/platform/terminal_display.h"

#include <gtest/gtest.h>

#include <utility>

#include "textui/platform/cp437.h"
#include "textui/platform/curses_include.h"

namespace textui::platform {
namespace {

TEST(Cp437, BoxLinesTrianglesAndRoundTrip) {
  struct Case {
    unsigned char code;
    char32_t unicode;
  };
  // Code 0x00 must give a space: draw_cell puts the character in a zero-terminated string, which a
  // zero would leave empty.
  const Case cases[] = {
      {0xC4, U'\u2500'}, {0xB3, U'\u2502'}, {0xDA, U'\u250C'}, {0xD9, U'\u2518'},
      {0xC3, U'\u251C'}, {0xCD, U'\u2550'}, {0x10, U'\u25BA'}, {0x11, U'\u25C4'},
      {0x84, U'\u00E4'}, {0xDB, U'\u2588'}, {0x00, U' '},      {'A', U'A'},
  };
  for (auto c : cases) EXPECT_EQ(cp437_to_unicode[c.code], c.unicode) << int(c.code);
  // Every upper-half character comes back as itself when typed.
  for (int i = 0x80; i < 256; ++i) EXPECT_EQ(unicode_to_cp437(cp437_to_unicode[i]), i) << i;
  // The euro sign has no place in code page 437.
  EXPECT_EQ(unicode_to_cp437(U'\u20AC'), -1);
  EXPECT_EQ(ascii_fallback(0xC4), '-');
  EXPECT_EQ(ascii_fallback(0x10), '>');
  // Without Unicode, box lines come from the terminal's line-drawing set;
  // the double lines take the single ones.
  for (auto [code, glyph] : {std::pair{0xC4, 'q'},
                             {0xCD, 'q'},
                             {0xBA, 'x'},
                             {0xC9, 'l'},
                             {0xD9, 'j'},
                             {0xC5, 'n'},
                             {0xDB, '0'},
                             {'A', '\0'},
                             {0x84, '\0'}})
    EXPECT_EQ(cp437_line_glyph(static_cast<unsigned char>(code)), glyph) << code;
}

TEST(CellStyle, AttributesOnEachKindOfTerminal) {
  struct Case {
    const char* name;
    std::uint8_t attr;
    bool mono_table;
    TerminalLook look;
    unsigned long attrs;
    int fg, bg;  // VGA colours of the pair; -1 no pair
  };
  // Traced for 0xF0 without blink: background 7 over foreground 0 gives reverse, and bit 7 falls
  // back to bold. The rows with mono_table set and 16 colours show that the table wins over the
  // terminal's abilities.
  const Case cases[] = {
      {"16 colours: bright white on red", 0x4F, false, {16, true}, A_NORMAL, 15, 4},
      {"8 colours: bright through bold", 0x4F, false, {8, true}, A_BOLD, 7, 4},
      {"blink where the terminal blinks", 0x8E, false, {16, true}, A_BLINK, 14, 0},
      {"blink as bright background", 0xB0, false, {16, false}, A_NORMAL, 0, 11},
      {"8 colours without blink", 0x8E, false, {8, false}, A_BOLD, 6, 0},
      {"monochrome highlight", 0x70, true, {16, true}, A_REVERSE, -1, -1},
      {"monochrome bright", 0x0F, true, {16, true}, A_BOLD, -1, -1},
      {"monochrome blink", 0x87, true, {0, true}, A_BLINK, -1, -1},
      {"monochrome blink without blink", 0xF0, true, {0, false}, A_REVERSE | A_BOLD, -1, -1},
      {"no colours at all", 0x30, false, {0, false}, A_REVERSE, -1, -1},
  };
  for (const auto& c : cases) {
    CellStyle style = cell_style(c.attr, c.mono_table, c.look);
    EXPECT_EQ(style.attrs, c.attrs) << c.name;
    // The monochrome path returns before a pair is chosen, so the pair must stay 0.
    if (c.fg < 0) {
      EXPECT_EQ(style.pair, 0) << c.name;
      continue;
    }
    int fg, bg;
    pair_colours(style.pair, c.look.colours, fg, bg);
    // With 8 colours the bright bit travels as A_BOLD, not in the pair: foreground 14 comes back
    // as 6.
    EXPECT_EQ(fg, c.look.colours >= 16 ? c.fg : c.fg & 7) << c.name;
    EXPECT_EQ(bg, c.bg) << c.name;
  }
}

}  // namespace
}  // namespace textui::platform
