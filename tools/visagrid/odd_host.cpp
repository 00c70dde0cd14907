/*
 * Puts the GL context into unusual states, one case at a time or nearly all at once, and takes
 * them away again. The constructor makes the objects that the cases bind, so applying a case
 * mostly just binds objects and sets values. Setting and undoing share one switch, where a flag
 * picks the odd value or the usual one, which keeps both halves of a case side by side. Undoing
 * writes fixed values and not what was there before, so a case should start from a clean state.
 */
#include "tools/visagrid/odd_host.h"

#include <vector>

namespace glstate {
namespace {

// These values are the indices callers pass in, and they also index kNames. A new case goes before
// kCaseCount, with its name at the same place in the table and its own label in Apply. Their order
// is also the order LeaveAll works in.
enum Case : size_t {
  kPackRowLength,
  kPackSkipRows,
  kPackSkipsAndAlignment,
  kUnpackRowLengthAndSkips,
  kSwappedBytes,
  kPackBuffer,
  kUnpackBuffer,
  kScissor,
  kColourMaskNoAlpha,
  kCullFront,
  kClockwiseFrontCullBack,
  kPolygonLine,
  kRasterizerDiscard,
  kBlendConstant,
  kDepthNever,
  kStencilNever,
  kSrgbWrites,
  kLogicXor,
  kClipDistances,
  kMultisampleSwitches,
  kSamplers,
  kTexturesUnit5,
  kProgramInUse,
  kProgramPipeline,
  kVertexArray,
  kUniformBuffer,
  kReadFramebuffer,
  kRenderbuffer,
  kOtherViewports,
  kPerBufferBlendAndMask,
  kClampReadColour,
  kClearColour,
  kQueries,
  kFeedbackRecording,
  kFeedbackPaused,
  kCaseCount
};

// The array size comes from the enum, so a forgotten name would leave a null at the end that Find
// cannot compare with.
const char* const kNames[kCaseCount] = {
    "pack row length 4096",
    "pack skip rows 50",
    "pack skip pixels 9, alignment 8, image height 7, skip images 3",
    "unpack row length 4096, skips, alignment 8, image height 7",
    "swapped bytes and LSB first",
    "pack buffer bound",
    "unpack buffer bound",
    "scissor test on a 10x10 box",
    "colour mask without alpha",
    "front faces culled",
    "clockwise front faces, backs culled",
    "polygon mode GL_LINE",
    "rasterizer discard",
    "blending with a constant colour, reverse subtract",
    "depth test GL_NEVER, depth writes off",
    "stencil test GL_NEVER",
    "sRGB writes",
    "logic op XOR",
    "clip distances 0-7 on",
    "alpha to coverage, sample mask, polygon smoothing on, dithering off",
    "nearest, mirrored samplers on units 0-15",
    "textures on units 0-15, unit 5 active",
    "a program in use",
    "a program pipeline bound",
    "a vertex array and array buffer bound",
    "a uniform buffer bound",
    "read framebuffer elsewhere",
    "a renderbuffer bound",
    "viewports, scissor boxes and scissor tests 1-15 set",
    "blending and colour masks of draw buffers 1-7 set",
    "read colour clamping on",
    "clear colour set",
    "time-elapsed, samples-passed and primitives-generated queries running",
    "transform feedback recording points",
    "transform feedback paused",
};

void SetCap(GLenum cap, bool on) {
  if (on) glEnable(cap); else glDisable(cap);
}

// Pixel store parameters a case sets; Tidy puts back 4 for alignments, else 0.
void PixelStore(const std::vector<std::pair<GLenum, GLint>>& values, bool leave) {
  for (const auto& v : values) {
    const bool alignment = v.first == GL_PACK_ALIGNMENT || v.first == GL_UNPACK_ALIGNMENT;
    glPixelStorei(v.first, leave ? v.second : alignment ? 4 : 0);
  }
}

// A vertex stage alone is enough to begin transform feedback. Returns an empty name when compiling
// or linking fails, and the log is dropped.
ovgl::ProgramName FeedbackProgram() {
  std::string log;
  ovgl::ShaderName vertex = ovgl::CompileShader(
      GL_VERTEX_SHADER,
      "#version 410 core\nout float captured;\nvoid main() { captured = 1.0; gl_Position = vec4(0.0); }\n", &log);
  if (!vertex) return ovgl::ProgramName();
  ovgl::ProgramName program(glCreateProgram());
  glAttachShader(program.Get(), vertex.Get());
  const GLchar* varyings[] = {"captured"};
  // The list of captured outputs takes effect at link time, so it has to be set before
  // glLinkProgram.
  glTransformFeedbackVaryings(program.Get(), 1, varyings, GL_INTERLEAVED_ATTRIBS);
  glLinkProgram(program.Get());
  // A deleted shader lives on while it is attached, so detaching lets it go before the program
  // does.
  glDetachShader(program.Get(), vertex.Get());
  GLint linked = GL_FALSE;
  glGetProgramiv(program.Get(), GL_LINK_STATUS, &linked);
  return linked == GL_TRUE ? std::move(program) : ovgl::ProgramName();
}

}  // namespace

// The storage is filled through GL_COPY_WRITE_BUFFER, which leaves the array, pixel and uniform
// buffer bindings alone. Each binding made directly in this body is set back to 0 afterwards. The
// GL context must already be current.
OddHost::OddHost()
    : buffer_(ovgl::MakeBuffer()),
      feedbackBuffer_(ovgl::MakeBuffer()),
      texture_(ovgl::MakeTexture()),
      arrayTexture_(ovgl::MakeTexture()),
      renderbuffer_(ovgl::MakeRenderbuffer()),
      sampler_(ovgl::MakeSampler()),
      pipeline_(ovgl::MakeProgramPipeline()),
      vertexArray_(ovgl::MakeVertexArray()),
      feedback_(ovgl::MakeTransformFeedback()),
      timer_(ovgl::MakeQuery()),
      samples_(ovgl::MakeQuery()),
      primitives_(ovgl::MakeQuery()) {
  // Small buffers: a transfer that takes our pointer for an offset into one
  // fails or reads garbage.
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_.Get());
  glBufferData(GL_COPY_WRITE_BUFFER, 64, nullptr, GL_STREAM_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, feedbackBuffer_.Get());
  // The feedback program captures one float a vertex, so these 65536 bytes hold 16384 recorded
  // points.
  glBufferData(GL_COPY_WRITE_BUFFER, 1 << 16, nullptr, GL_STREAM_COPY);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, texture_.Get());
  // A plug-in that samples one of these textures in place of its own gets opaque magenta.
  const GLubyte magenta[4] = {255, 0, 255, 255};
  // At 1x1 a single level is the whole mip chain, so the texture is complete even under GL's
  // default mipmapping filter.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, magenta);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindTexture(GL_TEXTURE_2D_ARRAY, arrayTexture_.Get());
  glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, magenta);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  otherTarget_.Create(4, 4, ovgl::TargetFormat::RGBA8);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_.Get());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  // A bound sampler object overrides the filter and wrap settings of the texture on its unit, so
  // these reach a plug-in that sets only texture parameters.
  glSamplerParameteri(sampler_.Get(), GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(sampler_.Get(), GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(sampler_.Get(), GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
  glSamplerParameteri(sampler_.Get(), GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
  glBindProgramPipeline(pipeline_.Get());  // a name becomes a pipeline when first bound
  glBindProgramPipeline(0);
  std::string log, stage;
  program_ = ovgl::LinkProgram("#version 410 core\nin vec4 vPosition;\nvoid main() { gl_Position = vPosition; }\n",
                               "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0, 0.0, 1.0, 1.0); }\n",
                               &log, &stage);
  feedbackProgram_ = FeedbackProgram();
  glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, feedback_.Get());
  // The indexed buffer binding is stored in the feedback object bound at the time. Made once here,
  // it comes back whenever Apply binds feedback_.
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, feedbackBuffer_.Get());
  glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
  // glBindBufferBase also set the generic binding point, which is cleared on its own.
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
}

size_t OddHost::Count() { return kCaseCount; }
const char* OddHost::Name(size_t index) { return index < kCaseCount ? kNames[index] : ""; }
// The whole name must match, capitals included. kCaseCount means not found; Name answers it with
// an empty string and Apply does nothing for it.
size_t OddHost::Find(const std::string& name) {
  for (size_t i = 0; i < kCaseCount; ++i)
    if (name == kNames[i]) return i;
  return kCaseCount;
}

void OddHost::Leave(size_t index) { Apply(index, true); }
void OddHost::Tidy(size_t index) { Apply(index, false); }

// Where cases touch the same state the later one wins: the feedback program replaces the one from
// kProgramInUse, and kPerBufferBlendAndMask overrides buffers 1 to 7 after kBlendConstant has set
// them all. kFeedbackPaused is passed over because it would begin the feedback that
// kFeedbackRecording has already begun.
void OddHost::LeaveAll() {
  for (size_t i = 0; i < kCaseCount; ++i)
    if (i != kFeedbackPaused) Apply(i, true);
}
// Undone in reverse, so the feedback that began last ends first. While it records, the
// glUseProgram call of kProgramInUse would be an error.
void OddHost::TidyAll() {
  // The test comes before the decrement, so the body sees kCaseCount - 1 down to 0 and the
  // unsigned counter still ends the loop.
  for (size_t i = kCaseCount; i-- > 0;)
    if (i != kFeedbackPaused) Apply(i, false);
}

// The query and feedback cases must be left before they are tidied, since ending something that
// was not begun is a GL error. The other cases only set values or bindings and can be tidied at
// any time.
void OddHost::Apply(size_t index, bool leave) {
  const GLuint none = 0;
  switch (index) {
    case kPackRowLength: PixelStore({{GL_PACK_ROW_LENGTH, 4096}}, leave); break;
    case kPackSkipRows: PixelStore({{GL_PACK_SKIP_ROWS, 50}}, leave); break;
    case kPackSkipsAndAlignment:
      PixelStore({{GL_PACK_SKIP_PIXELS, 9}, {GL_PACK_ALIGNMENT, 8}, {GL_PACK_IMAGE_HEIGHT, 7},
                  {GL_PACK_SKIP_IMAGES, 3}},
                 leave);
      break;
    case kUnpackRowLengthAndSkips:
      PixelStore({{GL_UNPACK_ROW_LENGTH, 4096}, {GL_UNPACK_SKIP_ROWS, 50}, {GL_UNPACK_SKIP_PIXELS, 9},
                  {GL_UNPACK_ALIGNMENT, 8}, {GL_UNPACK_IMAGE_HEIGHT, 7}, {GL_UNPACK_SKIP_IMAGES, 3}},
                 leave);
      break;
    case kSwappedBytes:
      PixelStore({{GL_PACK_SWAP_BYTES, 1}, {GL_UNPACK_SWAP_BYTES, 1}, {GL_PACK_LSB_FIRST, 1},
                  {GL_UNPACK_LSB_FIRST, 1}},
                 leave);
      break;
    case kPackBuffer: glBindBuffer(GL_PIXEL_PACK_BUFFER, leave ? buffer_.Get() : none); break;
    case kUnpackBuffer: glBindBuffer(GL_PIXEL_UNPACK_BUFFER, leave ? buffer_.Get() : none); break;
    case kScissor:
      // Tidying keeps the box: with the test off it does not affect drawing, and glstate::Clean
      // holds no value for it.
      if (leave) glScissor(0, 0, 10, 10);
      SetCap(GL_SCISSOR_TEST, leave);
      break;
    // The call without an index sets the mask of every draw buffer, not just the first.
    case kColourMaskNoAlpha: glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, leave ? GL_FALSE : GL_TRUE); break;
    case kCullFront:
      glCullFace(leave ? GL_FRONT : GL_BACK);
      SetCap(GL_CULL_FACE, leave);
      break;
    case kClockwiseFrontCullBack:
      // Relies on GL_BACK being the culled side. Under LeaveAll, kCullFront has already chosen
      // GL_FRONT, so clockwise faces are then both the front ones and the culled ones.
      glFrontFace(leave ? GL_CW : GL_CCW);
      SetCap(GL_CULL_FACE, leave);
      break;
    case kPolygonLine: glPolygonMode(GL_FRONT_AND_BACK, leave ? GL_LINE : GL_FILL); break;
    case kRasterizerDiscard: SetCap(GL_RASTERIZER_DISCARD, leave); break;
    case kBlendConstant:
      SetCap(GL_BLEND, leave);
      if (leave) {
        glBlendFuncSeparate(GL_CONSTANT_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA, GL_DST_ALPHA);
        glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_MAX);
        glBlendColor(0.3f, 0.6f, 0.9f, 0.5f);
      } else {
        glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
        glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        glBlendColor(0.f, 0.f, 0.f, 0.f);
      }
      break;
    case kDepthNever:
      SetCap(GL_DEPTH_TEST, leave);
      // Rejects fragments only where the target has a depth buffer, as the test passes without
      // one; the stencil case is the same. AttachDepthStencil supplies both.
      glDepthFunc(leave ? GL_NEVER : GL_LESS);
      glDepthMask(leave ? GL_FALSE : GL_TRUE);
      break;
    case kStencilNever:
      SetCap(GL_STENCIL_TEST, leave);
      glStencilFunc(leave ? GL_NEVER : GL_ALWAYS, leave ? 1 : 0, 0xFFFFFFFFu);
      break;
    case kSrgbWrites: SetCap(GL_FRAMEBUFFER_SRGB, leave); break;
    case kLogicXor:
      SetCap(GL_COLOR_LOGIC_OP, leave);
      glLogicOp(leave ? GL_XOR : GL_COPY);
      break;
    case kClipDistances:
      for (int i = 0; i < 8; ++i) SetCap(static_cast<GLenum>(GL_CLIP_DISTANCE0 + i), leave);
      break;
    case kMultisampleSwitches:
      for (GLenum cap : {GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_ONE, GL_SAMPLE_COVERAGE, GL_SAMPLE_MASK,
                         GL_SAMPLE_SHADING, GL_POLYGON_SMOOTH})
        SetCap(cap, leave);
      // These two are on by default, so the flag is turned round.
      SetCap(GL_DITHER, !leave);
      SetCap(GL_MULTISAMPLE, !leave);
      break;
    case kSamplers:
      for (GLuint unit = 0; unit < 16; ++unit) glBindSampler(unit, leave ? sampler_.Get() : none);
      break;
    case kTexturesUnit5:
      // glBindTexture acts on the active unit, so the loop has to switch units, and the final
      // active unit is chosen only after it.
      for (int unit = 15; unit >= 0; --unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, leave ? texture_.Get() : none);
        glBindTexture(GL_TEXTURE_2D_ARRAY, leave ? arrayTexture_.Get() : none);
      }
      glActiveTexture(leave ? GL_TEXTURE5 : GL_TEXTURE0);
      break;
    case kProgramInUse: glUseProgram(leave ? program_.Get() : none); break;
    case kProgramPipeline: glBindProgramPipeline(leave ? pipeline_.Get() : none); break;
    case kVertexArray:
      // Bound first because the element array buffer binding is stored in the vertex array. Going
      // back to 0 therefore drops that binding too, while the array buffer binding belongs to the
      // context and is cleared by itself.
      glBindVertexArray(leave ? vertexArray_.Get() : none);
      glBindBuffer(GL_ARRAY_BUFFER, leave ? buffer_.Get() : none);
      if (leave) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer_.Get());  // the vertex array's own
      break;
    case kUniformBuffer:
      glBindBufferBase(GL_UNIFORM_BUFFER, 0, leave ? buffer_.Get() : none);  // binds the generic point too
      glBindBuffer(GL_UNIFORM_BUFFER, leave ? buffer_.Get() : none);
      break;
    case kReadFramebuffer: {
      // Tidying points reading at whatever is bound for drawing, so the host's framebuffer must be
      // the draw framebuffer by then.
      GLint draw = 0;
      glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, leave ? otherTarget_.Fbo() : static_cast<GLuint>(draw));
      break;
    }
    case kRenderbuffer: glBindRenderbuffer(GL_RENDERBUFFER, leave ? renderbuffer_.Get() : none); break;
    case kOtherViewports:
      for (GLuint i = 1; i < 16; ++i) {
        if (leave) {
          // Each index gets a box of its own: number 2 is at 6,4 and is 7 wide and 9 high. Tidying
          // leaves these boxes in place and turns only the scissor tests off.
          glViewportIndexedf(i, 3.f * i, 2.f * i, 5.f + i, 7.f + i);
          glScissorIndexed(i, 2 * static_cast<GLint>(i), 1, 4, 4);
        }
        if (leave) glEnablei(GL_SCISSOR_TEST, i); else glDisablei(GL_SCISSOR_TEST, i);
      }
      break;
    case kPerBufferBlendAndMask:
      // Starts at 1, so buffer 0 keeps what kColourMaskNoAlpha and kBlendConstant gave it.
      for (GLuint i = 1; i < 8; ++i) {
        if (leave) glEnablei(GL_BLEND, i); else glDisablei(GL_BLEND, i);
        // Green and alpha are blocked, which glstate::Read() shows as 1010.
        glColorMaski(i, GL_TRUE, leave ? GL_FALSE : GL_TRUE, GL_TRUE, leave ? GL_FALSE : GL_TRUE);
        glBlendFuncSeparatei(i, leave ? GL_SRC_ALPHA : GL_ONE, leave ? GL_ONE : GL_ZERO, GL_ONE, GL_ZERO);
        glBlendEquationSeparatei(i, leave ? GL_MIN : GL_FUNC_ADD, GL_FUNC_ADD);
      }
      break;
    case kClampReadColour: glClampColor(GL_CLAMP_READ_COLOR, leave ? GL_TRUE : GL_FIXED_ONLY); break;
    case kClearColour:
      if (leave) glClearColor(0.2f, 0.4f, 0.6f, 0.8f); else glClearColor(0.f, 0.f, 0.f, 0.f);
      break;
    case kQueries:
      if (leave) {
        // A target runs one query at a time, so a plug-in that begins its own on one of these
        // three gets a GL error until Tidy ends ours.
        glBeginQuery(GL_TIME_ELAPSED, timer_.Get());
        glBeginQuery(GL_SAMPLES_PASSED, samples_.Get());
        glBeginQuery(GL_PRIMITIVES_GENERATED, primitives_.Get());
      } else {
        glEndQuery(GL_TIME_ELAPSED);
        glEndQuery(GL_SAMPLES_PASSED);
        glEndQuery(GL_PRIMITIVES_GENERATED);
      }
      break;
    case kFeedbackRecording:
    case kFeedbackPaused:
      // The program it began with has to stay in use while it records.
      if (leave) {
        glUseProgram(feedbackProgram_.Get());
        // Brings along the buffer that the constructor attached, without which the recording could
        // not begin.
        glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, feedback_.Get());
        glBeginTransformFeedback(GL_POINTS);
        // While paused, other programs may be put in use and drawn with; while recording, a change
        // of program is an error.
        if (index == kFeedbackPaused) glPauseTransformFeedback();
      } else {
        // Must come first: neither the feedback object nor the program may be changed while it
        // records.
        glEndTransformFeedback();
        glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
        glUseProgram(0);
      }
      break;
    default: break;
  }
}

// Gives a framebuffer a cleared depth and stencil buffer, and puts the draw framebuffer and
// renderbuffer bindings back. The caller owns the returned object and must keep it for as long as
// the framebuffer is to use it.
ovgl::Renderbuffer OddHost::AttachDepthStencil(GLuint framebuffer, int width, int height) {
  ovgl::Renderbuffer depthStencil = ovgl::MakeRenderbuffer();
  GLint draw = 0, renderbuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, depthStencil.Get());
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil.Get());
  // A clear obeys the write masks, the scissor test and rasterizer discard, so this belongs before
  // any case that sets them.
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
  return depthStencil;
}

}  // namespace glstate
