#include "posix/program_name.h"

#include <cstring>
#include <string>

namespace posix {
namespace {

// Global: set once at the start from argv[0], read wherever a message
// names the program (usage, --version, the batch errors), far from main.
std::string name = "program";

}  // namespace

void set_program_name(const char* argv0, const char* fallback) {
  const char* slash = argv0 != nullptr ? std::strrchr(argv0, '/') : nullptr;
  const char* last = slash != nullptr ? slash + 1 : argv0;
  name = last != nullptr && *last != '\0' ? last : fallback;
}

const char* program_name() { return name.c_str(); }

}  // namespace posix
