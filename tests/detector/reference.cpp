// See reference.h.
#include "reference.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace ov::detector::reference {

// Runs a parsed model operator by operator on dense float tensors whose channel index varies
// fastest, as plain loops to compare other results with. RunModel walks the operators in stored
// order, keeps intermediate results in a map keyed by tensor index and hands each operator's
// inputs to the matching function. Those functions take their inputs by const reference and return
// a new tensor, so an earlier result stays intact for later operators that read it again. Conv,
// Depthwise and MaxPool share one window rule: OutSize gives the output size, PadBefore the offset
// of the first window.
int PadBefore(int in, int out, int k, int s, bool same) {
  in = (in + s - 1) / s * s;
  // The padding is computed from the rounded-up input. With in 5, k 3, s 2 the input counts as 6
  // and out is 3, so (2 * 2 + 3 - 6) / 2 = 0; the raw 5 would give 1 and shift the windows by one
  // sample. An odd total leaves the extra sample at the end.
  return same ? std::max((out - 1) * s + k - in, 0) / 2 : 0;
}
namespace {

// SAME rounds in / s up, the other mode counts windows that fit whole and expects in >= k. For in
// 7, k 3, s 2 that is 4 against 3.
int OutSize(int in, int k, int s, bool same) { return same ? (in + s - 1) / s : (in - k) / s + 1; }

}  // namespace

Tensor Conv(const Tensor& in, const std::vector<float>& w, const std::vector<float>& bias, int cout,
            int k, int s, bool same) {
  Tensor o;
  o.h = OutSize(in.h, k, s, same);
  o.w = OutSize(in.w, k, s, same);
  o.c = cout;
  o.v.assign(size_t(o.h) * o.w * cout, 0.0f);
  int pt = PadBefore(in.h, o.h, k, s, same), pl = PadBefore(in.w, o.w, k, s, same);
  for (int y = 0; y < o.h; ++y)
    for (int x = 0; x < o.w; ++x)
      for (int co = 0; co < cout; ++co) {
        // An empty bias vector means no bias. The sum runs in double and is narrowed once at the
        // end, so rounding does not build up over a large kernel.
        double acc = bias.empty() ? 0.0 : bias[size_t(co)];
        for (int ky = 0; ky < k; ++ky)
          for (int kx = 0; kx < k; ++kx) {
            // Input position of this tap; it is negative inside the leading padding.
            int iy = y * s - pt + ky, ix = x * s - pl + kx;
            // Skipping a tap outside the input equals reading a zero there. With in 5, k 3, s 2
            // the last window covers rows 4 to 6 and uses just row 4.
            if (iy < 0 || ix < 0 || iy >= in.h || ix >= in.w) continue;
            for (int ci = 0; ci < in.c; ++ci)
              acc += double(in.at(iy, ix, ci)) *
                     w[((size_t(co) * k + ky) * k + kx) * in.c + size_t(ci)];
          }
        o.at(y, x, co) = float(acc);
      }
  return o;
}

Tensor Depthwise(const Tensor& in, const std::vector<float>& w, const std::vector<float>& bias,
                 int k, int s, bool same) {
  Tensor o;
  o.h = OutSize(in.h, k, s, same);
  o.w = OutSize(in.w, k, s, same);
  // One output channel per input channel, so the weights are ordered row, column, channel, with no
  // separate output axis.
  o.c = in.c;
  o.v.assign(size_t(o.h) * o.w * o.c, 0.0f);
  int pt = PadBefore(in.h, o.h, k, s, same), pl = PadBefore(in.w, o.w, k, s, same);
  for (int y = 0; y < o.h; ++y)
    for (int x = 0; x < o.w; ++x)
      for (int c = 0; c < in.c; ++c) {
        double acc = bias.empty() ? 0.0 : bias[size_t(c)];
        for (int ky = 0; ky < k; ++ky)
          for (int kx = 0; kx < k; ++kx) {
            int iy = y * s - pt + ky, ix = x * s - pl + kx;
            if (iy < 0 || ix < 0 || iy >= in.h || ix >= in.w) continue;
            acc += double(in.at(iy, ix, c)) * w[(size_t(ky) * k + kx) * in.c + size_t(c)];
          }
        o.at(y, x, c) = float(acc);
      }
  return o;
}

