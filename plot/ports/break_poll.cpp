#include "plot/ports/break_poll.h"

namespace plot {

int (*port_poll_break)() = nullptr;

}  // namespace plot
