/*
 * Runs the services with real SIGINT handling but scripted keys and a test display. A key reader
 * put in the program hook copies row 23 while the question waits for its answer, and the tests
 * then look for the wording in that copy. Tests that install the break handler change the whole
 * process, so TearDown gives the signal back after each one.
 */
#include "textui/services.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "tests/support/test_backends.h"
#include "textui/application.h"
#include "textui/keyboard.h"
#include "textui/screen.h"
#include "textui/ui_state.h"

namespace textui {
namespace {

std::string question_row;
// Notes the row before the key is read, because the question may be gone once it is answered.
std::uint16_t read_and_note() {
  question_row = test_support::row_text(23);
  return get_key();
}

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::use_test_backends();
    // A fresh state has no routes, so without these the question would not reach the message line.
    ui_state.messages.routes = message_line_routes();
    ui_state.hooks.program_key_reader = read_and_note;
    question_row.clear();
  }
  void TearDown() override { restore_break_handler(); }
};

TEST_F(ServicesTest, PollBreakWithRealSignals) {
  install_break_handlers();
  EXPECT_TRUE(ui_state.break_handlers_installed);
  EXPECT_EQ(poll_break(), 0);
  std::raise(SIGINT);
  // Two signals before a poll count as one break: the flag is set, not counted, and the first poll
  // clears it.
  std::raise(SIGINT);
  EXPECT_EQ(poll_break(), 1);
  EXPECT_EQ(poll_break(), 0);
}

TEST_F(ServicesTest, RestoreBreakHandlerPutsThePreviousOneBack) {
  // SIG_IGN differs from the default, so finding it again proves that the previous handler was put
  // back, not merely SIG_DFL.
  std::signal(SIGINT, SIG_IGN);
  install_break_handlers();
  restore_break_handler();
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  std::signal(SIGINT, SIG_DFL);
}

TEST_F(ServicesTest, CriticalErrorQuestions) {
  struct Case {
    unsigned device_error, code;
    const char* device;
    std::uint16_t answer;
    int result;
    const char* question;
  };
  // The low byte of an answer is its character: 0x1579 is 'y', 0x314E is 'N'. Esc and Enter count
  // as no. Code 200 is past the table and falls back to "General failure", and the name with
  // percent signs must appear literally, not be read as a format.
  const Case cases[] = {
      {0x8000, 9, "PRN     ", 0x1579, 1, "Error on device PRN      (Out of paper). Retry?(Y/N): "},
      {0x0001, 5, nullptr, 0x314E, 0, "Error on drive B: General failure. Retry?(Y/N): "},
      {0x0000, 2, nullptr, 0x1559, 1, "Error on drive A: Not ready. Retry?(Y/N): "},
      {0x0002, 200, nullptr, key_esc, 0, "Error on drive C: General failure. Retry?(Y/N): "},
      {0x8000, 0, "L%sP%n", key_enter, 0,
       "Error on device L%sP%n   (Write protected). Retry?(Y/N): "},
  };
  for (auto c : cases) {
    test_support::script_key(c.answer);
    int bells_before = test_support::bells();
    EXPECT_EQ(critical_error_handler(c.device_error, c.code, c.device), c.result) << c.question;
    EXPECT_NE(question_row.find(c.question), std::string::npos) << question_row;
    EXPECT_EQ(test_support::bells(), bells_before + 1);
    // The question sounds the bell once and plays no tone.
    EXPECT_TRUE(test_support::tones().empty());
  }
}

TEST_F(ServicesTest, LinuxDeviceErrors) {
  test_support::script_key(0x1579);
  // The file need not exist: EROFS maps to code 0, and only the ENOSPC code looks at the path.
  EXPECT_EQ(ask_device_error(EROFS, "/media/disk/report.cvt"), 1);
  EXPECT_NE(question_row.find("Error on device report.c (Write protected). Retry?(Y/N): "),
            std::string::npos);
  test_support::script_key(0x314E);
  // /dev/null is a character device, so ENOSPC turns from "Write fault" into "Out of paper".
  EXPECT_EQ(ask_device_error(ENOSPC, "/dev/null"), 0);
  EXPECT_NE(question_row.find("Error on device null     (Out of paper). Retry?(Y/N): "),
            std::string::npos);
  // Errors the user cannot mend by retrying ask nothing: the script is empty.
  for (int e : {ENOENT, EACCES, EISDIR, EINVAL}) EXPECT_EQ(ask_device_error(e, "x"), 0) << e;
}

TEST_F(ServicesTest, EndProgramRestoresAndEnds) {
  std::signal(SIGINT, SIG_IGN);
  start_services();
  EXPECT_EQ(ui_state.keys.mouse.have_mouse, 1);
  // The test back-end's hook throws ProgramEnded, which keeps std::exit from ending the test run.
  EXPECT_THROW(end_program(), test_support::ProgramEnded);
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace
}  // namespace textui
