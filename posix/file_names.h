// File names as the programs take them: wildcard patterns ("*", "?"), the
// name part of a path, its extension, and names built from a base and an
// extension. Sizes count the terminator; results are always terminated.
#pragma once

#include <cstddef>

namespace posix {

int has_wildcard(const char* text);
const char* file_name_part(const char* path);
char* file_name_part(char* path);
const char* find_extension(const char* name);
char* find_extension(char* name);
// Puts the next name matching the pattern into path (size counts the
// terminator); 1 found, 0 no more names or no room (path unchanged).
int expand_wildcard(char* path, int size);

void set_extension(char* path, const char* ext, std::size_t size);
char* make_file_name(char* dest, const char* name, const char* ext, std::size_t size);
template <std::size_t N>
void set_extension(char (&path)[N], const char* ext) {
  set_extension(path, ext, N);
}
template <std::size_t N>
char* make_file_name(char (&dest)[N], const char* name, const char* ext) {
  return make_file_name(dest, name, ext, N);
}

}  // namespace posix
