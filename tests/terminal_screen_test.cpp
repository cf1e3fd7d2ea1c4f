// The text UI library on a real terminal: a known screen drawn by
// terminal_screen_demo inside tmux at 80x25, read back with capture-pane
// (characters, and colours with -e); keys sent with send-keys; the
// terminal checked after every way out of the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace {

// getline drops the newline, and one at the very end adds no empty line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The width is passed in columns because the text is UTF-8: the prompt line has 28 columns but 44
// bytes, its eight marks taking three each. 28 gives an indent of (80 - 28) / 2 = 26; an odd width
// such as 9 rounds down to 35.
std::string centred(const std::string& text, std::size_t columns) {
  return std::string((80 - columns) / 2, ' ') + text;
}

std::string repeat(const std::string& glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += glyph;
  return s;
}

// One cell as capture-pane -e describes it.
struct Style {
  int fg = -1, bg = -1;  // -1 default; 0..15 (8..15 bright)
  bool bold = false, blink = false, reverse = false;
  // Bright yellow may arrive as colour 11 or as bold with colour 3. Both give base 3 and bright()
  // true, so the expectations hold whichever way the terminal type makes it.
  int fg_base() const { return fg < 0 ? -1 : fg % 8; }
  bool bright() const { return bold || fg >= 8; }
};

// Styles of the columns of each row of capture-pane -e output; tmux
// carries the style from one row to the next.
std::vector<std::vector<Style>> parse_styles(const std::string& capture) {
  // The first row exists before any newline, so the first cell has somewhere to go.
  std::vector<std::vector<Style>> rows(1);
  Style s;
  const std::string& line = capture;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    if (line[i] == '\033' && i + 1 < line.size() && line[i + 1] == '[') {
      std::size_t end = line.find('m', i);
      // An escape sequence cut off at the end of the capture ends the parse; the cells before it
      // are kept.
      if (end == std::string::npos) break;
      std::vector<int> codes;
      std::stringstream params(line.substr(i + 2, end - i - 2));
      for (std::string p; std::getline(params, p, ';');)
        codes.push_back(p.empty() ? 0 : std::stoi(p));
      // A reset may be written without a number, as ESC [ m. It yields no parameters, so a 0
      // stands in for it.
      if (codes.empty()) codes.push_back(0);
      for (std::size_t k = 0; k < codes.size(); ++k) {
        int c = codes[k];
        if (c == 0)
          s = Style{};
        else if (c == 1)
          s.bold = true;
        else if (c == 5)
          s.blink = true;
        else if (c == 7)
          s.reverse = true;
        else if (c == 22)
          s.bold = false;
        else if (c == 25)
          s.blink = false;
        else if (c == 27)
          s.reverse = false;
        else if (c >= 30 && c <= 37)
          s.fg = c - 30;
        else if (c == 39)
          s.fg = -1;
        else if (c >= 40 && c <= 47)
          s.bg = c - 40;
        else if (c == 49)
          s.bg = -1;
        else if (c >= 90 && c <= 97)
          s.fg = c - 90 + 8;
        else if (c >= 100 && c <= 107)
          s.bg = c - 100 + 8;
        else if ((c == 38 || c == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
          (c == 38 ? s.fg : s.bg) = codes[k + 2];
          // The palette form takes three codes. In 1;38;5;11 the 1 sets bold, 38 takes 11 as the
          // foreground, and the skip keeps the 5 from being read as blink.
          k += 2;
        }
      }
      i = end + 1;
      continue;
    }
    unsigned char byte = static_cast<unsigned char>(line[i]);
    // The lead byte tells how long the UTF-8 character is: 0xE2 of a box line gives 3. One style
    // is stored per character and not per byte, so an index into a row is a screen column as long
    // as the glyphs are one column wide.
    std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    rows.back().push_back(s);
    i += length;
  }
  // A capture of 25 lines that ends in a newline leaves a 26th, empty row, dropped here; a shorter
  // capture is filled up with empty rows so that rows 0 to 24 can be indexed.
  rows.resize(25);
  return rows;
}

