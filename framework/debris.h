// Debris: 96 pieces that break off the effect where the body moves, carry a
// snapshot of it, fly with the body's momentum, fall, tumble, bounce off the
// body, the floor and the frame sides, and fade. All state stays on the GPU:
// four 96 x 1 float state pairs and a 384 x 256 atlas of 32 x 32 snapshots,
// updated by four tiny simulation passes and one atlas pass per frame. A
// small pass lists per 16 x 16 tile of the output the pieces that can touch
// it, and the drawing pass composites the effect and those pieces into the
// host framebuffer. While no piece is alive and no place can emit one, a
// frame costs one resting pass that composites the effect alone, or none
// where the framework can draw the effect straight to the same picture.
#pragma once
#include "ffgl/program_cache.h"
#include "framework/gl_pass.h"
#include "framework/target_pool.h"

namespace fx {

constexpr int kDebrisPieces = 96;

// What one debris frame reads from the pipeline.
struct DebrisFrame {
  GLuint physicsField = 0;
  GLuint maskField = 0;
  GLuint motionField = 0;  // the mask field when there is no motion field
  bool useMotion = false;
  double timeStep = 1.0 / 60.0;  // this frame's
  int row = 0;                   // material row 0..9
  float amount = 0.35f;          // Debris
  float collide = 1.f;           // Collide
  float ground = 1.f;            // Ground
  float inertia = 1.f;           // Inertia
  // False when no place can emit this frame (known from the parameters).
  bool canEmit = true;
  // False to simulate and draw every frame, resting never (the reference
  // the resting frames are checked against).
  bool mayRest = true;
  GLint hostViewport[4] = {0, 0, 0, 0};
};

class Debris {
 public:
  // Programs (first time, unless they failed before), the main target of
  // the scaled output size from the pool, the state (once) and the tile
  // lists for the host viewport's size. Null when any of them is
  // unavailable; the caller then draws without debris.
  const ovgl::RenderTarget* Prepare(Size scaled, Size viewport);
  // Simulation and atlas passes, then the drawing pass into the framebuffer
  // bound on entry, with the host viewport. Needs a successful Prepare this
  // frame.
  void Run(const ovgl::FullscreenQuad& quad, const DebrisFrame& frame);
  // Frees programs, targets and the pool hold; the frame counter and the
  // particle clock go on.
  void Release();
  // True when Run with these settings will rest: it then reads none of the
  // fields.
  bool WillRest(bool canEmit, bool mayRest) const { return mayRest && !canEmit && NoneAlive(); }
  // A resting frame whose effect picture the caller drew straight, clamped
  // as the resting pass clamps it: no pass, no target; the frame counter
  // and the particle clock go on as in Run. Only where WillRest holds.
  void RestWithoutDrawing(double timeStep);
  // Whether the last Run simulated and drew the pieces (false: it rested).
  bool Simulated() const { return simulated_; }

  // A compile failure is not retried until Release.
  bool Failed() const { return failed_; }
  Size MainSize() const { return size_; }
  // Current state texture 0..3 and atlas (0 before the first Prepare).
  GLuint StateTexture(int k) const;
  GLuint AtlasTexture() const { return atlas_.Current().ColorTexture(); }
  long FrameCount() const { return frames_; }
  double ParticleTime() const { return particleTime_; }

 private:
  // Every piece has lost all its life since a place could last emit one.
  bool NoneAlive() const { return lifeLost_ >= kAllLifeLost; }
  void AdvanceClocks(double timeStep);
  bool CompilePrograms();
  bool CreateState();
  void Simulate(const ovgl::FullscreenQuad& quad, const DebrisFrame& frame, float aspect, float seed);
  void UpdateAtlas(const ovgl::FullscreenQuad& quad, float aspect);
  void ListTiles(const ovgl::FullscreenQuad& quad, const DebrisFrame& frame, float aspect);
  void Draw(const ovgl::FullscreenQuad& quad, const DebrisFrame& frame, float aspect);
  void DrawResting(const ovgl::FullscreenQuad& quad, const DebrisFrame& frame);

  // A piece is born with life 1 and loses at least dt / (1.4 mLife) a frame
  // (its life scale is below 1.4); the margin covers float rounding over
  // the at most ~1000 frames (dt >= 1/240 s, mLife <= 3 s) that takes.
  static constexpr double kAllLifeLost = 1.01;
  ffglqs::SharedProgram simulation_, atlasProgram_, binProgram_, drawing_, resting_;
  bool failed_ = false;
  TargetPair state_[4];
  TargetPair atlas_;
  ovgl::RenderTarget tiles_;
  PoolHandle main_;
  Size size_;
  long frames_ = 0;
  double particleTime_ = 0.0;
  // The least life any piece has lost since a place could last emit one;
  // the state starts cleared, with every piece dead.
  double lifeLost_ = kAllLifeLost;
  bool simulated_ = false;
};

// Tests replace a program's text: a simulation that does not compile shows
// the fallback, tile lists that name every piece check the lists drop
// nothing. nullptr gives the built-in text back.
enum class DebrisProgram { Simulation, Tiles };
void SetDebrisTextForTests(DebrisProgram program, const char* text);

}  // namespace fx
