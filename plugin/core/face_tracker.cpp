/*
 * Keeps a list of tracks in step with the detector. A new result is first matched to the tracks,
 * which only sets targets and miss counts; then every update, with or without a result, moves the
 * smoothed values towards those targets, adjusts visibility and removes faded tracks. Motion
 * therefore stays smooth when results arrive less often than frames.
 */
#include "plugin/core/face_tracker.h"

#include <algorithm>
#include <utility>

#include "plugin/core/face_limits.h"

namespace visagrid {

namespace {
std::array<float, 4> BoxOf(const DetectionRecord& d) { return {d.x0, d.y0, d.x1, d.y1}; }

void CopyTargets(const DetectionRecord& d, FaceTrack* t) {
  t->targetBox = BoxOf(d);
  t->confidence = d.confidence;
  t->eyesTarget = d.eyes;
  t->noseMouthTarget = d.noseMouth;
}

void Glide(std::array<float, 4>* value, const std::array<float, 4>& target, float k) {
  for (size_t i = 0; i < 4; ++i) (*value)[i] += (target[i] - (*value)[i]) * k;
}
}  // namespace

float BoxOverlap(const std::array<float, 4>& a, const std::array<float, 4>& b) {
  // Clamping each extent matters: for boxes apart on both axes, two negative extents would
  // multiply to a positive area. Two unit squares shifted by half a width give 0.5 / 1.5, about
  // 0.33.
  const float iw = std::max(0.0f, std::min(a[2], b[2]) - std::max(a[0], b[0]));
  const float ih = std::max(0.0f, std::min(a[3], b[3]) - std::max(a[1], b[1]));
  const float intersection = iw * ih;
  const float areaA = (a[2] - a[0]) * (a[3] - a[1]);
  const float areaB = (b[2] - b[0]) * (b[3] - b[1]);
  const float unionArea = areaA + areaB - intersection;
  return unionArea > 0 ? intersection / unionArea : 0.0f;
}

// In strict mode, a minimum of 0.6 becomes 0.35 for a box narrower than 0.04, while 0.45 stops at
// the floor of 0.3.
bool PassesConfidenceTest(const DetectionRecord& d, const TrackerSettings& settings) {
  float threshold = settings.minConfidence;
  // Distant faces score lower; strict mode already vetted their shape.
  if (settings.strictFaces && d.Width() < 0.04f)
    threshold = std::max(settings.minConfidence - 0.25f, 0.3f);
  return d.confidence >= threshold;
}

void FaceTracker::Update(const std::vector<DetectionRecord>* newResult,
                         const TrackerSettings& settings) {
  if (newResult) Associate(*newResult, settings);
  Advance(settings.smooth);
}

void FaceTracker::Associate(std::vector<DetectionRecord> detections,
                            const TrackerSettings& settings) {
  // `detections` is a by-value copy, so erasing leaves the caller's list intact. A result holding
  // only oversized boxes then counts as empty, and every track misses.
  detections.erase(std::remove_if(detections.begin(), detections.end(),
                                  [&](const DetectionRecord& d) {
                                    return d.Width() > settings.maxBoxSize;
                                  }),
                   detections.end());
  if (detections.empty()) {
    for (FaceTrack& t : tracks_) ++t.missed;
    return;
  }
  std::vector<bool> passes(detections.size()), matched(detections.size(), false);
  for (size_t d = 0; d < detections.size(); ++d)
    passes[d] = PassesConfidenceTest(detections[d], settings);

  // Tracks choose in list order, and a claimed detection is closed to later tracks even if it
  // overlaps them more. Overlap is taken against the last matched box, since the smoothed one lags
  // behind a moving face.
  for (FaceTrack& t : tracks_) {
    int best = -1;
    float bestOverlap = kMatchOverlap;
    for (size_t d = 0; d < detections.size(); ++d) {
      if (matched[d] || !passes[d]) continue;
      const float overlap = BoxOverlap(t.targetBox, BoxOf(detections[d]));
      // Strictly greater: the earlier of equal overlaps wins.
      if (overlap > bestOverlap) {
        bestOverlap = overlap;
        best = static_cast<int>(d);
      }
    }
    if (best < 0) {
      ++t.missed;
      continue;
    }
    CopyTargets(detections[static_cast<size_t>(best)], &t);
    t.missed = 0;
    matched[static_cast<size_t>(best)] = true;
  }

  for (size_t d = 0; d < detections.size(); ++d) {
    if (matched[d] || !passes[d]) continue;
    // Tracks that are fading out still occupy places here until Advance removes them.
    if (tracks_.size() >= static_cast<size_t>(kMaxFaces)) break;
    FaceTrack t;
    CopyTargets(detections[d], &t);
    // Start the smoothed values on their targets, or the face would glide in from the origin.
    // Alpha stays 0, so it fades in.
    t.box = t.targetBox;
    t.eyes = t.eyesTarget;
    t.noseMouth = t.noseMouthTarget;
    t.id = nextTrackId_++;
    tracks_.push_back(t);
  }
}

void FaceTracker::Advance(float smooth) {
  // The share of the remaining distance covered per update: 0.65 at smooth 0, 0.302 at 0.6 and
  // 0.07 at 1.
  const float k = 0.65f - 0.58f * smooth;
  for (FaceTrack& t : tracks_) {
    Glide(&t.box, t.targetBox, k);
    Glide(&t.eyes, t.eyesTarget, k);
    Glide(&t.noseMouth, t.noseMouthTarget, k);
    // The fifth miss in a row starts the fade. From full alpha, each update keeps 82 percent, so
    // removal comes after about 20 updates; a match before then resets `missed` and the track
    // recovers with its id.
    const float aim = t.missed > kMissesBeforeFade ? 0.0f : 1.0f;
    t.alpha += (aim - t.alpha) * kFadeRate;
    t.age += 1.0f / 60.0f;
  }
  tracks_.erase(std::remove_if(tracks_.begin(), tracks_.end(),
                               [](const FaceTrack& t) {
                                 return t.missed > kMissesBeforeFade && t.alpha < kRemoveAlpha;
                               }),
                tracks_.end());
}

}  // namespace visagrid
