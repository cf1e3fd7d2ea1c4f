// The environment file: the settings of convert as a short text file with
// the extension "CNV". Version 2 is written; versions 1 and 2 are read.
#pragma once

#include <string>

#include "convert/engine/engine_host.h"
#include "convert/engine/environment.h"

namespace convert {

// The extension of environment files, which wildcard lists leave out.
inline constexpr char environment_extension[] = "CNV";

// The path that start-up looks for: name made into NAME.CNV, then found in
// the current directory (as a full path) or along PATH; a name starting with
// "/" is used unchanged, and a name found nowhere is used as it was built, so
// that a later save creates it in the current directory.
std::string find_environment_file(const char* name);

// Where a save of name goes: NAME.CNV in its directory, or the file there
// whose name matches it without regard to case; never along PATH.
std::string environment_file_to_save(const char* name);

// Looks for the environment file of name and reads it over environment.
// environment_path receives the path looked for. Never fails visibly: a
// missing file leaves the defaults, a broken one stops at the first item that
// cannot be scanned. Returns true when every item was read (and "Environment
// loaded from '%s'" was posted to host).
bool load_environment(Environment& environment, std::string& environment_path, const char* name,
                      EngineHost& host);

// Writes version 2 to environment_path, replacing an existing file only once
// the new one is complete. Posts "Saved to '%s'", or "\aCan't %s file '%s'"
// with "write" and returns false; both through host.
// The first name of environment longer than the file's field for it keeps
// (file_name_max characters), as "the input file 'NAME'"; "" when all fit.
std::string name_too_long_to_save(const Environment& environment);

bool save_environment(const Environment& environment, const std::string& environment_path,
                      EngineHost& host);

}  // namespace convert
