#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine_test_support.h"

namespace convert {
namespace {

using test_support::EngineFixture;

// The X value of the first block of text, read in the given format.
TEST(BlockReader, ReadCoordinateExamples) {
  struct Case {
    ZeroSuppression zeros;
    const char* text;
    int32_t x;
  };
  const Case cases[] = {
      {ZeroSuppression::leading, "X1500*", 1500}, {ZeroSuppression::leading, "X-25*", -25},
      {ZeroSuppression::trailing, "X15*", 15000}, {ZeroSuppression::trailing, "X0015*", 150},
      {ZeroSuppression::leading, "X1.5*", 1500},  {ZeroSuppression::trailing, "X1.5*", 1500},
      {ZeroSuppression::leading, "X-.5*", -500},  {ZeroSuppression::trailing, "X-.5*", -500},
      {ZeroSuppression::leading, "X+7*", 7},      {ZeroSuppression::trailing, "X-*", 0},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.in_format.zero_suppression = c.zeros;
    f.feed(c.text);
    ASSERT_TRUE(f.engine->reader.parse_block()) << c.text;
    EXPECT_EQ(f.engine->reader.fields.x_value, c.x) << c.text << " zeros " << int(c.zeros);
    EXPECT_EQ(f.engine->reader.fields.block_fields, field_x) << c.text;
  }
}

// What parse_block leaves after each block of text, in words.
std::vector<std::string> read_all_blocks(const std::string& text, ZeroSuppression zeros) {
  EngineFixture f;
  f.env.in_format.zero_suppression = zeros;
  f.host.default_answer = 0;  // errors ignored: the blocks after them are read too
  f.feed(text);
  std::vector<std::string> seen;
  while (f.engine->reader.parse_block()) {
    const BlockFields& b = f.engine->reader.fields;
    seen.push_back(std::to_string(b.block_fields) + " G" + std::to_string(b.g_number) + " D" +
                   std::to_string(b.d_number) + " M" + std::to_string(b.m_number) + " X" +
                   std::to_string(b.x_value) + " Y" + std::to_string(b.y_value) + " I" +
                   std::to_string(b.i_value) + " J" + std::to_string(b.j_value) + " [" +
                   f.engine->reader.block_text + "] at " +
                   std::to_string(f.engine->reader.char_count()) + " next " +
                   std::to_string(f.engine->reader.next_char));
  }
  seen.push_back(std::to_string(f.host.questions.size()) + " questions");
  return seen;
}

// Plain blocks are read at once; the same blocks with their first letter in
// lower case are read character by character. Both give the same fields,
// text and count, also across the ends of the input buffer.
TEST(BlockReader, PlainBlocksReadAsAnyOther) {
  // Longer than the first two reads, with line ends of every kind between
  // its blocks, so that the ends of the buffer fall anywhere in them.
  std::string long_file;
  const char* const line_ends[] = {"\n", "\r\n", "", "\n", "\r"};
  for (int i = 0; i < 12000; ++i) {
    long_file += "X" + std::to_string(i * 37 % 100000) + (i % 3 ? "Y-" : "Y") +
                 std::to_string(i % 977) + (i % 7 ? "D01*" : "D3*") + line_ends[i % 5];
    if (i % 11 == 0)
      long_file += "G03X1I-" + std::to_string(i) + "J0D01N" + std::to_string(i) + "*";
    if (i % 13 == 0) long_file += "G54D" + std::to_string(10 + i % 20) + "*\r\n";
  }
  const std::string texts[] = {
      "X1500Y200D01*X1600*Y*D02*M02*",
      "G01X+5Y-7D1*G04 note*X3*",
      "X1Y2*X1X2*Y3*",  // a repeated field between plain ones
      "X12345678*X1*",  // a surplus digit
      "X1Y2D01N12345678901234567890123456789012345678901234567890*X1*",  // longer than the text
      "G75G03X1Y1I1J1D01*X2*",
      "X1Y1D01",  // no block end at the end of the file
      long_file,
  };
  for (const std::string& text : texts) {
    std::string filtered = text;
    for (size_t k = 0; k < filtered.size(); ++k) {
      const bool starts_block = k == 0 || filtered[k - 1] == '*' || filtered[k - 1] == '\n';
      if (starts_block && filtered[k] >= 'A' && filtered[k] <= 'Z') filtered[k] += 'a' - 'A';
    }
    for (ZeroSuppression zeros : {ZeroSuppression::leading, ZeroSuppression::trailing}) {
      SCOPED_TRACE(text.substr(0, 40) + " zeros " + std::to_string(static_cast<int>(zeros)));
      const std::vector<std::string> plain = read_all_blocks(text, zeros);
      const std::vector<std::string> other = read_all_blocks(filtered, zeros);
      EXPECT_FALSE(plain.empty());
      ASSERT_EQ(plain.size(), other.size());
      for (size_t k = 0; k < plain.size(); ++k) ASSERT_EQ(plain[k], other[k]) << "block " << k;
    }
  }
}

// How blocks_read reads its blocks.
enum class Way { one_by_one, in_runs, settled };

// The blocks of text as parse_block reads them one by one; or (in_runs) as
// read_plain_run hands the plain ones on, declining every seventh so that
// parse_block reads it, and parse_block the rest; or (settled) as
// read_plain_blocks leaves each plain one, and parse_block the rest: the
// fields, D number and position of each, in words, and (with_text) the
// block's text and the characters around it.
std::vector<std::string> blocks_read(const std::string& text, Way way, bool with_text) {
  EngineFixture f;
  f.host.default_answer = 0;
  f.feed(text);
  BlockReader& reader = f.engine->reader;
  std::vector<std::string> seen;
  const auto say = [&](uint8_t present, int32_t x, int32_t y, int16_t d, uint32_t at) {
    seen.push_back(std::to_string(present) + " X" + std::to_string(x) + " Y" + std::to_string(y) +
                   " D" + std::to_string(d) + " at " + std::to_string(at));
  };
  const auto say_settled = [&]() {
    const BlockFields& b = reader.fields;
    say(b.block_fields, b.x_value, b.y_value, b.d_number, reader.read_position());
    if (with_text) {
      seen.back() += std::string(" [") + reader.block_text + "] next " +
                     std::to_string(reader.next_char) + " cur " + std::to_string(reader.cur_char);
    }
  };
  int offered = 0;
  for (;;) {
    if (way == Way::in_runs) {
      reader.read_plain_run([&](uint8_t present, int32_t x, int32_t y, int16_t d, uint32_t at) {
        if (++offered % 7 == 0) return false;
        say(present, x, y, d, at);
        return true;
      });
    } else if (way == Way::settled) {
      reader.read_plain_blocks(say_settled);
    }
    if (!reader.parse_block()) break;
    say_settled();
  }
  seen.push_back(std::to_string(f.host.questions.size()) + " questions");
  return seen;
}

// The plain blocks read straight from the buffer are the blocks parse_block
// reads, with the reader left as parse_block leaves it (after each block,
// where each is settled), across the ends of the buffer too.
TEST(BlockReader, PlainRunsReadAsParseBlockDoes) {
  std::string long_file;
  const char* const line_ends[] = {"\n", "\r\n", "", "\n", "\r"};
  for (int i = 0; i < 15000; ++i) {
    long_file += (i % 4 ? "X" : "Y") + std::to_string(i * 37 % 100000);
    if (i % 3) long_file += "Y" + std::to_string(i % 977);
    if (i % 5 == 0) long_file += i % 2 ? "D01" : "D3";
    long_file += std::string("*") + line_ends[i % 5];
    if (i % 11 == 0) long_file += "G01X1D01*";
    if (i % 13 == 0) long_file += "D" + std::to_string(10 + i % 20) + "*";
    if (i % 17 == 0) long_file += "x5y5*%LPD*%X-3Y-4*";
  }
  const std::string texts[] = {
      "X1500Y200D01*X1600*Y*D02*Y7D2*M02*",
      "X1Y2*X1X2*Y3*X12345678*X1*X99999999Y99999999D999*X2*",
      "X1Y1D01",  // no block end at the end of the file
      long_file,
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    // A run hands on no text.
    for (const Way way : {Way::in_runs, Way::settled}) {
      SCOPED_TRACE(static_cast<int>(way));
      const bool with_text = way == Way::settled;
      const std::vector<std::string> one_by_one = blocks_read(text, Way::one_by_one, with_text);
      const std::vector<std::string> other = blocks_read(text, way, with_text);
      ASSERT_EQ(one_by_one.size(), other.size());
      for (size_t k = 0; k < other.size(); ++k) ASSERT_EQ(one_by_one[k], other[k]) << "block " << k;
    }
  }
}

TEST(BlockReader, TenDigitCoordinates) {
  // x -1: beyond what a coordinate holds, a block of the input that cannot be read
  struct Case {
    ZeroSuppression zeros;
    const char* text;
    int64_t x;
  };
  const Case cases[] = {
      {ZeroSuppression::leading, "X2147483647*", 2147483647},
      {ZeroSuppression::leading, "X-2147483647*", -2147483647},
      {ZeroSuppression::leading, "X2147483648*", -1},
      {ZeroSuppression::leading, "X9999999999*", -1},
      {ZeroSuppression::trailing, "X3*", -1},  // 3000000000 after padding
      {ZeroSuppression::trailing, "X1*", 1000000000},
      {ZeroSuppression::leading, "X1.1.1.1.1.1.1.1.1.1.1*", -1},  // every "." restarts the budget
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.in_format.int_digits = 5;
    f.env.in_format.dec_digits = 5;
    f.env.in_format.zero_suppression = c.zeros;
    f.feed(c.text);
    if (c.x == -1) {
      try {
        f.engine->reader.parse_block();
        ADD_FAILURE() << c.text << " read without error";
      } catch (const ConversionError& e) {
        EXPECT_EQ(e.code(), ErrorCode::bad_block) << c.text;
      }
    } else {
      ASSERT_TRUE(f.engine->reader.parse_block()) << c.text;
      EXPECT_EQ(f.engine->reader.fields.x_value, c.x) << c.text;
    }
  }
}

TEST(BlockReader, SixDecimals) {
  // clang-format off
  struct Case { uint8_t int_digits; ZeroSuppression zeros; const char* text; int64_t x; };
  // clang-format on
  const Case cases[] = {
      {4, ZeroSuppression::leading, "X-12345678*", -12345678},
      {3, ZeroSuppression::leading, "X1.5*", 1500000},
      {4, ZeroSuppression::trailing, "X0012*", 12000000},
      {5, ZeroSuppression::leading, "X12345678901*", -1},  // 11 digits: beyond 32 bits
      {5, ZeroSuppression::trailing, "X3*", -1},           // 30000000000 after padding
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.in_format.int_digits = c.int_digits;
    f.env.in_format.dec_digits = 6;
    f.env.in_format.zero_suppression = c.zeros;
    f.feed(c.text);
    if (c.x == -1) {
      EXPECT_THROW(f.engine->reader.parse_block(), ConversionError) << c.text;
    } else {
      ASSERT_TRUE(f.engine->reader.parse_block()) << c.text;
      EXPECT_EQ(f.engine->reader.fields.x_value, c.x) << c.text;
    }
  }
}

// Each text is read as the same single block X100 Y200 G01 D01.
TEST(BlockReader, CharacterFilter) {
  struct Case {
    uint8_t block_end;
    std::string text;
  };
  const Case cases[] = {
      {0, "g01x100y200d01*"},
      {0, " G01\tX100 \r\nY200D01\r\n*"},
      {0, std::string("\xC7") + "01X100Y200D01*"},  // top bit dropped
      {0, std::string("G01X1\x00"
                      "00Y200D01*",
                      16)},
      {1, "G01X100Y200D01$"},
      {1, "G01X100Y200D01*"},
      {2, "G01X100\nY200D01\r"},
      {3, "G01X100\rY200D01\n"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.in_block_end = c.block_end;
    f.feed(c.text);
    Engine& e = *f.engine;
    ASSERT_TRUE(e.reader.parse_block()) << c.text;
    EXPECT_EQ(e.reader.fields.block_fields, field_g | field_x | field_y | field_d) << c.text;
    EXPECT_EQ(e.reader.fields.g_number, 1) << c.text;
    EXPECT_EQ(e.reader.fields.x_value, 100) << c.text;
    EXPECT_EQ(e.reader.fields.y_value, 200) << c.text;
    EXPECT_EQ(e.reader.fields.d_number, 1) << c.text;
    EXPECT_FALSE(e.reader.parse_block()) << c.text;
    EXPECT_TRUE(f.host.questions.empty()) << c.text;
  }
}

TEST(BlockReader, SkippedBlocks) {
  struct Case {
    const char* text;
    int blocks;
    int32_t last_x;
  };
  const Case cases[] = {
      {"**N123*X1*", 1, 1},
      {"X1*X2", 1, 2},  // the unended last block is dropped, its value stays stored
      {"X1*G04 any text X9*X2*", 2, 2},
      {"X1*%FSLAX23Y23*%X2*", 2, 2},  // a parameter block is a comment
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.feed(c.text);
    int blocks = 0;
    while (f.engine->reader.parse_block()) ++blocks;
    EXPECT_EQ(blocks, c.blocks) << c.text;
    EXPECT_EQ(f.engine->reader.fields.x_value, c.last_x) << c.text;
    EXPECT_TRUE(f.host.questions.empty()) << c.text;
  }
}

// A "%" that never closes takes the rest of the file, however long: it is an
// error at the "%", named by its start; ignored, the file ends there.
TEST(BlockReader, ParameterNeverClosed) {
  // clang-format off
  struct Case { std::string text; int blocks; std::string question; std::string written; };
  // clang-format on
  const Case cases[] = {
      {"X1*%never closed\r\n X5*X6*", 1, "Parameter block not closed: %never closed X5*X6* Ignore",
       ""},
      {"%", 0, "Parameter block not closed: % Ignore", ""},
      {"X1*%FSLAX23Y23*%%ADD10C,1*" + std::string(parameter_text_max + 10, '0'), 1,
       // its first 45 characters
       "Parameter block not closed: %ADD10C,1*" + std::string(35, '0') + " Ignore",
       "*%FSLAX23Y23*%"},
  };
  for (const Case& c : cases) {
    for (const int answer : {0, 1}) {
      EngineFixture f;
      f.env.output_options = option_comments;
      f.host.default_answer = answer;
      f.feed(c.text);
      int blocks = 0;
      try {
        while (f.engine->reader.parse_block()) ++blocks;
        EXPECT_EQ(answer, 0) << "given up, yet no error";
      } catch (const ConversionError& e) {
        EXPECT_EQ(answer, 1);
        EXPECT_EQ(e.code(), ErrorCode::parameter_not_closed);
        EXPECT_EQ(f.engine->reader.error_char_pos, c.text.rfind('%'));
      }
      EXPECT_EQ(blocks, c.blocks) << c.text.substr(0, 30);
      ASSERT_EQ(f.host.questions.size(), 1u) << c.text.substr(0, 30);
      EXPECT_EQ(f.host.questions[0], c.question);
      EXPECT_EQ(f.written(), c.written) << "nothing of it is copied";
    }
  }
}

TEST(BlockReader, G04DropsTheBlockButKeepsStoredValues) {
  EngineFixture f;
  f.feed("X5G04 dwell*");
  f.engine->reader.modal_g = 2;
  EXPECT_FALSE(f.engine->reader.parse_block());
  EXPECT_EQ(f.engine->reader.modal_g, 1);
  EXPECT_EQ(f.engine->reader.fields.x_value, 5);
}

TEST(BlockReader, CommentsCopiedOnlyWithOption) {
  for (bool keep : {false, true}) {
    EngineFixture f;
    if (keep) f.env.output_options = option_comments;
    f.env.out_block_end = 3;
    f.feed("%fslax23y23*%X2*");
    ASSERT_TRUE(f.engine->reader.parse_block());
    EXPECT_EQ(f.engine->reader.fields.x_value, 2);
    EXPECT_EQ(f.written(), keep ? "\n%FSLAX23Y23*%" : "") << keep;
  }
}

// Parameter blocks keep every printable byte ("$", blanks, case); line ends
// inside them are dropped. A "%" in G04 text starts none.
TEST(BlockReader, ParameterBlocksCopiedByteForByte) {
  struct Case {
    std::string text;
    const char* written;
  };
  const Case cases[] = {
      {"%AMROT*1,1,$1,0,0*%X2*", "*%AMROT*1,1,$1,0,0*%"},
      {"%IN \"My board\"*%X2*", "*%IN \"My board\"*%"},
      {"%LNtop\r\n_layer*%X2*", "*%LNtop_layer*%"},
      {"G04 #@! %TF.Part,Single*X2*", ""},
      {"%TF.Part,Single*%G04 100%*X2*", "*%TF.Part,Single*%"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.env.output_options = option_comments;
    f.feed(c.text);
    ASSERT_TRUE(f.engine->reader.parse_block()) << c.text;
    EXPECT_EQ(f.engine->reader.fields.x_value, 2) << c.text;
    EXPECT_EQ(f.written(), c.written) << c.text;
    EXPECT_TRUE(f.host.questions.empty()) << c.text;
  }
}

// A second G code in a block is refused unless one of the two only sets a
// mode; that one is kept apart.
TEST(BlockReader, TwoGCodes) {
  struct Case {
    const char* text;
    int g;
    int mode_g;
  };
  const Case cases[] = {
      {"G75G03X1*", 3, 75},
      {"G01G36*", 1, 36},
      {"G36G01*", 1, 36},
      {"G70G90*", 90, 70},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.feed(c.text);
    ASSERT_TRUE(f.engine->reader.parse_block()) << c.text;
    EXPECT_EQ(f.engine->reader.fields.g_number, c.g) << c.text;
    EXPECT_EQ(f.engine->reader.fields.mode_g, c.mode_g) << c.text;
    EXPECT_TRUE(f.host.questions.empty()) << c.text;
  }
  for (const char* text : {"G01G02X1*", "G75G74G03*"}) {
    EngineFixture f;
    f.host.default_answer = 0;
    f.feed(text);
    ASSERT_TRUE(f.engine->reader.parse_block()) << text;
    ASSERT_EQ(f.host.questions.size(), 1u) << text;
    EXPECT_EQ(f.host.questions[0].rfind("Doubly defined field: ", 0), 0u) << text;
  }
}

TEST(BlockReader, DoublyDefinedField) {
  // clang-format off
  struct Case { const char* text; const char* question; int32_t x; int16_t d; };
  // clang-format on
  const Case cases[] = {
      {"X100X200*", "Doubly defined field: X100X? Ignore", 100, 0},
      {"D10D11X1*", "Doubly defined field: D10D? Ignore", 1, 10},
      {"X+5X+6*", "Doubly defined field: X+5X? Ignore", 5, 0},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.host.answers = {0};
    f.feed(c.text);
    ASSERT_TRUE(f.engine->reader.parse_block()) << c.text;
    ASSERT_EQ(f.host.questions.size(), 1u) << c.text;
    EXPECT_EQ(f.host.questions[0], c.question);
    EXPECT_EQ(f.engine->reader.fields.x_value, c.x) << c.text;
    EXPECT_EQ(f.engine->reader.fields.d_number, c.d) << c.text;
    EXPECT_FALSE(f.engine->reader.parse_block()) << c.text;
  }
  EngineFixture f;
  f.host.answers = {1};
  f.feed("Y1Y2*");
  try {
    f.engine->reader.parse_block();
    ADD_FAILURE() << "refused question did not end the file";
  } catch (const ConversionError& e) {
    EXPECT_EQ(e.code(), ErrorCode::doubly_defined);
  }
}

TEST(BlockReader, BadBlock) {
  EngineFixture f;
  f.host.answers = {0};
  f.feed("G01Q5X1*X7*");
  Engine& e = *f.engine;
  ASSERT_TRUE(e.reader.parse_block());
  ASSERT_EQ(f.host.questions.size(), 1u);
  EXPECT_EQ(f.host.questions[0], "Bad block: G01Q?5X1* Ignore");
  EXPECT_EQ(e.reader.error_char_pos, 0u) << "cleared once ignored";
  EXPECT_EQ(e.reader.fields.x_value, 7);  // the bad block was dropped, the next one read
  EXPECT_EQ(e.reader.fields.block_fields, field_x);

  EngineFixture refused;
  refused.feed("G01Q5X1*");
  EXPECT_THROW(refused.engine->reader.parse_block(), ConversionError);
  EXPECT_EQ(refused.engine->reader.error_char_pos, 4u);  // the Q
}

TEST(BlockReader, SurplusDigitIsABadBlock) {
  EngineFixture f;
  f.host.answers = {0};
  f.feed("X123456*");
  EXPECT_FALSE(f.engine->reader.parse_block());
  ASSERT_EQ(f.host.questions.size(), 1u);
  EXPECT_EQ(f.host.questions[0], "Bad block: X123456?* Ignore");
  EXPECT_EQ(f.engine->reader.fields.x_value, 12345);
}

// A file that states its format, with leading zeros omitted, may write more
// integer digits than it declares: read in its own format, a number is what
// its digits say. The output still has to hold it.
TEST(BlockReader, DigitsAsWrittenInAFileOfItsOwnFormat) {
  struct Case {
    uint8_t from_file;
    ZeroSuppression out_zeros;
    std::string input;
    const char* output;  // what the output holds; nullptr when the file fails
    const char* message;
  };
  const std::string leading = "%FSLAX23Y23*%";
  const Case cases[] = {
      {1, ZeroSuppression::leading, leading + "X100000Y2000D01*", "X100000Y2000D1*", ""},
      {1, ZeroSuppression::leading, leading + "X-1000.5Y2.D01*", "X-1000500Y2000D1*", ""},
      {1, ZeroSuppression::leading, leading + "X" + std::string(30, '0') + "1Y1D01*", "X1Y1D1*",
       ""},
      // Beyond what a coordinate holds: the input's block cannot be read.
      {1, ZeroSuppression::leading, leading + "X99999999999D01*", nullptr, "Bad block"},
      // Trailing zeros omitted: the digits alone do not say the value.
      {1, ZeroSuppression::leading, "%FSTAX23Y23*%X100000D01*", nullptr, "Bad block"},
      // A format given by the user holds as it is.
      {0, ZeroSuppression::leading, leading + "X100000D01*", nullptr, "Bad block"},
      // An output whose numbers are read from the left cannot hold it.
      {1, ZeroSuppression::trailing, leading + "X100000D01*", nullptr, "Number too large"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    // Read back, an output of numbers longer than its format fails; here the
    // reading of the input is what counts.
    f.verify = false;
    f.env.in_format_from_file = c.from_file;
    f.env.out_format.zero_suppression = c.out_zeros;
    const std::string out = f.convert(c.input + "M02*");
    if (c.output != nullptr) {
      EXPECT_TRUE(f.result.files_ok) << c.input;
      EXPECT_NE(out.find(std::string("D10*") + c.output), std::string::npos)
          << c.input << " gives " << out;
    } else {
      EXPECT_FALSE(f.result.files_ok) << c.input;
      ASSERT_EQ(f.host.messages.size(), 1u) << c.input;
      EXPECT_NE(f.host.messages[0].find(c.message), std::string::npos) << f.host.messages[0];
    }
  }
}

// A coordinate beyond what the reader holds is a bad block of the input,
// asked as any other: under Inspect too, where there is no output, and
// ignored it is dropped while the rest of the file is read.
TEST(BlockReader, ACoordinateTheReaderCannotHoldIsABadBlock) {
  struct Case {
    Action action;
    uint8_t from_file;
    std::string input;
    const char* question;
  };
  const Case cases[] = {
      {Action::inspect, 1, "%FSLAX23Y23*%\nX123456789012D02*",
       "Bad block: %FSLAX23Y23*%X123456789012?D02* Ignore"},
      {Action::convert, 1, "%FSLAX23Y23*%\nX1D02*Y-99999999999D01*",
       "Bad block: Y-99999999999?D01* Ignore"},
      {Action::convert, 0, "X1D02*X1.1.1.1.1.1.1.1.1.1.1D01*",
       "Bad block: X1.1.1.1.1.1.1.1.1.1.1?D01* Ignore"},
  };
  for (const Case& c : cases) {
    for (const int answer : {1, 0}) {
      SCOPED_TRACE(c.input + (answer == 0 ? " ignored" : " refused"));
      EngineFixture f;
      f.verify = false;
      f.env.action = c.action;
      f.env.in_format_from_file = c.from_file;
      f.host.default_answer = answer;
      f.convert(c.input + "X7D03*M02*");
      ASSERT_EQ(f.host.questions.size(), 1u);
      EXPECT_EQ(f.host.questions[0], c.question);
      EXPECT_EQ(f.result.files_ok, answer == 0);
      for (const std::string& message : f.host.messages) {
        EXPECT_EQ(message.find("output"), std::string::npos) << message;
      }
      if (answer == 0) {
        EXPECT_EQ(f.engine->report.statistics.total_pads, 1) << "the flash after it is read";
      }
    }
  }
}

TEST(BlockReader, LongBlocksAreCutInTheText) {
  EngineFixture f;
  f.feed(std::string(100, 'N') + "Q*");
  EXPECT_THROW(f.engine->reader.parse_block(), ConversionError);
  ASSERT_EQ(f.host.questions.size(), 1u);
  EXPECT_EQ(f.host.questions[0], "Bad block: " + std::string(45, 'N') + "? Ignore");
}

// Garbage of every kind ends with the file: no hang, no crash.
TEST(BlockReader, GarbageEndsWithTheFile) {
  std::string noise;
  unsigned seed = 12345;
  for (int i = 0; i < 300000; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise += static_cast<char>(seed >> 16);
  }
  const std::string inputs[] = {
      noise,
      "X" + std::string(2000000, '1') + "*",
      std::string(2000000, 'N'),
      std::string(1000000, '.') + "*",
  };
  for (const std::string& text : inputs) {
    EngineFixture f;
    f.host.default_answer = 0;
    f.feed(text);
    int blocks = 0;
    try {
      while (f.engine->reader.parse_block()) ++blocks;
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.code(), ErrorCode::number_too_large);
    }
    EXPECT_LE(f.engine->reader.char_count(), text.size());
    EXPECT_LT(std::string(f.engine->reader.block_text).size(), 48u);
  }
}

}  // namespace
}  // namespace convert
