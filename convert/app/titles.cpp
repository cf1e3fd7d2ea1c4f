/*
 * Holds two letter-spaced texts as constants scrambled at compile time, and builds the plain
 * string anew each time a caller asks for it.
 */
#include "convert/app/titles.h"

#include "posix/scrambled_text.h"

namespace convert {
namespace {

constexpr posix::ScrambledText title(posix::letter_spaced<"Photoplot Format Converter">().text,
                                     0x5A);
constexpr posix::ScrambledText banner(
    posix::letter_spaced<"Photoplot Tool Set " PHOTOPLOT_VERSION " CONVERT">().text, 0xC3);

}  // namespace

std::string title_text() { return title.plain(); }
std::string banner_text() { return banner.plain(); }

}  // namespace convert
