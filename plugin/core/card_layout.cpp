#include "plugin/core/card_layout.h"

#include <cmath>

#include "plugin/core/card_geometry.h"
#include "plugin/core/looks.h"
#include "plugin/core/option_index.h"

namespace visagrid {

namespace {

// The output frame in P units.
struct Frame {
  float width = 1;   // the aspect: P x runs from 0 to it
  float margin = 0;  // kEdgeMarginPixels in P units
};

// The horizontal push that keeps a card inside the frame from x.
float HeldBack(float x, float halfWidth, const Frame& frame) {
  return card::KeepInside(x, halfWidth, frame.width, frame.margin) - x;
}

}  // namespace

void CardLayout::Apply(const std::vector<FaceTrack>& tracks, const CardLayoutSettings& s,
                       FaceUniformArrays* u) {
  u->cardOff.fill(0.0f);
  int n = u->faceCount;
  if (n > static_cast<int>(tracks.size())) n = static_cast<int>(tracks.size());
  if (NearestInt(s.style) != kLookFaceCard || n < 1) {
    cardOffsetById_.clear();
    return;
  }
  Frame frame;
  frame.width = s.viewportHeight != 0
                    ? static_cast<float>(s.viewportWidth) / static_cast<float>(s.viewportHeight)
                    : card::kFallbackAspect;
  frame.margin = s.viewportHeight > 0 ? card::kEdgeMarginPixels / static_cast<float>(s.viewportHeight) : 0.0f;

  // Every card is first moved the least that keeps its rolled box inside
  // the frame; the spacing below starts from there and keeps to the frame.
  std::array<card::CardRect, kMaxFaces> cards;
  std::array<std::array<float, 2>, kMaxFaces> extent{};
  std::array<float, kMaxFaces> inX{}, inY{};
  std::array<bool, kMaxFaces> visible{};
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    const int slot = static_cast<int>(i);
    cards[i] = card::CardForFaceBox(u->Box(slot), frame.width, s.boxPad, s.cardSize, s.cardAspect);
    const std::array<float, 4> eyes = {u->faceEyes[i * 4], u->faceEyes[i * 4 + 1], u->faceEyes[i * 4 + 2],
                                       u->faceEyes[i * 4 + 3]};
    extent[i] = card::RolledHalfExtent(cards[i], card::CardRoll(eyes, frame.width, s.cardTilt));
    inX[i] = card::KeepInside(cards[i].cx, extent[i][0], frame.width, frame.margin);
    inY[i] = card::KeepInside(cards[i].cy, extent[i][1], 1.0f, frame.margin);
    visible[i] = u->faceInfo[i * 4] >= card::kMinAlpha;
  }

  const bool spacing = n > 1 && s.cardSpacing > card::kMinSpacing;
  if (!spacing) cardOffsetById_.clear();
  std::array<float, kMaxFaces> dx{};
  for (int pass = 0; spacing && pass < card::kRelaxPasses; ++pass) {
    for (size_t i = 0; i + 1 < static_cast<size_t>(n); ++i) {
      if (!visible[i]) continue;
      for (size_t j = i + 1; j < static_cast<size_t>(n); ++j) {
        if (!visible[j]) continue;
        const float xi = inX[i] + dx[i];
        const float xj = inX[j] + dx[j];
        const float overlapX = (cards[i].hw + cards[j].hw) * card::kGapFactor - std::fabs(xj - xi);
        const float overlapY = (cards[i].hh + cards[j].hh) - std::fabs(inY[j] - inY[i]);
        if (overlapX > 0 && overlapY > 0) {
          const float push = xj < xi ? -overlapX * 0.5f : overlapX * 0.5f;
          dx[i] -= push;
          dx[j] += push;
          // A card the frame holds back hands its share to the other.
          const float heldI = HeldBack(inX[i] + dx[i], extent[i][0], frame);
          dx[i] += heldI;
          dx[j] += heldI;
          const float heldJ = HeldBack(inX[j] + dx[j], extent[j][0], frame);
          dx[j] += heldJ;
          dx[i] += heldJ;
          dx[i] += HeldBack(inX[i] + dx[i], extent[i][0], frame);
        }
      }
    }
  }
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    float offset = 0.0f;
    if (spacing) {
      float& eased = cardOffsetById_[tracks[i].id];
      eased += (dx[i] * s.cardSpacing - eased) * card::kEase;
      offset = eased;
    }
    // The eased shift may lag a moving face: the frame still holds.
    const float x = card::KeepInside(inX[i] + offset, extent[i][0], frame.width, frame.margin);
    u->cardOff[i * 2] = x - cards[i].cx;
    u->cardOff[i * 2 + 1] = inY[i] - cards[i].cy;
  }
  if (cardOffsetById_.size() > card::kMaxRemembered) cardOffsetById_.clear();
}

}  // namespace visagrid
