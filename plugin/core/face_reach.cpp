#include "plugin/core/face_reach.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "plugin/core/card_geometry.h"
#include "plugin/core/looks.h"

namespace visagrid {

namespace {

// Far beyond any frame: the look may draw this face anywhere.
constexpr float kEverywhere = 1e9f;
// Every rectangle grows by this many main-pass pixels, room for the GPU's
// rounding of the same arithmetic.
constexpr float kSlackPixels = 2.0f;

struct Vec2 {
  float x = 0, y = 0;
};

struct Rect {
  float x0 = kEverywhere, y0 = kEverywhere, x1 = -kEverywhere, y1 = -kEverywhere;  // empty

  static Rect Around(Vec2 c, float hx, float hy) { return {c.x - hx, c.y - hy, c.x + hx, c.y + hy}; }
  static Rect Whole() { return {-kEverywhere, -kEverywhere, kEverywhere, kEverywhere}; }
  void Add(const Rect& r) {
    x0 = std::min(x0, r.x0);
    y0 = std::min(y0, r.y0);
    x1 = std::max(x1, r.x1);
    y1 = std::max(y1, r.y1);
  }
  void Add(Vec2 p) { Add(Rect{p.x, p.y, p.x, p.y}); }
  Rect Grown(float d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
};

// What one face's uniforms say in aspect space.
struct FaceGeometry {
  Vec2 lo, hi;  // box corners as the shader reads them (not reordered)
  Vec2 e1, e2;  // eyes
  float eyeDistance = 0;
};

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

class ReachBuilder {
 public:
  ReachBuilder(const ReachSettings& s, const FaceUniformArrays& u)
      : s_(s), p_(s.params), u_(u), aspect_(static_cast<float>(s.width) / static_cast<float>(std::max(s.height, 1))),
        passPx_(1.0f / static_cast<float>(std::max(s.height, 1))), px_(std::max(s.pixelScale, 0.0f) * passPx_) {}

  Rect Of(int i) const {
    const FaceGeometry g = Geometry(i);
    switch (s_.look) {
      case kLookEyeClone: return EyeCloneSources(g);
      case kLookCircuit: return Circuit(g);
      case kLookPanels: return Panels(i, g);
      case kLookEyeBand: return EyeBand(g);
      case kLookMeasure: return Measure(g);
      case kLookMesh: return Mesh(g);
      case kLookFeatureHack: return FeatureHack(g);
      case kLookFlowerVeil: return FlowerVeil(g);
      case kLookFaceCard: return Card(i);
      default: return Box(i, g);
    }
  }

  float Slack() const { return kSlackPixels * std::max(px_, passPx_); }

 private:
  Vec2 ToP(float x, float y) const { return {x * aspect_, y}; }

  FaceGeometry Geometry(int i) const {
    const size_t at = static_cast<size_t>(i) * 4;
    FaceGeometry g;
    g.lo = ToP(u_.faceBox[at], u_.faceBox[at + 1]);
    g.hi = ToP(u_.faceBox[at + 2], u_.faceBox[at + 3]);
    g.e1 = ToP(u_.faceEyes[at], u_.faceEyes[at + 1]);
    g.e2 = ToP(u_.faceEyes[at + 2], u_.faceEyes[at + 3]);
    g.eyeDistance = Length(g.e2.x - g.e1.x, g.e2.y - g.e1.y);
    return g;
  }

  static Rect BoxOf(const FaceGeometry& g) {
    Rect r;
    r.Add(g.lo);
    r.Add(g.hi);
    return r;
  }
  static Vec2 Centre(const FaceGeometry& g) { return {(g.lo.x + g.hi.x) * 0.5f, (g.lo.y + g.hi.y) * 0.5f}; }
  static Vec2 HalfSize(const FaceGeometry& g) {
    return {std::fabs(g.hi.x - g.lo.x) * 0.5f, std::fabs(g.hi.y - g.lo.y) * 0.5f};
  }
  static Vec2 EyeCentre(const FaceGeometry& g) { return {(g.e1.x + g.e2.x) * 0.5f, (g.e1.y + g.e2.y) * 0.5f}; }

