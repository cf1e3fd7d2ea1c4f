#include "convert/batch/file_list.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "convert/engine/message_text.h"
#include "posix/file_names.h"

namespace convert {
namespace {

bool same_name(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

bool is_null_device(const char* path) { return same_name(path, "NUL"); }

// /dev/stdout, a port, /dev/null: written straight, never asked about or
// replaced (a redirected /dev/stdout names a plain file, yet renaming over
// it would lose the output).
bool is_device_name(const char* path) { return std::strncmp(path, "/dev/", 5) == 0; }

// The extension goes after the first "." of the file-name part: in
// "../out/x.pho" the dots of the directories are not the name's.
std::size_t extension_position(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find('.', name);
  return dot == std::string::npos ? path.size() : dot;
}

}  // namespace

FileListService::FileListService(EngineHost& host)
    : host_(host), library_extensions_{"ENV", "CAM", "DRI"} {}

void FileListService::report_cant(const char* verb, const char* name) {
  host_.post_message(format_line("\aCan't %s file '%s'", verb, name).c_str());
}

void FileListService::register_extensions(std::initializer_list<std::string_view> extensions) {
  application_extensions_.assign(extensions.begin(), extensions.end());
}

bool FileListService::is_excluded(const std::string& name) const {
  const std::size_t dot = extension_position(name);
  if (dot == name.size()) return false;
  const char* extension = name.c_str() + dot + 1;
  auto listed = [extension](const std::string& e) { return same_name(e.c_str(), extension); };
  return std::any_of(library_extensions_.begin(), library_extensions_.end(), listed) ||
         std::any_of(application_extensions_.begin(), application_extensions_.end(), listed);
}

int FileListService::walk_file_list(const PerFile& per_file, const char* pattern,
                                    const char* out_name, int max) {
  overwrite_confirmed_ = false;
  if (max <= 0 || max > file_list_max) max = file_list_max;

  if (!posix::has_wildcard(pattern)) {
    const std::string output = out_name;
    return per_file(pattern, output.c_str(), 0, 0) != 0 ? 1 : 0;
  }

  std::vector<std::string> list;
  const int count = expand_file_list(pattern, list, max);
  if (count == 0) {
    report_cant("read", pattern);
    return 0;
  }
  const bool in_place = same_name(pattern, out_name);
  for (int i = 0; i < count; ++i) {
    const std::string output = in_place ? list[i] : numbered_name(out_name, i + 1);
    if (per_file(list[i].c_str(), output.c_str(), i, count) == 0) return 0;
  }
  return 1;
}

int FileListService::expand_file_list(const char* pattern, std::vector<std::string>& list,
                                      int max) {
  list.clear();
  if (max <= 0 || max > file_list_max) max = file_list_max;
  // A pattern longer than a path matches nothing; the walk then says it
  // cannot read it.
  if (std::strlen(pattern) >= static_cast<std::size_t>(PATH_MAX)) return 0;

  struct stat report {};
  const bool have_report = stat(report_path_.c_str(), &report) == 0;

  // Room for a path up to the system's limit, whatever the length of the
  // name: a match that fills the buffer may have been cut, and is left out
  // with its message. Cut, it could name another file, which an in-place
  // walk would then convert (twice, when that file is in the list too).
  char buffer[PATH_MAX];
  std::strcpy(buffer, pattern);
  while (static_cast<int>(list.size()) < max &&
         posix::expand_wildcard(buffer, sizeof buffer) != 0) {
    const std::string name = buffer;
    // A file whose own name holds "*" or "?" would start a new search on the
    // next call: the buffer keeps only a harmless copy of it.
    for (char* c = posix::file_name_part(buffer); *c != '\0'; ++c) {
      if (*c == '*' || *c == '?') *c = '_';
    }
    if (is_excluded(name)) continue;
    if (name.size() >= sizeof buffer - 1) {
      report_cant("read", name.c_str());
      continue;
    }
    struct stat info {};
    if (have_report && stat(name.c_str(), &info) == 0 && info.st_dev == report.st_dev &&
        info.st_ino == report.st_ino) {
      continue;  // the report of this very action
    }
    list.push_back(name);
  }
  std::stable_sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  return static_cast<int>(list.size());
}

std::string FileListService::numbered_name(const char* path, int n) {
  std::string name = path;
  name.erase(extension_position(name));
  char number[16];
  std::snprintf(number, sizeof number, ".%02d", n);
  return name + number;
}

// Without blocking: a FIFO without a writer would hold the open itself,
// where no Ctrl-C is seen. The engine waits for a pipe's data as it reads.
std::unique_ptr<InputFile> FileListService::open_input(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info {};
  if (fd >= 0 && fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode)) {
    return std::make_unique<PosixInput>(fd, path);
  }
  if (fd >= 0) close(fd);
  report_cant("read", path);
  return nullptr;
}

// A FIFO without a reader would hold a blocking open, where no Ctrl-C is
// seen: it is opened without blocking (ENXIO until a reader comes) and
// tried again while Ctrl-C is watched. Once open, writes block as usual.
int FileListService::open_straight(const char* path) {
  constexpr int look_ms = 100;
  bool said = false;
  for (;;) {
    const int fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      const int flags = fcntl(fd, F_GETFL);
      if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
      close(fd);
      break;
    }
    struct stat info {};
    if (errno == EINTR) continue;
    if (errno != ENXIO || stat(path, &info) != 0 || !S_ISFIFO(info.st_mode)) break;
    if (!said) {
      host_.post_status(
          format_line("Waiting for a reader of file '%s'; Ctrl-C stops it", path).c_str());
      said = true;
    }
    if (host_.poll_break()) {
      host_.show_message_line("Aborted");
      return -1;
    }
    poll(nullptr, 0, look_ms);
  }
  report_cant("write", path);
  return -1;
}

