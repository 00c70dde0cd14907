// A plain, unfused reference for the detector tests: each TFLite operator of
// a parsed model as straightforward loops over dense NHWC tensors (no channel
// padding, no fusion, no vector code). Slow and obviously right.
#pragma once

#include <vector>

#include "detector/tflite_reader.h"

namespace ov::detector::reference {

struct Tensor {
  int h = 0, w = 0, c = 0;
  std::vector<float> v;   // h * w * c
  float& at(int y, int x, int ch) { return v[(size_t(y) * w + x) * c + ch]; }
  float at(int y, int x, int ch) const { return v[(size_t(y) * w + x) * c + ch]; }
};

// SAME padding: TFLite's (asymmetric, total / 2 before) for an input that is
// a multiple of the stride; other inputs are taken as rounded up to one,
// with zeros past the end, which keeps the windows on the padded input's grid.
int PadBefore(int in, int out, int k, int s, bool same);

// Operators (TFLite semantics, SAME padding as PadBefore).
Tensor Conv(const Tensor& in, const std::vector<float>& ohwi, const std::vector<float>& bias,
            int cout, int k, int stride, bool same);
Tensor Depthwise(const Tensor& in, const std::vector<float>& hwc, const std::vector<float>& bias,
                 int k, int stride, bool same);
Tensor MaxPool(const Tensor& in, int k, int stride, bool same);
Tensor Add(const Tensor& a, const Tensor& b);
Tensor Relu(const Tensor& a);
Tensor PadChannels(const Tensor& a, int extra);
Tensor Resize2x(const Tensor& a, bool alignCorners, bool halfPixel);

// Runs a whole model on an input of h x w x 3 (already normalised); returns
// the classifier scores (one per anchor) and the 16 regressor values per
// anchor, in the model's output order.
void RunModel(const TfModel& m, const Tensor& input, std::vector<float>* scores,
              std::vector<float>* boxes);

}  // namespace ov::detector::reference
