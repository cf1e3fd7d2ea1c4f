// The step after linking: it must patch exactly one record, or nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "plot/transmit_settings.h"
#include "tests/support/test_support.h"

namespace {

using test_support::read_file;

// Copies the struct's raw memory, the same form the tool searches for, so both must be built with
// the same record layout.
std::string unrecorded_record() {
  plot::TransmitSettings record = plot::default_transmit_settings();
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Returns the tool's exit code, or -1 if the command did not exit normally, which matches no
// expected status. The tool's messages are dropped because most cases provoke a refusal.
int run_tool(const std::string& file) {
  std::string command =
      std::string(BINARY_DIR) + "/tools/record_settings_offset '" + file + "' 2>/dev/null";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RecordSettingsOffset, PatchesTheOneRecordOrRefuses) {
  const std::string record = unrecorded_record();
  std::string other_settings = record;
  other_settings[20] = 'X';  // a different file name is not the default record
  struct Case {
    const char* why;
    std::string contents;
    int expected_status;
    long offset;  // where the offset is written, -1 none
  };
  const Case cases[] = {
      {"one record", std::string(777, 'a') + record + std::string(100, 'b'), 0, 777},
      {"record at the very start", record, 0, 0},
      {"no record", std::string(1000, 'a'), 1, -1},
      {"two records", record + "zz" + record, 1, -1},
      {"marker without the default settings", std::string(9, 'a') + other_settings, 1, -1},
  };
  const test_support::TemporaryDirectory directory{"plot-record"};
  const std::string name = directory.path() + "/program";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    test_support::write_file(name, c.contents);
    EXPECT_EQ(run_tool(name), c.expected_status);
    std::string expected = c.contents;
    // Offset 0 is a valid place, so only -1 leaves the expected contents untouched, as a refusal
    // must.
    if (c.offset >= 0) {
      uint32_t offset = static_cast<uint32_t>(c.offset);
      // The tool writes the field straight from memory, so the expected bytes use native order
      // too: 777 is 0x309, stored on a little-endian machine as 09 03 00 00.
      expected.replace(static_cast<size_t>(c.offset), 4, reinterpret_cast<const char*>(&offset), 4);
    }
    EXPECT_EQ(read_file(name), expected);
  }
}

TEST(RecordSettingsOffset, BuiltProgramHoldsItsRecordAtTheRecordedOffset) {
  const std::string program = read_file(std::string(BINARY_DIR) + "/bin/plot");
  ASSERT_FALSE(program.empty());
  // Recording has overwritten the marker in the first four bytes, so only the settings after it
  // can be searched for.
  std::string defaults = unrecorded_record().substr(4);
  size_t at = program.find(defaults);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(program.find(defaults, at + 1), std::string::npos);
  uint32_t recorded = 0;
  std::memcpy(&recorded, program.data() + at - 4, 4);
  // The match starts four bytes into the record: defaults found at 4100 mean a recorded offset of
  // 4096.
  EXPECT_EQ(recorded, at - 4);
}

}  // namespace
