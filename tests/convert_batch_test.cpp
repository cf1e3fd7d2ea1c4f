// convert --batch end to end: real files in a temporary directory, the
// program's exit status, what it prints and what it leaves on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_convert.h"
#include "tests/support/test_directory.h"

namespace {

using test_support::ConvertRun;

// An environment file of version 2 from its lines 2 to 7 and the pairs.
std::string environment(const std::string& in, const std::string& out,
                        const std::string& offsets = "0 0 0",
                        const std::string& transform = "1 1 0 0 0\n0 0 0 0 10\n0 0",
                        const std::string& pairs = "0") {
  return "[Convert Environment V2\n" + in + "\n" + out + "\n" + offsets + "\n" + transform + "\n" +
         pairs + "\n";
}

// The tests name files by relative paths (stat, mkdir, write_file) while the program is started
// for directory_. Both have to mean the same directory, or the checks would look at other files
// than the program wrote.
class ConvertBatch : public test_support::TestDirectory {
 protected:
  // Puts --batch in front of the arguments, because options without it are refused. Tests that
  // need a command line without --batch, or one more parameter, call test_support::run_convert
  // themselves.
  ConvertRun convert(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"--batch"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return test_support::run_convert(directory_.string(), all);
  }
  // Any failure of stat counts as absent, and a directory counts as present. Symbolic links are
  // followed, so a link to nothing would be reported as missing.
  bool exists(const std::string& path) const {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
  }
};

TEST_F(ConvertBatch, CommandLineOfTheProgram) {
  const ConvertRun help = test_support::run_convert(directory_.string(), {"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the start of the text, so it gives 0 or npos. This is
  // the prefix test used throughout these tests.
  EXPECT_EQ(help.out.rfind("usage: convert [NAME]\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--ignore-errors"), std::string::npos);
  // Each option stands apart from its text, two blanks at least.
  for (const char* option : {"--batch ", "--in PATTERN ", "--in-block-end END ",
                             "--out-block-end END ", "--show-settings "}) {
    // Each option in the list ends in one blank and a second is added here, which makes the two
    // blanks. The newline and indent in front tie the match to the start of a help line, not to a
    // mention inside a text.
    EXPECT_NE(help.out.find(std::string("\n  ") + option + " "), std::string::npos) << option;
  }

  // --help and --version win wherever they stand, whatever else is wrong.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--batch", "--rotate", "400", "--help"},
        std::vector<std::string>{"JOB", "--bogus", "--help"}}) {
    // The first command line has a bad value with --batch, the second an unknown option without
    // it. Comparing with the whole earlier help text and an empty standard error shows that
    // neither mistake is mentioned.
    const ConvertRun run = test_support::run_convert(directory_.string(), arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, help.out);
    EXPECT_EQ(run.err, "");
  }

  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"--batch", "--version"},
        std::vector<std::string>{"--bogus", "--version"}}) {
    const ConvertRun version = test_support::run_convert(directory_.string(), arguments);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("convert ") + PHOTOPLOT_VERSION + "\n");
  }

  // One line and a pointer to the help; without --batch an option is no
  // environment file name.
  struct Case {
    // The full command line as typed, with --batch written out where it is wanted, since these
    // rows do not go through the fixture's convert().
    std::vector<std::string> arguments;
    const char* error;
  };
  // The rows with --batch fail on an unknown name, a bad value or a lacking value. The rows
  // without it show the order of the checks: a known option such as --rotate asks for --batch, an
  // unknown one is called unknown. For "--in=a.pho" only the part before the equals sign is named.
  const Case usage_errors[] = {
      {{"--batch", "--bogus"}, "unknown option '--bogus'"},
      {{"--batch", "--action", "draw"}, "unknown action 'draw' (convert, inspect or split)"},
      {{"--batch", "--rotate", "400"},
       "--rotate takes degrees from 0 up to (not including) 360, not '400'"},
      {{"--batch", "--out"}, "--out needs a value"},
      {{"-h"}, "unknown option '-h'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"JOB", "-x"}, "unknown option '-x'"},
      {{"--rotate", "90"}, "--rotate needs --batch"},
      {{"--in=a.pho"}, "--in needs --batch"},
      {{"ONE", "TWO"}, "only one environment file name may be given"},
  };
  for (const Case& c : usage_errors) {
    const ConvertRun run = test_support::run_convert(directory_.string(), c.arguments);
    // Status 2 is kept for a command line that is refused; a run that starts and then fails gives
    // 1. The tests below rely on this difference.
    EXPECT_EQ(run.status, 2) << c.error;
    // The whole of standard error is compared, so a second message or a warning would fail the row
    // as well.
    EXPECT_EQ(run.err, std::string("convert: ") + c.error + "\nTry 'convert --help'.\n");
    EXPECT_TRUE(run.out.empty());
  }
  // Checked once for all ten rows, and before the symbolic link below is made, which would itself
  // be an entry.
  EXPECT_TRUE(entries().empty()) << "a usage error touches no file";

  // Called by another name, it says that name.
  ASSERT_EQ(symlink((std::string(BINARY_DIR) + "/bin/convert").c_str(),
                    (directory_ / "photoplot-convert").c_str()),
            0);
  // The link runs the same binary under another name. The name has to show up in the usage lines,
  // in front of an error, in the pointer to the help and in the version line, and each of these is
  // checked below.
  const std::string renamed = (directory_ / "photoplot-convert").string();
  const ConvertRun named_help = test_support::run_program(renamed, directory_.string(), {"--help"});
  EXPECT_EQ(named_help.out.rfind("usage: photoplot-convert [NAME]\n"
                                 "  or:  photoplot-convert --batch [OPTION]... [NAME]\n",
                                 0),
            0u)
      << named_help.out;
  const ConvertRun named_error =
      test_support::run_program(renamed, directory_.string(), {"--batch", "--rotate", "x"});
  EXPECT_EQ(named_error.err,
            "photoplot-convert: --rotate takes degrees from 0 up to (not including) 360, not 'x'\n"
            "Try 'photoplot-convert --help'.\n");
  EXPECT_EQ(test_support::run_program(renamed, directory_.string(), {"--version"}).out,
            std::string("photoplot-convert ") + PHOTOPLOT_VERSION + "\n");
}

// Paths far longer than the 30 characters of an environment file's fields,
// through the engine and the file list end to end: a name given whole, a
// pattern and the names it finds, the aperture table and the SVG.
TEST_F(ConvertBatch, PathsOfAnyLengthOnTheCommandLine) {
  // Three levels of 120 characters make this 1 + 3 * 121 = 364 characters long, and a name of 150
  // in it gives 515 before the extension. Each single component stays below 255, the usual limit
  // of a file system for one name, so only the length of the path is put to the test.
  std::string dir = "d";
  for (int i = 0; i < 3; ++i) dir += "/" + std::string(120, static_cast<char>('a' + i));
  std::filesystem::create_directories(dir);
  const std::string name = dir + "/" + std::string(150, 'p');
  write_file(name + ".pho", "X1000Y0D02*X2000Y0D01*X2000Y0D03*");
  // The second file also starts with "p", so the pattern p*.pho finds both, while table.apt in the
  // same directory is not matched.
  write_file(name + "-second.pho", "X0Y0D02*X0Y1000D01*");
  write_file(dir + "/table.apt", "units inch\nD10 C 0.01\n");

  // All four names on this command line are longer than 30 characters, so a field of that size
  // anywhere on the way would cut one of them and the file would be missing below.
  const ConvertRun whole = convert({"--in", name + ".pho", "--out", name + ".gbr", "--svg",
                                    name + ".svg", "--apertures", dir + "/table.apt"});
  EXPECT_EQ(whole.status, 0) << whole.err;
  // The parameters in front come with the aperture table; the same drawing converted without one,
  // out.02 below, has none. Y0 is left out because the position starts at 0, and the flash at the
  // end point of the line needs no coordinates, only D3.
  EXPECT_EQ(read_file(name + ".gbr"), "%FSLAX23Y23*%%MOIN*%%ADD10C,0.01*%*D10*X1000D2*X2000D1*D3*");
  EXPECT_NE(read_file(name + ".svg").find("<svg"), std::string::npos);
  EXPECT_NE(read_file("report.cvt").find(name + ".pho"), std::string::npos);

  // Both inputs share the directory with the outputs of the first run, but those end in .gbr and
  // .svg and so stay out of the list. "-second.pho" sorts first because "-" comes before "." in
  // ASCII.
  const ConvertRun pattern = convert({"--in", dir + "/p*.pho", "--out", dir + "/out", "--quiet"});
  EXPECT_EQ(pattern.status, 0) << pattern.err;
  // The horizontal trace and the pad come from the first file, X1000 to X2000 and its flash; the
  // vertical trace comes from the second, Y0 to Y1000.
  EXPECT_EQ(pattern.out, "2 traces (H=1 V=1 45s=0 other=0), 1 pads in 2 file(s)\n");
  // In sorted order: "-second" before ".pho".
  EXPECT_EQ(read_file(dir + "/out.01"), "*D10*Y1000D1*");
  EXPECT_EQ(read_file(dir + "/out.02"), "*D10*X1000D2*X2000D1*D3*");

  const ConvertRun shown = convert({"--in", name + ".pho", "--show-settings"});
  EXPECT_NE(shown.out.find("--in " + name + ".pho\n"), std::string::npos) << shown.out;
}

