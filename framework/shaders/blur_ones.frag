#version 410 core
// The blur passes in Full Frame, where the mask is 1 at every texel and so
// is every blur of it: the weighted mean of ones is 1 to within a float
// step, which the half-float target rounds to 1 exactly. r and a pass
// through as the summing passes hand them on. A program of its own: the
// rasteriser runs a branch's taps for every pixel whether or not it is taken.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;

void main() {
  vec4 c = texture(src, uv);
  fragColor = vec4(c.r, 1.0, 1.0, c.a);
}
