#include "convert/app/safe_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "posix/write_all.h"

namespace convert {
namespace {

// A symbolic link is replaced through: the rename goes over the file it
// names, so the link stays.
std::string resolve_target(const std::string& target) {
  struct stat info {};
  if (lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(target.c_str(), resolved) != nullptr) return resolved;
  }
  return target;
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash + 1);
}

// The temporary file being written, kept where a signal handler can reach
// it without allocating.
char active_path[PATH_MAX];
volatile std::sig_atomic_t active = 0;

void set_active(const std::string& path) {
  active = 0;
  if (path.size() >= sizeof active_path) return;
  path.copy(active_path, path.size());
  active_path[path.size()] = '\0';
  active = 1;
}

mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

bool create_temporary_beside(const std::string& target, TemporaryFile& temporary) {
  temporary = TemporaryFile{};
  temporary.target = resolve_target(target);
  const std::string directory = directory_of(temporary.target);
  const std::string base = temporary.target.substr(directory.size());

  struct stat info {};
  const mode_t mode = stat(temporary.target.c_str(), &info) == 0
                          ? static_cast<mode_t>(info.st_mode & 07777)
                          : new_file_mode();

  // mkostemp opens with O_CREAT | O_EXCL and retries other names itself.
  // The name is "." + base + "-XXXXXX"; for a target whose own name nearly
  // fills the directory's limit the base is cut so that it still fits.
  const long name_max = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
  const std::size_t room =
      static_cast<std::size_t>(name_max > 0 ? name_max : NAME_MAX) - (sizeof ".-XXXXXX" - 1);
  std::string name = directory + "." + base.substr(0, room) + "-XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) {
    temporary.path = name;
    return false;
  }
  temporary.fd = fd;
  temporary.path = buffer.data();
  set_active(temporary.path);
  if (fchmod(fd, mode) != 0) {
    const int saved = errno;
    discard_temporary(temporary);
    errno = saved;
    return false;
  }
  return true;
}

bool commit_temporary(TemporaryFile& temporary) {
  bool ok = fsync(temporary.fd) == 0;
  if (close(temporary.fd) != 0) ok = false;
  temporary.fd = -1;
  if (ok && rename(temporary.path.c_str(), temporary.target.c_str()) != 0) ok = false;
  active = 0;
  if (!ok) {
    const int saved = errno;
    unlink(temporary.path.c_str());
    errno = saved;
    return false;
  }
  // Make the rename itself durable. The new file is in place whatever this
  // answers, so a failure here does not turn the replacement into an error.
  const std::string directory = directory_of(temporary.target);
  const int dir_fd = open(directory.empty() ? "." : directory.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    (void)fsync(dir_fd);
    close(dir_fd);
  }
  return true;
}

void discard_temporary(TemporaryFile& temporary) {
  active = 0;
  if (temporary.fd >= 0) close(temporary.fd);
  temporary.fd = -1;
  if (!temporary.path.empty()) unlink(temporary.path.c_str());
}

void remove_active_temporary() {
  if (active != 0) unlink(active_path);
  active = 0;
}

bool replace_file_text(const std::string& target, const std::string& text) {
  TemporaryFile temporary;
  if (!create_temporary_beside(target, temporary)) return false;
  if (!posix::write_all(temporary.fd, text.data(), text.size())) {
    discard_temporary(temporary);
    return false;
  }
  return commit_temporary(temporary);
}

}  // namespace convert
