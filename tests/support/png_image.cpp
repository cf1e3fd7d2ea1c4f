/*
 * Decodes PNG files into 0xRRGGBB pixels, has gerbv draw such files, and compares two pictures
 * with a tolerance of about one pixel. read_png walks the chunks, joins the compressed ones, lets
 * Inflater unpack them in one go and then undoes the row filters, each row needing the finished
 * row above it. pixels_apart runs unmatched in both directions under nine small shifts and keeps
 * the best sum, while where_apart runs it unshifted to name places. Inflater reports bad data by
 * throwing, which read_png turns into false and an error text.
 */
#include "tests/support/png_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace test_support {
namespace {

// The deflate format (RFC 1951) behind a zlib header, decoded bit by bit
// with canonical Huffman tables, the way zlib's own "puff" does it.
class Inflater {
 public:
  // Both vectors are held by reference and must outlive the object. The output vector also serves
  // as the window that back-references copy from.
  Inflater(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) : in_(in), out_(out) {}

  // The low four bits of the first byte name the method, 8 being deflate, and the two header bytes
  // are then skipped. Each block starts with a last-block bit and two bits of type, so the flag
  // has to be read before the type.
  void run() {
    if (in_.size() < 2 || (in_[0] & 0x0f) != 8) throw std::runtime_error("not zlib data");
    position_ = 2;
    for (bool last = false; !last;) {
      last = bits(1) != 0;
      switch (bits(2)) {
        case 0: stored(); break;
        case 1: fixed(); break;
        case 2: dynamic(); break;
        default: throw std::runtime_error("bad deflate block");
      }
    }
  }

 private:
  static constexpr int max_bits = 15;
  // A canonical code needs no stored code words: count[n] is how many symbols have length n, and
  // symbol lists the symbols by length, then by value. The 320 places cover the 288 fixed literal
  // codes as well as 286 + 30 lengths.
  struct Huffman {
    short count[max_bits + 1] = {};
    short symbol[320] = {};
  };

  // Returns the next need bits, lowest bit first. Bytes are loaded only while bits are lacking, so
  // fewer than eight stay in buffer_ afterwards. From an empty buffer and the byte 0x4b, bits(1)
  // gives 1, then bits(2) gives 1, and five bits remain. A need of 0 reads nothing and gives 0,
  // which codes relies on for entries without extra bits.
  int bits(int need) {
    uint32_t value = buffer_;
    while (count_ < need) {
      if (position_ >= in_.size()) throw std::runtime_error("deflate data cut short");
      value |= static_cast<uint32_t>(in_[position_++]) << count_;
      count_ += 8;
    }
    buffer_ = value >> need;
    count_ -= need;
    return static_cast<int>(value & ((1u << need) - 1));
  }

  // Huffman codes arrive highest bit first, so the code grows by one bit a round. first is the
  // first code of the current length and index the place of its symbol. With the fixed table, 24
  // codes of length 7 move index to 24 and first to 48; the eight bits 00110000 are then 48 and
  // give symbol[24], literal 0.
  int decode(const Huffman& h) {
    int code = 0, first = 0, index = 0;
    for (int length = 1; length <= max_bits; ++length) {
      code |= bits(1);
      const int count = h.count[length];
      if (code - count < first) return h.symbol[index + (code - first)];
      index += count;
      first += count;
      first <<= 1;
      code <<= 1;
    }
    throw std::runtime_error("bad Huffman code");
  }

  // Counts the lengths, turns the counts into start offsets, then places the symbols in order.
  // Lengths {2, 1, 0, 2} give offsets 0 for length 1 and 1 for length 2, so symbol becomes {1, 0,
  // 3}. Length 0 means the symbol is unused. The counts are added to what h holds, so h must be
  // fresh.
  static void construct(Huffman& h, const short* lengths, int n) {
    for (int symbol = 0; symbol < n; ++symbol) ++h.count[lengths[symbol]];
    short offsets[max_bits + 2] = {};
    for (int length = 1; length < max_bits; ++length) {
      offsets[length + 1] = static_cast<short>(offsets[length] + h.count[length]);
    }
    for (int symbol = 0; symbol < n; ++symbol) {
      if (lengths[symbol] != 0) h.symbol[offsets[lengths[symbol]]++] = static_cast<short>(symbol);
    }
  }

