// See crowd.h.
#include "crowd.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "photos.h"

namespace ov::detector::testing {
namespace {

// A decoded photo, three bytes per pixel in rows without padding, which is how Sample indexes it.
struct Source {
  std::vector<unsigned char> rgb;
  int w = 0, h = 0;
};

// Bilinear sample of an RGB picture at (x, y) (pixel centres at i + 0.5),
// clamped to the edge.
void Sample(const Source& s, float x, float y, unsigned char* bgr) {
  // Moves from pixel centres to indices: x = 2.0 becomes 1.5, halfway between columns 1 and 2. The
  // clamp keeps the value non-negative, so the int casts below round down.
  x = std::min(std::max(x - 0.5f, 0.0f), float(s.w - 1));
  y = std::min(std::max(y - 0.5f, 0.0f), float(s.h - 1));
  const int x0 = int(x), y0 = int(y);
  const int x1 = std::min(x0 + 1, s.w - 1), y1 = std::min(y0 + 1, s.h - 1);
  const float tx = x - float(x0), ty = y - float(y0);
  for (int c = 0; c < 3; ++c) {
    auto at = [&](int px, int py) { return float(s.rgb[(size_t(py) * size_t(s.w) + size_t(px)) * 3 + size_t(c)]); };
    const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
    const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
    // The source is RGB and the frame BGR, hence 2 - c. A blend of bytes stays within 0 to 255, so
    // it needs no clamp.
    bgr[2 - c] = (unsigned char)std::lround(top + (bottom - top) * ty);
  }
}

}  // namespace

std::vector<unsigned char> CrowdFrame(int w, int h, int faces) { return CrowdFrame(w, h, faces, nullptr); }

std::vector<unsigned char> CrowdFrame(int w, int h, int faces, std::vector<MarkedFace>* marks) {
  std::string error;
  const std::vector<Photo> photos = LoadMarkedPhotos(&error);
  std::vector<Source> sources;
  struct Cut {
    // An index, not a pointer, because sources may reallocate as it grows.
    size_t source;
    float cx, cy, side;
    MarkedFace mark;
  };
  std::vector<Cut> cuts;
  for (const Photo& p : photos) {
    Source s;
    if (!LoadRgb(p.path, &s.rgb, &s.w, &s.h)) continue;
    sources.push_back(std::move(s));
    for (const MarkedFace& m : p.faces)
      if (!m.ignore)
        cuts.push_back(Cut{sources.size() - 1, 0.5f * (m.box[0] + m.box[2]),
                           0.5f * (m.box[1] + m.box[3]),
                           std::max(m.box[2] - m.box[0], m.box[3] - m.box[1]), m});
  }
  // Also guards the modulo by cuts.size() and the division by rows below.
  if (cuts.empty() || faces < 1) return {};
  // For 24 faces at 640 x 360, 6 columns fall short (12960 < 15360) and 7 suffice, giving 4 rows
  // of 91 x 90 cells.
  int cols = 1;
  while (cols * cols * h < faces * w) ++cols;   // cells about square
  const int rows = (faces + cols - 1) / cols;
  const int cw = w / cols, ch = h / rows;
  // Grey stays where no cell is painted: the remainder of the divisions (3 columns in that
  // example) and the unused cells of the last row.
  std::vector<unsigned char> frame(size_t(w) * size_t(h) * 3, 128);
  if (marks) marks->clear();
  for (int i = 0; i < faces; ++i) {
    const Cut& c = cuts[size_t(i) % cuts.size()];
    // Flips after each full pass over the cuts: with 10 cuts, cells 10 to 19 are mirrored and 20
    // to 29 are not.
    const bool mirror = (size_t(i) / cuts.size()) % 2 == 1;
    const Source& s = sources[c.source];
    // The face about half the cell's smaller side wide.
    const float scale = 2.0f * c.side / float(std::min(cw, ch));   // source px per cell px
    const int x0 = (i % cols) * cw, y0 = (i / cols) * ch;
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        const float u = (float(x) + 0.5f - 0.5f * float(cw)) * scale;
        const float v = (float(y) + 0.5f - 0.5f * float(ch)) * scale;
        Sample(s, c.cx + (mirror ? -u : u), c.cy + v,
               &frame[(size_t(y0 + y) * size_t(w) + size_t(x0 + x)) * 3]);
      }
    if (!marks) continue;
    // Source to frame pixels: the inverse of the sampling above.
    auto fx = [&](float sx) { return (mirror ? c.cx - sx : sx - c.cx) / scale + 0.5f * float(cw) + float(x0); };
    auto fy = [&](float sy) { return (sy - c.cy) / scale + 0.5f * float(ch) + float(y0); };
    const MarkedFace& m = c.mark;
    MarkedFace out = m;
    // Mirroring swaps the sides, so the source's right edge becomes the left one and box[0] stays
    // below box[2].
    out.box[0] = fx(mirror ? m.box[2] : m.box[0]);
    out.box[2] = fx(mirror ? m.box[0] : m.box[2]);
    out.box[1] = fy(m.box[1]);
    out.box[3] = fy(m.box[3]);
    // Offsets into eyes, which holds x, y pairs.
    const int left = mirror ? 2 : 0, right = mirror ? 0 : 2;
    out.eyes[0] = fx(m.eyes[left]);
    out.eyes[1] = fy(m.eyes[left + 1]);
    out.eyes[2] = fx(m.eyes[right]);
    out.eyes[3] = fy(m.eyes[right + 1]);
    marks->push_back(out);
  }
  return frame;
}

}  // namespace ov::detector::testing