  // Outline, corner brackets, label bar and scan line of the box overlay.
  Rect Box(int i, const FaceGeometry& g) const {
    const float lw = std::max(p_.lineWidth, 0.5f) * px_;
    Rect r = BoxOf(g).Grown(3.0f * lw);
    if (p_.labels < 0.5f) return r;
    // The label's height as the shader has it: it also sets where the label sits.
    const float lh = std::max(16.0f * px_ * p_.labelSize, 0.16f * (g.hi.y - g.lo.y));
    if (u_.fontLabels > 0.5f) {
      const size_t at = static_cast<size_t>(i) * 4;
      const float uw = u_.labelUV[at + 2] - u_.labelUV[at], vh = u_.labelUV[at + 3] - u_.labelUV[at + 1];
      const float asp = uw * 1024.0f / std::max(vh * 1152.0f, 1.0f);
      const float tw = lh * std::max(asp, 0.5f);
      // Zoomed, swayed, turned and jittered sideways about c0.
      const float zoom = 1.0f + std::fabs(p_.textZoom) * 0.09f;
      const float hx = (tw + 0.5f * lh) * 0.5f + 0.5f * lh * std::fabs(p_.textNoise);
      const float radius = zoom * Length(hx, 0.5f * lh);
      const Vec2 c0 = {(g.lo.x + g.hi.x) * 0.5f, g.hi.y + 3.0f * lw + 0.62f * lh};
      const float sway = std::fabs(p_.textSway) * 0.18f * lh;
      r.Add(Rect::Around(c0, radius + sway, radius));
    } else {
      const float cw = 0.62f * lh;
      const Vec2 l0 = {g.lo.x - 3.0f * lw, g.hi.y + 3.0f * lw};
      r.Add(l0);
      r.Add(Vec2{std::max(g.hi.x + 3.0f * lw, l0.x + 7.6f * cw), l0.y + lh});
    }
    return r;
  }

  // The outlines on the two eyes. The clones land anywhere in the frame:
  // they reach their pixels through the clone tiles, not through this.
  Rect EyeCloneSources(const FaceGeometry& g) const {
    const float lw = std::max(p_.lineWidth, 0.5f) * px_;
    const float ed = std::max(g.eyeDistance, 0.01f);
    Rect r = Rect::Around(g.e1, 0.42f * ed + lw, 0.26f * ed + lw);
    r.Add(Rect::Around(g.e2, 0.42f * ed + lw, 0.26f * ed + lw));
    return r;
  }

  Rect Circuit(const FaceGeometry& g) const {
    const Vec2 hs = HalfSize(g);
    const Vec2 c = {EyeCentre(g).x, Centre(g).y};
    return Rect::Around(c, hs.x / 1.05f, hs.y / 0.85f);
  }

  // Face box, its panel in the top strip, the connector between and the label.
  Rect Panels(int i, const FaceGeometry& g) const {
    const float lw = std::max(p_.lineWidth, 0.5f) * px_;
    const float pad = p_.boxPad;
    const Vec2 fc = Centre(g);
    const Vec2 fh = {(g.hi.x - g.lo.x) * 0.5f * (1.0f + pad), (g.hi.y - g.lo.y) * 0.5f * (1.0f + pad)};
    const float sw = aspect_ / static_cast<float>(std::max(u_.faceCount, 1));
    const Vec2 ph = {std::min(0.42f * sw, 0.11f), 0.1f};
    const Vec2 pc = {(static_cast<float>(i) + 0.5f) * sw, 0.86f};
    Rect r = Rect::Around(fc, std::fabs(fh.x), std::fabs(fh.y));
    r.Add(Rect::Around(pc, ph.x, ph.y));
    r.Add(Vec2{fc.x, fc.y + fh.y});  // the connector's ends lie in the panel and at the box top
    r = r.Grown(lw);
    if (p_.labels >= 0.5f) {
      const float lh = 11.0f * px_ * p_.labelSize;
      const Vec2 l0 = {g.lo.x - fh.x * pad, g.hi.y + fh.y * pad + 2.0f * lw};
      r.Add(l0);
      r.Add(Vec2{l0.x + 7.0f * 0.75f * lh, l0.y + lh});
    }
    return r;
  }

  // Nine stripes along the eye line, streaking out sideways, at any roll.
  Rect EyeBand(const FaceGeometry& g) const {
    const float ed = std::max(g.eyeDistance, 1e-6f);
    const float ext = std::fabs(1.2f * p_.bandLength);
    return Rect::Around(EyeCentre(g), 0, 0).Grown(Length(1.1f * ed + ext + 0.001f, 0.6f * ed));
  }

  // Seven quads, lines and tags about the face.
  Rect Measure(const FaceGeometry& g) const {
    const float lw6 = 0.7f * std::max(p_.lineWidth, 0.5f) * px_;
    const float th = 9.0f * px_ * p_.labelSize;
    const float reach = g.eyeDistance + 2.0f * lw6 + 2.0f * px_;
    const Vec2 fh = HalfSize(g);
    return Rect::Around(Centre(g), fh.x * 1.7f + reach + 3.4f * std::fabs(th),
                        fh.y * 1.5f + reach + 1.4f * std::fabs(th));
  }

