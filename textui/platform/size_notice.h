// What a terminal smaller than the screen shows in its place.
#pragma once

typedef struct _win_st WINDOW;

namespace textui::platform {

// The terminal has fewer than 80 columns or 25 rows.
bool terminal_too_small();
// Says how large the terminal must be and how large it is.
void draw_size_notice(WINDOW* win);

}  // namespace textui::platform
