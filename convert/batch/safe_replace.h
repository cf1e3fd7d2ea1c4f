// Writing a file that already exists without ever losing it: the new text
// goes to a temporary file beside the old one, and only a complete, synced
// temporary file is renamed over the old file. Nothing is deleted before the
// rename. Where the file system has unnamed files (O_TMPFILE) the temporary
// file gets a name only once it is complete, just before the rename, so a
// process killed while writing leaves nothing behind; elsewhere it is
// created with O_EXCL under a name starting with "." (so no wildcard list
// picks it up).
#pragma once

#include <string>

namespace convert {

struct TemporaryFile {
  int fd = -1;
  // The temporary file; for an unnamed one, the name it is to be given.
  std::string path;
  std::string target;    // the file it is to replace (symbolic links resolved)
  bool unnamed = false;  // open without a name (O_TMPFILE) until committed
};

// Creates the temporary file beside target with the permission bits of the
// existing target, or the usual bits for a new file. False when it cannot be
// created (errno tells why); no file is then left behind.
bool create_temporary_beside(const std::string& target, TemporaryFile& temporary);

// Syncs and closes the temporary file and renames it over its target. On any
// failure the temporary file is removed and the target left as it was.
bool commit_temporary(TemporaryFile& temporary);

// Closes and removes the temporary file; the target is not touched.
void discard_temporary(TemporaryFile& temporary);

// Closes the temporary file and leaves it beside the target under its name
// (an unnamed one is named first), for a look at what was written; the
// target is not touched, and a signal no longer removes it. False when an
// unnamed file could not be named: it is gone.
bool keep_temporary(TemporaryFile& temporary);

// The path the open temporary file can be read by: its name, or for an
// unnamed one its descriptor's name under /proc.
std::string readable_path(const TemporaryFile& temporary);

// The whole of text as the new content of target, through a temporary file
// beside it. False, with the target as it was, when any step failed.
bool replace_file_text(const std::string& target, const std::string& text);

// For a handler of a signal that ends the program: removes the temporary
// file being written, if there is one. Async-signal-safe; the first
// temporary file registers it with posix/signals.h.
void remove_active_temporary();

}  // namespace convert
