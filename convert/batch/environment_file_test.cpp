/*
 * Checks saving, loading and finding of environment files by running save_environment,
 * load_environment and find_environment_file on files in a test directory. The fixture puts a
 * nonexistent directory in PATH before a test body runs, so a search can only meet files that the
 * test wrote itself. Messages sent through session.host gather in posted_messages, a shared list
 * that has to be emptied between two actions whose messages are counted apart. Most tests save or
 * write text, load it into a fresh Environment and compare fields, since a reused one could hide a
 * value that was not read.
 */
#include "convert/batch/environment_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "convert/app/convert_session.h"
#include "tests/support/test_directory.h"

namespace convert {
namespace {

using test_support::posted_messages;

// The exact bytes of a saved default environment, CR LF line ends included. The header has no
// closing bracket, and the last 0 is the number of D Code pairs that follow. Tests use it both as
// expected output and as a valid input, so a change here moves both.
const char default_file[] =
    "[Convert Environment V2\r\n"
    "2 3 3 in.pho\r\n"
    "2 3 3 out.pho\r\n"
    "0.000000 0.000000 0\r\n"
    "1.000000 1.000000 0 0 0\r\n"
    "0 0 0 0.000000 10.000000\r\n"
    "0 0\r\n"
    "0\r\n";

class EnvironmentFile : public test_support::TestDirectory {
 protected:
  // The base class goes first here and last in TearDown, so PATH is changed and restored while the
  // test directory is in place.
  void SetUp() override {
    TestDirectory::SetUp();
    const char* path = std::getenv("PATH");
    // getenv gives null for an unset variable, and a std::string must not be built from null, so
    // that case is held as empty text.
    saved_path_ = path != nullptr ? path : "";
    // Without this, a file in one of the machine's own PATH directories could be found and loaded
    // by a test that expects none.
    setenv("PATH", "/nonexistent-photoplot-dir", 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    TestDirectory::TearDown();
  }

  // Loads the text as CONVERT.CNV into a fresh environment.
  bool load_text(const std::string& text, Environment& e) {
    // The text goes to CONVERT.CNV while the load asks for "CONVERT", so each call also passes
    // through the search that adds the extension. The path found is dropped; the result is that of
    // load_environment.
    write_file("CONVERT.CNV", text);
    // Lets the caller count the messages of this load alone, even when it loads several texts in a
    // loop.
    posted_messages.clear();
    std::string path;
    return load_environment(e, path, "CONVERT", session.host);
  }

  std::string saved_path_;
};

// Compares raw bytes rather than loaded fields, so a change of spacing, line ends or number format
// fails here even if the loader would accept it.
TEST_F(EnvironmentFile, DefaultsAreWrittenByteForByte) {
  const Environment e;
  ASSERT_TRUE(save_environment(e, "CONVERT.CNV", session.host));
  EXPECT_EQ(read_file("CONVERT.CNV"), default_file);
  ASSERT_EQ(posted_messages.size(), 1u);
  EXPECT_EQ(posted_messages[0], "Saved to 'CONVERT.CNV'");
  EXPECT_EQ(entries(), std::vector<std::string>{"CONVERT.CNV"}) << "no temporary left";
}

// The fields set here differ from their defaults, because one that was lost while saving or
// loading would come back as its default and otherwise go unnoticed.
TEST_F(EnvironmentFile, WrittenFileReadsBackEveryField) {
  Environment e;
  e.in_format.int_digits = 3;
  e.in_format.dec_digits = 5;
  e.in_format.zero_suppression = ZeroSuppression::trailing;
  e.in_format.coordinate_mode = CoordinateMode::incremental;
  e.in_format.units = Units::mm;
  e.in_block_end = 3;
  std::snprintf(e.in_file_name, sizeof e.in_file_name, "%s", "boards/*.gbr");
  e.out_format.int_digits = 4;
  e.out_format.dec_digits = 1;
  e.out_format.zero_suppression = ZeroSuppression::all;
  e.out_format.coordinate_mode = CoordinateMode::incremental;
  e.out_format.units = Units::mm;
  e.out_block_end = 2;
  std::snprintf(e.out_file_name, sizeof e.out_file_name, "%s", "result.pho");
  // 0xA5 is 165, inside the accepted range; 256 is already too large and loads as 0.
  e.output_options = 0xA5;
  e.arc_mode = ArcMode::full_circle;
  e.d03_modal = 1;
  e.x_offset = -1.25f;
  e.y_offset = 0.5f;
  e.rotation.degrees = 45.0;
  // Setting the degrees does not set the class, so it has to be derived before the save. For 45
  // degrees it is 4.
  classify_rotation(e);
  e.mirror = 1;
  e.scale_x = 1.5;
  e.scale_y = 0.25;
  e.chord_angle.degrees = 2.5;
  // Three kinds of entry: 11 renumbered to 20, 12 deleted by 0, and 999 as the highest D Code.
  e.d_code_map[11] = 20;
  e.d_code_map[12] = 0;
  e.d_code_map[999] = 4;
  ASSERT_TRUE(save_environment(e, "CONVERT.CNV", session.host));

  const std::string text = read_file("CONVERT.CNV");
  // Only entries that differ from their own number are written, in rising order, so the count is
  // 3. Starting the search at the count ties it to the pairs right after it.
  EXPECT_NE(text.find("\r\n3\r\n11 20\r\n12 0\r\n999 4\r\n"), std::string::npos) << text;

  Environment r;
  std::string path;
  ASSERT_TRUE(load_environment(r, path, "CONVERT", session.host));
  EXPECT_EQ(r.in_format.int_digits, 3);
  EXPECT_EQ(r.in_format.dec_digits, 5);
  EXPECT_EQ(r.in_format.zero_suppression, ZeroSuppression::trailing);
  EXPECT_EQ(r.in_format.coordinate_mode, CoordinateMode::incremental);
  EXPECT_EQ(r.in_format.units, Units::mm);
  EXPECT_EQ(r.in_block_end, 3);
  EXPECT_STREQ(r.in_file_name, "boards/*.gbr");
  EXPECT_EQ(r.out_format.int_digits, 4);
  EXPECT_EQ(r.out_format.dec_digits, 1);
  EXPECT_EQ(r.out_format.zero_suppression, ZeroSuppression::all);
  EXPECT_EQ(r.out_format.coordinate_mode, CoordinateMode::incremental);
  EXPECT_EQ(r.out_format.units, Units::mm);
  EXPECT_EQ(r.out_block_end, 2);
  EXPECT_STREQ(r.out_file_name, "result.pho");
  EXPECT_EQ(r.output_options, 0xA5);
  EXPECT_EQ(r.arc_mode, ArcMode::full_circle);
  EXPECT_EQ(r.d03_modal, 1);
  EXPECT_FLOAT_EQ(r.x_offset, -1.25f);
  EXPECT_FLOAT_EQ(r.y_offset, 0.5f);
  EXPECT_DOUBLE_EQ(r.rotation.degrees, 45.0);
  EXPECT_EQ(r.rotation_class, 4);
  // The file holds the angle but no sine, so this value shows that loading works it out again. The
  // same goes for the chord angle's radians below.
  EXPECT_DOUBLE_EQ(r.rotation.sine, std::sin(45.0 * DEG_TO_RAD));
  EXPECT_EQ(r.mirror, 1);
  EXPECT_DOUBLE_EQ(r.scale_x, 1.5);
  EXPECT_DOUBLE_EQ(r.scale_y, 0.25);
  EXPECT_DOUBLE_EQ(r.chord_angle.degrees, 2.5);
  EXPECT_DOUBLE_EQ(r.chord_angle.radians, 2.5 * DEG_TO_RAD);
  // Starts at 4, the lowest D Code the map can hold. Entries without a pair must come back as
  // their own number.
  for (int d = 4; d < d_code_count; ++d) ASSERT_EQ(r.d_code_map[d], e.d_code_map[d]) << d;
}

TEST_F(EnvironmentFile, ScaleTooSmallForSixDecimalsSurvivesTheRoundTrip) {
  Environment e;
  e.scale_x = 2.5e-7;  // "%f" alone writes 0.000000, which reads back as the default 1.0
  // Also rounds to 0.000000 with six decimals. A zero scale is refused on loading, so the writer
  // has to use more digits for such values.
  e.scale_y = 0.0000004;
  ASSERT_TRUE(save_environment(e, "CONVERT.CNV", session.host));
  // The offsets are true zeros, so they must not switch to the longer form that the two scales
  // need.
  EXPECT_NE(read_file("CONVERT.CNV").find("\r\n0.000000 0.000000 0\r\n"), std::string::npos)
      << "ordinary reals keep six decimals";
  Environment r;
  std::string path;
  ASSERT_TRUE(load_environment(r, path, "CONVERT", session.host));
  EXPECT_DOUBLE_EQ(r.scale_x, 2.5e-7);
  EXPECT_DOUBLE_EQ(r.scale_y, 0.0000004);
}

// Names are read as words ended by a blank. An empty one would let the next item take its place,
// and one with a space would leave its second half to be read as a number.
TEST_F(EnvironmentFile, EmptyOrSpacedNamesNeverShiftTheItems) {
  Environment e;
  e.in_file_name[0] = '\0';
  std::snprintf(e.out_file_name, sizeof e.out_file_name, "%s", "my out.pho");
  e.x_offset = 2.0f;
  ASSERT_TRUE(save_environment(e, "CONVERT.CNV", session.host));
  Environment r;
  std::string path;
  ASSERT_TRUE(load_environment(r, path, "CONVERT", session.host));
  // The default name comes back because the empty one is not kept as such.
  EXPECT_STREQ(r.in_file_name, "in.pho");
  EXPECT_STREQ(r.out_file_name, "my");
  // The offset is the first item after the output name, so it is right only if "out.pho" was not
  // taken for it.
  EXPECT_FLOAT_EQ(r.x_offset, 2.0f);
}

// The table's line comes last and only when a table is set, so a file
// without one is today's file byte for byte.
TEST_F(EnvironmentFile, ApertureTableIsKeptAfterThePairs) {
  Environment e;
  e.d_code_map[12] = 0;
  std::snprintf(e.aperture_table, sizeof e.aperture_table, "%s", "../gap/ekf.gap");
  ASSERT_TRUE(save_environment(e, "CONVERT.CNV", session.host));
  const std::string text = read_file("CONVERT.CNV");
  // Fixes the order of the whole tail: arc mode and D03 flag, the count 1, its pair, then the
  // table.
  EXPECT_TRUE(text.ends_with("\r\n0 0\r\n1\r\n12 0\r\nApertures ../gap/ekf.gap\r\n")) << text;

  Environment r;
  std::string path;
  ASSERT_TRUE(load_environment(r, path, "CONVERT", session.host));
  EXPECT_STREQ(r.aperture_table, "../gap/ekf.gap");
  EXPECT_EQ(r.d_code_map[12], 0);

  // Saves again with the table cleared, so the line must also vanish when an existing file is
  // written over.
  r.aperture_table[0] = '\0';
  ASSERT_TRUE(save_environment(r, "CONVERT.CNV", session.host));
  EXPECT_EQ(read_file("CONVERT.CNV").find("Apertures"), std::string::npos);
}

TEST_F(EnvironmentFile, ApertureTableWithoutItsNameStopsTheLoad) {
  Environment e;
  // The keyword promises a name, so its absence counts as a file that stops early: the load
  // returns false without a message. A file with no such line at all is complete, as the second
  // load shows.
  EXPECT_FALSE(load_text(std::string(default_file) + "Apertures\r\n", e));
  EXPECT_TRUE(posted_messages.empty());
  EXPECT_STREQ(e.aperture_table, "");
  Environment old;
  EXPECT_TRUE(load_text(default_file, old));
  EXPECT_STREQ(old.aperture_table, "");
}

TEST_F(EnvironmentFile, VersionOneFilesCarryTwoHundredMapValues) {
  // The same items with and without the header: a file without one is
  // read as version 1.
  for (const std::string header : {"[Convert Environment V1\n", ""}) {
    // The third number holds flags: bit 0 leading zeros, bit 1 absolute coordinates, bit 2 all
    // zeros. So 1 gives leading and incremental, 4 gives all and incremental.
    std::string text = header + "2 4 1 a.pho\n3 3 4 b.pho\n0.5 0.25 8\n";
    // Version 1 has no count and no pairs: the position of a value is its D Code, and all 200
    // stand between the output options and the scales.
    for (int d = 0; d < 200; ++d) {
      int value = d;
      if (d == 11) value = 0;     // deleted
      if (d == 12) value = 2;     // not a D Code: 10
      if (d == 13) value = 1200;  // out of range: 10
      if (d == 14) value = 150;
      text += std::to_string(value) + (d % 20 == 19 ? "\n" : " ");
    }
    // The stored rotation class is 0 although the angle is 90, and the test expects class 1, so
    // the class comes from the angle. The last line has the arc mode only, which leaves d03_modal
    // at 0.
    text += "2.0 3.0 0 1 1\n2 1 1 90.0 5.0\n1\n";
    Environment e;
    ASSERT_TRUE(load_text(text, e)) << header;
    ASSERT_EQ(posted_messages.size(), 1u);
    // rfind with position 0 tests for a prefix. The slash shows that the message gives the full
    // path, though the load was asked for a bare name.
    EXPECT_EQ(posted_messages[0].rfind("Environment loaded from '/", 0), 0u) << posted_messages[0];
    EXPECT_EQ(e.in_format.dec_digits, 4);
    EXPECT_EQ(e.in_format.coordinate_mode, CoordinateMode::incremental);
    EXPECT_EQ(e.in_format.zero_suppression, ZeroSuppression::leading);
    EXPECT_EQ(e.out_format.zero_suppression, ZeroSuppression::all);
    EXPECT_EQ(e.out_format.coordinate_mode, CoordinateMode::incremental);
    EXPECT_EQ(e.output_options, 8);
    EXPECT_EQ(e.d_code_map[10], 10);
    EXPECT_EQ(e.d_code_map[11], 0);
    EXPECT_EQ(e.d_code_map[12], 10);
    EXPECT_EQ(e.d_code_map[13], 10);
    EXPECT_EQ(e.d_code_map[14], 150);
    // D Code 200 lies just past the 200 values and keeps its own number.
    EXPECT_EQ(e.d_code_map[200], 200);
    EXPECT_DOUBLE_EQ(e.scale_x, 2.0);
    EXPECT_EQ(e.mirror, 1);
    EXPECT_EQ(e.out_block_end, 2);
    EXPECT_EQ(e.rotation_class, 1);
    EXPECT_DOUBLE_EQ(e.chord_angle.degrees, 5.0);
    EXPECT_EQ(e.arc_mode, ArcMode::full_circle);
    EXPECT_EQ(e.d03_modal, 0);
  }
}

// Version 2 lines 2 to 7 with one item replaced; each case checks the field
// that the bad value must leave sound.
TEST_F(EnvironmentFile, OutOfRangeValuesTakeTheirDefaults) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void(const Environment&)> check;
  };
  // Parameters are named after the lines of the environment file, the header being the first; tail
  // holds the arc line, the count and the pairs.
  auto body = [](const std::string& line2, const std::string& line3, const std::string& line4,
                 const std::string& line5, const std::string& line6, const std::string& tail) {
    return "[Convert Environment V2\n" + line2 + "\n" + line3 + "\n" + line4 + "\n" + line5 + "\n" +
           line6 + "\n" + tail;
  };
  const std::string l2 = "2 3 3 in.pho", l3 = "2 3 3 out.pho", l4 = "0 0 0", l5 = "1 1 0 0 0",
                    l6 = "0 0 0 0 10", tail = "0 0\n0\n";
  const Case cases[] = {
      {"digits 7", body("7 9 3 in.pho", l3, l4, l5, l6, tail),
       [](const Environment& e) {
         // 7 and 9 are both too large, so each digit count falls back on its own, to 2 and 3.
         EXPECT_EQ(e.in_format.int_digits, 2);
         EXPECT_EQ(e.in_format.dec_digits, 3);
       }},
      {"six decimals, not seven", body("4 6 3 in.pho", "3 7 3 out.pho", l4, l5, l6, tail),
       [](const Environment& e) {
         // Six decimals is the highest count kept. In the output format 7 becomes 3 while the 3
         // integer digits beside it stay, so one bad item does not reset its neighbour.
         EXPECT_EQ(e.in_format.int_digits, 4);
         EXPECT_EQ(e.in_format.dec_digits, 6);
         EXPECT_EQ(e.out_format.int_digits, 3);
         EXPECT_EQ(e.out_format.dec_digits, 3);
       }},
      {"six integer digits", body("6 3 3 in.pho", l3, l4, l5, l6, tail),
       [](const Environment& e) { EXPECT_EQ(e.in_format.int_digits, 2); }},
      {"16-bit wrap", body("65538 3 3 in.pho", l3, l4, l5, l6, tail),
       [](const Environment& e) { EXPECT_EQ(e.in_format.int_digits, 2); }},
      {"output flags 5", body(l2, "2 3 5 out.pho", l4, l5, l6, tail),
       [](const Environment& e) {
         // 5 is bits 2 and 0, and bit 1 is clear, hence incremental.
         EXPECT_EQ(e.out_format.zero_suppression, ZeroSuppression::all) << "bit 2 wins over bit 0";
         EXPECT_EQ(e.out_format.coordinate_mode, CoordinateMode::incremental);
       }},
      {"output flags 7", body(l2, "2 3 7 out.pho", l4, l5, l6, tail),
       [](const Environment& e) {
         // 7 is refused as a whole and gives the defaults. Taken bit by bit it would give
         // ZeroSuppression::all, as 5 does.
         EXPECT_EQ(e.out_format.zero_suppression, ZeroSuppression::leading);
         EXPECT_EQ(e.out_format.coordinate_mode, CoordinateMode::absolute);
       }},
      {"options 256", body(l2, l3, "0 0 256", l5, l6, tail),
       [](const Environment& e) { EXPECT_EQ(e.output_options, 0); }},
      {"scales 0 and -1", body(l2, l3, l4, "0 -1 0 0 0", l6, tail),
       [](const Environment& e) {
         EXPECT_DOUBLE_EQ(e.scale_x, 1.0);
         EXPECT_DOUBLE_EQ(e.scale_y, 1.0);
       }},
      {"block ends and units 4", body(l2, l3, l4, "1 1 0 2 4", "4 2 2 0 10", tail),
       [](const Environment& e) {
         // Mirror and both units are 2 and both block ends are 4, each one past what is accepted.
         EXPECT_EQ(e.mirror, 0);
         EXPECT_EQ(e.in_block_end, 0);
         EXPECT_EQ(e.out_block_end, 0);
         EXPECT_EQ(e.in_format.units, Units::inch);
         EXPECT_EQ(e.out_format.units, Units::inch);
       }},
      {"rotation 400 with class 4", body(l2, l3, l4, "1 1 4 0 0", "0 0 0 400 95", tail),
       [](const Environment& e) {
         EXPECT_DOUBLE_EQ(e.rotation.degrees, 0.0);
         EXPECT_EQ(e.rotation_class, 0) << "a class without its angle would zero the plot";
         EXPECT_DOUBLE_EQ(e.chord_angle.degrees, 10.0);
       }},
      {"rotation 360", body(l2, l3, l4, l5, "0 0 0 360 90", tail),
       [](const Environment& e) {
         // 360 comes back as 0. The chord angle of 90 is kept, while 95 in the case before became
         // 10.
         EXPECT_DOUBLE_EQ(e.rotation.degrees, 0.0);
         EXPECT_DOUBLE_EQ(e.chord_angle.degrees, 90.0);
       }},
      {"huge offset", body(l2, l3, "1e300 -4e38 0", l5, l6, tail),
       [](const Environment& e) {
         // Both numbers fit a double but exceed the largest float, about 3.4e38, so they must be
         // refused before they are narrowed.
         EXPECT_FLOAT_EQ(e.x_offset, 0.0f);
         EXPECT_FLOAT_EQ(e.y_offset, 0.0f);
       }},
      {"version 7",
       "[Convert Environment V7\n" + l2 + "\n" + l3 + "\n" + l4 + "\n" + l5 + "\n" + l6 +
           "\n0 1\n2\n12 0\n13 1200\n",
       [](const Environment& e) {
         // An unknown higher version is read with the layout of version 2, pairs included.
         EXPECT_EQ(e.d03_modal, 1);
         EXPECT_EQ(e.d_code_map[12], 0);
         EXPECT_EQ(e.d_code_map[13], 10);
       }},
      {"pair with bad D Code", body(l2, l3, l4, l5, l6, "0 0\n2\n3 20\n1000 0\n"),
       [](const Environment& e) {
         // The pairs apply in order: "3 20" becomes 10 to 20, then "1000 0" becomes 10 to 0, and
         // the later one stands.
         EXPECT_EQ(e.d_code_map[10], 0) << "a bad D Code stands for 10";
         EXPECT_EQ(e.d_code_map[3], 0);
       }},
      {"count 1001", body(l2, l3, l4, l5, l6, "0 0\n1001\n12 0\n"),
       [](const Environment& e) { EXPECT_EQ(e.d_code_map[12], 12); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Environment e;
    // A bad value is replaced, not a reason to fail, so each load must return true. That holds
    // even for the count of 1001, where the pair is passed over and D Code 12 stays 12.
    EXPECT_TRUE(load_text(c.text, e));
    c.check(e);
  }
}

TEST_F(EnvironmentFile, FileStoppingAfterLineThreeKeepsTheRestAtDefaults) {
  Environment e;
  // The load returns false and posts nothing, yet what was read before the end is kept. Callers
  // therefore get a usable mix of file values and defaults. Flags of 0 mean trailing zeros and
  // incremental coordinates.
  EXPECT_FALSE(load_text("[Convert Environment V2\r\n4 1 0 x.gbr\r\n3 2 0 y.gbr\r\n", e));
  EXPECT_TRUE(posted_messages.empty());
  EXPECT_EQ(e.in_format.int_digits, 4);
  EXPECT_EQ(e.in_format.dec_digits, 1);
  EXPECT_EQ(e.in_format.coordinate_mode, CoordinateMode::incremental);
  EXPECT_EQ(e.in_format.zero_suppression, ZeroSuppression::trailing);
  EXPECT_STREQ(e.in_file_name, "x.gbr");
  EXPECT_EQ(e.out_format.int_digits, 3);
  EXPECT_EQ(e.out_format.zero_suppression, ZeroSuppression::trailing);
  EXPECT_STREQ(e.out_file_name, "y.gbr");
  EXPECT_FLOAT_EQ(e.x_offset, 0.0f);
  EXPECT_EQ(e.output_options, 0);
  EXPECT_DOUBLE_EQ(e.scale_x, 1.0);
  EXPECT_DOUBLE_EQ(e.chord_angle.radians, 10.0 * DEG_TO_RAD) << "chord always derived";
}

TEST_F(EnvironmentFile, LongWordIsCutAndTheRestSkipped) {
  const std::string name(45, 'n');
  Environment e;
  // Of the 45 letters 30 are kept and 15 skipped. The result is false only because the text ends
  // after the output name.
  EXPECT_FALSE(load_text("[Convert Environment V2\n2 3 3 " + name + "\n4 2 3 out.pho\n", e));
  EXPECT_EQ(std::string(e.in_file_name), name.substr(0, 30));
  EXPECT_EQ(e.out_format.int_digits, 4) << "the word's remainder must not be read as the next item";
  EXPECT_EQ(e.out_format.dec_digits, 2);
  EXPECT_STREQ(e.out_file_name, "out.pho");
}

TEST_F(EnvironmentFile, GarbageNeverLeavesAFieldOutOfRange) {
  std::string binary;
  // 7919 is odd, so the low byte runs through all 256 values before it repeats; the text thus
  // holds NUL, control and high bytes.
  for (int i = 0; i < 3000; ++i) binary.push_back(static_cast<char>((i * 7919) & 0xFF));
  const std::string garbage[] = {
      "",
      binary,
      "[Convert Environment V",
      "[Convert Environment V2\n" + std::string(100000, '9') + " 3 3 a",
      "[Convert Environment V2\n2 3 3 a 2 3 3 b 1e 2e+ 0 - + . 1 1 4 1 3 3 1 1",
      "[Convert Environment V-5\n5 5 3 a 5 5 6 b 0 0 255 " + std::string(200, '7') + " 1 1",
      "[Convert Environment V2\n2 3 3 a 2 3 3 b 0 0 0 1 1 0 0 0 0 0 0 0 10 0 0 1000 " +
          std::string(3000, '4'),
  };
  for (const std::string& text : garbage) {
    Environment e;
    // The result is ignored on purpose: what matters is that the fields stay in range whether or
    // not the load gets to the end.
    load_text(text, e);
    EXPECT_LE(e.in_format.int_digits, 5);
    EXPECT_LE(e.out_format.dec_digits, dec_digits_max);
    EXPECT_LE(static_cast<int>(e.in_format.zero_suppression), 1);
    EXPECT_LE(static_cast<int>(e.out_format.zero_suppression), 2);
    EXPECT_LE(static_cast<int>(e.in_format.coordinate_mode), 1);
    EXPECT_LE(e.rotation_class, 4);
    EXPECT_GT(e.scale_x, 0.0);
    EXPECT_TRUE(rotation_in_range(e.rotation.degrees));
    EXPECT_LE(std::string(e.in_file_name).size(), 30u);
    for (int d = 4; d < d_code_count; ++d) {
      // An entry is either deleted (0) or a D Code from 4 to 999; ASSERT stops at the first bad
      // one instead of reporting hundreds.
      ASSERT_TRUE(e.d_code_map[d] == 0 || (e.d_code_map[d] >= 4 && e.d_code_map[d] <= 999));
    }
  }
}

TEST_F(EnvironmentFile, SearchFindsCurrentDirectoryThenPath) {
  std::filesystem::create_directories("first/second.d");
  write_file("first/second.d/JOB.CNV", default_file);
  write_file("first/CONVERT.CNV", default_file);
  const std::string here = std::filesystem::current_path().string();
  // PATH starts with an empty entry and a directory that does not exist, which the search must get
  // past. The next one ends in a slash, which must not be doubled in the path found.
  setenv("PATH", (":/nonexistent:" + here + "/first/second.d/:" + here + "/first").c_str(), 1);

  EXPECT_EQ(find_environment_file("job"), here + "/first/second.d/JOB.CNV")
      << "names are matched without regard to case";
  EXPECT_EQ(find_environment_file("JOB"), here + "/first/second.d/JOB.CNV");
  // An extension given by the caller is replaced by .CNV, not kept or added to.
  EXPECT_EQ(find_environment_file("JOB.env"), here + "/first/second.d/JOB.CNV");
  EXPECT_EQ(find_environment_file("CONVERT"), here + "/first/CONVERT.CNV");
  // The same name now exists here and in "first", which sets the current directory against PATH.
  write_file("CONVERT.CNV", default_file);
  EXPECT_EQ(find_environment_file("CONVERT"), here + "/CONVERT.CNV") << "current directory first";
  EXPECT_EQ(find_environment_file("first/second.d/JOB"), here + "/first/second.d/JOB.CNV")
      << "a dot of a directory is not the extension";
  EXPECT_EQ(find_environment_file("a*b?"), "a_b_.CNV") << "found nowhere: the name as built";
  // Two names that differ only in case both match. "M" sorts before "m" by byte value, so the
  // choice does not depend on the order in which the directory lists them.
  write_file("Mixed.cnv", default_file);
  write_file("mixed.cnv", default_file);
  EXPECT_EQ(find_environment_file("MIXED"), here + "/Mixed.cnv")
      << "the smallest of the names alike";
  const std::string absolute = "/nonexistent-directory-with-a-long-name/deeper/job";
  // A path found nowhere still gets its extension and comes back whole.
  EXPECT_EQ(find_environment_file(absolute.c_str()), absolute + ".CNV") << "never cut";

  Environment e;
  std::string path;
  EXPECT_TRUE(load_environment(e, path, "JOB", session.host));
  EXPECT_EQ(path, here + "/first/second.d/JOB.CNV");
  // Makes sure that the comparison above was made on a long path, where a cut would show.
  EXPECT_GT(path.size(), 34u);
}

TEST_F(EnvironmentFile, NoFileAnywhereKeepsDefaultsAndSaveCreatesItHere) {
  Environment e;
  std::string path;
  EXPECT_FALSE(load_environment(e, path, "CONVERT", session.host));
  EXPECT_TRUE(posted_messages.empty());
  // With nothing found, path is the bare name as built, so passing it on to the save creates the
  // file in the current directory.
  EXPECT_EQ(path, "CONVERT.CNV");
  EXPECT_EQ(e.d_code_map[12], 12);
  ASSERT_TRUE(save_environment(e, path, session.host));
  EXPECT_EQ(read_file("CONVERT.CNV"), default_file);
}

TEST_F(EnvironmentFile, FailedSaveKeepsTheOldFile) {
  // The directory does not exist, so nothing can be created in it. The one message starts with a
  // bell and names the file asked for, not a temporary.
  EXPECT_FALSE(save_environment(Environment{}, "missing/CONVERT.CNV", session.host));
  ASSERT_EQ(posted_messages.size(), 1u);
  EXPECT_EQ(posted_messages[0], "\aCan't write file 'missing/CONVERT.CNV'");

  // A file size limit makes the write fail half-way, as a full disk does.
  write_file("CONVERT.CNV", default_file);
  Environment e;
  // A default file is 134 bytes and would fit under the limit of 200. A hundred deleted codes add
  // pairs such as "100 0", 7 bytes each with the line end, so the write must cross it.
  for (int d = 100; d < 200; ++d) e.d_code_map[d] = 0;
  posted_messages.clear();
  bool saved_ok = true;
  {
    // The limit covers only the save; the checks come after the block so that they run without it.
    test_support::FileSizeLimit limit(200);
    ASSERT_TRUE(limit.active());
    saved_ok = save_environment(e, "CONVERT.CNV", session.host);
  }

  EXPECT_FALSE(saved_ok);
  ASSERT_EQ(posted_messages.size(), 1u);
  EXPECT_EQ(posted_messages[0], "\aCan't write file 'CONVERT.CNV'");
  // The old content has to survive whole, which rules out writing into the file in place.
  EXPECT_EQ(read_file("CONVERT.CNV"), default_file);
  EXPECT_EQ(entries(), std::vector<std::string>{"CONVERT.CNV"}) << "no temporary left";
}

}  // namespace
}  // namespace convert
