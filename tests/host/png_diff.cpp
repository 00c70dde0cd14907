// png_diff A B [--tolerance N] [--max-share F]: the largest per-channel
// difference between two pictures of the same size. Exit 0 when it is at
// most N (default 0), or when at most the share F of all channels is above N
// (for renders whose edges may move by a pixel); 1 otherwise, 2 when a file
// cannot be read or the sizes differ.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/visagrid/picture_io.h"

int main(int argc, char** argv) {
  int tolerance = 0;
  double maxShare = 0.0;
  bool usage = argc < 3 || argc % 2 == 0;
  for (int i = 3; !usage && i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--tolerance") == 0) tolerance = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--max-share") == 0) maxShare = std::atof(argv[i + 1]);
    else usage = true;
  }
  if (usage) {
    std::fprintf(stderr, "usage: png_diff A B [--tolerance N] [--max-share F]\n");
    return 2;
  }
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
  if (largest <= tolerance) return 0;
  return static_cast<double>(over) <= maxShare * static_cast<double>(a.rgba.size()) && maxShare > 0.0 ? 0 : 1;
}
