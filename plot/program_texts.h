// plot's own texts: the main screen's title and banner, kept scrambled in
// the program file, and the F9 help.
#pragma once

#include <cstddef>
#include <string>

namespace plot {

// The title on row 1 and the banner on row 0 of the main screen, kept
// scrambled in the program file (posix/scrambled_text.h).
std::string title_text();
std::string banner_text();

// The help text shown by F9, in the help viewer's markup.
extern const char plot_help_text[];
extern const std::size_t plot_help_text_size;

}  // namespace plot
