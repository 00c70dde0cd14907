// See detect_command.h.
#include "tools/detect/detect_command.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "detector/facedetect.h"
#include "detector/frame.h"
#include "tools/visagrid/picture_io.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: visagrid detect IMAGE [--size WxH] [--json]\n");
  return 2;
}

}  // namespace

// Arguments are checked in full before the picture is read. The pixels then pass through four
// buffers: RGBA from the loader, packed RGB, RGB at the capture size, and BGR for the detector.
int RunDetectCommand(int argc, char** argv) {
  const char* path = nullptr;
  int budgetW = 640, budgetH = 360;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--json") {
      json = true;
    } else if (a == "--size" && i + 1 < argc) {
      // The ++i consumes the value, so the loop doesn't see it as an image path. The upper bound
      // also keeps the product of the two numbers at or below 16384 * 16384 = 268,435,456, which
      // fits a 32-bit long.
      if (std::sscanf(argv[++i], "%dx%d", &budgetW, &budgetH) != 2 || budgetW < 1 ||
          budgetH < 1 || budgetW > 16384 || budgetH > 16384)
        return Usage();
    } else if (!a.empty() && a[0] != '-' && !path) {
      path = argv[i];
    } else {
      // Reached by an unknown option, by --size as the last argument, and by a second image path.
      return Usage();
    }
  }
  if (!path) return Usage();

  // The host's own picture loader; the detector takes RGB without alpha.
  visagrid::Picture picture;
  std::string error;
  if (!visagrid::LoadPicture(path, &picture, &error)) {
    std::fprintf(stderr, "detect: cannot read %s: %s\n", path, error.c_str());
    return 1;
  }
  const int w = picture.width, h = picture.height;
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  // Drops every fourth byte: pixel 2 is read from bytes 8 to 10 and written to bytes 6 to 8.
  for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i)
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = picture.rgba[i * 4 + c];
  int cw = 0, ch = 0;
  // Only the product of the budget counts, not its shape: 640x360 and 360x640 both allow 230,400
  // pixels.
  ov::detector::CaptureSize(w, h, long(budgetW) * budgetH, &cw, &ch);
  std::vector<unsigned char> scaled, bgr;
  ov::detector::ResampleBilinear(rgb.data(), w, h, cw, ch, &scaled);
  ov::detector::ToBgr(scaled.data(), cw, ch, 3, &bgr);

  std::vector<unsigned char> result(kFaceDetectBufferBytes, 0);
  int* r = facedetect_cnn(result.data(), bgr.data(), cw, ch, cw * 3);
  auto t0 = std::chrono::steady_clock::now();
  r = facedetect_cnn(result.data(), bgr.data(), cw, ch, cw * 3);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  if (!r) {
    std::fprintf(stderr, "detect: detection failed\n");
    return 1;
  }
  // The result buffer begins with the face count as a 32-bit integer; the face records follow it.
  int count = r[0];
  std::string out;
  char buf[256];
  if (json) {
    std::snprintf(buf, sizeof buf, "{\"width\":%d,\"height\":%d,\"ms\":%.3f,\"faces\":[", cw, ch, ms);
    out += buf;
  } else {
    std::snprintf(buf, sizeof buf, "%s: %dx%d, %d face(s), %.2f ms\n", path, cw, ch, count, ms);
    out += buf;
  }
  for (int i = 0; i < count; ++i) {
    int16_t f[16];
    // Records are 32 bytes apart after the 4-byte count, so face 2 starts at byte 68. Of the 16
    // values, f[0] is the score, f[1] to f[4] the box and f[5] to f[14] five x,y pairs. Copying
    // avoids reading the byte buffer through an int16_t pointer.
    std::memcpy(f, result.data() + 4 + 32 * size_t(i), sizeof f);
    if (json) {
      std::snprintf(buf, sizeof buf,
                    "%s{\"score\":%d,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"landmarks\":[", i ? "," : "",
                    f[0], f[1], f[2], f[3], f[4]);
      out += buf;
      for (int k = 0; k < 5; ++k) {
        // The last pair, k = 4, reads f[13] and f[14].
        std::snprintf(buf, sizeof buf, "%s[%d,%d]", k ? "," : "", f[5 + 2 * k], f[6 + 2 * k]);
        out += buf;
      }
      out += "]}";
    } else {
      std::snprintf(buf, sizeof buf,
                    "  score %3d  box %4d %4d %4d %4d  eyes (%d,%d) (%d,%d)  nose (%d,%d)  mouth (%d,%d) (%d,%d)\n",
                    f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12],
                    f[13], f[14]);
      out += buf;
    }
  }
  if (json) out += "]}\n";
  std::fputs(out.c_str(), stdout);
  return 0;
}