// Gives a test its own tmux server with a shell in an 80x25 window. The demo is typed in as a
// shell command, so the same shell is there afterwards to show what state the terminal was left
// in. start_demo has to come before expect_terminal_restored, which waits on the pid it read.
class TerminalScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(tmux.start(80, 25, "sh"));
    ASSERT_TRUE(shell_answers()) << tmux.screen();
  }
  // Runs after a skipped SetUp too, where no server was started and the call does nothing.
  void TearDown() override { tmux.kill_server(); }

  std::vector<std::string> rows() {
    auto lines = split_lines(tmux.screen());
    lines.resize(25);
    return lines;
  }
  std::vector<std::vector<Style>> styles() { return parse_styles(tmux.screen(true)); }
  void type_line(const std::string& text) {
    tmux.type(text);
    tmux.keys("Enter");
  }
  // Seven flags in a fixed order. The normal state reads "0 0 0 0 0 0 1": everything off but the
  // visible cursor.
  std::string pane_flags() {
    return tmux.display(
        "#{alternate_on} #{mouse_any_flag} #{mouse_button_flag} "
        "#{mouse_standard_flag} #{keypad_cursor_flag} #{keypad_flag} #{cursor_flag}");
  }

  // The shell runs a command and prints its result: the terminal takes
  // lines, echoes and answers.
  bool shell_answers() {
    // The counter runs on over all calls, so an older answer still on the screen cannot pass for a
    // new one. The first call types ANSWER-$((101+1)) and waits for ANSWER-102, which the echo of
    // the typed line does not contain: only a shell that ran it prints that.
    static int n = 100;
    ++n;
    type_line("echo ANSWER-$((" + std::to_string(n) + "+1))");
    return tmux.shows("ANSWER-" + std::to_string(n + 1));
  }

  void start_demo(const std::string& env, const std::string& args = "") {
    // clear also wipes the typed command itself, whose arguments hold words that tests look for
    // later, such as HELD-DIAGNOSTIC.
    type_line("clear; env " + env + " " + BINARY_DIR + "/tests/terminal_screen_demo --pid-file " +
              dir + "/pid " + args);
    ASSERT_TRUE(tmux.shows("T e r m i n a l   T e s t")) << tmux.screen();
    ASSERT_TRUE(tmux.shows("Esc=Quit")) << tmux.screen();
    // The demo closes its pid file before it draws, so the file is complete once the screen shows.
    std::ifstream pid_file(dir + "/pid");
    pid_file >> pid;
    // kill with pid 0 would signal the test's own process group.
    ASSERT_GT(pid, 0);
  }

  bool demo_gone() {
    // Signal 0 sends nothing and only asks whether the process exists. One that has exited still
    // counts until its parent reaps it, so this waits for the shell to notice the end as well.
    return test_support::eventually([&] { return kill(pid, 0) != 0; });
  }

  // The terminal is back in its normal mode: main screen, no mouse
  // reports, normal keypad, a line discipline that echoes and edits.
  void expect_terminal_restored(const std::string& how) {
    // Must come first: while the demo runs, the lines typed below would reach it as keys.
    ASSERT_TRUE(demo_gone()) << how;
    EXPECT_EQ(pane_flags(), "0 0 0 0 0 0 1\n") << how;
    ASSERT_TRUE(shell_answers()) << how << "\n" << tmux.screen();
    // The marker is printed after stty has finished, so the file is whole when 12 shows; the typed
    // line has 3*4 in its place.
    type_line("stty -a > " + dir + "/stty; echo STTY-DONE-$((3*4))");
    ASSERT_TRUE(tmux.shows("STTY-DONE-12")) << how;
    std::ifstream in(dir + "/stty");
    std::set<std::string> words;
    // stty closes some entries with a semicolon, cut off here. A mode that is off is listed with a
    // minus, as -echo, so both forms are looked up below.
    for (std::string w; in >> w;) words.insert(w.back() == ';' ? w.substr(0, w.size() - 1) : w);
    for (const char* flag : {"icanon", "echo", "isig", "icrnl", "opost"}) {
      EXPECT_TRUE(words.count(flag)) << how << ": " << flag;
      EXPECT_FALSE(words.count(std::string("-") + flag)) << how << ": -" << flag;
    }
  }

  // Members go in reverse order: the tmux server is killed before the directory its shell writes
  // to is removed.
  test_support::TemporaryDirectory temporary{"textui_screen"};
  const std::string dir = temporary.path();
  test_support::TmuxSession tmux{"textui-screen"};
  pid_t pid = 0;
};

