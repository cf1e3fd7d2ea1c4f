// The preview screen of the real convert in tmux: a square, its diagonal and
// a flash at a corner give known braille cells; zoom, pan, Home and Esc
// work, and a rotation set in the plot transformation menu turns the picture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace {

// Rows 1 to 22 of the fitted picture, as a UTF-8 terminal shows them.
const char* const fit_rows[] = {
    "                  ⡏⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⡩⢻",
    "                  ⡇                                   ⡠⠊ ⢸",
    "                  ⡇                                 ⡠⠊   ⢸",
    "                  ⡇                               ⡠⠊     ⢸",
    "                  ⡇                             ⡠⠊       ⢸",
    "                  ⡇                           ⡠⠊         ⢸",
    "                  ⡇                         ⡠⠊           ⢸",
    "                  ⡇                       ⡠⠊             ⢸",
    "                  ⡇                     ⡠⠊               ⢸",
    "                  ⡇                   ⡠⠊                 ⢸",
    "                  ⡇                 ⡠⠊                   ⢸",
    "                  ⡇               ⡠⠊                     ⢸",
    "                  ⡇             ⡠⠊                       ⢸",
    "                  ⡇           ⡠⠊                         ⢸",
    "                  ⡇         ⡠⠊                           ⢸",
    "                  ⡇       ⡠⠊                             ⢸",
    "                  ⡇     ⡠⠊                               ⢸",
    "                  ⡇   ⡠⠊                                ⢀⣸⣀",
    "                  ⡇ ⡠⠊                                ⡠⠎⠁⢸ ⠉⠢⡀",
    "                  +⣊⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣰⣁⣀⣀⣸   ⢱",
    "                                                     ⠘⡄      ⡜",
    "                                                      ⠈⠢⢄⣀⣀⠤⠚",
};

// The same with the plot turned 90 degrees clockwise.
const char* const rotated_rows[] = {
    "                      +⢍⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⢹",
    "                      ⡇ ⠑⢄                                   ⢸",
    "                      ⡇   ⠑⢄                                 ⢸",
    "                      ⡇     ⠑⢄                               ⢸",
    "                      ⡇       ⠑⢄                             ⢸",
    "                      ⡇         ⠑⢄                           ⢸",
    "                      ⡇           ⠑⢄                         ⢸",
    "                      ⡇             ⠑⢄                       ⢸",
    "                      ⡇               ⠑⢄                     ⢸",
    "                      ⡇                 ⠑⢄                   ⢸",
    "                      ⡇                   ⠑⢄                 ⢸",
    "                      ⡇                     ⠑⢄               ⢸",
    "                      ⡇                       ⠑⢄             ⢸",
    "                      ⡇                         ⠑⢄           ⢸",
    "                      ⡇                           ⠑⢄         ⢸",
    "                      ⡇                             ⠑⢄       ⢸",
    "                      ⡇                               ⠑⢄     ⢸",
    "                     ⣀⣇⡀                                ⠑⢄   ⢸",
    "                  ⢀⠔⠉ ⡇⠈⠱⢄                                ⠑⢄ ⢸",
    "                  ⡎   ⣇⣀⣀⣈⣆⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣑⣼",
    "                  ⢣      ⢠⠃",
    "                   ⠓⠤⣀⣀⡠⠔⠁",
};

