/*
 * Checks how plot's settings record is saved, mended and traced to its program file. The save
 * tests share a fixture that builds a 20000-byte program file with a record inside, points the
 * session at it and marks the settings changed. A test may then alter the file, the record, the
 * session or the process limits before it calls save_settings. That function returns nothing, so
 * the tests judge it by the file's bytes and attributes, the directory listing and the cleared
 * flag. Mending is compared byte for byte with a default record, and the program's own name with
 * /proc/self/exe.
 */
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

#include "plot/plot_session.h"
#include "plot/transmission_host.h"
#include "tests/support/test_support.h"

namespace plot {
namespace {

using test_support::read_file;
using test_support::write_file;

// The settings are saved and found without a word to the host.
class SilentHost final : public TransmissionHost {
 public:
  // ADD_FAILURE records the failure without ending the test, so the checks on the file still run.
  void post_message(const char* text) override { ADD_FAILURE() << "message: " << text; }
  void post_status(const char*) override { ADD_FAILURE() << "status"; }
  bool poll_break() override { return false; }
};

// Hidden names are listed too, so a leftover copy shows whatever it is called. The order is
// readdir's, unsorted; the tests compare the result only with one-name lists, where order cannot
// matter.
std::vector<std::string> directory_entries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.push_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

// A stand-in program file: filler bytes with a recorded settings record at
// `record_at`, in a directory of its own.
class SaveSettingsTest : public testing::Test {
 protected:
  // The 48-byte record covers bytes 5000 to 5047, beyond the 4096 bytes that the file-size tests
  // allow, so their copies fail before the record is reached.
  static constexpr uint32_t record_at = 5000;

  void SetUp() override {
    program = directory + "/plot";
    TransmitSettings recorded = default_transmit_settings();
    recorded.file_offset = record_at;
    original.assign(20000, '\0');
    // As 7 is odd, the filler repeats only every 256 bytes, so bytes shifted by a smaller distance
    // show up in the comparison.
    for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<char>(i * 7 + 3);
    original.replace(record_at, sizeof recorded, reinterpret_cast<const char*>(&recorded),
                     sizeof recorded);
    write_file(program, original);
    // Differs from the 0600 that mkostemp gives a new file, so finding 0751 after a save shows
    // that the mode was carried over.
    chmod(program.c_str(), 0751);
    // The session holds a bare pointer into this string, so the string must stay unchanged while
    // the session uses it.
    session.program_file_name = program.c_str();
    // Starting from the record in the file keeps file_offset equal to the stored one, which the
    // save insists on. Only the name and the baud index (4 becomes 5) then differ.
    record = recorded;
    std::strcpy(record.plot_file_name, "BOARD7.PHO");
    record.baud_choice = 5;
    session.settings_changed = 1;
  }
  void TearDown() override {
    // A test may have left this pointing at a string of its own that is already gone, and program
    // itself is destroyed before session.
    session.program_file_name = nullptr;
    session.settings_changed = 0;
  }
  void expect_untouched() {
    EXPECT_EQ(read_file(program), original);
    EXPECT_EQ(directory_entries(directory), std::vector<std::string>{"plot"});
  }