TEST_F(TerminalScreen, KnownScreenInEachTerminalType) {
  for (const char* term : {"xterm-256color", "screen"}) {
    start_demo(std::string("TERM=") + term + " LANG=C.UTF-8 LC_ALL=C.UTF-8");
    auto r = rows();
    EXPECT_EQ(rtrim(r[0]), centred("T e r m i n a l   T e s t", 26)) << term;
    EXPECT_EQ(rtrim(r[1]), centred("I N P U T", 9)) << term;
    // The box starts at column 40 and is 20 wide: two corners with 18 line cells between them. It
    // is 6 high, so its divider is on row 5 and its bottom on row 8.
    EXPECT_EQ(rtrim(r[3]),
              "  Role 00           Role 08             \u250c" + repeat("\u2500", 18) + "\u2510")
        << term;
    EXPECT_EQ(rtrim(r[5]),
              "  Role 02           Role 10             \u251c" + repeat("\u2500", 18) + "\u2524")
        << term;
    EXPECT_EQ(rtrim(r[8]),
              "  Role 05           Role 13             \u2514" + repeat("\u2500", 18) + "\u2518")
        << term;
    EXPECT_EQ(rtrim(r[12]),
              std::string(40, ' ') + "\u25ba\u25c4\u25b2\u25bc\u2588\u2592\u00b0\u00e4")
        << term;
    // Not trimmed: the separator has to fill all 80 columns.
    EXPECT_EQ(r[21], repeat("\u2550", 80)) << term;
    EXPECT_EQ(rtrim(r[23]),
              centred("\u25ba\u25ba\u25ba\u25baPress keys; Esc ends\u25c4\u25c4\u25c4\u25c4", 28))
        << term;
    EXPECT_EQ(rtrim(r[24]), centred("Esc=Quit", 8)) << term;

    auto c = styles();
    // One cell to look at and the style it must have. The column is that of a drawn glyph: 27 =
    // (80 - 26) / 2 is the first letter of the title.
    struct Expect {
      const char* what;
      int row, col;
      int fg_base;
      bool bright;
      int bg;
      bool blink;
    };
    // Curses colour numbers: 0 black, 1 red, 3 yellow, 4 blue, 6 cyan, 7 white.
    const Expect expected[] = {
        {"title: white on red", 0, 27, 7, true, 1, false},
        {"heading: yellow", 1, 35, 3, true, 0, false},
        {"role 0: grey", 3, 2, 7, false, 0, false},
        {"role 1: black on cyan", 4, 2, 0, false, 6, false},
        {"role 2: green", 5, 2, 2, false, 0, false},
        {"role 7: white on blue", 10, 2, 7, true, 4, false},
        {"role 9: blinking black on cyan", 4, 20, 0, false, 6, true},
        {"role 12: blinking yellow", 7, 20, 3, true, 0, true},
        {"box line: cyan", 3, 40, 6, false, 0, false},
        {"separator: light blue", 21, 0, 4, true, 0, false},
        {"prompt mark: blinking yellow", 23, 26, 3, true, 0, true},
        {"key line: white on blue", 24, 36, 7, true, 4, false},
    };
    for (const auto& e : expected) {
      const auto& row = c[static_cast<std::size_t>(e.row)];
      // A captured row may end before column 80, so the length is checked before the index.
      ASSERT_GT(row.size(), static_cast<std::size_t>(e.col)) << term << ": " << e.what;
      const Style& s = row[static_cast<std::size_t>(e.col)];
      EXPECT_EQ(s.fg_base(), e.fg_base) << term << ": " << e.what;
      EXPECT_EQ(s.bright(), e.bright) << term << ": " << e.what;
      // A default background is -1 and stays -1 under % 8, so it does not pass for black, which is
      // 0.
      EXPECT_EQ(s.bg % 8, e.bg) << term << ": " << e.what;
      EXPECT_EQ(s.blink, e.blink) << term << ": " << e.what;
    }
    tmux.keys("Escape");
    expect_terminal_restored(term);
  }
}

TEST_F(TerminalScreen, MonochromeWithoutColours) {
  // Two ways to have no colours: NO_COLOR on a colour terminal, and a terminal type without them.
  for (const char* env : {"TERM=xterm-256color NO_COLOR=1", "TERM=xterm-mono"}) {
    start_demo(std::string(env) + " LANG=C.UTF-8 LC_ALL=C.UTF-8");
    auto c = styles();
    auto title = c[0].at(27);
    EXPECT_TRUE(title.bold) << env;
    EXPECT_FALSE(title.reverse) << env;
    EXPECT_NE(title.bg, 1) << env;
    // Role 1, black on cyan in colour, has to stand out by reverse video here, while role 0 stays
    // plain.
    EXPECT_TRUE(c[4].at(2).reverse) << env << ": role 1";
    EXPECT_FALSE(c[3].at(2).reverse) << env << ": role 0";
    auto key_line = c[24].at(36);
    EXPECT_TRUE(key_line.reverse) << env;
    EXPECT_NE(key_line.bg, 4) << env;
    tmux.keys("Escape");
    expect_terminal_restored(env);
  }
}

TEST_F(TerminalScreen, LineDrawingSetWithoutUnicode) {
  start_demo("TERM=screen LC_ALL=C");
  // tmux keeps line-drawing cells as the letters of the DEC set.
  EXPECT_EQ(rtrim(rows()[3]),
            "  Role 00           Role 08             l" + std::string(18, 'q') + "k");
  tmux.keys("Escape");
  expect_terminal_restored("C locale");
}

