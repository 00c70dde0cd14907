// The host's side for effect tests: an input picture in a possibly larger
// texture, and a host framebuffer (8-bit or float) that the effect draws
// into, driven like a host drives a layer. Needs EnsureContext first.
#pragma once
#include <functional>
#include <string>

#include "ffgl/abi.h"
#include "ffgl/quickstart.h"
#include "gl/objects.h"
#include "picture.h"

namespace testsupport {

class EffectHost {
 public:
  // pixel(x, y) gives the input picture's premultiplied colour.
  EffectHost(int width, int height, const std::function<Rgba(int, int)>& pixel, int allocatedWidth = 0,
             int allocatedHeight = 0, ovgl::TargetFormat output = ovgl::TargetFormat::RGBA8);

  // Re-uploads the picture.
  void SetPicture(const std::function<Rgba(int, int)>& pixel);
  // A host framebuffer of another size (the picture keeps its size).
  void SetOutputSize(int width, int height);

  ffgl::Viewport Viewport() const;
  void Bind() const;
  ffglqs::FFResult Init(ffglqs::Plugin& effect) const;
  ffglqs::FFResult Frame(ffglqs::Plugin& effect, double seconds) const;
  Picture Read() const;  // the host framebuffer
  Rgba At(int x, int y) const;
  // Differences from the default state a host expects back.
  std::string State() const;

  int Width() const { return outWidth_; }
  int Height() const { return outHeight_; }

 private:
  int width_, height_, allocW_, allocH_;
  int outWidth_, outHeight_;
  ovgl::TargetFormat outputFormat_;
  ovgl::Texture input_;
  ovgl::RenderTarget output_;
  mutable ffgl::TextureInfo info_{};
  mutable ffgl::TextureInfo* infoList_[1] = {&info_};
};

}  // namespace testsupport
