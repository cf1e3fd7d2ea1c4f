// convert when things go wrong around it: killed in the middle of an
// in-place conversion, a disk that fills, inputs that change while the walk
// runs, outputs it may not write, long file lists, awkward names and Ctrl-C.
// Each case checks that nothing is lost and that the right message is shown.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/eventually.h"
#include "tests/support/run_convert.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::write_file;

bool exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

long file_size(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// A process that opens a FIFO for writing (waiting for its reader), writes
// text and holds it open for hold_seconds before it closes it; killed when
// it is left unfinished.
class FifoWriter {
 public:
  FifoWriter(const std::string& fifo, const std::string& text, unsigned hold_seconds) {
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(fifo.c_str(), O_WRONLY);
      if (fd < 0) _exit(1);
      if (!text.empty() && write(fd, text.data(), text.size()) < 0) _exit(1);
      sleep(hold_seconds);
      _exit(0);
    }
  }
  ~FifoWriter() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

 private:
  pid_t pid_ = -1;
};

// A process that, after delay_ms, opens a FIFO for reading and copies what
// comes into a file, a little at a time (so that the writer has to wait
// for it), until the writer closes; killed when it is left unfinished.
class FifoReader {
 public:
  FifoReader(const std::string& fifo, const std::string& copy, unsigned delay_ms) {
    pid_ = fork();
    if (pid_ == 0) {
      usleep(delay_ms * 1000);
      const int in = open(fifo.c_str(), O_RDONLY);
      const int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0) _exit(1);
      char buffer[4096];
      for (int chunk = 0;; ++chunk) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n <= 0) _exit(n == 0 ? 0 : 1);
        if (write(out, buffer, static_cast<size_t>(n)) != n) _exit(1);
        if (chunk < 20) usleep(10000);
      }
    }
  }
  // The reader's exit status once the writer has closed.
  int finish() {
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~FifoReader() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

 private:
  pid_t pid_ = -1;
};

// A photoplot file of about `size` bytes in the default input format:
// traces, moves and flashes with a few apertures, ending with M02.
std::string photoplot(std::size_t size, unsigned seed = 1) {
  std::string text = "G90*\nG54D10*\n";
  text.reserve(size + 64);
  unsigned state = seed;
  char block[64];
  for (int i = 0; text.size() < size; ++i) {
    state = state * 1103515245u + 12345u;
    const int x = static_cast<int>(state >> 8) % 20000;
    const int y = static_cast<int>(state >> 16) % 20000;
    if (i % 500 == 0) {
      std::snprintf(block, sizeof block, "G54D%d*\n", 10 + (i / 500) % 5);
    } else {
      std::snprintf(block, sizeof block, "X%dY%dD0%d*\n", x, y, 1 + i % 3);
    }
    text += block;
  }
  return text + "M02*\n";
}

using Outcome = test_support::ConvertRun;

// How convert is started.
struct Launch {
  std::vector<std::string> arguments;
  long file_size_limit = -1;            // RLIMIT_FSIZE in bytes, SIGXFSZ at its default
  uid_t user = static_cast<uid_t>(-1);  // run as this user (root can switch)
};

// convert --batch started in dir, killed when it is left unfinished.
class Convert {
 public:
  Convert(const std::string& dir, const Launch& launch) : dir_(dir) {
    std::vector<std::string> arguments{"--batch"};
    arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
    const rlim_t limit =
        launch.file_size_limit < 0 ? RLIM_INFINITY : static_cast<rlim_t>(launch.file_size_limit);
    pid_ = test_support::start_convert(dir, arguments, limit, launch.user);
  }
  ~Convert() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      finish();
    }
  }
  Convert(const Convert&) = delete;
  Convert& operator=(const Convert&) = delete;

  pid_t pid() const { return pid_; }

  Outcome finish() {
    done_ = true;
    return test_support::finish_convert(dir_, pid_);
  }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  bool done_ = false;
};

Outcome run_convert(const std::string& dir, const Launch& launch) {
  Convert convert(dir, launch);
  return convert.finish();
}

// Waits until test() holds, for at most a minute, looking often enough to
// catch a file while it grows; false when it never did.
template <typename Test>
bool wait_for(Test test) {
  return test_support::eventually(test, std::chrono::seconds(60), std::chrono::microseconds(200));
}