int FileListService::confirm_overwrite(const char* path) {
  if (overwrite_confirmed_) return 1;
  overwrite_confirmed_ =
      host_.ask_yes_no(format_line("Do you want to overwrite file '%s'", path).c_str()) ==
      YesNo::yes;
  return overwrite_confirmed_ ? 1 : 0;
}

std::unique_ptr<OutputFile> FileListService::straight_output(int fd, const char* path,
                                                             std::string readable) {
  if (fd < 0) return nullptr;
  return std::make_unique<PosixOutput>(fd, path, std::move(readable), host_);
}

std::unique_ptr<OutputFile> FileListService::open_output(const char* path) {
  temp_path_ = path;

  if (is_null_device(path)) {
    overwrite_confirmed_ = false;
    const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0) report_cant("write", path);
    return straight_output(fd, path);
  }

  if (is_device_name(path)) {
    // The program's own standard output is shared, not opened anew, so
    // what follows it (the summary line) goes after the converted text.
    if (std::strcmp(path, "/dev/stdout") != 0) return straight_output(open_straight(path), path);
    const int fd = dup(STDOUT_FILENO);
    if (fd < 0) report_cant("write", path);
    return straight_output(fd, path);
  }

  // The report of this very action is open: written over, either the
  // conversion or the report would be lost.
  struct stat named {
  }, report{};
  if (stat(path, &named) == 0 && stat(report_path_.c_str(), &report) == 0 &&
      named.st_dev == report.st_dev && named.st_ino == report.st_ino) {
    report_cant("write", path);
    return nullptr;
  }

  // A new file is created exclusively, so a file that appears meanwhile is
  // still treated as existing.
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    overwrite_confirmed_ = false;
    return straight_output(fd, path, path);
  }
  struct stat info {};
  if (errno != EEXIST || stat(path, &info) != 0 || S_ISDIR(info.st_mode)) {
    report_cant("write", path);
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    // A device or a pipe (/dev/stdout in a pipeline) is written straight:
    // there is no file to keep and nothing to rename over.
    return straight_output(open_straight(path), path);
  }
  if (confirm_overwrite(path) == 0) return nullptr;
  TemporaryFile temporary;
  if (!create_temporary_beside(path, temporary)) {
    report_cant("write", temporary.path.c_str());
    return nullptr;
  }
  temp_path_ = temporary.path;
  return std::make_unique<TemporaryOutput>(temporary, path, host_);
}

std::string FileListService::timestamp_text() {
  static constexpr char days[][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr char months[][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) local = std::tm{};
  char text[128];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d\n", days[local.tm_wday % 7],
                months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                local.tm_year + 1900);
  return text;
}

}  // namespace convert
