// The handles Add…Param returns: each reads its own parameter's default,
// then what a host set, also after the table has grown past its first
// allocation; a handle that refers to no parameter reads nothing.
#include <gtest/gtest.h>

#include <string>

#include "ffgl/quickstart.h"

namespace {

class Table : public ffglqs::Effect {
 public:
  Table() {
    amount = AddRangeParam("Amount", 0.f, 2.f, 0.5f);
    mode = AddOptionParam("Mode", {"Alpha", "Beta", "Gamma"}, 1);
    use = AddBoolParam("Use", true);
    label = AddTextParam("Label", "hello");
    picture = AddFileParam("Picture", {"png"});
    for (int i = 0; i < 100; ++i) AddRangeParam("Filler_" + std::to_string(i), 0.f, 1.f, 0.25f);
  }

  // As a host sets it, by index.
  void Set(const ffglqs::ParamHandle& handle, float value) { ParamAt(handle.Index())->SetFloat(value); }
  void Set(const ffglqs::ParamHandle& handle, const char* text) { ParamAt(handle.Index())->SetText(text); }

  ffglqs::RangeParam amount;
  ffglqs::OptionParam mode;
  ffglqs::BoolParam use;
  ffglqs::TextParam label, picture;
};

TEST(ParamHandles, ReadTheirOwnParameterFromDefaultToHostValue) {
  Table table;
  EXPECT_EQ(table.ParamAt(table.mode.Index())->Name(), "Mode");
  EXPECT_EQ(table.amount.Value(), 0.5f);
  EXPECT_EQ(table.mode.Value(), 1.f);
  EXPECT_TRUE(table.use.On());
  EXPECT_EQ(table.label.Value(), "hello");
  EXPECT_EQ(table.picture.Value(), "");

  table.Set(table.amount, 5.f);  // clamped to the range
  table.Set(table.mode, 2.f);
  table.Set(table.use, 0.f);
  table.Set(table.label, "bye");
  table.Set(table.picture, "logo.png");
  EXPECT_EQ(table.amount.Value(), 2.f);
  EXPECT_EQ(table.mode.Value(), 2.f);
  EXPECT_FALSE(table.use.On());
  EXPECT_EQ(table.label.Value(), "bye");
  EXPECT_EQ(table.picture.Value(), "logo.png");
}

TEST(ParamHandles, AHandleOfNoParameterReadsNothing) {
  EXPECT_EQ(ffglqs::RangeParam().Value(), 0.f);
  EXPECT_EQ(ffglqs::OptionParam().Value(), 0.f);
  EXPECT_FALSE(ffglqs::BoolParam().On());
  EXPECT_EQ(ffglqs::TextParam().Value(), "");
}

}  // namespace
