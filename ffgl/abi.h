// The FFGL 2.x binary protocol: function codes, result values, records and
// type codes, written from the protocol facts. Shared by the plug-in side
// (ffgl/) and our host (tools/visagrid), which must agree byte for byte.
#pragma once
#include <cstdint>

namespace ffgl {

// One argument or result of the plug-in entry point, either a 32-bit value or a pointer. Writing
// UIntValue sets only four of the eight bytes, so a receiver must read the member that the
// function code calls for.
union FFMixed {
  uint32_t UIntValue;
  void* PointerValue;
};
// The union crosses the binary boundary by value, so both sides need the same size. A build with
// 4-byte pointers stops here.
static_assert(sizeof(FFMixed) == 8, "FFMixed is 8 bytes on x86-64");

using PlugMainFn = FFMixed (*)(uint32_t functionCode, FFMixed inputValue, void* instanceID);
using LogFn = void (*)(char* text);
using SetLogCallbackFn = void (*)(LogFn log);

// Success is 0, the same number as kFalse, so a status has to be compared with these constants and
// not tested as a boolean.
constexpr uint32_t kSuccess = 0;
constexpr uint32_t kFail = 0xFFFFFFFFu;
constexpr uint32_t kTrue = 1;
constexpr uint32_t kFalse = 0;

// The numbers are the protocol itself and must not be renumbered or closed up: 23 is followed by
// 31.
enum Code : uint32_t {
  GET_INFO = 0,
  INITIALISE = 1,  // FFGL 1.x: refused
  DEINITIALISE = 2,
  PROCESS_FRAME = 3,  // FFGL 1.x: refused
  GET_NUM_PARAMETERS = 4,
  GET_PARAMETER_NAME = 5,
  GET_PARAMETER_DEFAULT = 6,
  GET_PARAMETER_DISPLAY = 7,
  SET_PARAMETER = 8,
  GET_PARAMETER = 9,
  GET_PLUGIN_CAPS = 10,
  INSTANTIATE = 11,    // FFGL 1.x: refused
  DEINSTANTIATE = 12,  // FFGL 1.x: refused
  GET_EXTENDED_INFO = 13,
  PROCESS_FRAME_COPY = 14,  // FFGL 1.x: refused
  GET_PARAMETER_TYPE = 15,
  GET_INPUT_STATUS = 16,
  PROCESS_OPENGL = 17,
  INSTANTIATE_GL = 18,
  DEINSTANTIATE_GL = 19,
  SET_TIME = 20,
  CONNECT = 21,
  DISCONNECT = 22,
  RESIZE = 23,
  GET_NUM_PARAMETER_ELEMENTS = 31,
  GET_PARAMETER_USAGE = 32,
  GET_PLUGIN_SHORT_NAME = 33,
  INITIALISE_V2 = 34,
  GET_PARAMETER_ELEMENT_NAME = 35,
  GET_PARAMETER_ELEMENT_VALUE = 36,
  SET_PARAMETER_ELEMENT_VALUE = 37,
  SET_BEATINFO = 38,
  SET_HOSTINFO = 39,
  SET_SAMPLERATE = 40,
  GET_RANGE = 41,
  GET_THUMBNAIL = 42,
  GET_NUM_FILE_PARAMETER_EXTENSIONS = 43,
  GET_FILE_PARAMETER_EXTENSION = 44,
  GET_PARAMETER_VISIBILITY = 45,
  GET_PARAMETER_EVENTS = 46,
  GET_NUM_ELEMENT_SEPARATORS = 47,
  GET_SEPARATOR_ELEMENT_INDEX = 48,
  ENABLE_PLUGIN_CAP = 49,
  GET_PARAM_GROUP = 50,
  GET_PARAM_DISPLAY_NAME = 51,
};

// The values have gaps, so they cannot serve as array indices without a mapping. They also overlap
// with PluginType: TYPE_EVENT and TYPE_SOURCE are both 1, and only the place of use tells them
// apart.
enum ParamType : uint32_t {
  TYPE_BOOLEAN = 0,
  TYPE_EVENT = 1,
  TYPE_RED = 2,
  TYPE_GREEN = 3,
  TYPE_BLUE = 4,
  TYPE_XPOS = 5,
  TYPE_YPOS = 6,
  TYPE_STANDARD = 10,
  TYPE_OPTION = 11,
  TYPE_BUFFER = 12,
  TYPE_INTEGER = 13,
  TYPE_FILE = 14,
  TYPE_TEXT = 100,
  TYPE_HUE = 200,
  TYPE_SATURATION = 201,
  TYPE_BRIGHTNESS = 202,
  TYPE_ALPHA = 203,
};

enum Capability : uint32_t {
  CAP_SET_TIME = 5,
  CAP_MIN_INPUT_FRAMES = 10,
  CAP_MAX_INPUT_FRAMES = 11,
  CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16,
};

enum PluginType : uint32_t { TYPE_EFFECT = 0, TYPE_SOURCE = 1, TYPE_MIXER = 2 };

// Passed as raw memory: 4 + 4 + 4 + 16 + 4 = 32 bytes without padding. The two character arrays
// must be read by their length, since a 16-character name leaves no room for a terminator.
struct PluginInfo {
  uint32_t APIMajorVersion;
  uint32_t APIMinorVersion;
  char PluginUniqueID[4];  // not NUL-terminated
  char PluginName[16];     // not NUL-terminated, padded
  uint32_t PluginType;
};

// On x86-64 four bytes of padding follow FreeFrameExtendedDataSize, putting the last pointer at
// offset 32 and the size at 40.
struct PluginExtendedInfo {
  uint32_t PluginMajorVersion;
  uint32_t PluginMinorVersion;
  const char* Description;
  const char* About;
  uint32_t FreeFrameExtendedDataSize;
  void* FreeFrameExtendedDataBlock;
};

struct Viewport {
  uint32_t x, y, width, height;
};

// Width and Height give the used image, the Hardware pair the allocated texture. When they differ,
// texture coordinates must be scaled: 1920 used of 2048 ends at 0.9375, not 1.
struct TextureInfo {
  uint32_t Width, Height;
  uint32_t HardwareWidth, HardwareHeight;
  uint32_t Handle;  // GL texture name
};

// inputTextures is an array of numInputTextures pointers, not of records, so each entry needs its
// own dereference.
struct ProcessOpenGLRecord {
  uint32_t numInputTextures;
  TextureInfo** inputTextures;
  uint32_t HostFBO;
};

// The union's alignment puts the value at offset 8, after four bytes of padding. Packing the
// record would break the layout.
struct SetParameterRecord {
  uint32_t ParameterNumber;
  FFMixed NewParameterValue;
};

struct GetParameterElementRecord {
  uint32_t ParameterNumber;
  uint32_t ElementNumber;
};

struct SetParameterElementRecord {
  uint32_t ParameterNumber;
  uint32_t ElementNumber;
  FFMixed NewParameterValue;
};

struct BeatInfo {
  float bpm;
  float barPhase;
};

struct HostInfo {
  const char* name;
  const char* version;
};

struct GetRangeRecord {
  uint32_t parameterNumber;
  float min;
  float max;
};

// The caller supplies the memory at address, and maxToWrite bounds what may be written there.
struct GetStringRecord {  // GET_PARAM_GROUP and GET_PARAM_DISPLAY_NAME
  uint32_t parameterNumber;
  char* address;
  uint32_t maxToWrite;
};

struct ThumbnailRecord {
  uint32_t width;
  uint32_t height;
  void* rgbaPixels;
};

struct FileExtensionRecord {
  uint32_t ParameterNumber;
  uint32_t ExtensionNumber;
};

// The 64-bit flags start at offset 8, so entries in the events array of ParamEventsRecord are 16
// bytes apart, not 12.
struct ParamEvent {
  uint32_t parameterNumber;
  uint64_t eventFlags;
};

struct ParamEventsRecord {
  uint32_t numEvents;
  ParamEvent* events;
};

// Carries a float's bit pattern in the integer member, not its converted value: 1.0f becomes
// 0x3F800000, where a cast would give 1.
inline uint32_t FloatBits(float f) {
  FFMixed m;
  m.PointerValue = nullptr;
  static_assert(sizeof(float) == sizeof(uint32_t), "float is 32 bits");
  __builtin_memcpy(&m.UIntValue, &f, sizeof f);
  return m.UIntValue;
}
// Inverse of FloatBits. memcpy avoids the undefined behaviour of reading the integer through a
// float pointer.
inline float BitsFloat(uint32_t bits) {
  float f;
  __builtin_memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace ffgl