class Fault : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir + "/" + name; }

  // The names in the directory besides what convert always leaves there.
  std::set<std::string> names(const std::string& sub = "") const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(sub.empty() ? dir : path(sub))) {
      const std::string name = entry.path().filename().string();
      if (name != "report.cvt" && name != ".stdout" && name != ".stderr") found.insert(name);
    }
    return found;
  }

  // The input column of report.cvt's file lines: "  " and the input name
  // up to column 42, then the output name.
  std::vector<std::string> report_inputs() const {
    const std::string report = read_file(path("report.cvt"));
    std::vector<std::string> inputs;
    const std::size_t columns = report.find("--Output--\n");
    if (columns == std::string::npos) return inputs;
    for (std::size_t at = columns + 11; at < report.size() && report.compare(at, 2, "  ") == 0;) {
      const std::size_t end = report.find('\n', at);
      std::string input = report.substr(at + 2, std::min<std::size_t>(40, end - at - 2));
      input.erase(input.find_last_not_of(' ') + 1);
      inputs.push_back(input);
      at = end + 1;
    }
    return inputs;
  }

  bool report_complete() const {
    const std::string report = read_file(path("report.cvt"));
    return report.find("---- CONVERT Report ----") != std::string::npos &&
           (report.find("No plot data!") != std::string::npos ||
            report.find(" D Code   Mapped to    Traces      Pads\n") != std::string::npos);
  }

  test_support::TemporaryDirectory test_directory{"fault_test"};
  const std::string dir = test_directory.path();
};

// Killed early and half way through the new text: where the file system
// has files without a name the new text has none until it is complete, and
// nothing is left behind; elsewhere at most the one named temporary file.
TEST_F(Fault, KilledInTheMiddleOfAnInPlaceConversionKeepsTheOriginal) {
  const std::string original = photoplot(60u << 20);
  const bool unnamed = test_support::has_unnamed_files(dir);
  for (const long written : {256L << 10, static_cast<long>(original.size() / 2)}) {
    SCOPED_TRACE(written);
    write_file(path("big.pho"), original);
    Convert convert(dir, {{"--yes", "--in", "big.pho", "--out", "big.pho"}});
    // Kill it once that much of the new text is written.
    std::string temporary;
    const bool writing = wait_for([&] {
      if (unnamed) return test_support::unnamed_file_size(convert.pid(), dir) > written;
      for (const std::string& name : names()) {
        if (name != "big.pho" && file_size(path(name)) > written) temporary = name;
      }
      return !temporary.empty();
    });
    ASSERT_TRUE(writing) << "no temporary file grew: " << read_file(path(".stderr"));
    kill(convert.pid(), SIGKILL);
    EXPECT_EQ(convert.finish().status, 128 + SIGKILL);

    EXPECT_TRUE(read_file(path("big.pho")) == original) << "the original changed";
    const std::set<std::string> left = names();
    if (unnamed) {
      EXPECT_EQ(left, std::set<std::string>{"big.pho"}) << "a stray file is left";
    } else {
      EXPECT_EQ(left, (std::set<std::string>{"big.pho", temporary}));
      EXPECT_EQ(temporary[0], '.') << "a temporary file that a wildcard list would pick up";
    }

    // The next run over every file lists the original alone.
    const Outcome next = run_convert(dir, {{"--in", "*", "--out", "next"}});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(report_inputs(), std::vector<std::string>{"big.pho"});
    EXPECT_TRUE(exists(path("next.01")));
    EXPECT_FALSE(exists(path("next.02")));
    for (const std::string& name : names()) fs::remove(path(name));
  }
}

