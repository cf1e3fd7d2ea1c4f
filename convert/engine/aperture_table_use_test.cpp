/*
 * Runs whole actions on a small plot with an aperture table beside it, and compares the output
 * text, the messages, the report and the picture. Most tests set up a TableFixture, change its
 * environment and then call convert(), so the settings must be in place before that call. The
 * failing cases also check what must not have happened: no new output file, no second message. The
 * folding of report lines and the dropping of format and units are tested directly as well.
 */
#include "convert/engine/aperture_table_use.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/engine_test_support.h"

namespace convert {
namespace {

using test_support::EngineFixture;

// Three apertures in mm; the file uses 10 and 11, 12 only after M02.
const std::string mm_table =
    "units mm\n"
    "D10 C 0.254\n"
    "D11 R 1.524X0.762\n"
    "D12 O 2.54X1.27\n"
    "D13 P 2.54X6\n";
// D10 draws a stroke from 1,1 to 2,1 inch and D11 makes a flash at 3,2 inch. The input has three
// decimals, so X1000 comes out as X10000 with the four of the fixture.
const std::string plot = "D10*X1000Y1000D02*X2000D01*D11*X3000Y2000D03*M02*";

struct TableFixture : EngineFixture {
  explicit TableFixture(const std::string& table) {
    files.write("table.apt", table);
    // Naming the table in the environment is what makes the action load it; writing the file alone
    // does nothing.
    std::snprintf(env.aperture_table, sizeof env.aperture_table, "%s", "table.apt");
    env.out_format.int_digits = 2;
    env.out_format.dec_digits = 4;
  }
};

TEST(TableApertures, OutputStartsWithTheFormatUnitsAndTheApertureOfEachUsedCode) {
  TableFixture f(mm_table);
  // The mm sizes are divided by 25.4 for the inch output: 0.254 gives 0.01, and 1.524 by 0.762
  // gives 0.06 by 0.03. D12 and D13 are not selected and get no definition.
  EXPECT_EQ(f.convert(plot),
            "%FSLAX24Y24*%%MOIN*%%ADD10C,0.01*%%ADD11R,0.06X0.03*%"
            "*D10*X10000Y10000D2*X20000D1*D11*X30000Y20000D3*M02*");
  EXPECT_TRUE(f.result.files_ok);
  // The text after << is evaluated only when the check fails, so messages[0] is not touched while
  // the list is empty.
  EXPECT_TRUE(f.host.messages.empty()) << f.host.messages[0];
}

// The map renumbers and deletes; the plot's turn turns the rectangle, the
// units follow the output.
TEST(TableApertures, DefinitionsGoThroughTheMapTheUnitsAndTheTurn) {
  TableFixture f(mm_table);
  f.env.d_code_map[11] = 20;
  f.env.d_code_map[10] = 0;
  f.env.out_format.units = Units::mm;
  f.env.out_format.int_digits = 3;
  f.env.out_format.dec_digits = 3;
  f.env.out_format.zero_suppression = ZeroSuppression::trailing;
  f.env.rotation.degrees = 90.0;
  classify_rotation(f.env);
  // Mapping D10 to 0 removes its stroke and its definition. The turn swaps the sides of the
  // rectangle and takes the flash from 3,2 to 2,-3 inch, which is 50.8,-76.2 mm; with trailing
  // zeros dropped from 050800 and 076200 that leaves X0508Y-0762.
  EXPECT_EQ(f.convert(plot), "%FSTAX33Y33*%%MOMM*%%ADD20R,0.762X1.524*%*D20*X0508Y-0762D3*M02*");
}

// The file's own definition stays and the table fills the gaps; the file's
// own format and units were said by the header already.
TEST(TableApertures, FilesOwnParametersBesideTheTable) {
  // Both heads must give the same output, though the second states format and units itself, the
  // units even twice. D11 keeps the file's circle of 0.5, so the header has no rectangle for it.
  for (const std::string head : {"%ADD11C,0.5*%", "%FSLAX23Y23*MOIN*%%MOIN*%%ADD11C,0.5*%"}) {
    SCOPED_TRACE(head);
    TableFixture f(mm_table);
    f.env.output_options = option_comments;
    EXPECT_EQ(f.convert(head + plot),
              "%FSLAX24Y24*%%MOIN*%%ADD10C,0.01*%**%ADD11C,0.5*%D10*X10000Y10000D2*X20000D1*D11*"
              "X30000Y20000D3*M02*");
  }
  // The first block loses two of its three commands, and the last is left empty and dropped. The
  // second defines a macro named MO and must not be taken for a units command.
  std::vector<std::string> blocks = {"FSLAX24Y24*MOIN*LPD*", "AMMO*1,1,$1,0,0*", "MOMM*"};
  drop_format_and_units(blocks);
  EXPECT_EQ(blocks, (std::vector<std::string>{"LPD*", "AMMO*1,1,$1,0,0*"}));
}

TEST(TableApertures, SplitPartsEachStartWithTheirDefinitions) {
  TableFixture f(mm_table);
  f.env.action = Action::split;
  f.convert("D10*X1000D01*M02*D12*X2000D03*M02*");
  ASSERT_TRUE(f.result.files_ok);
  // Both parts get both definitions, although each uses only one of them, because the codes are
  // collected over the whole input and not for each part.
  const std::string head = "%FSLAX24Y24*%%MOIN*%%ADD10C,0.01*%%ADD12O,0.1X0.05*%";
  EXPECT_EQ(f.files.read("out.01"), head + "*D10*X10000D1*M02*");
  // A further part states its head again, the arc mode with it.
  EXPECT_EQ(f.files.read("out.02"), head + "G74*D12*X20000D3*M02*");
}

TEST(TableApertures, UsedCodeTheTableLacksFailsTheFileWithoutTouchingTheOutput) {
  TableFixture f("units inch\nD10 C 0.01\n");
  f.files.write("out.pho", "the old file");
  // D13 is selected only after M02 and is still reported, so the reading beforehand goes on past
  // the end of the plot.
  f.convert(plot + "D13*X1D01*");
  EXPECT_FALSE(f.result.files_ok);
  // The old content shows that the check came before the output was opened for writing.
  EXPECT_EQ(f.files.read("out.pho"), "the old file");
  EXPECT_EQ(f.host.messages,
            std::vector<std::string>{"\aNo aperture in 'table.apt' for D Codes 11 13"});
  const std::string report = f.files.read("report.cvt");
  EXPECT_NE(report.find("  in.pho                                  \n"
                        "  No aperture in 'table.apt' for D Codes 11 13\n"
                        "No plot data!\n"),
            std::string::npos)
      << report;
}

TEST(TableApertures, CtrlCWhileTheFileIsReadForItsCodesStopsBeforeTheOutput) {
  TableFixture f(mm_table);
  f.host.breaks = {false, false, true};  // the action's start, the file's, then the reading's
  f.convert(plot);
  EXPECT_FALSE(f.result.files_ok);
  EXPECT_FALSE(f.files.exists("out.pho"));
  // The quiet host swallows what the inner engine says, so the one "Aborted" is that of check().
  EXPECT_EQ(f.host.message_lines, std::vector<std::string>{"Aborted"});
  EXPECT_TRUE(f.host.messages.empty());
}

TEST(TableApertures, TwoCodesMappedOntoOneNeedTheSameAperture) {
  TableFixture f(mm_table);
  f.env.d_code_map[11] = 10;
  f.convert(plot);
  EXPECT_FALSE(f.result.files_ok);
  EXPECT_FALSE(f.files.exists("out.pho"));
  EXPECT_EQ(f.host.messages,
            std::vector<std::string>{
                "\aD Codes 10 and 11 of 'table.apt' both become D10, with different apertures"});

  // Equal apertures may share an output code. It is defined once, and the flash that used D11 now
  // selects D10.
  TableFixture same("units inch\nD10 C 0.01\nD11 C 0.01\n");
  same.env.d_code_map[11] = 10;
  EXPECT_EQ(
      same.convert(plot),
      "%FSLAX24Y24*%%MOIN*%%ADD10C,0.01*%*D10*X10000Y10000D2*X20000D1*D10*X30000Y20000D3*M02*");
}

// The picture (the preview, --svg) draws each stroke and flash with the
// table's shape, in the output's units, for Convert and for Inspect alike.
TEST(TableApertures, ThePictureDrawsWithTheTablesShapes) {
  for (const Action action : {Action::convert, Action::inspect}) {
    SCOPED_TRACE(static_cast<int>(action));
    TableFixture f(mm_table);
    f.env.action = action;
    Picture picture;
    f.picture = &picture;
    f.convert(plot);
    EXPECT_FALSE(picture.has_undefined_apertures());
    ASSERT_EQ(picture.items().size(), 2u);
    const ApertureGeometry* stroke = picture.aperture_of(picture.items()[0]);
    const ApertureGeometry* flash = picture.aperture_of(picture.items()[1]);
    ASSERT_NE(stroke, nullptr);
    ASSERT_NE(flash, nullptr);
    EXPECT_NEAR(stroke->stroke_width, 0.01, 1e-9);
    ASSERT_EQ(flash->parts.size(), 1u);
    double x = 0.0, y = 0.0;
    // The outline is centred on the origin, so its largest x and y are half the sides: 0.06 by
    // 0.03 inch gives 0.03 and 0.015.
    for (const AperturePoint& p : flash->parts[0].outline) {
      x = std::max(x, p.x);
      y = std::max(y, p.y);
    }
    EXPECT_NEAR(x, 0.03, 1e-9);
    EXPECT_NEAR(y, 0.015, 1e-9);
  }
  // The same plot without a table must lack its apertures; otherwise the checks above would prove
  // nothing about the table.
  EngineFixture without;
  Picture picture;
  without.picture = &picture;
  without.convert(plot);
  EXPECT_TRUE(picture.has_undefined_apertures()) << "the shapes come from the table";
}

struct BadTable {
  const char* table;  // nullptr: no such file
  const char* message;
};

class BadTableAction : public ::testing::TestWithParam<BadTable> {};

TEST_P(BadTableAction, StopsTheActionBeforeAnyFileIsTouched) {
  // A std::string can't be made from nullptr, so that case writes an empty table.apt and then
  // names a file that doesn't exist.
  TableFixture f(GetParam().table != nullptr ? GetParam().table : "");
  if (GetParam().table == nullptr) {
    std::snprintf(f.env.aperture_table, sizeof f.env.aperture_table, "%s", "none.apt");
  }
  f.convert(plot);
  EXPECT_FALSE(f.result.files_ok);
  // The table is loaded before anything else is opened, so a bad one leaves no report either, and
  // the action counts as refused.
  EXPECT_FALSE(f.result.report_written);
  EXPECT_TRUE(f.result.refused);
  EXPECT_FALSE(f.files.exists("out.pho"));
  EXPECT_FALSE(f.files.exists("report.cvt"));
  EXPECT_EQ(f.host.messages, std::vector<std::string>{GetParam().message});
  EXPECT_TRUE(f.host.statuses.empty());
}

// Each row expects exactly one message. For the missing file it comes from the file service, and
// load() adds none of its own. The binary row has no "Line=" part because its fault carries no
// text.
INSTANTIATE_TEST_SUITE_P(
    Tables, BadTableAction,
    ::testing::Values(
        BadTable{"units inch\nD10 T 0.01\n", "\atable.apt line 2: Unknown shape. Line=D10 T 0.01"},
        BadTable{"units inch\nD10 C\n", "\atable.apt line 2: Missing aperture size. Line=D10 C"},
        BadTable{"units inch\nD10 C 1\nD10 C 2\n",
                 "\atable.apt line 3: D Code defined twice (line 2). Line=D10 C 2"},
        BadTable{"\x7f"
                 "ELF\x02\x01\x01",
                 "\atable.apt line 1: Not a text file"},
        BadTable{nullptr, "\aCan't read file 'none.apt'"}));

TEST(TableApertures, InspectReportsCodesWithoutApertureAndAperturesNeverUsed) {
  TableFixture f(mm_table);
  f.env.action = Action::inspect;
  f.convert(plot + "D14*X1D01*D15*X2D03*");
  EXPECT_FALSE(f.result.files_ok);
  // Codes 12 and 13 are unused here too, but with codes missing they appear in the report only.
  EXPECT_EQ(f.host.messages,
            std::vector<std::string>{"\aNo aperture in 'table.apt' for D Codes 14 15"});
  const std::string report = f.files.read("report.cvt");
  EXPECT_NE(report.find("  in.pho                                  \n"
                        "  No aperture in 'table.apt' for D Codes 14 15\n"
                        "  Apertures of 'table.apt' never used: 12 13\n"),
            std::string::npos)
      << report;

  TableFixture complete(mm_table);
  complete.env.action = Action::inspect;
  complete.convert(plot);
  EXPECT_TRUE(complete.result.files_ok);
  // Unused apertures alone are no error: the files are still ok and the message has no bell.
  EXPECT_EQ(complete.host.messages,
            std::vector<std::string>{"Apertures of 'table.apt' never used: 12 13"});
}

TEST(TableApertures, LongListsAreFoldedInTheReport) {
  std::vector<int> codes;
  for (int d = 100; d < 130; ++d) codes.push_back(d);
  // The title takes 36 columns with its indent and each code 4 more, so ten codes reach 76 and an
  // eleventh would pass 78. A further line holds 18 codes in 75 columns.
  EXPECT_EQ(report_lines("Apertures of 'ekf.gap' never used:", codes),
            "  Apertures of 'ekf.gap' never used: 100 101 102 103 104 105 106 107 108 109\n"
            "    110 111 112 113 114 115 116 117 118 119 120 121 122 123 124 125 126 127\n"
            "    128 129\n");
}

}  // namespace
}  // namespace convert
