// The read-back against a writer that errs: each fault, committed once in a
// build made for this test, fails the file with where it went wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/engine/writer_faults.h"
#include "tests/support/engine_test_support.h"

namespace convert {
namespace {

using test_support::EngineFixture;

TEST(WriterFault, EachFaultIsCaughtWithWhereItIs) {
  struct Case {
    WriterFault fault;
    const char* output;  // as the faulty writer writes it
    const char* message;
  };
  const char* input = "X100Y100D02*X250D01*G75*G03X350Y200I50J0*G01X350Y300D03*M02*";
  const Case cases[] = {
      {WriterFault::digit_dropped, "*D10*X10Y100D2*X250D1*G75*G3X350Y200I50*G1Y300D3*M02*",
       "block 4, a stroke's start"},
      {WriterFault::block_lost, "*D10*X250D1*G75*G3X350Y200I50*G1Y300D3*M02*",
       "block 3, a stroke's start"},
      {WriterFault::arc_flipped, "*D10*X100Y100D2*X250D1*G75*G2X350Y200I50*G1Y300D3*M02*",
       "block 6, an arc's direction"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    EngineFixture f;
    f.env.arc_mode = ArcMode::full_circle;
    writer_fault = c.fault;
    EXPECT_EQ(f.convert(input), c.output);
    EXPECT_EQ(writer_fault, WriterFault::none) << "the fault was never committed";
    EXPECT_FALSE(f.result.files_ok);
    EXPECT_EQ(f.result.files_verified, 0);
    ASSERT_EQ(f.host.messages.size(), 3u);
    EXPECT_EQ(f.host.messages[1], "\aWhat was written is kept as 'out.pho'");
    EXPECT_EQ(f.host.messages[2],
              "\aOutput does not read back as written: " + std::string(c.message));
  }
  // Without a fault the same conversion reads back.
  EngineFixture f;
  f.env.arc_mode = ArcMode::full_circle;
  f.convert(input);
  EXPECT_TRUE(f.result.files_ok);
  EXPECT_EQ(f.result.files_verified, 1);
}

}  // namespace
}  // namespace convert
