/*
 * Checks the shared test helpers by their effect on the file system: bytes written and read back,
 * a directory tree gone with its object, the current directory put back. Inner braces end an
 * object's life early, so that the expectation after them sees what its destructor did.
 */
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace test_support {
namespace {

namespace fs = std::filesystem;

TEST(TestSupport, FilesGoThereAndBackByteForByte) {
  TemporaryDirectory directory;
  const std::string path = directory.path() + "/bytes";
  // The length 6 is given because the second byte is NUL, where a plain C string would end.
  const std::string bytes("a\0b\r\n\xff", 6);
  write_file(path, bytes);
  EXPECT_EQ(read_file(path), bytes);
  write_file(path, "");
  EXPECT_EQ(read_file(path), "");
  EXPECT_EQ(read_file(directory.path() + "/missing"), "");
}

TEST(TestSupport, TemporaryDirectoryGoesWithAllItHolds) {
  std::string path;
  {
    TemporaryDirectory directory("support");
    path = directory.path();
    EXPECT_EQ(path.rfind("/tmp/support-", 0), 0u) << path;
    ASSERT_TRUE(fs::is_directory(path));
    fs::create_directories(path + "/locked/inner");
    write_file(path + "/locked/inner/file", "x");
    // For an ordinary user a tree that cannot be listed or emptied until the destructor has
    // changed both modes.
    ASSERT_EQ(chmod((path + "/locked/inner").c_str(), 0), 0);
    ASSERT_EQ(chmod((path + "/locked").c_str(), 0555), 0);
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(TestSupport, TwoTemporaryDirectoriesDiffer) {
  TemporaryDirectory first, second;
  EXPECT_NE(first.path(), second.path());
}

TEST(TestSupport, CurrentDirectoryComesBack) {
  const fs::path before = fs::current_path();
  TemporaryDirectory directory;
  {
    CurrentDirectory inside(directory.path());
    // The system reports the current directory with symbolic links resolved, hence canonical.
    EXPECT_EQ(fs::current_path(), fs::canonical(directory.path()));
  }
  EXPECT_EQ(fs::current_path(), before);
}

}  // namespace
}  // namespace test_support