// The same option draws two different things: a conversion is drawn from the coordinates it
// writes, an inspection from those it reads. The rotation of 90 degrees makes the two pictures
// differ, so each can be told by its path data.
TEST_F(ConvertBatch, SvgOfTheConversionAndOfWhatInspectRead) {
  // Rotation 90: (1, 0) is written as (0, -1).
  write_file("CONVERT.CNV",
             environment("2 3 3 in.pho", "2 3 3 out.pho", "0 0 0", "1 1 1 0 0\n0 0 0 90 10\n0 0"));
  // X1000 in format 2.3 is 1 inch. The line therefore runs from (0, 0) to (1, 0) as read and from
  // (0, 0) to (0, -1) as written, with a flash at its end.
  write_file("in.pho", "X0Y0D02*X1000Y0D01*X1000Y0D03*");
  const ConvertRun run = convert({"--svg", "plot.svg"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(exists("out.pho"));
  const std::string svg = read_file("plot.svg");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u) << svg;
  EXPECT_NE(svg.find("d=\"M0 0L0 -1\""), std::string::npos) << svg;
  // The flash stands at the end of the line, so it has to turn with it to (0, -1).
  EXPECT_NE(svg.find("<circle cx=\"0\" cy=\"-1\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("hairlines"), std::string::npos) << svg;

  // An existing picture is replaced only when the overwrite question is
  // answered yes.
  const std::string first = read_file("plot.svg");
  // Without --yes the question is answered N. That alone gives status 1, and the picture of the
  // conversion must still be there byte for byte.
  const ConvertRun kept = convert({"--action", "inspect", "--svg", "plot.svg"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.err.find("Do you want to overwrite file 'plot.svg'?(Y/N): N\n"), std::string::npos)
      << kept.err;
  EXPECT_EQ(read_file("plot.svg"), first);
  const ConvertRun inspect = convert({"--yes", "--action", "inspect", "--svg", "plot.svg"});
  EXPECT_EQ(inspect.status, 0) << inspect.err;
  // Now the line is drawn unrotated, from (0, 0) to (1, 0), although the same environment file
  // with its rotation was loaded.
  EXPECT_NE(read_file("plot.svg").find("d=\"M0 0L1 0\""), std::string::npos);

  // An SVG that cannot be written fails the run and says so.
  const ConvertRun refused = convert({"--yes", "--svg", "no-such-dir/plot.svg"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Can't write file 'no-such-dir/plot.svg'"), std::string::npos)
      << refused.err;
}

// The picture never takes the place of a file of the action: refused before
// anything is touched. An action that stops before its first file draws none.
TEST_F(ConvertBatch, SvgObeysTheRulesOfAnOutput) {
  const std::string plot = "X0Y0D02*X1000Y0D01*";
  struct Refusal {
    std::vector<std::string> arguments;
    // Looked for anywhere in standard error, so a row may hold the full message or just its end.
    const char* message;
  };
  // The rows reach the same file by different ways: another spelling of the path, a wildcard that
  // finds it, the number an output gets (two inputs give out.01 and out.02). For a split the
  // number of parts is known only after reading, yet part.03 is refused although a.pho holds a
  // single part: the form of the name decides.
  const std::vector<Refusal> refusals = {
      {{"--in", "a.pho", "--svg", "a.pho"}, "convert: --svg 'a.pho' is an input of the action\n"},
      {{"--in", "a.pho", "--svg", "./sub/../a.pho"}, "is an input of the action"},
      {{"--in", "*.pho", "--out", "out", "--svg", "b.pho"}, "is an input of the action"},
      {{"--action", "inspect", "--in", "a.pho", "--svg", "a.pho"}, "is an input of the action"},
      {{"--in", "a.pho", "--out", "new.pho", "--svg", "new.pho"},
       "convert: --svg 'new.pho' is an output of the action\n"},
      {{"--in", "*.pho", "--out", "out", "--svg", "out.02"}, "is an output of the action"},
      {{"--in", "*.pho", "--out", "*.pho", "--svg", "a.pho"}, "is an input of the action"},
      {{"--action", "split", "--in", "a.pho", "--out", "part", "--svg", "part.03"},
       "is an output of the action"},
      {{"--in", "a.pho", "--svg", "report.cvt"}, "is the report of the action"},
  };
  // The path ./sub/../a.pho can be resolved only if "sub" exists, so the directory is made first.
  // It then has to appear in the list of entries below.
  ASSERT_TRUE(std::filesystem::create_directory("sub"));
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.message);
    // Both inputs are written anew for each row, so damage done in one row does not show up as a
    // failure of the next.
    write_file("a.pho", plot);
    write_file("b.pho", plot);
    // --yes rules out the overwrite question as the reason for a refusal, which would give status
    // 1 instead of 2.
    std::vector<std::string> arguments{"--yes"};
    arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
    const ConvertRun run = convert(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    EXPECT_EQ(read_file("a.pho"), plot);
    EXPECT_EQ(read_file("b.pho"), plot);
    // The list has no report.cvt, so the refusal comes even before the report is created.
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.pho", "b.pho", "sub"}))
        << "nothing is touched";
  }

  // A table that cannot be read, and N at the question of the first output.
  write_file("bad.gap", "units inch\nD10 Z 1\n");
  // a.pho is still there from the last pass of the loop. The old out.pho is what brings up the
  // question in the second row below, which has no --yes.
  write_file("out.pho", "old");
  // The first row stops at the aperture table and the second at the question, both before an
  // output is begun. These are failures of a run, with status 1, and not refusals of the command
  // line.
  const std::vector<std::vector<std::string>> stopped = {
      {"--yes", "--in", "a.pho", "--out", "new.pho", "--apertures", "bad.gap", "--svg", "p.svg"},
      {"--in", "a.pho", "--out", "out.pho", "--svg", "p.svg"},
  };
  for (const std::vector<std::string>& arguments : stopped) {
    const ConvertRun run = convert(arguments);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_FALSE(exists("p.svg")) << run.err;
    EXPECT_EQ(read_file("out.pho"), "old");
  }
}

TEST_F(ConvertBatch, ConvertsWithDefaultsAndReports) {
  // With no environment file and no options the names are in.pho, out.pho and report.cvt. The
  // input selects no aperture, so the output gets a D10 of its own; Y100 is not repeated for the
  // second point, and D02 is written as D2.
  write_file("in.pho", "X100Y100D02*X200D01*M02*");
  const ConvertRun run = convert({});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file("out.pho"), "*D10*X100Y100D2*X200D1*M02*");
  EXPECT_EQ(run.out, "1 traces (H=1 V=0 45s=0 other=0), 0 pads in 1 file(s)\n");
  EXPECT_EQ(run.err,
            "Converting file 'in.pho' to file 'out.pho'\n1 file(s) read back and verified\n");
  // The report sets names in columns 40 wide after an indent of two blanks: "in.pho" has 6
  // characters, so 34 blanks follow. Other tests use the same sum, such as 5 + 35 for "A.GBR".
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
  // X100 in format 2.3 is 0.1 inch. In 2.4 that is 001000, and with the trailing zeros omitted it
  // is written as X001; X200 and X300 become X002 and X003. D11 is in the map and comes out as
  // D20, while D10 is not in it and stays D10.
  write_file("board.gbr", "D11*X100Y100D02*X200D01*D10*X300D01*");
  // An environment name that is not found is no error in itself. The run goes on with the defaults
  // and fails because the default input in.pho does not exist here.
  const ConvertRun run = convert({"other"});  // found nowhere: the defaults
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Can't read file 'in.pho'"), std::string::npos) << run.err;

  const ConvertRun found = convert({"job"});  // names match without regard to case
  EXPECT_EQ(found.status, 0) << found.err;
  // The message gives the name as it stands on disk, JOB.CNV, and not "job" as typed.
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
  // Without --yes the question is still printed, with the answer N after it, so a log shows why
  // the run stopped.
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
  // The whole directory is compared, hidden names included, so a temporary file left under a name
  // such as .out.pho-... would fail the test.
  EXPECT_EQ(entries(), (std::vector<std::string>{"in.pho", "out.pho", "report.cvt"}));
}

TEST_F(ConvertBatch, BlockErrorsFailTheFileUnlessIgnored) {
  // The first block sets coordinates and selects an aperture at once, which is reported as an
  // invalid D code. The second block is valid and shows what state the first one leaves behind
  // when it is ignored.
  write_file("in.pho", "X100Y100D11*X5D01*");
  write_file("out.pho", "old output");
  // --yes answers only the overwrite question. The question about a block error has its own
  // option, so it gets N here and fails the file.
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
  // Ignoring the error drops the D11 but keeps the coordinates of the block: Y100 is still in
  // force when X5 is drawn, and the aperture is still D10.
  EXPECT_EQ(read_file("out.pho"), "*D10*X5Y100D1*");
}

// Errors ignored by the thousand: the first hundred of a file are shown
// with their answers, then one line gives the number of the rest.
TEST_F(ConvertBatch, IgnoredErrorsBeyondAHundredAreCounted) {
  // No block end is ever written, so the megabyte is one single block in which the same three
  // fields come again and again. The loop stops at 149797 repeats of 7 characters, 1048579 in all.
  std::string flood;
  while (flood.size() < (1u << 20)) flood += "X1Y1D03";
  write_file("in.pho", flood);
  const ConvertRun run = convert({"--ignore-errors", "--quiet"});
  EXPECT_EQ(run.status, 0) << run.err.substr(0, 400);
  // The block is over a million characters long, so this bound also shows that a message does not
  // carry the whole block with it.
  EXPECT_LT(run.err.size(), 20000u);
  size_t questions = 0;
  // Counts the answered questions by their common ending, going on one character after the last
  // match.
  for (size_t at = run.err.find("?(Y/N): Y\n"); at != std::string::npos;
       at = run.err.find("?(Y/N): Y\n", at + 1)) {
    ++questions;
  }
  EXPECT_EQ(questions, 100u);
  // Each "X1Y1D03" after the first repeats its three fields.
  const size_t errors = 3 * (flood.size() / 7 - 1);
  // With 149797 repeats, 149796 follow the first and have 3 errors each, 449388 in all. Less the
  // hundred shown, the line has to say 449288.
  EXPECT_NE(run.err.find("Not shown: " + std::to_string(errors - 100) +
                         " more errors ignored in file 'in.pho'\n"),
            std::string::npos)
      << run.err.substr(run.err.size() - 300);
}

TEST_F(ConvertBatch, FullDiskFailsTheFileAndKeepsTheOldOne) {
  // Each block gets an X different from the one before, so none can be dropped as a repeat, and
  // the output is several times larger than the 4096 given below. The remainder keeps X to four
  // digits, which fits the 2.3 format.
  std::string input;
  while (input.size() < 20000) input += "X" + std::to_string(input.size() % 9000) + "D01*\n";
  write_file("in.pho", input);
  write_file("out.pho", "old output");
  // The last argument, left out in the other tests, makes the write fail part of the way. --yes
  // answers the question for out.pho, so the run does get as far as writing.
  const ConvertRun run = test_support::run_convert(directory_.string(), {"--batch", "--yes"}, 4096);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Disk write error (Disk full, etc.)"), std::string::npos) << run.err;
  EXPECT_EQ(read_file("out.pho"), "old output");
  EXPECT_EQ(entries(), (std::vector<std::string>{"in.pho", "out.pho", "report.cvt"}));
}

TEST_F(ConvertBatch, WildcardListsInSortedOrder) {
  // Each input draws to an X of its own, so the content of an output tells which input it came
  // from: X1 must be in out.01, X2 in out.02. The files are created out of order on purpose of the
  // sorting check.
  write_file("b.gbr", "X2D01*");
  write_file("A.GBR", "X1D01*");
  write_file("c.gbr", "X3D01*");
  write_file("x.cnv", "X9D01*");
  // For a list the extension of the output name gives way to a number, so out.pho becomes out.01,
  // out.02 and out.03.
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

  // A pattern that finds nothing is reported with the pattern itself as the file name. The run
  // fails, but a new report is still written and replaces the one just checked.
  const ConvertRun none = convert({"--in", "*.zzz"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("Can't read file '*.zzz'\n"), std::string::npos) << none.err;
  EXPECT_NE(read_file("report.cvt").find("No plot data!\n"), std::string::npos);
}

TEST_F(ConvertBatch, ReportIsNotConvertedByItsOwnAction) {
  write_file("a.pho", "X1D01*");
  // An old report.cvt matches "*" when the run starts, so leaving the report out cannot depend on
  // its not existing yet. The run also succeeds without --yes: no question is asked about the
  // report.
  write_file("report.cvt", "an earlier report");
  const ConvertRun run = convert({"--in", "*", "--out", "out.pho"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(exists("out.01"));
  EXPECT_FALSE(exists("out.02"));
}

TEST_F(ConvertBatch, InPlaceConversionGoesThroughATemporaryFile) {
  write_file("a.pho", "X1D01*");
  write_file("b.PHO", "X2D01*");
  // Input and output are one file here, so opening the output directly would empty the input
  // before it was read.
  const ConvertRun single = convert({"--in", "a.pho", "--out", "a.pho", "--yes"});
  EXPECT_EQ(single.status, 0) << single.err;
  EXPECT_EQ(read_file("a.pho"), "*D10*X1D1*");

  // Case does not count in the pattern: *.pho finds b.PHO as well, and *.PHO as output names each
  // file itself. The names on disk keep their own case, as the list of entries at the end shows.
  const ConvertRun list = convert({"--in", "*.pho", "--out", "*.PHO", "--yes"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(read_file("a.pho"), "*D10*X1D1*") << "a converted file converts to itself";
  EXPECT_EQ(read_file("b.PHO"), "*D10*X2D1*");
  const std::string question = "Do you want to overwrite file";
  // A second match after the first would be a second question. One Y holds for the files that
  // follow as long as each output already exists.
  const std::size_t first = list.err.find(question);
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(list.err.find(question, first + 1), std::string::npos) << "asked once: " << list.err;
  EXPECT_EQ(entries(), (std::vector<std::string>{"a.pho", "b.PHO", "report.cvt"}));
}

TEST_F(ConvertBatch, NewOutputClearsTheOverwriteAnswer) {
  for (const char* name : {"in.1", "in.2", "in.3"}) write_file(name, "X1D01*");
  // Only the first and third outputs exist. The new out.02 between them ends the validity of the
  // first answer, so out.03 needs a question of its own, and out.02 gets none.
  write_file("out.01", "old");
  write_file("out.03", "old");
  const ConvertRun run = convert({"--in", "in.*", "--out", "out", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("overwrite file 'out.01'?(Y/N): Y"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("overwrite file 'out.03'?(Y/N): Y"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("'out.02'?"), std::string::npos);
}

TEST_F(ConvertBatch, SplitAndInspect) {
  // Each M02 ends a part and nothing follows the second one, so there are two parts and no empty
  // third.
  write_file("in.pho", "D11*X100D01*M02*X200D01*M02*");
  const ConvertRun split = convert({"--action", "split"});
  EXPECT_EQ(split.status, 0) << split.err;
  EXPECT_EQ(read_file("out.01"), "*D11*X100D1*M02*");
  // The D11 selected in the first part does not carry over the M02: the second part starts again
  // with D10. The leading "*" stands only in the first part of an input file.
  EXPECT_EQ(read_file("out.02"), "D10*X200D1*M02*");
  EXPECT_FALSE(exists("out.03"));
  EXPECT_NE(
      read_file("report.cvt")
          .find("  in.pho" + std::string(34, ' ') + "out.01\n" + std::string(42, ' ') + "out.02\n"),
      std::string::npos);

  // The codes that end a part, the names of the parts, numbered on through
  // a wildcard list; what follows the last code is a last part.
  write_file("a.pho", "X1D01*M00*X2D01*M01*X3D01*M30*X4D01*");
  // Together with a.pho this makes five parts, four and one, numbered through from 01 to 05.
  write_file("b.pho", "X5D01*M02*");
  // "?.pho" takes names of one character only, so the in.pho from above is not in the list.
  const ConvertRun list = convert({"--action", "split", "--in", "?.pho", "--out", "l13.gbr"});
  EXPECT_EQ(list.status, 0) << list.err;
  // M00, M01 and M30 each end a part and are all written as M02. The fourth part ends with its
  // file and gets no M02. The fifth begins with "*" again because it is the first part of b.pho.
  const char* const parts[] = {"*D10*X1D1*M02*", "D10*X2D1*M02*", "D10*X3D1*M02*", "D10*X4D1*",
                               "*D10*X5D1*M02*"};
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(read_file("l13.0" + std::to_string(n)), parts[n - 1]);
  EXPECT_FALSE(exists("l13.06"));

  // Two moves with the pen up give neither a trace nor a pad. The report then says there are no
  // plot data, but the run still succeeds.
  write_file("in.pho", "X100D02*X200D02*");
  // An inspection writes no output, so the name given with --out is accepted and has no effect.
  const ConvertRun inspect = convert({"--action", "inspect", "--out", "never.pho"});
  EXPECT_EQ(inspect.status, 0) << inspect.err;
  EXPECT_FALSE(exists("never.pho"));
  EXPECT_EQ(inspect.err, "Inspecting file 'in.pho'\n");
  EXPECT_NE(read_file("report.cvt").find("No plot data!\n"), std::string::npos);
}

TEST_F(ConvertBatch, ReportThatCannotBeCreatedFailsTheRun) {
  write_file("in.pho", "X1D01*");
  // A directory in the place of the report cannot be opened for writing by anyone, so this works
  // for a superuser too, unlike a test with permissions.
  ASSERT_EQ(mkdir("report.cvt", 0755), 0);
  const ConvertRun run = convert({});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Can't write file 'report.cvt'"), std::string::npos) << run.err;
  EXPECT_EQ(read_file("out.pho"), "*D10*X1D1*") << "the action still runs";
}

TEST_F(ConvertBatch, OutputIntoAPipeline) {
  write_file("in.pho", "X1D01*");
  // /dev/stdout exists already, yet the run succeeds without --yes. The plot ends in "*" with no
  // newline, so the summary follows on the same line.
  const ConvertRun run = convert({"--out", "/dev/stdout"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "*D10*X1D1*1 traces (H=1 V=0 45s=0 other=0), 0 pads in 1 file(s)\n");
}

// Each output is read back: stderr says how many, --quiet and --no-verify
// leave the line out, the summary and the report stay as they are.
TEST_F(ConvertBatch, SaysHowManyOutputsWereReadBack) {
  // Three parts: the first has a trace from X100 to X200, the other two one pad each. The summary
  // must therefore begin with 1 trace and 2 pads in each row.
  write_file("in.pho", "X100Y100D02*X200D01*M02*X300D03*M02*X400D03*M02*");
  struct Case {
    std::vector<std::string> arguments;
    // Expected at the very end of standard error, so nothing may be printed after it.
    const char* line;  // "" for none
  };
  // The rows share one directory, so from the second split on the outputs exist already, which is
  // why the splits carry --yes.
  const Case cases[] = {
      {{"--action", "split", "--yes"}, "3 file(s) read back and verified\n"},
      {{"--action", "split", "--yes", "--quiet"}, ""},
      {{"--action", "split", "--yes", "--no-verify"}, ""},
      {{"--action", "inspect"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const ConvertRun run = convert(c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string err = run.err;
    const size_t at = err.find("read back");
    // For an empty line the words must not occur anywhere; comparing the end of the text with ""
    // would be true for any output.
    if (*c.line == '\0') {
      EXPECT_EQ(at, std::string::npos) << err;
    } else {
      EXPECT_EQ(err.substr(err.size() - std::string(c.line).size()), c.line) << err;
    }
    // The prefix stops before the number of files, so one check serves the splits and the
    // inspection alike.
    EXPECT_EQ(run.out.rfind("1 traces (H=1 V=0 45s=0 other=0), 2 pads in ", 0), 0u) << run.out;
  }
}

// A number with more digits than the output format has is written, and
// reads back as another number: the file fails, the old output stays and
// what was written is kept beside it.
TEST_F(ConvertBatch, AnOutputThatDoesNotReadBackFailsAndKeepsTheOldFile) {
  // In 3.3 the number 100000 is 100.000 inches, but 2.3 has room for five digits, up to 99.999.
  // All six digits are written, and the reader stops after the sixth, which is where the "?"
  // stands in the message below.
  write_file("in.pho", "X100000Y100D02*X200000D01*M02*");
  write_file("out.pho", "old output");
  const ConvertRun run =
      convert({"--yes", "--in-format", "3.3,L,A,in", "--out-format", "2.3,L,A,in"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(read_file("out.pho"), "old output");
  const std::vector<std::string> names = entries();
  // The four entries are the kept file, in.pho, out.pho and the report. The kept one is the first
  // because "." sorts before the letters. This must be an ASSERT, as names[0] is used next.
  ASSERT_EQ(names.size(), 4u) << run.err;
  const std::string kept = names[0];
  EXPECT_EQ(kept.rfind(".out.pho-", 0), 0u) << kept;
  // The message below counts blocks in this text: the single "*" is the first, D10 the second and
  // the long number the third.
  EXPECT_EQ(read_file(kept), "*D10*X100000Y100D2*X200000D1*M02*");
  // The mark is where the reading stopped, as in any block error.
  EXPECT_NE(run.err.find("Block=X100000?Y100D2*\n"
                         "What was written is kept as '" +
                         kept +
                         "'\n"
                         "Output does not read back as written: block 3, Bad block\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("read back and verified"), std::string::npos) << run.err;
  EXPECT_TRUE(exists("report.cvt"));
}

// A part of a Split that does not read back ends the Split with its own
// messages alone; the parts before it stay.
TEST_F(ConvertBatch, APartThatDoesNotReadBackEndsTheSplit) {
  // Only the second of the three parts has a number too long for 2.3. The first shows what is
  // kept, the third that the split goes no further.
  write_file("in.pho", "X100Y100D03*M02*X100000Y100D02*X200000D01*M02*X1D03*M02*");
  const ConvertRun run =
      convert({"--action", "split", "--in-format", "3.3,L,A,in", "--out-format", "2.3,L,A,in"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(read_file("out.01"), "*D10*X100Y100D3*M02*");
  // No out.02 existed before, so there is no old file to protect and the text stays under its own
  // name, not under a hidden one as in the test above. Without a leading "*" the bad block is the
  // second here.
  EXPECT_EQ(read_file("out.02"), "D10*X100000Y100D2*X200000D1*M02*") << "kept where written";
  EXPECT_FALSE(exists("out.03"));
  // The count comes last and says 1: out.01 was read back, out.02 was not.
  const std::string tail =
      "What was written is kept as 'out.02'\n"
      "Output does not read back as written: block 2, Bad block\n"
      "1 file(s) read back and verified\n";
  // Guards the subtraction below, which would wrap round if standard error were shorter than the
  // expected end.
  ASSERT_GE(run.err.size(), tail.size()) << run.err;
  EXPECT_EQ(run.err.substr(run.err.size() - tail.size()), tail) << run.err;
}

// An input that is a pipe holds the conversion in the middle of its
// temporary file until the test says so.
TEST_F(ConvertBatch, SignalsWhileWritingNeverLoseTheOldFile) {
  write_file("out.pho", "old output");
  ASSERT_EQ(mkfifo("in.pho", 0644), 0);
  // SIGINT has to be last. It may let the conversion finish and replace out.pho, after which a
  // further pass could not find the old output any more.
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal_number);
    const pid_t pid = test_support::start_convert(directory_.string(), {"--batch", "--yes"});
    // Opened without blocking, so a program that never reads cannot hang the
    // test.
    int pipe = -1;
    // Opening a pipe for writing without blocking fails as long as nobody has it open for reading,
    // so it is tried again every 10 ms, for about 10 seconds at most.
    for (int i = 0; i < 1000 && pipe < 0; ++i) {
      pipe = open("in.pho", O_WRONLY | O_NONBLOCK);
      if (pipe < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The ASSERT below leaves the test at once, so the program has to be stopped before it or it
    // would go on waiting for its input.
    if (pipe < 0) kill(pid, SIGKILL);
    ASSERT_GE(pipe, 0) << "convert never opened its input";
    // Takes the non-blocking mode off again, which was wanted only for the opening.
    fcntl(pipe, F_SETFL, 0);
    // One whole block is sent and the pipe stays open, so the program sees no end of file and has
    // to wait for more with its output unfinished.
    ASSERT_EQ(write(pipe, "X100D01*", 8), 8);
    // The temporary file has a name only where the file system lacks files
    // without one.
    bool writing = false;
    // The signal is worth sending only once output is under way. Either sign will do: a file
    // without a name held by the process, or an entry whose name starts with .out.pho.
    for (int i = 0; i < 1000 && !writing; ++i) {
      writing = test_support::unnamed_file_size(pid, directory_.string()) >= 0;
      for (const std::string& name : entries()) writing |= name.rfind(".out.pho", 0) == 0;
      if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(writing) << "no temporary file appeared";
    kill(pid, signal_number);
    // Ctrl-C fails the file under way, unless its end was read first: the
    // output is then either the old one or the whole new one.
    if (signal_number == SIGINT) {
      // A program that has already stopped has closed its end (EPIPE).
      const auto previous = signal(SIGPIPE, SIG_IGN);
      // The second block arrives after the signal. A program that goes on reading gets it and can
      // write X200; one that has stopped makes the write fail. SIGPIPE is ignored just for this
      // call, as it would otherwise end the test program.
      const ssize_t sent = write(pipe, "X200D01*", 8);
      signal(SIGPIPE, previous);
      EXPECT_TRUE(sent == 8 || errno == EPIPE) << strerror(errno);
    }
    // Closing gives the program its end of file. This must come before waiting for it, or a
    // program still reading would never finish.
    close(pipe);
    const ConvertRun run = test_support::finish_convert(directory_.string(), pid);
    if (signal_number == SIGINT) {
      if (run.status == 0) {
        // Success means that both blocks were taken in, so a file with X100 alone would be a
        // truncated output and fails here.
        EXPECT_EQ(read_file("out.pho"), "*D10*X100D1*X200*");
      } else {
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("Aborted"), std::string::npos) << run.err;
        EXPECT_EQ(read_file("out.pho"), "old output");
      }
    } else {
      // 128 plus the signal number is the way shells report an end by a signal: 143 for SIGTERM,
      // 129 for SIGHUP.
      EXPECT_EQ(run.status, 128 + signal_number);
      EXPECT_EQ(read_file("out.pho"), "old output");
    }
    // in.pho is the pipe itself, which stays for the next pass. The report is expected after each
    // of the three signals.
    EXPECT_EQ(entries(), (std::vector<std::string>{"in.pho", "out.pho", "report.cvt"}))
        << "no temporary file left";
  }
}

// Each setting option through the real program: what it does to a small
// file in the default 2.3 format (leading zeros omitted, absolute, inch).
TEST_F(ConvertBatch, EachSettingOptionConvertsAsItSays) {
  const std::string plot = "G01X100Y200D02*X300D01*G02X400Y300I100J0D01*D11*X50Y50D03*Y60*M02*";
  // Just a move and a line, for options that change numbers or block ends. With an offset of
  // 1.0,-0.5 the start (100, 200) becomes (1100, -300); rotated by 45 degrees it becomes (212,
  // 71).
  const std::string lines = "X100Y200D02*X300D01*";
  // Starts and ends at the same point, round a centre at (0, 0). With --arcs 360 and chords of 90
  // degrees that is a full circle through four points; without --arcs 360 nothing is drawn and
  // only the move is left.
  const std::string circle = "X100Y0D02*G02X100Y0I-100J0D01*";
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    // Null marks the row that renames both files; its result is then looked for in other.out.
    const char* output;
  };
  // Some values worked out: X100 read as 3.3 mm is 0.1 mm or 0.0039 inch, written as 4. 0.1 inch
  // is 2.54 mm, which is 254000 in 3.5. The arc from (300, 200) to (400, 300) has its centre at
  // (400, 200) and radius 100, so a chord of 45 degrees passes through (329, 271). Mirroring turns
  // G2 into G3. A D Code mapped to 0 loses all it draws.
  const Case cases[] = {
      {{}, plot, "*D10*X100Y200D2*X300D1*G2X400Y300I100*D11*G1X50Y50D3*Y60D2*M02*"},
      {{"--in-format", "2.4,trailing,absolute,inch"},
       plot,
       "*D10*X10000Y20000D2*X30000D1*G2X40000Y30000I10000*D11*G1X50000Y50000D3*Y60000D2*M02*"},
      {{"--in-format", "3.3,L,I,mm"},
       plot,
       "*D10*X4Y8D2*X16D1*G2X31Y20I4*D11*G1X33Y22D3*Y24D2*M02*"},
      {{"--out-format", "3.5,leading,incremental,mm"},
       plot,
       "*D10*X254000Y508000D2*X508000D1*G2X254000Y254000I254000*D11*G1X-889000Y-635000D3*"
       "Y25400D2*M02*"},
      {{"--out-format", "2.4,T,A,in"},
       plot,
       "*D10*X001Y002D2*X003D1*G2X004Y003I001*D11*G1X0005Y0005D3*Y0006D2*M02*"},
      {{"--out-format=2.3,all"}, lines, "*D10*X00100Y00200D2*X00300D1*"},
      {{"--out-format", ",,,mm"}, lines, "*D10*X2540Y5080D2*X7620D1*"},
      {{"--in-block-end", "$"}, "X100$X200D01$", "*D10*X100D2*X200D1*"},
      {{"--out-block-end", "lf"}, lines, "\nD10\nX100Y200D2\nX300D1\n"},
      {{"--out-block-end", "CR"}, lines, "\rD10\rX100Y200D2\rX300D1\r"},
      // A parameter block is copied byte for byte.
      {{"--options", "D,G,LF,%"},
       "%note%" + lines,
       "*\r\n*%note%G54D10*\r\nG1X100Y200D02*\r\nG1X300D01*\r\n"},
      {{"--options", "none"}, "%note%" + lines, "*D10*X100Y200D2*X300D1*"},
      {{"--offset", "1.0,-0.5"}, lines, "*D10*X1100Y-300D2*X1300D1*"},
      {{"--rotate", "90"},
       plot,
       "*D10*X200Y-100D2*Y-300D1*G2X300Y-400J100*D11*G1X50Y-50D3*X60D2*M02*"},
      {{"--rotate", "45"}, lines, "*D10*X212Y71D2*X354Y-71D1*"},
      {{"--mirror"}, plot, "*D10*X-100Y200D2*X-300D1*G3X-400Y300I100*D11*G1X-50Y50D3*Y60D2*M02*"},
      {{"--mirror", "--no-mirror"}, lines, "*D10*X100Y200D2*X300D1*"},
      {{"--scale", "2"}, lines, "*D10*X200Y400D2*X600D1*"},
      {{"--scale", "1.5,2"}, lines, "*D10*X150Y400D2*X450D1*"},
      {{"--chords", "45"},
       plot,
       "*D10*X100Y200D2*X300D1*X329Y271*X400Y300*D11*X50Y50D3*Y60D2*M02*"},
      // The chords come after the options, whatever the order given.
      {{"--chords", "45", "--options", "D"},
       plot,
       "*D10*X100Y200D02*X300D01*X329Y271D01*X400Y300D01*D11*X50Y50D03*Y60D02*M02*"},
      {{"--chords", "90"}, circle, "*D10*X100D2*"},
      {{"--chords", "90", "--arcs", "360"}, circle, "*D10*X100D2*X0Y-100D1*X-100Y0*X0Y100*X100Y0*"},
      {{"--d03-modal"}, plot, "*D10*X100Y200D2*X300D1*G2X400Y300I100*D11*G1X50Y50D3*Y60D3*M02*"},
      {{"--d03-modal", "--no-d03-modal"},
       plot,
       "*D10*X100Y200D2*X300D1*G2X400Y300I100*D11*G1X50Y50D3*Y60D2*M02*"},
      {{"--dmap", "11=20,10=0"}, plot, "*D20*X50Y50D3*Y60D2*M02*"},
      {{"--dmap", "10-11=0"}, plot, "*M02*"},
      {{"--dmap", "10-11=20-21"},
       plot,
       "*D20*X100Y200D2*X300D1*G2X400Y300I100*D21*G1X50Y50D3*Y60D2*M02*"},
      {{"--in", "other.pho", "--out", "other.out"}, lines, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    // An out.pho left by the row before would bring up the overwrite question, which these command
    // lines do not answer, so the directory is emptied for each row.
    for (const std::string& name : entries()) std::filesystem::remove(name);
    // The size is tested first because the first row has no arguments and some have only one, so
    // index 1 need not exist.
    write_file(c.arguments.size() > 1 && c.arguments[1] == "other.pho" ? "other.pho" : "in.pho",
               c.input);
    const ConvertRun run = convert(c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(c.output != nullptr ? "out.pho" : "other.out"),
              c.output != nullptr ? c.output : "*D10*X100Y200D2*X300D1*");
  }
}

// What --show-settings prints for each option given over an environment file.
TEST_F(ConvertBatch, ShowSettingsPrintsEachSettingInTheWordsOfItsOption) {
  // The values differ from the defaults in nearly every setting, so a line printed from a default
  // instead of the file would show.
  write_file("JOB.CNV", environment("2 4 2 a.gbr", "2 4 2 b.gbr", "0.5 0 9",
                                    "1 1 1 1 1\n3 1 0 90 5\n1 1", "1\n11 0"));
  const ConvertRun saved = convert({"--show-settings", "job"});
  EXPECT_EQ(saved.status, 0) << saved.err;
  // The whole text is compared, which fixes the order of the lines and the form of the numbers.
  // Two equal scale factors are printed as one, and the pair 11 0 of the file becomes --dmap 11=0.
  EXPECT_EQ(saved.out,
            "--action convert\n--in a.gbr\n--out b.gbr\n--in-format 2.4,trailing,absolute,mm\n"
            "--out-format 2.4,trailing,absolute,inch\n--in-block-end $\n--out-block-end lf\n"
            "--options D,LF\n--arcs 360\n--d03-modal\n--offset 0.5,0\n--rotate 90\n--mirror\n"
            "--scale 1\n--dmap 11=0\n");
  EXPECT_EQ(saved.err.rfind("Environment loaded from '", 0), 0u) << saved.err;

  struct Case {
    std::vector<std::string> arguments;
    const char* line;
  };
  // Many rows give only part of a setting, and the rest comes from JOB.CNV: "3.5" keeps trailing,
  // absolute and mm, and ",L,I,in" keeps 2.4. --dmap adds to the pairs of the file, so 12=20 gives
  // 11=0,12=20, unless the list starts with "none", which clears them.
  const Case cases[] = {
      {{"--action", "split"}, "--action split"},
      {{"--in", "*.gbr"}, "--in *.gbr"},
      {{"--out", "x.out"}, "--out x.out"},
      {{"--in-format", "3.5"}, "--in-format 3.5,trailing,absolute,mm"},
      {{"--in-format", ",L,I,in"}, "--in-format 2.4,leading,incremental,inch"},
      {{"--in-format", "AUTO"}, "--in-format auto"},
      {{"--out-format", "2.4,all,,mm"}, "--out-format 2.4,all,absolute,mm"},
      {{"--in-block-end", "*"}, "--in-block-end *"},
      {{"--out-block-end", "$"}, "--out-block-end $"},
      {{"--options", "g54,xy,sh"}, "--options G54,XY,Sh"},
      {{"--options", ""}, "--options none"},
      {{"--arcs", "quadrant"}, "--arcs quadrant"},
      {{"--chords", "7.5"}, "--chords 7.5"},
      {{"--no-d03-modal"}, "--no-d03-modal"},
      {{"--offset", "-1.25,2"}, "--offset -1.25,2"},
      {{"--rotate", "359.5"}, "--rotate 359.5"},
      {{"--no-mirror"}, "--no-mirror"},
      {{"--scale", "1.5,2"}, "--scale 1.5,2"},
      {{"--scale", "3"}, "--scale 3"},
      {{"--dmap", "12=20"}, "--dmap 11=0,12=20"},
      {{"--dmap", "none,20-22=30-32,40-41=50"}, "--dmap 20-22=30-32,40-41=50"},
      {{"--apertures", "../ekf.gap"}, "--apertures ../ekf.gap"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--show-settings", "--quiet", "job"});
    const ConvertRun run = convert(arguments);
    EXPECT_EQ(run.status, 0) << c.line << run.err;
    // The newline in front of both texts makes this a match of a whole line, the first line of the
    // output included. Without the ends "--scale 1" would also be found in "--scale 1.5,2".
    EXPECT_NE(("\n" + run.out).find(std::string("\n") + c.line + "\n"), std::string::npos)
        << c.line << "\n"
        << run.out;
    EXPECT_EQ(run.err, "") << "--quiet";
  }
  // Compared after all rows: no output and no report, and the environment file is the only entry.
  EXPECT_EQ(entries(), (std::vector<std::string>{"JOB.CNV"})) << "nothing converted, nothing saved";
}

// A wrong value is refused before anything is read or written.
TEST_F(ConvertBatch, WrongValuesAreRefusedNamingTheOptionAndWhatItTakes) {
  // The input exists, so a command line that got past the check would convert it and leave an
  // output and a report behind, which the last check would find.
  write_file("in.pho", "X1D01*");
  struct Case {
    std::vector<std::string> arguments;
    // The beginning of the message, looked for behind "convert: "; several rows leave out the rest
    // of a longer text.
    const char* error;
  };
  // Several rows stand just beyond a limit: D Codes 3 and 1000 where 4 to 999 are taken, a name of
  // 31 characters where 30 are kept, "dir/" and 27 more being 31 as well. "11-19=20-21" maps nine
  // codes to two, and "19-11" runs backwards.
  const Case cases[] = {
      {{"--in-format", "2,4"}, "--in-format takes M.N,ZEROS,MODE,UNITS"},
      {{"--in-format", "2.4,all"}, "--in-format takes M.N,ZEROS,MODE,UNITS"},
      {{"--in-format", "7.3"}, "--in-format takes M.N,ZEROS,MODE,UNITS"},
      {{"--out-format", "2.4,L,A,ft"}, "--out-format takes M.N,ZEROS,MODE,UNITS"},
      {{"--out-format", "2.4,L,A,in,x"}, "--out-format takes M.N,ZEROS,MODE,UNITS"},
      {{"--in-block-end", ";"}, "--in-block-end takes *, $, cr or lf, not ';'"},
      {{"--out-block-end"}, "--out-block-end needs a value"},
      {{"--options", "D,Q"},
       "--options takes a list of D, G, G54, LF, XY, %, Sh and Arcs, or none"},
      {{"--arcs", "180"}, "--arcs takes quadrant or 360, not '180'"},
      {{"--chords", "91"}, "--chords takes degrees from 0 to 90, not '91'"},
      {{"--chords", "ten"}, "--chords takes degrees from 0 to 90, not 'ten'"},
      {{"--d03-modal=yes"}, "--d03-modal takes no value"},
      {{"--no-d03-modal=1"}, "--no-d03-modal takes no value"},
      {{"--offset", "1"}, "--offset takes two numbers X,Y, not '1'"},
      {{"--offset", "1,nan"}, "--offset takes two numbers X,Y, not '1,nan'"},
      {{"--rotate", "-90"}, "--rotate takes degrees from 0 up to (not including) 360, not '-90'"},
      {{"--mirror=no"}, "--mirror takes no value"},
      {{"--no-mirror=1"}, "--no-mirror takes no value"},
      {{"--scale", "0"}, "--scale takes one factor or two (X,Y), each above 0, not '0'"},
      {{"--scale", "1,2,3"}, "--scale takes one factor or two (X,Y), each above 0, not '1,2,3'"},
      {{"--dmap", "3=20"}, "--dmap takes pairs such as 11=20,12=0 of D Codes 4 to 999"},
      {{"--dmap", "11=1000"}, "--dmap takes pairs such as 11=20,12=0"},
      {{"--dmap", "11-19=20-21"}, "--dmap takes pairs such as 11=20,12=0"},
      {{"--dmap", "19-11=0"}, "--dmap takes pairs such as 11=20,12=0"},
      {{"--action", "plot"}, "unknown action 'plot' (convert, inspect or split)"},
      {{"--in", ""}, "--in needs a name"},
      {{"--apertures", ""}, "--apertures needs a name"},
      {{"--apertures", std::string(PATH_MAX, 'a')},
       "--apertures is longer than the system's limit of 4095 characters"},
      {{"--out", std::string(PATH_MAX, 'o')},
       "--out is longer than the system's limit of 4095 characters"},
      {{"--save", "JOB", "--in", std::string(31, 'i')},
       "--save: the input file 'iiiiiiiiiiiiiiiiiiiiiiiiiiiiiii' is longer than the 30 characters "
       "an environment file keeps"},
      {{"--save", "JOB", "--out", "o.pho", "--apertures", "dir/" + std::string(27, 't')},
       "--save: the aperture table 'dir/ttttttttttttttttttttttttttt' is longer than the 30 "
       "characters an environment file keeps"},
      {{"--yes=no"}, "--yes takes no value"},
      {{"--ignore-errors=1"}, "--ignore-errors takes no value"},
      {{"--quiet=1"}, "--quiet takes no value"},
      {{"--save"}, "--save needs a value"},
      {{"--save", ""}, "--save needs a name"},
      {{"--show-settings=1"}, "--show-settings takes no value"},
      {{"--save", "JOB", "--in-format", "auto"}, "--save keeps a fixed input format"},
  };
  for (const Case& c : cases) {
    const ConvertRun run = convert(c.arguments);
    EXPECT_EQ(run.status, 2) << c.error;
    EXPECT_NE(run.err.find(std::string("convert: ") + c.error), std::string::npos)
        << c.error << "\n"
        << run.err;
    EXPECT_TRUE(run.out.empty());
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"in.pho"})) << "no file touched";
}

// --save writes what the full screen saves and reads; a command line thus
// becomes an environment file.
TEST_F(ConvertBatch, SaveWritesTheSettingsAsAnEnvironmentFile) {
  // The name gets the extension .CNV but keeps its lower case. Settings not given are saved with
  // their defaults, such as the output name out.pho.
  const ConvertRun saved = convert({"--out-format", "3.5,T,I,mm", "--rotate", "90", "--dmap",
                                    "11=20", "--in", "*.gbr", "--save", "job"});
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.err, "Saved to 'job.CNV'\n");
  // The file has lines ending in CR LF, and fixed decimals for the numbers. The format 3.5,T,I,mm
  // became "3 5 0", and the pair stands after its count as "1" and "11 20".
  EXPECT_EQ(read_file("job.CNV"),
            "[Convert Environment V2\r\n2 3 3 *.gbr\r\n3 5 0 out.pho\r\n0.000000 0.000000 0\r\n"
            "1.000000 1.000000 1 0 0\r\n0 0 1 90.000000 10.000000\r\n0 0\r\n1\r\n11 20\r\n");
  EXPECT_EQ(entries(), (std::vector<std::string>{"job.CNV"})) << "nothing converted";

  // Saved again over it: the file found without regard to case is replaced.
  std::filesystem::rename("job.CNV", "JOB.CNV");
  // Loads the file, adds one setting and saves under a name in the other case. The file is
  // replaced without --yes, and a second file job.CNV beside JOB.CNV would fail the next check.
  const ConvertRun again = convert({"JOB", "--mirror", "--save", "job"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(entries(), (std::vector<std::string>{"JOB.CNV"}));
  // Reads the file back to see that the settings of the first save are still there next to the new
  // --mirror.
  const ConvertRun shown = convert({"job", "--show-settings"});
  EXPECT_NE(shown.out.find("--out-format 3.5,trailing,incremental,mm\n"), std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("--mirror\n--scale 1\n--dmap 11=20\n"), std::string::npos);

  ASSERT_EQ(mkdir("locked", 0555), 0);
  const ConvertRun refused = convert({"--save", "locked/job"});
  // The superuser may write into a directory without write permission, so the outcome is checked
  // only for other users.
  if (geteuid() != 0) {
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Can't write file 'locked/job.CNV'\n");
  }
}

TEST_F(ConvertBatch, QuietLeavesOutAllButErrorsQuestionsAndTheSummary) {
  // An environment file is supplied although its settings change nothing: loading one is reported
  // on standard error, and --quiet has to leave that line out too.
  write_file("CONVERT.CNV", environment("2 3 3 in.pho", "2 3 3 out.pho"));
  write_file("in.pho", "X100D01*");
  write_file("out.pho", "old");
  const ConvertRun quiet = convert({"--quiet", "--yes"});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "Do you want to overwrite file 'out.pho'?(Y/N): Y\n");
  EXPECT_EQ(quiet.out, "1 traces (H=1 V=0 45s=0 other=0), 0 pads in 1 file(s)\n");

  // out.pho exists and --yes is not given, yet no question is printed: the missing input fails the
  // file first.
  const ConvertRun failed = convert({"--quiet", "--in", "missing.pho"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "Can't read file 'missing.pho'\n");
}

// Each file of a list is read in its own format; a file that does not say
// its format fails with the reason. Into one output format without the
// option "%" each loss is said: once the precision, for each file its
// parameters.
TEST_F(ConvertBatch, InFormatAutoReadsEachFileInItsOwnFormat) {
  // In 2.4 inches X10000 is 1 inch and Y2000 is 0.2, written in 2.3 as X1000Y200.
  write_file("a.gbr", "%FSLAX24Y24*%\n%MOIN*%\nD10*\nX10000Y2000D02*\nX20000D01*\nM02*\n");
  // Trailing zeros are omitted here, so X0254 stands for 025400, which is 25.4 mm or 1 inch.
  // Y00254 is 2.54 mm, or 0.1 inch, and comes out as Y100.
  write_file("b.gbr", "%MOMM*%\n%FSTAX33Y33*%\nD10*\nX0254Y00254D02*\nX0508D01*\nM02*\n");
  // Takes its unit from G70 and is incremental: the second X1000 is added to the first and comes
  // out as X2000.
  write_file("c.gbr", "G70*\n%FSLIX23Y23*%\nD10*\nX1000Y200D02*\nX1000D01*\nM02*\n");
  const ConvertRun run = convert({"--quiet", "--in-format", "auto", "--in", "*.gbr", "--out", "out",
                                  "--out-format", "2.3,L,A,inch", "--options", "none"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file("out.01"), "*D10*X1000Y200D2*X2000D1*M02*");
  EXPECT_EQ(read_file("out.02"), "*D10*X1000Y100D2*X2000D1*M02*");
  EXPECT_EQ(read_file("out.03"), "*D10*X1000Y200D2*X2000D1*M02*");
  const std::string left_out =
      "' has %FS: its format and apertures are left out; --options % keeps them\n";
  // The line about precision stands once for the whole list, while each of the three files has its
  // own line about %FS.
  EXPECT_EQ(run.err,
            "Output has 3 decimals, input 4: points rounded to 0.001 inch\n"
            "File 'a.gbr" +
                left_out + "File 'b.gbr" + left_out + "File 'c.gbr" + left_out);

  // Without an output format anywhere each output keeps its input's format
  // and parameters, and nothing is lost; an environment file's format holds.
  const ConvertRun own =
      convert({"--yes", "--quiet", "--in-format", "auto", "--in", "*.gbr", "--out", "own"});
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(read_file("own.01"), "**%FSLAX24Y24*%*%MOIN*%D10*X10000Y2000D2*X20000D1*M02*");
  EXPECT_EQ(read_file("own.02"), "**%MOMM*%*%FSTAX33Y33*%D10*X0254Y00254D2*X0508D1*M02*");
  EXPECT_EQ(read_file("own.03"), "**%FSLIX23Y23*%G70*D10*X1000Y200D2*X1000D1*M02*");
  EXPECT_EQ(own.err, "");
  // The environment file brings an output format of 3.2, and this counts as given: b.gbr is
  // converted to inches with two decimals, 1 inch being X100, and its parameters are rewritten to
  // match.
  write_file("JOB.CNV", environment("2 4 3 in.pho", "3 2 3 out.pho"));
  const ConvertRun saved =
      convert({"--quiet", "--in-format", "auto", "--in", "b.gbr", "--out", "saved", "JOB"});
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(read_file("saved"), "**%MOIN*%*%FSLAX32Y32*%D10*X100Y10D2*X200D1*M02*");
  EXPECT_EQ(saved.err,
            "Output has 2 decimals in inch, input 3 in mm: points rounded to 0.01 inch\n");

  // Plain plot data without any %FS, so with "auto" there is nothing from which to tell the
  // format.
  write_file("d.gbr", "D10*X100D01*");
  const ConvertRun missing = convert({"--in-format", "auto", "--in", "d.gbr", "--out", "d.out"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Can't read the format of file 'd.gbr': no %FS\n");
  EXPECT_FALSE(exists("d.out")) << "no output for a file that cannot be read";
}

// The offsets with incremental input and after G90, and an output format
// without digits.
TEST_F(ConvertBatch, OffsetsAndEmptyOutputFormat) {
  struct Case {
    const char* name;
    std::string cnv;
    const char* input;
    int status;
    // The case without digits leaves no output to compare, since its file fails.
    const char* output;  // null: check the message instead
  };
  // The offset is applied once to the position and not to each incremental step: 100 + 1000 is
  // 1100, the next step of 100 gives 1200, and Y goes from 500 to 400. In the second case G91
  // comes out as G90, because the output is absolute whatever the input changes to.
  const Case cases[] = {
      {"incremental input", environment("2 3 1 in.pho", "2 3 3 out.pho", "1.0 0.5 0"),
       "X100D02*X100D01*Y-100*", 0, "*D10*X1100Y500D2*X1200D1*Y400*"},
      {"G90 after an offset", environment("2 3 3 in.pho", "2 3 3 out.pho", "1.0 0 0"),
       "X100D02*G91*X50D01*G90*Y100D01*", 0, "*D10*X1100D2*G90*X1150D1*G90*Y100*"},
      {"no output digits", environment("2 3 3 in.pho", "0 0 1 out.pho"), "X1000D01*", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The run has no --yes, so the output of the case before has to go. For the first case there
    // is none yet, which remove() does not treat as an error.
    std::filesystem::remove("out.pho");
    write_file("CONVERT.CNV", c.cnv);
    write_file("in.pho", c.input);
    const ConvertRun run = convert({});
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.output != nullptr) {
      EXPECT_EQ(read_file("out.pho"), c.output);
    } else {
      EXPECT_NE(run.err.find("Number too large for output format"), std::string::npos) << run.err;
    }
  }
}

#if defined(__SANITIZE_ADDRESS__)
// GCC says by a macro that the sanitizer is on, Clang by __has_feature. The latter is asked in an
// #if of its own, because a compiler without it could not parse the condition.
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

// The search goes on one character after each match, so matches that overlap are counted
// separately: "aa" is found twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Every D Code a macro aperture (moiré targets and rings, each with sizes
// of its own), each flashed twice: the picture stays small, so the SVG is
// written within 256 MB of address space.
TEST_F(ConvertBatch, SvgOfNineHundredNinetyMacroAperturesInLittleMemory) {
  if (address_sanitizer) GTEST_SKIP() << "the address sanitizer reserves more than the limit";
  std::string text =
      "%FSLAX24Y24*%\n%MOIN*%\n%AMTARGET*6,0,0,$1,0.005,0.005,20,0.002,$1,0*%\n"
      "%AMRING*1,1,$1,0,0*1,0,$2,0,0*%\n";
  // From 10 to 999 there are 990 codes. They alternate by parity, 495 targets and 495 rings.
  constexpr int first = 10, last = 999;
  char line[96];
  for (int d = first; d <= last; ++d) {
    // Sizes run from 0.1000 to 0.1989 in steps of 0.0001, just what the four decimals printed
    // below can tell apart. No two apertures of a kind are therefore equal, and no shape can be
    // shared between codes.
    const double size = 0.1 + (d - first) * 0.0001;
    if (d % 2 == 0) {
      std::snprintf(line, sizeof line, "%%ADD%dTARGET,%.4f*%%\n", d, size);
    } else {
      std::snprintf(line, sizeof line, "%%ADD%dRING,%.4fX0.0500*%%\n", d, size);
    }
    text += line;
  }
  // All codes are flashed once and then all once more, so the second flash of a code comes long
  // after its first.
  for (int flash = 0; flash < 2; ++flash) {
    for (int d = first; d <= last; ++d) {
      // Numbers the flashes from 0 to 1979 and sets them out 40 to a row. A step of 2000 in 2.4 is
      // 0.2 inch, a little more than the largest aperture, so neighbours do not overlap.
      const int n = (d - first) + flash * (last - first + 1);
      std::snprintf(line, sizeof line, "D%d*X%dY%dD03*\n", d, n % 40 * 2000, n / 40 * 2000);
      text += line;
    }
  }
  write_file("macros.gbr", text + "M02*\n");

  // The shell sets the limit, in kilobytes: 262144 of them are 256 MB. With exec the program takes
  // the place of the shell, keeps the limit, and its own end is what std::system reports.
  const std::string command = "cd " + directory_.string() + " && ulimit -v 262144 && exec " +
                              BINARY_DIR + "/bin/convert --batch --in macros.gbr --in-format " +
                              "auto --options % --out out.gbr --svg plot.svg >.stdout 2>.stderr";
  const int status = std::system(command.c_str());
  // An end by a signal, as when memory runs out and the program aborts, has no exit status, so
  // this is asked first.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << read_file(".stderr");
  EXPECT_EQ(read_file(".stdout"), "0 traces (H=0 V=0 45s=0 other=0), 1980 pads in 1 file(s)\n");
  const std::string svg = read_file("plot.svg");
  // Each shape is defined once and used twice, 990 definitions for 1980 flashes. This sharing is
  // what keeps the picture small.
  EXPECT_EQ(count_of(svg, "<use xlink:href=\"#a"), 1980u);
  EXPECT_EQ(count_of(svg, "<g id=\"a"), 990u);
  EXPECT_EQ(count_of(svg, "<mask id=\"m"), 990u);  // both shapes have clear parts
}

}  // namespace
