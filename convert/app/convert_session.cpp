#include "convert/app/convert_session.h"

namespace convert {

// The one global of the program: the text UI library's callbacks (screens,
// change routines, validators) take no argument to reach the session by.
ConvertSession session;

void ConvertSession::reset() {
  static_cast<ConvertRecords&>(*this) = ConvertRecords{};
  engine.report.clear_statistics();
}

}  // namespace convert
