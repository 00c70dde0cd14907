// detector/tflite_reader: a small, bounds-checked reader of the TensorFlow
// Lite flatbuffer format, just enough for the BlazeFace graphs.
//
// ParseModel is a pure function of its bytes: every offset, length and index
// is checked before use, and anything outside what we understand (unknown
// operators, tensor types, shapes that do not fit) returns false with a
// message. It allocates only the result. No threads, no globals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ov::detector {

// The operators the BlazeFace graphs use (TFLite BuiltinOperator codes).
enum class OpType : int {
  kAdd = 0,
  kConcatenation = 2,
  kConv2D = 3,
  kDepthwiseConv2D = 4,
  kDequantize = 6,
  kMaxPool2D = 17,
  kRelu = 19,
  kReshape = 22,
  kResizeBilinear = 23,
  kPad = 34,
};

enum class Activation : int { kNone = 0, kRelu = 1 };

struct TfTensor {
  std::string name;
  std::vector<int> shape;     // as stored (NHWC for activations, OHWI for weights)
  std::vector<float> data;    // constant contents as float (empty: a variable)
  std::vector<int> intData;   // constant contents of INT32 tensors (pad amounts, shapes)
  int type = 0;               // TFLite TensorType: 0 float32, 1 float16, 2 int32
};

struct TfOp {
  OpType type = OpType::kAdd;
  std::vector<int> inputs;    // tensor indices, -1 for an absent optional input
  std::vector<int> outputs;
  // Options (those that apply to the operator).
  bool paddingSame = true;
  int strideW = 1, strideH = 1;
  int filterW = 1, filterH = 1;   // pooling
  int dilationW = 1, dilationH = 1;
  int depthMultiplier = 1;
  Activation activation = Activation::kNone;
  int axis = 0;                   // concatenation
  bool alignCorners = false, halfPixelCenters = false;   // bilinear resize
};

struct TfModel {
  std::vector<TfTensor> tensors;
  std::vector<TfOp> ops;          // in execution order
  std::vector<int> inputs, outputs;
};

// Parses a .tflite file held in memory. On failure returns false and sets
// *error (when not null); *model is then unspecified.
bool ParseModel(const unsigned char* bytes, size_t size, TfModel* model,
                std::string* error = nullptr);

}  // namespace ov::detector
