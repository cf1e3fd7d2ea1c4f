#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("convert %s\n", PHOTOPLOT_VERSION);
    return 0;
  }
  std::printf("usage: convert [NAME]\n");
  return 0;
}
