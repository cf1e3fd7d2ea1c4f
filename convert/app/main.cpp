// convert: the command line picks the mode; everything else lives in the
// modes themselves.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert/app/batch.h"
#include "convert/app/convert_program.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("convert %s\n", PHOTOPLOT_VERSION);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    convert::print_usage(stdout);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--batch") == 0) {
    return convert::run_batch(std::vector<std::string>(argv + 2, argv + argc));
  }
  convert::run_convert_program(argc, argv);
}
