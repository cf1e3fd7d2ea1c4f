#include "convert/app/convert_session.h"

namespace convert {

ConvertSession session;

}  // namespace convert
