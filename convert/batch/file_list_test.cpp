/*
 * Drives the walk over a list of files, and the opening of inputs and outputs, through one
 * FileListService working on real files in a test directory. A test writes its files, sets
 * question_answer where an existing output will be met, runs the service, and then compares the
 * recorded calls, the posted messages, the asked questions and the directory's entries. The
 * service remembers an overwrite answer between calls, so the order of steps within a test
 * matters.
 */
#include "convert/batch/file_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/app/convert_session.h"
#include "convert/batch/safe_replace.h"
#include "tests/support/test_directory.h"

namespace convert {
namespace {

using test_support::asked_questions;
using test_support::posted_messages;

// One invocation of the walk's callback. The names are held as strings, so a record stays valid
// after the callback's pointers are gone; index counts from zero.
struct Call {
  std::string in;
  std::string out;
  int index;
  int count;
  // Compares the four members, so EXPECT_EQ on vectors checks names, numbering and order at once.
  bool operator==(const Call&) const = default;
};

// Prints a call as, for example, (a.pho -> out.01 0/1) when a comparison fails. It must stay in
// Call's namespace for gtest to find it.
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "(" << c.in << " -> " << c.out << " " << c.index << "/" << c.count << ")";
}

// gtest builds a new fixture for each test, so neither the recorded calls nor the state held by
// files carries over from one test to the next.
class FileList : public test_support::TestDirectory {
 protected:
  void SetUp() override {
    TestDirectory::SetUp();
    files.register_extensions({"CNV"});
  }

  // Walks the pattern, recording every call; stop_at makes that call stop
  // the walk.
  int walk(const char* pattern, const char* out, int max = 0, int stop_at = -1) {
    calls.clear();
    return files.walk_file_list(
        [&](const char* in, const char* o, int index, int count) {
          calls.push_back({in, o, index, count});
          // The call is already recorded here, so size() - 1 is its index: stop_at 2 returns 0 on
          // the third call and leaves three records. The default -1 matches no call, as the size
          // is at least 1.
          return static_cast<int>(calls.size()) - 1 == stop_at ? 0 : 1;
        },
        pattern, out, max);
  }

  // Opens the output as run_file does, writes text and settles it.
  bool convert_to(const char* path, const std::string& text, ErrorCode result = ErrorCode::none) {
    // Null stands for a refused question as well as for an output that cannot be opened; callbacks
    // built on this turn either into the 0 that stops the walk.
    const std::unique_ptr<OutputFile> out = files.open_output(path);
    if (out == nullptr) return false;
    // A failed write is reported but does not return, so the output is still closed with the given
    // result.
    EXPECT_TRUE(out->write(text.data(), text.size()));
    return out->close(result);
  }

