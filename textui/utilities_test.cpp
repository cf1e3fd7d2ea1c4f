/*
 * Checks the delay, the tones and the small helpers, together with the path and wildcard functions
 * of posix. The delay runs on a fake clock that advances as it is read, so no real time passes.
 * The wildcard tests search a temporary directory filled before each test; expand_wildcard takes
 * the pattern and returns each name in one buffer, so they call it again until it gives 0.
 */
#include "textui/utilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "posix/file_names.h"
#include "tests/support/test_backends.h"
#include "tests/support/test_support.h"

namespace textui {
namespace {

using posix::expand_wildcard;
using posix::file_name_part;
using posix::find_extension;
using posix::has_wildcard;

namespace fs = std::filesystem;
using test_support::Tone;

TEST(Delay, WaitsWholeTicks) {
  struct Case {
    std::uint16_t ms;
    std::uint32_t ticks;
  };
  // The pairs sit on both sides of a rounding step: 27 ms gives (4914 + 5000) / 10000 = 0 and 28
  // ms gives 10096 / 10000 = 1. In the same way 82 gives 1 and 83 gives 2.
  const Case cases[] = {{0, 0},  {10, 0}, {27, 0},  {28, 1},  {55, 1},
                        {82, 1}, {83, 2}, {110, 2}, {165, 3}, {1000, 18}};
  for (auto c : cases) {
    // The fake clock moves one tick every 4 reads, so an early or late
    // stop shows as a different tick.
    test_support::use_test_backends({.start_tick = 1000, .reads_per_tick = 4});
    delay_ms(c.ms);
    EXPECT_EQ(test_support::fake_ticks() - 1000, c.ticks) << c.ms;
  }
}

TEST(Delay, AcrossMidnight) {
  // 165 ms is 3 ticks: from two before midnight the clock passes the day's last tick, then 0, and
  // stops at 1.
  test_support::use_test_backends({.start_tick = ticks_per_day - 2, .reads_per_tick = 4});
  delay_ms(165);
  EXPECT_EQ(test_support::fake_ticks(), 1u);
}

TEST(Tones, BeepsAreTheirTwoTones) {
  test_support::use_test_backends();
  beep();
  // Compares the full list, so a wrong order or an extra tone fails too.
  EXPECT_EQ(test_support::tones(), (std::vector<Tone>{{440, 55}, {880, 165}}));
  test_support::clear_tones();
  low_beep();
  EXPECT_EQ(test_support::tones(), (std::vector<Tone>{{440, 55}, {349, 110}}));
}

TEST(FileNames, Helpers) {
  struct Case {
    const char* path;
    int wildcard;
    const char* name_part;
    const char* extension;
  };
  // The extension is looked for in the whole path, so a dot in a directory name counts:
  // "plots.d/a" gives ".d/a". Slash, backslash and the drive colon each end the directory part.
  // Without a dot the result is an empty string, not null.
  const Case cases[] = {
      {"C:\\PLOTS\\A.PHO", 0, "A.PHO", ".PHO"},
      {"C:\\PLOTS.OLD\\A", 0, "A", ".OLD\\A"},
      {"plots.d/a", 0, "a", ".d/a"},
      {"/x/y/*.pho", 1, "*.pho", ".pho"},
      {"a?c", 1, "a?c", ""},
      {"C:NAME", 0, "NAME", ""},
      {"", 0, "", ""},
  };
  for (auto c : cases) {
    EXPECT_EQ(has_wildcard(c.path), c.wildcard) << c.path;
    EXPECT_STREQ(file_name_part(c.path), c.name_part) << c.path;
    EXPECT_STREQ(find_extension(c.path), c.extension) << c.path;
  }
  EXPECT_EQ(to_upper('a'), 'A');
  EXPECT_EQ(to_upper('z'), 'Z');
  // '{' comes right after 'z' in ASCII and checks the upper bound; 0xE4 checks that codes beyond
  // ASCII stay as they are.
  EXPECT_EQ(to_upper('{'), '{');
  EXPECT_EQ(to_upper(0xE4), 0xE4);
  EXPECT_EQ(minimum(-3, 2), -3);
  EXPECT_EQ(maximum(-3, 2), 2);
}

class ExpandWildcard : public ::testing::Test {
 protected:
  // Must stay above dir, which is initialised from it; members are built in the order they are
  // declared.
  test_support::TemporaryDirectory temporary{"textui_wild"};
  const fs::path dir = temporary.path();
  void SetUp() override {
    test_support::use_test_backends();
    for (const char* name : {"B.PHO", "A.PHO", "c.pho.txt", "notes", ".hidden.pho"})
      std::ofstream(dir / name) << "x";
    fs::create_directory(dir / "SUBDIR");
    // A directory whose name fits *.PHO, to show that such a pattern lists files only.
    fs::create_directory(dir / "D.PHO");
  }

