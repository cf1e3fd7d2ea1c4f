// ncursesw with wide characters and without its function-like macros
// (they would clash with names such as clear or timeout).
#pragma once

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#define NCURSES_NOMACROS
#include <curses.h>
