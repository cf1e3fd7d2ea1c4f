// Scrambled texts: the program file holds none of the readable bytes, and
// the readable text comes back whole; titles are letter-spaced first.
#include "posix/scrambled_text.h"

#include <gtest/gtest.h>

#include <string>

namespace posix {
namespace {

constexpr ScrambledText plain_title("P L O T", 0x5C);
constexpr ScrambledText spaced_title(letter_spaced<"Photo Plot">().text, 0xA7);
constexpr ScrambledText one_letter(letter_spaced<"X">().text, 0x01);

TEST(ScrambledText, ReadsBackAsWrittenAndHoldsNoReadableByte) {
  struct Case {
    std::string plain;
    std::string shown;
    std::string held;  // the bytes of the program file, the end byte included
  };
  const Case cases[] = {
      {"P L O T", plain_title.plain(),
       std::string(plain_title.bytes().begin(), plain_title.bytes().end())},
      {"P h o t o   P l o t", spaced_title.plain(),
       std::string(spaced_title.bytes().begin(), spaced_title.bytes().end())},
      {"X", one_letter.plain(), std::string(one_letter.bytes().begin(), one_letter.bytes().end())},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.shown, c.plain);
    ASSERT_EQ(c.held.size(), c.plain.size() + 1) << c.plain;
    for (std::size_t i = 0; i < c.held.size(); ++i) {
      const char readable = i < c.plain.size() ? c.plain[i] : '\0';
      EXPECT_NE(c.held[i], readable) << c.plain << " byte " << i;
    }
  }
}

}  // namespace
}  // namespace posix
