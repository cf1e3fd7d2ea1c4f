// Small helpers the fuzz targets share.
#pragma once

#include <string>
#include <string_view>

namespace fuzz_support {

// A file in memory holding text, positioned at its start; -1 when it cannot
// be made (the target then aborts: that is the machine, not the input).
int memory_file(std::string_view text);

// An empty file in memory that takes at most limit bytes: a write beyond
// them fails as on a full disk, so an output cannot grow without bound.
int bounded_memory_file(long limit);

}  // namespace fuzz_support
