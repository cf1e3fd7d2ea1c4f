#include "convert/engine/plain_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "convert/engine/block_reader.h"

namespace convert {
namespace {

// The character filter's kept characters with block_end as the input block
// end: "%" to "z" (letters in upper case) and the block end as "*".
std::vector<unsigned char> filter_with(unsigned char block_end) {
  std::vector<unsigned char> filter(256, 0);
  for (int b = 0; b < 256; ++b) {
    int c = b & 0x7f;
    if (c >= '%' && c <= 'z') {
      filter[b] = static_cast<unsigned char>(c >= 'a' ? c - ('a' - 'A') : c);
    } else if (c == block_end) {
      filter[b] = '*';
    }
  }
  return filter;
}

struct Outcome {
  bool plain = false;
  uint8_t present = 0;
  std::vector<int64_t> values;  // D, G, M, X, Y, I, J of the fields present
  long end = -1;                // offset of the block end
};

// Reads text as it would lie in the input buffer: a zero after it and room
// behind that.
Outcome read(const std::string& text, int total_digits = 6, bool trailing = false,
             unsigned char block_end = '*', bool general_only = false) {
  std::vector<unsigned char> buffer(text.begin(), text.end());
  buffer.resize(text.size() + 1 + block_text_size, 0);
  const std::vector<unsigned char> filter = filter_with(block_end);
  PlainFormat format;
  build_plain_format(filter.data(), total_digits, trailing, format);
  Outcome o;
  // As the reader takes them: the X, Y, D block first, then the X and Y
  // block, any other after.
  XydBlock xyd;
  if (!general_only && read_xyd_block(buffer.data(), format, xyd)) {
    o.plain = true;
    o.present = field_x | field_y | field_d;
    o.values = {xyd.d, xyd.x, xyd.y};
    o.end = xyd.end - buffer.data();
    return o;
  }
  const uint8_t xy_present = general_only ? 0 : read_xy_block(buffer.data(), format, xyd);
  if (xy_present != 0) {
    o.plain = true;
    o.present = xy_present;
    if (xy_present & field_x) o.values.push_back(xyd.x);
    if (xy_present & field_y) o.values.push_back(xyd.y);
    o.end = xyd.end - buffer.data();
    return o;
  }
  PlainBlock block;
  o.plain = read_plain_block(buffer.data(), format, block);
  if (!o.plain) return o;
  o.present = block.present;
  const uint8_t bits[] = {field_d, field_g, field_m, field_x, field_y, field_i, field_j};
  const PlainClass classes[] = {plain_d, plain_g, plain_m, plain_x, plain_y, plain_i, plain_j};
  for (int k = 0; k < 7; ++k) {
    if (block.present & bits[k]) o.values.push_back(block.values[classes[k]]);
  }
  o.end = block.end - buffer.data();
  return o;
}

TEST(PlainBlock, FieldsOfPlainBlocks) {
  struct Case {
    std::string text;
    uint8_t present;
    std::vector<int64_t> values;
    long end;
  };
  const Case cases[] = {
      {"X9033Y4960D02*", field_x | field_y | field_d, {2, 9033, 4960}, 13},
      {"G01X-25Y+7D1*X5*", field_g | field_x | field_y | field_d, {1, 1, -25, 7}, 12},
      {"G54D11*", field_g | field_d, {11, 54}, 6},
      {"D+999*", field_d, {999}, 5},
      {"M02*", field_m, {2}, 3},
      {"X*", field_x, {0}, 1},
      {"X-Y1*", field_x | field_y, {0, 1}, 4},
      {"N12345X1*", field_x, {1}, 8},
      {"N1N2G3*", field_g, {3}, 6},
      {"G03X123456Y-123456I-12345J0D01*",
       field_g | field_x | field_y | field_i | field_j | field_d,
       {1, 3, 123456, -123456, -12345, 0},
       30},
      // Longer than one look at 32 bytes.
      {"G03X123456Y123456I-123456J-123456D01N12345*",
       field_g | field_x | field_y | field_i | field_j | field_d,
       {1, 3, 123456, 123456, -123456, -123456},
       42},
      {"X00000001Y000000002*", field_x | field_y, {1, 2}, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Outcome o = read(c.text, 9);
    ASSERT_TRUE(o.plain);
    EXPECT_EQ(o.present, c.present);
    EXPECT_EQ(o.values, c.values);
    EXPECT_EQ(o.end, c.end);
  }
}

// The X, Y, D block is read in one step; the general reading must agree
// with it on every such block, and take over where it declines.
TEST(PlainBlock, XydStepAgreesWithTheGeneralReading) {
  struct Case {
    const char* text;
    int total;
    bool trailing;
  };
  const Case cases[] = {
      {"X9033Y4960D02*", 6, false},
      {"X0Y0D1*", 6, false},
      {"XYD*", 6, false},
      {"X12345678Y87654321D999*", 8, false},
      {"X15Y0015D3*", 5, true},
      {"X12345Y1D01*", 5, true},
      {"X2147483647Y1D1*", 10, false},  // beyond the step's eight digits
      {"X1Y2D1000*", 6, false},         // four digits of D
      {"X1234567Y1D1*", 6, false},      // more than the format's digits
      {"X-1Y2D1*", 6, false},
      {"X1Y+2D1*", 6, false},
      {"X1Y2D1Y3*", 6, false},
      {"X1D1Y2*", 6, false},
      {"Y1X2D1*", 6, false},
      {"X1Y2D1", 6, false},
      {"X1Y2G1*", 6, false},
      {"X3Y4D1*X5Y6D2*", 6, false},
      {"X3*", 10, true},
      {"X1Y2D1 *", 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Outcome both = read(c.text, c.total, c.trailing);
    const Outcome general = read(c.text, c.total, c.trailing, '*', true);
    EXPECT_EQ(both.plain, general.plain);
    EXPECT_EQ(both.present, general.present);
    EXPECT_EQ(both.values, general.values);
    EXPECT_EQ(both.end, general.end);
  }
  // The step does take the common block.
  std::string text = "X9033Y4960D02*";
  std::vector<unsigned char> buffer(text.begin(), text.end());
  buffer.resize(text.size() + 1 + block_text_size, 0);
  PlainFormat format;
  build_plain_format(filter_with('*').data(), 6, false, format);
  XydBlock xyd;
  ASSERT_TRUE(read_xyd_block(buffer.data(), format, xyd));
  EXPECT_EQ(xyd.x, 9033);
  EXPECT_EQ(xyd.y, 4960);
  EXPECT_EQ(xyd.d, 2);
  EXPECT_EQ(xyd.end - buffer.data(), 13);
}

// The block of a modal D Code (an X, a Y or both) is read in one step too:
// where the step takes a block it must agree with the general reading, and
// it must decline every other block, for the general reading to take it.
TEST(PlainBlock, XyStepAgreesWithTheGeneralReading) {
  struct Case {
    const char* text;
    int total;
    bool trailing;
    unsigned char block_end;
    bool taken;  // by the step
  };
  const Case cases[] = {
      {"X1234Y5678*", 6, false, '*', true},
      {"X1234*", 6, false, '*', true},
      {"Y5678*", 6, false, '*', true},
      {"X0Y0*", 6, false, '*', true},
      {"XY*", 6, false, '*', true},
      {"X*", 6, false, '*', true},
      {"Y*", 6, false, '*', true},
      {"X12345678Y87654321*", 8, false, '*', true},
      {"X15Y0015*", 5, true, '*', true},
      {"Y15*", 5, true, '*', true},
      {"X2*", 10, true, '*', true},
      {"X1234Y5678*X1*", 6, false, '*', true},   // the next block is not read
      {"X1234Y5678\nX1", 6, false, '\n', true},  // the output's own block end
      {"X1234\nY5678\n", 6, false, '\n', true},
      {"Y1\xaa", 6, false, '*', true},    // a "*" with the top bit
      {"X1Y2D1*", 6, false, '*', false},  // the X, Y, D step's
      {"X1D1*", 6, false, '*', false},
      {"Y1D01*", 6, false, '*', false},
      {"D1*", 6, false, '*', false},
      {"Y1X2*", 6, false, '*', false},  // out of order
      {"X1X2*", 6, false, '*', false},  // a field twice
      {"Y1Y2*", 6, false, '*', false},
      {"X1Y2Y3*", 6, false, '*', false},
      {"G1X1Y2*", 6, false, '*', false},
      {"X1Y2G1*", 6, false, '*', false},
      {"X1Y2I3*", 6, false, '*', false},
      {"X-1Y2*", 6, false, '*', false},  // a sign
      {"X1Y-2*", 6, false, '*', false},
      {"Y+2*", 6, false, '*', false},
      {"X1.5*", 6, false, '*', false},      // a decimal point
      {"X1 Y2*", 6, false, '*', false},     // a skipped byte
      {"X1Y2", 6, false, '*', false},       // no block end before the buffer's end
      {"X1Y2\r\n", 6, false, '\n', false},  // the carriage return is skipped
      {"X1234567*", 6, false, '*', false},  // more than the format's digits
      {"X1Y1234567*", 6, false, '*', false},
      {"X123456789*", 10, false, '*', false},   // beyond the step's eight digits
      {"X2147483648*", 10, false, '*', false},  // beyond 32 bits
      {"X3*", 10, true, '*', false},            // 3000000000
      {"Y1*", 0, false, '*', false},            // no digit in the format
      {"x1*", 6, false, '*', false},            // lower case
      {"1X1*", 6, false, '*', false},           // a digit first
      {"*", 6, false, '*', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<unsigned char> buffer(c.text, c.text + std::strlen(c.text));
    buffer.resize(buffer.size() + 1 + block_text_size, 0);
    PlainFormat format;
    build_plain_format(filter_with(c.block_end).data(), c.total, c.trailing, format);
    XydBlock xy{};
    const uint8_t present = read_xy_block(buffer.data(), format, xy);
    ASSERT_EQ(present != 0, c.taken);
    if (present == 0) continue;
    const Outcome general = read(c.text, c.total, c.trailing, c.block_end, true);
    ASSERT_TRUE(general.plain);
    EXPECT_EQ(present, general.present);
    std::vector<int64_t> values;
    if (present & field_x) values.push_back(xy.x);
    if (present & field_y) values.push_back(xy.y);
    EXPECT_EQ(values, general.values);
    EXPECT_EQ(xy.end - buffer.data(), general.end);
  }
}

TEST(PlainBlock, BlocksThatAreNotPlain) {
  const char* const cases[] = {
      "*",          // empty
      "N10*",       // only N
      "G04 text*",  // G04 drops its block
      "G4X1*",
      "X1X2*",      // a field twice
      "G75G03X1*",  // two G codes
      "D1000*",     // four digits
      "G100*",
      "N123456X1*",
      "X1234567*",  // more than the six digits
      "X1.5*",      // a decimal point
      "x1*",        // lower case
      "X1 Y2*",     // a skipped byte
      "X1\nY2*",
      "\xd8"
      "1*",     // X with the top bit
      "D-1*",   // "-" before a code
      "X+-1*",  // two signs
      "X1-*",   // a sign after digits
      "-X1*",
      "1X1*",   // a digit first
      "X1Q2*",  // a letter that starts no field
      "X1%FS*%*",
      "X1Y2",  // no block end before the buffer's end
      "X99999999999999999*",
      "X1Y2D1000*",     // four digits of D, in the X, Y, D shape
      "X1Y1234567D1*",  // more digits than the format has, in it too
  };
  for (const char* text : cases) {
    EXPECT_FALSE(read(text).plain) << text;
  }
}

TEST(PlainBlock, NumberFormats) {
  // clang-format off
  struct Case { const char* text; int total; bool trailing; bool plain; int64_t x; };
  // clang-format on
  const Case cases[] = {
      {"X15*", 5, true, true, 15000},
      {"X0015*", 5, true, true, 150},
      {"X15*", 5, false, true, 15},
      {"X-25*", 5, false, true, -25},
      {"X12345*", 5, true, true, 12345},
      {"X123456*", 5, true, false, 0},
      {"X*", 5, true, true, 0},
      {"X1*", 0, false, false, 0},
      {"X2147483647*", 10, false, true, 2147483647},
      {"X-2147483647*", 10, false, true, -2147483647},
      {"X2147483648*", 10, false, false, 0},  // beyond 32 bits: an error to report
      {"X3*", 10, true, false, 0},            // 3000000000
      {"X2*", 10, true, true, 2000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Outcome o = read(c.text, c.total, c.trailing);
    ASSERT_EQ(o.plain, c.plain);
    if (c.plain) {
      EXPECT_EQ(o.values, std::vector<int64_t>{c.x});
    }
  }
}

TEST(PlainBlock, OtherBlockEnds) {
  // A line feed that ends blocks ends a plain block too; a "*" always does.
  const Outcome lf = read("X1Y2\nX3", 6, false, '\n');
  ASSERT_TRUE(lf.plain);
  EXPECT_EQ(lf.end, 4);
  EXPECT_EQ(read("X1*", 6, false, '\n').end, 2);
  EXPECT_FALSE(read("X1\r\n", 6, false, '\n').plain) << "the carriage return is skipped";
  EXPECT_EQ(read("X1\xaa").end, 2) << "a \"*\" with the top bit";
}

}  // namespace
}  // namespace convert
