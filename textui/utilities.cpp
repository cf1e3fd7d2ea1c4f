#include "textui/utilities.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "textui/platform/backends.h"
#include "textui/platform/directory_search.h"

namespace textui {

std::uint32_t tick_count() { return platform::backends().ticks->ticks(); }

void delay_ms(std::uint16_t ms) {
    auto& clock = *platform::backends().ticks;
    std::uint32_t start = tick_count();
    // Nearest whole tick, a half rounding up.
    std::int64_t target = start + (static_cast<std::int64_t>(ms) * 182 + 5000) / 10000;
    std::uint32_t previous = start;
    for (;;) {
        std::uint32_t now = tick_count();
        if (now < previous) target -= ticks_per_day;  // passed midnight
        if (now >= target) return;
        previous = now;
        clock.pause();
    }
}

void tone(unsigned frequency, unsigned ms) { platform::backends().sound->tone(frequency, ms); }

void beep() {
    tone(440, 55);
    tone(880, 165);
}

void low_beep() {
    tone(440, 55);
    tone(349, 110);
}

int has_wildcard(const char* text) {
    return text && std::strpbrk(text, "*?") ? 1 : 0;
}

const char* file_name_part(const char* path) {
    const char* part = path;
    for (const char* p = path; p && *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') part = p + 1;
    return part;
}

char* file_name_part(char* path) {
    return const_cast<char*>(file_name_part(static_cast<const char*>(path)));
}

const char* find_extension(const char* name) {
    const char* dot = std::strchr(name, '.');
    return dot ? dot : name + std::strlen(name);
}

char* find_extension(char* name) {
    return const_cast<char*>(find_extension(static_cast<const char*>(name)));
}

int to_upper(int ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }

int expand_wildcard(char* path, int size) {
    if (!path || size <= 0) return 0;
    std::size_t length = strnlen(path, static_cast<std::size_t>(size));
    if (length == static_cast<std::size_t>(size)) return 0;  // no terminator within the buffer
    auto& search = platform::directory_search();
    std::string name;
    if (has_wildcard(path)) {
        std::string whole(path, length);
        std::size_t dir_len = static_cast<std::size_t>(file_name_part(path) - path);
        bool with_dirs = length > 0 && path[length - 1] == '.';
        if (!search.start(whole.substr(0, dir_len), whole.substr(dir_len), with_dirs)) return 0;
    }
    if (!search.next(name)) return 0;
    std::size_t dir_len = static_cast<std::size_t>(file_name_part(path) - path);
    long room = static_cast<long>(size) - 1 - static_cast<long>(dir_len);
    if (room <= 0) return 0;
    std::size_t n = name.size() < static_cast<std::size_t>(room) ? name.size() : static_cast<std::size_t>(room);
    std::memcpy(path + dir_len, name.data(), n);
    path[dir_len + n] = '\0';
    return 1;
}

}  // namespace textui
