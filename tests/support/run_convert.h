// Whole-program test support: runs the built convert in a directory and
// keeps what it printed and how it ended.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace test_support {

struct ConvertRun {
  int status = -1;  // exit status, 128 + signal when killed
  std::string out;
  std::string err;
};

// Starts convert with arguments in dir, PATH emptied of environment files
// and standard input /dev/null, so no run can wait on a terminal; its
// output goes to dir/.stdout and dir/.stderr. Returns its process id.
// A file_size_limit stops every write beyond it; SIGXFSZ is left at its
// default, so the program must turn it into a write error itself. A
// user runs it as that user (root can switch, and permission bits then
// hold it back). Ctrl-C reaches it even where the tests ignore it.
// start_program starts program (convert under another name) the same way.
inline pid_t start_program(const std::string& program, const std::string& dir,
                           const std::vector<std::string>& arguments,
                           rlim_t file_size_limit = RLIM_INFINITY,
                           uid_t user = static_cast<uid_t>(-1)) {
  const std::string out_path = dir + "/.stdout", err_path = dir + "/.stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setenv("PATH", "/nonexistent-photoplot-dir", 1);
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    if (file_size_limit != RLIM_INFINITY) {
      signal(SIGXFSZ, SIG_DFL);  // as a shell's ulimit -f leaves it
      const rlimit limit{file_size_limit, file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    if (user != static_cast<uid_t>(-1)) {
      if (setgid(user) != 0 || setuid(user) != 0) _exit(124);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for a started convert and collects what it printed.
inline ConvertRun finish_convert(const std::string& dir, pid_t pid) {
  ConvertRun run;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const std::string out_path = dir + "/.stdout", err_path = dir + "/.stderr";
  run.out = test_support::read_file(out_path);
  run.err = test_support::read_file(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return run;
}

inline pid_t start_convert(const std::string& dir, const std::vector<std::string>& arguments,
                           rlim_t file_size_limit = RLIM_INFINITY,
                           uid_t user = static_cast<uid_t>(-1)) {
  return start_program(std::string(BINARY_DIR) + "/bin/convert", dir, arguments, file_size_limit,
                       user);
}

inline ConvertRun run_program(const std::string& program, const std::string& dir,
                              const std::vector<std::string>& arguments) {
  return finish_convert(dir, start_program(program, dir, arguments));
}

inline ConvertRun run_convert(const std::string& dir, const std::vector<std::string>& arguments,
                              rlim_t file_size_limit = RLIM_INFINITY) {
  return finish_convert(dir, start_convert(dir, arguments, file_size_limit));
}

// True when files without a name (O_TMPFILE) can be made in dir.
inline bool has_unnamed_files(const std::string& dir) {
  const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The size of the largest file without a name that process pid has open in
// dir (an output being written), -1 when it has none.
inline long unnamed_file_size(pid_t pid, const std::string& dir) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* listing = opendir(fds.c_str());
  if (listing == nullptr) return -1;
  long largest = -1;
  // The kernel names such a file "DIR/#INODE (deleted)".
  const std::string unnamed = dir + "/#";
  while (const dirent* entry = readdir(listing)) {
    const std::string link = fds + "/" + entry->d_name;
    char target[4096];
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    if (std::string(target, static_cast<std::size_t>(n)).rfind(unnamed, 0) != 0) continue;
    struct stat info {};
    if (stat(link.c_str(), &info) == 0)
      largest = std::max(largest, static_cast<long>(info.st_size));
  }
  closedir(listing);
  return largest;
}

}  // namespace test_support
