/*
 * Steps a simulated field and its velocity once per Update, from the mask field and their own last
 * state. A first pass condenses the field into a coarse tile texture, which the step pass then
 * reads along with the full fields. The step writes field and velocity together through a joint
 * framebuffer, or one after the other when split_ is set. LowPass then derives the inertia target
 * from the current field. The two pairs must flip together, since the joint framebuffers tie their
 * halves by index.
 */
#include "framework/physics_field.h"

#include "framework/shader_texts.h"

namespace fx {

namespace {
// Field texels along a tile side. The tile target of 4 x 4 tiles spans
// several of the rasteriser's bins, so the step pass is not run on one
// thread; the former 8 x 8 tiles use the corner of it.
int TileSide(bool former) { return former ? 8 : 4; }
}  // namespace

bool PhysicsField::Compile(bool withInertia) {
  if (!program_.Compile(PassVertexText(), PhysicsFragmentText()) ||
      !tilesProgram_.Compile(PassVertexText(), PhysicsTilesFragmentText()))
    return false;
  // The inertia program is compiled only on request; LowPass does nothing without it or its
  // target.
  return !withInertia || inertiaProgram_.Compile(PassVertexText(), InertiaFragmentText());
}

void PhysicsField::Release() {
  program_.Reset();
  tilesProgram_.Reset();
  inertiaProgram_.Reset();
  ReleaseTargets();
}

bool PhysicsField::CreateTargets(Size grid, bool withInertia) {
  ReleaseTargets();
  // The tiles hold mask field values as they are, so half floats keep them exactly.
  bool ok = field_.Create(grid, ovgl::TargetFormat::RGBA16F) && velocity_.Create(grid, ovgl::TargetFormat::RGBA16F) &&
            tiles_.Create((grid.width + 3) / 4, (grid.height + 3) / 4, ovgl::TargetFormat::RGBA16F);
  // Joins half i of velocity with half i of the field, so one draw can fill both. Velocity comes
  // first, matching stage 0 in the split path.
  for (int i = 0; i < 2 && ok; ++i) ok = joint_[i].Create({&velocity_.At(i), &field_.At(i)});
  if (ok && withInertia) ok = inertia_.Create(grid.width, grid.height, ovgl::TargetFormat::RGBA16F);
  if (!ok) {
    ReleaseTargets();
    return false;
  }
  field_.Clear();
  velocity_.Clear();
  ClearTarget(inertia_);
  return true;
}

void PhysicsField::ReleaseTargets() {
  joint_[0].Reset();  // before the textures it borrows
  joint_[1].Reset();
  field_.Reset();
  velocity_.Reset();
  tiles_.Reset();
  inertia_.Reset();
  warmUp_ = 2;
}

void PhysicsField::Update(const ovgl::FullscreenQuad& quad, GLuint maskField, Size grid, double timeStep,
                          float inertia) {
  const GLuint program = program_.Id();
  if (!program || !Valid()) return;
  // Without tiles the step still runs, with useTiles at 0.
  const bool tiles = !wholeWindows_ && tilesProgram_.Valid();
  const int side = TileSide(formerTiles_);
  if (tiles) {
    // Rounded up so a partial tile at the edge counts. A 480 x 270 grid uses 120 x 68 tiles at
    // side 4, which fills the target, and 60 x 34 at side 8, which takes only part of it.
    const Size used{(grid.width + side - 1) / side, (grid.height + side - 1) / side};
    ScopedPass pass(tiles_.Fbo(), used, tilesProgram_.Id());
    PassInputs inputs(tilesProgram_.Id(), {{"fieldTex", maskField}, {"physTex", field_.Current().ColorTexture()}});
    SetUniform(tilesProgram_.Id(), "tile", side);
    SetUniform(tilesProgram_.Id(), "flatOnly", formerTiles_ ? 1 : 0);
    quad.Draw();
  }
  // Inputs are always the current halves and outputs the next ones, so no draw samples a texture
  // it is writing.
  auto draw = [&](int stage) {
    PassInputs inputs(program, {{"fieldTex", maskField},
                                {"physTex", field_.Current().ColorTexture()},
                                {"physVTex", velocity_.Current().ColorTexture()},
                                {"tileTex", tiles_.ColorTexture()}});
    SetUniform(program, "useTiles", tiles ? 1 : 0);
    SetUniform(program, "tile", side);
    SetUniform(program, "flatOnly", formerTiles_ ? 1 : 0);
    SetUniform(program, "fieldTexel", 1.f / static_cast<float>(grid.width), 1.f / static_cast<float>(grid.height));
    SetUniform(program, "dt", static_cast<float>(timeStep));
    SetUniform(program, "warm", warmUp_ <= 0 ? 1.f : 0.f);
    SetUniform(program, "inertia", inertia);
    SetUniform(program, "stage", stage);
    quad.Draw();
  };
  if (split_) {
    const TargetPair* outputs[2] = {&velocity_, &field_};
    // Neither pair flips between the stages: stage 1 reads the old velocity, not the one stage 0
    // just wrote, and so sees the same inputs as the joint draw.
    for (int stage = 0; stage < 2; ++stage) {
      ScopedPass pass(outputs[stage]->Next(), program);
      draw(stage);
    }
  } else {
    // The velocity index picks the half for both outputs, which is right only while field_ is at
    // the same index.
    const ovgl::JointFramebuffer& joint = joint_[velocity_.NextIndex()];
    ScopedPass pass(joint.Fbo(), Size{joint.Width(), joint.Height()}, program);
    draw(0);
  }
  field_.Flip();
  velocity_.Flip();
  if (warmUp_ > 0) --warmUp_;
}

void PhysicsField::Pause() {
  // The warm-up count doubles as the paused flag: one Update takes it from 2 to 1, and the next
  // Pause clears again.
  if (warmUp_ >= 2) return;  // not updated since it was last cleared
  field_.Clear();
  velocity_.Clear();
  warmUp_ = 2;
}

void PhysicsField::LowPass(const ovgl::FullscreenQuad& quad, float heightOverWidth) {
  const GLuint program = inertiaProgram_.Id();
  if (!program || !inertia_.Valid()) return;
  ScopedPass pass(inertia_, program);
  // Reads the current half, so it must follow Update to see this frame's step.
  PassInputs inputs(program, {{"physTex", field_.Current().ColorTexture()}});
  SetUniform(program, "heightOverWidth", heightOverWidth);
  quad.Draw();
}

}  // namespace fx
