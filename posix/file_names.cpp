/*
 * Splits and rebuilds file names inside the caller's own buffers, and steps through the names a
 * wildcard pattern matches. expand_wildcard keeps its place in the one shared directory search, so
 * two walks cannot be interleaved. make_file_name copies the base and leaves the extension to
 * set_extension, which cuts the result to the buffer.
 */
#include "posix/file_names.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "posix/directory_search.h"

namespace posix {

int has_wildcard(const char* text) { return text && std::strpbrk(text, "*?") ? 1 : 0; }

const char* file_name_part(const char* path) {
  const char* part = path;
  for (const char* p = path; p && *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') part = p + 1;
  return part;
}

char* file_name_part(char* path) {
  return const_cast<char*>(file_name_part(static_cast<const char*>(path)));
}

const char* find_extension(const char* name) {
  const char* dot = std::strchr(name, '.');
  return dot ? dot : name + std::strlen(name);
}

char* find_extension(char* name) {
  return const_cast<char*>(find_extension(static_cast<const char*>(name)));
}

// The first call, with a pattern in path, starts the search. The name found overwrites the
// pattern, so a later call with the same buffer sees no wildcard and goes on with that search.
int expand_wildcard(char* path, int size) {
  if (!path || size <= 0) return 0;
  std::size_t length = strnlen(path, static_cast<std::size_t>(size));
  if (length == static_cast<std::size_t>(size)) return 0;  // no terminator within the buffer
  auto& search = posix::directory_search();
  std::string name;
  if (has_wildcard(path)) {
    std::string whole(path, length);
    std::size_t dir_len = static_cast<std::size_t>(file_name_part(path) - path);
    bool with_dirs = length > 0 && path[length - 1] == '.';
    if (!search.start(whole.substr(0, dir_len), whole.substr(dir_len), with_dirs)) return 0;
  }
  if (!search.next(name)) return 0;
  std::size_t dir_len = static_cast<std::size_t>(file_name_part(path) - path);
  long room = static_cast<long>(size) - 1 - static_cast<long>(dir_len);
  if (room <= 0) return 0;
  std::size_t n =
      name.size() < static_cast<std::size_t>(room) ? name.size() : static_cast<std::size_t>(room);
  std::memcpy(path + dir_len, name.data(), n);
  path[dir_len + n] = '\0';
  return 1;
}

void set_extension(char* path, const char* ext, std::size_t size) {
  if (!path || size == 0) return;
  std::size_t n = strnlen(path, size);
  if (n == size) path[--n] = '\0';
  char* dot = static_cast<char*>(std::memchr(path, '.', n));
  if (!dot) dot = path + n;
  // snprintf cuts to the space left: "plot" with "pho" in 8 bytes becomes "plot.ph".
  std::snprintf(dot, size - static_cast<std::size_t>(dot - path), ".%s", ext ? ext : "");
}

char* make_file_name(char* dest, const char* name, const char* ext, std::size_t size) {
  if (!dest || size == 0) return dest;
  std::size_t n = name ? strnlen(name, size - 1) : 0;
  // memmove, because name may overlap dest when a name is rebuilt in place.
  if (n) std::memmove(dest, name, n);
  dest[n] = '\0';
  for (char* p = dest; *p; ++p)
    if (*p == '*' || *p == '?') *p = '_';
  set_extension(dest, ext, size);
  return dest;
}

}  // namespace posix
