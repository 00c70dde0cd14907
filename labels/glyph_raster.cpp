// Glyph rasterising within a work budget. See glyph_raster.h.
#include "labels/glyph_raster.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace labels {
namespace {

struct ShapeDeleter {
  const stbtt_fontinfo* info;
  void operator()(stbtt_vertex* v) const { stbtt_FreeShape(info, v); }
};

// Pixel bounds of the outline's points (curve control points included: the
// curve stays inside their hull) and the estimated rasteriser work for its
// edges: their lengths in pixels plus a fixed cost for each, which covers
// the curve tessellation.
struct OutlineSize {
  float left = HUGE_VALF, top = HUGE_VALF, right = -HUGE_VALF, bottom = -HUGE_VALF;
  double edgeWork = 0.0;
};

OutlineSize MeasureOutline(const stbtt_vertex* v, int count, float scale, float shiftX) {
  constexpr double kPerEdge = 64.0;
  OutlineSize size;
  float penX = 0.0f, penY = 0.0f;
  auto include = [&size](float x, float y) {
    size.left = std::min(size.left, x);
    size.right = std::max(size.right, x);
    size.top = std::min(size.top, y);
    size.bottom = std::max(size.bottom, y);
  };
  auto reach = [&](float x, float y) {
    size.edgeWork += std::fabs(double(x) - penX) + std::fabs(double(y) - penY);
    penX = x;
    penY = y;
  };
  for (int i = 0; i < count; ++i) {
    const float x = v[i].x * scale + shiftX, y = -v[i].y * scale;
    if (v[i].type == STBTT_vcurve || v[i].type == STBTT_vcubic) {
      const float cx = v[i].cx * scale + shiftX, cy = -v[i].cy * scale;
      include(cx, cy);
      reach(cx, cy);
    }
    if (v[i].type == STBTT_vcubic) {
      const float cx1 = v[i].cx1 * scale + shiftX, cy1 = -v[i].cy1 * scale;
      include(cx1, cy1);
      reach(cx1, cy1);
    }
    include(x, y);
    if (v[i].type == STBTT_vmove) {
      penX = x;
      penY = y;
    } else {
      reach(x, y);
    }
    size.edgeWork += kPerEdge;
  }
  return size;
}

}  // namespace

GlyphBitmap RasteriseGlyph(const FontFace& face, int glyph, float scale, float shiftX) {
  GlyphBitmap raster;
  // Beyond this even one font unit is wider than a bitmap may be.
  if (!(scale > 0.0f && scale <= 4096.0f && std::fabs(shiftX) <= 1.0f)) return raster;
  stbtt_vertex* raw = nullptr;
  const int count = stbtt_GetGlyphShape(&face.info, glyph, &raw);
  std::unique_ptr<stbtt_vertex, ShapeDeleter> vertices(raw, ShapeDeleter{&face.info});
  if (count <= 0 || !raw) return raster;

  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBoxSubpixel(&face.info, glyph, scale, scale, shiftX, 0.0f, &x0, &y0, &x1, &y1);
  const OutlineSize outline = MeasureOutline(raw, count, scale, shiftX);
  // 16-bit coordinates times at most 4096: these stay far inside int.
  x0 = std::min(x0, static_cast<int>(std::floor(outline.left)));
  y0 = std::min(y0, static_cast<int>(std::floor(outline.top)));
  x1 = std::max(x1, static_cast<int>(std::ceil(outline.right)));
  y1 = std::max(y1, static_cast<int>(std::ceil(outline.bottom)));
  const int w = x1 - x0, h = y1 - y0;
  if (w < 1 || w > 4095 || h < 1 || h > 4095) return raster;
  if (double(w) * h + outline.edgeWork > kMaxGlyphRasterWork) return raster;

  raster.xOffset = x0;
  raster.yOffset = y0;
  raster.width = w;
  raster.height = h;
  raster.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  stbtt__bitmap target{w, h, w, raster.pixels.data()};
  stbtt_Rasterize(&target, 0.35f, raw, count, scale, scale, shiftX, 0.0f, x0, y0, 1, face.info.userdata);
  return raster;
}

}  // namespace labels