  void stored() {
    // A stored block starts at a byte boundary. The bits left over all belong to the byte read
    // last, so dropping them is enough to get there.
    buffer_ = 0;
    count_ = 0;
    if (position_ + 4 > in_.size()) throw std::runtime_error("stored block cut short");
    const size_t length = in_[position_] | (in_[position_ + 1] << 8);
    // Steps over the two length bytes and the two bytes that repeat them inverted.
    position_ += 4;
    if (position_ + length > in_.size()) throw std::runtime_error("stored block cut short");
    out_.insert(out_.end(), in_.begin() + static_cast<long>(position_),
                in_.begin() + static_cast<long>(position_ + length));
    position_ += length;
  }

  // Symbols below 256 are literal bytes, 256 ends the block, and the rest start a copy: symbol 266
  // is entry 9, base 13 with one extra bit, so a length of 13 or 14. The extra bits of the length
  // come before the distance code, so the order of these reads matters.
  void codes(const Huffman& lengths, const Huffman& distances) {
    static const short length_base[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                          15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                          67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const short length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const short distance_base[30] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const short distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (;;) {
      int symbol = decode(lengths);
      if (symbol < 256) {
        out_.push_back(static_cast<uint8_t>(symbol));
        continue;
      }
      if (symbol == 256) return;
      symbol -= 257;
      // The fixed table also gives codes to 286 and 287, which stand for no length.
      if (symbol >= 29) throw std::runtime_error("bad length code");
      const int length = length_base[symbol] + bits(length_extra[symbol]);
      symbol = decode(distances);
      if (symbol >= 30) throw std::runtime_error("bad distance code");
      const size_t distance =
          static_cast<size_t>(distance_base[symbol] + bits(distance_extra[symbol]));
      if (distance > out_.size()) throw std::runtime_error("distance too far back");
      // Copies byte by byte because source and target may overlap: distance 1 with length 5
      // repeats the last byte five times. The size grows with each byte, so the source moves along
      // with it.
      for (int i = 0; i < length; ++i) out_.push_back(out_[out_.size() - distance]);
    }
  }

  void fixed() {
    // Built once and kept for later fixed blocks; construct must not run twice on the same tables,
    // as their counts would add up.
    if (!fixed_built_) {
      short lengths[288];
      for (int s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
      construct(fixed_lengths_, lengths, 288);
      short distances[30];
      std::fill(distances, distances + 30, 5);
      construct(fixed_distances_, distances, 30);
      fixed_built_ = true;
    }
    codes(fixed_lengths_, fixed_distances_);
  }

  // The block brings its own tables, themselves Huffman coded: first the lengths of a 19-symbol
  // code, then with it the lengths of the literal and distance codes.
  void dynamic() {
    static const short order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                    11, 4,  12, 3, 13, 2, 14, 1, 15};
    const int length_count = bits(5) + 257;
    const int distance_count = bits(5) + 1;
    const int code_count = bits(4) + 4;
    if (length_count > 286 || distance_count > 30) throw std::runtime_error("bad counts");
    short lengths[320] = {};
    // These lengths come in the sequence of order; those not sent stay 0, so their symbols are
    // unused.
    for (int i = 0; i < code_count; ++i) lengths[order[i]] = static_cast<short>(bits(3));
    Huffman code_lengths;
    construct(code_lengths, lengths, 19);
    std::fill(lengths, lengths + 320, 0);
    // Literal and distance lengths form one run, since a repeat may cross from the first into the
    // second. Symbol 16 repeats the previous length 3 to 6 times, 17 gives 3 to 10 zeros and 18
    // gives 11 to 138.
    for (int index = 0; index < length_count + distance_count;) {
      int symbol = decode(code_lengths);
      if (symbol < 16) {
        lengths[index++] = static_cast<short>(symbol);
        continue;
      }
      short repeated = 0;
      int times = 0;
      if (symbol == 16) {
        if (index == 0) throw std::runtime_error("repeat with no length");
        repeated = lengths[index - 1];
        times = 3 + bits(2);
      } else if (symbol == 17) {
        times = 3 + bits(3);
      } else {
        times = 11 + bits(7);
      }
      if (index + times > length_count + distance_count)
        throw std::runtime_error("too many lengths");
      while (times-- > 0) lengths[index++] = repeated;
    }
    Huffman literal_codes, distance_codes;
    construct(literal_codes, lengths, length_count);
    construct(distance_codes, lengths + length_count, distance_count);
    codes(literal_codes, distance_codes);
  }

  const std::vector<uint8_t>& in_;
  std::vector<uint8_t>& out_;
  size_t position_ = 0;
  // The count_ lowest bits of buffer_ are already taken from in_ but not yet used; position_ is
  // the byte after them.
  uint32_t buffer_ = 0;
  int count_ = 0;
  bool fixed_built_ = false;
  Huffman fixed_lengths_, fixed_distances_;
};

uint32_t big_endian(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Picks whichever of left, above and upper left is nearest to a + b - c. Ties go to a, then b, an
// order the format fixes. For 10, 20 and 15 the estimate is 15, so c is taken.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// A pixel of a feature at most one pixel wide there: a line thinner than a
// pixel shows or not depending on where the pixel grid falls.
bool thin(const PngImage& a, int x, int y) {
  const uint32_t p = a.at(x, y);
  // Beyond the picture counts as different, so a one-pixel line along the border is thin too.
  const auto other = [&](int nx, int ny) {
    return nx < 0 || ny < 0 || nx >= a.width || ny >= a.height || a.at(nx, ny) != p;
  };
  return (other(x - 1, y) && other(x + 1, y)) || (other(x, y - 1) && other(x, y + 1));
}

// Pixels of a (at x, y) that b, shifted by (dx, dy), shows nowhere within
// one pixel, thin features left aside.
long long unmatched(const PngImage& a, const PngImage& b, int dx, int dy,
                    std::string* where = nullptr) {
  long long count = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const uint32_t p = a.at(x, y);
      const int bx = x + dx, by = y + dy;
      // The pixel straight opposite is tried first; the search of its neighbours is needed only
      // where that one differs.
      if (bx >= 0 && by >= 0 && bx < b.width && by < b.height && b.at(bx, by) == p) continue;
      bool found = false;
      for (int j = -1; j <= 1 && !found; ++j) {
        for (int i = -1; i <= 1 && !found; ++i) {
          const int nx = bx + i, ny = by + j;
          found = nx >= 0 && ny >= 0 && nx < b.width && ny < b.height && b.at(nx, ny) == p;
        }
      }
      // The order of the conditions matters: thin pixels are not counted, and the count rises even
      // when where is null. Only the first five places are written, but counting goes on.
      if (!found && !thin(a, x, y) && ++count <= 5 && where != nullptr) {
        *where += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    }
  }
  return count;
}

}  // namespace

// out is filled as the reading goes on, so after false it may hold a size or some rows and must
// not be used.
bool read_png(const std::string& path, PngImage& out, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // A file that cannot be opened gives no bytes and ends here as well.
  if (data.size() < 8 || !std::equal(signature, signature + 8, data.begin())) {
    error = path + ": not a PNG file";
    return false;
  }
  int bytes_per_pixel = 0;
  std::vector<uint8_t> compressed;
  // Each chunk has 12 bytes besides its body: four of length, four of type and four of checksum. A
  // chunk that runs past the end stops the walk, and the checks below judge what was gathered.
  for (size_t at = 8; at + 12 <= data.size();) {
    const uint32_t length = big_endian(&data[at]);
    const std::string type(data.begin() + static_cast<long>(at + 4),
                           data.begin() + static_cast<long>(at + 8));
    if (at + 12 + length > data.size()) break;
    const uint8_t* body = &data[at + 8];
    if (type == "IHDR") {
      out.width = static_cast<int>(big_endian(body));
      out.height = static_cast<int>(big_endian(body + 4));
      const int depth = body[8], colour = body[9], interlace = body[12];
      if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0) {
        error = path + ": not an 8-bit RGB(A) PNG without interlace";
        return false;
      }
      bytes_per_pixel = colour == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      // The chunks are pieces of a single zlib stream that may be cut anywhere, so they are joined
      // before unpacking.
      compressed.insert(compressed.end(), body, body + length);
    }
    at += 12 + length;
  }
  // bytes_per_pixel is still 0 when no header chunk came. A size above the int range shows up as
  // negative, and the product is taken in long long so that it cannot overflow before the limit is
  // tested.
  if (bytes_per_pixel == 0 || out.width <= 0 || out.height <= 0 ||
      static_cast<long long>(out.width) * out.height > 400000000LL) {
    error = path + ": no picture";
    return false;
  }
  std::vector<uint8_t> raw;
  try {
    Inflater(compressed, raw).run();
  } catch (const std::exception& e) {
    error = path + ": " + e.what();
    return false;
  }
  const size_t stride = static_cast<size_t>(out.width) * bytes_per_pixel;
  // Each row is preceded by its filter byte: two RGB pixels make a stride of 6 and take 7 bytes.
  if (raw.size() < (stride + 1) * static_cast<size_t>(out.height)) {
    error = path + ": picture data cut short";
    return false;
  }
  // The row above the first one counts as all zeros.
  std::vector<uint8_t> previous(stride, 0), line(stride);
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  const int bpp = bytes_per_pixel;
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* row = &raw[y * (stride + 1)];
    const int filter = row[0];
    for (size_t i = 0; i < stride; ++i) {
      // a is the same channel of the pixel to the left, b the byte above and c the one above a;
      // left of the picture they are 0. line[i - bpp] is already decoded in this row.
      const int a = i >= static_cast<size_t>(bpp) ? line[i - bpp] : 0;
      const int b = previous[i];
      const int c = i >= static_cast<size_t>(bpp) ? previous[i - bpp] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = paeth(a, b, c); break;
        default: error = path + ": bad row filter"; return false;
      }
      // The sum wraps at 256, as the filters require: 200 + 100 gives 44.
      line[i] = static_cast<uint8_t>(row[1 + i] + predicted);
    }
    for (int x = 0; x < out.width; ++x) {
      // An alpha byte, if there is one, is left out.
      const uint8_t* p = &line[static_cast<size_t>(x) * bpp];
      out.pixels[static_cast<size_t>(y) * out.width + x] =
          static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    std::swap(previous, line);
  }
  return true;
}

