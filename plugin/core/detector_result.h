// The data path around the CNN detector, without the detector itself:
// the RGBA read-back turned into the BGR picture it expects, and its raw
// result buffer (libfacedetection layout) turned into filtered, normalised
// DetectionRecords.
#pragma once
#include <cstdint>
#include <vector>

#include "plugin/core/detection_record.h"

namespace visagrid {

// Result buffer size the detector is called with (0x9000).
constexpr int kDetectorResultBytes = 36864;
// Signed 16-bit values per face record in that buffer.
constexpr int kDetectorRecordShorts = 16;

// The detector entry point, as libfacedetection declares it.
using FaceDetectFunction = int* (*)(unsigned char* resultBuffer, unsigned char* bgr, int width,
                                    int height, int step);

// RGBA rows bottom-up (GL read-back order) to BGR rows top-down, alpha
// dropped. `bgr` is resized to width * height * 3. Returns false (and leaves
// `bgr` empty) when the sizes do not describe `rgba`.
bool ConvertRgbaBottomUpToBgr(const std::vector<uint8_t>& rgba, int width, int height,
                              std::vector<uint8_t>* bgr);

// One raw detector record: 16 shorts (score, x, y, w, h, 5 landmark pairs, unused).
struct RawFace {
  int16_t v[kDetectorRecordShorts];
};

// The plausibility test for frontal faces, in detector pixels (y down).
bool PassesStrictFaceTest(const RawFace& face);

// Detector pixels to picture coordinates for a capture of width x height.
DetectionRecord NormaliseFace(const RawFace& face, int width, int height);

// Reads a filled result buffer (may be null): at most 64 records in order,
// each kept only if it passes the strict test when `strictFaces` is set.
std::vector<DetectionRecord> ReadDetections(const int* result, int width, int height,
                                            bool strictFaces);

}  // namespace visagrid
