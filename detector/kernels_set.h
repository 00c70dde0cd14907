// detector/kernels_set: one KernelSet from the families' algorithms over a
// vector type O (see kernels_common.h). Included by each set's own file,
// inside its target region.
#pragma once

#include "detector/kernels_common.h"
#include "detector/kernels_conv.h"
#include "detector/kernels_depthwise.h"
#include "detector/kernels_depthwise_conv.h"
#include "detector/kernels_pool.h"
#include "detector/kernels_resize_add.h"

namespace ov::detector {
namespace {

template <class O>
struct Kernels {
  static KernelSet Make(const char* name) {
    return KernelSet{name,
                     &ConvKernels<O>::Conv,
                     &DepthwiseKernels<O>::Depthwise,
                     &DepthwiseConvKernels<O>::DepthwiseConv,
                     &PoolKernels<O>::MaxPool,
                     &ResizeAddKernels<O>::Add,
                     &ResizeAddKernels<O>::ResizeRow};
  }
};

}  // namespace
}  // namespace ov::detector
