// Which device stands for COM n or LPT n.
#pragma once

#include <cstddef>

namespace plot {

// The device behind COM n or LPT n: the one named by the environment
// variable PLOT_COMn / PLOT_LPTn when it is set and not empty, otherwise
// /dev/ttyS(n-1) or /dev/parport(n-1). `kind` is "COM" or "LPT".
// Returns false when n is not a port number or the name does not fit.
bool port_device_name(const char* kind, int number, char* name, std::size_t size);

}  // namespace plot
