#include "plot/transmit_settings.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace plot {
namespace {

using test_support::read_file;
using test_support::write_file;

std::vector<std::string> directory_entries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

// A stand-in program file: filler bytes with a recorded settings record at
// `record_at`, in a directory of its own.
class SaveSettingsTest : public testing::Test {
 protected:
  static constexpr uint32_t record_at = 5000;

  void SetUp() override {
    program = directory + "/plot";
    TransmitSettings recorded = default_transmit_settings();
    recorded.file_offset = record_at;
    original.assign(20000, '\0');
    for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<char>(i * 7 + 3);
    original.replace(record_at, sizeof recorded, reinterpret_cast<const char*>(&recorded), sizeof recorded);
    write_file(program, original);
    chmod(program.c_str(), 0751);
    program_file_name = program.c_str();
    record = recorded;
    std::strcpy(record.plot_file_name, "BOARD7.PHO");
    record.baud_choice = 5;
    settings_changed = 1;
  }
  void TearDown() override {
    program_file_name = nullptr;
    settings_changed = 0;
  }
  void expect_untouched() {
    EXPECT_EQ(read_file(program), original);
    EXPECT_EQ(directory_entries(directory), std::vector<std::string>{"plot"});
  }

  test_support::TemporaryDirectory temporary{"plot-settings"};
  const std::string directory = temporary.path();
  std::string program, original;
  TransmitSettings record;
};

TEST_F(SaveSettingsTest, ChangedRecordLandsAtItsOffsetAndNothingElseChanges) {
  save_settings(&record, sizeof record);
  std::string saved = read_file(program);
  std::string expected = original;
  expected.replace(record_at, sizeof record, reinterpret_cast<const char*>(&record), sizeof record);
  EXPECT_EQ(saved, expected);
  EXPECT_EQ(saved.substr(record_at + 12, 11), std::string("BOARD7.PHO\0", 11));
  struct stat info;
  ASSERT_EQ(stat(program.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0751u);
  EXPECT_EQ(settings_changed, 0);
  EXPECT_EQ(directory_entries(directory), std::vector<std::string>{"plot"});  // no copy left behind
}

TEST_F(SaveSettingsTest, NothingIsWrittenWhenItMustNotBe) {
  struct Case {
    const char* why;
    uint8_t changed;
    uint32_t file_offset;
    bool name_known;
  };
  const Case cases[] = {
      {"no change", 0, record_at, true},
      {"offset never recorded", 1, unrecorded_marker, true},
      {"own file unknown", 1, record_at, false},
      {"file no longer holds the record there", 1, record_at + 16, true},
      {"offset past the end of the file", 1, 19990, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    settings_changed = c.changed;
    record.file_offset = c.file_offset;
    program_file_name = c.name_known ? program.c_str() : nullptr;
    save_settings(&record, sizeof record);
    expect_untouched();
    EXPECT_EQ(settings_changed, 0);
  }
}

TEST_F(SaveSettingsTest, MissingProgramFileIsSilent) {
  std::string gone = directory + "/moved-away";
  program_file_name = gone.c_str();
  save_settings(&record, sizeof record);
  expect_untouched();
}

TEST_F(SaveSettingsTest, CopyThatCannotBeWrittenLeavesTheOriginalWhole) {
  // The copy may grow only to 4 KB: like a full disk half-way through.
  struct rlimit saved_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  struct rlimit small = saved_limit;
  small.rlim_cur = 4096;
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  save_settings(&record, sizeof record);
  setrlimit(RLIMIT_FSIZE, &saved_limit);
  signal(SIGXFSZ, old_handler);
  expect_untouched();
}

TEST_F(SaveSettingsTest, CopyThatCannotBeCreatedLeavesTheOriginalWhole) {
  // A name so long that the copy's name beside it is too long for the directory.
  std::string long_name = directory + "/" + std::string(250, 'p');
  ASSERT_EQ(rename(program.c_str(), long_name.c_str()), 0);
  program_file_name = long_name.c_str();
  save_settings(&record, sizeof record);
  EXPECT_EQ(read_file(long_name), original);
  EXPECT_EQ(directory_entries(directory), std::vector<std::string>{std::string(250, 'p')});
}

TEST(ProgramFileName, IsThisProgramsOwnFile) {
  find_program_file_name();
  ASSERT_NE(program_file_name, nullptr);
  struct stat named, running;
  ASSERT_EQ(stat(program_file_name, &named), 0);
  ASSERT_EQ(stat("/proc/self/exe", &running), 0);
  EXPECT_EQ(named.st_ino, running.st_ino);
  EXPECT_EQ(program_file_name[0], '/');
  program_file_name = nullptr;
}

}  // namespace
}  // namespace plot
