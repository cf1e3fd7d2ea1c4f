#pragma once

#include <cstddef>
#include <cstdint>

namespace plot {

// A text kept scrambled in the program's data: each byte, its end byte
// included, combined by exclusive or with the text's own key.
template <std::size_t N>
struct ScrambledText {
  char bytes[N];
  uint8_t key;
  bool plain = false;

  constexpr ScrambledText(const char (&text)[N], uint8_t text_key) : bytes{}, key(text_key) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<char>(text[i] ^ key);
  }
  void unscramble() {
    if (plain) return;
    for (char& c : bytes) c = static_cast<char>(c ^ key);
    plain = true;
  }
  const char* text() const { return bytes; }
};

// The title on row 1 and the banner on row 0 of the main screen.
const char* title_text();
const char* banner_text();
// Once, at start-up.
void unscramble_texts();

// The help text shown by F9, in the help viewer's markup.
extern const char plot_help_text[];
extern const std::size_t plot_help_text_size;

}  // namespace plot
