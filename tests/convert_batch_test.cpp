// convert --batch end to end: real files in a temporary directory, the
// program's exit status, what it prints and what it leaves on disk.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/app/test_directory.h"
#include "tests/run_convert.h"

namespace {

using photoplot_tests::ConvertRun;

// An environment file of version 2 from its lines 2 to 7 and the pairs.
std::string environment(const std::string& in, const std::string& out,
                        const std::string& offsets = "0 0 0",
                        const std::string& transform = "1 1 0 0 0\n0 0 0 0 10\n0 0",
                        const std::string& pairs = "0") {
  return "[Convert Environment V2\n" + in + "\n" + out + "\n" + offsets + "\n" + transform +
         "\n" + pairs + "\n";
}

class ConvertBatch : public convert::testing::TestDirectory {
 protected:
  ConvertRun convert(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"--batch"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return photoplot_tests::run_convert(directory_.string(), all);
  }
  bool exists(const std::string& path) const {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
  }
};

TEST_F(ConvertBatch, CommandLineOfTheProgram) {
  const ConvertRun help = photoplot_tests::run_convert(directory_.string(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: convert [NAME]\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--ignore-errors"), std::string::npos);

  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"--batch", "--version"}}) {
    const ConvertRun version = photoplot_tests::run_convert(directory_.string(), arguments);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("convert ") + PHOTOPLOT_VERSION + "\n");
  }

  struct Case { std::vector<std::string> arguments; const char* error; };
  const Case usage_errors[] = {
      {{"--bogus"}, "convert: unknown option '--bogus'\n"},
      {{"--action", "draw"}, "convert: unknown action 'draw' (convert, inspect or split)\n"},
      {{"--in", std::string(31, 'x')}, "is longer than 30 characters"},
      {{"--out"}, "convert: --out needs a value\n"},
  };
  for (const Case& c : usage_errors) {
    const ConvertRun run = convert(c.arguments);
    EXPECT_EQ(run.status, 2) << c.error;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: convert"), std::string::npos);
    EXPECT_TRUE(run.out.empty());
  }
  EXPECT_TRUE(entries().empty()) << "a usage error touches no file";
}

