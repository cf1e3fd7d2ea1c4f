// The frame of the full-screen convert: the program's records, start-up,
// the screen loop, the global key handler and the key line.
#pragma once

namespace convert {

// A screen: a form, a list box or a plain loop; it ends when the global key
// handler answers non-zero.
using ScreenOperation = int (*)();

// Start-up up to the screen loop: every record to its start value, then
// the services, the excluded extensions, the environment file named
// (nullptr: "CONVERT"), the main menu as current screen and the screen.
void start_up(const char* name);

// Runs session.current_screen, clears the screen and starts again, for ever. Ends
// only through end_program (Esc) or an exception from below.
[[noreturn]] void screen_loop();

// Program entry for the full screen: start_up with the environment file
// name of the command line (null: none), then the loop.
[[noreturn]] void run_convert_program(const char* environment_name);

// Called after every field and list key: 1 ends the current screen.
int convert_key_handler();
// The key summary on row 24.
void convert_key_line();

inline constexpr const char* key_line_text =
    "Esc=Quit;F1=Do!;F3=Main;F5=Transcode;F6=Counts;F7=View;F9=Help;F10=Transform";

}  // namespace convert
