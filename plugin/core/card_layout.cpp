#include "plugin/core/card_layout.h"

#include <cmath>

#include "plugin/core/card_geometry.h"
#include "plugin/core/looks.h"
#include "plugin/core/option_index.h"

namespace visagrid {

void CardLayout::Apply(const std::vector<FaceTrack>& tracks, const CardLayoutSettings& s,
                       FaceUniformArrays* u) {
  u->cardOff.fill(0.0f);
  int n = u->faceCount;
  if (n > static_cast<int>(tracks.size())) n = static_cast<int>(tracks.size());
  if (NearestInt(s.style) != kLookFaceCard || n <= 1 || !(s.cardSpacing > card::kMinSpacing)) {
    cardOffsetById_.clear();
    return;
  }
  const float aspect = s.viewportHeight != 0
                           ? static_cast<float>(s.viewportWidth) / static_cast<float>(s.viewportHeight)
                           : card::kFallbackAspect;
  std::array<card::CardRect, kMaxFaces> cards;
  std::array<float, kMaxFaces> dx{};
  std::array<bool, kMaxFaces> visible{};
  for (int i = 0; i < n; ++i) {
    cards[static_cast<size_t>(i)] =
        card::CardForFaceBox(u->Box(i), aspect, s.boxPad, s.cardSize, s.cardAspect);
    visible[static_cast<size_t>(i)] = u->faceInfo[static_cast<size_t>(i) * 4] >= card::kMinAlpha;
  }
  for (int pass = 0; pass < card::kRelaxPasses; ++pass) {
    for (size_t i = 0; i + 1 < static_cast<size_t>(n); ++i) {
      if (!visible[i]) continue;
      for (size_t j = i + 1; j < static_cast<size_t>(n); ++j) {
        if (!visible[j]) continue;
        const float xi = cards[i].cx + dx[i];
        const float xj = cards[j].cx + dx[j];
        const float overlapX = (cards[i].hw + cards[j].hw) * card::kGapFactor - std::fabs(xj - xi);
        const float overlapY = (cards[i].hh + cards[j].hh) - std::fabs(cards[j].cy - cards[i].cy);
        if (overlapX > 0 && overlapY > 0) {
          const float push = xj < xi ? -overlapX * 0.5f : overlapX * 0.5f;
          dx[i] -= push;
          dx[j] += push;
        }
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    float& offset = cardOffsetById_[tracks[static_cast<size_t>(i)].id];
    offset += (dx[static_cast<size_t>(i)] * s.cardSpacing - offset) * card::kEase;
    u->cardOff[static_cast<size_t>(i) * 2] = offset;
  }
  if (cardOffsetById_.size() > card::kMaxRemembered) cardOffsetById_.clear();
}

}  // namespace visagrid
