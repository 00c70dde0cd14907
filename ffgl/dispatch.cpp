// plugMain's switch. Nothing thrown inside a plug-in may cross into the
// host, so every call is wrapped and a throw answers FF_FAIL. Instance
// pointers from the host are checked against the live set before use.
#include "ffgl/dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "ffgl/plugin_registry.h"
#include "gl/gl.h"
#include "gl/objects.h"
#include "gl/plugin_state.h"

namespace ffglqs {
namespace {

using ffgl::FFMixed;

// The pointer member is cleared first because the union is wider than 32 bits on a 64-bit build: a
// host that reads the whole slot then sees zeros above the value. With the two writes swapped, the
// clear would wipe the value.
FFMixed UInt(uint32_t v) {
  FFMixed m;
  m.PointerValue = nullptr;
  m.UIntValue = v;
  return m;
}
// The slot has no const form, hence the cast. Strings and records passed through here stay owned
// by this side, so they must outlive the call that returns them.
FFMixed Pointer(const void* p) {
  FFMixed m;
  m.PointerValue = const_cast<void*>(p);
  return m;
}
const FFMixed kFailResult = UInt(ffgl::kFail);
const FFMixed kSuccessResult = UInt(ffgl::kSuccess);

// The prototype answers metadata; it is built on the first query that
// needs it, which a host may send before INITIALISE_V2.
std::mutex prototypeLock;
// Pointers to names, defaults and extensions handed out by the metadata queries lead into this
// object, so they hold only until DEINITIALISE resets it.
std::unique_ptr<Plugin> prototype;

// Null when no factory is registered or the factory yields nothing; the next query then tries
// again. InitGL is not called on this object, so metadata can be answered without a GL context.
Plugin* Prototype() {
  std::lock_guard<std::mutex> guard(prototypeLock);
  if (!prototype) {
    PluginFactory factory = RegisteredFactory();
    if (!factory) return nullptr;
    prototype = factory();
  }
  return prototype.get();
}

std::mutex instancesLock;
// Owns its entries although they are raw pointers: one enters after InitGL has succeeded and
// leaves just before it is destroyed.
std::set<Plugin*> instances;

// The id is only compared as an address, never dereferenced, so a stale or arbitrary value is
// simply not found. Null is never inserted and so gives null. The lock covers the lookup alone,
// not the caller's use of the result.
Plugin* LiveInstance(void* id) {
  std::lock_guard<std::mutex> guard(instancesLock);
  auto it = instances.find(static_cast<Plugin*>(id));
  return it == instances.end() ? nullptr : *it;
}

// One null covers both a missing prototype and an index ParamAt does not know, so callers need a
// single test.
const Param* MetaParam(uint32_t index) {
  Plugin* p = Prototype();
  return p ? p->ParamAt(index) : nullptr;
}

// Instance calls may also be answered for metadata from the prototype when
// the host passes no instance.
Plugin* InstanceOrPrototype(void* id) {
  // A non-null id that is not live gives null rather than the prototype, so a dead handle fails
  // instead of being answered with defaults.
  if (Plugin* live = LiveInstance(id)) return live;
  return id ? nullptr : Prototype();
}

// Static, because the host reads the record after the call has returned. It is zeroed and refilled
// each time, so a 5-character name is followed by 11 zero bytes, while a 20-character one is cut
// to its first 16 with no terminator among them.
ffgl::PluginInfo& InfoRecord() {
  static ffgl::PluginInfo info;
  const PluginIdentity* identity = RegisteredIdentity();
  std::memset(&info, 0, sizeof info);
  if (identity) {
    info.APIMajorVersion = identity->apiMajor;
    info.APIMinorVersion = identity->apiMinor;
    std::memcpy(info.PluginUniqueID, identity->id.data(), std::min<size_t>(4, identity->id.size()));
    std::memcpy(info.PluginName, identity->name.data(), std::min<size_t>(16, identity->name.size()));
    info.PluginType = identity->type;
  }
  return info;
}

// The two texts are not copied: they point into the registered identity, which must outlive the
// host's use of them. With no identity they stay null.
ffgl::PluginExtendedInfo& ExtendedInfoRecord() {
  static ffgl::PluginExtendedInfo info;
  const PluginIdentity* identity = RegisteredIdentity();
  std::memset(&info, 0, sizeof info);
  if (identity) {
    info.PluginMajorVersion = identity->versionMajor;
    info.PluginMinorVersion = identity->versionMinor;
    info.Description = identity->description.c_str();
    info.About = identity->about.c_str();
  }
  return info;
}

FFMixed InstantiateGL(const ffgl::Viewport* viewport) {
  PluginFactory factory = RegisteredFactory();
  // The GL entry points are needed even to save the host's state.
  if (!viewport || !factory || !ovgl::Load()) return kFailResult;
  // Held by the unique_ptr until the last line, so a failed InitGL or a throw on the way destroys
  // the instance.
  std::unique_ptr<Plugin> plugin = factory();
  if (!plugin) return kFailResult;
  // A new instance starts from every default, pushed as a host would.
  for (uint32_t i = 0; i < plugin->ParamCount(); ++i) plugin->ParamAt(i)->ResetToDefault();
  {
    // This scope closes before the instance enters the live set, so no handle is given out while
    // the plug-in's GL state is still in force.
    ovgl::ScopedPluginState pluginState;
    if (plugin->InitGL(*viewport) != ffgl::kSuccess) return kFailResult;
  }
  std::lock_guard<std::mutex> guard(instancesLock);
  // Inserted before release(): if the insertion throws, the unique_ptr still owns the instance and
  // frees it.
  instances.insert(plugin.get());
  return Pointer(plugin.release());
}

FFMixed DeinstantiateGL(void* id) {
  Plugin* plugin = nullptr;
  {
    // Finding and erasing under one lock means a second call with the same handle fails here, and
    // later lookups miss the instance while it is torn down. The lock is dropped before the GL
    // work.
    std::lock_guard<std::mutex> guard(instancesLock);
    auto it = instances.find(static_cast<Plugin*>(id));
    if (it == instances.end()) return kFailResult;
    plugin = *it;
    instances.erase(it);
  }
  std::unique_ptr<Plugin> owned(plugin);
  ovgl::ScopedPluginState pluginState;
  // Released in another, unshared context, the instance's names could be
  // the host's objects there: they are left to the driver, which frees them
  // with the instance's own context.
  std::optional<ovgl::ScopedNamesLeftInContext> foreign;
  if (owned->GLInitialised() && !owned->InItsContext()) foreign.emplace(owned->GLContext());
  owned->DeInitGL();
  // Destroyed explicitly, while both guards above are still active. Locals die in reverse order,
  // so left to the closing brace the destructor would run after the guards had ended.
  owned.reset();
  return kSuccessResult;
}

FFMixed SetParameter(Plugin* plugin, const ffgl::SetParameterRecord* record) {
  if (!plugin || !record) return kFailResult;
  Param* param = plugin->ParamAt(record->ParameterNumber);
  if (!param) return kFailResult;
  // Text travels as a pointer, numbers as the bits of a float in the integer member: 1.0 arrives
  // as 1065353216 (0x3F800000), so a plain integer conversion would give a wildly wrong value.
  const bool ok = param->IsTextual()
                      ? param->SetText(static_cast<const char*>(record->NewParameterValue.PointerValue))
                      : param->SetFloat(ffgl::BitsFloat(record->NewParameterValue.UIntValue));
  return ok ? kSuccessResult : kFailResult;
}

FFMixed GetParameter(Plugin* plugin, uint32_t index) {
  const Param* param = plugin ? plugin->ParamAt(index) : nullptr;
  if (!param) return kFailResult;
  // The host gets the parameter's own characters, not a copy, so Text() has to refer to storage
  // that outlasts this call.
  if (param->IsTextual()) return Pointer(param->Text().c_str());
  return UInt(ffgl::FloatBits(param->Float()));
}

// Display text of the current value.
FFMixed GetParameterDisplay(Plugin* plugin, uint32_t index) {
  const Param* param = plugin ? plugin->ParamAt(index) : nullptr;
  if (!param) return kFailResult;
  // The pointer comes from KeepDisplayText, not straight from the DisplayValue() result, because
  // it must stay readable after this call returns.
  return Pointer(plugin->KeepDisplayText(param->DisplayValue()));
}

FFMixed CopyString(const std::string& source, ffgl::GetStringRecord* record) {
  // A null address is accepted when maxToWrite is 0, since nothing is then written.
  if (!record || (!record->address && record->maxToWrite > 0)) return kFailResult;
  // Longer text is cut without an error and no terminator is added: 5 characters into room for 3
  // writes exactly 3 bytes.
  const size_t count = std::min<size_t>(source.size(), record->maxToWrite);
  if (count) std::memcpy(record->address, source.data(), count);
  return kSuccessResult;
}

FFMixed PluginCaps(uint32_t capability) {
  switch (capability) {
    case 4:  // processes OpenGL: the only way we render
    case ffgl::CAP_SET_TIME: return UInt(ffgl::kTrue);
    // Equal minimum and maximum mean exactly one input, which matches GET_INPUT_STATUS reporting
    // only index 0 as in use.
    case ffgl::CAP_MIN_INPUT_FRAMES:
    case ffgl::CAP_MAX_INPUT_FRAMES: return UInt(1);
    default: return UInt(ffgl::kFalse);
  }
}

// Works in two stages. The first switch takes codes that can be answered without a live instance
// or that look one up themselves; the rest break out to the instance check and the second switch.
// A new code that needs an instance belongs in the second.
FFMixed Dispatch2(uint32_t code, FFMixed input, void* id) {
  switch (code) {
    case ffgl::GET_INFO: return Pointer(&InfoRecord());
    case ffgl::INITIALISE_V2: return Prototype() ? kSuccessResult : kFailResult;
    // Only the prototype goes; live instances stay until each is deinstantiated. A later metadata
    // query builds a new prototype.
    case ffgl::DEINITIALISE: {
      std::lock_guard<std::mutex> guard(prototypeLock);
      prototype.reset();
      return kSuccessResult;
    }
    case ffgl::GET_EXTENDED_INFO: return Pointer(&ExtendedInfoRecord());
    case ffgl::GET_PLUGIN_CAPS: return PluginCaps(input.UIntValue);
    case ffgl::GET_PLUGIN_SHORT_NAME: {
      const PluginIdentity* identity = RegisteredIdentity();
      return identity ? Pointer(identity->name.c_str()) : kFailResult;
    }
    case ffgl::GET_NUM_PARAMETERS: {
      Plugin* p = Prototype();
      return p ? UInt(p->ParamCount()) : kFailResult;
    }
    case ffgl::GET_PARAMETER_NAME: {
      const Param* param = MetaParam(input.UIntValue);
      return param ? Pointer(param->Name().c_str()) : kFailResult;
    }
    case ffgl::GET_PARAMETER_TYPE: {
      const Param* param = MetaParam(input.UIntValue);
      return param ? UInt(param->FfglType()) : kFailResult;
    }
    case ffgl::GET_PARAMETER_DEFAULT: {
      const Param* param = MetaParam(input.UIntValue);
      if (!param) return kFailResult;
      return param->IsTextual() ? Pointer(param->DefaultText().c_str()) : UInt(ffgl::FloatBits(param->DefaultFloat()));
    }
    // The answer is the same for each parameter, but the lookup still makes an unknown index fail.
    case ffgl::GET_PARAMETER_USAGE: return MetaParam(input.UIntValue) ? UInt(0) : kFailResult;
    case ffgl::GET_PARAMETER_VISIBILITY: return MetaParam(input.UIntValue) ? UInt(1) : kFailResult;
    case ffgl::GET_NUM_PARAMETER_ELEMENTS: {
      const Param* param = MetaParam(input.UIntValue);
      if (!param) return kFailResult;
      return UInt(static_cast<uint32_t>(param->Elements().size()));
    }
    case ffgl::GET_PARAMETER_ELEMENT_NAME:
    case ffgl::GET_PARAMETER_ELEMENT_VALUE: {
      auto* record = static_cast<ffgl::GetParameterElementRecord*>(input.PointerValue);
      // A live instance is preferred because its element values may have been changed by
      // SET_PARAMETER_ELEMENT_VALUE; the prototype still has the initial ones.
      Plugin* plugin = InstanceOrPrototype(id);
      const Param* param = record && plugin ? plugin->ParamAt(record->ParameterNumber) : nullptr;
      if (!param || record->ElementNumber >= param->Elements().size()) return kFailResult;
      const ParamElement& element = param->Elements()[record->ElementNumber];
      return code == ffgl::GET_PARAMETER_ELEMENT_NAME ? Pointer(element.name.c_str())
                                                      : UInt(ffgl::FloatBits(element.value));
    }
    case ffgl::SET_PARAMETER_ELEMENT_VALUE: {
      auto* record = static_cast<ffgl::SetParameterElementRecord*>(input.PointerValue);
      // No fallback to the prototype here: a write to it would change the metadata reported for
      // the plug-in as a whole.
      Plugin* plugin = LiveInstance(id);
      Param* param = record && plugin ? plugin->ParamAt(record->ParameterNumber) : nullptr;
      if (!param || record->ElementNumber >= param->Elements().size()) return kFailResult;
      // A non-number would be read back by the host and compared with nothing.
      const float value = ffgl::BitsFloat(record->NewParameterValue.UIntValue);
      if (!std::isfinite(value)) return kFailResult;
      param->Elements()[record->ElementNumber].value = value;
      return kSuccessResult;
    }
    case ffgl::GET_NUM_ELEMENT_SEPARATORS: return MetaParam(input.UIntValue) ? UInt(0) : kFailResult;
    case ffgl::GET_SEPARATOR_ELEMENT_INDEX: return kFailResult;
    case ffgl::GET_RANGE: {
      auto* record = static_cast<ffgl::GetRangeRecord*>(input.PointerValue);
      const Param* param = record ? MetaParam(record->parameterNumber) : nullptr;
      if (!param || param->IsTextual()) return kFailResult;
      // Switch-like kinds report 0 to 1 whatever their Min() and Max() hold.
      record->min = param->Kind() == ParamKind::Bool || param->Kind() == ParamKind::Event ? 0.f : param->Min();
      record->max = param->Kind() == ParamKind::Bool || param->Kind() == ParamKind::Event ? 1.f : param->Max();
      return kSuccessResult;
    }
    case ffgl::GET_PARAM_GROUP:
    case ffgl::GET_PARAM_DISPLAY_NAME: {
      auto* record = static_cast<ffgl::GetStringRecord*>(input.PointerValue);
      Plugin* plugin = InstanceOrPrototype(id);
      const Param* param = record && plugin ? plugin->ParamAt(record->parameterNumber) : nullptr;
      if (!param) return kFailResult;
      return CopyString(code == ffgl::GET_PARAM_GROUP ? param->Group() : param->DisplayName(), record);
    }
    case ffgl::GET_NUM_FILE_PARAMETER_EXTENSIONS: {
      const Param* param = MetaParam(input.UIntValue);
      return param ? UInt(static_cast<uint32_t>(param->Extensions().size())) : kFailResult;
    }
    case ffgl::GET_FILE_PARAMETER_EXTENSION: {
      auto* record = static_cast<ffgl::FileExtensionRecord*>(input.PointerValue);
      const Param* param = record ? MetaParam(record->ParameterNumber) : nullptr;
      // Numbers count from zero: with three extensions 0 to 2 are valid, and with none even 0
      // fails.
      if (!param || record->ExtensionNumber >= param->Extensions().size()) return kFailResult;
      return Pointer(param->Extensions()[record->ExtensionNumber].c_str());
    }
    case ffgl::GET_PARAMETER_EVENTS: {
      auto* record = static_cast<ffgl::ParamEventsRecord*>(input.PointerValue);
      if (!record) return kFailResult;
      record->numEvents = 0;  // our parameters never change on their own
      return kSuccessResult;
    }
    case ffgl::GET_THUMBNAIL: return kFailResult;
    case ffgl::INSTANTIATE_GL: return InstantiateGL(static_cast<const ffgl::Viewport*>(input.PointerValue));
    // Handled before the common instance check because it must find and erase the entry in one
    // locked step.
    case ffgl::DEINSTANTIATE_GL: return DeinstantiateGL(id);
    default: break;
  }

  // Everything below needs a live instance.
  Plugin* plugin = LiveInstance(id);
  if (!plugin) return kFailResult;
  switch (code) {
    case ffgl::GET_PARAMETER_DISPLAY: return GetParameterDisplay(plugin, input.UIntValue);
    case ffgl::SET_PARAMETER:
      return SetParameter(plugin, static_cast<const ffgl::SetParameterRecord*>(input.PointerValue));
    case ffgl::GET_PARAMETER: return GetParameter(plugin, input.UIntValue);
    case ffgl::GET_INPUT_STATUS: return UInt(input.UIntValue == 0 ? 1 : 0);
    case ffgl::PROCESS_OPENGL: {
      // The result is computed before this guard ends, so all of the drawing happens inside it.
      ovgl::ScopedPluginState pluginState;
      return UInt(plugin->ProcessOpenGL(static_cast<const ffgl::ProcessOpenGLRecord*>(input.PointerValue)));
    }
    case ffgl::SET_TIME: {
      // Passed by address, since a double does not fit the 32-bit integer member.
      auto* seconds = static_cast<const double*>(input.PointerValue);
      if (!seconds) return kFailResult;
      plugin->SetHostTime(*seconds);
      return kSuccessResult;
    }
    case ffgl::CONNECT:
    case ffgl::DISCONNECT: return kSuccessResult;
    case ffgl::RESIZE: {
      auto* viewport = static_cast<const ffgl::Viewport*>(input.PointerValue);
      if (!viewport) return kFailResult;
      return UInt(plugin->Resize(*viewport));
    }
    case ffgl::SET_BEATINFO: {
      auto* beat = static_cast<const ffgl::BeatInfo*>(input.PointerValue);
      if (!beat) return kFailResult;
      plugin->SetBeatInfo(beat->bpm, beat->barPhase);
      return kSuccessResult;
    }
    case ffgl::SET_HOSTINFO: {
      auto* host = static_cast<const ffgl::HostInfo*>(input.PointerValue);
      if (!host) return kFailResult;
      plugin->SetHostInfo(host->name, host->version);
      return kSuccessResult;
    }
    case ffgl::SET_SAMPLERATE: return kSuccessResult;
    case ffgl::ENABLE_PLUGIN_CAP: return kFailResult;  // top-left orientation is not offered
    default: return kFailResult;  // FFGL 1.x codes and anything unknown
  }
}

}  // namespace

// By the time the catch answers, unwinding has already released held locks, ended the GL state
// guards and freed an instance not yet handed over.
FFMixed Dispatch(uint32_t functionCode, FFMixed inputValue, void* instanceID) {
  try {
    return Dispatch2(functionCode, inputValue, instanceID);
  } catch (...) {
    return kFailResult;
  }
}

}  // namespace ffglqs
