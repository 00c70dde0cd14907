/*
 * Brings a plug-in up, gives every layer its own framebuffer and instance, and takes it all down
 * again. Instantiate, Resize and Deinstantiate bind a layer before calling the plug-in for it, so
 * the call runs with that layer's framebuffer and viewport. A non-null instance in layers_ marks
 * what still has to be released: Deinstantiate does so and reports failures, and the destructor
 * quietly finishes whatever is left.
 */
#include "tools/visagrid/session.h"

#include "tools/visagrid/host_log.h"

namespace visagrid {

ffgl::Viewport LayerViewport(int width, int height) {
  return ffgl::Viewport{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

// When a step throws, ~Session does not run. The members built so far are destroyed in reverse
// order of declaration, so the module is unloaded last.
Session::Session(const std::string& pluginPath, bool checkState, const std::string& oddHost) {
  std::string error;
  library_ = PluginLibrary::Open(pluginPath, &error);
  if (!library_) throw HostError(error);
  InstallHostLog(*library_);
  context_ = hostgl::Context::Create(&error);
  if (!context_) throw HostError("no OpenGL 4.1 core context: " + error);
  host_ = std::make_unique<FfglHost>(library_->PlugMain());
  if (!oddHost.empty()) {
    odd_ = std::make_unique<glstate::OddHost>();
    // odd_ is declared before host_ and so outlives it, which keeps this raw pointer valid for as
    // long as the host exists.
    host_->SetOddHost(odd_.get(), oddHost);
  }
  host_->SetStateCheck(checkState);
  ReadIdentity(*host_, &description_);
  host_->CallForSuccess(ffgl::INITIALISE_V2, UIntArg(0), nullptr);
  // Set only after the plug-in accepted INITIALISE_V2, so the destructor sends DEINITIALISE only
  // to match it.
  initialised_ = true;
}

Session::~Session() {
  if (!host_) return;
  // Best effort on the way out: the error that brought us here (if any)
  // is the one worth reporting.
  host_->SetStateCheck(false);
  for (auto& layer : layers_)
    if (layer.instance) host_->Call(ffgl::DEINSTANTIATE_GL, UIntArg(0), layer.instance);
  layers_.clear();
  if (initialised_) host_->Call(ffgl::DEINITIALISE, UIntArg(0), nullptr);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Session::Instantiate(int count, int width, int height) {
  layers_.resize(static_cast<size_t>(count));
  // All framebuffers are made before the first instance, so a size the driver refuses fails with
  // no instance to release.
  for (size_t i = 0; i < layers_.size(); ++i) {
    if (!MakeTarget(&layers_[i], width, height))
      throw HostError("cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " host framebuffer");
  }
  for (size_t i = 0; i < layers_.size(); ++i) {
    BindLayer(i);
    ffgl::Viewport viewport = LayerViewport(width, height);
    std::string context = "instance " + std::to_string(i);
    ffgl::FFMixed result = host_->Call(ffgl::INSTANTIATE_GL, PointerArg(&viewport), nullptr, context);
    if (result.PointerValue == nullptr || result.UIntValue == ffgl::kFail)
      throw HostError("INSTANTIATE_GL (" + context + ") failed");
    // Stored at once: if a later layer fails, the destructor finds this instance and releases it.
    layers_[i].instance = result.PointerValue;
    // Hosts introduce themselves; a plug-in may ignore it, so the answer
    // is not held against it.
    ffgl::HostInfo hostInfo{"visagrid", "1.0"};
    host_->Call(ffgl::SET_HOSTINFO, PointerArg(&hostInfo), layers_[i].instance, context);
  }
}

bool Session::MakeTarget(HostLayer* layer, int width, int height) {
  layer->depthStencil.Reset();
  if (!layer->target.Create(width, height, ovgl::TargetFormat::RGBA8)) return false;
  if (odd_) layer->depthStencil = glstate::OddHost::AttachDepthStencil(layer->target.Fbo(), width, height);
  return true;
}

void Session::BindLayer(size_t layer) {
  const ovgl::RenderTarget& target = layers_.at(layer).target;
  glBindFramebuffer(GL_FRAMEBUFFER, target.Fbo());
  glViewport(0, 0, target.Width(), target.Height());
}

void Session::Resize(int width, int height) {
  for (size_t i = 0; i < layers_.size(); ++i) {
    // An old target may still be bound from the last BindLayer, and MakeTarget is about to replace
    // it.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!MakeTarget(&layers_[i], width, height))
      throw HostError("cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " host framebuffer");
    BindLayer(i);
    ffgl::Viewport viewport = LayerViewport(width, height);
    host_->CallForSuccess(ffgl::RESIZE, PointerArg(&viewport), layers_[i].instance, "instance " + std::to_string(i));
  }
}

void Session::Deinstantiate() {
  for (size_t i = 0; i < layers_.size(); ++i) {
    if (!layers_[i].instance) continue;
    BindLayer(i);
    void* instance = layers_[i].instance;
    // Cleared before the call, which may throw; otherwise the destructor would release the same
    // instance a second time.
    layers_[i].instance = nullptr;
    host_->CallForSuccess(ffgl::DEINSTANTIATE_GL, UIntArg(0), instance, "instance " + std::to_string(i));
  }
}

}  // namespace visagrid
