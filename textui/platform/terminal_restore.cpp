#include "textui/platform/terminal_restore.h"

#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "posix/write_all.h"
#include "textui/platform/held_diagnostics.h"

namespace textui::platform {

namespace {

struct EmergencyRestore {
    volatile std::sig_atomic_t active = 0;
    char sequence[512] = {};
    std::size_t length = 0;
    termios saved_termios{};
    bool have_termios = false;
};
EmergencyRestore emergency;

struct sigaction quit_before_screen;
bool quit_saved = false;

struct sigaction break_before;
bool break_saved = false;

const int fatal_signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

extern "C" void on_fatal_signal(int sig) {
    if (emergency.active) {
        emergency.active = 0;
        posix::write_all(STDOUT_FILENO, emergency.sequence, emergency.length);
        if (emergency.have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved_termios);
        tcflush(STDIN_FILENO, TCIFLUSH);
        release_diagnostics_from_signal();
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

void set_disposition(int signal_number, void (*disposition)(int), int flags, struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = disposition;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal_number, &action, previous);
}

}  // namespace

void note_terminal_modes() {
    emergency.have_termios = tcgetattr(STDIN_FILENO, &emergency.saved_termios) == 0;
}

void restore_terminal_modes() {
    if (emergency.have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved_termios);
    tcflush(STDIN_FILENO, TCIFLUSH);
}

void clear_restore_sequence() { emergency.length = 0; }

void append_restore_sequence(const char* text) {
    if (!text || text == reinterpret_cast<char*>(-1)) return;
    // Padding ("$<50>" in vt100's clear) is for the library's output
    // routine: written raw it would show as text.
    std::string bytes;
    for (const char* c = text; *c != '\0'; ++c) {
        const char* end = c[0] == '$' && c[1] == '<' ? std::strchr(c, '>') : nullptr;
        if (end) {
            c = end;
        } else {
            bytes.push_back(*c);
        }
    }
    if (emergency.length + bytes.size() >= sizeof emergency.sequence) return;
    std::memcpy(emergency.sequence + emergency.length, bytes.data(), bytes.size());
    emergency.length += bytes.size();
}

void install_fatal_signal_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : fatal_signals) {
        struct sigaction previous {};
        sigaction(sig, nullptr, &previous);
        // Leave signals the program's parent chose to ignore ignored.
        if (previous.sa_handler == SIG_IGN) continue;
        set_disposition(sig, on_fatal_signal, SA_RESETHAND, nullptr);
    }
}

void arm_terminal_restore() {
    if (!quit_saved) {
        set_disposition(SIGQUIT, SIG_IGN, 0, &quit_before_screen);
        quit_saved = true;
    }
    emergency.active = 1;
}

void disarm_terminal_restore() {
    emergency.active = 0;
    if (quit_saved) {
        sigaction(SIGQUIT, &quit_before_screen, nullptr);
        quit_saved = false;
    }
}

void install_break_signal(void (*on_break)(int)) {
    struct sigaction previous {};
    set_disposition(SIGINT, on_break, SA_RESTART, &previous);
    if (!break_saved) {
        break_before = previous;
        break_saved = true;
    }
}

void restore_break_signal() {
    if (break_saved) {
        sigaction(SIGINT, &break_before, nullptr);
        break_saved = false;
    }
}

SignalWhile::SignalWhile(int signal_number, void (*disposition)(int)) : signal_number_(signal_number) {
    set_disposition(signal_number_, disposition, 0, &saved_);
}

SignalWhile::~SignalWhile() { sigaction(signal_number_, &saved_, nullptr); }

}  // namespace textui::platform
