// Ctrl-Break, the device-error question, start and end of the program and
// handing the terminal to a command shell.
#pragma once

#include <atomic>

#include "posix/signals.h"

namespace textui {

// The program's one break flag, set by Ctrl-C (Ctrl-Break); read through
// poll_break.
inline std::atomic<int>& break_flag = posix::break_flag;
// Whether install_break_handlers ran (ui_state.break_handlers_installed).
bool break_handlers_installed();

// 1 when Ctrl-Break was pressed since the previous call, else 0.
int poll_break();

void start_services();
// Restores the terminal, then exits with code 0.
[[noreturn]] void end_program();
void install_break_handlers();
void restore_break_handler();

// Critical-error texts by code (0 "Write protected" ... 12 "General
// failure"; other codes "General failure").
const char* critical_error_text(unsigned code);
// device_error: bit 15 set for a character device (then device_name gives
// its 8-character name), else the drive number in the low byte.
// Asks the Retry question; true to retry, false to ignore.
bool critical_error_handler(unsigned device_error, unsigned error_code, const char* device_name);
// The code of a Linux error the user can act on (EROFS, ENXIO, ENOSPC,
// EIO, ...), or -1 for any other error.
int device_error_code(int errno_value);
// For an error the user can act on, asks "Error on device NAME (text).
// Retry?(Y/N): " with the file's name; true to retry. Other errors: false,
// no question.
bool ask_device_error(int errno_value, const char* path);

// Leave the full screen and give the terminal back in its normal mode (for
// a command shell); take it back and redraw.
void suspend_terminal();
void resume_terminal();

}  // namespace textui
