#include "convert/batch/safe_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_directory.h"

namespace convert {
namespace {

bool has_unnamed_files() {
  const int fd = open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

class SafeReplace : public test_support::TestDirectory {};

// While the new text is written the directory shows nothing new where the
// file system has files without a name; committed, the file is replaced with
// its mode kept, through a symbolic link, and no other name is left.
TEST_F(SafeReplace, TheNewTextHasNoNameUntilItIsComplete) {
  write_file("target.pho", "old");
  ASSERT_EQ(chmod("target.pho", 0640), 0);
  ASSERT_EQ(symlink("target.pho", "link.pho"), 0);
  const bool unnamed = has_unnamed_files();

  TemporaryFile temporary;
  ASSERT_TRUE(create_temporary_beside("link.pho", temporary));
  EXPECT_EQ(temporary.unnamed, unnamed);
  EXPECT_EQ(temporary.path.rfind(directory_.string() + "/.target.pho-", 0), 0u) << temporary.path;
  ASSERT_EQ(write(temporary.fd, "new", 3), 3);
  if (unnamed) {
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.pho", "target.pho"}));
    remove_active_temporary();  // as a signal handler would: nothing to remove
  }
  ASSERT_TRUE(commit_temporary(temporary));
  EXPECT_EQ(read_file("target.pho"), "new");
  EXPECT_EQ(entries(), (std::vector<std::string>{"link.pho", "target.pho"}));
  struct stat info {};
  ASSERT_EQ(lstat("link.pho", &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(stat("target.pho", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(SafeReplace, ADiscardedTemporaryLeavesTheOldFileAlone) {
  write_file("target.pho", "old");
  TemporaryFile temporary;
  ASSERT_TRUE(create_temporary_beside("target.pho", temporary));
  ASSERT_EQ(write(temporary.fd, "partial", 7), 7);
  discard_temporary(temporary);
  EXPECT_EQ(read_file("target.pho"), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"target.pho"});
}

// The name an unnamed file is to get may be taken meanwhile: another one is
// found, and the file that holds the name is not touched.
TEST_F(SafeReplace, ATakenNameIsNotOverwritten) {
  if (!has_unnamed_files()) GTEST_SKIP() << "no files without a name here";
  write_file("target.pho", "old");
  TemporaryFile temporary;
  ASSERT_TRUE(create_temporary_beside("target.pho", temporary));
  const std::string taken = temporary.path.substr(temporary.path.rfind('/') + 1);
  write_file(taken, "someone else's");
  ASSERT_EQ(write(temporary.fd, "new", 3), 3);
  ASSERT_TRUE(commit_temporary(temporary));
  EXPECT_EQ(read_file("target.pho"), "new");
  EXPECT_EQ(read_file(taken), "someone else's");
  EXPECT_EQ(entries(), (std::vector<std::string>{taken, "target.pho"}));
}

TEST_F(SafeReplace, ReplaceFileTextWritesANewFileToo) {
  ASSERT_TRUE(replace_file_text("new.txt", "text"));
  EXPECT_EQ(read_file("new.txt"), "text");
  EXPECT_EQ(entries(), std::vector<std::string>{"new.txt"});
  EXPECT_FALSE(replace_file_text("no-such-dir/new.txt", "text"));
}

}  // namespace
}  // namespace convert
