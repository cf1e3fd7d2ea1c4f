// The title (row 1 of the main menu) and the banner (row 0 of the forms),
// kept scrambled in the program file (posix/scrambled_text.h).
#pragma once

#include <string>

namespace convert {

std::string title_text();
std::string banner_text();

}  // namespace convert