  // What out reads back as, from its start.
  static std::string read_back(OutputFile& out) {
    const std::unique_ptr<InputFile> in = out.read_back();
    // A marker rather than an empty string, so that an output that cannot be read is not mistaken
    // for an empty one.
    if (in == nullptr) return "(cannot be read back)";
    std::string text;
    char buffer[256];
    // Ends on 0 at the end of the file and on -1 for an error, so a failing read shows up as text
    // that is too short.
    for (ssize_t n; (n = in->read(buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  }

  FileListService files{session.host};
  std::vector<Call> calls;
};

TEST_F(FileList, SortedListGoesToNumberedOutputs) {
  for (const char* name :
       {"b.gbr", "A.GBR", "c.gbr", "d.pho", "x.cnv", "y.Env", "z.CAM", "w.dri"}) {
    write_file(name, "X0Y0D02*");
  }
  // The pattern is matched without regard to case, and the number takes the place of the extension
  // of out.pho.
  EXPECT_EQ(walk("*.gbr", "out.pho"), 1);
  EXPECT_EQ(calls,
            (std::vector<Call>{
                {"A.GBR", "out.01", 0, 3}, {"b.gbr", "out.02", 1, 3}, {"c.gbr", "out.03", 2, 3}}));
  // An output name without an extension gives the same numbered names; d.pho now matches too,
  // which raises the count in every call to 4.
  EXPECT_EQ(walk("*", "out"), 1);
  EXPECT_EQ(calls, (std::vector<Call>{{"A.GBR", "out.01", 0, 4},
                                      {"b.gbr", "out.02", 1, 4},
                                      {"c.gbr", "out.03", 2, 4},
                                      {"d.pho", "out.04", 3, 4}}))
      << "environment and library files are never listed";
  EXPECT_TRUE(posted_messages.empty());
}

TEST_F(FileList, ReportOfTheActionIsNotListed) {
  write_file("a.pho", "X0Y0D02*");
  write_file("report.cvt", "\n\n  ---- CONVERT Report ----\n");
  EXPECT_EQ(walk("*", "out.pho"), 1);
  EXPECT_EQ(calls, (std::vector<Call>{{"a.pho", "out.01", 0, 1}}));

  // The same file under another name is the report all the same.
  ASSERT_EQ(link("report.cvt", "copy.pho"), 0);
  // The link matches the pattern and has the same extension as a.pho, so neither of these can be
  // what keeps it off the list.
  EXPECT_EQ(walk("*.pho", "out.pho"), 1);
  EXPECT_EQ(calls, (std::vector<Call>{{"a.pho", "out.01", 0, 1}}));
}

TEST_F(FileList, InPlaceAndSingleNames) {
  write_file("a.pho", "1");
  write_file("b.PHO", "2");
  // A wildcard output means in place: each file is its own output. The spelling comes from the
  // input, so a.pho stays in lower case although the output pattern says PHO.
  EXPECT_EQ(walk("*.pho", "*.PHO"), 1);
  EXPECT_EQ(calls, (std::vector<Call>{{"a.pho", "a.pho", 0, 2}, {"b.PHO", "b.PHO", 1, 2}}));

  EXPECT_EQ(walk("missing.pho", "out.pho"), 1) << "a single name is handed on as it is";
  // A count of 0 tells a single name from a list of one, which has count 1. The output name is
  // then passed on without a number.
  EXPECT_EQ(calls, (std::vector<Call>{{"missing.pho", "out.pho", 0, 0}}));
  // The callback's result is also the walk's result for a single name.
  EXPECT_EQ(walk("a.pho", "out.pho", 0, 0), 0);
}

TEST_F(FileList, LimitsAndFailuresOfTheList) {
  // The numbers 100 to 139 all have three digits, so the order of the names as text is also their
  // numeric order.
  for (int i = 0; i < 40; ++i) write_file("f" + std::to_string(100 + i) + ".pho", "");
  EXPECT_EQ(walk("*.pho", "out.pho"), 1);
  // With max 0 the list stops at 32 of the 40 files. This must be an ASSERT, because calls.back()
  // below needs a call to look at.
  ASSERT_EQ(calls.size(), 32u);
  for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_LT(calls[i - 1].in, calls[i].in);
  // The input name is taken from the call itself, so this checks the numbering only and leaves
  // open which of the 40 files were listed.
  EXPECT_EQ(calls.back(), (Call{calls.back().in, "out.32", 31, 32}));
  EXPECT_EQ(walk("*.pho", "out.pho", 5), 1);
  EXPECT_EQ(calls.size(), 5u);

  EXPECT_EQ(walk("*.pho", "out.pho", 0, 2), 0) << "a failed file stops the walk";
  EXPECT_EQ(calls.size(), 3u);

  // Three ways to find nothing: no match in the directory, a directory that does not exist, and
  // the same with a long path.
  const char* none[] = {"*.zzz", "nodir/*.pho", "a-pattern-much-longer-than-30/*.pho"};
  for (const char* pattern : none) {
    posted_messages.clear();
    EXPECT_EQ(walk(pattern, "out.pho"), 0) << pattern;
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(posted_messages.size(), 1u) << pattern;
    // The message quotes the pattern as it was given, the long one uncut.
    EXPECT_EQ(posted_messages[0], std::string("\aCan't read file '") + pattern + "'");
  }
}

TEST_F(FileList, NamesWithWildcardCharactersDoNotRestartTheSearch) {
  write_file("a*b.pho", "");
  write_file("c?.pho", "");
  write_file("d.pho", "");
  // A found name such as a*b.pho is a plain name from here on. Each file gets one call, and none
  // is expanded again as a pattern.
  EXPECT_EQ(walk("*.pho", "out.pho"), 1);
  EXPECT_EQ(calls, (std::vector<Call>{{"a*b.pho", "out.01", 0, 3},
                                      {"c?.pho", "out.02", 1, 3},
                                      {"d.pho", "out.03", 2, 3}}));
}

TEST_F(FileList, NumberedNames) {
  struct Case {
    const char* path;
    int n;
    const char* expected;
  };
  const Case cases[] = {
      {"out.pho", 3, "out.03"}, {"out", 1, "out.01"},
      {"a.b.c", 12, "a.12"},    {"../dir.d/out.pho", 2, "../dir.d/out.02"},
      {"./out", 7, "./out.07"}, {"out.pho", 100, "out.100"},
  };
  // The name is cut at the first dot after the last slash: a.b.c with 12 gives a.12, while the
  // dots in ../dir.d/ and ./ stay. Numbers are padded to two digits and grow beyond that, as in
  // out.100.
  for (const Case& c : cases) EXPECT_EQ(files.numbered_name(c.path, c.n), c.expected) << c.path;
}

TEST_F(FileList, ReplacingAnExistingOutputKeepsItUntilSuccess) {
  write_file("out.pho", "old contents");
  // An unusual mode, so that the check at the end can tell a kept mode from one given to a new
  // file.
  ASSERT_EQ(chmod("out.pho", 0640), 0);

  test_support::question_answer = 'N';
  EXPECT_EQ(files.open_output("out.pho"), nullptr);
  ASSERT_EQ(asked_questions.size(), 1u);
  EXPECT_EQ(asked_questions[0], "\aDo you want to overwrite file 'out.pho'?(Y/N): ");
  EXPECT_TRUE(posted_messages.empty()) << "a refusal shows no message";

  // A failed conversion leaves the old file byte for byte, and no temporary.
  test_support::question_answer = 'Y';
  const std::unique_ptr<OutputFile> out = files.open_output("out.pho");
  ASSERT_NE(out, nullptr);
  // The target has no directory part, so the temporary's path begins with the dot of its own name.
  EXPECT_EQ(files.temp_path()[0], '.') << files.temp_path();
  EXPECT_NE(files.temp_path(), "out.pho");
  std::vector<std::string> list;
  EXPECT_EQ(files.expand_file_list("*", list, 0), 1) << "the temporary is never listed";
  ASSERT_TRUE(out->write("partial", 7));
  // True although the conversion failed: dropping the temporary is what this close was asked to
  // do.
  EXPECT_TRUE(out->close(ErrorCode::bad_block));
  EXPECT_EQ(read_file("out.pho"), "old contents");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.pho"});

  // The answer holds for the walk; success replaces the file, mode kept.
  asked_questions.clear();
  // The yes given before the failed conversion still counts, so this second opening asks nothing.
  EXPECT_TRUE(convert_to("out.pho", "new contents"));
  EXPECT_TRUE(asked_questions.empty());
  EXPECT_EQ(read_file("out.pho"), "new contents");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.pho"});
  struct stat info {};
  ASSERT_EQ(stat("out.pho", &info), 0);
  // The mask removes the file type bits, which st_mode holds as well.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// An output that does not read back is kept for a look, under the name
// that is read back: the old file stays, the temporary is not removed.
TEST_F(FileList, AnOutputThatDoesNotReadBackIsKeptBesideTheOldFile) {
  write_file("out.pho", "old contents");
  test_support::question_answer = 'Y';
  const std::unique_ptr<OutputFile> out = files.open_output("out.pho");
  ASSERT_NE(out, nullptr);
  // (The temporary may have no name yet: it is read through its descriptor.)
  ASSERT_TRUE(out->readable());
  ASSERT_TRUE(out->write("*X1D1*", 6));
  EXPECT_EQ(read_back(*out), "*X1D1*") << "readable before it is closed";
  const std::string kept = out->keep();
  // rfind from position 0 can match only at the start, so this tests the prefix; the letters after
  // it differ from run to run.
  EXPECT_EQ(kept.rfind(".out.pho-", 0), 0u) << kept;
  // keep finishes the output just as close does, so it can no longer be read back through out.
  EXPECT_FALSE(out->readable());
  EXPECT_EQ(read_file("out.pho"), "old contents");
  EXPECT_EQ(read_file(kept), "*X1D1*");
  EXPECT_EQ(entries(), (std::vector<std::string>{kept, "out.pho"}));

  // A new output is read back and kept where it was written; the null
  // device and other devices are not read back.
  const std::unique_ptr<OutputFile> fresh = files.open_output("new.pho");
  ASSERT_NE(fresh, nullptr);
  ASSERT_TRUE(fresh->write("*X2D1*", 6));
  EXPECT_TRUE(fresh->readable());
  // A new output is written under its final name, so the bytes are there before it is closed.
  EXPECT_EQ(read_back(*fresh), read_file("new.pho"));
  EXPECT_EQ(read_back(*fresh), "*X2D1*");
  EXPECT_EQ(fresh->keep(), "new.pho");
  EXPECT_TRUE(std::filesystem::exists("new.pho"));
  for (const char* device : {"NUL", "/dev/null"}) {
    const std::unique_ptr<OutputFile> null = files.open_output(device);
    ASSERT_NE(null, nullptr) << device;
    EXPECT_FALSE(null->readable()) << device;
    EXPECT_EQ(null->read_back(), nullptr) << device;
    EXPECT_TRUE(null->close(ErrorCode::none)) << device;
  }
}

// A name that nearly fills the directory's limit leaves no room for the
// temporary's own dot and suffix: the temporary is named from the part of
// it that fits, and the output (or a picture) is replaced all the same.
TEST_F(FileList, NamesAtTheLengthLimitAreReplaced) {
  test_support::question_answer = 'Y';
  // With a limit of 255, the dot, the dash and six letters leave 247 for the name. 200 fits whole,
  // 248 is the first length that gets cut, and 255 is the longest name possible.
  for (const std::size_t length : {200u, 248u, 255u}) {
    const std::string name(length, 'n');
    write_file(name, "old contents");
    EXPECT_TRUE(convert_to(name.c_str(), "new contents")) << length;
    EXPECT_EQ(read_file(name), "new contents") << length;
    // The streamed posted_messages[0] is evaluated only when the expectation fails, and then there
    // is a message to show.
    EXPECT_TRUE(posted_messages.empty()) << length << ": " << posted_messages[0];
    EXPECT_TRUE(replace_file_text(name, "a picture")) << length;
    EXPECT_EQ(read_file(name), "a picture") << length;
    EXPECT_EQ(entries(), std::vector<std::string>{name}) << length;
    // Each length starts from an empty directory, which the check of the entries relies on.
    ASSERT_EQ(unlink(name.c_str()), 0);
  }
}

TEST_F(FileList, InPlaceConversionReadsTheOldFileWhileWritingTheNew) {
  write_file("a.pho", "X1Y1D01*");
  test_support::question_answer = 'Y';
  std::unique_ptr<InputFile> in = files.open_input("a.pho");
  ASSERT_NE(in, nullptr);
  // The output goes to a temporary, so opening it does not empty the file that in is still to
  // read.
  const std::unique_ptr<OutputFile> out = files.open_output("a.pho");
  ASSERT_NE(out, nullptr);
  char buffer[32] = {};
  ASSERT_EQ(in->read(buffer, sizeof buffer), 8);
  ASSERT_TRUE(out->write("*X1Y1D1*", 8));
  in.reset();
  EXPECT_TRUE(out->close(ErrorCode::none));
  EXPECT_EQ(read_file("a.pho"), "*X1Y1D1*");
  EXPECT_EQ(asked_questions.size(), 1u);
}

TEST_F(FileList, ANewOutputClearsTheOverwriteAnswer) {
  write_file("in.01", "");
  write_file("in.02", "");
  write_file("in.03", "");
  write_file("out.01", "old 1");
  write_file("out.03", "old 3");
  test_support::question_answer = 'Y';
  // out.02 does not exist, so it is opened as a new output between two replacements. That drops
  // the yes given for out.01, and out.03 has to be asked about again.
  EXPECT_EQ(files.walk_file_list([&](const char*, const char* out, int,
                                     int) { return convert_to(out, out) ? 1 : 0; },
                                 "in.*", "out.pho", 0),
            1);
  EXPECT_EQ(asked_questions,
            (std::vector<std::string>{"\aDo you want to overwrite file 'out.01'?(Y/N): ",
                                      "\aDo you want to overwrite file 'out.03'?(Y/N): "}));
  EXPECT_EQ(read_file("out.01"), "out.01");
  EXPECT_EQ(read_file("out.02"), "out.02");
  EXPECT_EQ(read_file("out.03"), "out.03");

  // Refusing stops the walk and keeps the old file.
  asked_questions.clear();
  test_support::question_answer = 'n';
  EXPECT_EQ(files.walk_file_list([&](const char*, const char* out, int,
                                     int) { return convert_to(out, "new") ? 1 : 0; },
                                 "in.*", "out.pho", 0),
            0);
  // The first walk ended on a yes, yet this one asks at its first output: an answer does not last
  // into the next walk.
  EXPECT_EQ(asked_questions.size(), 1u);
  EXPECT_EQ(read_file("out.01"), "out.01");
  EXPECT_EQ(read_file("out.02"), "out.02");
}

TEST_F(FileList, FullDiskDuringReplacementKeepsTheOldFile) {
  write_file("out.pho", "old contents");
  test_support::question_answer = 'Y';
  const std::unique_ptr<OutputFile> out = files.open_output("out.pho");
  ASSERT_NE(out, nullptr);
  bool written = true;
  {
    // The inner block ends the limit object before the output is read back and closed.
    test_support::FileSizeLimit limit(4);
    ASSERT_TRUE(limit.active());
    written = out->write("more than four bytes", 20);
  }
  EXPECT_FALSE(written) << "only four bytes fit";
  // A failed write is not undone: the part that fitted stays in the temporary until close discards
  // it.
  EXPECT_EQ(read_back(*out), "more");
  // The writer sees the failed write and fails the file with ErrorCode::disk_write.
  EXPECT_TRUE(out->close(ErrorCode::disk_write));
  EXPECT_EQ(read_file("out.pho"), "old contents");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.pho"});
}

TEST_F(FileList, OnlyATemporaryOutputIsSynced) {
  write_file("old.pho", "old contents");
  test_support::question_answer = 'Y';
  struct Case {
    const char* path;
    bool synced;
  };
  const Case cases[] = {
      {"new.pho", false}, {"old.pho", true}, {"NUL", false}, {"/dev/null", false}};
  for (const Case& c : cases) {
    const std::unique_ptr<OutputFile> out = files.open_output(c.path);
    ASSERT_NE(out, nullptr) << c.path;
    // Only old.pho exists beforehand, so it alone is replaced through a temporary, whose contents
    // must reach the disk before the rename.
    EXPECT_EQ(out->syncs(), c.synced) << c.path;
    EXPECT_TRUE(out->close(ErrorCode::none)) << c.path;
    EXPECT_FALSE(out->syncs()) << c.path << " once closed";
  }
}

TEST_F(FileList, OutputsThatAreNotPlainFiles) {
  EXPECT_TRUE(convert_to("NUL", "nothing"));
  // The null device's name is recognised in either case; otherwise a file called nul would appear
  // among the entries.
  EXPECT_TRUE(convert_to("nul", "nothing"));
  EXPECT_TRUE(convert_to("/dev/null", "nothing")) << "a device is written straight";
  EXPECT_TRUE(asked_questions.empty());
  EXPECT_TRUE(entries().empty());

  mkdir("sub", 0755);
  for (const char* path : {"sub", "nodir/out.pho"}) {
    posted_messages.clear();
    EXPECT_EQ(files.open_output(path), nullptr);
    ASSERT_EQ(posted_messages.size(), 1u);
    EXPECT_EQ(posted_messages[0], std::string("\aCan't write file '") + path + "'");
  }
}

TEST_F(FileList, InputsThatCannotBeRead) {
  mkdir("sub", 0755);
  // POSIX lets a directory be opened for reading, so a successful open alone is not enough to
  // accept sub as an input.
  for (const char* path : {"missing.pho", "sub"}) {
    posted_messages.clear();
    EXPECT_EQ(files.open_input(path), nullptr);
    ASSERT_EQ(posted_messages.size(), 1u);
    EXPECT_EQ(posted_messages[0], std::string("\aCan't read file '") + path + "'");
  }
}

TEST_F(FileList, TimestampIsTheDateTextWithItsLineEnd) {
  // "Tue Jan 01 00:00:00 1970\n": a letter where the model has one, a digit
  // where it has one, the rest exactly.
  const std::string text = files.timestamp_text();
  const std::string model = "Aaa Aaa 00 00:00:00 0000\n";
  // The loop below indexes text by the model's length, so a different size must end the test here.
  ASSERT_EQ(text.size(), model.size()) << text;
  for (std::size_t i = 0; i < model.size(); ++i) {
    // isalpha and isdigit are undefined for negative values, which a plain char may hold.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (model[i] == 'A' || model[i] == 'a') {
      EXPECT_TRUE(std::isalpha(c)) << text;
    } else if (model[i] == '0') {
      EXPECT_TRUE(std::isdigit(c)) << text;
    } else {
      EXPECT_EQ(text[i], model[i]) << text;
    }
  }
  const std::string day = text.substr(0, 3);
  // Day names start at multiples of 3: Mon is found at 3, while a wrong unM would be found at 1
  // and rejected.
  const std::size_t at = std::string("SunMonTueWedThuFriSat").find(day);
  EXPECT_TRUE(at != std::string::npos && at % 3 == 0) << text;
}

}  // namespace
}  // namespace convert
