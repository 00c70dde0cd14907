// The module's identity, registered at load by a static initialiser, and
// the factory that makes its effect.
#include <memory>

#include "ffgl/plugin_registry.h"
#include "plugin/face.h"

namespace {

std::unique_ptr<ffglqs::Plugin> MakeEffect() { return std::make_unique<visagrid::Face>(); }

ffglqs::PluginIdentity Identity() {
  ffglqs::PluginIdentity identity;
  identity.id = "QKTB";
  identity.name = "Ostrel Visagrid";
  identity.apiMajor = 2;
  identity.apiMinor = 1;
  identity.versionMajor = 1;
  identity.versionMinor = 0;
  identity.type = ffgl::TYPE_EFFECT;
  return identity;
}

const bool registered = ffglqs::RegisterPlugin(Identity(), MakeEffect);

}  // namespace
