// Storage of the registered identity and factory.
#include "ffgl/plugin_registry.h"

namespace ffglqs {
namespace {
struct Registration {
  PluginIdentity identity;
  PluginFactory factory = nullptr;
  bool set = false;
};
Registration& Registered() {
  static Registration registration;  // built on first use: safe from any static initialiser
  return registration;
}
}  // namespace

bool RegisterPlugin(const PluginIdentity& identity, PluginFactory factory) {
  Registered().identity = identity;
  Registered().factory = factory;
  Registered().set = true;
  return true;
}
const PluginIdentity* RegisteredIdentity() { return Registered().set ? &Registered().identity : nullptr; }
PluginFactory RegisteredFactory() { return Registered().factory; }

}  // namespace ffglqs
