/*
 * Runs the debris pieces on the GPU, frame by frame. Prepare makes or reuses the programs and
 * targets and hands out the main target; the caller fills it with the effect before Run reads it.
 * Run then either rests or follows a fixed chain: Simulate writes the next state, UpdateAtlas
 * takes snapshots by it, the pairs flip, ListTiles sorts the flipped state into screen tiles, and
 * Draw composites the result. lifeLost_ links the frames: it grows while nothing can emit and
 * decides when Run may rest.
 */
#include "framework/debris.h"

#include <cmath>
#include <string>

#include "ffgl/shader_clock.h"
#include "framework/debris_materials.h"
#include "framework/shader_texts.h"
#include "gl/state.h"

namespace fx {
namespace {

// At 32 x 32 pixels a snapshot the atlas holds 12 x 8 = 96 cells, one for each of the
// kDebrisPieces; a change to either number has to keep the two equal.
constexpr int kAtlasWidth = 384, kAtlasHeight = 256;
constexpr int kTilePixels = 16;

const char* simulationOverride = nullptr;
const char* tilesOverride = nullptr;

std::string SimulationText() { return simulationOverride ? simulationOverride : DebrisSimulationFragmentText(); }
std::string TilesText() { return tilesOverride ? tilesOverride : DebrisBinFragmentText(); }

// mCollide is left out on purpose: Simulate sends it itself, scaled by the frame's collide
// setting.
void SendMotionColumns(GLuint program, const DebrisMotion& m) {
  SetUniform(program, "mG", m.mG);
  SetUniform(program, "mTau", m.mTau);
  SetUniform(program, "mInherit", m.mInherit);
  SetUniform(program, "mPop", m.mPop);
  SetUniform(program, "mSpin", m.mSpin);
  SetUniform(program, "mLife", m.mLife);
  SetUniform(program, "mSizeMin", m.mSizeMin);
  SetUniform(program, "mSizeMax", m.mSizeMax);
  SetUniform(program, "mSpawn", m.mSpawn);
  SetUniform(program, "mDrip", m.mDrip);
  SetUniform(program, "mTurb", m.mTurb);
  SetUniform(program, "mSizeBy", m.mSizeBy);
  SetUniform(program, "mRest", m.mRest);
  SetUniform(program, "mFric", m.mFric);
}

void SendLookColumns(GLuint program, const DebrisLook& look) {
  SetUniform(program, "mFlutA", look.mFlutA);
  SetUniform(program, "mFlutW", look.mFlutW);
  SetUniform(program, "mStretch", look.mStretch);
  SetUniform(program, "mExpand", look.mExpand);
  SetUniform(program, "mTwinkle", look.mTwinkle);
  SetUniform(program, "mAdditive", look.mAdditive);
  SetUniform(program, "mQuant", look.mQuant);
  SetUniform(program, "mShape", look.mShape);
}

}  // namespace

// Only the pointer is kept, so the text must outlive the next compile. Programs that are already
// valid are not rebuilt, so a new text shows only after Release and another Prepare.
void SetDebrisTextForTests(DebrisProgram program, const char* text) {
  (program == DebrisProgram::Simulation ? simulationOverride : tilesOverride) = text;
}

bool Debris::CompilePrograms() {
  if (simulation_.Valid() && atlasProgram_.Valid() && binProgram_.Valid() && drawing_.Valid() && resting_.Valid())
    return true;
  // Without this latch a text that fails would be compiled again on every Prepare, that is, every
  // frame.
  if (failed_) return false;
  const std::string& vertex = PassVertexText();
  if (simulation_.Compile(vertex, SimulationText()) && atlasProgram_.Compile(vertex, DebrisAtlasFragmentText()) &&
      binProgram_.Compile(vertex, TilesText()) && drawing_.Compile(vertex, DebrisDrawFragmentText()) &&
      resting_.Compile(vertex, DebrisRestFragmentText()))
    return true;
  // The && chain stops at the first failure, so earlier programs may have compiled; dropping all
  // five leaves either a full set or none.
  simulation_.Reset();
  atlasProgram_.Reset();
  binProgram_.Reset();
  drawing_.Reset();
  resting_.Reset();
  failed_ = true;
  return false;
}

// All or nothing, like the programs: if one target is missing, the atlas and the four pairs are
// made anew and cleared together, so snapshots never belong to another state.
bool Debris::CreateState() {
  bool ready = atlas_.Valid();
  for (const TargetPair& pair : state_) ready = ready && pair.Valid();
  if (ready) return true;
  bool ok = atlas_.Create({kAtlasWidth, kAtlasHeight}, ovgl::TargetFormat::RGBA8);
  for (TargetPair& pair : state_) ok = ok && pair.Create({kDebrisPieces, 1}, ovgl::TargetFormat::RGBA32F);
  if (!ok) {
    atlas_.Reset();
    for (TargetPair& pair : state_) pair.Reset();
    return false;
  }
  atlas_.Clear();
  for (const TargetPair& pair : state_) pair.Clear();
  // The old count may stand below the limit, when Release came while pieces were flying. The
  // cleared state has none alive, so the count is set to match and the next frame may rest.
  lifeLost_ = kAllLifeLost;
  return true;
}

const ovgl::RenderTarget* Debris::Prepare(Size scaled, Size viewport) {
  if (scaled.width <= 0 || scaled.height <= 0 || viewport.width <= 0 || viewport.height <= 0 || !CompilePrograms())
    return nullptr;
  const ovgl::RenderTarget* target = main_.Acquire(scaled.width, scaled.height, ovgl::TargetFormat::RGBA8);
  if (!target || !CreateState()) return nullptr;
  // Rounded up so that a partly covered tile at the edge still gets a list: 1920 x 1080 gives 120
  // x 68 tiles, since 1080 / 16 is 67.5.
  const Size tiles{(viewport.width + kTilePixels - 1) / kTilePixels,
                   (viewport.height + kTilePixels - 1) / kTilePixels};
  // Follows the host viewport, not the scaled effect size, because Draw looks the tiles up while
  // covering that viewport. Old contents need no copying: ListTiles writes the lists anew before
  // each Draw.
  if (!tiles_.Valid() || tiles_.Width() != tiles.width || tiles_.Height() != tiles.height) {
    tiles_.Reset();
    if (!tiles_.Create(tiles.width, tiles.height, ovgl::TargetFormat::RGBA32F)) return nullptr;
  }
  // Set only once everything is ready, so Run takes its aspect from a size whose targets exist.
  size_ = scaled;
  return target;
}

void Debris::Release() {
  simulation_.Reset();
  atlasProgram_.Reset();
  binProgram_.Reset();
  drawing_.Reset();
  resting_.Reset();
  // Lets the next Prepare try the compile again.
  failed_ = false;
  tiles_.Reset();
  for (TargetPair& pair : state_) pair.Reset();
  atlas_.Reset();
  main_.Drop();
  size_ = Size{};
}

GLuint Debris::StateTexture(int k) const {
  return k >= 0 && k < 4 ? state_[k].Current().ColorTexture() : 0;
}

// Each frame must come through here once, by Run or by RestWithoutDrawing; calling both for one
// frame would count it twice and shift the seeds.
void Debris::AdvanceClocks(double timeStep) {
  ++frames_;
  particleTime_ = ffglqs::WrapShaderSeconds(particleTime_ + timeStep);
}

// lifeLost_ stays as it is: it has already reached the limit, and only a frame that can emit sets
// it back.
void Debris::RestWithoutDrawing(double timeStep) {
  AdvanceClocks(timeStep);
  simulated_ = false;
}

void Debris::Run(const ovgl::FullscreenQuad& quad, const DebrisFrame& frame) {
  const float aspect =
      size_.height > 0 ? static_cast<float>(size_.width) / static_cast<float>(size_.height) : 1.7778f;
  AdvanceClocks(frame.timeStep);
  // The remainder keeps the seed between 1 and about 6164, where a float still tells neighbouring
  // frames apart; frame 1 gives 1.618, and the sequence repeats after 9973 frames.
  const float seed = static_cast<float>(frames_ % 9973) * 0.61803f + 1.f;
  // Resting leaves the state as a simulation would: dead pieces keep their
  // values, and none is marked born, since at least one simulated frame has
  // passed since the last birth. The counters above go on, so the seeds
  // stay those of the frames simulated every time.
  simulated_ = !WillRest(frame.canEmit, frame.mayRest);
  if (!simulated_) {
    DrawResting(quad, frame);
    return;
  }
  // Any frame that can emit may bear a piece with full life, so the count starts over even if none
  // is born.
  if (frame.canEmit) lifeLost_ = 0.0;
  Simulate(quad, frame, aspect, seed);
  UpdateAtlas(quad, aspect);
  // Must stand after UpdateAtlas, which reads the new state through Next(), and before ListTiles
  // and Draw, which read it through Current().
  for (TargetPair& pair : state_) pair.Flip();
  atlas_.Flip();
  ListTiles(quad, frame, aspect);
  Draw(quad, frame, aspect);
  // Counted after the frame was simulated, with the same row the simulation used. With mLife 2 and
  // a step of 1/60 s a frame adds about 0.00595, so the limit of 1.01 is reached after 170 frames,
  // some 2.8 s, and the frame after that rests.
  if (!frame.canEmit) lifeLost_ += frame.timeStep / (1.4 * static_cast<double>(DebrisMotionRow(frame.row).mLife));
}

// One pass per state texture, told apart by the stage uniform. All four read the Current() side
// and write the Next() side, so no stage sees another's output; a flip inside the loop would mix
// two frames.
void Debris::Simulate(const ovgl::FullscreenQuad& quad, const DebrisFrame& frame, float aspect, float seed) {
  const GLuint program = simulation_.Id();
  const DebrisMotion& motion = DebrisMotionRow(frame.row);
  for (int stage = 0; stage < 4; ++stage) {
    ScopedPass pass(state_[stage].Next(), program);
    PassInputs inputs(program, {{"fxTex", main_.Get()->ColorTexture()},
                                {"s0Tex", state_[0].Current().ColorTexture()},
                                {"s1Tex", state_[1].Current().ColorTexture()},
                                {"s2Tex", state_[2].Current().ColorTexture()},
                                {"physTex", frame.physicsField},
                                {"fieldTex", frame.maskField},
                                {"motionTex", frame.useMotion ? frame.motionField : frame.maskField},
                                {"s3Tex", state_[3].Current().ColorTexture()}});
    SetUniform(program, "useMotion", frame.useMotion ? 1.f : 0.f);
    SetUniform(program, "dt", static_cast<float>(frame.timeStep));
    SetUniform(program, "stage", stage);
    SetUniform(program, "aspect", aspect);
    SetUniform(program, "seed", seed);
    SetUniform(program, "amount", frame.amount);
    SetUniform(program, "inertia", frame.inertia);
    SetUniform(program, "mFloor", frame.ground);
    // A collide setting of 0 turns the column off for every material, and 1 leaves the material's
    // own value.
    SetUniform(program, "mCollide", motion.mCollide * frame.collide);
    SendMotionColumns(program, motion);
    quad.Draw();
  }
}

void Debris::UpdateAtlas(const ovgl::FullscreenQuad& quad, float aspect) {
  const GLuint program = atlasProgram_.Id();
  // Reads the old atlas while writing the other one of the pair, as GL leaves sampling from the
  // texture being drawn into undefined.
  ScopedPass pass(atlas_.Next(), program);
  // The state written a moment ago: a piece born this frame is pictured now.
  PassInputs inputs(program, {{"fxTex", main_.Get()->ColorTexture()},
                              {"prevAtlas", atlas_.Current().ColorTexture()},
                              {"s0Tex", state_[0].Next().ColorTexture()},
                              {"s2Tex", state_[2].Next().ColorTexture()}});
  SetUniform(program, "aspect", aspect);
  quad.Draw();
}

void Debris::ListTiles(const ovgl::FullscreenQuad& quad, const DebrisFrame& frame, float aspect) {
  const GLuint program = binProgram_.Id();
  ScopedPass pass(tiles_, program);
  PassInputs inputs(program, {{"s0Tex", state_[0].Current().ColorTexture()},
                              {"s1Tex", state_[1].Current().ColorTexture()},
                              {"s2Tex", state_[2].Current().ColorTexture()},
                              {"s3Tex", state_[3].Current().ColorTexture()}});
  SetUniform(program, "tiles", static_cast<float>(tiles_.Width()), static_cast<float>(tiles_.Height()));
  SetUniform(program, "lastDt", static_cast<float>(frame.timeStep));
  SetUniform(program, "aspect", aspect);
  // These columns, the step and the aspect must match what Draw sends: a piece that is drawn
  // larger than it was listed would be cut off at tile borders.
  const DebrisLook& look = DebrisLookRow(frame.row);
  SetUniform(program, "mFlutA", look.mFlutA);
  SetUniform(program, "mStretch", look.mStretch);
  SetUniform(program, "mExpand", look.mExpand);
  quad.Draw();
}

void Debris::Draw(const ovgl::FullscreenQuad& quad, const DebrisFrame& frame, float aspect) {
  const GLuint program = drawing_.Id();
  // Built before glViewport is called, since the host's own viewport could not be read back
  // afterwards.
  ovgl::ScopedViewport keepViewport;
  ovgl::ScopedProgram keepProgram(program);
  ovgl::ScopedActiveTexture keepActive;
  glViewport(frame.hostViewport[0], frame.hostViewport[1], frame.hostViewport[2], frame.hostViewport[3]);
  // Drawn into the host's framebuffer without a ScopedPass: every unit is kept here.
  PassInputs inputs(program,
                    {{"fxTex", main_.Get()->ColorTexture()},
                     {"atlasTex", atlas_.Current().ColorTexture()},
                     {"s0Tex", state_[0].Current().ColorTexture()},
                     {"s1Tex", state_[1].Current().ColorTexture()},
                     {"s2Tex", state_[2].Current().ColorTexture()},
                     {"s3Tex", state_[3].Current().ColorTexture()},
                     {"binTex", tiles_.ColorTexture()}},
                    0);
  SetUniform(program, "tiles", static_cast<float>(tiles_.Width()), static_cast<float>(tiles_.Height()));
  SetUniform(program, "lastDt", static_cast<float>(frame.timeStep));
  SetUniform(program, "aspect", aspect);
  SetUniform(program, "ptime", static_cast<float>(particleTime_));
  // mLife belongs to the motion table, so SendLookColumns does not cover it.
  SetUniform(program, "mLife", DebrisMotionRow(frame.row).mLife);
  SendLookColumns(program, DebrisLookRow(frame.row));
  quad.Draw();
}

// Needs only the effect picture. The viewport is the one Draw uses, so the effect keeps its place
// when resting starts or ends.
void Debris::DrawResting(const ovgl::FullscreenQuad& quad, const DebrisFrame& frame) {
  ovgl::ScopedViewport keepViewport;
  ovgl::ScopedProgram keepProgram(resting_.Id());
  ovgl::ScopedActiveTexture keepActive;
  glViewport(frame.hostViewport[0], frame.hostViewport[1], frame.hostViewport[2], frame.hostViewport[3]);
  PassInputs inputs(resting_.Id(), {{"fxTex", main_.Get()->ColorTexture()}}, 0);
  quad.Draw();
}

}  // namespace fx
