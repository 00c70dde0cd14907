// The plugMain dispatch: every FFGL 2.x function code, answered from the
// registered plug-in, its metadata prototype and its live instances.
#pragma once
#include "ffgl/abi.h"

namespace ffglqs {
ffgl::FFMixed Dispatch(uint32_t functionCode, ffgl::FFMixed inputValue, void* instanceID);
}
