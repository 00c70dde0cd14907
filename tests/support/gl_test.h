// A test suite base that owns one real GL 4.1 core context for its tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tools/glcontext/gl_context.h"

namespace testsupport {

class GlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    Context() = hostgl::Context::Create(&error);
    ASSERT_NE(Context(), nullptr) << error;
  }
  static void TearDownTestSuite() { Context().reset(); }
  void SetUp() override {
    if (!Context()) GTEST_SKIP() << "no GL 4.1 core context";
  }

 private:
  static std::unique_ptr<hostgl::Context>& Context() {
    static std::unique_ptr<hostgl::Context> context;
    return context;
  }
};

}  // namespace testsupport
