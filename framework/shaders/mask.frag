#version 410 core
// Mask pass: per field texel, the mean of four input taps of the mask value
// (alpha, luma key or full frame) and of luma times alpha.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;

void tap(vec2 p, int mode, inout float mask, inout float light) {
  vec4 c = texture(inputTexture, clamp(p, 0.0, 1.0) * maxUV);
  vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
  float y = dot(s, vec3(0.299, 0.587, 0.114));
  if (mode == 1) mask += c.a >= 1e-4 ? smoothstep(lumaKey - 0.04, lumaKey + 0.04, y) : 0.0;
  else if (mode == 2) mask += 1.0;
  else mask += c.a;
  light += y * c.a;
}

void main() {
  int mode = int(floor(maskMode + 0.5));
  vec2 q = 0.25 * fieldTexel;
  float mask = 0.0, light = 0.0;
  tap(uv + vec2(-q.x, -q.y), mode, mask, light);
  tap(uv + vec2(q.x, -q.y), mode, mask, light);
  tap(uv + vec2(-q.x, q.y), mode, mask, light);
  tap(uv + vec2(q.x, q.y), mode, mask, light);
  fragColor = vec4(0.25 * mask, 0.0, 0.0, 0.25 * light);
}