// A file size limit stands for a full disk: writes past it fail.
TEST_F(Fault, FullDiskDuringConvertAndSplitLosesNothing) {
  const std::string small_part = photoplot(20 << 10, 2);
  const std::string big_part = photoplot(1 << 20, 3);
  const std::string old_text = "the old output\n";
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> arguments;
    std::vector<std::string> existing;  // outputs there before, to be kept
    std::set<std::string> after;        // every name left in the directory
    std::vector<std::string> complete;  // outputs written in full
    long limit = 256 << 10;
  };
  const std::vector<Case> cases = {
      {"new output",
       big_part,
       {"--in", "in.pho", "--out", "out.pho"},
       {},
       {"in.pho", "out.pho"},
       {}},
      // clang-format off
      {"existing output", big_part, {"--yes", "--in", "in.pho", "--out", "out.pho"}, {"out.pho"},
       {"in.pho", "out.pho"}, {}},
      {"in place", big_part, {"--yes", "--in", "in.pho", "--out", "in.pho"}, {"in.pho"},
       {"in.pho"}, {}},
      {"split, second part too big", small_part + big_part + small_part,
       {"--yes", "--action", "split", "--in", "in.pho", "--out", "out.pho"}, {"out.02"},
       {"in.pho", "out.01", "out.02"}, {"out.01"}},
      // clang-format on
      // The disk fills after the write-back of the first megabytes has begun.
      {"existing output, full after its write-back started",
       photoplot(12 << 20, 4),
       {"--yes", "--in", "in.pho", "--out", "out.pho"},
       {"out.pho"},
       {"in.pho", "out.pho"},
       {},
       6 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    ASSERT_TRUE(fs::create_directory(dir));
    write_file(path("in.pho"), c.input);
    for (const std::string& name : c.existing) {
      if (name != "in.pho") write_file(path(name), old_text);
    }

    const Outcome run = run_convert(dir, {c.arguments, c.limit});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Disk write error (Disk full, etc.)"), std::string::npos) << run.err;
    EXPECT_EQ(names(), c.after);
    for (const std::string& name : c.existing) {
      EXPECT_TRUE(read_file(path(name)) == (name == "in.pho" ? c.input : old_text))
          << name << " was not kept";
    }
    for (const std::string& name : c.complete) {
      const std::string text = read_file(path(name));
      EXPECT_EQ(text.substr(text.size() - 4), "M02*") << name << " was cut short";
    }
    EXPECT_TRUE(report_complete()) << read_file(path("report.cvt"));
  }
}

// The disk fills while the report is written: the conversion stands, and
// the run says the report is not complete.
TEST_F(Fault, FullDiskDuringTheReportFailsTheRun) {
  const std::string text = "G90*\nG54D10*\nX1000Y1000D02*\nX2000Y2000D01*\nM02*\n";
  write_file(path("in.pho"), text);
  const Outcome run = run_convert(dir, {{"--in", "in.pho", "--out", "out.pho"}, 250});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Can't write file 'report.cvt'"), std::string::npos) << run.err;
  EXPECT_EQ(read_file(path("out.pho")), "*G90*D10*X1000Y1000D2*X2000Y2000D1*M02*");
}

// A read error in the middle of an input (here from the start: the first
// page of a process's memory is not mapped) fails the file; it once ended
// the input quietly, and the cut conversion replaced the old output.
TEST_F(Fault, ReadErrorFailsTheFileAndKeepsTheOldOutput) {
  write_file(path("out.pho"), "the old output\n");
  for (const char* output : {"out.pho", "new.pho"}) {
    SCOPED_TRACE(output);
    const Outcome run = run_convert(dir, {{"--yes", "--in", "/proc/self/mem", "--out", output}});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Can't read file '/proc/self/mem'"), std::string::npos) << run.err;
    EXPECT_EQ(read_file(path("out.pho")), "the old output\n");
  }
  EXPECT_EQ(names(), (std::set<std::string>{"new.pho", "out.pho"}));
}

// The action's own report as its output: the converted text once replaced
// the report, whose lines then went to a file no longer there, and the run
// said it had written both.
TEST_F(Fault, ReportIsNotAnOutput) {
  write_file(path("in.pho"), photoplot(500));
  for (const char* output : {"report.cvt", "./report.cvt"}) {
    SCOPED_TRACE(output);
    const Outcome run = run_convert(dir, {{"--yes", "--in", "in.pho", "--out", output}});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(std::string("Can't write file '") + output + "'"), std::string::npos)
        << run.err;
    EXPECT_TRUE(report_complete()) << read_file(path("report.cvt"));
    EXPECT_EQ(names(), std::set<std::string>{"in.pho"});
  }
}

