// Program links that run on the driver's own threads where the context has
// GL_KHR_parallel_shader_compile (or the ARB form): the link is issued and
// its completion polled, so no frame waits for a driver compile.
#pragma once
#include <string>

#include "gl/objects.h"

namespace ovgl {

// Whether the current context links in the background. Where it grants no
// compiler thread yet, asks the driver for as many as it likes; false (and
// nothing asked) without the extension.
bool StartBackgroundLinking();

// Compiles both stages and links them with vPosition at 0 and vUV at 1 as
// LinkProgram does, without asking for any status: an empty name only when
// GL could not create the objects.
ProgramName IssueLink(const std::string& vertexSource, const std::string& fragmentSource);

enum class LinkState { Linking, Linked, Failed };
// Never waits: Linking while the driver works on it, then the link status.
LinkState PollLink(GLuint program);
// Waits for the link to end; Linked or Failed.
LinkState WaitForLink(GLuint program);
// The driver's link log of a program.
std::string ProgramLog(GLuint program);

}  // namespace ovgl
