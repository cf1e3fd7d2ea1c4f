// The programs' titles and banners are kept scrambled in the program file:
// each byte, the end byte included, combined by exclusive or with a one-byte
// key of the text's own. The compiler scrambles them, so the readable form
// never reaches the program file; it is made afresh where it is shown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace posix {

template <std::size_t N>
class ScrambledText {
 public:
  consteval ScrambledText(const char (&text)[N], std::uint8_t key) : key_(key) {
    for (std::size_t i = 0; i < N; ++i) {
      bytes_[i] = static_cast<char>(static_cast<std::uint8_t>(text[i]) ^ key);
    }
  }

  // The readable text.
  std::string plain() const {
    std::string text(N - 1, '\0');
    for (std::size_t i = 0; i + 1 < N; ++i) {
      text[i] = static_cast<char>(static_cast<std::uint8_t>(bytes_[i]) ^ key_);
    }
    return text;
  }

  // The bytes as the program file holds them.
  const std::array<char, N>& bytes() const { return bytes_; }

 private:
  std::array<char, N> bytes_{};
  std::uint8_t key_;
};

// A text as a template argument, for the texts made from it at compile time.
template <std::size_t N>
struct FixedText {
  char text[N];
  consteval FixedText(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  consteval FixedText() : text{} {}
};

// Letter-spaced as the screens' titles are: one blank between letters,
// three between words.
template <std::size_t N>
consteval std::size_t letter_spaced_size(const FixedText<N>& plain) {
  std::size_t n = 1;  // the end byte
  for (std::size_t i = 0; i + 1 < N; ++i) {
    if (plain.text[i] == ' ') {
      n += 3;
    } else {
      n += (i == 0 || plain.text[i - 1] == ' ') ? 1 : 2;
    }
  }
  return n;
}

template <FixedText plain>
consteval auto letter_spaced() {
  FixedText<letter_spaced_size(plain)> out;
  std::size_t n = 0;
  for (std::size_t i = 0; plain.text[i] != '\0'; ++i) {
    const char c = plain.text[i];
    if (c == ' ') {
      for (int k = 0; k < 3; ++k) out.text[n++] = ' ';
    } else {
      if (i != 0 && plain.text[i - 1] != ' ') out.text[n++] = ' ';
      out.text[n++] = c;
    }
  }
  out.text[n] = '\0';
  return out;
}

}  // namespace posix
