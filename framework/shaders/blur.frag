#version 410 core
// Separable blur of the mask: a small Gaussian (sigma 2 texels) into g and a
// large one (15 taps 3 texels apart) into b. Pass 0 blurs r along x; pass 1
// blurs g and b along y. r and a pass through.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;
uniform vec2 dir;
uniform int passIndex;

void main() {
  vec4 c = texture(src, uv);
  float small = 0.0, smallW = 0.0;
  for (int i = -4; i <= 4; ++i) {
    float w = exp(-float(i * i) / 8.0);
    vec4 s = texture(src, uv + float(i) * dir);
    small += w * (passIndex == 0 ? s.r : s.g);
    smallW += w;
  }
  float large = 0.0, largeW = 0.0;
  for (int i = -7; i <= 7; ++i) {
    float w = exp(-float(i * i) / 32.0);
    vec4 s = texture(src, uv + 3.0 * float(i) * dir);
    large += w * (passIndex == 0 ? s.r : s.b);
    largeW += w;
  }
  fragColor = vec4(c.r, small / smallW, large / largeW, c.a);
}
