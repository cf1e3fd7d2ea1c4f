/*
 * Keeps the main screen's title and banner scrambled at compile time, each with its own key, and
 * makes them plain on request; the help text is stored plain.
 */
#include "plot/program_texts.h"

#include "posix/scrambled_text.h"

namespace plot {

namespace {

constexpr posix::ScrambledText title("P H O T O P L O T   T R A N S M I T T E R", 0x5C);
constexpr posix::ScrambledText banner("Photoplot tool set " PHOTOPLOT_VERSION
                                      " - plot sends plot files to a photoplotter",
                                      0xA7);

}  // namespace

std::string title_text() { return title.plain(); }
std::string banner_text() { return banner.plain(); }

// The third line's \x01 has a literal of its own, or the 'a' of "and" would join the hex escape.
const char plot_help_text[] =
    "\x01Serial communication is done with XON/XOFF protocol.\0"
    "\x01Make sure the plotter is set to do XON/XOFF. The PC transmits on pin 2\0"
    "\x01"
    "and receives on pin 3. These are the only pins used.\0"
    "\xff";
// The text has zero bytes inside it, so strlen would stop at the first; a reader needs this size.
const std::size_t plot_help_text_size = sizeof plot_help_text;

}  // namespace plot
