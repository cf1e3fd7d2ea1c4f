// The title (row 1 of the main menu) and the banner (row 0 of the forms).
// Both are kept scrambled in the program's data, each byte combined by
// exclusive or with a one-byte value of its own text, and unscrambled once.
#pragma once

namespace convert {

// Scrambled until unscramble_titles has run.
extern char* const title_text;
extern char* const banner_text;

// Turns both texts into their readable form; later calls do nothing.
void unscramble_titles();

}  // namespace convert
