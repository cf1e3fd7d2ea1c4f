// File handling around a conversion: the wildcard list walk, the input and
// output files (an existing output is written through a temporary file that
// replaces it only after success) and the report's time stamp. The engine
// calls it; the application implements it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "convert/engine/error_code.h"

namespace convert {

class FileService {
 public:
  virtual ~FileService() = default;

  // The per-file operation: input path, output path, index in the list (from
  // 0) and the number of files (0 for a single name without wildcard).
  // Returns non-zero to go on with the walk, 0 to stop it.
  using PerFile = std::function<int(const char* in, const char* out, int index, int count)>;

  // Walks the input pattern (sorted list of at most max files, 0 meaning 32)
  // pairing each input with its output name. 1 when every file was processed,
  // 0 when one failed or nothing matched.
  virtual int walk_file_list(const PerFile& per_file, const char* pattern,
                             const char* out_name, int max) = 0;

  // Opens an input for reading. Returns a file descriptor, or -1 after
  // reporting "\aCan't read file '%s'". A pipe's or a device's may be
  // non-blocking: the engine waits for its data itself.
  virtual int open_input(const char* path) = 0;

  // Opens the output (asking before an existing file is replaced; "NUL" is
  // the null device). Returns a file descriptor, or -1 when refused or failed
  // (the message has been shown).
  virtual int open_output(const char* path) = 0;

  // Closes the open output and settles a temporary file by the conversion's
  // result: ErrorCode::none for success (the temporary file replaces the old
  // one), else the file's error (the temporary file is removed, the old file
  // kept). Returns
  // false when closing or replacing failed (the message has been shown).
  virtual bool close_output(const char* path, ErrorCode result) = 0;

  // The file the open output is written to (its own name or the
  // temporary), for reading it back before close_output; empty when it
  // cannot be read back (the null device, a device, a pipe).
  virtual std::string readable_output() const { return {}; }

  // Closes the open output that did not read back as written, keeping what
  // was written: a temporary file stays under its own name and the old
  // file is not replaced. Returns the name of the file kept.
  virtual std::string keep_output() {
    close_output("", ErrorCode::not_verified);
    return {};
  }

  // True when the open output is synced before close_output lets it replace
  // a file: the engine then starts writing it back to the disk as it goes.
  virtual bool syncs_output() const { return false; }

  // Closes an input opened by open_input.
  virtual void close_input(int fd) { ::close(fd); }

  // False when path now names another file than the input open as fd (one
  // renamed over it); a name that is gone names no other.
  virtual bool names_input(const char* path, int fd) {
    struct stat named {}, open {};
    if (::stat(path, &named) != 0 || ::fstat(fd, &open) != 0) return true;
    return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
  }

  // Creates or empties the action's report file ("report.cvt"). Returns a
  // file descriptor, or -1 without a message (the engine reports it). A
  // FIFO without a reader fails at once (ENXIO) rather than hold up the
  // action; once open, writes block as usual.
  virtual int create_report(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
    if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
  }

  // Closes the report file; false when closing failed.
  virtual bool close_report(int fd) { return ::close(fd) == 0; }

  // out.pho with 3 gives out.03.
  virtual std::string numbered_name(const char* path, int n) = 0;

  // "Tue Jan 01 00:00:00 1970\n" for now.
  virtual std::string timestamp_text() = 0;
};

}  // namespace convert
