// Our OpenGL 4.1 core entry points. Include this instead of any system GL
// header: it declares the Khronos types and enums, and one function pointer
// per GL call, named ov_<name> and reached through the usual gl<Name> names.
// ovgl::Load() fills the pointers once per process with a context current.
#pragma once
// glcorearb.h wants windows.h first on Windows.
#include "platform/windows_api.h"
#include <GL/glcorearb.h>

// Each entry of the list becomes a pointer type and an extern pointer: OV_GL(void, glFlush,
// (void)) would declare ov_pfn_glFlush and ov_glFlush. APIENTRY must stay in the type, since
// 32-bit Windows GL uses another calling convention than plain functions. The #undef afterwards
// lets other code include the same list with its own OV_GL.
#define OV_GL(ret, name, params)                 \
  typedef ret(APIENTRY* ov_pfn_##name) params;   \
  extern ov_pfn_##name ov_##name;
#include "gl_functions.inc"
#undef OV_GL

// From here on the plain names are macros for the pointers, so a new call needs both an entry in
// the list and a line here. They replace the name wherever it appears, even in the prototypes of a
// system GL header included later, which would then clash with the pointers. No GL call may run
// before ovgl::Load() has filled them.
#define glGetError ov_glGetError
#define glGetIntegerv ov_glGetIntegerv
#define glGetFloatv ov_glGetFloatv
#define glGetBooleanv ov_glGetBooleanv
#define glGetString ov_glGetString
#define glEnable ov_glEnable
#define glDisable ov_glDisable
#define glIsEnabled ov_glIsEnabled
#define glViewport ov_glViewport
#define glScissor ov_glScissor
#define glClearColor ov_glClearColor
#define glClear ov_glClear
#define glBlendFunc ov_glBlendFunc
#define glColorMask ov_glColorMask
#define glDepthMask ov_glDepthMask
// Pixel store settings outlive the call that needed them. With the default alignment of 4, a row
// of five RGB8 texels is taken as 16 bytes, not 15, so tightly packed data needs an alignment of
// 1.
#define glPixelStorei ov_glPixelStorei
#define glReadPixels ov_glReadPixels
#define glReadBuffer ov_glReadBuffer
#define glDrawBuffer ov_glDrawBuffer
#define glFinish ov_glFinish
#define glFlush ov_glFlush
// A core profile refuses to draw without a bound vertex array object, even when the vertex shader
// reads no attributes.
#define glDrawArrays ov_glDrawArrays
#define glGenTextures ov_glGenTextures
#define glDeleteTextures ov_glDeleteTextures
#define glBindTexture ov_glBindTexture
#define glIsTexture ov_glIsTexture
#define glTexImage2D ov_glTexImage2D
#define glTexSubImage2D ov_glTexSubImage2D
#define glTexParameteri ov_glTexParameteri
#define glTexParameterf ov_glTexParameterf
#define glGetTexImage ov_glGetTexImage
#define glGetTexLevelParameteriv ov_glGetTexLevelParameteriv
#define glGetTexParameteriv ov_glGetTexParameteriv
#define glCullFace ov_glCullFace
#define glPolygonMode ov_glPolygonMode
// Texture binds go to the active unit, so this call has to come before glBindTexture, and a unit
// left active changes where later binds land. It takes GL_TEXTURE0 + n, while a sampler uniform
// takes plain n.
#define glActiveTexture ov_glActiveTexture
#define glTexImage3D ov_glTexImage3D
#define glTexSubImage3D ov_glTexSubImage3D
#define glGenerateMipmap ov_glGenerateMipmap
#define glBlendFuncSeparate ov_glBlendFuncSeparate
#define glBlendEquation ov_glBlendEquation
#define glBlendEquationSeparate ov_glBlendEquationSeparate
#define glBlendColor ov_glBlendColor
#define glGenBuffers ov_glGenBuffers
#define glDeleteBuffers ov_glDeleteBuffers
#define glBindBuffer ov_glBindBuffer
#define glIsBuffer ov_glIsBuffer
#define glBufferData ov_glBufferData
#define glBufferSubData ov_glBufferSubData
#define glMapBufferRange ov_glMapBufferRange
#define glUnmapBuffer ov_glUnmapBuffer
#define glCreateShader ov_glCreateShader
#define glShaderSource ov_glShaderSource
#define glCompileShader ov_glCompileShader
#define glGetShaderiv ov_glGetShaderiv
#define glGetShaderInfoLog ov_glGetShaderInfoLog
#define glDeleteShader ov_glDeleteShader
#define glCreateProgram ov_glCreateProgram
#define glAttachShader ov_glAttachShader
#define glDetachShader ov_glDetachShader
#define glLinkProgram ov_glLinkProgram
#define glGetProgramiv ov_glGetProgramiv
#define glGetProgramInfoLog ov_glGetProgramInfoLog
#define glUseProgram ov_glUseProgram
#define glDeleteProgram ov_glDeleteProgram
#define glIsProgram ov_glIsProgram
// Attribute and output locations set by this call and the next count only from the following
// glLinkProgram, so they have to come before it.
#define glBindAttribLocation ov_glBindAttribLocation
#define glBindFragDataLocation ov_glBindFragDataLocation
// An unused uniform may be optimised away and then gives -1, which the glUniform calls ignore
// without an error. Those calls write to the program in use, so glUseProgram comes first.
#define glGetUniformLocation ov_glGetUniformLocation
#define glUniform1i ov_glUniform1i
#define glUniform1f ov_glUniform1f
#define glUniform2f ov_glUniform2f
#define glUniform3f ov_glUniform3f
#define glUniform4f ov_glUniform4f
#define glUniform1iv ov_glUniform1iv
#define glUniform1fv ov_glUniform1fv
#define glUniform2fv ov_glUniform2fv
#define glUniform3fv ov_glUniform3fv
#define glUniform4fv ov_glUniform4fv
#define glUniformMatrix3fv ov_glUniformMatrix3fv
#define glUniformMatrix4fv ov_glUniformMatrix4fv
#define glGenVertexArrays ov_glGenVertexArrays
#define glDeleteVertexArrays ov_glDeleteVertexArrays
#define glBindVertexArray ov_glBindVertexArray
#define glEnableVertexAttribArray ov_glEnableVertexAttribArray
#define glDisableVertexAttribArray ov_glDisableVertexAttribArray
// The pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment in the vertex array;
// binding another buffer later does not change it.
#define glVertexAttribPointer ov_glVertexAttribPointer
#define glVertexAttribDivisor ov_glVertexAttribDivisor
#define glDrawArraysInstanced ov_glDrawArraysInstanced
#define glGenFramebuffers ov_glGenFramebuffers
#define glDeleteFramebuffers ov_glDeleteFramebuffers
// Binding to GL_FRAMEBUFFER replaces both the read and the draw binding. Code that has to restore
// the caller's state must save the two separately, as they can differ.
#define glBindFramebuffer ov_glBindFramebuffer
#define glIsFramebuffer ov_glIsFramebuffer
#define glFramebufferTexture2D ov_glFramebufferTexture2D
#define glFramebufferTextureLayer ov_glFramebufferTextureLayer
#define glCheckFramebufferStatus ov_glCheckFramebufferStatus
#define glGetFramebufferAttachmentParameteriv ov_glGetFramebufferAttachmentParameteriv
#define glBlitFramebuffer ov_glBlitFramebuffer
// The list of draw buffers belongs to the bound framebuffer object, so it is set once per object
// and not again for each draw.
#define glDrawBuffers ov_glDrawBuffers
#define glGenRenderbuffers ov_glGenRenderbuffers
#define glDeleteRenderbuffers ov_glDeleteRenderbuffers
#define glBindRenderbuffer ov_glBindRenderbuffer
#define glRenderbufferStorage ov_glRenderbufferStorage
#define glFramebufferRenderbuffer ov_glFramebufferRenderbuffer
#define glFenceSync ov_glFenceSync
// The fence has to reach the GPU before it can signal: without a flush, or the flush bit in the
// wait, waiting on it may run into its timeout.
#define glClientWaitSync ov_glClientWaitSync
#define glDeleteSync ov_glDeleteSync
#define glGetSynciv ov_glGetSynciv
#define glGenQueries ov_glGenQueries
#define glDeleteQueries ov_glDeleteQueries
#define glQueryCounter ov_glQueryCounter
#define glBeginQuery ov_glBeginQuery
#define glEndQuery ov_glEndQuery
#define glGetQueryObjectiv ov_glGetQueryObjectiv
// Timer results are nanoseconds, and 32 bits of them wrap after about 4.3 seconds, hence the
// 64-bit read. Asking for a result that is not ready stalls until it is.
#define glGetQueryObjectui64v ov_glGetQueryObjectui64v
#define glGetInteger64v ov_glGetInteger64v
#define glGetStringi ov_glGetStringi
#define glGetIntegeri_v ov_glGetIntegeri_v
#define glGetBooleani_v ov_glGetBooleani_v
// Blending is switched per draw buffer, and glIsEnabled(GL_BLEND) reports buffer 0 alone, so a
// full check of the state has to ask by index.
#define glIsEnabledi ov_glIsEnabledi
// Takes the plain unit number, not GL_TEXTURE0 + n. A sampler left bound overrides the filter and
// wrap settings of whatever texture is on that unit.
#define glBindSampler ov_glBindSampler
#define glClearBufferfv ov_glClearBufferfv
#define glCopyTexSubImage2D ov_glCopyTexSubImage2D
#define glGetFloati_v ov_glGetFloati_v
#define glViewportArrayv ov_glViewportArrayv
#define glViewportIndexedf ov_glViewportIndexedf
#define glScissorArrayv ov_glScissorArrayv
#define glScissorIndexed ov_glScissorIndexed
#define glEnablei ov_glEnablei
#define glDisablei ov_glDisablei
#define glColorMaski ov_glColorMaski
#define glBlendFuncSeparatei ov_glBlendFuncSeparatei
#define glBlendEquationSeparatei ov_glBlendEquationSeparatei
#define glFrontFace ov_glFrontFace
#define glDepthFunc ov_glDepthFunc
#define glStencilFunc ov_glStencilFunc
#define glLogicOp ov_glLogicOp
#define glClampColor ov_glClampColor
#define glGenProgramPipelines ov_glGenProgramPipelines
#define glDeleteProgramPipelines ov_glDeleteProgramPipelines
// A program set by glUseProgram takes precedence over a bound pipeline, so a leftover pipeline
// shows only once program 0 is in use.
#define glBindProgramPipeline ov_glBindProgramPipeline
#define glGenTransformFeedbacks ov_glGenTransformFeedbacks
#define glDeleteTransformFeedbacks ov_glDeleteTransformFeedbacks
#define glBindTransformFeedback ov_glBindTransformFeedback
#define glBeginTransformFeedback ov_glBeginTransformFeedback
#define glEndTransformFeedback ov_glEndTransformFeedback
#define glPauseTransformFeedback ov_glPauseTransformFeedback
#define glResumeTransformFeedback ov_glResumeTransformFeedback
#define glTransformFeedbackVaryings ov_glTransformFeedbackVaryings
// Sets the indexed binding and the general one of the same target together, so restoring only one
// of them leaves the other changed.
#define glBindBufferBase ov_glBindBufferBase
#define glGetQueryiv ov_glGetQueryiv
#define glGenSamplers ov_glGenSamplers
#define glDeleteSamplers ov_glDeleteSamplers
#define glSamplerParameteri ov_glSamplerParameteri

namespace ovgl {
// Loads every entry point; true when all were found. Thread-safe, runs once
// per process; needs a current context (Windows resolves per context kind).
bool Load();
// Name of the first entry point that could not be found, or "".
const char* MissingFunction();
// Whether the current context lists the extension. An entry point alone says
// nothing: eglGetProcAddress answers for every name.
bool ContextHasExtension(const char* name);
}  // namespace ovgl
