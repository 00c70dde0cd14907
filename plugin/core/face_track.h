// One tracked face, in picture texture coordinates (origin bottom-left).
// Smoothed values glide towards the values of the last matched detection.
#pragma once
#include <array>
#include <cstdint>

namespace visagrid {

struct FaceTrack {
  std::array<float, 4> box{};        // smoothed x0, y0, x1, y1
  std::array<float, 4> targetBox{};  // box of the last matched detection
  float alpha = 0;                   // visibility 0..1
  float confidence = 0;              // of the last matched detection
  float age = 0;                     // seconds, 1/60 per tracker update
  int32_t id = 0;                    // unique within the instance, never reused
  int32_t missed = 0;                // results in a row without a match
  std::array<float, 4> eyes{};       // smoothed first eye xy, second eye xy
  std::array<float, 4> eyesTarget{};
  std::array<float, 4> noseMouth{};  // smoothed nose xy, mouth centre xy
  std::array<float, 4> noseMouthTarget{};
  // Label read-outs, refreshed at most ten times a second; -1 until first set.
  int32_t readX = -1;
  int32_t readY = -1;
  int32_t readScore = -1;
  double readTime = -1.0;  // steady-clock seconds; -1 = never
};

}  // namespace visagrid
