/*
 * Ties the break signal, the mouse, the display and the device-error question together.
 * start_services sets up the break handler and the mouse, and end_program gives the signal and the
 * terminal back before it exits. A failed file operation goes through ask_device_error, which
 * turns errno into a critical-error code and hands it to critical_error_handler for the Retry
 * question.
 */
#include "textui/services.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "posix/file_names.h"
#include "textui/keyboard.h"
#include "textui/messages.h"
#include "textui/platform/backends.h"
#include "textui/screen.h"
#include "textui/ui_state.h"

namespace textui {

namespace {

constexpr char critical_texts[13][17] = {
    "Write protected", "General failure", "Not ready",       "General failure",  "General failure",
    "General failure", "General failure", "General failure", "Sector not found", "Out of paper",
    "Write fault",     "Read fault",      "General failure",
};

}  // namespace

int poll_break() {
  // Gives the display a chance to present, so a long loop that polls for a break need not refresh
  // the screen itself.
  platform::backends().display->present_if_due();
  return posix::take_break() ? 1 : 0;
}

bool break_handlers_installed() { return ui_state.break_handlers_installed; }

void install_break_handlers() {
  ui_state.break_handlers_installed = true;
  posix::install_break_signal();
}

// Leaves ui_state.break_handlers_installed set: the flag records that the installer ran, not that
// the handler is still in place.
void restore_break_handler() { posix::restore_break_signal(); }

void start_services() {
  install_break_handlers();
  init_mouse();
}

void end_program() {
  init_mouse();
  restore_break_handler();
  auto& b = platform::backends();
  b.display->stop();
  // The hook runs before the exit and may leave by an exception, as the tests' hook does;
  // std::exit is then not reached.
  if (b.end_program) b.end_program();
  std::exit(0);
}

const char* critical_error_text(unsigned code) {
  return code < 13 ? critical_texts[code] : "General failure";
}

bool critical_error_handler(unsigned device_error, unsigned error_code, const char* device_name) {
  const char* text = critical_error_text(error_code & 0xFF);
  bell();
  const char* question;
  if (device_error & 0x8000) {
    char name[9];
    // Pads with blanks to 8 characters and cuts longer names: "report.cvt" shows as "report.c". A
    // null name leaves eight blanks.
    std::memset(name, ' ', 8);
    name[8] = '\0';
    for (int i = 0; i < 8 && device_name && device_name[i]; ++i) name[i] = device_name[i];
    question = format_text("Error on device %s (%s). Retry", name, text);
  } else {
    // Drive 0 is A, so 1 gives 'B'.
    question = format_text("Error on drive %c: %s. Retry",
                           'A' + static_cast<int>(device_error & 0xFF), text);
  }
  return answered_yes_quiet(question);
}

int device_error_code(int errno_value) {
  switch (errno_value) {
    case EROFS: return 0;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case EBUSY: return 2;
    case ENOSPC:
    case EDQUOT: return 10;
    case EIO: return 12;
    default: return -1;
  }
}

bool ask_device_error(int errno_value, const char* path) {
  int code = device_error_code(errno_value);
  // Leaves before the bell and the question.
  if (code < 0) return false;
  struct stat info;
  // A printer without paper reports ENOSPC.
  if (code == 10 && path && stat(path, &info) == 0 && S_ISCHR(info.st_mode)) code = 9;
  // Bit 15 selects the device wording, so the file's name is shown instead of a drive letter.
  return critical_error_handler(0x8000, static_cast<unsigned>(code),
                                path ? posix::file_name_part(path) : "");
}

void suspend_terminal() { platform::backends().display->suspend(); }
void resume_terminal() { platform::backends().display->resume(); }

}  // namespace textui
