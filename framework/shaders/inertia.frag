#version 410 core
// The spring displacement low-passed once per frame on the field grid (9
// golden-angle taps, the centre counted twice), for outputs too large to
// take the taps per pixel.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D physTex;
uniform float heightOverWidth;

void main() {
  vec2 sum = 2.0 * texture(physTex, uv).ba;
  float weight = 2.0;
  for (int k = 1; k < 9; ++k) {
    float a = 2.39996 * float(k);
    float r = 0.04 * sqrt(float(k) / 8.0);
    sum += texture(physTex, clamp(uv + r * vec2(cos(a) * heightOverWidth, sin(a)), 0.0, 1.0)).ba;
    weight += 1.0;
  }
  fragColor = vec4(sum / weight, 0.0, 1.0);
}
