#include "convert/app/titles.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace convert {
namespace {

// A text given as a template argument, so that its scrambled form is made
// by the compiler and the readable form never reaches the program file.
template <std::size_t N>
struct PlainText {
  char text[N];
  consteval PlainText(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};

// Letter-spaced as the screens' titles are: one blank between letters,
// three between words.
template <std::size_t N>
consteval std::size_t spaced_length(const PlainText<N>& plain) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    if (plain.text[i] == ' ') {
      n += 3;
    } else {
      n += (i == 0 || plain.text[i - 1] == ' ') ? 1 : 2;
    }
  }
  return n;
}

template <PlainText plain, std::uint8_t key>
consteval auto scrambled_spaced() {
  std::array<char, spaced_length(plain) + 1> out{};
  std::size_t n = 0;
  auto put = [&](char c) { out[n++] = static_cast<char>(static_cast<std::uint8_t>(c) ^ key); };
  for (std::size_t i = 0; plain.text[i] != '\0'; ++i) {
    const char c = plain.text[i];
    if (c == ' ') {
      for (int k = 0; k < 3; ++k) put(' ');
    } else {
      if (i != 0 && plain.text[i - 1] != ' ') put(' ');
      put(c);
    }
  }
  out[n] = static_cast<char>(key);  // the terminator, scrambled as well
  return out;
}

constexpr std::uint8_t title_key = 0x5A;
constexpr std::uint8_t banner_key = 0xC3;

constexpr auto title_bytes = scrambled_spaced<"Photoplot Format Converter", title_key>();
constexpr auto banner_bytes =
    scrambled_spaced<"Photoplot Tool Set " PHOTOPLOT_VERSION " CONVERT", banner_key>();

// Initialised data: the scrambled bytes as the compiler made them.
auto title_storage = title_bytes;
auto banner_storage = banner_bytes;
bool unscrambled = false;

void unscramble(char* text, std::size_t size, std::uint8_t key) {
  for (std::size_t i = 0; i < size; ++i) {
    text[i] = static_cast<char>(static_cast<std::uint8_t>(text[i]) ^ key);
  }
}

}  // namespace

char* const title_text = title_storage.data();
char* const banner_text = banner_storage.data();

void unscramble_titles() {
  if (unscrambled) return;
  unscramble(title_storage.data(), title_storage.size(), title_key);
  unscramble(banner_storage.data(), banner_storage.size(), banner_key);
  unscrambled = true;
}

}  // namespace convert
