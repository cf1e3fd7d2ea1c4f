#include "convert/app/convert_session.h"

namespace convert {

ConvertSession session;

void ConvertSession::reset() {
  static_cast<ConvertRecords&>(*this) = ConvertRecords{};
  engine.clear_statistics();
}

}  // namespace convert