TEST_F(ConvertBatch, SvgOfTheConversionAndOfWhatInspectRead) {
  // Rotation 90: (1, 0) is written as (0, -1).
  write_file("CONVERT.CNV", environment("2 3 3 in.pho", "2 3 3 out.pho", "0 0 0",
                                        "1 1 1 0 0\n0 0 0 90 10\n0 0"));
  write_file("in.pho", "X0Y0D02*X1000Y0D01*X1000Y0D03*");
  const ConvertRun run = convert({"--svg", "plot.svg"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(exists("out.pho"));
  const std::string svg = read_file("plot.svg");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u) << svg;
  EXPECT_NE(svg.find("d=\"M0 0L0 -1\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("<circle cx=\"0\" cy=\"-1\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("hairlines"), std::string::npos) << svg;

  const ConvertRun inspect = convert({"--action", "inspect", "--svg", "plot.svg"});
  EXPECT_EQ(inspect.status, 0) << inspect.err;
  EXPECT_NE(read_file("plot.svg").find("d=\"M0 0L1 0\""), std::string::npos);

  // An SVG that cannot be written fails the run and says so.
  const ConvertRun refused = convert({"--yes", "--svg", "no-such-dir/plot.svg"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Can't write file 'no-such-dir/plot.svg'"), std::string::npos)
      << refused.err;
}

TEST_F(ConvertBatch, ConvertsWithDefaultsAndReports) {
  write_file("in.pho", "X100Y100D02*X200D01*M02*");
  const ConvertRun run = convert({});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file("out.pho"), "*D10*X100Y100D2*X200D1*M02*");
  EXPECT_EQ(run.out, "1 traces (H=1 V=0 45s=0 other=0), 0 pads in 1 file(s)\n");
  EXPECT_EQ(run.err, "Converting file 'in.pho' to file 'out.pho'\n");
  const std::string report = read_file("report.cvt");
  EXPECT_EQ(report.rfind("\n\n  ---- CONVERT Report ----    ", 0), 0u) << report;
  EXPECT_NE(report.find("\n  in.pho" + std::string(34, ' ') + "out.pho\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("\n  10                    1           0    \n"), std::string::npos)
      << report;
}

TEST_F(ConvertBatch, EnvironmentFileNamedOnTheCommandLine) {
  write_file("JOB.CNV", environment("2 3 3 board.gbr", "2 4 2 board.out", "0 0 8",
                                    "1 1 0 0 0\n0 0 0 0 10\n0 0", "1\n11 20"));
  write_file("board.gbr", "D11*X100Y100D02*X200D01*D10*X300D01*");
  const ConvertRun run = convert({"other"});  // found nowhere: the defaults
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Can't read file 'in.pho'"), std::string::npos) << run.err;

  const ConvertRun found = convert({"job"});  // names match without regard to case
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_NE(found.err.find("Environment loaded from '" + directory_.string() + "/JOB.CNV'\n"),
            std::string::npos)
      << found.err;
  // Output 2.4 trailing zeros omitted, absolute, LF after every block,
  // D Code 11 written as 20.
  EXPECT_EQ(read_file("board.out"), "*\r\nD20*\r\nX001Y001D2*\r\nX002D1*\r\nD10*\r\nX003D1*\r\n");
  const std::string report = read_file("report.cvt");
  EXPECT_NE(report.find("\n  11         20         1           0    \n"), std::string::npos)
      << report;
}

TEST_F(ConvertBatch, OverwriteQuestionIsAnsweredByTheFlag) {
  write_file("in.pho", "X100D01*");
  write_file("out.pho", "old output");
  const ConvertRun refused = convert({});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Do you want to overwrite file 'out.pho'?(Y/N): N\n"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.err.find('\a'), std::string::npos) << "no tone bytes on standard error";
  EXPECT_EQ(read_file("out.pho"), "old output");
  EXPECT_TRUE(exists("report.cvt")) << "the report is written all the same";

  const ConvertRun accepted = convert({"--yes"});
  EXPECT_EQ(accepted.status, 0) << accepted.err;
  EXPECT_NE(accepted.err.find("Do you want to overwrite file 'out.pho'?(Y/N): Y\n"),
            std::string::npos);
  EXPECT_EQ(read_file("out.pho"), "*D10*X100D1*");
  EXPECT_EQ(entries(), (std::vector<std::string>{"in.pho", "out.pho", "report.cvt"}));
}

TEST_F(ConvertBatch, BlockErrorsFailTheFileUnlessIgnored) {
  write_file("in.pho", "X100Y100D11*X5D01*");
  write_file("out.pho", "old output");
  const ConvertRun failed = convert({"--yes"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("Invalid D code: X100Y100D11* Ignore?(Y/N): N\n"), std::string::npos)
      << failed.err;
  EXPECT_NE(failed.err.find("Error at char "), std::string::npos);
  EXPECT_EQ(read_file("out.pho"), "old output") << "a failed file never replaces the old one";
  EXPECT_EQ(entries(), (std::vector<std::string>{"in.pho", "out.pho", "report.cvt"}))
      << "no temporary file left";

  const ConvertRun ignored = convert({"--yes", "--ignore-errors"});
  EXPECT_EQ(ignored.status, 0) << ignored.err;
  EXPECT_NE(ignored.err.find("Invalid D code: X100Y100D11* Ignore?(Y/N): Y\n"), std::string::npos);
  EXPECT_EQ(read_file("out.pho"), "*D10*X5Y100D1*");
}

TEST_F(ConvertBatch, FullDiskFailsTheFileAndKeepsTheOldOne) {
  std::string input;
  while (input.size() < 20000) input += "X" + std::to_string(input.size() % 9000) + "D01*\n";
  write_file("in.pho", input);
  write_file("out.pho", "old output");
  const ConvertRun run =
      photoplot_tests::run_convert(directory_.string(), {"--batch", "--yes"}, 4096);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Disk write error (Disk full, etc.)"), std::string::npos) << run.err;
  EXPECT_EQ(read_file("out.pho"), "old output");
  EXPECT_EQ(entries(), (std::vector<std::string>{"in.pho", "out.pho", "report.cvt"}));
}

TEST_F(ConvertBatch, WildcardListsInSortedOrder) {
  write_file("b.gbr", "X2D01*");
  write_file("A.GBR", "X1D01*");
  write_file("c.gbr", "X3D01*");
  write_file("x.cnv", "X9D01*");
  const ConvertRun run = convert({"--in", "*", "--out", "out.pho"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file("out.01"), "*D10*X1D1*");
  EXPECT_EQ(read_file("out.02"), "*D10*X2D1*");
  EXPECT_EQ(read_file("out.03"), "*D10*X3D1*");
  EXPECT_FALSE(exists("out.04")) << "neither the environment file nor the report is listed";
  EXPECT_EQ(run.out, "3 traces (H=3 V=0 45s=0 other=0), 0 pads in 3 file(s)\n");
  const std::string report = read_file("report.cvt");
  EXPECT_NE(report.find("  A.GBR" + std::string(35, ' ') + "out.01\n  b.gbr" +
                        std::string(35, ' ') + "out.02\n"),
            std::string::npos)
      << report;

  const ConvertRun none = convert({"--in", "*.zzz"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("Can't read file '*.zzz'\n"), std::string::npos) << none.err;
  EXPECT_NE(read_file("report.cvt").find("No plot data!\n"), std::string::npos);
}

TEST_F(ConvertBatch, ReportIsNotConvertedByItsOwnAction) {
  write_file("a.pho", "X1D01*");
  write_file("report.cvt", "an earlier report");
  const ConvertRun run = convert({"--in", "*", "--out", "out.pho"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(exists("out.01"));
  EXPECT_FALSE(exists("out.02"));
}

TEST_F(ConvertBatch, InPlaceConversionGoesThroughATemporaryFile) {
  write_file("a.pho", "X1D01*");
  write_file("b.PHO", "X2D01*");
  const ConvertRun single = convert({"--in", "a.pho", "--out", "a.pho", "--yes"});
  EXPECT_EQ(single.status, 0) << single.err;
  EXPECT_EQ(read_file("a.pho"), "*D10*X1D1*");

  const ConvertRun list = convert({"--in", "*.pho", "--out", "*.PHO", "--yes"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(read_file("a.pho"), "*D10*X1D1*") << "a converted file converts to itself";
  EXPECT_EQ(read_file("b.PHO"), "*D10*X2D1*");
  const std::string question = "Do you want to overwrite file";
  const std::size_t first = list.err.find(question);
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(list.err.find(question, first + 1), std::string::npos) << "asked once: " << list.err;
  EXPECT_EQ(entries(), (std::vector<std::string>{"a.pho", "b.PHO", "report.cvt"}));
}

TEST_F(ConvertBatch, NewOutputClearsTheOverwriteAnswer) {
  for (const char* name : {"in.1", "in.2", "in.3"}) write_file(name, "X1D01*");
  write_file("out.01", "old");
  write_file("out.03", "old");
  const ConvertRun run = convert({"--in", "in.*", "--out", "out", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("overwrite file 'out.01'?(Y/N): Y"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("overwrite file 'out.03'?(Y/N): Y"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("'out.02'?"), std::string::npos);
}

TEST_F(ConvertBatch, SplitAndInspect) {
  write_file("in.pho", "D11*X100D01*M02*X200D01*M02*");
  const ConvertRun split = convert({"--action", "split"});
  EXPECT_EQ(split.status, 0) << split.err;
  EXPECT_EQ(read_file("out.01"), "*D11*X100D1*M02*");
  EXPECT_EQ(read_file("out.02"), "D10*X200D1*M02*");
  EXPECT_FALSE(exists("out.03"));
  EXPECT_NE(read_file("report.cvt")
                .find("  in.pho" + std::string(34, ' ') + "out.01\n" + std::string(42, ' ') +
                      "out.02\n"),
            std::string::npos);

  write_file("in.pho", "X100D02*X200D02*");
  const ConvertRun inspect = convert({"--action", "inspect", "--out", "never.pho"});
  EXPECT_EQ(inspect.status, 0) << inspect.err;
  EXPECT_FALSE(exists("never.pho"));
  EXPECT_EQ(inspect.err, "Inspecting file 'in.pho'\n");
  EXPECT_NE(read_file("report.cvt").find("No plot data!\n"), std::string::npos);
}

TEST_F(ConvertBatch, ReportThatCannotBeCreatedFailsTheRun) {
  write_file("in.pho", "X1D01*");
  ASSERT_EQ(mkdir("report.cvt", 0755), 0);
  const ConvertRun run = convert({});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Can't write file 'report.cvt'"), std::string::npos) << run.err;
  EXPECT_EQ(read_file("out.pho"), "*D10*X1D1*") << "the action still runs";
}

TEST_F(ConvertBatch, OutputIntoAPipeline) {
  write_file("in.pho", "X1D01*");
  const ConvertRun run = convert({"--out", "/dev/stdout"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "*D10*X1D1*1 traces (H=1 V=0 45s=0 other=0), 0 pads in 1 file(s)\n");
}

// An input that is a pipe holds the conversion in the middle of its
// temporary file until the test says so.
TEST_F(ConvertBatch, SignalsWhileWritingNeverLoseTheOldFile) {
  write_file("out.pho", "old output");
  ASSERT_EQ(mkfifo("in.pho", 0644), 0);
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal_number);
    const pid_t pid = photoplot_tests::start_convert(directory_.string(), {"--batch", "--yes"});
    // Opened without blocking, so a program that never reads cannot hang the
    // test.
    int pipe = -1;
    for (int i = 0; i < 1000 && pipe < 0; ++i) {
      pipe = open("in.pho", O_WRONLY | O_NONBLOCK);
      if (pipe < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pipe < 0) kill(pid, SIGKILL);
    ASSERT_GE(pipe, 0) << "convert never opened its input";
    fcntl(pipe, F_SETFL, 0);
    ASSERT_EQ(write(pipe, "X100D01*", 8), 8);
    bool writing = false;
    for (int i = 0; i < 1000 && !writing; ++i) {
      for (const std::string& name : entries()) writing |= name.rfind(".out.pho", 0) == 0;
      if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(writing) << "no temporary file appeared";
    kill(pid, signal_number);
    // A Ctrl-C only stops the action before its next file: this one ends.
    if (signal_number == SIGINT) {
      EXPECT_EQ(write(pipe, "X200D01*", 8), 8);
    }
    close(pipe);
    const ConvertRun run = photoplot_tests::finish_convert(directory_.string(), pid);
    if (signal_number == SIGINT) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(read_file("out.pho"), "*D10*X100D1*X200*");
    } else {
      EXPECT_EQ(run.status, 128 + signal_number);
      EXPECT_EQ(read_file("out.pho"), "old output");
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"in.pho", "out.pho", "report.cvt"}))
        << "no temporary file left";
  }
}

// The offsets with incremental input and after G90, and an output format
// without digits.
TEST_F(ConvertBatch, OffsetsAndEmptyOutputFormat) {
  struct Case {
    const char* name;
    std::string cnv;
    const char* input;
    int status;
    const char* output;  // null: check the message instead
  };
  const Case cases[] = {
      {"incremental input", environment("2 3 1 in.pho", "2 3 3 out.pho", "1.0 0.5 0"),
       "X100D02*X100D01*Y-100*", 0, "*D10*X1100Y500D2*X1200D1*Y400*"},
      {"G90 after an offset", environment("2 3 3 in.pho", "2 3 3 out.pho", "1.0 0 0"),
       "X100D02*G91*X50D01*G90*Y100D01*", 0, "*D10*X1100D2*G90*X1150D1*G90*Y100*"},
      {"no output digits", environment("2 3 3 in.pho", "0 0 1 out.pho"), "X1000D01*", 1,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("out.pho");
    write_file("CONVERT.CNV", c.cnv);
    write_file("in.pho", c.input);
    const ConvertRun run = convert({});
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.output != nullptr) {
      EXPECT_EQ(read_file("out.pho"), c.output);
    } else {
      EXPECT_NE(run.err.find("Number too large for output format"), std::string::npos)
          << run.err;
    }
  }
}

}  // namespace