TEST_F(Fault, ReadOnlyOutputDirectoryIsReportedAndLeftAlone) {
  // Permission bits do not hold root back: as root the program runs as
  // the unprivileged user 65534, which they do hold back.
  Launch launch;
  if (geteuid() == 0) {
    launch.user = 65534;
    ASSERT_EQ(chown(dir.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  write_file(path("in.pho"), photoplot(4 << 10));
  ASSERT_TRUE(fs::create_directory(path("ro")));
  write_file(path("ro/old.pho"), "kept\n");
  ASSERT_EQ(chmod(path("ro").c_str(), 0555), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(path("in.pho").c_str(), 65534, 65534), 0);
  }
  // The unprivileged user must be able to start the program at all.
  if (launch.user != static_cast<uid_t>(-1) &&
      run_convert(dir, {{"--version"}, -1, launch.user}).status != 0) {
    GTEST_SKIP() << "user 65534 cannot run " << BINARY_DIR << "/bin/convert";
  }

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"new output", {"--in", "in.pho", "--out", "ro/new.pho"}, "Can't write file 'ro/new.pho'"},
      {"existing output",
       {"--yes", "--in", "in.pho", "--out", "ro/old.pho"},
       "Can't write file 'ro/."},  // the temporary file beside it
      {"split",
       {"--action", "split", "--in", "in.pho", "--out", "ro/part.pho"},
       "Can't write file 'ro/part.01'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    launch.arguments = c.arguments;
    const Outcome run = run_convert(dir, launch);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(names("ro"), std::set<std::string>{"old.pho"});
    EXPECT_EQ(read_file(path("ro/old.pho")), "kept\n");
    EXPECT_TRUE(report_complete());
  }
}

TEST_F(Fault, FortyMatchingFilesProcessThirtyTwo) {
  for (int i = 0; i < 40; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%02d.pho", i);
    write_file(path(name), photoplot(200, static_cast<unsigned>(i)));
  }
  const Outcome run = run_convert(dir, {{"--in", "*.pho", "--out", "out"}});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> inputs = report_inputs();
  ASSERT_EQ(inputs.size(), 32u);
  EXPECT_TRUE(exists(path("out.32")));
  EXPECT_FALSE(exists(path("out.33")));
  // The 32 form a sorted list, so each output belongs to one input.
  for (std::size_t i = 1; i < inputs.size(); ++i) EXPECT_LT(inputs[i - 1], inputs[i]);
}

TEST_F(Fault, NamesWithBlanksAndThirtyCharacters) {
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz.pho";  // 30 characters
  ASSERT_EQ(thirty.size(), 30u);
  struct Case {
    const char* name;
    std::vector<std::string> inputs;  // files made before the run
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> outputs;  // files expected after it
    std::string message;               // in standard error
  };
  const std::vector<Case> cases = {
      // clang-format off
      {"blanks", {"my board.pho"}, {"--in", "my board.pho", "--out", "my out.pho"}, 0,
       {"my out.pho"}, ""},
      {"blanks in a pattern", {"my board.pho", "my other.pho"},
       {"--in", "my *.pho", "--out", "the out"}, 0, {"the out.01", "the out.02"}, ""},
      {"thirty characters", {thirty}, {"--in", thirty, "--out", "z" + thirty.substr(1)}, 0,
       {"z" + thirty.substr(1)}, ""},
      {"thirty-one characters", {"x" + thirty}, {"--in", "x" + thirty, "--out", "y" + thirty}, 0,
       {"y" + thirty}, ""},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    ASSERT_TRUE(fs::create_directory(dir));
    for (const std::string& name : c.inputs) write_file(path(name), photoplot(500));
    const Outcome run = run_convert(dir, {c.arguments});
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const std::string& name : c.outputs) {
      EXPECT_GT(file_size(path(name)), 100) << name;
    }
    if (!c.message.empty()) {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
  }
}

// Names of any length in a wildcard list, each taken whole: once a long
// name was cut to 30 characters it named the other file, which the
// in-place walk then converted twice (into 3.4 from 2.3: the coordinates
// ten times too big).
TEST_F(Fault, LongNamesInAWildcardListAreEachConvertedOnce) {
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  const std::string longer = thirty + "456789.pho";
  write_file(path("CONVERT.CNV"),
             "[Convert Environment V2\n2 3 3 in.pho\n3 4 3 out.pho\n0 0 0\n1 1 0 0 0\n"
             "0 0 0 0 10\n0 0\n0\n");
  const std::string text = "G90*\nG54D10*\nX1000Y1000D02*\nX2000Y2000D01*\nM02*\n";
  write_file(path(thirty), text);
  write_file(path(longer), text);

  const Outcome run = run_convert(dir, {{"--yes", "--in", "abc*", "--out", "abc*"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(report_inputs(), (std::vector<std::string>{thirty, longer}));
  EXPECT_EQ(read_file(path(thirty)), "*G90*D10*X10000Y10000D2*X20000Y20000D1*M02*");
  EXPECT_EQ(read_file(path(longer)), "*G90*D10*X10000Y10000D2*X20000Y20000D1*M02*");
}

TEST_F(Fault, CtrlCDuringALongActionStopsBeforeTheNextFile) {
  write_file(path("a.pho"), photoplot(40u << 20, 4));
  write_file(path("b.pho"), photoplot(1000, 5));
  write_file(path("c.pho"), photoplot(1000, 6));
  write_file(path("out.01"), "the old output\n");

  Convert convert(dir, {{"--in", "*.pho", "--out", "out", "--yes"}});
  ASSERT_TRUE(wait_for([&] { return report_inputs() == std::vector<std::string>{"a.pho"}; }));
  kill(convert.pid(), SIGINT);
  const Outcome run = convert.finish();

  // The file under way fails at once; its old output is kept.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Aborted"), std::string::npos) << run.err;
  EXPECT_EQ(read_file(path("out.01")), "the old output\n");
  EXPECT_FALSE(exists(path("out.02")));
  EXPECT_EQ(names(), (std::set<std::string>{"a.pho", "b.pho", "c.pho", "out.01"}));
  EXPECT_TRUE(report_complete());
  EXPECT_EQ(report_inputs(), std::vector<std::string>{"a.pho"});
}

// The full-screen program the same way, and with an input that never ends:
// the progress shows at once and Ctrl-C fails the file under way, keeping
// its old output; the program goes on.
TEST_F(Fault, CtrlCInTheFullScreenProgram) {
  if (!test_support::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  for (const std::string input : {"*.pho", "/dev/zero", "fifo", "silent fifo"}) {
    SCOPED_TRACE(input);
    // A FIFO without a writer, or with one that never sends.
    const std::unique_ptr<FifoWriter> writer =
        input == "silent fifo" ? std::make_unique<FifoWriter>(path("fifo"), "", 60) : nullptr;
    const std::string name = input == "silent fifo" ? "fifo" : input;
    write_file(path("CONVERT.CNV"), "[Convert Environment V2\n2 3 3 " + name +
                                        "\n2 3 3 out\n0 0 0\n1 1 0 0 0\n"
                                        "0 0 0 0 10\n0 0\n0\n");
    write_file(path("a.pho"), photoplot(80u << 20, 7));
    write_file(path("b.pho"), photoplot(1000, 8));
    write_file(path("out.01"), "the old output\n");
    write_file(path("out"), "the old output\n");

    test_support::TmuxSession tmux("convert-fault");
    ASSERT_TRUE(tmux.start(
        80, 25, "env PATH=/nonexistent " + std::string(BINARY_DIR) + "/bin/convert", dir));
    ASSERT_TRUE(tmux.shows("Environment loaded from")) << tmux.screen();
    tmux.keys("F1");
    ASSERT_TRUE(tmux.shows("Do you want to overwrite file")) << tmux.screen();
    tmux.keys("y");
    const std::string first = input == "*.pho" ? "a.pho" : name;
    ASSERT_TRUE(tmux.shows("Converting file '" + first + "'")) << tmux.screen();
    tmux.keys("C-c");

    ASSERT_TRUE(tmux.shows("Aborted")) << tmux.screen();
    EXPECT_EQ(read_file(path("out.01")), "the old output\n");
    EXPECT_EQ(read_file(path("out")), "the old output\n");
    EXPECT_FALSE(exists(path("out.02")));
    EXPECT_TRUE(report_complete());
    EXPECT_EQ(report_inputs(), std::vector<std::string>{first});
    EXPECT_FALSE(tmux.ended()) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.ends()) << tmux.screen();
  }
}

// A FIFO as the input of a batch run: the progress line comes at once,
// whether a writer is there or not, and Ctrl-C stops the wait; what a
// writer sends is converted, and one that sends nothing gives what an empty
// file gives.
TEST_F(Fault, FifoInputInBatch) {
  struct Case {
    const char* name;
    bool writer;
    std::string text;
    bool interrupt;
  };
  const std::vector<Case> cases = {
      {"no writer", false, "", true},
      {"a writer that sends nothing and stays", true, "", true},
      {"a writer that sends a plot", true, "X1000Y1000D02*X2000Y2000D01*M02*", false},
      {"a writer that sends nothing and goes", true, "", false},
  };
  write_file(path("empty.pho"), "");
  const Outcome empty = run_convert(dir, {{"--in", "empty.pho", "--out", "empty.out"}});
  ASSERT_EQ(empty.status, 0) << empty.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path("fifo"));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    write_file(path("out"), "the old output\n");
    Convert convert(dir, {{"--in", "fifo", "--out", "out", "--yes"}});
    const std::unique_ptr<FifoWriter> writer =
        c.writer ? std::make_unique<FifoWriter>(path("fifo"), c.text, c.interrupt ? 60 : 0)
                 : nullptr;
    if (c.interrupt) {
      ASSERT_TRUE(wait_for([&] {
        return read_file(path(".stderr")).find("Converting file 'fifo' to file 'out'") !=
               std::string::npos;
      }));
      kill(convert.pid(), SIGINT);
    }
    const Outcome run = convert.finish();
    if (c.interrupt) {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find("Aborted"), std::string::npos) << run.err;
      EXPECT_EQ(read_file(path("out")), "the old output\n");
    } else if (c.text.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, empty.out);
      EXPECT_EQ(read_file(path("out")), read_file(path("empty.out")));
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, "1 traces (H=0 V=0 45s=1 other=0), 0 pads in 1 file(s)\n");
    }
    EXPECT_TRUE(report_complete()) << read_file(path("report.cvt"));
  }
}