  // Runs one search to its end and returns the names in the order found. size is the room
  // expand_wildcard is told it has.
  std::vector<std::string> all(const std::string& pattern, int size = 256) {
    std::vector<char> buffer(static_cast<std::size_t>(size), '#');
    std::strncpy(buffer.data(), pattern.c_str(), buffer.size() - 1);
    buffer.back() = '\0';
    std::vector<std::string> found;
    // The limit of 20 ends the loop if a search never returns 0.
    while (expand_wildcard(buffer.data(), size) && found.size() < 20)
      found.push_back(buffer.data());
    // Keeps what the buffer holds after the final 0, which the tests compare with the last name or
    // the untouched pattern.
    last = buffer.data();
    return found;
  }
  std::string last;
};

TEST_F(ExpandWildcard, FilesInNameOrderThenZeroLeavingTheLast) {
  std::string d = dir.string() + "/";
  EXPECT_EQ(all(d + "*.PHO"), (std::vector<std::string>{d + "A.PHO", d + "B.PHO"}));
  EXPECT_EQ(last, d + "B.PHO");
}

TEST_F(ExpandWildcard, CaseFoldingAndDosPatterns) {
  std::string d = dir.string() + "/";
  // Lower-case "pho" finds the upper-case names, and the hidden file stays out.
  EXPECT_EQ(all(d + "?.pho"), (std::vector<std::string>{d + "A.PHO", d + "B.PHO"}));
  // As in DOS, *.* also matches a name without a dot, such as "notes".
  EXPECT_EQ(all(d + "*.*"),
            (std::vector<std::string>{d + "A.PHO", d + "B.PHO", d + "c.pho.txt", d + "notes"}));
}

TEST_F(ExpandWildcard, TrailingDotFindsDirectoriesButNeverDotEntries) {
  std::string d = dir.string() + "/";
  // The trailing dot asks for names without an extension, so D.PHO is left out. Capitals sort
  // first, which puts SUBDIR before notes.
  EXPECT_EQ(all(d + "*."), (std::vector<std::string>{d + "SUBDIR", d + "notes"}));
  EXPECT_EQ(all(d + "*.*."), (std::vector<std::string>{}));
}

TEST_F(ExpandWildcard, MissingDirectoryLeavesThePath) {
  std::string pattern = dir.string() + "/nothere/*.PHO";
  EXPECT_TRUE(all(pattern).empty());
  EXPECT_EQ(last, pattern);
}

TEST_F(ExpandWildcard, NameIsCutToTheRoomLeft) {
  // Chooses the length so that the directory with its final slash is 27 characters; the 2 stands
  // for the two slashes.
  fs::path deep = dir / std::string(27 - dir.string().size() - 2, 'd');
  fs::create_directory(deep);
  std::ofstream(deep / "ABCDEF.PHO") << "x";
  std::ofstream(deep / "AXYZ.PHO") << "x";
  std::string d = deep.string() + "/";
  // A buffer of 30 then leaves 2 characters for the name and 1 for the terminator: "ABCDEF.PHO"
  // becomes "AB".
  ASSERT_EQ(d.size(), 27u);
  // Later calls go on with the search although the cut name is no pattern.
  EXPECT_EQ(all(d + "A*", 30), (std::vector<std::string>{d + "AB", d + "AX"}));
}

TEST_F(ExpandWildcard, NewPatternStartsANewSearch) {
  std::string d = dir.string() + "/";
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s*.PHO", d.c_str());
  ASSERT_EQ(expand_wildcard(buffer, sizeof buffer), 1);
  EXPECT_EQ(buffer, d + "A.PHO");
  // The first search still has B.PHO to give; the changed buffer must drop it and start over.
  std::snprintf(buffer, sizeof buffer, "%sn*", d.c_str());
  ASSERT_EQ(expand_wildcard(buffer, sizeof buffer), 1);
  EXPECT_EQ(buffer, d + "notes");
  EXPECT_EQ(expand_wildcard(buffer, sizeof buffer), 0);
}

TEST_F(ExpandWildcard, RelativePatternAndNoSearchInProgress) {
  char plain[] = "A.PHO";
  // Without a wildcard and with no search running there is nothing to find, even though A.PHO
  // exists in the temporary directory.
  EXPECT_EQ(expand_wildcard(plain, sizeof plain), 0);
  // The working directory belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  std::string cwd = fs::current_path();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  char buffer[32] = "*.PHO";
  EXPECT_EQ(expand_wildcard(buffer, sizeof buffer), 1);
  // A pattern without a directory gives a name without one.
  EXPECT_STREQ(buffer, "A.PHO");
  ASSERT_EQ(chdir(cwd.c_str()), 0);
}

}  // namespace
}  // namespace textui