Tensor MaxPool(const Tensor& in, int k, int s, bool same) {
  Tensor o;
  o.h = OutSize(in.h, k, s, same);
  o.w = OutSize(in.w, k, s, same);
  o.c = in.c;
  o.v.assign(size_t(o.h) * o.w * o.c, 0.0f);
  int pt = PadBefore(in.h, o.h, k, s, same), pl = PadBefore(in.w, o.w, k, s, same);
  for (int y = 0; y < o.h; ++y)
    for (int x = 0; x < o.w; ++x)
      for (int c = 0; c < in.c; ++c) {
        // Padding takes no part in the maximum: starting from 0 instead would turn a window of
        // negative values into 0.
        float m = -INFINITY;
        for (int ky = 0; ky < k; ++ky)
          for (int kx = 0; kx < k; ++kx) {
            int iy = y * s - pt + ky, ix = x * s - pl + kx;
            if (iy < 0 || ix < 0 || iy >= in.h || ix >= in.w) continue;
            m = std::max(m, in.at(iy, ix, c));
          }
        o.at(y, x, c) = m;
      }
  return o;
}

// An upsampled map may be a row or column longer than its partner (an input
// that is not a multiple of the network's size multiple): the sum has the
// smaller size.
Tensor Add(const Tensor& a, const Tensor& b) {
  // Channel counts must match exactly; height and width may differ by one.
  if (a.c != b.c || std::abs(a.h - b.h) > 1 || std::abs(a.w - b.w) > 1)
    throw std::runtime_error("add: shapes differ");
  Tensor o;
  o.h = std::min(a.h, b.h);
  o.w = std::min(a.w, b.w);
  o.c = a.c;
  o.v.resize(size_t(o.h) * o.w * o.c);
  // Both maps are aligned at the top left, so the surplus last row or column is dropped: 14 rows
  // plus 13 rows give 13.
  for (int y = 0; y < o.h; ++y)
    for (int x = 0; x < o.w; ++x)
      for (int c = 0; c < o.c; ++c) o.at(y, x, c) = a.at(y, x, c) + b.at(y, x, c);
  return o;
}

Tensor Relu(const Tensor& a) {
  Tensor o = a;
  // A NaN stays NaN, because std::max returns its first argument when the comparison is false.
  for (float& x : o.v) x = std::max(x, 0.0f);
  return o;
}

Tensor PadChannels(const Tensor& a, int extra) {
  Tensor o;
  o.h = a.h;
  o.w = a.w;
  o.c = a.c + extra;
  o.v.assign(size_t(o.h) * o.w * o.c, 0.0f);
  // The new channels follow the old ones and stay zero. The copy goes through at() because each
  // tensor's own channel count sets its stride.
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x)
      for (int c = 0; c < a.c; ++c) o.at(y, x, c) = a.at(y, x, c);
  return o;
}

Tensor Resize2x(const Tensor& a, bool alignCorners, bool halfPixel) {
  Tensor o;
  o.h = 2 * a.h;
  o.w = 2 * a.w;
  o.c = a.c;
  o.v.assign(size_t(o.h) * o.w * o.c, 0.0f);
  // Step in input samples per output sample. For 4 rows to 8 it is 3 / 7 with aligned corners, so
  // row 7 lands on row 3, and 0.5 otherwise.
  auto scale = [&](int i, int out) {
    return alignCorners && out > 1 ? float(i - 1) / float(out - 1) : float(i) / float(out);
  };
  for (int y = 0; y < o.h; ++y)
    for (int x = 0; x < o.w; ++x) {
      float fy = halfPixel ? (y + 0.5f) * scale(a.h, o.h) - 0.5f : y * scale(a.h, o.h);
      float fx = halfPixel ? (x + 0.5f) * scale(a.w, o.w) - 0.5f : x * scale(a.w, o.w);
      // Both neighbours are clamped to the map. With half pixels, output row 0 of 8 gives fy =
      // -0.25: y0 and y1 are both 0, and the weights 1.25 and -0.25 still sum to 1, which repeats
      // the edge row.
      int y0 = std::max(int(std::floor(fy)), 0), y1 = std::min(int(std::ceil(fy)), a.h - 1);
      int x0 = std::max(int(std::floor(fx)), 0), x1 = std::min(int(std::ceil(fx)), a.w - 1);
      float dy = fy - float(y0), dx = fx - float(x0);
      for (int c = 0; c < a.c; ++c)
        o.at(y, x, c) = a.at(y0, x0, c) * (1 - dy) * (1 - dx) + a.at(y1, x0, c) * dy * (1 - dx) +
                        a.at(y0, x1, c) * (1 - dy) * dx + a.at(y1, x1, c) * dy * dx;
    }
  return o;
}

