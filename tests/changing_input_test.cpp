// Inputs that shrink or vanish while an action walks its file list, through
// the engine and the real file list in a temporary directory: each file is
// converted as it stands when it is read, and a file that is gone stops the
// walk with its message.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "convert/app/file_list.h"
#include "convert/engine/engine.h"
#include "tests/support/test_support.h"
#include "textui/messages.h"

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
  int ask_not_yes(const char*) override { return 1; }
  int ask_yes_no(const char*) override { return 1; }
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
    textui::message_routine = record_message;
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

TEST_F(ChangingInput, EachFileIsConvertedAsItStandsWhenRead) {
  const std::string a = photoplot(200, 1);
  const std::string b = photoplot(6000, 2);  // several of the reader's buffers
  const std::string c = photoplot(200, 3);
  constexpr std::size_t kept = 40000;         // past the first buffer, inside a block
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
  auto vanish = [&] { ASSERT_EQ(unlink("b.pho"), 0); };
  struct Case {
    const char* name;
    const char* when;  // the file being converted when the change comes
    std::function<void()> change;
    bool files_ok;
    std::string second_output;  // "" when out.02 is not to be made
    std::vector<std::string> outputs;
  };
  const std::vector<Case> cases = {
      {"shrinks before its turn", "a.pho", shrink, true, cut, {"out.01", "out.02", "out.03"}},
      {"shrinks while read", "b.pho", shrink, true, cut, {"out.01", "out.02", "out.03"}},
      {"vanishes while read", "b.pho", vanish, true, whole, {"out.01", "out.02", "out.03"}},
      {"vanishes before its turn", "a.pho", vanish, false, "", {"out.01"}},
  };
  for (const Case& c_ : cases) {
    SCOPED_TRACE(c_.name);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
    messages.clear();
    write_file("a.pho", a);
    write_file("b.pho", b);
    write_file("c.pho", c);
    bool changed = false;
    const bool ok = convert("*.pho", "out", [&](const std::string& status) {
      if (!changed && status.find(std::string("'") + c_.when + "'") != std::string::npos) {
        changed = true;
        c_.change();
      }
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(ok, c_.files_ok);
    std::vector<std::string> outputs;
    for (const char* name : {"out.01", "out.02", "out.03"}) {
      if (fs::exists(name)) outputs.emplace_back(name);
    }
    EXPECT_EQ(outputs, c_.outputs);
    if (!c_.second_output.empty()) {
      EXPECT_TRUE(read_file("out.02") == c_.second_output) << "out.02 is not b as it was read";
    } else {
      EXPECT_NE(std::find(messages.begin(), messages.end(), "\aCan't read file 'b.pho'"),
                messages.end());
    }
  }
}

}  // namespace
}  // namespace convert
