// The module's two exports, compiled into the plug-in itself (an object
// library) so that the linker always keeps them.
#include "ffgl/abi.h"
#include "ffgl/dispatch.h"
#include "ffgl/host_log.h"

#if defined(_WIN32)
#define OV_EXPORT extern "C" __declspec(dllexport)
#else
#define OV_EXPORT extern "C" __attribute__((visibility("default")))
#endif

OV_EXPORT ffgl::FFMixed plugMain(uint32_t functionCode, ffgl::FFMixed inputValue, void* instanceID) {
  return ffglqs::Dispatch(functionCode, inputValue, instanceID);
}

OV_EXPORT void SetLogCallback(ffgl::LogFn log) { ffglqs::SetHostLogCallback(log); }