bool gerbv_picture(const std::string& dir, const std::string& file, const std::string& options,
                   PngImage& out, std::string& error) {
  // The path is used by gerbv after the cd and by read_png from the test's own directory, so dir
  // has to be absolute.
  const std::string png = dir + "/.gerbv-picture.png";
  // options stands unquoted so that the shell splits "-r 270" into two words.
  const std::string command = "cd '" + dir + "' && gerbv -x png -D 400 " + options + " -o '" + png +
                              "' '" + file + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    error = "gerbv failed on " + file;
    return false;
  }
  const bool read = read_png(png, out, error);
  std::remove(png.c_str());
  return read;
}

long long pixels_apart(const PngImage& a, const PngImage& b) {
  if (std::abs(a.width - b.width) > 1 || std::abs(a.height - b.height) > 1) {
    return std::max(static_cast<long long>(a.width) * a.height,
                    static_cast<long long>(b.width) * b.height);
  }
  long long best = std::numeric_limits<long long>::max();
  // No shift comes first, so pictures that already match need just one round.
  for (const auto& [dx, dy] :
       {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}}) {
    // The way back needs the opposite shift: if (x, y) of a lies at (x + dx, y + dy) in b, then
    // b's pixel lies at minus that in a.
    const long long apart = unmatched(a, b, dx, dy) + unmatched(b, a, -dx, -dy);
    best = std::min(best, apart);
    if (best == 0) break;
  }
  return best;
}

}  // namespace test_support

namespace test_support {

// Looks at the unshifted pictures, so it can name pixels that the best shift in pixels_apart would
// match. Up to five places of a come before the slash and up to five of b after it.
std::string where_apart(const PngImage& a, const PngImage& b) {
  std::string where;
  unmatched(a, b, 0, 0, &where);
  where += " /";
  unmatched(b, a, 0, 0, &where);
  return where;
}

}  // namespace test_support
