// Many layers at 1920 x 1080 with Detection "Full (1920)", run as a host runs
// them (detection on the workers, not synchronous): the detector's scratch
// memory, about 89 MB a workspace at this size, is lent by the process's
// detection limit, so the module's heap holds two workspaces whatever the
// number of layers. Judged on the counting build's own heap
// (tools/visagrid/module_heap.h), which counts the bytes the module asked for
// and nothing of the driver's or the host's: the same figures every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/abi.h"
#include "gl/objects.h"
#include "plugin_module.h"
#include "tools/glcontext/gl_context.h"
#include "tools/visagrid/module_heap.h"
#include "tools/visagrid/picture_io.h"

namespace {

using testsupport::PluginModule;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kMb = 1024.0 * 1024.0;

uint32_t FindParameter(const PluginModule& module, const std::string& name) {
  const uint32_t count = module.CallUInt(ffgl::GET_NUM_PARAMETERS);
  for (uint32_t i = 0; i < count; ++i)
    if (name == static_cast<const char*>(module.Call(ffgl::GET_PARAMETER_NAME, PluginModule::Int(i)).PointerValue))
      return i;
  return count;
}

// The last element's value of an option parameter.
float LastElement(const PluginModule& module, uint32_t index) {
  const uint32_t elements = module.CallUInt(ffgl::GET_NUM_PARAMETER_ELEMENTS, index);
  ffgl::GetParameterElementRecord record{index, elements - 1};
  return ffgl::BitsFloat(module.CallPtr(ffgl::GET_PARAMETER_ELEMENT_VALUE, &record));
}

std::vector<uint8_t> ReadTarget(const ovgl::RenderTarget& target) {
  std::vector<uint8_t> pixels(static_cast<size_t>(target.Width()) * target.Height() * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.Fbo());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, target.Width(), target.Height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

class ManyLayersMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context_ = hostgl::Context::Create(&error);
    ASSERT_NE(context_, nullptr) << error;
    module_ = std::make_unique<PluginModule>(OV_COUNTED_MODULE_PATH);
    ASSERT_TRUE(module_->Loaded()) << module_->Error();
    figures_ = reinterpret_cast<visagrid::ModuleHeapFiguresFn>(module_->Export(visagrid::kModuleHeapFiguresName));
    ASSERT_NE(figures_, nullptr);
    ASSERT_EQ(module_->CallUInt(ffgl::INITIALISE_V2), ffgl::kSuccess);
    detection_ = FindParameter(*module_, "Detection");
    ASSERT_LT(detection_, module_->CallUInt(ffgl::GET_NUM_PARAMETERS));

    visagrid::Picture astronaut;
    ASSERT_TRUE(visagrid::LoadPicture(std::string(OV_TEST_DATA) + "/astronaut.png", &astronaut, &error)) << error;
    visagrid::Premultiply(&astronaut);
    const visagrid::Picture frame = visagrid::Scaled(astronaut, kWidth, kHeight);
    input_ = ovgl::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, input_.Get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    for (int y = 0; y < kHeight; ++y)  // GL rows run bottom up
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, kHeight - 1 - y, kWidth, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                      &frame.rgba[static_cast<size_t>(y) * kWidth * 4]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  void TearDown() override {
    for (auto& layer : layers_) {
      glBindFramebuffer(GL_FRAMEBUFFER, layer.target.Fbo());
      EXPECT_EQ(module_->CallUInt(ffgl::DEINSTANTIATE_GL, 0, layer.instance), ffgl::kSuccess);
    }
    layers_.clear();
    if (module_) module_->CallUInt(ffgl::DEINITIALISE);
    input_.Reset();
    module_.reset();
    context_.reset();
  }

  uint64_t LiveBytes() const {
    visagrid::ModuleHeapFigures figures;
    figures_(&figures);
    return figures.liveBytes;
  }

  struct Layer {
    ovgl::RenderTarget target;
    void* instance = nullptr;
    std::vector<uint8_t> first;  // the layer's first frame
    bool changed = false;        // a later frame differs from it
  };

  void AddLayer() {
    layers_.emplace_back();
    Layer& layer = layers_.back();
    ASSERT_TRUE(layer.target.Create(kWidth, kHeight, ovgl::TargetFormat::RGBA8));
    glBindFramebuffer(GL_FRAMEBUFFER, layer.target.Fbo());
    glViewport(0, 0, kWidth, kHeight);
    const ffgl::Viewport viewport{0, 0, kWidth, kHeight};
    layer.instance = module_->Call(ffgl::INSTANTIATE_GL, PluginModule::Ptr(&viewport)).PointerValue;
    ASSERT_NE(layer.instance, nullptr);
    ASSERT_NE(layer.instance, reinterpret_cast<void*>(static_cast<uintptr_t>(ffgl::kFail)));
    ffgl::SetParameterRecord full{detection_, PluginModule::Int(ffgl::FloatBits(LastElement(*module_, detection_)))};
    ASSERT_EQ(module_->CallPtr(ffgl::SET_PARAMETER, &full, layer.instance), ffgl::kSuccess);
  }

  // One frame of every layer, the heap's peak sampled after each.
  void FrameEveryLayer(uint64_t* peak) {
    time_ += 1.0 / 30.0;
    for (Layer& layer : layers_) {
      glBindFramebuffer(GL_FRAMEBUFFER, layer.target.Fbo());
      glViewport(0, 0, kWidth, kHeight);
      ASSERT_EQ(module_->CallPtr(ffgl::SET_TIME, &time_, layer.instance), ffgl::kSuccess);
      ffgl::TextureInfo info{kWidth, kHeight, kWidth, kHeight, input_.Get()};
      ffgl::TextureInfo* inputs[1] = {&info};
      ffgl::ProcessOpenGLRecord record{1, inputs, layer.target.Fbo()};
      ASSERT_EQ(module_->CallPtr(ffgl::PROCESS_OPENGL, &record, layer.instance), ffgl::kSuccess);
      *peak = std::max(*peak, LiveBytes());
      std::vector<uint8_t> picture = ReadTarget(layer.target);
      if (layer.first.empty()) layer.first = std::move(picture);
      else if (picture != layer.first) layer.changed = true;
    }
  }

  std::unique_ptr<hostgl::Context> context_;
  std::unique_ptr<PluginModule> module_;
  visagrid::ModuleHeapFiguresFn figures_ = nullptr;
  uint32_t detection_ = 0;
  ovgl::Texture input_;
  std::vector<Layer> layers_;
  double time_ = 0.0;
};

// One layer first, until its worker has found the face (its picture
// changes) and so holds a workspace; then five more beside it, until every
// one has found it. The first layer brings a workspace and its own buffers;
// each further one must cost less than half of that, which a workspace of
// its own would exceed (a layer's buffers are about a quarter of a
// workspace at this size).
TEST_F(ManyLayersMemory, FurtherLayersAtFullDetectionShareTheFirstOnesWorkspaces) {
  constexpr int kLayers = 6;
  // Long enough for a loaded machine, where the workers' lowered priority
  // can keep them waiting.
  constexpr auto kLongest = std::chrono::minutes(3);
  const uint64_t base = LiveBytes();
  uint64_t firstPeak = base, allPeak = base;
  auto runUntilEveryLayerChanged = [&](uint64_t* peak) {
    const auto deadline = std::chrono::steady_clock::now() + kLongest;
    int after = 0;
    // A few frames more once the last has changed: its labels are laid out.
    while (std::chrono::steady_clock::now() < deadline && after < 3) {
      FrameEveryLayer(peak);
      if (HasFatalFailure()) return false;
      if (std::all_of(layers_.begin(), layers_.end(), [](const Layer& l) { return l.changed; })) ++after;
    }
    return after == 3;
  };
  AddLayer();
  ASSERT_TRUE(runUntilEveryLayerChanged(&firstPeak)) << "the first layer never found the face";
  allPeak = firstPeak;
  for (int i = 1; i < kLayers; ++i) AddLayer();
  ASSERT_TRUE(runUntilEveryLayerChanged(&allPeak)) << "a layer never found the face";
  const double first = static_cast<double>(firstPeak - base) / kMb;
  const double further = static_cast<double>(allPeak - firstPeak) / kMb / (kLayers - 1);
  std::printf("module heap: first layer %.1f MB, each further layer %.1f MB (%d layers, %.1f MB)\n", first, further,
              kLayers, static_cast<double>(allPeak - base) / kMb);
  EXPECT_LT(further, first / 2) << "each layer keeps a detector workspace of its own";
}

}  // namespace