// A FIFO as the output of a batch run: without a reader the program says
// that it waits for one and Ctrl-C stops the wait, the file failing with
// "Aborted"; a reader that comes, early or late, gets the whole conversion
// however slowly it reads (the writes wait for it).
TEST_F(Fault, FifoOutputInBatch) {
  struct Case {
    const char* name;
    int reader_delay_ms;  // -1: no reader
  };
  const Case cases[] = {
      {"no reader", -1},
      {"a reader already there", 0},
      {"a reader that comes late", 700},
  };
  write_file(path("in.pho"), photoplot(1u << 20, 9));  // far more than a pipe holds
  const Outcome plain = run_convert(dir, {{"--in", "in.pho", "--out", "plain.out"}});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string waiting = "Waiting for a reader of file 'ff'; Ctrl-C stops it";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path("ff"));
    fs::remove(path("copy"));
    ASSERT_EQ(mkfifo(path("ff").c_str(), 0644), 0);
    std::unique_ptr<FifoReader> reader;
    if (c.reader_delay_ms == 0) {
      reader = std::make_unique<FifoReader>(path("ff"), path("copy"), 0);
      usleep(300000);  // in its open, waiting for a writer
    }
    Convert convert(dir, {{"--in", "in.pho", "--out", "ff"}});
    if (c.reader_delay_ms > 0) {
      reader = std::make_unique<FifoReader>(path("ff"), path("copy"), c.reader_delay_ms);
    }
    if (reader == nullptr) {
      ASSERT_TRUE(
          wait_for([&] { return read_file(path(".stderr")).find(waiting) != std::string::npos; }));
      kill(convert.pid(), SIGINT);
    }
    const Outcome run = convert.finish();
    if (reader == nullptr) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, waiting + "\nAborted\n");
      EXPECT_TRUE(report_inputs().empty());
    } else {
      EXPECT_EQ(reader->finish(), 0);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.out, plain.out);
      const std::string copy = read_file(path("copy"));
      EXPECT_TRUE(copy == read_file(path("plain.out"))) << copy.size() << " bytes came";
      if (c.reader_delay_ms > 0) {
        EXPECT_EQ(run.err.rfind(waiting + "\nConverting file 'in.pho' to file 'ff'\n", 0), 0u)
            << run.err;
      }
      EXPECT_EQ(report_inputs(), std::vector<std::string>{"in.pho"});
    }
    EXPECT_TRUE(report_complete()) << read_file(path("report.cvt"));
    EXPECT_EQ(fs::status(path("ff")).type(), fs::file_type::fifo);
  }
}

