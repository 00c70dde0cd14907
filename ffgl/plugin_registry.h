// The module's identity and the factory of its effect, registered once at
// module load by a static initialiser of the plug-in.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ffgl/quickstart.h"

namespace ffglqs {

struct PluginIdentity {
  std::string id;    // 4 characters
  std::string name;  // at most 16 characters
  uint32_t apiMajor = 2, apiMinor = 1;
  uint32_t versionMajor = 1, versionMinor = 0;
  uint32_t type = ffgl::TYPE_EFFECT;
  std::string description, about;
};

using PluginFactory = std::unique_ptr<Plugin> (*)();

// Returns true so that it can initialise a static.
bool RegisterPlugin(const PluginIdentity& identity, PluginFactory factory);
const PluginIdentity* RegisteredIdentity();
PluginFactory RegisteredFactory();

}  // namespace ffglqs
