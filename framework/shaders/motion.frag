#version 410 core
// Motion history on the field grid: r a trail that spreads and fades, g this
// frame's raw motion, b this frame's brightness (next frame's reference).
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;

float lumaAt(vec2 p) {
  vec3 c = texture(inputTexture, clamp(p, 0.0, 1.0) * maxUV).rgb;
  return dot(c, vec3(0.299, 0.587, 0.114));
}

void main() {
  vec2 q = 0.25 * fieldTexel;
  float lc = 0.25 * (lumaAt(uv + vec2(-q.x, -q.y)) + lumaAt(uv + vec2(q.x, -q.y)) + lumaAt(uv + vec2(-q.x, q.y)) +
                     lumaAt(uv + vec2(q.x, q.y)));
  vec4 p = texture(prevTex, uv);
  float thr = mix(0.14, 0.012, sens);
  float raw = smoothstep(thr, 2.5 * thr + 0.02, abs(lc - p.b)) * warm;
  float nb = 0.25 * (texture(prevTex, uv + vec2(fieldTexel.x, 0.0)).r + texture(prevTex, uv - vec2(fieldTexel.x, 0.0)).r +
                     texture(prevTex, uv + vec2(0.0, fieldTexel.y)).r + texture(prevTex, uv - vec2(0.0, fieldTexel.y)).r);
  // Trails blur out and fade; they never stick.
  float hist = max(raw, mix(p.r, nb, 0.5) * decay);
  fragColor = vec4(hist, raw, lc, 1.0);
}