// A FIFO as the report, without a reader, does not hold up the action: the
// report cannot be written and the conversion goes on.
TEST_F(Fault, FifoReportWithoutAReaderInBatch) {
  write_file(path("in.pho"), "X1000Y1000D02*X2000Y2000D01*M02*");
  ASSERT_EQ(mkfifo(path("report.cvt").c_str(), 0644), 0);
  const Outcome run = run_convert(dir, {{"--in", "in.pho", "--out", "out"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("Can't write file 'report.cvt'\n", 0), 0u) << run.err;
  EXPECT_EQ(read_file(path("out")), "*D10*X1000Y1000D2*X2000Y2000D1*M02*");
}

// On the full screen as in batch: F1 says that it waits for a reader,
// Ctrl-C stops the wait and the program goes on; a reader that comes gets
// the conversion.
TEST_F(Fault, FifoOutputOnTheFullScreen) {
  if (!test_support::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  write_file(path("in.pho"), "X1000Y1000D02*X2000Y2000D01*M02*");
  write_file(path("CONVERT.CNV"),
             "[Convert Environment V2\n2 3 3 in.pho\n2 3 3 ff\n0 0 0\n1 1 0 0 0\n"
             "0 0 0 0 10\n0 0\n0\n");
  for (const bool read : {false, true}) {
    SCOPED_TRACE(read ? "a reader comes" : "no reader");
    fs::remove(path("ff"));
    fs::remove(path("copy"));
    ASSERT_EQ(mkfifo(path("ff").c_str(), 0644), 0);
    test_support::TmuxSession tmux("convert-fifo-out");
    ASSERT_TRUE(tmux.start(
        80, 25, "env PATH=/nonexistent " + std::string(BINARY_DIR) + "/bin/convert", dir));
    ASSERT_TRUE(tmux.shows("Environment loaded from")) << tmux.screen();
    tmux.keys("F1");
    ASSERT_TRUE(tmux.shows("Waiting for a reader of file 'ff'; Ctrl-C stops it")) << tmux.screen();
    if (read) {
      FifoReader reader(path("ff"), path("copy"), 0);
      EXPECT_EQ(reader.finish(), 0);
      ASSERT_TRUE(tmux.shows("1 traces (H=0 V=0 45s=1 other=0)")) << tmux.screen();
      EXPECT_EQ(read_file(path("copy")), "*D10*X1000Y1000D2*X2000Y2000D1*M02*");
      EXPECT_EQ(report_inputs(), std::vector<std::string>{"in.pho"});
    } else {
      tmux.keys("C-c");
      ASSERT_TRUE(tmux.shows("Aborted")) << tmux.screen();
      EXPECT_TRUE(report_inputs().empty());
    }
    EXPECT_TRUE(report_complete());
    EXPECT_FALSE(tmux.ended()) << tmux.screen();
    tmux.keys("Escape");
    ASSERT_TRUE(tmux.ends()) << tmux.screen();
  }
}

// A FIFO as the aperture table is waited for as an input is: Ctrl-C stops
// the wait, and a table that comes is used.
TEST_F(Fault, FifoApertureTableInBatch) {
  write_file(path("in.pho"), "X1000Y1000D02*X2000Y2000D01*M02*");
  for (const bool sent : {false, true}) {
    SCOPED_TRACE(sent ? "a table sent" : "no writer");
    fs::remove(path("table"));
    ASSERT_EQ(mkfifo(path("table").c_str(), 0644), 0);
    Convert convert(dir, {{"--in", "in.pho", "--apertures", "table", "--out", "out", "--yes"}});
    const std::unique_ptr<FifoWriter> writer =
        sent ? std::make_unique<FifoWriter>(path("table"), "units inch\nD10 C 0.01\n", 0) : nullptr;
    if (!sent) {
      // Once the table is open the program waits on it, Ctrl-C handled.
      const std::string fds = "/proc/" + std::to_string(convert.pid()) + "/fd";
      ASSERT_TRUE(wait_for([&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(fds, error)) {
          if (fs::read_symlink(entry.path(), error) == fs::path(path("table"))) return true;
        }
        return false;
      }));
      kill(convert.pid(), SIGINT);
    }
    const Outcome run = convert.finish();
    if (sent) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(read_file(path("out")).rfind("%FSLAX23Y23*%%MOIN*%%ADD10C,0.01*%", 0), 0u)
          << read_file(path("out"));
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find("Aborted"), std::string::npos) << run.err;
      EXPECT_FALSE(exists(path("out")));
    }
  }
}

