/* Preloaded into a program under test: files without a name (O_TMPFILE)
 * cannot be made, as on a file system that has none, so the program takes
 * its path of named temporary files. Every other open goes through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>

typedef int (*open_function)(const char*, int, ...);

static int refused(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

static int forward(const char* path, int flags, mode_t mode) {
  if (refused(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  /* dlsym gives an object pointer; POSIX has it hold a function's. */
  void* const symbol = dlsym(RTLD_NEXT, "open");
  open_function next = 0;
  memcpy(&next, &symbol, sizeof next);
  if (next == 0) {
    errno = ENOSYS;
    return -1;
  }
  return next(path, flags, mode);
}

static mode_t mode_argument(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || refused(flags) ? (mode_t)va_arg(arguments, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return forward(path, flags, mode);
}

/* One function under both names: on a 64-bit system they are the same. */
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
