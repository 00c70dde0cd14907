// libFuzzer target: the .tflite reader on arbitrary bytes. Whatever it
// accepts must be a model whose indices all point at its own tensors.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "detector/tflite_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ov::detector::TfModel model;
  std::string error;
  if (!ov::detector::ParseModel(data, size, &model, &error)) return 0;
  const int tensors = static_cast<int>(model.tensors.size());
  auto check = [&](int index, bool optional) {
    if (optional && index == -1) return;
    if (index < 0 || index >= tensors) std::abort();
  };
  for (const auto& op : model.ops) {
    for (int i : op.inputs) check(i, true);
    for (int o : op.outputs) check(o, false);
  }
  for (int i : model.inputs) check(i, false);
  for (int o : model.outputs) check(o, false);
  return 0;
}
