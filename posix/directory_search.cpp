/*
 * Finds files by DOS-style wildcard. A search reads the whole directory at its start, keeps the
 * sorted matches and hands them out one by one, so later changes on disk do not affect it.
 * Starting again drops the previous matches, even if the new directory cannot be opened; users of
 * the shared search therefore cannot interleave two searches.
 */
#include "posix/directory_search.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace posix {

namespace {

bool fold_match(const std::string& pattern, const std::string& name) {
  return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

}  // namespace

// A name without a dot also matches as if it ended in one: for "README", "*.*" is retried as "*"
// and "README." as "README".
bool dos_name_matches(const std::string& pattern, const std::string& name) {
  if (fold_match(pattern, name)) return true;
  bool has_ext = name.find('.') != std::string::npos;
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 && !has_ext)
    return fold_match(pattern.substr(0, pattern.size() - 2), name);
  if (!pattern.empty() && pattern.back() == '.' && !has_ext)
    return fold_match(pattern.substr(0, pattern.size() - 1), name);
  return false;
}

bool DirectorySearch::start(const std::string& dir, const std::string& pattern, bool with_dirs) {
  end();
  std::string path = dir.empty() ? std::string(".") : dir;
  std::replace(path.begin(), path.end(), '\\', '/');
  std::unique_ptr<DIR, int (*)(DIR*)> handle(opendir(path.c_str()), closedir);
  if (!handle) return false;
  if (path.back() != '/') path.push_back('/');
  while (dirent* entry = readdir(handle.get())) {
    std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;  // ".", ".." and hidden names
    if (!dos_name_matches(pattern, name)) continue;
    std::string full;
    full.reserve(path.size() + name.size());
    full.append(path).append(name);
    struct stat info;
    // stat follows symbolic links, so a link counts as its target and a dangling one is skipped.
    if (stat(full.c_str(), &info) != 0) continue;
    if (S_ISREG(info.st_mode) || (with_dirs && S_ISDIR(info.st_mode))) names_.push_back(name);
  }
  std::sort(names_.begin(), names_.end());
  return !names_.empty();
}

bool DirectorySearch::next(std::string& name) {
  if (next_ >= names_.size()) return false;
  name = names_[next_++];
  return true;
}

void DirectorySearch::end() {
  names_.clear();
  next_ = 0;
}

DirectorySearch& directory_search() {
  // Global as the DOS find-next was: expand_wildcard goes on with the
  // search from call to call, and its callers hand over no state.
  static DirectorySearch search;
  return search;
}

}  // namespace posix