  Rect Mesh(const FaceGeometry& g) const {
    const Vec2 fh = HalfSize(g);
    return Rect::Around(Centre(g), 1.05f * std::max(fh.x, 1e-6f), 1.05f * std::max(fh.y * 1.15f, 1e-6f));
  }

  Rect FeatureHack(const FaceGeometry& g) const {
    const float ed = std::max(g.eyeDistance, 0.001f);
    const float reach = ed * (2.4f + 0.3f * p_.zoom + 0.3f * p_.offset) + 4.0f * px_;
    const Vec2 fh = HalfSize(g);
    return Rect::Around(Centre(g), fh.x + std::fabs(reach), fh.y + std::fabs(reach));
  }

  // The blossom band about the eye line, at any roll.
  Rect FlowerVeil(const FaceGeometry& g) const {
    const float ed = std::max(g.eyeDistance, 0.001f);
    const float halfW = std::max(ed * p_.veilWidth, 1e-4f);
    const float halfH = std::fabs(ed * p_.veilHeight);
    return Rect::Around(EyeCentre(g), 0, 0).Grown(Length(1.15f * halfW, 1.4f * halfH) + 0.08f * ed);
  }

  // The card where the layout moved it, its frame line reaching outside, at any roll.
  Rect Card(int i) const {
    const float lw10 = std::max(0.45f * p_.lineWidth, 0.8f) * px_;
    const card::CardRect c =
        card::CardForFaceBox(u_.Box(i), aspect_, p_.boxPad, p_.cardSize, p_.cardAspect);
    const size_t at = static_cast<size_t>(i) * 2;
    const Vec2 cc = {c.cx + u_.cardOff[at], c.cy + u_.cardOff[at + 1]};
    const float m = 3.0f * lw10 + 2.0f * px_;
    return Rect::Around(cc, 0, 0).Grown(Length(std::fabs(c.hw) + m, std::fabs(c.hh) + m));
  }

  const ReachSettings& s_;
  const ReachParams& p_;
  const FaceUniformArrays& u_;
  float aspect_, passPx_, px_;  // px_: one output pixel
};

// Marks slot i in every band from one before to one after those its range
// [lo, hi] falls in, so the shader's own rounding of the band never loses it.
void MarkBands(float lo, float hi, float span, int bit, std::array<int, kReachBands>* bands) {
  const float scale = static_cast<float>(kReachBands) / span;
  const float last = static_cast<float>(kReachBands - 1);
  const float first = std::clamp(std::floor(lo * scale) - 1.0f, 0.0f, last);
  const float end = std::clamp(std::floor(hi * scale) + 1.0f, 0.0f, last);
  if (!(lo <= hi)) return;
  for (int b = static_cast<int>(first); b <= static_cast<int>(end); ++b) (*bands)[static_cast<size_t>(b)] |= bit;
}

void MarkReachBands(const ReachSettings& s, FaceUniformArrays* u) {
  u->faceColumns.fill(0);
  u->faceRows.fill(0);
  const float aspect = static_cast<float>(std::max(s.width, 1)) / static_cast<float>(std::max(s.height, 1));
  const int n = std::min(u->faceCount, kMaxFaces);
  for (int i = 0; i < n; ++i) {
    const float* r = u->faceReach.data() + static_cast<size_t>(i) * 4;
    MarkBands(r[0], r[2], aspect, 1 << i, &u->faceColumns);
    MarkBands(r[1], r[3], 1.0f, 1 << i, &u->faceRows);
  }
}

}  // namespace

void ComputeFaceReach(const ReachSettings& settings, FaceUniformArrays* u) {
  u->faceReach.fill(0.0f);
  const ReachBuilder builder(settings, *u);
  // Without a size the pixel is unknown: every face reaches everywhere.
  const bool sized = settings.width > 0 && settings.height > 0;
  const int n = std::min(u->faceCount, kMaxFaces);
  for (int i = 0; i < n; ++i) {
    const Rect r = sized ? builder.Of(i).Grown(builder.Slack()) : Rect::Whole();
    const std::array<float, 4> v = {r.x0, r.y0, r.x1, r.y1};
    std::copy(v.begin(), v.end(), u->faceReach.begin() + static_cast<std::ptrdiff_t>(i) * 4);
  }
  MarkReachBands(settings, u);
}

}  // namespace visagrid
