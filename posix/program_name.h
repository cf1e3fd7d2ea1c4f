// The name the program was started by: "photoplot-convert" when it is
// installed with a prefix, for its usage lines and messages.
#pragma once

namespace posix {

// The last part of argv0; fallback when there is none.
void set_program_name(const char* argv0, const char* fallback);
const char* program_name();

}  // namespace posix
