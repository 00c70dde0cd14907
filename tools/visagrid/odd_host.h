// A careless host: GL state left set to unusual values when it calls a
// plug-in, one case per piece of state that changes what a plug-in draws,
// makes its transfers or draws fail, or that it could forget to hand back
// (pixel store and pixel buffers, scissor, masks, culling, polygon mode,
// rasterizer discard, blending, depth and stencil tests, sRGB writes, logic
// op, clip distances, samplers, textures, programs, a program pipeline,
// vertex arrays, framebuffers, viewports, running queries and transform
// feedback). A plug-in's output must be the same as under a clean host, and
// every value must be back after the call.
#pragma once
#include <cstddef>
#include <string>

#include "gl/objects.h"

namespace glstate {

class OddHost {
 public:
  // Makes the objects the cases bind; needs a current context.
  OddHost();

  static size_t Count();
  static const char* Name(size_t index);
  // The index of the case of this name, or Count() when there is none.
  static size_t Find(const std::string& name);

  // Sets case `index`'s state on top of whatever is bound.
  void Leave(size_t index);
  // Puts the GL defaults back for what case `index` set (the scissor boxes
  // and viewports 1.. keep the values it gave them).
  void Tidy(size_t index);
  // Every case at once, except those that exclude each other; undone in
  // reverse order by TidyAll.
  void LeaveAll();
  void TidyAll();

  // A depth and stencil buffer for a host framebuffer, so that the depth and
  // stencil cases have something to test against; cleared to far and 0.
  static ovgl::Renderbuffer AttachDepthStencil(GLuint framebuffer, int width, int height);

 private:
  void Apply(size_t index, bool leave);

  ovgl::Buffer buffer_, feedbackBuffer_;
  ovgl::Texture texture_, arrayTexture_;
  ovgl::RenderTarget otherTarget_;
  ovgl::Renderbuffer renderbuffer_;
  ovgl::Sampler sampler_;
  ovgl::ProgramPipeline pipeline_;
  ovgl::VertexArray vertexArray_;
  ovgl::ProgramName program_, feedbackProgram_;
  ovgl::TransformFeedback feedback_;
  ovgl::Query timer_, samples_, primitives_;
};

}  // namespace glstate
