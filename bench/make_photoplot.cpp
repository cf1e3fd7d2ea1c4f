// Writes a large photoplot file in 2.3 (convert's default input format) or
// 2.4, leading zeros omitted, absolute, inch, "*" block ends, one block a
// line: rows of traces in every direction, moves, flashes, aperture changes
// and 360-degree arcs, repeated until the file reaches the size asked for.
//
//   make_photoplot SIZE OUTPUT [DECIMALS]   (SIZE in MB, or in kB with a "k":
//                                            20k; DECIMALS 3 or 4, default 3)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Small deterministic generator, so every run benchmarks the same bytes.
class Random {
 public:
  uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33);
  }
  int32_t between(int32_t low, int32_t high) {
    return low + static_cast<int32_t>(next() % static_cast<uint32_t>(high - low + 1));
  }

 private:
  uint64_t state_ = 0x5EEDu;
};

// Coordinates stay within 20 inches, so that a 45-degree turn and a scale of
// 1.5 still fit the five digits of the 2.3 output format. unit is one
// thousandth of an inch in the units of the file's format.
int32_t unit = 1;
int32_t board_size = 20000;

class Writer {
 public:
  explicit Writer(std::FILE* file) : file_(file) {}

  void text(const char* text) { count_ += std::fprintf(file_, "%s", text); }
  void block(const char* text) { count_ += std::fprintf(file_, "%s*\n", text); }
  void point(const char* prefix, int32_t x, int32_t y, int d) {
    count_ += std::fprintf(file_, "%sX%dY%dD%02d*\n", prefix, x, y, d);
  }
  void arc(int32_t x, int32_t y, int32_t i, int32_t j) {
    count_ += std::fprintf(file_, "G03X%dY%dI%dJ%dD01*\n", x, y, i, j);
  }
  long long count() const { return count_; }

 private:
  std::FILE* file_;
  long long count_ = 0;
};

int32_t clamp(int32_t v) { return v < 0 ? 0 : (v > board_size ? board_size : v); }

void write_group(Writer& w, Random& random) {
  char select[16];
  std::snprintf(select, sizeof select, "G54D%d", random.between(10, 40));
  w.block(select);

  int32_t x = random.between(0, board_size);
  int32_t y = random.between(0, board_size);
  w.point("", x, y, 2);
  for (int k = 0; k < 24; ++k) {
    const int32_t step = random.between(5 * unit, 400 * unit);
    switch (random.next() % 4) {
      case 0: x = clamp(x + step); break;                       // horizontal
      case 1: y = clamp(y - step); break;                       // vertical
      case 2: x = clamp(x + step), y = clamp(y + step); break;  // 45 degrees
      default: x = clamp(x - step), y = clamp(y + step / 3); break;
    }
    w.point(k == 0 ? "G01" : "", x, y, 1);
  }

  // A quarter turn counter-clockwise around a centre left of the start.
  const int32_t r = random.between(50 * unit, 500 * unit);
  if (x >= r && y + r <= board_size) {
    w.arc(x - r, y + r, -r, 0);
    x -= r;
    y += r;
    w.block("G01");
  }

  for (int k = 0; k < 6; ++k) {
    x = clamp(x + random.between(-800 * unit, 800 * unit));
    y = clamp(y + random.between(-800 * unit, 800 * unit));
    w.point("", x, y, 3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int decimals = argc == 4 ? std::atoi(argv[3]) : 3;
  if ((argc != 3 && argc != 4) || (decimals != 3 && decimals != 4)) {
    std::fprintf(stderr,
                 "usage: make_photoplot SIZE OUTPUT [DECIMALS]   (SIZE in MB, or 20k for kB;"
                 " DECIMALS 3 or 4)\n");
    return 2;
  }
  unit = decimals == 4 ? 10 : 1;
  board_size *= unit;
  char* unit = nullptr;
  const long long size = std::strtoll(argv[1], &unit, 10);
  const long long target = size * (*unit == 'k' ? 1000LL : 1000000LL);
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  Writer w(file);
  Random random;
  w.block("G04 generated board");
  w.text(decimals == 4 ? "%FSLAX24Y24*%\n" : "%FSLAX23Y23*%\n");
  w.block("G75");
  w.block("G90");
  while (w.count() < target) write_group(w, random);
  w.block("M02");
  if (std::fclose(file) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
