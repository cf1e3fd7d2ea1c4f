// Inputs that change or vanish while an action walks its file list, through
// the engine and the real file list in a temporary directory: each file is
// converted as it stands when its conversion starts; one that is truncated,
// written or renamed over while it is read fails and keeps the old output,
// and a file that is gone stops the walk with its message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "convert/batch/file_list.h"
#include "convert/engine/engine.h"
#include "tests/support/test_support.h"
#include "textui/messages.h"
#include "textui/ui_state.h"

namespace convert {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> messages;

void record_message(const char* text) { messages.emplace_back(text); }

using test_support::read_file;
using test_support::write_file;

std::string photoplot(int blocks, int seed) {
  std::string text = "G90*\nG54D10*\n";
  char block[48];
  for (int i = 0; i < blocks; ++i) {
    std::snprintf(block, sizeof block, "X%dY%dD0%d*\n", (i * 37 + seed) % 9000,
                  (i * 91 + seed) % 9000, 1 + i % 2);
    text += block;
  }
  return text + "M02*\n";
}

// Runs the hook when the engine says which file it converts: by then the
// file is open and its first buffer read.
class Host : public EngineHost {
 public:
  ErrorAnswer ask_not_yes(const char*) override { return ErrorAnswer::give_up; }
  YesNo ask_yes_no(const char*) override { return YesNo::yes; }
  void post_message(const char* text) override { messages.emplace_back(text); }
  void post_status(const char* text) override {
    if (on_status) on_status(text);
  }
  void show_message_line(const char* text) override { messages.emplace_back(text); }
  bool poll_break() override { return false; }
  std::function<void(const std::string&)> on_status;
};

class ChangingInput : public ::testing::Test {
 protected:
  void SetUp() override {
    textui::ui_state.messages.routes.message_routine = record_message;
    messages.clear();
  }
  void TearDown() override { textui::reset_message_routes(); }

  // One Convert action over pattern into out, with the hook.
  bool convert(const char* pattern, const char* out,
               std::function<void(const std::string&)> on_status = {}) {
    Environment environment;
    std::snprintf(environment.in_file_name, sizeof environment.in_file_name, "%s", pattern);
    std::snprintf(environment.out_file_name, sizeof environment.out_file_name, "%s", out);
    Host host;
    host.on_status = std::move(on_status);
    FileListService files(host);
    Engine engine(environment, host, files);
    return engine.run_action().files_ok;
  }

  test_support::TemporaryDirectory dir{"changing_input"};
  test_support::CurrentDirectory current{dir.path()};
};

TEST_F(ChangingInput, AFileThatChangesWhileItIsReadFails) {
  const std::string a = photoplot(200, 1);
  const std::string b = photoplot(6000, 2);  // several of the reader's buffers
  const std::string c = photoplot(200, 3);
  constexpr std::size_t kept = 40000;  // past the first buffer, inside a block
  ASSERT_GT(b.size(), 2 * kept);

  // What b converts to whole and cut short, each on its own.
  write_file("whole.ref", b);
  write_file("cut.ref", b.substr(0, kept));
  ASSERT_TRUE(convert("whole.ref", "whole.out"));
  ASSERT_TRUE(convert("cut.ref", "cut.out"));
  const std::string whole = read_file("whole.out");
  const std::string cut = read_file("cut.out");
  ASSERT_NE(whole, cut);
  for (const char* name : {"whole.ref", "cut.ref", "whole.out", "cut.out"}) fs::remove(name);

  auto shrink = [&] { ASSERT_EQ(truncate("b.pho", kept), 0); };
  auto write_over = [&] {  // one digit near the end, the size unchanged
    const std::size_t at = b.find_last_of("0123456789");
    const char digit = b[at] == '1' ? '2' : '1';
    const int fd = open("b.pho", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, &digit, 1, static_cast<off_t>(at)), 1);
    close(fd);
  };
  auto rename_over = [&] {
    write_file("new.tmp", b);
    ASSERT_EQ(rename("new.tmp", "b.pho"), 0);
  };
  auto vanish = [&] { ASSERT_EQ(unlink("b.pho"), 0); };
  const std::string old_output = "the old out.02\n";
  const std::string changed = "\aFile changed while it was read: 'b.pho'";
  struct Case {
    const char* name;
    const char* when;  // the file being converted when the change comes
    std::function<void()> change;
    bool files_ok;
    std::string second_output;  // out.02 afterwards
    std::string message;        // "" when none is looked for
  };
  const std::vector<Case> cases = {
      {"shrinks before its turn", "a.pho", shrink, true, cut, ""},
      {"shrinks while read", "b.pho", shrink, false, old_output, changed},
      {"written while read", "b.pho", write_over, false, old_output, changed},
      {"renamed over while read", "b.pho", rename_over, false, old_output, changed},
      {"vanishes while read", "b.pho", vanish, true, whole, ""},
      {"vanishes before its turn", "a.pho", vanish, false, old_output, "\aCan't read file 'b.pho'"},
  };
  for (const Case& c_ : cases) {
    SCOPED_TRACE(c_.name);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
    messages.clear();
    write_file("a.pho", a);
    write_file("b.pho", b);
    write_file("c.pho", c);
    write_file("out.02", old_output);
    // An hour old, so that any change gives the files a new time.
    const timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const char* name : {"a.pho", "b.pho", "c.pho"}) {
      ASSERT_EQ(utimensat(AT_FDCWD, name, hour_ago, 0), 0);
    }
    bool changed_now = false;
    const bool ok = convert("*.pho", "out", [&](const std::string& status) {
      if (!changed_now && status.find(std::string("'") + c_.when + "'") != std::string::npos) {
        changed_now = true;
        c_.change();
      }
    });
    EXPECT_TRUE(changed_now);
    EXPECT_EQ(ok, c_.files_ok);
    std::vector<std::string> outputs;
    for (const char* name : {"out.01", "out.02", "out.03"}) {
      if (fs::exists(name)) outputs.emplace_back(name);
    }
    // A failed file stops the walk.
    const std::vector<std::string> expected =
        c_.files_ok ? std::vector<std::string>{"out.01", "out.02", "out.03"}
                    : std::vector<std::string>{"out.01", "out.02"};
    EXPECT_EQ(outputs, expected);
    EXPECT_TRUE(read_file("out.02") == c_.second_output) << "out.02 is not what it should be";
    if (!c_.message.empty()) {
      EXPECT_NE(std::find(messages.begin(), messages.end(), c_.message), messages.end());
    } else {
      EXPECT_EQ(std::find(messages.begin(), messages.end(), changed), messages.end());
    }
  }
}

}  // namespace
}  // namespace convert
