// The one directory search of the program: names of a directory matching
// a DOS-style pattern, handed out one at a time.
#pragma once

#include <string>
#include <vector>

namespace posix {

class DirectorySearch {
 public:
  // dir is the directory part as typed ("" for the current directory,
  // "\\" or "/" separators); pattern may hold "*" and "?". Files only,
  // directories too when with_dirs. False (search ended) when the
  // directory cannot be read or nothing matches.
  bool start(const std::string& dir, const std::string& pattern, bool with_dirs);
  // The next name, in name order; false when there is none left.
  bool next(std::string& name);
  void end();

 private:
  std::vector<std::string> names_;
  std::size_t next_ = 0;
};

DirectorySearch& directory_search();

// Case-folding match as DOS matched names: "*.*" also matches names
// without an extension, and a pattern ending in "." matches names that
// have none.
bool dos_name_matches(const std::string& pattern, const std::string& name);

}  // namespace posix
