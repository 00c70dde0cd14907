// The `time` the shaders see. Kept in double precision and wrapped at a
// period every animation of ours repeats at, so the float a shader gets
// stays fine-grained (half a millisecond at most) after any host time: a
// show that runs for days or a host clock counting from years back still
// moves every frame.
#pragma once

namespace ffglqs {

// 2000 pi s, about 105 minutes: the sines of our looks turn at tenths of a
// radian per second (1.9, 1.3, 0.9, 0.8, 20, 30 rad/s) and rotations at
// multiples of 1/1000 rad/s, so each is back at its own phase when the clock
// wraps; stepped re-rolls (floor(14 t) and the like) take one step early.
constexpr double kShaderClockPeriod = 6283.185307179586;

class ShaderClock {
 public:
  // Advances by the host time step: a non-finite time, a first time or one
  // that ran backwards leaves the clock where it is (the next steps go on
  // from there); `maxStep` limits the step (0: unlimited).
  void AdvanceTo(double hostSeconds, double maxStep = 0.0);
  // Restarts at zero, the next time given being the first.
  void Reset();
  // Keeps the clock but takes the next time given as a first one: for a
  // change of time source, whose zero is elsewhere.
  void Rebase() { started_ = false; }
  // Seconds, in [0, kShaderClockPeriod).
  double Seconds() const { return seconds_; }
  // The last step, in seconds (0 on the first frame or a refused time).
  double Step() const { return step_; }

 private:
  double seconds_ = 0.0, step_ = 0.0, lastHost_ = 0.0;
  bool started_ = false;
};

// The wrapped clock for seconds counted elsewhere (demo host time, a
// particle clock): x modulo the period, in [0, period), 0 for a non-number.
double WrapShaderSeconds(double seconds);

}  // namespace ffglqs
