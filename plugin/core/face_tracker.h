// Turns the worker's per-result detections into stable faces: greedy
// association by overlap with each track's last matched box, new tracks for
// the rest (at most 24, ids never reused), per-frame smoothing, fades and
// ageing, removal once a lost face has faded out. Render thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "plugin/core/detection_record.h"
#include "plugin/core/face_track.h"

namespace visagrid {

struct TrackerSettings {
  bool strictFaces = true;     // Strict_Faces > 0.5
  float minConfidence = 0.45f; // Min_Confidence
  float maxBoxSize = 0.6f;     // Max_Box_Size, widest accepted box
  float smooth = 0.6f;         // Smooth
};

// Overlap above which a detection continues a track (strictly greater).
constexpr float kMatchOverlap = 0.15f;
// Results in a row without a match after which a track fades out.
constexpr int kMissesBeforeFade = 4;
// Fraction of the remaining distance to the aim the alpha moves per frame.
constexpr float kFadeRate = 0.18f;
// Alpha below which a fading track is removed.
constexpr float kRemoveAlpha = 0.02f;

// Intersection over union of two boxes (x0, y0, x1, y1); 0 when the union is empty.
float BoxOverlap(const std::array<float, 4>& a, const std::array<float, 4>& b);

// The confidence a detection needs: small faces get a lower bar in strict mode.
bool PassesConfidenceTest(const DetectionRecord& d, const TrackerSettings& settings);

class FaceTracker {
 public:
  // One update per frame with an input. `newResult` is the worker's newest
  // published list, or null when nothing new arrived since the last update
  // (then no track's `missed` changes).
  void Update(const std::vector<DetectionRecord>* newResult, const TrackerSettings& settings);

  const std::vector<FaceTrack>& Tracks() const { return tracks_; }
  // The label read-outs live in the tracks and are written by the labeller.
  std::vector<FaceTrack>& MutableTracks() { return tracks_; }
  int32_t NextTrackId() const { return nextTrackId_; }
  // The last detection result taken from the worker (its detectionSeq).
  int32_t& ConsumedSeq() { return consumedSeq_; }

 private:
  void Associate(std::vector<DetectionRecord> detections, const TrackerSettings& settings);
  void Advance(float smooth);

  std::vector<FaceTrack> tracks_;
  int32_t nextTrackId_ = 1;
  int32_t consumedSeq_ = 0;
};

}  // namespace visagrid
