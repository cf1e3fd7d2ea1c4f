// PNG pictures as a Gerber viewer writes them (8-bit RGB or RGBA, not
// interlaced), read into memory, and compared allowing for edges that lie
// one pixel apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row from the top

  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// false with error when the file cannot be read or is not such a PNG.
bool read_png(const std::string& path, PngImage& out, std::string& error);

// gerbv's picture of file in dir at 400 dpi, with its options (turns,
// mirrors: "-r 270", "-m Y"); false with error when gerbv fails.
bool gerbv_picture(const std::string& dir, const std::string& file, const std::string& options,
                   PngImage& out, std::string& error);

// The pixels of a that no pixel of b within one pixel shows (and the other
// way round), with b shifted by up to one pixel as a whole where that fits
// best: 0 when the two pictures are alike up to one pixel. Pixels of
// features at most one pixel wide are not counted: whether a line thinner
// than a pixel shows depends on where the pixel grid falls. Pictures whose
// sizes differ by more than one pixel differ everywhere.
long long pixels_apart(const PngImage& a, const PngImage& b);

// The first few such pixels of a and of b, as " (x,y)" texts, for messages.
std::string where_apart(const PngImage& a, const PngImage& b);

}  // namespace test_support
