// The shipped module through plugMain, as a host sees it: the Face
// parameter table (60 in host order), their kinds, ranges, defaults,
// elements, display names and groups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ffgl/abi.h"
#include "plugin/core/looks.h"
#include "plugin_module.h"

namespace {

using testsupport::PluginModule;

// One expected parameter. Which fields count depends on the kind: a non-null defaultText sends the
// row down the string path, where the numeric fields are never read, and firstElement is compared
// for options alone. A negative max means the upper bound is not fixed here, so only its agreement
// with the element count is checked.
struct Row {
  const char* name;
  uint32_t type;
  float min, max, def;        // ranges; for options min = 0, max = last index
  const char* firstElement;   // options only
  const char* defaultText;    // text and file
};

// Short aliases keep each table row on one line. O is also compared in the test to decide whether
// a row has elements to check.
constexpr uint32_t R = ffgl::TYPE_STANDARD, O = ffgl::TYPE_OPTION, B = ffgl::TYPE_BOOLEAN, T = ffgl::TYPE_TEXT,
                   F = ffgl::TYPE_FILE;

// A row's position is the parameter index that the host uses, so the order matters as much as the
// values. Inserting or moving a row shifts the literal indices used in the test below: 0 for
// Style, 19 for Font and 39 to 44 for the Logo group. Style takes its last index, default and
// first name from looks.h, so a new look needs no edit here.
const Row kTable[] = {
    {"Style", O, 0, visagrid::kLookCount - 1, visagrid::kDefaultLook, visagrid::kLooks[0].name, nullptr},
    {"Palette", O, 0, 3, 0, "Surveillance Red", nullptr},
    {"Tint", R, 0, 1, 0.3f, nullptr, nullptr},
    {"Face_Pop", R, 0, 1, 1, nullptr, nullptr},
    {"Line_Width", R, 0.5f, 8, 2, nullptr, nullptr},
    {"Labels", B, 0, 1, 1, nullptr, nullptr},
    {"Label_Size", R, 0.5f, 3, 1, nullptr, nullptr},
    {"Box_Pad", R, 0, 1, 0.25f, nullptr, nullptr},
    {"Min_Confidence", R, 0.3f, 0.99f, 0.45f, nullptr, nullptr},
    {"Max_Box_Size", R, 0.05f, 1, 0.6f, nullptr, nullptr},
    {"Smooth", R, 0, 1, 0.6f, nullptr, nullptr},
    {"Scan", R, 0, 1, 0.6f, nullptr, nullptr},
    {"Scanlines", R, 0, 1, 0.4f, nullptr, nullptr},
    {"Grain", R, 0, 1, 0.5f, nullptr, nullptr},
    {"Clones", R, 0, 40, 34, nullptr, nullptr},
    {"Clone_Rate", R, 0, 10, 1.5f, nullptr, nullptr},
    {"Band_Length", R, 0, 1.5f, 0.3f, nullptr, nullptr},
    {"Detection", O, 0, 4, 1, "Normal (320)", nullptr},
    {"Strict_Faces", B, 0, 1, 1, nullptr, nullptr},
    {"Font", O, 0, -1, 0, "Built-in Pixel", nullptr},  // max: the catalogue's size
    {"Names", T, 0, 0, 0, nullptr, ""},
    {"Label_Mode", O, 0, 4, 0, "ID + Score", nullptr},
    {"Text_Zoom", R, 0, 1, 0.3f, nullptr, nullptr},
    {"Text_Sway", R, 0, 1, 0.3f, nullptr, nullptr},
    {"Text_Noise", R, 0, 1, 0.2f, nullptr, nullptr},
    {"Jaw", R, 0, 1, 1, nullptr, nullptr},
    {"Zoom", R, 0, 2, 0.7f, nullptr, nullptr},
    {"Offset", R, 0, 3, 1, nullptr, nullptr},
    {"Slices", R, 0, 1, 0, nullptr, nullptr},
    {"Veil_Width", R, 0.6f, 4.5f, 3.2f, nullptr, nullptr},
    {"Veil_Height", R, 0.2f, 1.5f, 0.75f, nullptr, nullptr},
    {"Bloom_Size", R, 0.3f, 3, 1, nullptr, nullptr},
    {"Density", R, 0, 1, 1, nullptr, nullptr},
    {"Card_Size", R, 0.4f, 3, 1, nullptr, nullptr},
    {"Card_Aspect", R, 0.4f, 1.6f, 0.72f, nullptr, nullptr},
    {"Card_Tilt", R, 0, 1, 0.2f, nullptr, nullptr},
    {"Card_Zoom", R, 0.5f, 3, 1, nullptr, nullptr},
    {"Background", R, 0, 1, 0, nullptr, nullptr},
    {"Card_Spacing", R, 0, 1, 1, nullptr, nullptr},
    {"Logo", F, 0, 0, 0, nullptr, ""},
    {"Logo_Place", O, 0, 6, 1, "Off", nullptr},
    {"Logo_Size", R, 0.1f, 4, 1, nullptr, nullptr},
    {"Logo_X", R, -0.5f, 0.5f, 0, nullptr, nullptr},
    {"Logo_Y", R, -0.5f, 0.5f, 0, nullptr, nullptr},
    {"Logo_Opacity", R, 0, 1, 1, nullptr, nullptr},
    {"Motion_Mode", O, 0, 1, 0, "No Motion", nullptr},
    {"Motion", R, 0, 1, 1, nullptr, nullptr},
    {"Motion_Sens", R, 0, 1, 0.6f, nullptr, nullptr},
    {"Motion_Decay", R, 0, 0.99f, 0.92f, nullptr, nullptr},
    {"Studio_3D", R, 0, 1, 0, nullptr, nullptr},
    {"Debris", R, 0, 1, 0.35f, nullptr, nullptr},
    {"Collide", R, 0, 1, 1, nullptr, nullptr},
    {"Ground", R, 0, 1, 1, nullptr, nullptr},
    {"Material", O, 0, 11, 0, "None", nullptr},
    {"Edge_Smooth", R, 0, 1, 0.8f, nullptr, nullptr},
    {"Inertia", R, 0, 2, 1, nullptr, nullptr},
    {"Scope", O, 0, 1, 0, "Full Frame", nullptr},
    {"Mask_Source", O, 0, 1, 0, "Alpha (OstrelAlpha)", nullptr},
    {"Luma_Key", R, 0, 1, 0.12f, nullptr, nullptr},
    {"Render_Scale", O, 0, 3, 0, "Auto", nullptr},
};

// Fetches a string that the module writes into the caller's buffer. A failed call yields
// "<failed>" rather than an empty string, because an empty group name is a valid answer for most
// parameters and would hide the failure.
std::string Text(const PluginModule& module, uint32_t code, uint32_t index) {
  char buffer[64];
  std::memset(buffer, 0, sizeof buffer);
  // The module is told 63 of the 64 bytes, so the last zero stays in place and the result is
  // terminated even if all 63 are filled.
  ffgl::GetStringRecord record{index, buffer, sizeof buffer - 1};
  if (module.CallPtr(code, &record) != ffgl::kSuccess) return "<failed>";
  return buffer;
}

TEST(FaceModule, HostSeesTheSixtyParametersInOrder) {
  PluginModule module(OV_MODULE_PATH);
  ASSERT_TRUE(module.Loaded()) << module.Error();
  ASSERT_EQ(module.CallUInt(ffgl::INITIALISE_V2), ffgl::kSuccess);
  // Asserted rather than expected: the loop below queries exactly this many indices and reads
  // kTable at each one, so this number, the loop bound and the number of rows have to change
  // together.
  ASSERT_EQ(module.CallUInt(ffgl::GET_NUM_PARAMETERS), 60u);
  for (uint32_t i = 0; i < 60; ++i) {
    const Row& row = kTable[i];
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(static_cast<const char*>(module.Call(ffgl::GET_PARAMETER_NAME, PluginModule::Int(i)).PointerValue),
                 row.name);
    EXPECT_EQ(module.CallUInt(ffgl::GET_PARAMETER_TYPE, i), row.type);
    std::string display = row.name;
    // Display names are the parameter names with spaces for underscores: "Max_Box_Size" must show
    // as "Max Box Size".
    for (char& c : display) c = c == '_' ? ' ' : c;
    EXPECT_EQ(Text(module, ffgl::GET_PARAM_DISPLAY_NAME, i), display);
    // Indices 39 (Logo) to 44 (Logo_Opacity) form the only group; every other parameter must
    // report an empty one.
    EXPECT_EQ(Text(module, ffgl::GET_PARAM_GROUP, i), i >= 39 && i <= 44 ? "Logo" : "");
    // String defaults come back as a pointer, numeric ones as float bits in an integer, so the two
    // need different calls. Text and file rows stop here, before the range checks.
    if (row.defaultText) {
      EXPECT_STREQ(static_cast<const char*>(module.Call(ffgl::GET_PARAMETER_DEFAULT, PluginModule::Int(i)).PointerValue),
                   row.defaultText);
      continue;
    }
    EXPECT_FLOAT_EQ(ffgl::BitsFloat(module.CallUInt(ffgl::GET_PARAMETER_DEFAULT, i)), row.def);
    // No row has -9 as a bound, so a range field the module leaves unwritten shows up as a
    // mismatch.
    ffgl::GetRangeRecord range{i, -9.f, -9.f};
    ASSERT_EQ(module.CallPtr(ffgl::GET_RANGE, &range), ffgl::kSuccess);
    EXPECT_FLOAT_EQ(range.min, row.min);
    // Skipped for Font alone, whose max is -1.
    if (row.max >= 0) {
      EXPECT_FLOAT_EQ(range.max, row.max);
    }
    if (row.type == O) {
      const uint32_t count = module.CallUInt(ffgl::GET_NUM_PARAMETER_ELEMENTS, i);
      // Ties the range to the list: Logo_Place has a max of 6, so it must report 7 elements. This
      // also covers Font, whatever the size of its catalogue.
      EXPECT_EQ(static_cast<float>(count - 1), range.max);
      ffgl::GetParameterElementRecord first{i, 0};
      EXPECT_STREQ(static_cast<const char*>(
                       module.Call(ffgl::GET_PARAMETER_ELEMENT_NAME, PluginModule::Ptr(&first)).PointerValue),
                   row.firstElement);
    }
  }
  // The elements of Style and Font, where hosts show the look and font names.
  for (const visagrid::LookEntry& look : visagrid::kLooks) {
    // The element index is the entry's look value, not its position in kLooks, so the number a
    // host sends for Style has to map to that same look.
    ffgl::GetParameterElementRecord element{0, static_cast<uint32_t>(look.look)};
    EXPECT_STREQ(
        static_cast<const char*>(module.Call(ffgl::GET_PARAMETER_ELEMENT_NAME, PluginModule::Ptr(&element)).PointerValue),
        look.name);
  }
  // Parameter 19 is Font; element 0 is the built-in font already checked through the table, so 1
  // is the first one after it.
  ffgl::GetParameterElementRecord anton{19, 1};
  EXPECT_STREQ(static_cast<const char*>(module.Call(ffgl::GET_PARAMETER_ELEMENT_NAME, PluginModule::Ptr(&anton)).PointerValue),
               "Anton (Ostrel)");
  // Parameter 39 is Logo, and 5 is the zero-based position of "gif" in its extension list, so
  // reordering that list breaks this check.
  ffgl::FileExtensionRecord gif{39, 5};
  EXPECT_STREQ(static_cast<const char*>(module.Call(ffgl::GET_FILE_PARAMETER_EXTENSION, PluginModule::Ptr(&gif)).PointerValue),
               "gif");
  EXPECT_EQ(module.CallUInt(ffgl::DEINITIALISE), ffgl::kSuccess);
}

}  // namespace
