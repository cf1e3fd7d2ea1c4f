/*
 * Feeds the reader good and bad tables and compares the apertures, faults and messages that come
 * out. GAP tables are parsed a second time in the test, so that the reader is held against the
 * lines themselves; our own format is compared with definitions written out here, and sent through
 * format_aperture_table and back. The bad tables are rows of one array, each with the line, reason
 * and quoted text of its fault.
 */
#include "convert/engine/aperture_table_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/samples.h"

namespace convert {
namespace {

using namespace std::string_literals;

// A file that can't be opened gives an empty string, so the test fails only later, on the table
// read from it.
std::string read_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

ApertureDefinition definition(int code, ApertureShape shape, std::vector<double> modifiers) {
  ApertureDefinition d;
  d.d_code = code;
  d.shape = shape;
  d.modifiers = std::move(modifiers);
  return d;
}

// Every ROUND and SQUARE line of the real table, checked against the line
// itself: the size in mil, a square as a rectangle of that size both ways.
void check_every_line_of_cam350_table(const std::string& text, size_t lines_expected) {
  ApertureTable table;
  TableFault fault;
  ASSERT_TRUE(read_aperture_table(text, table, fault)) << fault.line << ": " << fault.reason;
  EXPECT_EQ(table.units, Units::inch);

  std::istringstream lines(text);
  std::string line;
  size_t checked = 0;
  while (std::getline(lines, line)) {
    int code = 0;
    char shape[16] = "";
    double mil = 0.0;
    // Only a line with all three fields counts, which passes over the header lines. The width 15
    // leaves room in shape for the closing zero. "D10 ROUND 4.00 0.102" gives 10, ROUND and 4.0.
    if (std::sscanf(line.c_str(), "D%d %15s %lf", &code, shape, &mil) != 3) continue;
    SCOPED_TRACE(line);
    const auto found = table.apertures.find(code);
    ASSERT_NE(found, table.apertures.end());
    const ApertureDefinition& d = found->second;
    EXPECT_EQ(d.d_code, code);
    if (std::string(shape) == "ROUND") {
      EXPECT_EQ(d.shape, ApertureShape::circle);
      ASSERT_EQ(d.modifiers.size(), 1u);
    } else {
      EXPECT_EQ(d.shape, ApertureShape::rectangle);
      ASSERT_EQ(d.modifiers.size(), 2u);
      EXPECT_NEAR(d.modifiers[1], mil / 1000.0, 1e-9);
    }
    // The tolerance shows which column was read: 4.00 mil is 0.004 inch, while the rounded 0.102
    // mm would give 0.0040157 and fail.
    EXPECT_NEAR(d.modifiers[0], mil / 1000.0, 1e-9);
    ++checked;
  }
  // The count fails a text in which no line matched. The size of the map then fails an aperture
  // that came from no line.
  EXPECT_EQ(checked, lines_expected);
  EXPECT_EQ(table.apertures.size(), checked);
}

TEST(ApertureTable, ReadsEveryLineOfTheCam350Table) {
  check_every_line_of_cam350_table(read_text(SOURCE_DIR "/tests/fixtures/legacy.gap"), 5);
}

TEST(ApertureTable, ReadsEveryLineOfTheRealCam350Table) {
  SKIP_WITHOUT_SAMPLES();
  check_every_line_of_cam350_table(read_text(test_support::sample_path("ekf.gap")), 199);
}

TEST(ApertureTable, ReadsOurOwnFormatWithComments) {
  // Variations the reader has to accept: blanks before the word, capital UNITS, small d and r, a
  // tab, a CR before the line end, a comment after the sizes.
  const std::string text =
      "# apertures of board 7\n"
      "\n"
      "  UNITS mm   # sizes below in mm\n"
      "D10 C 0.1\n"
      "d11\tr 1.5X0.75\r\n"
      "D12 O 2X1X0.5  # with a hole\n"
      "D13 P 1.2X6X45\n"
      "D999 R 3\n";
  ApertureTable table;
  TableFault fault;
  ASSERT_TRUE(read_aperture_table(text, table, fault)) << fault.line << ": " << fault.reason;
  EXPECT_EQ(table.units, Units::mm);
  // Sizes stay in mm as written and must match as exact doubles. The one size of D999 stands for
  // both sides, so R 3 gives 3 by 3.
  const std::map<int, ApertureDefinition> expected = {
      {10, definition(10, ApertureShape::circle, {0.1})},
      {11, definition(11, ApertureShape::rectangle, {1.5, 0.75})},
      {12, definition(12, ApertureShape::obround, {2, 1, 0.5})},
      {13, definition(13, ApertureShape::polygon, {1.2, 6, 45})},
      {999, definition(999, ApertureShape::rectangle, {3, 3})},
  };
  EXPECT_EQ(table.apertures, expected);
}

TEST(ApertureTable, OurOwnFormatRoundTripsEveryStandardShapeInBothUnits) {
  for (const Units units : {Units::inch, Units::mm}) {
    ApertureTable table;
    table.units = units;
    // Optional modifiers are present in one row and absent in another. The 0 of the last polygon
    // is its rotation and must be written, because the hole of 0.25 is known only by its place
    // after it. Printed with six decimals, 0.0000001 would read back as 0.
    const std::vector<ApertureDefinition> shapes = {
        definition(10, ApertureShape::circle, {0.004}),
        definition(11, ApertureShape::circle, {1.27, 0.3}),
        definition(12, ApertureShape::rectangle, {0.06, 0.03}),
        definition(13, ApertureShape::rectangle, {2.5, 1.25, 0.5}),
        definition(14, ApertureShape::obround, {0.06, 0.03}),
        definition(15, ApertureShape::obround, {0.03, 0.09, 0.01}),
        definition(16, ApertureShape::polygon, {0.05, 3}),
        definition(17, ApertureShape::polygon, {0.05, 8, 22.5}),
        definition(18, ApertureShape::polygon, {1.5, 12, 0, 0.25}),
        definition(999, ApertureShape::circle, {0.0000001}),
    };
    for (const ApertureDefinition& d : shapes) table.apertures[d.d_code] = d;
    const std::string text = format_aperture_table(table);
    SCOPED_TRACE(text);
    ApertureTable read;
    TableFault fault;
    ASSERT_TRUE(read_aperture_table(text, read, fault)) << fault.line << ": " << fault.reason;
    EXPECT_EQ(read, table);
  }
}

struct BadTable {
  const char* name;
  std::string text;
  int line;
  const char* reason;
  const char* quoted;  // the line as the fault quotes it
};

const std::string gap_head = "! GAPFile Version 1.0\nGAPFile   Version 1.0\n";
// The columns after the sizes repeat the code as D10, so this tail fits D10 lines only; the row
// with D11 uses that mismatch.
const std::string gap_tail = "   0.00 0.000   0   0.00  0.00  D10   0   0.00  0.00 D0\n";

const BadTable bad_tables[] = {
    {"unknown shape", "units inch\nD10 C 0.004\nD11 T 0.1\n", 3, "Unknown shape", "D11 T 0.1"},
    {"macro name", "units inch\nD11 OC8 0.1\n", 2, "Unknown shape", "D11 OC8 0.1"},
    {"unknown GAP shape", gap_head + "D10 OBLONG  4.00 0.102" + gap_tail, 3, "Unknown shape",
     "D10 OBLONG 4.00 0.102 0.00 0.000 0 0.00 0.00 D10 0 0.00 0.00 D0"},
    {"missing size", "units mm\nD10 C\n", 2, "Missing aperture size", "D10 C"},
    {"missing second size", "units mm\nD10 P 1.0\n", 2, "Missing aperture size", "D10 P 1.0"},
    {"missing GAP size", gap_head + "D10 ROUND\n", 3, "Missing aperture size", "D10 ROUND"},
    {"bad size", "units mm\nD10 C 0,5\n", 2, "Bad aperture size", "D10 C 0,5"},
    {"negative size", "units mm\nD10 R -1X1\n", 2, "Negative aperture size", "D10 R -1X1"},
    {"words after the size", "units mm\nD10 R 1 X 2\n", 2, "Text after the aperture size",
     "D10 R 1 X 2"},
    {"duplicate code", "units inch\nD10 C 0.004\n\nD10 C 0.004\n", 4,
     "D Code defined twice (line 2)", "D10 C 0.004"},
    {"duplicate GAP code",
     gap_head + "D10 ROUND  4.00 0.102" + gap_tail + "D10 ROUND  4.00 0.102" + gap_tail, 4,
     "D Code defined twice (line 3)",
     "D10 ROUND 4.00 0.102 0.00 0.000 0 0.00 0.00 D10 0 0.00 0.00 D0"},
    {"binary file",
     "units inch\nD10 C 0.004\n\x7f"
     "ELF\x02\x01\x01\0\0"s,
     3, "Not a text file", ""},
    {"code out of range", "units inch\nD3 C 0.004\n", 2, "D Code not 4 to 999", "D3 C 0.004"},
    {"not a definition", "units inch\nAD10 C 0.004\n", 2, "Not a D Code and its aperture",
     "AD10 C 0.004"},
    {"no units", "# sizes in inch\nD10 C 0.004\n", 2, "No units line before it", "D10 C 0.004"},
    {"units twice", "units inch\nunits mm\n", 2, "Units given twice", "units mm"},
    {"bad units", "units mil\nD10 C 4\n", 1, "Units not inch or mm", "units mil"},
    {"empty", "# nothing yet\n", 0, "No apertures in it", ""},
    {"GAP column not zero",
     gap_head + "D10 ROUND  4.00 0.102  2.00 0.051   0   0.00  0.00  D10   "
                "0   0.00  0.00 D0\n",
     3, "Columns can't be read with certainty",
     "D10 ROUND 4.00 0.102 2.00 0.051 0 0.00 0.00 D10 0 0.00 0.00 D0"},
    {"GAP code columns differ", gap_head + "D11 ROUND  4.00 0.102" + gap_tail, 3,
     "Columns can't be read with certainty",
     "D11 ROUND 4.00 0.102 0.00 0.000 0 0.00 0.00 D10 0 0.00 0.00 D0"},
    {"GAP column missing", gap_head + "D10 SQUARE  4.00 0.102  0.00 0.000\n", 3,
     "Columns can't be read with certainty", "D10 SQUARE 4.00 0.102 0.00 0.000"},
    {"GAP sizes differ", gap_head + "D10 ROUND  4.00 0.203" + gap_tail, 3,
     "Sizes in mil and mm differ",
     "D10 ROUND 4.00 0.203 0.00 0.000 0 0.00 0.00 D10 0 0.00 0.00 D0"},
};

class BadApertureTable : public ::testing::TestWithParam<BadTable> {};

TEST_P(BadApertureTable, IsRefusedWithItsLine) {
  const BadTable& bad = GetParam();
  ApertureTable table;
  TableFault fault;
  EXPECT_FALSE(read_aperture_table(bad.text, table, fault));
  EXPECT_EQ(fault.line, bad.line);
  EXPECT_EQ(fault.reason, bad.reason);
  EXPECT_EQ(fault.text, bad.quoted);
  // Some rows have a good D10 line before the bad one; it must not stay behind in the table.
  EXPECT_TRUE(table.apertures.empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, BadApertureTable, ::testing::ValuesIn(bad_tables),
                         [](const ::testing::TestParamInfo<BadTable>& param_info) {
                           std::string name;
                           for (char c : std::string(param_info.param.name)) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names: "GAP sizes differ" becomes GAP_sizes_differ. The cast is
                             // needed because isalnum is undefined for negative char values.
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return name;
                         });

TEST(ApertureTable, FaultMessagesNameTheFileTheLineAndItsText) {
  EXPECT_EQ(table_fault_message("ekf.gap", {12, "Unknown shape", "D71 OVAL 24.00"}),
            "\aekf.gap line 12: Unknown shape. Line=D71 OVAL 24.00");
  EXPECT_EQ(table_fault_message("a.out", {3, "Not a text file", ""}),
            "\aa.out line 3: Not a text file");
  EXPECT_EQ(table_fault_message("empty.apt", {0, "No apertures in it", ""}),
            "\aempty.apt: No apertures in it");
  const std::string cut = table_fault_message(
      "ekf.gap",
      {3, "Unknown shape", "D10 OBLONG 4.00 0.102 0.00 0.000 0 0.00 0.00 D10 0 0.00 0.00 D0"});
  // Uncut, the message would be 100 characters. The limit of 80 counts the bell, so 79 of them
  // show.
  EXPECT_EQ(cut.size(), 80u);
  EXPECT_EQ(cut.substr(0, 40), "\aekf.gap line 3: Unknown shape. Line=D10");
}

TEST(ApertureTable, TooLongATableIsRefusedWhole) {
  ApertureTable table;
  TableFault fault;
  // The first two lines are a good table and the rest is a comment, so only the length is wrong,
  // by 23 characters.
  const std::string text = "units inch\nD10 C 0.004\n" + std::string(aperture_table_max, '#');
  EXPECT_FALSE(read_aperture_table(text, table, fault));
  EXPECT_EQ(fault.line, 0);
  EXPECT_EQ(fault.reason, "Too long for an aperture table");
}

}  // namespace
}  // namespace convert
