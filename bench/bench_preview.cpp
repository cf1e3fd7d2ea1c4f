// Benchmark of convert's F7 picture over a generated photoplot file (2 MB
// unless told otherwise): the file read once into the picture, best of
// three, then the braille screen drawn from it for the keys a user presses
// (zooming in and out, panning, fitting again), with the peak memory.
//
//   bench_preview MAKE_PHOTOPLOT [MEGABYTES]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/app/preview_screen.h"
#include "textui/keyboard.h"

namespace {

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_preview MAKE_PHOTOPLOT [MEGABYTES]\n");
    return 2;
  }
  const std::string megabytes = argc > 2 ? argv[2] : "2";
  char pattern[] = "/tmp/bench-preview-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  const std::string make =
      std::string(argv[1]) + " " + megabytes + " " + (dir / "in.pho").string() + " >/dev/null";
  if (std::system(make.c_str()) != 0 || chdir(dir.c_str()) != 0) return 1;

  convert::Environment environment;  // reads in.pho in the default input format
  static convert::PreviewReading reading;
  double best_read = 1e300;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    convert::read_preview(environment, reading);
    best_read = std::min(best_read, milliseconds_since(start));
  }
  if (!reading.error.empty()) {
    std::fprintf(stderr, "bench_preview: %s\n", reading.error.c_str());
    return 1;
  }

  const std::vector<std::uint16_t> keys = {
      textui::key_keypad_plus,  textui::key_keypad_plus,  textui::key_keypad_plus,
      textui::key_right,        textui::key_up,           textui::key_left,
      textui::key_down,         textui::key_keypad_minus, textui::key_keypad_minus,
      textui::key_keypad_minus, textui::key_keypad_minus, textui::key_home};
  convert::PreviewView view;
  double slowest = 0.0, total = 0.0;
  for (std::uint16_t key : keys) {
    convert::preview_key(key, reading, view);
    const auto start = std::chrono::steady_clock::now();
    convert::draw_preview(reading, view);
    const double spent = milliseconds_since(start);
    slowest = std::max(slowest, spent);
    total += spent;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "%s MB: read into the picture in %.0f ms (%zu items, %zu region points); a key "
      "redraws in %.1f ms on average, %.1f ms at most; peak memory %.1f MB\n",
      megabytes.c_str(), best_read, reading.picture.items().size(), reading.picture.points().size(),
      total / keys.size(), slowest, usage.ru_maxrss / 1024.0);
  std::filesystem::remove_all(dir);
  return 0;
}
