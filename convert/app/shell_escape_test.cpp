// Which command interpreter Ctrl-Enter starts.
#include "convert/app/shell_escape.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace convert {
namespace {

// Puts one environment variable back when the scope ends, so the test's changes don't reach later
// tests in the same process. Only the pointer to the name is kept, so the name must outlive the
// object, as a string literal does.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    const char* value = std::getenv(name);
    // Unset and empty are told apart here, so that the destructor restores exactly the state it
    // found.
    had_ = value != nullptr;
    // Copied, because a later setenv or unsetenv may invalidate the string getenv returned.
    if (had_) value_ = value;
  }
  ~SavedVariable() {
    if (had_) {
      setenv(name_, value_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string value_;
};

void set_or_unset(const char* name, const char* value) {
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

TEST(ShellProgram, ComspecThenShellThenBinSh) {
  const SavedVariable comspec("COMSPEC");
  const SavedVariable shell("SHELL");
  const struct {
    const char* comspec;
    const char* shell;
    const char* expected;
  } cases[] = {
      {"/usr/bin/dash", "/bin/bash", "/usr/bin/dash"},
      {nullptr, "/bin/bash", "/bin/bash"},
      {"", "/bin/bash", "/bin/bash"},  // set but empty names nothing
      {nullptr, nullptr, "/bin/sh"},
      {"", "", "/bin/sh"},
  };
  for (const auto& c : cases) {
    // Both variables are set or unset for each row, so no row inherits a value from the one
    // before.
    set_or_unset("COMSPEC", c.comspec);
    set_or_unset("SHELL", c.shell);
    EXPECT_STREQ(shell_program(), c.expected)
        << (c.comspec ? c.comspec : "(unset)") << " / " << (c.shell ? c.shell : "(unset)");
  }
}

}  // namespace
}  // namespace convert