// Each test gets its own directory, files and tmux session, and drives the program by keys alone.
// What it checks is the text of the screen, so a step that sends a key first has to see the screen
// that key belongs to.
class PreviewTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no test goes on with a session
    // that was never started.
    if (!test_support::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    const std::filesystem::path dir = directory_.path();
    // In 2.3 format 1000 is 1.000 inch. The 0.01 inch pen draws the unit square and then goes on
    // from (0,0) to (1,1) for the diagonal. The 0.2 inch aperture flashes at (1,0), the lower
    // right corner, and so reaches 0.1 inch beyond the square to the right and below.
    test_support::write_file(
        dir / "sq.pho",
        "%FSLAX23Y23*%%MOIN*%%ADD10C,0.01*%%ADD11C,0.2*%D10*X0Y0D02*X1000Y0D01*X1000Y1000D01*"
        "X0Y1000D01*X0Y0D01*X1000Y1000D01*D11*X1000Y0D03*M02*");
    // The input line "2 3 3 sq.pho" has to agree with the %FS of the file: 2 integer and 3 decimal
    // digits, leading zeros omitted. The output has the same format, and scale 1 and no rotation
    // leave the first picture as drawn in the file.
    test_support::write_file(dir / "CONVERT.CNV",
                             "[Convert Environment V2\r\n2 3 3 sq.pho\r\n2 3 3 out.pho\r\n"
                             "0.000000 0.000000 32\r\n1.000000 1.000000 0 0 0\r\n"
                             "0 0 0 0.000000 10.000000\r\n0 0\r\n0\r\n");
    const std::string program = std::string(BINARY_DIR) + "/bin/convert";
    // The program gets no arguments, so it has to start in the directory that holds CONVERT.CNV.
    // The expected cells are braille characters, which need a UTF-8 locale, and the row tables
    // hold for this screen size of 80 by 25 only.
    ASSERT_TRUE(tmux_.start(80, 25, "cd " + dir.string() + " && LC_ALL=C.UTF-8 " + program));
    ASSERT_TRUE(tmux_.shows("I N P U T")) << tmux_.screen();
  }

  // Rows 1 to 22 of the screen, without trailing blanks.
  std::vector<std::string> picture() const {
    // Row 0 is the title line and is skipped; the rows below 22 are never reached. A screen with
    // fewer lines gives fewer rows, which then can't equal a table of 22.
    std::vector<std::string> rows;
    const std::string screen = tmux_.screen();
    std::size_t start = 0;
    for (int row = 0; row <= 22 && start <= screen.size(); ++row) {
      std::size_t end = screen.find('\n', start);
      // The last line may have no newline: it then runs to the end of the text, and start goes
      // past the size, which ends the loop.
      if (end == std::string::npos) end = screen.size();
      std::string line = screen.substr(start, end - start);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (row >= 1) rows.push_back(line);
      start = end + 1;
    }
    return rows;
  }

  // The parameter is a reference to an array of exactly 22 rows, so a table of another length does
  // not compile.
  static std::vector<std::string> expected(const char* const (&rows)[22]) {
    return std::vector<std::string>(std::begin(rows), std::end(rows));
  }

  bool shows_picture(const char* const (&rows)[22]) const {
    // The lambda captures the screen anew each time it is called, as the picture may still be
    // being drawn when the check begins.
    return test_support::eventually([&] { return picture() == expected(rows); });
  }

  // Members are destroyed in reverse order, so the directory outlives the session whose program
  // works in it.
  test_support::TemporaryDirectory directory_{"convert-preview"};
  test_support::TmuxSession tmux_{"preview"};
};

TEST_F(PreviewTerminal, DrawsZoomsPansAndTurnsWithTheSettings) {
  tmux_.keys("F7");
  // The corners are those of the coordinates, without the apertures: the flash reaches x = 1.1 and
  // y = -0.1, yet the title says 0 to 1 both ways.
  ASSERT_TRUE(tmux_.shows("sq.pho: Plot corners: (0.000,0.000) --- (1.000,1.000) inches."))
      << tmux_.screen();
  EXPECT_TRUE(shows_picture(fit_rows)) << tmux_.screen();
  EXPECT_TRUE(tmux_.shows("+/-=Zoom;Arrows=Pan;Home=Fit;Esc=Main menu"));

  tmux_.keys("+");
  ASSERT_TRUE(tmux_.shows("Zoom 2x")) << tmux_.screen();
  EXPECT_NE(picture(), expected(fit_rows));
  tmux_.keys("KP-");  // the keypad's minus as the main one
  ASSERT_TRUE(tmux_.shows("Zoom 1x")) << tmux_.screen();
  EXPECT_TRUE(shows_picture(fit_rows)) << tmux_.screen();

  tmux_.keys("Right");
  // A pan has no text of its own to look for, so the changed picture is the sign that it was done.
  // Without this step the check after Home could pass on the fitted picture from before the pan.
  ASSERT_TRUE(test_support::eventually([&] { return picture() != expected(fit_rows); }))
      << tmux_.screen();
  tmux_.keys("Home");
  EXPECT_TRUE(shows_picture(fit_rows)) << tmux_.screen();

  tmux_.keys("Escape");
  ASSERT_TRUE(tmux_.shows("F7=View")) << tmux_.screen();
  EXPECT_TRUE(tmux_.shows("I N P U T"));

  // Rotate (deg) in the plot transformation menu, then the picture again.
  tmux_.keys("F10");
  ASSERT_TRUE(tmux_.shows("Rotate (deg)")) << tmux_.screen();
  tmux_.keys("Right");
  tmux_.type("90");
  tmux_.keys("Enter F7");
  // Clockwise by 90 degrees takes (x,y) to (y,-x): (0,1) becomes (1,0) and (1,1) becomes (1,-1),
  // hence y from -1 to 0. The flash goes from (1,0) to (0,-1), the lower left corner.
  ASSERT_TRUE(tmux_.shows("Plot corners: (0.000,-1.000) --- (1.000,0.000) inches."))
      << tmux_.screen();
  EXPECT_TRUE(shows_picture(rotated_rows)) << tmux_.screen();
  EXPECT_FALSE(std::filesystem::exists(directory_.path() + "/out.pho")) << "nothing is written";
}

