#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("plot %s\n", PHOTOPLOT_VERSION);
    return 0;
  }
  std::printf("usage: plot\n");
  return 0;
}