  SilentHost host;
  // Members are built in the order they are declared: session needs host, and directory needs
  // temporary.
  PlotSession session{host};
  test_support::TemporaryDirectory temporary{"plot-settings"};
  const std::string directory = temporary.path();
  std::string program, original;
  TransmitSettings record;
};

TEST_F(SaveSettingsTest, ChangedRecordLandsAtItsOffsetAndNothingElseChanges) {
  save_settings(session, &record, sizeof record);
  std::string saved = read_file(program);
  std::string expected = original;
  expected.replace(record_at, sizeof record, reinterpret_cast<const char*>(&record), sizeof record);
  EXPECT_EQ(saved, expected);
  // The name starts 12 bytes into the record; the 11 bytes are its ten characters and the NUL.
  EXPECT_EQ(saved.substr(record_at + 12, 11), std::string("BOARD7.PHO\0", 11));
  struct stat info;
  ASSERT_EQ(stat(program.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0751u);
  EXPECT_EQ(session.settings_changed, 0);
  EXPECT_EQ(directory_entries(directory), std::vector<std::string>{"plot"});  // no copy left behind
}

TEST_F(SaveSettingsTest, RecordLandsWhereverItStandsInAFileOfAnySize) {
  // The copy is made in pieces of 64 KB: a record at the start, across the
  // end of a piece, at the start of the next one or at the end of the file.
  const size_t piece = 65536;
  struct Case {
    size_t length, at;
  };
  // At piece - 20 (65516) the record has 20 bytes in the first piece and 28 in the second. At 2 *
  // piece - 1 (131071) one byte ends the second piece and 47 open the third. In the last case the
  // file is nothing but the record.
  const Case cases[] = {{200000, 0},
                        {200000, piece - 20},
                        {200000, piece},
                        {200000, 2 * piece - 1},
                        {200000, 200000 - sizeof record},
                        {sizeof record, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a record at " << c.at << " of " << c.length);
    TransmitSettings recorded = default_transmit_settings();
    recorded.file_offset = static_cast<uint32_t>(c.at);
    std::string contents(c.length, '\0');
    for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 13 + 1);
    contents.replace(c.at, sizeof recorded, reinterpret_cast<const char*>(&recorded),
                     sizeof recorded);
    write_file(program, contents);
    // The save goes ahead only if the file holds this same number at that offset. It also clears
    // the changed flag, so both are set afresh for each case.
    record.file_offset = recorded.file_offset;
    session.settings_changed = 1;
    save_settings(session, &record, sizeof record);
    std::string expected = contents;
    expected.replace(c.at, sizeof record, reinterpret_cast<const char*>(&record), sizeof record);
    // Compared as a plain condition, so that a failure does not print up to 200000 bytes.
    EXPECT_TRUE(read_file(program) == expected);
    EXPECT_EQ(directory_entries(directory), std::vector<std::string>{"plot"});
  }
}

TEST_F(SaveSettingsTest, NothingIsWrittenWhenItMustNotBe) {
  struct Case {
    const char* why;
    uint8_t changed;
    uint32_t file_offset;
    bool name_known;
  };
  // Offset 5016 falls inside the record, where the file holds the characters "6-05" of the default
  // name and not the number 5016. Offset 19990 plus 48 bytes gives 20038, beyond the 20000 in the
  // file.
  const Case cases[] = {
      {"no change", 0, record_at, true},
      {"offset never recorded", 1, unrecorded_marker, true},
      {"own file unknown", 1, record_at, false},
      {"file no longer holds the record there", 1, record_at + 16, true},
      {"offset past the end of the file", 1, 19990, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    session.settings_changed = c.changed;
    record.file_offset = c.file_offset;
    session.program_file_name = c.name_known ? program.c_str() : nullptr;
    save_settings(session, &record, sizeof record);
    expect_untouched();
    // The flag is cleared before the other conditions are looked at, so a refused save is not
    // tried again until the next change.
    EXPECT_EQ(session.settings_changed, 0);
  }
}

TEST_F(SaveSettingsTest, MissingProgramFileIsSilent) {
  std::string gone = directory + "/moved-away";
  session.program_file_name = gone.c_str();
  save_settings(session, &record, sizeof record);
  expect_untouched();
}

TEST_F(SaveSettingsTest, CopyThatCannotBeWrittenLeavesTheOriginalWhole) {
  // The copy may grow only to 4 KB: like a full disk half-way through.
  struct rlimit saved_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  struct rlimit small = saved_limit;
  // Only the soft limit is lowered; the hard one stays, so the process may raise it again
  // afterwards.
  small.rlim_cur = 4096;
  // With the signal ignored, a write past the limit fails with an error and the save has to remove
  // its partial copy.
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  save_settings(session, &record, sizeof record);
  setrlimit(RLIMIT_FSIZE, &saved_limit);
  signal(SIGXFSZ, old_handler);
  expect_untouched();
}

TEST_F(SaveSettingsTest, CopyThatCannotBeCreatedLeavesTheOriginalWhole) {
  // A name so long that the copy's name beside it is too long for the directory.
  std::string long_name = directory + "/" + std::string(250, 'p');
  // The 250 characters and the 7 of ".XXXXXX" make 257, over the usual 255-byte limit for a file
  // name, so mkostemp fails.
  ASSERT_EQ(rename(program.c_str(), long_name.c_str()), 0);
  session.program_file_name = long_name.c_str();
  save_settings(session, &record, sizeof record);
  EXPECT_EQ(read_file(long_name), original);
  EXPECT_EQ(directory_entries(directory), std::vector<std::string>{std::string(250, 'p')});
}

TEST_F(SaveSettingsTest, FileItsUserMayNotWriteIsLeftAlone) {
  struct stat before;
  ASSERT_EQ(chmod(program.c_str(), 0555), 0);  // read-only, even for the superuser
  ASSERT_EQ(stat(program.c_str(), &before), 0);
  save_settings(session, &record, sizeof record);
  expect_untouched();
  struct stat after;
  ASSERT_EQ(stat(program.c_str(), &after), 0);
  // A save renames a new file into place, so an unchanged inode shows that no replacement
  // happened, even one with equal contents.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0555u);
}

TEST_F(SaveSettingsTest, SavedFileKeepsItsOwnerGroupAndMode) {
  // Another user's file that this one may write: only the superuser can
  // make one here.
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to give the file away";
  ASSERT_EQ(chown(program.c_str(), 65534, 65534), 0);
  // Set after chown, because a change of owner can clear the set-user-ID bit.
  ASSERT_EQ(chmod(program.c_str(), 04775), 0);  // set-user-ID survives too
  save_settings(session, &record, sizeof record);
  struct stat info;
  ASSERT_EQ(stat(program.c_str(), &info), 0);
  EXPECT_EQ(read_file(program).substr(record_at, sizeof record),
            std::string(reinterpret_cast<const char*>(&record), sizeof record));
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 04775u);
}

TEST_F(SaveSettingsTest, FileSizeLimitFailsTheSaveInsteadOfEndingTheProgram) {
  struct rlimit saved_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  struct rlimit small = saved_limit;
  small.rlim_cur = 4096;
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_DFL);  // as the program starts
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  save_settings(session, &record, sizeof record);
  setrlimit(RLIMIT_FSIZE, &saved_limit);
  // signal returns the handling in force until now, so one call both reads what the save left
  // behind and restores the earlier handler.
  void (*after)(int) = signal(SIGXFSZ, old_handler);
  expect_untouched();
  EXPECT_EQ(after, SIG_DFL);  // the signal's handling is back as it was
}

TEST(MendSettings, EachFieldOutOfRangeTakesItsDefault) {
  struct Case {
    const char* why;
    void (*damage)(TransmitSettings&);
    void (*expect)(TransmitSettings&);  // what a mended default record then differs in
  };
  // Ranges apply to the whole value: env 0xFF has bit 0 set, yet it becomes 0 because it is above
  // 1. Likewise baud index 9 falls back to 4, and bits 2 to 1.
  const Case cases[] = {
      {"COM 9", [](TransmitSettings& s) { s.com_number = 9; }, [](TransmitSettings&) {}},
      {"COM 0", [](TransmitSettings& s) { s.com_number = 0; }, [](TransmitSettings&) {}},
      {"LPT -1", [](TransmitSettings& s) { s.lpt_number = -1; }, [](TransmitSettings&) {}},
      {"parity 5", [](TransmitSettings& s) { s.parity_choice = 5; }, [](TransmitSettings&) {}},
      {"baud index 9", [](TransmitSettings& s) { s.baud_choice = 9; }, [](TransmitSettings&) {}},
      {"bits 2", [](TransmitSettings& s) { s.bits_choice = 2; }, [](TransmitSettings&) {}},
      {"port 7", [](TransmitSettings& s) { s.port_choice = 7; }, [](TransmitSettings&) {}},
      {"env 0xFF", [](TransmitSettings& s) { s.env_choice = 0xFF; }, [](TransmitSettings&) {}},
      {"name without its end byte",
       [](TransmitSettings& s) { std::memset(s.plot_file_name, 'A', 31); },
       [](TransmitSettings& s) {
         std::memset(s.plot_file_name, 'A', 30);
         // Index 30 is the last of the 31 bytes; the thirty characters before it survive the
         // mending.
         s.plot_file_name[30] = '\0';
       }},
      {"every field at the top of its range",
       [](TransmitSettings& s) {
         // The upper bounds are inclusive, so mending must leave all of these as they are.
         s.com_number = s.lpt_number = 4;
         s.env_choice = s.port_choice = s.bits_choice = 1;
         s.parity_choice = 2;
         s.baud_choice = 5;
       },
       [](TransmitSettings& s) {
         s.com_number = s.lpt_number = 4;
         s.env_choice = s.port_choice = s.bits_choice = 1;
         s.parity_choice = 2;
         s.baud_choice = 5;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TransmitSettings settings = default_transmit_settings();
    c.damage(settings);
    mend_settings(settings);
    TransmitSettings expected = default_transmit_settings();
    c.expect(expected);
    // The fields fill all 48 bytes with no padding between them, so memcmp sees nothing but field
    // values.
    EXPECT_EQ(std::memcmp(&settings, &expected, sizeof settings), 0);
  }
}

TEST(ProgramFileName, IsThisProgramsOwnFile) {
  SilentHost host;
  PlotSession session{host};
  // The name found points into the session's own program_path buffer, so it is valid only as long
  // as the session.
  find_program_file_name(session);
  ASSERT_NE(session.program_file_name, nullptr);
  struct stat named, running;
  ASSERT_EQ(stat(session.program_file_name, &named), 0);
  ASSERT_EQ(stat("/proc/self/exe", &running), 0);
  EXPECT_EQ(named.st_ino, running.st_ino);
  EXPECT_EQ(session.program_file_name[0], '/');
  session.program_file_name = nullptr;
}

}  // namespace
}  // namespace plot