TEST_F(PreviewTerminal, AFileThatFailsShowsItsMessage) {
  // The file is replaced while the program is already running, so F7 has to read it from disk
  // again. The first block takes 12 characters; counted from 1, char 15 is the last digit of G99.
  test_support::write_file(directory_.path() + "/sq.pho", "X100Y100D02*G99*");
  tmux_.keys("F7");
  // The block error is asked about as Inspect asks; not ignored, it ends the reading.
  ASSERT_TRUE(tmux_.shows("Invalid G code")) << tmux_.screen();
  tmux_.keys("n");
  EXPECT_TRUE(tmux_.shows("Error at char 15: Invalid G code. Block=G99*")) << tmux_.screen();
  std::filesystem::remove(directory_.path() + "/sq.pho");
  tmux_.keys("F7");
  EXPECT_TRUE(tmux_.shows("Can't read file 'sq.pho'")) << tmux_.screen();
  // An input that never ends, and a FIFO that nobody writes, are read
  // until Ctrl-C; the screen says what is read and how to stop it.
  const std::string fifo = directory_.path() + "/fifo.pho";
  // Opening a FIFO to read blocks until someone opens it to write, so this input hangs before its
  // first byte, while /dev/zero gives bytes without end.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (const std::string& target : {std::string("/dev/zero"), fifo}) {
    SCOPED_TRACE(target);
    // A link can't be created over an existing name. In the first round nothing is there and
    // remove just returns false; in the second it takes away the link, not its target.
    std::filesystem::remove(directory_.path() + "/sq.pho");
    std::filesystem::create_symlink(target, directory_.path() + "/sq.pho");
    tmux_.keys("F7");
    // Ctrl-C may only be sent once the reading is announced, or it would not test the stopping of
    // a read.
    ASSERT_TRUE(tmux_.shows("Reading file 'sq.pho'; Ctrl-C stops it")) << tmux_.screen();
    tmux_.keys("C-c");
    EXPECT_TRUE(tmux_.shows("Aborted")) << tmux_.screen();
    tmux_.keys("Escape");
    // The main menu must be back before the next target's F7, and it shows that the program
    // outlived the Ctrl-C.
    EXPECT_TRUE(tmux_.shows("F7=View")) << tmux_.screen();
  }
}

TEST_F(PreviewTerminal, AFileWithoutMotionsShowsNoCorners) {
  test_support::write_file(directory_.path() + "/sq.pho", "G90*M02*");
  tmux_.keys("F7");
  ASSERT_TRUE(tmux_.shows("No plot data!")) << tmux_.screen();
  // One capture serves all the checks below, so they speak of the same screen.
  const std::string screen = tmux_.screen();
  // The title must begin with the file name. The first line starts at offset 0 of the screen, so
  // both positions count from the same place: with three blanks before the name, both are 3.
  EXPECT_EQ(screen.substr(0, screen.find('\n')).find_first_not_of(' '), screen.find("sq.pho"))
      << screen;
  EXPECT_EQ(screen.find("Plot corners"), std::string::npos) << screen;
}

}  // namespace
