// The GL state a host hands to a plug-in and expects back after every call.
// Read() takes every checked piece (bindings of programs, pipelines, vertex
// arrays, buffers, framebuffers, textures and samplers on units 0..15;
// viewports and scissor; per-buffer blending and colour masks; depth,
// stencil, culling, polygon mode, rasterizer discard, sRGB and the other
// switches; the pixel store; transform feedback and running queries) as
// text; Differences() names what changed since. Reading costs a few hundred
// glGet calls; it switches the active unit to read the bindings and puts it
// back.
#pragma once
#include <string>
#include <vector>

#include "gl/gl.h"

namespace glstate {

// A clean host: every GL default, with its framebuffer bound for drawing
// and reading and its viewport.
struct Expected {
  GLuint framebuffer = 0;
  GLint viewport[4] = {0, 0, 0, 0};
};

struct Reading {
  std::string name, value;
};
using Readings = std::vector<Reading>;

// Every checked piece of state as it is now.
Readings Read();
// What a clean host has, for the pieces whose clean value does not depend on
// the window (the scissor boxes and viewports 1.. are left out).
Readings Clean(const Expected& expected);

// One line per piece that differs from `before` ("current program is 3,
// expected 0"); only the pieces `before` holds are compared. A pending GL
// error counts as a difference and is cleared by reading it.
std::vector<std::string> Differences(const Readings& before);
std::vector<std::string> Differences(const Expected& expected);

// Differences joined with "; ", or "" when there are none.
std::string DescribeDifferences(const Readings& before);
std::string DescribeDifferences(const Expected& expected);

}  // namespace glstate
