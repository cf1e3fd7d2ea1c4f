// Test support: a fresh temporary directory made current for one test, and
// the messages and questions of the text UI library caught in lists.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "textui/messages.h"
#include "textui/ui_state.h"

namespace test_support {

inline std::vector<std::string> posted_messages;
inline std::vector<std::string> asked_questions;
inline char question_answer = 'N';

inline void catch_message(const char* text) { posted_messages.emplace_back(text); }
inline void catch_status(const char*) {}
inline void show_nothing(const char*) {}
inline int answer_from_test(const char* question) {
  asked_questions.emplace_back(question);
  return question_answer;
}

// While it lives, writes beyond bytes fail as on a full disk (EFBIG instead
// of the signal).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_DFL);
  }
  bool active() const { return active_; }

 private:
  rlimit saved_{};
  bool active_ = false;
};

class TestDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    posted_messages.clear();
    asked_questions.clear();
    question_answer = 'N';
    textui::MessageRoutes& routes = textui::ui_state.messages.routes;
    routes.message_routine = catch_message;
    routes.status_routine = catch_status;
    routes.prompt_display = show_nothing;
    routes.prompt_restore = nullptr;
    routes.answer_routine = answer_from_test;
  }

  void TearDown() override { textui::reset_message_routes(); }

  static void write_file(const std::string& path, const std::string& bytes) {
    test_support::write_file(path, bytes);
  }
  static std::string read_file(const std::string& path) { return test_support::read_file(path); }

  // Every name in the directory, hidden ones included.
  std::vector<std::string> entries(const std::string& where = ".") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(where)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  test_support::TemporaryDirectory temporary_;
  const std::filesystem::path directory_ = temporary_.path();
  test_support::CurrentDirectory current_{directory_};
};

}  // namespace test_support
