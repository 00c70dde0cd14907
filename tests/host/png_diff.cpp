// png_diff A B [--tolerance N]: the largest per-channel difference between
// two pictures of the same size. Exit 0 when it is at most N (default 0),
// 1 when larger, 2 when a file cannot be read or the sizes differ.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/visagrid/picture_io.h"

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--tolerance") == 0)) {
    std::fprintf(stderr, "usage: png_diff A B [--tolerance N]\n");
    return 2;
  }
  const int tolerance = argc == 5 ? std::atoi(argv[4]) : 0;
  visagrid::Picture a, b;
  std::string error;
  if (!visagrid::LoadPicture(argv[1], &a, &error) || !visagrid::LoadPicture(argv[2], &b, &error)) {
    std::fprintf(stderr, "png_diff: %s\n", error.c_str());
    return 2;
  }
  if (a.width != b.width || a.height != b.height) {
    std::fprintf(stderr, "png_diff: sizes differ: %dx%d and %dx%d\n", a.width, a.height, b.width, b.height);
    return 2;
  }
  int largest = 0;
  size_t over = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) {
    int d = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    if (d > largest) largest = d;
    if (d > tolerance) ++over;
  }
  std::printf("max difference %d over %dx%d, %zu channels above %d\n", largest, a.width, a.height, over, tolerance);
  return largest <= tolerance ? 0 : 1;
}