TEST_F(TerminalScreen, KeysReachTheProgramAsBiosCodes) {
  start_demo("TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8");
  tmux.keys("F1 F10 M-e M-x M-b C-j Enter KP+ KP- + - a BSpace");
  // The high byte is the scan code, the low byte the character: Ctrl-J and Enter share 1C, while
  // the keypad plus and the main one share 2B. Thirteen codes of five characters make 65, still
  // within the 70 the demo keeps.
  ASSERT_TRUE(tmux.shows("Keys: 3B00 4400 1200 2D00 3000 1C0A 1C0D 4E2B 4A2D 0D2B 0C2D 1E61 0E08"))
      << tmux.screen();
  tmux.keys("Home End PPage NPage IC DC Up Left");
  // With these eight the demo drops its oldest codes, so the text is looked for without "Keys: "
  // before it.
  ASSERT_TRUE(tmux.shows("4700 4F00 4900 5100 5200 5300 4800 4B00")) << tmux.screen();
  // Esc alone after a pause is Esc, not the start of an Alt key.
  tmux.keys("Escape");
  expect_terminal_restored("Esc");
}

TEST_F(TerminalScreen, NoticeWhenTooSmallAndRedrawWhenBig) {
  start_demo("TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8");
  tmux.resize(60, 20);
  ASSERT_TRUE(tmux.shows("The screen needs 80 columns and 25 rows.")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("T e r m i n a l"), std::string::npos);
  tmux.resize(80, 25);
  ASSERT_TRUE(tmux.shows("T e r m i n a l   T e s t")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("The screen needs"), std::string::npos);
  EXPECT_EQ(rows()[21], repeat("\u2550", 80));
  tmux.keys("Escape");
  expect_terminal_restored("resize");
}

TEST_F(TerminalScreen, SignalsLeaveTheTerminalNormal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    start_demo("TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8");
    // Sent to the demo alone, so the shell lives on to check the terminal and to start the next
    // run.
    ASSERT_EQ(kill(pid, sig), 0);
    expect_terminal_restored(sig == SIGTERM ? "SIGTERM" : "SIGHUP");
  }
}

TEST_F(TerminalScreen, SuspendAndContinue) {
  start_demo("TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8");
  tmux.keys("C-z");
  // The program drains late input while it gives the terminal back: type
  // only once the shell has reported the stop.
  ASSERT_TRUE(tmux.shows("Stopped")) << tmux.screen();
  // The demo is stopped and not gone, so expect_terminal_restored, which waits for its end, cannot
  // be used yet.
  ASSERT_TRUE(shell_answers()) << tmux.screen();
  EXPECT_EQ(pane_flags().substr(0, 4), "0 0 ") << tmux.screen();
  type_line("fg");
  ASSERT_TRUE(tmux.shows("T e r m i n a l   T e s t")) << tmux.screen();
  ASSERT_TRUE(tmux.shows("Esc=Quit")) << tmux.screen();
  tmux.keys("F3");
  // F3 comes straight after "Keys: ", so Ctrl-Z stopped the program without reaching it as a key.
  ASSERT_TRUE(tmux.shows("Keys: 3D00")) << tmux.screen();
  tmux.keys("Escape");
  expect_terminal_restored("after Ctrl-Z and fg");
}

TEST_F(TerminalScreen, LeavesTheScreenForAShellAndComesBack) {
  // The single quotes keep the redirection and semicolons from the outer shell, so the whole
  // command reaches the demo as one argument. Its read holds the screen until a line is typed,
  // which leaves time to look at the terminal.
  start_demo("TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8",
             "--shell 'stty -a > " + dir + "/stty; echo IN-SHELL; read line'");
  tmux.keys("F2");
  ASSERT_TRUE(tmux.shows("IN-SHELL")) << tmux.screen();
  EXPECT_EQ(pane_flags(), "0 0 0 0 0 0 1\n");
  std::ifstream in(dir + "/stty");
  std::set<std::string> words;
  for (std::string w; in >> w;) words.insert(w.back() == ';' ? w.substr(0, w.size() - 1) : w);
  EXPECT_TRUE(words.count("icanon") && words.count("echo")) << "the shell got a normal terminal";
  type_line("back");
  ASSERT_TRUE(tmux.shows("T e r m i n a l   T e s t")) << tmux.screen();
  EXPECT_EQ(rows()[21], repeat("\u2550", 80));
  tmux.keys("F4");
  // F2 is listed first because the demo adds its code after the shell has ended.
  ASSERT_TRUE(tmux.shows("Keys: 3C00 3E00")) << tmux.screen();
  tmux.keys("Escape");
  expect_terminal_restored("after the shell");
}

TEST_F(TerminalScreen, DiagnosticsWaitUntilTheTerminalIsBack) {
  start_demo("TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8", "--diagnostic HELD-DIAGNOSTIC");
  // That something does not appear cannot be polled for, so a wrongly early line gets a moment to
  // show.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(tmux.screen().find("HELD-DIAGNOSTIC"), std::string::npos);
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.shows("HELD-DIAGNOSTIC")) << tmux.screen();
  expect_terminal_restored("diagnostic");
}

}  // namespace
