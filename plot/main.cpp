#include <cstdio>
#include <cstring>

#include "plot/transmit_settings.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("plot %s\n", PHOTOPLOT_VERSION);
    return 0;
  }
  std::printf("usage: plot %s\n", plot::transmit_settings.plot_file_name);
  return 0;
}
