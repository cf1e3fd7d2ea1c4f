// Temporary: the terminal back-ends are being written.
#include "textui/platform/terminal.h"

#include <ctime>

namespace textui::platform {

namespace {
class NullDisplay final : public Display {
public:
    bool has_colours() override { return true; }
    void start() override {}
    void present() override {}
    void bell() override {}
    void suspend() override {}
    void resume() override {}
    void stop() override {}
};
class NullKeys final : public KeySource {
public:
    bool key_waiting() override { return false; }
    std::uint16_t take_key() override { return 0; }
    void wait_input(int) override {}
};
class Clock final : public TickSource {
public:
    std::uint32_t ticks() override {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<std::uint32_t>((t.tv_sec * 182LL + t.tv_nsec / 54945055LL) % 1573040);
    }
    void pause() override {}
};
class NoSound final : public Sound {
public:
    void tone(unsigned, unsigned) override {}
};
}  // namespace

void install_terminal_backends(Backends& b) {
    static NullDisplay display;
    static NullKeys keys;
    static Clock clock;
    static NoSound sound;

    b.display = &display;
    b.keys = &keys;
    b.ticks = &clock;
    b.sound = &sound;
}

}  // namespace textui::platform