// The full screen under a file size limit (SIGXFSZ at its default, as the
// shell leaves it): F1 says "Disk write error", the old output is kept, no
// temporary file is left, the report is complete and the program goes on;
// at its end the terminal is as it was.
TEST_F(Fault, FileSizeLimitOnTheFullScreen) {
  if (!test_support::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  write_file(path("CONVERT.CNV"),
             "[Convert Environment V2\n2 3 3 in.pho\n2 3 3 out.pho\n0 0 0\n1 1 0 0 0\n"
             "0 0 0 0 10\n0 0\n0\n");
  write_file(path("in.pho"), photoplot(200 << 10));
  write_file(path("out.pho"), "the old output\n");
  test_support::TmuxSession tmux("convert-size-limit");
  ASSERT_TRUE(tmux.start(80, 25,
                         "stty -g > .before; ulimit -f 16; env PATH=/nonexistent " +
                             std::string(BINARY_DIR) +
                             "/bin/convert; echo $? > .status; stty -g > .after",
                         dir));
  ASSERT_TRUE(tmux.shows("Environment loaded from")) << tmux.screen();
  tmux.keys("F1");
  ASSERT_TRUE(tmux.shows("Do you want to overwrite file 'out.pho'")) << tmux.screen();
  tmux.keys("y");
  ASSERT_TRUE(tmux.shows("Disk write error (Disk full, etc.)")) << tmux.screen();
  EXPECT_EQ(read_file(path("out.pho")), "the old output\n");
  EXPECT_EQ(names(), (std::set<std::string>{".before", "CONVERT.CNV", "in.pho", "out.pho"}));
  EXPECT_TRUE(report_complete()) << read_file(path("report.cvt"));
  tmux.keys("F5");
  ASSERT_TRUE(tmux.shows("D   C o d e   T r a n s c o d i n g")) << tmux.screen();
  tmux.keys("F3");
  ASSERT_TRUE(tmux.shows("I N P U T")) << tmux.screen();
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.ends()) << tmux.screen();
  EXPECT_EQ(read_file(path(".status")), "0\n");
  EXPECT_EQ(read_file(path(".after")), read_file(path(".before")));
  EXPECT_EQ(tmux.display("#{alternate_on}"), "0\n");
}

