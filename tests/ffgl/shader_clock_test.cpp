// The shader clock after any host time: consecutive frames step alike in the
// float a shader gets, a bad host time holds the clock, and the wrap lands
// every value inside one period.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ffgl/shader_clock.h"

namespace {

using ffglqs::kShaderClockPeriod;
using ffglqs::ShaderClock;

// The step between two shader times, across a wrap too.
double ShaderStep(float before, float after) {
  double step = static_cast<double>(after) - static_cast<double>(before);
  if (step < -0.5 * kShaderClockPeriod) step += kShaderClockPeriod;
  return step;
}

TEST(ShaderClock, FramesAt60FpsStepAlikeAfterAnyHostTime) {
  const double kDay = 86400.0;
  struct Start {
    const char* what;
    double seconds;
  };
  const Start starts[] = {{"1 s", 1.0},
                          {"one day", kDay},
                          {"one week", 7 * kDay},
                          {"30 days", 30 * kDay},
                          {"10 years", 3652.5 * kDay}};
  for (const Start& start : starts) {
    SCOPED_TRACE(start.what);
    // The instance started with the host at 0 and has run ever since.
    ShaderClock clock;
    clock.AdvanceTo(0.0);
    clock.AdvanceTo(start.seconds);
    float previous = static_cast<float>(clock.Seconds());
    double smallest = 1e9, largest = 0.0;
    for (int frame = 1; frame <= 120; ++frame) {
      clock.AdvanceTo(start.seconds + frame / 60.0);  // as a host counts
      EXPECT_NEAR(clock.Step(), 1.0 / 60.0, 1e-6);
      const float now = static_cast<float>(clock.Seconds());
      const double step = ShaderStep(previous, now);
      smallest = std::min(smallest, step);
      largest = std::max(largest, step);
      previous = now;
    }
    // A float near the period still resolves half a millisecond: every
    // step within 5 % of 1/60 s.
    EXPECT_GT(smallest, 0.95 / 60.0);
    EXPECT_LT(largest, 1.05 / 60.0);
  }
}

TEST(ShaderClock, NonFiniteOrBackwardsHostTimeKeepsTheLastGoodClock) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  ShaderClock clock;
  clock.AdvanceTo(nan);  // nothing good yet: the clock stands at 0
  EXPECT_EQ(clock.Seconds(), 0.0);
  clock.AdvanceTo(100.0);  // the first time only sets the origin
  EXPECT_EQ(clock.Seconds(), 0.0);
  clock.AdvanceTo(101.5);
  EXPECT_DOUBLE_EQ(clock.Seconds(), 1.5);
  struct Bad {
    const char* what;
    double time;
  };
  const Bad bad[] = {{"NaN", nan}, {"+inf", inf}, {"-inf", -inf}, {"backwards", 50.0}, {"standing", 50.0}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    clock.AdvanceTo(b.time);
    EXPECT_DOUBLE_EQ(clock.Seconds(), 1.5);
    EXPECT_EQ(clock.Step(), 0.0);
  }
  // Forward again from where the host now stands.
  clock.AdvanceTo(50.25);
  EXPECT_DOUBLE_EQ(clock.Seconds(), 1.75);
  EXPECT_DOUBLE_EQ(clock.Step(), 0.25);
  // A limited step, and a rebased clock that keeps its value.
  clock.AdvanceTo(60.25, 0.25);
  EXPECT_DOUBLE_EQ(clock.Seconds(), 2.0);
  clock.Rebase();
  clock.AdvanceTo(-7.0);
  clock.AdvanceTo(-6.0);
  EXPECT_DOUBLE_EQ(clock.Seconds(), 3.0);
  clock.Reset();
  EXPECT_EQ(clock.Seconds(), 0.0);
}

TEST(ShaderClock, WrapLandsInsideOnePeriod) {
  struct Case {
    double seconds, wrapped;
  };
  const Case cases[] = {{0.0, 0.0},
                        {1.25, 1.25},
                        {kShaderClockPeriod, 0.0},
                        {kShaderClockPeriod + 2.0, 2.0},
                        {-1.0, kShaderClockPeriod - 1.0},
                        {std::numeric_limits<double>::quiet_NaN(), 0.0},
                        {std::numeric_limits<double>::infinity(), 0.0},
                        {-std::numeric_limits<double>::denorm_min(), 0.0}};
  for (const Case& c : cases) {
    const double wrapped = ffglqs::WrapShaderSeconds(c.seconds);
    EXPECT_NEAR(wrapped, c.wrapped, 1e-9) << c.seconds;
    EXPECT_GE(wrapped, 0.0) << c.seconds;
    EXPECT_LT(wrapped, kShaderClockPeriod) << c.seconds;
  }
  // The sines of the looks turn whole times in one period.
  for (double radiansPerSecond : {1.9, 1.3, 0.9, 0.8, 20.0, 30.0, 0.001}) {
    const double turns = radiansPerSecond * kShaderClockPeriod / (2.0 * 3.14159265358979323846);
    EXPECT_NEAR(turns, std::round(turns), 1e-6) << radiansPerSecond;
  }
}

}  // namespace
