// Code page 437, the character set of the cell buffer, and its Unicode
// counterparts for the terminal.
#pragma once

namespace textui::platform {

extern const char32_t cp437_to_unicode[256];
// The CP437 code of a Unicode character typed at the terminal; -1 if none
// (control characters are keys, not glyphs, and give -1).
int unicode_to_cp437(char32_t ch);
// The character that selects the same glyph in a terminal's line-drawing
// set (the VT100 alternate characters: 'q' a horizontal line, 'l' the upper
// left corner, ...); 0 when the set has none for it.
char cp437_line_glyph(unsigned char ch);
// Plain ASCII stand-in for terminals without Unicode or line drawing.
char ascii_fallback(unsigned char ch);

}  // namespace textui::platform
