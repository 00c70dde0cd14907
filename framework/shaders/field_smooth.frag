#version 410 core
// Temporal smoothing of the mask field: each channel moves at least amin of
// the way to the new value, and takes large changes at once.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;

void main() {
  vec4 cur = texture(curTex, uv);
  if (warm < 0.5) {
    fragColor = cur;
    return;
  }
  vec4 prev = texture(prevTex, uv);
  vec4 a = clamp(amin + smoothstep(0.06, 0.35, abs(cur - prev)), 0.0, 1.0);
  fragColor = mix(prev, cur, a);
}
