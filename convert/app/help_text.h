// What F9 shows: the help text of convert in the help viewer's markup.
#pragma once

#include <string_view>

namespace convert {

std::string_view convert_help_text();

}  // namespace convert
