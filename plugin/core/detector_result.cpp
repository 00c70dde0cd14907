/*
 * Carries pixels into the detector and faces out of it. The conversion checks the capture's size,
 * then flips its rows and reorders its channels. After the detector has run, ReadDetections walks
 * the raw records, optionally drops implausible faces while they are still in pixels, and
 * normalises the rest. No state is kept between calls.
 */
#include "plugin/core/detector_result.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "plugin/core/face_limits.h"

namespace visagrid {

bool ConvertRgbaBottomUpToBgr(const std::vector<uint8_t>& rgba, int width, int height,
                              std::vector<uint8_t>* bgr) {
  bgr->clear();
  if (width <= 0 || height <= 0) return false;
  const size_t rowPixels = static_cast<size_t>(width);
  const size_t rows = static_cast<size_t>(height);
  // Four bytes per pixel: a 2 x 2 capture must hold exactly 16. The loops below rely on this check
  // and do no bounds tests of their own.
  if (rgba.size() != rowPixels * rows * 4) return false;
  bgr->resize(rowPixels * rows * 3);
  for (size_t j = 0; j < rows; ++j) {
    // Output row 0 is the top of the picture, the last row of the read-back.
    const uint8_t* in = rgba.data() + (rows - 1 - j) * rowPixels * 4;
    uint8_t* out = bgr->data() + j * rowPixels * 3;
    for (size_t i = 0; i < rowPixels; ++i, in += 4, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
  return true;
}

namespace {
enum : int { kScore = 0, kX, kY, kW, kH, kEye0X, kEye0Y, kEye1X, kEye1Y, kNoseX, kNoseY,
             kMouth0X, kMouth0Y, kMouth1X, kMouth1Y };
}  // namespace

bool PassesStrictFaceTest(const RawFace& face) {
  const int16_t* v = face.v;
  // A degenerate box is measured as one pixel so the ratios stay defined.
  const float w = v[kW] > 0 ? v[kW] : 1.0f;
  const float h = v[kH] > 0 ? v[kH] : 1.0f;
  float leftX = v[kEye0X], leftY = v[kEye0Y], rightX = v[kEye1X], rightY = v[kEye1Y];
  // Order the eyes by x, moving each y with its x, so the span below is not negative and the nose
  // limits apply to the correct side.
  if (leftX > rightX) {
    std::swap(leftX, rightX);
    std::swap(leftY, rightY);
  }
  const float aspect = h / w;
  if (aspect < 0.7f || aspect > 2.1f) return false;
  const float eyeSpan = rightX - leftX;
  // For a box 100 pixels wide the eyes must be 18 to 82 pixels apart.
  if (eyeSpan < 0.18f * w || eyeSpan > 0.82f * w) return false;
  const float eyeY = (leftY + rightY) * 0.5f;
  const float mouthY = (static_cast<float>(v[kMouth0Y]) + v[kMouth1Y]) * 0.5f;
  const float noseX = v[kNoseX], noseY = v[kNoseY];
  // Pixel y runs down, so eyes, nose and mouth must have strictly rising y; equal heights fail
  // too.
  if (!(eyeY < noseY && noseY < mouthY)) return false;
  if (mouthY - eyeY < 0.16f * h) return false;
  if (noseX < leftX - 0.18f * w || noseX > rightX + 0.18f * w) return false;
  if (std::fabs(leftY - rightY) > 0.45f * h) return false;
  return true;
}

DetectionRecord NormaliseFace(const RawFace& face, int width, int height) {
  const int16_t* v = face.v;
  const float W = static_cast<float>(width > 0 ? width : 1);
  const float H = static_cast<float>(height > 0 ? height : 1);
  auto px = [&](float x) { return x / W; };
  auto py = [&](float y) { return 1.0f - y / H; };  // detector y runs down
  DetectionRecord d;
  d.x0 = px(v[kX]);
  // Flipping y swaps the edges: the box's bottom is y + h in pixels. With y = 20, h = 30 and a
  // height of 100, y0 is 0.5 and y1 is 0.8.
  d.y0 = py(static_cast<float>(v[kY]) + v[kH]);
  d.x1 = px(static_cast<float>(v[kX]) + v[kW]);
  d.y1 = py(v[kY]);
  d.confidence = v[kScore] / 100.0f;
  d.eyes = {px(v[kEye0X]), py(v[kEye0Y]), px(v[kEye1X]), py(v[kEye1Y])};
  d.noseMouth = {px(v[kNoseX]), py(v[kNoseY]),
                 px((static_cast<float>(v[kMouth0X]) + v[kMouth1X]) / 2.0f),
                 py((static_cast<float>(v[kMouth0Y]) + v[kMouth1Y]) / 2.0f)};
  return d;
}

std::vector<DetectionRecord> ReadDetections(const int* result, int width, int height,
                                            bool strictFaces) {
  std::vector<DetectionRecord> list;
  if (result == nullptr) return list;
  int32_t count = 0;
  std::memcpy(&count, result, sizeof count);
  if (count <= 0) return list;
  const int n = count < kMaxDetectionsPerResult ? count : kMaxDetectionsPerResult;
  // Records follow the 4-byte count directly, 32 bytes each, so 64 of them end at byte 2052, well
  // inside the result buffer.
  const unsigned char* records = reinterpret_cast<const unsigned char*>(result) + sizeof(int32_t);
  list.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    RawFace face;
    std::memcpy(face.v, records + static_cast<size_t>(i) * sizeof face.v, sizeof face.v);
    // A rejected record still uses up one of the `n` reads, so the list can come out shorter than
    // `n` even when more records follow.
    if (strictFaces && !PassesStrictFaceTest(face)) continue;
    list.push_back(NormaliseFace(face, width, height));
  }
  return list;
}

}  // namespace visagrid
