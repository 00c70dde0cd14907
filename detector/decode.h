// detector/decode: from the network's output heads to face candidates, and
// MediaPipe's weighted merging of overlapping candidates. Shared by the
// whole-frame passes and the crop pass.
#pragma once

#include <vector>

#include "detector/detector.h"
#include "detector/network.h"

namespace ov::detector {

float Sigmoid(float x);
float IoU(const Face& a, const Face& b);

// Appends every anchor scoring at least minScore, in network input pixels.
void DecodeHeads(const Network& net, const Plan& plan, float* arena, float minScore,
                 std::vector<Face>* out);

// Weighted non-maximum suppression (IoU 0.3): sorts `candidates` by score
// and writes the merged faces, best first. `used` is scratch.
void MergeCandidates(std::vector<Face>& candidates, std::vector<Face>* merged,
                     std::vector<char>* used);

}  // namespace ov::detector
