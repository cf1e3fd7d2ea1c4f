#include "convert/batch/safe_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "posix/signals.h"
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

// ".NAME-" beside the target: what every temporary name starts with. Six
// letters follow it; for a target whose own name nearly fills the
// directory's limit, NAME is cut so that the whole still fits.
std::string temporary_prefix(const std::string& target) {
  const std::string directory = directory_of(target);
  const long name_max = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
  const std::size_t room =
      static_cast<std::size_t>(name_max > 0 ? name_max : NAME_MAX) - (sizeof ".-XXXXXX" - 1);
  return directory + "." + target.substr(directory.size(), room) + "-";
}

// The temporary file being written. Global because the clean-up a signal
// that ends the program runs (registered with posix/signals.h, which passes
// it nothing) must find it there, without allocating.
struct ActiveTemporary {
  char path[PATH_MAX];
  volatile std::sig_atomic_t set;
};
ActiveTemporary active{};

void set_active(const std::string& path) {
  active.set = 0;
  if (path.size() >= sizeof active.path) return;
  path.copy(active.path, path.size());
  active.path[path.size()] = '\0';
  active.set = 1;
}

// Six letters or digits for the name of an unnamed temporary file, different
// from process to process and from call to call: the clock, the process and
// the attempt (a name that was taken is tried again with the next one).
std::string name_suffix(uint64_t attempt) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t state = (static_cast<uint64_t>(now.tv_sec) * 1000000007u) ^
                   static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 32) ^
                   ((attempt + 1) * 0x9E3779B97F4A7C15u);
  static constexpr char letters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    suffix += letters[(state >> 33) % (sizeof letters - 1)];
  }
  return suffix;
}

// Gives the unnamed file of fd the name path; false with errno set (EEXIST
// when the name is taken).
bool link_unnamed(int fd, const std::string& path) {
  char proc_path[64];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, proc_path, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  // Without /proc; this one needs a privilege most users lack.
  return linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

// Names the unnamed temporary file beside its target, trying other names
// while a name is taken.
bool name_temporary(TemporaryFile& temporary, const std::string& prefix) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (link_unnamed(temporary.fd, temporary.path)) {
      set_active(temporary.path);
      temporary.unnamed = false;
      return true;
    }
    if (errno != EEXIST) return false;
    temporary.path = prefix + name_suffix(static_cast<uint64_t>(attempt) + 1);
  }
  return false;
}

mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

namespace {

// The permission bits of the file it replaces; the temporary file is gone
// when they cannot be set.
bool take_mode(TemporaryFile& temporary, mode_t mode) {
  if (fchmod(temporary.fd, mode) == 0) return true;
  const int saved = errno;
  discard_temporary(temporary);
  errno = saved;
  return false;
}

}  // namespace

bool create_temporary_beside(const std::string& target, TemporaryFile& temporary) {
  temporary = TemporaryFile{};
  // A signal that ends the program removes the named file being written.
  posix::register_cleanup(remove_active_temporary);
  temporary.target = resolve_target(target);
  const std::string directory = directory_of(temporary.target);

  struct stat info {};
  const mode_t mode = stat(temporary.target.c_str(), &info) == 0
                          ? static_cast<mode_t>(info.st_mode & 07777)
                          : new_file_mode();

  // Unnamed first: there is no name to leave behind until it is complete.
  // It is named through /proc (the other way needs a privilege): without
  // /proc it could never be named.
  const std::string prefix = temporary_prefix(temporary.target);
  const int unnamed_fd = access("/proc/self/fd", F_OK) == 0 || geteuid() == 0
                             ? open(directory.empty() ? "." : directory.c_str(),
                                    O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
                             : -1;
  if (unnamed_fd >= 0) {
    temporary.fd = unnamed_fd;
    temporary.unnamed = true;
    temporary.path = prefix + name_suffix(0);
    return take_mode(temporary, mode);
  }

  // mkostemp opens with O_CREAT | O_EXCL and retries other names itself.
  std::string name = prefix + "XXXXXX";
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
  return take_mode(temporary, mode);
}

bool commit_temporary(TemporaryFile& temporary) {
  bool ok = fsync(temporary.fd) == 0;
  if (ok && temporary.unnamed) {
    ok = name_temporary(temporary, temporary_prefix(temporary.target));
  }
  if (close(temporary.fd) != 0) ok = false;
  temporary.fd = -1;
  if (ok && rename(temporary.path.c_str(), temporary.target.c_str()) != 0) ok = false;
  active.set = 0;
  if (!ok) {
    const int saved = errno;
    // An unnamed file that never got its name is gone with its descriptor.
    if (!temporary.unnamed) unlink(temporary.path.c_str());
    errno = saved;
    return false;
  }
  // Make the rename itself durable. The new file is in place whatever this
  // answers, so a failure here does not turn the replacement into an error.
  const std::string directory = directory_of(temporary.target);
  const int dir_fd =
      open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    (void)fsync(dir_fd);
    close(dir_fd);
  }
  return true;
}

void discard_temporary(TemporaryFile& temporary) {
  active.set = 0;
  if (temporary.fd >= 0) close(temporary.fd);
  temporary.fd = -1;
  if (!temporary.path.empty() && !temporary.unnamed) unlink(temporary.path.c_str());
}

bool keep_temporary(TemporaryFile& temporary) {
  const bool named =
      !temporary.unnamed || name_temporary(temporary, temporary_prefix(temporary.target));
  active.set = 0;
  if (temporary.fd >= 0) close(temporary.fd);
  temporary.fd = -1;
  return named;
}

std::string readable_path(const TemporaryFile& temporary) {
  if (!temporary.unnamed) return temporary.path;
  return "/proc/self/fd/" + std::to_string(temporary.fd);
}

void remove_active_temporary() {
  if (active.set != 0) unlink(active.path);
  active.set = 0;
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
