#version 410 core
// The framework's pass vertex shader: the full-screen quad, 0..1 coordinates as uv.
layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;
out vec2 uv;
void main() {
  gl_Position = vPosition;
  uv = vUV;
}