// The full screen killed by SIGTERM while it writes over an old output:
// the old output stays whole and no temporary file is left, whether the
// temporary file has a name while it is written or (where the file system
// allows) none.
TEST_F(Fault, TerminatedOnTheFullScreenLeavesNoTemporaryFile) {
  if (!test_support::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  write_file(path("CONVERT.CNV"),
             "[Convert Environment V2\n2 3 3 in.pho\n2 3 3 out.pho\n0 0 0\n1 1 0 0 0\n"
             "0 0 0 0 10\n0 0\n0\n");
  write_file(path("in.pho"), photoplot(80u << 20, 9));
  const std::string old_output = photoplot(1u << 20, 10);
  const bool can_be_unnamed = test_support::has_unnamed_files(dir);
  for (const bool named : {true, false}) {
    if (!named && !can_be_unnamed) continue;
    SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
    write_file(path("out.pho"), old_output);
    // The shell's process becomes convert's, so .pid is convert's.
    const std::string preload =
        named ? std::string("LD_PRELOAD=") + NO_UNNAMED_FILES +
                    " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 "
              : std::string();
    test_support::TmuxSession tmux("convert-terminated");
    ASSERT_TRUE(tmux.start(80, 25,
                           "echo $$ > .pid; exec env " + preload + "PATH=/nonexistent " +
                               std::string(BINARY_DIR) + "/bin/convert",
                           dir));
    ASSERT_TRUE(tmux.shows("Environment loaded from")) << tmux.screen();
    const pid_t pid = static_cast<pid_t>(std::stol(read_file(path(".pid"))));
    tmux.keys("F1");
    ASSERT_TRUE(tmux.shows("Do you want to overwrite file 'out.pho'")) << tmux.screen();
    tmux.keys("y");
    // Killed once a good part of the new text is written.
    const long written = 256L << 10;
    std::string temporary;
    const bool writing = wait_for([&] {
      if (!named) return test_support::unnamed_file_size(pid, dir) > written;
      for (const std::string& name : names()) {
        if (name.rfind(".out.pho-", 0) == 0 && file_size(path(name)) > written) temporary = name;
      }
      return !temporary.empty();
    });
    ASSERT_TRUE(writing) << "no temporary file grew: " << tmux.screen();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_TRUE(tmux.ends()) << tmux.screen();

    EXPECT_TRUE(read_file(path("out.pho")) == old_output) << "the old output changed";
    EXPECT_EQ(names(), (std::set<std::string>{".pid", "CONVERT.CNV", "in.pho", "out.pho"}));
    EXPECT_EQ(tmux.display("#{alternate_on}"), "0\n");
  }
}

// An output and a report that both cannot be written (the output's
// directory is a file, the report's name a directory): the message line
// says both, the output's first.
TEST_F(Fault, OutputAndReportBothFailingOnTheFullScreen) {
  if (!test_support::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  write_file(path("CONVERT.CNV"),
             "[Convert Environment V2\n2 3 3 in.pho\n2 3 3 file/out.pho\n0 0 0\n1 1 0 0 0\n"
             "0 0 0 0 10\n0 0\n0\n");
  write_file(path("in.pho"), photoplot(1000));
  write_file(path("file"), "a file, not a directory\n");
  ASSERT_TRUE(fs::create_directory(path("report.cvt")));
  test_support::TmuxSession tmux("convert-both-fail");
  ASSERT_TRUE(
      tmux.start(80, 25, "env PATH=/nonexistent " + std::string(BINARY_DIR) + "/bin/convert", dir));
  ASSERT_TRUE(tmux.shows("Environment loaded from")) << tmux.screen();
  tmux.keys("F1");
  ASSERT_TRUE(tmux.shows("Can't write file 'file/out.pho'; Can't write file 'report.cvt'"))
      << tmux.screen();
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.ends()) << tmux.screen();
}

}  // namespace
