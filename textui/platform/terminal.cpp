#include "textui/platform/terminal.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "textui/platform/bell_sound.h"
#include "textui/platform/terminal_display.h"
#include "textui/platform/terminal_keys.h"
#include "textui/utilities.h"

namespace textui::platform {

namespace {

// Ticks of 1/18.2 s on the monotonic clock, wrapping once a day as the
// PC's counter did; a change of the wall clock cannot stretch a delay.
class MonotonicTicks final : public TickSource {
public:
    std::uint32_t ticks() override {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
        return static_cast<std::uint32_t>(ms * 182 / 10000 % ticks_per_day);
    }
    void pause() override {
        timespec nap{0, 2'000'000};
        nanosleep(&nap, nullptr);
    }
};

// Terminals that report the mouse the xterm way.
bool terminal_has_mouse() {
    if (!isatty(STDIN_FILENO)) return false;
    const char* term = std::getenv("TERM");
    if (!term) return false;
    for (const char* kind : {"xterm", "screen", "tmux", "rxvt", "kitty", "alacritty", "foot", "wezterm",
                             "konsole", "gnome", "vte", "putty", "st-", "mlterm", "iterm"})
        if (std::strstr(term, kind)) return true;
    return false;
}

}  // namespace

void install_terminal_backends(Backends& b) {
    static TerminalDisplay display;
    static MonotonicTicks clock;
    static BellSound sound(&display);
    static TerminalKeys keys([] { return display.window(); }, [] { display.resized(); }, &b.mouse);
    keys.set_screen_hidden([] { return display.screen_hidden(); });
    b.display = &display;
    b.keys = &keys;
    b.ticks = &clock;
    b.sound = &sound;
    b.mouse = MouseDriver{};
    b.mouse.present = terminal_has_mouse();
}

}  // namespace textui::platform
