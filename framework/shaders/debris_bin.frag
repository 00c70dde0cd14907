#version 410 core
// Which pieces can touch each tile of the output (16 x 16 pixels): the
// drawing pass then visits only those instead of all 96 per pixel. A piece
// counts when its reach (as the drawing pass rejects it) or its contact
// shadow meets the tile. Four channels of 24 piece bits, exact in float.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform vec2 tiles;
uniform float lastDt;
uniform float aspect;
uniform float mFlutA, mStretch, mExpand;

const float CAMERA = 2.0;
const float MARGIN = 1e-3;  // rounding between the tile of a pixel and its rectangle
// Past six widths the contact shadow is below 1e-7.
const float SHADOW_WIDTHS = 6.0;

void main() {
  vec2 t = floor(gl_FragCoord.xy);
  vec2 lo = vec2(t.x / tiles.x * aspect, t.y / tiles.y);
  vec2 hi = vec2((t.x + 1.0) / tiles.x * aspect, (t.y + 1.0) / tiles.y);
  vec2 C = vec2(0.5 * aspect, 0.5);
  vec4 bits = vec4(0.0);
  for (int i = 0; i < 96; ++i) {
    ivec2 texel = ivec2(i, 0);
    vec4 s1 = texelFetch(s1Tex, texel, 0);
    if (s1.x <= 0.0) continue;
    vec4 s0 = texelFetch(s0Tex, texel, 0);
    float z = texelFetch(s3Tex, texel, 0).x;
    float persp = CAMERA / max(CAMERA + z, 0.35);
    vec2 cp = C + (vec2(s0.x * aspect, s0.y) - C) * persp;
    float spd = length(vec2(s0.z * aspect, s0.w) * persp);
    float sz0 = texelFetch(s2Tex, texel, 0).x * persp;
    float reach = sz0 * (1.0 + 8.0 * mStretch * spd) * (1.0 + mExpand) * 1.7 + 0.2 * mFlutA + 1.5 * spd * lastDt;
    bool touches = length(clamp(cp, lo, hi) - cp) <= reach + MARGIN;
    if (!touches && s1.x >= 0.001 && s0.y - 0.03 < 0.2 && lo.y < 0.08)
      touches = abs(clamp(cp.x, lo.x, hi.x) - cp.x) <= SHADOW_WIDTHS * sz0 + MARGIN;
    if (touches) {
      int c = i / 24;
      bits[c] += exp2(float(i - 24 * c));
    }
  }
  fragColor = bits;
}
