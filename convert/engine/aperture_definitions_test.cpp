/*
 * Checks the aperture code in two ways: against tables of expected texts and errors, and against
 * drawings transformed here without the converter's carrying code. In check_carried the original
 * is drawn and its points moved by carry_geometry, while carried_geometry carries the definition
 * and its macros, reads the written text back and draws that; compare then matches the two
 * drawings part by part. Helpers report trouble as a string, empty for success, so a test can
 * print the reason. Hand-written apertures, sample files and fixtures go through the same check
 * and the same transforms.
 */
#include "convert/engine/aperture_definitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>

#include "tests/support/samples.h"
#include "tests/support/test_support.h"

namespace convert {
namespace {

constexpr double TOLERANCE = 1e-6;

// The entries with both a turn and a mirror fix their order: at 90 degrees the point (0,1) goes to
// (1,0) and then to (-1,0), while mirroring first would leave it at (1,0).
const ApertureTransform TRANSFORMS[] = {
    {25.4, 0.0, false},  {1.0 / 25.4, 0.0, false},   {1.0, 90.0, false}, {1.0, 180.0, false},
    {1.0, 270.0, false}, {1.0, 30.0, false},         {1.0, 0.0, true},   {1.0, 90.0, true},
    {25.4, 33.3, true},  {1.0 / 25.4, -45.0, false},
};

std::string describe(const ApertureTransform& t) {
  std::ostringstream text;
  text << "units x" << t.unit_factor << ", " << t.rotation_degrees << " degrees"
       << (t.mirror ? ", mirrored" : "");
  return text.str();
}

// A point of the plot as the converter carries it: turned clockwise, then
// mirrored, in the new units.
AperturePoint carry_point(AperturePoint p, const ApertureTransform& t) {
  const double r = t.rotation_degrees * std::numbers::pi / 180.0;
  // Clockwise, so at 90 degrees (1,0) goes to (0,-1). Gerber rotation fields count
  // counterclockwise, hence the 330 written for a turn of 30.
  AperturePoint q{p.x * std::cos(r) + p.y * std::sin(r), -p.x * std::sin(r) + p.y * std::cos(r)};
  if (t.mirror) q.x = -q.x;
  return {q.x * t.unit_factor, q.y * t.unit_factor};
}

// Moves the finished drawing and knows nothing of shapes or macros, so it does not share the
// carrying code's logic. Turns and mirrors keep lengths, so a diameter takes the unit factor
// alone.
ApertureGeometry carry_geometry(const ApertureGeometry& g, const ApertureTransform& t) {
  ApertureGeometry out = g;
  for (AperturePart& part : out.parts) {
    part.centre = carry_point(part.centre, t);
    part.diameter *= t.unit_factor;
    for (AperturePoint& p : part.outline) p = carry_point(p, t);
  }
  return out;
}

bool near(AperturePoint a, AperturePoint b) {
  return std::fabs(a.x - b.x) < TOLERANCE && std::fabs(a.y - b.y) < TOLERANCE;
}

// Every corner of a near a corner of b (a polygon's start and direction
// do not matter).
bool covers(const AperturePart& a, const AperturePart& b) {
  for (const AperturePoint& p : a.outline) {
    bool found = false;
    for (const AperturePoint& q : b.outline) found = found || near(p, q);
    if (!found) return false;
  }
  return true;
}

bool same_part(const AperturePart& a, const AperturePart& b) {
  // A circle and a polygon do not match even if they look alike: the carried aperture must be
  // drawn with the same kinds of part.
  if (a.dark != b.dark || a.circle != b.circle) return false;
  if (a.circle) return near(a.centre, b.centre) && std::fabs(a.diameter - b.diameter) < TOLERANCE;
  // Both directions are needed beside the equal count: four corners of one outline, one of them
  // repeated, could sit on just three of the other's.
  return a.outline.size() == b.outline.size() && covers(a, b) && covers(b, a);
}

// Empty when both draw the same: the same dark and clear sequence, each
// part matched by one of the other (the pieces of one primitive may come in
// another order).
std::string compare(const ApertureGeometry& expected, const ApertureGeometry& actual) {
  if (expected.parts.size() != actual.parts.size()) {
    return std::to_string(actual.parts.size()) + " parts, expected " +
           std::to_string(expected.parts.size());
  }
  std::vector<bool> used(actual.parts.size(), false);
  for (size_t i = 0; i < expected.parts.size(); ++i) {
    // Exposure is compared by place, because a clear part erases what lies below it: dark then
    // clear is another picture than clear then dark.
    if (expected.parts[i].dark != actual.parts[i].dark)
      return "exposure of part " + std::to_string(i);
    bool found = false;
    for (size_t j = 0; j < actual.parts.size() && !found; ++j) {
      // Claims the part it finds, so that two equal expected parts need two actual ones.
      if (!used[j] && same_part(expected.parts[i], actual.parts[j])) used[j] = found = true;
    }
    if (!found) return "part " + std::to_string(i) + " not drawn alike";
  }
  return "";
}

// The definition and macros carried as the converter writes them, read
// back from their text, and drawn.
std::string carried_geometry(const ApertureDefinition& definition, const MacroTable& macros,
                             const ApertureTransform& t, ApertureGeometry& out) {
  std::string error;
  MacroTable carried_macros;
  for (const auto& [name, macro] : macros) {
    ApertureMacro carried;
    if (!carry_aperture_macro(macro, t, carried, error)) return "carry " + name + ": " + error;
    // The index creates the map entry before the parser fills it; a failure leaves the function at
    // once, so a half-read macro is not drawn.
    if (!parse_aperture_macro(format_aperture_macro(carried), carried_macros[name], error)) {
      return "read back " + format_aperture_macro(carried) + ": " + error;
    }
  }
  ApertureDefinition carried;
  // A TURNED_ macro, if needed, comes before the definition that names it. It joins the carried
  // macros so that aperture_geometry can find it; the definition block fills carried.
  for (const std::string& block : carry_aperture_definition(definition, t)) {
    if (block.starts_with("AM")) {
      ApertureMacro macro;
      if (!parse_aperture_macro(block, macro, error)) return "read back " + block + ": " + error;
      carried_macros[macro.name] = macro;
    } else if (!parse_aperture_definition(block, carried, error)) {
      return "read back " + block + ": " + error;
    }
  }
  if (!aperture_geometry(carried, carried_macros, out, error)) return "draw: " + error;
  return "";
}

// Empty when the carried aperture draws as the original transformed.
std::string check_carried(const ApertureDefinition& definition, const MacroTable& macros,
                          const ApertureTransform& t) {
  ApertureGeometry original;
  std::string error;
  if (!aperture_geometry(definition, macros, original, error)) return "original: " + error;
  ApertureGeometry carried;
  error = carried_geometry(definition, macros, t, carried);
  if (!error.empty()) return error;
  return compare(carry_geometry(original, t), carried);
}

ApertureDefinition definition(const std::string& text) {
  ApertureDefinition d;
  std::string error;
  EXPECT_TRUE(parse_aperture_definition(text, d, error)) << text << ": " << error;
  return d;
}

TEST(ApertureDefinition, Parse) {
  using S = ApertureShape;
  struct Case {
    const char* text;
    ApertureDefinition expected;
  };
  // A shape letter counts only when it is the whole template: OC8 and CC are macro names. A single
  // R size is doubled, 0.035 giving 0.035 by 0.035. The closing star may be missing, x may be
  // lower case, and a rectangle's hole may be as large as its shorter side.
  const Case cases[] = {
      {"ADD10C,0.004*", {10, S::circle, "", {0.004}}},
      {"ADD11C, 0.0700*", {11, S::circle, "", {0.07}}},
      {"ADD12R,0.06X0.03*", {12, S::rectangle, "", {0.06, 0.03}}},
      {"ADD13O,0.06x0.03X0.01", {13, S::obround, "", {0.06, 0.03, 0.01}}},
      {"ADD14P,1X6X-22.5X0.1*", {14, S::polygon, "", {1.0, 6.0, -22.5, 0.1}}},
      {"ADD15OC8,0.044*", {15, S::macro, "OC8", {0.044}}},
      {"ADD16VB_Fiducial Angle 1.5 Copper,180.0X-1.0X-0.0*",
       {16, S::macro, "VB_Fiducial Angle 1.5 Copper", {180.0, -1.0, 0.0}}},
      {"ADD17MACRO12_1*", {17, S::macro, "MACRO12_1", {}}},
      {"ADD18CC,1*", {18, S::macro, "CC", {1.0}}},
      {"ADD19R,0.035*", {19, S::rectangle, "", {0.035, 0.035}}},
      {"ADD20R,0.06X0.03X0.03*", {20, S::rectangle, "", {0.06, 0.03, 0.03}}},
  };
  // Doubles are compared exactly, so 0.0700 must parse to the compiler's 0.07; -0.0 passes because
  // it equals 0.0.
  for (const Case& c : cases) EXPECT_EQ(definition(c.text), c.expected) << c.text;
}

TEST(ApertureDefinition, ParseErrors) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The wording matters because read_aperture_table hands these reasons on to its caller. An
  // exponent is refused, a vertex count must be whole, and a hole of 0.01 by 0.2 fails in a circle
  // of 0.1 because one side is too long.
  const Case cases[] = {
      {"ADD10C*", "Missing aperture size"},
      {"ADD10R*", "Missing aperture size"},
      {"ADD10C,*", "Bad aperture size"},
      {"ADD10C,1e3*", "Bad aperture size"},
      {"ADD10C,99999999999*", "Bad aperture size"},
      {"ADD10R,0.1X*", "Bad aperture size"},
      {"ADD10C,0.1X0.01X0.02X3*", "Too many aperture modifiers"},
      {"ADD10C,0.1X0.01X0.2*", "Hole not inside the aperture"},
      {"ADDC,0.1*", "Bad D Code"},
      {"ADD99999999999C,1*", "Bad D Code"},
      {"ADD10,0.1*", "Missing aperture template"},
      {"ADD10C,-1*", "Negative aperture size"},
      {"ADD10P,1X2*", "Polygon vertices not 3 to 12"},
      {"ADD10P,1X6.5*", "Polygon vertices not 3 to 12"},
      {"ADD10C,1*ADD11C,2*", "Text after the aperture definition"},
      {"ADD10C,0.1X0.2*", "Hole not inside the aperture"},
      {"AMOC8*1,1,1,0,0*", "Not an aperture definition"},
  };
  for (const Case& c : cases) {
    ApertureDefinition d;
    std::string error;
    EXPECT_FALSE(parse_aperture_definition(c.text, d, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// Pins the text itself, which the drawing test leaves open: a rectangle turned by 90 degrees could
// also be written as a macro and still draw right.
TEST(ApertureDefinition, CarriedText) {
  struct Case {
    const char* text;
    ApertureTransform transform;
    std::vector<std::string> carried;
  };
  // A clockwise turn is subtracted, so 15 - 90 is written as 285. A mirror takes an angle a to 180
  // - a, giving 170 for 10 on five vertices; six vertices look the same after half a turn, so -a
  // serves and 10 becomes 350. The obround of 0.2 by 0.1 has its end circles 0.05 from the centre;
  // at 135 degrees that is 0.05 x cos 45 = 0.0353553391 along each axis.
  const Case cases[] = {
      {"ADD10C,0.004*", {25.4, 0.0, false}, {"ADD10C,0.1016*"}},
      {"ADD10C,0.0000001*", {25.4, 0.0, false}, {"ADD10C,0.00000254*"}},
      {"ADD10C,2.54X0.254*", {1.0 / 25.4, 0.0, false}, {"ADD10C,0.1X0.01*"}},
      {"ADD11R,0.06X0.03X0.01*", {1.0, 90.0, false}, {"ADD11R,0.03X0.06X0.01*"}},
      {"ADD12O,0.06X0.03*", {1.0, 180.0, true}, {"ADD12O,0.06X0.03*"}},
      {"ADD12O,0.06X0.03*", {1.0, 270.0, false}, {"ADD12O,0.03X0.06*"}},
      {"ADD13P,1X6*", {1.0, 90.0, false}, {"ADD13P,1X6X270*"}},
      {"ADD13P,1X6X10X0.2*", {25.4, 0.0, true}, {"ADD13P,25.4X6X350X5.08*"}},
      {"ADD13P,1X5X10*", {1.0, 0.0, true}, {"ADD13P,1X5X170*"}},
      {"ADD14R,0.6X0.3*",
       {1.0, 30.0, false},
       {"AMTURNED_R14*21,1,0.6,0.3,0,0,330*", "ADD14TURNED_R14*"}},
      {"ADD15O,0.2X0.1X0.05*",
       {1.0, 90.0 + 45.0, true},
       {std::string("AMTURNED_O15*21,1,0.1,0.1,0,0,135*1,1,0.1,0.0353553391,-0.0353553391*") +
            "1,1,0.1,-0.0353553391,0.0353553391*1,0,0.05,0,0*",
        "ADD15TURNED_O15*"}},
      {"ADD16OC8,0.044*", {25.4, 90.0, true}, {"ADD16OC8,0.044*"}},
      // A rectangular hole swaps its sizes at a quarter turn, but turns with a polygon's
      // rotation; at other angles it is a clear rectangle of a macro.
      {"ADD17C,0.05X0.025X0.03*", {25.4, 90.0, false}, {"ADD17C,1.27X0.762X0.635*"}},
      {"ADD18R,0.4X0.3X0.2X0.1*", {1.0, 270.0, true}, {"ADD18R,0.3X0.4X0.1X0.2*"}},
      {"ADD19P,0.4X6X15X0.2X0.1*", {1.0, 90.0, false}, {"ADD19P,0.4X6X285X0.2X0.1*"}},
      {"ADD20C,0.5X0.2X0.1*",
       {1.0, 30.0, false},
       {"AMTURNED_C20*1,1,0.5,0,0*21,0,0.2,0.1,0,0,330*", "ADD20TURNED_C20*"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(carry_aperture_definition(definition(c.text), c.transform), c.carried)
        << c.text << " " << describe(c.transform);
  }
}

TEST(ApertureDefinition, CarriedOutOfRange) {
  std::vector<std::string> blocks;
  std::string error;
  EXPECT_TRUE(
      carry_aperture_definition(definition("ADD10C,100*"), {25.4, 0.0, false}, blocks, error));
  EXPECT_EQ(blocks, std::vector<std::string>{"ADD10C,2540*"});
  // The input itself reads, but 900000000 x 25.4 = 22860000000 does not read back. The turn of 30
  // degrees makes it a macro, so the reason speaks of an expression.
  EXPECT_FALSE(carry_aperture_definition(definition("ADD10R,900000000X1*"), {25.4, 30.0, false},
                                         blocks, error));
  EXPECT_EQ(error, "Aperture out of range once carried: Value out of range in expression");
  // blocks still held the 2540 definition from the call above, so this shows that a failing call
  // empties it.
  EXPECT_TRUE(blocks.empty());

  ApertureMacro carried;
  EXPECT_FALSE(
      carry_aperture_macro({"M", {"1,1,900000000,0,0"}}, {25.4, 0.0, false}, carried, error));
  EXPECT_EQ(error, "Macro out of range once carried: Value out of range in expression");
}

TEST(ApertureGeometry, Errors) {
  MacroTable macros;
  // These must parse without error: what is wrong with them depends on $1, which comes with the
  // definition.
  for (const char* text : {"AMDIV*1,1,1/$1,0,0*", "AMPOLY*5,1,$1,0,0,1,0*",
                           "AMOUT*4,1,$1,0,0,1,0,1,1,0,0,0*", "AMTH*7,0,0,1,$1,0.1,0*"}) {
    ApertureMacro macro;
    std::string error;
    ASSERT_TRUE(parse_aperture_macro(text, macro, error)) << text << ": " << error;
    macros[macro.name] = macro;
  }
  struct Case {
    const char* text;
    const char* error;
  };
  // OUT lists four points, the last closing the outline on the first, which makes three edges; a
  // count of 4 needs five points. TH gets an inner diameter of 1.5 in an outer one of 1.
  const Case cases[] = {
      {"ADD10NONE,1*", "Unknown aperture macro NONE"},
      {"ADD10DIV,0*", "Division by zero in expression"},
      {"ADD10POLY,13*", "Polygon vertices not 3 to 12"},
      {"ADD10OUT,4*", "Outline vertex count does not match its points"},
      {"ADD10TH,1.5*", "Thermal sizes do not leave a ring"},
  };
  for (const Case& c : cases) {
    ApertureGeometry g;
    std::string error;
    EXPECT_FALSE(aperture_geometry(definition(c.text), macros, g, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// The strong test: what the converter writes draws as the original, turned,
// mirrored and in the new units, for every shape and every primitive.
TEST(ApertureCarry, DrawsAsTheTransformedOriginal) {
  // VAR sets $4 to 0.5 x 2 = 1 over the 0 passed in; the length must be scaled once, not both
  // where it is assigned and where it is used. COUNT shows why a definition's values keep their
  // units: $2 = 6 gives six vertices and a diameter of 0.6, and scaling $2 itself by 25.4 would
  // ask for 152.4 vertices.
  const char* macro_texts[] = {
      "AMVAR*1,1,$1,$2,$3*$4=$1x2*0 kept in the file's units*21,1,$4,$1,0.2,-0.1,$5*",
      "AMLINES*20,1,0.1,0.1,0.2,$1,0.4,15*2,0,0.05,-0.3,0,0.2,0.3,0*",
      "AMLOWERLEFT*22,1,$1,$2,0.1,0.2,10*",
      "AMOUTLINE*4,1,4,0,0,0.5,0,0.5,$1,0.1,0.3,0,0,20*",
      // $2 is a vertex count and a length at once.
      "AMCOUNT*5,1,$2,0.1,0.2,$2x0.1,$3+10*1,0,$2/20,0.3,0*",
      "AMMOIRE*6,0.1,0.2,1,0.1,0.05,3,0.02,1.2,$1*",
      "AMTHERMAL*7,0.1,0,$1,$2,0.1,$3*",
      "AMCIRCLE*1,1,0.2,0.3,0.1,40*1,0,0.1,0.3,0.1*",
      "AMHEXAGON*5,1,6,0.3,0.1,0.4,10*",
      "AMTRIANGLE*5,1,3,0.3,0.1,0.4,10*",
  };
  MacroTable macros;
  for (const char* text : macro_texts) {
    ApertureMacro macro;
    std::string error;
    ASSERT_TRUE(parse_aperture_macro(text, macro, error)) << text << ": " << error;
    macros[macro.name] = macro;
  }
  // COUNT comes with 6 and with 5 vertices because a mirror changes the angle differently for even
  // and odd counts, and the macro's text does not tell which it will get.
  const char* definitions[] = {
      // clang-format off
      "ADD10C,0.5*",          "ADD11C,0.5X0.2*",          "ADD12R,0.6X0.3*",
      "ADD13R,0.6X0.3X0.1*",  "ADD14O,0.6X0.3*",          "ADD15O,0.3X0.6X0.1*",
      "ADD16O,0.4X0.4*",      "ADD17P,1X6*",              "ADD18P,1X5X20X0.2*",
      "ADD20VAR,0.5X0.3X-0.2X0X30*",                      "ADD21LINES,0.5*",
      "ADD22LOWERLEFT,0.3X0.2*",                          "ADD23OUTLINE,0.4*",
      "ADD24COUNT,0.3X6X5*", "ADD28COUNT,0.3X5X5*",  "ADD25MOIRE,20*",           "ADD26THERMAL,0.8X0.5X45*",
      "ADD27CIRCLE*",         "ADD29HEXAGON*",            "ADD30TRIANGLE*",
      // clang-format on
      // Rectangular holes.
      "ADD31C,0.5X0.2X0.1*",
      "ADD32R,0.6X0.4X0.2X0.1*",
      "ADD33O,0.6X0.4X0.2X0.1*",
      "ADD34P,1X6X15X0.3X0.1*",
      "ADD35P,1X5X20X0.3X0.1*",
  };
  for (const char* text : definitions) {
    for (const ApertureTransform& t : TRANSFORMS) {
      EXPECT_EQ(check_carried(definition(text), macros, t), "") << text << ", " << describe(t);
    }
  }
}

// The parameter blocks of a file, CR and LF dropped.
std::vector<std::string> parameter_blocks(const std::filesystem::path& path) {
  const std::string text = test_support::read_file(path);
  std::vector<std::string> blocks;
  // Percent signs pair up, so the search resumes behind the closing one; otherwise the plot data
  // between two blocks would pass for a block.
  for (size_t start = text.find('%'); start != std::string::npos;) {
    const size_t end = text.find('%', start + 1);
    if (end == std::string::npos) break;
    std::string block;
    for (size_t i = start + 1; i < end; ++i) {
      if (text[i] != '\r' && text[i] != '\n') block += text[i];
    }
    blocks.push_back(block);
    start = text.find('%', end + 1);
  }
  return blocks;
}

std::string without_empty_statements(std::string text) {
  // Searches from the start after each erasure, so *** shrinks to ** and then to *. A parsed macro
  // keeps no empty statements to write back.
  for (size_t at = text.find("**"); at != std::string::npos; at = text.find("**"))
    text.erase(at, 1);
  return text;
}

// RoundTripAndCarry unpacks this struct by position, and the first two fields share a type, so
// swapping them would compile and mix up the counts.
struct RoundTrips {
  size_t definitions = 0;
  size_t macro_apertures = 0;
  std::vector<std::string> unreadable;
};

// Every %ADD and %AM of the photoplot files in dir reads, writes back alike,
// draws, and draws alike once carried.
RoundTrips round_trip_and_carry(const std::string& dir) {
  RoundTrips r;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string file = entry.path().filename().string();
    if (file == "SOURCES.md" || file.ends_with(".gap")) continue;
    // New for each file, since a macro name holds within its own file. It fills as the blocks are
    // read, so an aperture is drawn with the macros standing before it.
    MacroTable macros;
    for (const std::string& block : parameter_blocks(entry.path())) {
      std::string error;
      if (block.starts_with("AM")) {
        ApertureMacro macro;
        if (!parse_aperture_macro(block, macro, error)) {
          ADD_FAILURE() << file << ": " << block << ": " << error;
          continue;
        }
        EXPECT_EQ(format_aperture_macro(macro), without_empty_statements(block)) << file;
        macros[macro.name] = macro;
      } else if (block.starts_with("AD")) {
        ApertureDefinition d;
        if (!parse_aperture_definition(block, d, error)) {
          // Collected rather than failed here, so that each test can name the broken definitions
          // it expects. directory_iterator promises no order of files.
          r.unreadable.push_back(file + ": " + block + ": " + error);
          continue;
        }
        const std::string written = format_aperture_definition(d);
        ApertureDefinition again;
        if (!parse_aperture_definition(written, again, error)) {
          ADD_FAILURE() << written;
          continue;
        }
        // The source may spell a number otherwise, 0.0700 for 0.07, so the test is that writing a
        // second time changes nothing.
        EXPECT_EQ(format_aperture_definition(again), written);
        EXPECT_EQ(again.modifiers.size(), d.modifiers.size()) << written;
        // EXPECT does not stop the test, and the loop below indexes both lists.
        if (again.modifiers.size() != d.modifiers.size()) continue;
        for (size_t i = 0; i < d.modifiers.size(); ++i) {
          EXPECT_NEAR(again.modifiers[i], d.modifiers[i], 1e-10) << file << ": " << block;
        }
        ++r.definitions;
        if (d.shape == ApertureShape::macro) ++r.macro_apertures;
        for (const ApertureTransform& t : TRANSFORMS) {
          EXPECT_EQ(check_carried(d, macros, t), "")
              << file << ": " << block << ", " << describe(t);
        }
      }
    }
  }
  return r;
}

TEST(ApertureSamples, RoundTripAndCarry) {
  SKIP_WITHOUT_SAMPLES();
  const auto [definitions, macro_apertures, unreadable] =
      round_trip_and_carry(test_support::samples_dir());
  // The one broken definition among them, of an aperture the file never uses.
  EXPECT_EQ(unreadable,
            std::vector<std::string>{"d1.grb: ADD125R,0.03260.326*: Bad aperture size"});
  // Lower bounds catch a folder or block reader that yields next to nothing and would pass with
  // hardly a check made.
  EXPECT_GT(definitions, 500u);
  EXPECT_GT(macro_apertures, 50u);
}

TEST(ApertureSamples, FixturesRoundTripAndCarry) {
  const RoundTrips r = round_trip_and_carry(SOURCE_DIR "/tests/fixtures");
  EXPECT_EQ(r.unreadable, std::vector<std::string>{});
  // Exact counts: an aperture added to the fixtures raises them. The 13 include the 3 drawn by
  // macros.
  EXPECT_EQ(r.definitions, 13u);
  EXPECT_EQ(r.macro_apertures, 3u);
}

}  // namespace
}  // namespace convert
