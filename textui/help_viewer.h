// The help viewer: the program's help text shown full-screen a page at a time.
//
// A help text is lines of bytes, each ended by 0x00. Bytes with a meaning:
//   0x01 first in a line   centre the line
//   0x02                   tab to the next column that is a multiple of 8
//   0x03 first in a line   page break; the rest of the line starts the next page
//   0x04 x                 raw attribute x for what follows, across lines and pages
//   0xFF first in a line   end of the text
// The viewer never reads past the end of the data: text that ends without its
// end mark ends there.
#pragma once

namespace textui {

// Shows the program's help text (ui_state.hooks.help_text, set at start-up)
// from its first page until Esc; the caller redraws its screen.
void show_help();

}  // namespace textui
