/*
 * Turns uneven host times into a bounded shader phase: AdvanceTo adds the forward difference to
 * seconds_ and folds the sum back into one period.
 */
#include "ffgl/shader_clock.h"

#include <cmath>

namespace ffglqs {

double WrapShaderSeconds(double seconds) {
  if (!std::isfinite(seconds)) return 0.0;
  double wrapped = std::fmod(seconds, kShaderClockPeriod);
  if (wrapped < 0.0) wrapped += kShaderClockPeriod;
  // A tiny negative remainder plus the period can round to the period itself, which the half-open
  // range excludes.
  return wrapped < kShaderClockPeriod ? wrapped : 0.0;
}

void ShaderClock::AdvanceTo(double hostSeconds, double maxStep) {
  step_ = 0.0;
  if (!std::isfinite(hostSeconds)) return;
  if (started_ && hostSeconds > lastHost_) {
    step_ = hostSeconds - lastHost_;
    if (maxStep > 0.0 && step_ > maxStep) step_ = maxStep;
    seconds_ = WrapShaderSeconds(seconds_ + step_);
  }
  started_ = true;
  lastHost_ = hostSeconds;
}

void ShaderClock::Reset() {
  seconds_ = step_ = lastHost_ = 0.0;
  started_ = false;
}

}  // namespace ffglqs
