// plot: sends a plot file to a photoplotter over a serial or parallel port.

#include <cstdio>
#include <cstring>

#include "plot/transmitter.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("plot %s\n", PHOTOPLOT_VERSION);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::printf(
        "usage: plot\n"
        "Sends a plot file, optionally preceded by its plotter environment file, to a\n"
        "photoplotter. COM n is /dev/ttyS(n-1) unless PLOT_COMn names another device;\n"
        "LPT n is /dev/parport(n-1) unless PLOT_LPTn does. Settings are kept in the\n"
        "program file itself.\n"
        "\n"
        "  --help     print this text and stop\n"
        "  --version  print the version and stop\n");
    return 0;
  }
  plot::run_transmitter();
}