void RunModel(const TfModel& m, const Tensor& input, std::vector<float>* scores,
              std::vector<float>* boxes) {
  std::map<int, Tensor> t;
  std::map<int, std::vector<Tensor>> flat;   // reshaped tensors: list of parts
  t[m.inputs[0]] = input;
  // Constant operands such as weights come from the model's own tensors, not from the map of
  // computed ones.
  auto c = [&](int i) -> const std::vector<float>& { return m.tensors[size_t(i)].data; };
  for (const TfOp& op : m.ops) {
    const int out = op.outputs[0];
    switch (op.type) {
      case OpType::kConv2D: {
        const auto& s = m.tensors[size_t(op.inputs[1])].shape;
        t[out] = Conv(t[op.inputs[0]], c(op.inputs[1]), c(op.inputs[2]), s[0], s[1], op.strideH,
                      op.paddingSame);
        break;
      }
      case OpType::kDepthwiseConv2D: {
        // The filter shape is read as 1, height, width, channels, hence s[1] for the kernel size;
        // one size and one stride serve both axes.
        const auto& s = m.tensors[size_t(op.inputs[1])].shape;
        t[out] = Depthwise(t[op.inputs[0]], c(op.inputs[1]), c(op.inputs[2]), s[1], op.strideH,
                           op.paddingSame);
        break;
      }
      case OpType::kMaxPool2D:
        t[out] = MaxPool(t[op.inputs[0]], op.filterH, op.strideH, op.paddingSame);
        break;
      case OpType::kAdd:
        t[out] = Add(t[op.inputs[0]], t[op.inputs[1]]);
        break;
      case OpType::kRelu:
        t[out] = Relu(t[op.inputs[0]]);
        break;
      case OpType::kPad:
        // The paddings are before and after pairs for four axes, so entry 3 * 2 + 1 = 7 is the
        // amount after the channels.
        t[out] = PadChannels(t[op.inputs[0]], m.tensors[size_t(op.inputs[1])].intData[7]);
        break;
      case OpType::kResizeBilinear:
        t[out] = Resize2x(t[op.inputs[0]], op.alignCorners, op.halfPixelCenters);
        break;
      case OpType::kReshape:
        // Reshaping keeps the element order, so the tensor is stored unchanged as a single part.
        flat[out] = {t[op.inputs[0]]};
        break;
      case OpType::kConcatenation:
        // Takes the first part of each input, so the inputs must be reshape results; their order
        // sets the anchor order of the output.
        for (int i : op.inputs) flat[out].push_back(flat[i][0]);
        break;
      default:
        throw std::runtime_error("reference: unsupported operator");
    }
    // A fused activation is applied after the operator. The count test leaves out reshaped and
    // concatenated results, which live in flat.
    if (op.activation == Activation::kRelu && t.count(out)) t[out] = Relu(t[out]);
  }
  for (int o : m.outputs) {
    // Outputs are told apart by their last dimension, 16 for boxes, and not by their position in
    // the model's output list.
    bool isBoxes = m.tensors[size_t(o)].shape.back() == 16;
    std::vector<float>* dst = isBoxes ? boxes : scores;
    dst->clear();
    for (const Tensor& part : flat[o]) dst->insert(dst->end(), part.v.begin(), part.v.end());
  }
}

}  // namespace ov::detector::reference
