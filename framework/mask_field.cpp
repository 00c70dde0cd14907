/*
 * Builds the mask field on the grid and steadies the full-size input ahead of it. Update runs a
 * chain of passes: the mask goes into workA_, is blurred across into workB_ and down back into
 * workA_, then is blended with the last field into the free half of field_, which a flip makes
 * current. Stabilise does the same kind of blend on its own pair. Each pair has a warm-up count
 * that keeps its shader from using history that is missing or stale. Update needs a successful
 * CreateTargets first.
 */
#include "framework/mask_field.h"

#include "framework/shader_texts.h"

namespace fx {

bool MaskField::Compile() {
  const std::string& vertex = PassVertexText();
  return maskProgram_.Compile(vertex, MaskFragmentText()) && blurProgram_.Compile(vertex, BlurFragmentText()) &&
         blurOnesProgram_.Compile(vertex, BlurOnesFragmentText()) &&
         smoothProgram_.Compile(vertex, FieldSmoothFragmentText()) &&
         stabiliseProgram_.Compile(vertex, StabiliseFragmentText());
}

void MaskField::Release() {
  maskProgram_.Reset();
  blurProgram_.Reset();
  blurOnesProgram_.Reset();
  smoothProgram_.Reset();
  stabiliseProgram_.Reset();
  ReleaseTargets();
  stabilised_.Reset();
  stabilisedSize_ = Size{};
  stabiliseActive_ = false;
  stabiliseWarmUp_ = 2;
}

bool MaskField::CreateTargets(Size grid) {
  // Starts from nothing and, on failure, goes back to nothing, so grid_ is set only while all
  // targets exist. The stabilised pair has its own size and is left alone.
  ReleaseTargets();
  // The field pair is not cleared: the first two frames do not read it.
  if (!workA_.Create(grid.width, grid.height, ovgl::TargetFormat::RGBA16F) ||
      !workB_.Create(grid.width, grid.height, ovgl::TargetFormat::RGBA16F) ||
      !field_.Create(grid, ovgl::TargetFormat::RGBA16F)) {
    ReleaseTargets();
    return false;
  }
  grid_ = grid;
  fieldWarmUp_ = 2;
  paused_ = false;
  return true;
}

void MaskField::ReleaseTargets() {
  workA_.Reset();
  workB_.Reset();
  field_.Reset();
  grid_ = Size{};
  fieldWarmUp_ = 2;
}

GLuint MaskField::Stabilise(const ovgl::FullscreenQuad& quad, GLuint input, Size size, float amin, bool* restarted) {
  *restarted = false;
  // After StopStabilising the pair still holds the last frame from before the break, so its
  // history must not be blended into the new input.
  if (!stabiliseActive_) {
    stabiliseWarmUp_ = 2;
    *restarted = true;
  }
  stabiliseActive_ = true;
  if (size != stabilisedSize_ || !stabilised_.Valid()) {
    stabilised_.Reset();
    stabilisedSize_ = Size{};
    stabiliseWarmUp_ = 2;
    *restarted = true;
    if (!stabilised_.Create(size, ovgl::TargetFormat::RGBA8)) return 0;
    // Recorded only once Create has succeeded; after a failure the size stays reset.
    stabilisedSize_ = size;
  }
  const GLuint program = stabiliseProgram_.Id();
  {
    ScopedPass pass(stabilised_.Next(), program);
    PassInputs inputs(program, {{"inputTexture", input}, {"prevTex", stabilised_.Current().ColorTexture()}});
    SetUniform(program, "amin", amin);
    // The count goes 2, 1, 0, so two draws get warm 0 and the third is the first to get 1.
    SetUniform(program, "warm", stabiliseWarmUp_ <= 0 ? 1.f : 0.f);
    quad.Draw();
  }
  // From here Current is the frame just drawn and Next the one before it, which is what
  // PreviousStabilised hands out until the next pass overwrites it.
  stabilised_.Flip();
  if (stabiliseWarmUp_ > 0) --stabiliseWarmUp_;
  return stabilised_.Current().ColorTexture();
}

void MaskField::Update(const ovgl::FullscreenQuad& quad, GLuint input, float maxU, float maxV,
                       const MaskSettings& settings, float amin) {
  const float texelX = 1.f / static_cast<float>(grid_.width), texelY = 1.f / static_cast<float>(grid_.height);
  {
    const GLuint program = maskProgram_.Id();
    ScopedPass pass(workA_, program);
    PassInputs inputs(program, {{"inputTexture", input}});
    SetUniform(program, "maxUV", maxU, maxV);
    SetUniform(program, "fieldTexel", texelX, texelY);
    SetUniform(program, "maskMode", settings.maskMode);
    SetUniform(program, "lumaKey", settings.lumaKey);
    quad.Draw();
  }
  // Full Frame: the mask is 1, so are its blurs.
  const bool maskIsOne = settings.maskMode >= 1.5f && !blurOnes_;
  // The mode is a float, so 1.5 splits luma key (1) from full frame (2).
  const GLuint blur = maskIsOne ? blurOnesProgram_.Id() : blurProgram_.Id();
  {
    ScopedPass pass(workB_, blur);
    PassInputs inputs(blur, {{"src", workA_.ColorTexture()}});
    SetUniform(blur, "dir", texelX, 0.f);
    SetUniform(blur, "passIndex", 0);
    quad.Draw();
  }
  {
    // Overwrites the unblurred input of the first blur, which is no longer needed; the smoothing
    // pass reads the result here.
    ScopedPass pass(workA_, blur);
    PassInputs inputs(blur, {{"src", workB_.ColorTexture()}});
    SetUniform(blur, "dir", 0.f, texelY);
    SetUniform(blur, "passIndex", 1);
    quad.Draw();
  }
  {
    const GLuint program = smoothProgram_.Id();
    ScopedPass pass(field_.Next(), program);
    PassInputs inputs(program, {{"curTex", workA_.ColorTexture()}, {"prevTex", field_.Current().ColorTexture()}});
    SetUniform(program, "amin", amin);
    SetUniform(program, "warm", fieldWarmUp_ <= 0 ? 1.f : 0.f);
    quad.Draw();
  }
  field_.Flip();
  if (fieldWarmUp_ > 0) --fieldWarmUp_;
  paused_ = false;
}

void MaskField::Pause() {
  // Only the first paused frame clears; later ones return here until Update lowers the flag.
  if (paused_ || !field_.Valid()) return;
  field_.Clear();
  fieldWarmUp_ = 2;
  paused_ = true;
}

}  // namespace fx
