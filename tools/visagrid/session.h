// One plug-in session as a host runs it: the module loaded, the host log
// installed, our GL context current, and INITIALISE_V2 / DEINITIALISE paired.
// Instances made through it are released before DEINITIALISE.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "gl/objects.h"
#include "tools/glcontext/gl_context.h"
#include "tools/visagrid/ffgl_host.h"
#include "tools/visagrid/plugin_description.h"
#include "tools/visagrid/plugin_library.h"

namespace visagrid {

// A host framebuffer and the instance drawing into it.
struct HostLayer {
  ovgl::RenderTarget target;
  ovgl::Renderbuffer depthStencil;  // with an odd host only
  void* instance = nullptr;
};

class Session {
 public:
  // Loads the module, makes the context, reads the identity (before
  // INITIALISE_V2, as hosts may) and initialises. Throws HostError.
  // `oddHost` (a case name, "each" or "all") makes every call under that odd
  // GL state (see FfglHost::SetOddHost) and gives the layers a depth and
  // stencil buffer for it to test against.
  Session(const std::string& pluginPath, bool checkState, const std::string& oddHost = "");
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  FfglHost& Host() { return *host_; }
  PluginDescription& Description() { return description_; }
  const PluginLibrary& Library() const { return *library_; }

  // Makes `count` layers of the size, each with an instance (INSTANTIATE_GL).
  void Instantiate(int count, int width, int height);
  std::vector<HostLayer>& Layers() { return layers_; }
  // Binds the layer's framebuffer and viewport.
  void BindLayer(size_t layer);
  // New framebuffers of the size, then RESIZE to every instance.
  void Resize(int width, int height);
  // DEINSTANTIATE_GL for every instance; throws on a failed call.
  void Deinstantiate();

 private:
  std::unique_ptr<PluginLibrary> library_;
  std::unique_ptr<hostgl::Context> context_;
  std::unique_ptr<glstate::OddHost> odd_;
  std::unique_ptr<FfglHost> host_;
  PluginDescription description_;
  std::vector<HostLayer> layers_;
  bool initialised_ = false;

  bool MakeTarget(HostLayer* layer, int width, int height);
};

// Viewport record of a layer of this size.
ffgl::Viewport LayerViewport(int width, int height);

}  // namespace visagrid
