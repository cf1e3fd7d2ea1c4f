/*
 * Turns error codes into message text and throws them as ConversionError.
 */
#include "convert/engine/error_code.h"

#include <cstddef>

namespace convert {

// The result points into static storage and is never null. A row holds 39 characters and the
// terminator; a longer message does not compile.
const char* error_message(ErrorCode code) {
  // Arrays of characters, not pointers: the table needs no relocation and
  // stays read-only.
  static constexpr char messages[][40] = {
      "",
      "Invalid G code",
      "Invalid D code",
      "Bad block",
      "Number too large for output format",
      "Disk write error (Disk full, etc.)",
      "Can't scale circles",
      "Can't rotate arc",
      "Doubly defined field",
      "Different quadrants",
      "Bad parameter block",
      "Two different apertures for one D Code",
      "Parameter can't be converted",
      "Parameter block not closed",
      "File ends early (no M02)",
      "Region not closed (no G37)",
      "File ends early (last block not ended)",
  };
  // The code is the row number, so rows must follow the enum's order: bad_block, 3, reads the
  // fourth.
  const auto index = static_cast<std::size_t>(code);
  if (index >= sizeof messages / sizeof messages[0]) return "";
  return messages[index];
}

void raise_error(ErrorCode code) { throw ConversionError(code); }

}  // namespace convert
