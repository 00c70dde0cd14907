// ======================================================= OstrelFX common
// Coordinates: uv is 0..1 over the visible picture, origin bottom-left; the
// input texture is read at uv * maxUV. P space is (uv.x * ASPECT(), uv.y),
// so distances are isotropic, and one output pixel is PX(). Colours are
// premultiplied RGBA throughout: layers combine with over(), looks end with
// safePM().
#define PI 3.14159265359
#define TAU 6.28318530718

uniform vec2 maxUV;
// Main-pass pixels per output pixel: below 1 when Render Scale draws the
// main pass smaller than the output; sizes given in pixels stay output pixels.
uniform float fxPixelScale;
uniform sampler2D maskField;    // r mask, g small blur, b large blur, a luma
uniform vec2 fieldTexel;
uniform float beatClock;        // host bars elapsed, fractional
uniform sampler2D motionField;  // r motion history, g raw motion, b luma
uniform sampler2D physField;    // rg body velocity (uv/s), ba spring displacement (uv)
uniform sampler2D stateTex;
uniform vec2 stateTexel;
uniform float stateDt;
uniform int stateIter;
uniform sampler2D echoTex0;
uniform sampler2D echoTex1;
uniform sampler2D echoTex2;
uniform sampler2D echoTex3;
uniform vec4 echoAge;
uniform int echoCount;
uniform sampler2D preTex;
uniform vec2 preTexel;

vec4 motionAt(vec2 p) { return texture(motionField, clamp(p, 0.0, 1.0)); }
vec2 bodyVel(vec2 p) { return texture(physField, clamp(p, 0.0, 1.0)).rg; }
vec2 inertiaD(vec2 p) { return texture(physField, clamp(p, 0.0, 1.0)).ba; }
vec4 echoAt(int i, vec2 p) {
  p = clamp(p, 0.0, 1.0);
  if (i == 0) return texture(echoTex0, p);
  if (i == 1) return texture(echoTex1, p);
  if (i == 2) return texture(echoTex2, p);
  return texture(echoTex3, p);
}
vec4 stateAt(vec2 p) { return texture(stateTex, clamp(p, 0.0, 1.0)); }
vec4 stateCell(vec2 p) {
  ivec2 size = textureSize(stateTex, 0);
  return texelFetch(stateTex, clamp(ivec2(p * vec2(size)), ivec2(0), size - 1), 0);
}
vec4 preAt(vec2 p) { return texture(preTex, clamp(p, 0.0, 1.0)); }
// Per-cell data: every texel of a cell holds the same values, so no filtering.
vec4 preCell(vec2 p) {
  ivec2 size = textureSize(preTex, 0);
  return texelFetch(preTex, clamp(ivec2(p * vec2(size)), ivec2(0), size - 1), 0);
}

float ASPECT() { return resolution.x / max(resolution.y, 1.0); }
float PX() { return fxPixelScale / max(resolution.y, 1.0); }
// 1 on every other output row; its mean 0.5 where the main pass is too
// coarse to draw single output rows.
float ODD_ROW() { return fxPixelScale >= 0.999 ? step(0.5, fract(0.5 * gl_FragCoord.y)) : 0.5; }
vec2 toP(vec2 uv) { return vec2(uv.x * ASPECT(), uv.y); }
vec2 toUV(vec2 P) { return vec2(P.x / ASPECT(), P.y); }
// rot2(a) * v turns v counter-clockwise by a.
mat2 rot2(float a) {
  float c = cos(a), s = sin(a);
  return mat2(c, s, -s, c);
}

// Arithmetic hashes: no sine, no texture.
float hash11(float p) {
  p = fract(p * 0.1031);
  p *= p + 33.33;
  p *= p + p;
  return fract(p);
}
float hash21(vec2 p) {
  vec3 q = fract(vec3(p.xyx) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
vec2 hash22(vec2 p) {
  vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
  q += dot(q, q.yzx + 33.33);
  return fract((q.xx + q.yz) * q.zy);
}
vec3 hash32(vec2 p) {
  vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
  q += dot(q, q.yxz + 33.33);
  return fract((q.xxy + q.yzz) * q.zyx);
}
float vnoise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = hash21(i), b = hash21(i + vec2(1.0, 0.0));
  float c = hash21(i + vec2(0.0, 1.0)), d = hash21(i + vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

// 3D simplex noise, range about -1..1.
vec3 _m289(vec3 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec4 _m289(vec4 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec4 _perm(vec4 x) { return _m289(((x * 34.0) + 1.0) * x); }
vec4 _tis(vec4 r) { return 1.79284291400159 - 0.85373472095314 * r; }
float snoise(vec3 v) {
  const vec2 C = vec2(1.0 / 6.0, 1.0 / 3.0);
  const vec4 D = vec4(0.0, 0.5, 1.0, 2.0);
  vec3 i = floor(v + dot(v, C.yyy));
  vec3 x0 = v - i + dot(i, C.xxx);
  vec3 g = step(x0.yzx, x0.xyz);
  vec3 l = 1.0 - g;
  vec3 i1 = min(g.xyz, l.zxy);
  vec3 i2 = max(g.xyz, l.zxy);
  vec3 x1 = x0 - i1 + C.xxx;
  vec3 x2 = x0 - i2 + C.yyy;
  vec3 x3 = x0 - D.yyy;
  i = _m289(i);
  vec4 p = _perm(_perm(_perm(i.z + vec4(0.0, i1.z, i2.z, 1.0)) + i.y + vec4(0.0, i1.y, i2.y, 1.0)) + i.x +
                 vec4(0.0, i1.x, i2.x, 1.0));
  float n_ = 0.142857142857;  // 1/7: gradients on a 7 x 7 grid
  vec3 ns = n_ * D.wyz - D.xzx;
  vec4 j = p - 49.0 * floor(p * ns.z * ns.z);
  vec4 x_ = floor(j * ns.z);
  vec4 y_ = floor(j - 7.0 * x_);
  vec4 x = x_ * ns.x + ns.yyyy;
  vec4 y = y_ * ns.x + ns.yyyy;
  vec4 h = 1.0 - abs(x) - abs(y);
  vec4 b0 = vec4(x.xy, y.xy);
  vec4 b1 = vec4(x.zw, y.zw);
  vec4 s0 = floor(b0) * 2.0 + 1.0;
  vec4 s1 = floor(b1) * 2.0 + 1.0;
  vec4 sh = -step(h, vec4(0.0));
  vec4 a0 = b0.xzyw + s0.xzyw * sh.xxyy;
  vec4 a1 = b1.xzyw + s1.xzyw * sh.zzww;
  vec3 p0 = vec3(a0.xy, h.x);
  vec3 p1 = vec3(a0.zw, h.y);
  vec3 p2 = vec3(a1.xy, h.z);
  vec3 p3 = vec3(a1.zw, h.w);
  vec4 norm = _tis(vec4(dot(p0, p0), dot(p1, p1), dot(p2, p2), dot(p3, p3)));
  p0 *= norm.x;
  p1 *= norm.y;
  p2 *= norm.z;
  p3 *= norm.w;
  vec4 m = max(0.6 - vec4(dot(x0, x0), dot(x1, x1), dot(x2, x2), dot(x3, x3)), 0.0);
  m = m * m;
  return 42.0 * dot(m * m, vec4(dot(p0, x0), dot(p1, x1), dot(p2, x2), dot(p3, x3)));
}
float fbm2(vec2 p) {
  float s = 0.0, a = 0.5;
  for (int k = 0; k < 5; ++k) {
    s += a * vnoise(p);
    p = rot2(0.5) * p * 2.03 + 11.7;
    a *= 0.5;
  }
  return s / 0.96875;
}
float fbm3(vec3 p) {
  float s = 0.0, a = 0.5;
  for (int k = 0; k < 4; ++k) {
    s += a * snoise(p);
    p = 2.02 * p + vec3(5.1, 1.7, 9.3);
    a *= 0.5;
  }
  return 0.5 + 0.5 * s / 0.9375;
}

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec4 srcPM(vec2 p) { return texture(inputTexture, clamp(p, 0.0, 1.0) * maxUV); }
vec3 srcRGB(vec2 p) {
  vec4 c = srcPM(p);
  return c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
}
// The person mask at full resolution.
float maskAt(vec2 p) {
  if (Scope < 0.5) return 1.0;
  vec4 c = srcPM(p);
  int m = int(Mask_Source + 0.5);
  if (m == 1) {
    vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
    return smoothstep(Luma_Key - 0.04, Luma_Key + 0.04, luma(s)) * (c.a >= 1e-4 ? 1.0 : 0.0);
  }
  if (m == 2) return 1.0;
  return c.a;
}
vec4 field(vec2 p) { return texture(maskField, clamp(p, 0.0, 1.0)); }

// The slopes of the relief at uv, from the field two texels either side: gB
// of the blurred mask (mostly the large blur), gL of the luma where the mask
// is on, gM of the mask itself; F is the field at uv.
struct Relief {
  vec4 F;
  vec2 gB, gL, gM;
};
Relief reliefAt(vec2 uv) {
  vec2 e = 2.0 * fieldTexel;
  Relief r;
  r.F = field(uv);
  vec4 Fxp = field(uv + vec2(e.x, 0.0)), Fxm = field(uv - vec2(e.x, 0.0));
  vec4 Fyp = field(uv + vec2(0.0, e.y)), Fym = field(uv - vec2(0.0, e.y));
  r.gB = vec2((0.65 * Fxp.b + 0.35 * Fxp.g) - (0.65 * Fxm.b + 0.35 * Fxm.g),
              (0.65 * Fyp.b + 0.35 * Fyp.g) - (0.65 * Fym.b + 0.35 * Fym.g));
  r.gL = vec2(Fxp.a - Fxm.a, Fyp.a - Fym.a) * step(0.2, r.F.r);
  r.gM = vec2(Fxp.r - Fxm.r, Fyp.r - Fym.r);
  return r;
}

// A lit relief from the keyed silhouette: the blurred mask is an inflated
// height field, luma adds fine relief; normalised so a flat input keeps its look.
vec3 vol3D(vec3 col, vec2 uv, float amt) {
  if (amt <= 0.001) return col;
  Relief rel = reliefAt(uv);
  vec4 F = rel.F;
  vec3 N = normalize(vec3(-(7.0 * rel.gB + 1.2 * rel.gM + 1.8 * rel.gL), 1.0));
  vec3 Ld = normalize(vec3(-0.45, 0.55, 0.7));
  vec3 H = normalize(Ld + vec3(0.0, 0.0, 1.0));
  float flatD = 0.3 + Ld.z;
  float flatS = pow(H.z, 40.0);
  float dif = (0.3 + clamp(dot(N, Ld), 0.0, 1.0)) / flatD;
  float rim = pow(1.0 - clamp(N.z, 0.0, 1.0), 1.6);
  float spc = max(pow(clamp(dot(N, H), 0.0, 1.0), 40.0) - flatS, 0.0);
  float ao = (1.0 - F.b < 0.02) ? 1.0 : 0.55 + 0.45 * smoothstep(0.0, 0.6, F.b);
  vec3 lit = col * dif * ao + (0.6 * col + 0.4) * rim * 0.7 + vec3(0.55 * spc);
  return mix(col, lit, amt * smoothstep(0.02, 0.25, F.r + 0.5 * F.g));
}
vec4 vol3DPM(vec4 pm, vec2 uv, float amt) {
  vec3 c = pm.a > 1e-4 ? pm.rgb / pm.a : vec3(0.0);
  return vec4(vol3D(c, uv, amt) * pm.a, pm.a);
}
float fieldChannel(vec2 p, int ch) { return field(p)[clamp(ch, 0, 3)]; }
// Central difference of one field channel, in field units per uv; points
// towards the inside of the person for the mask channels.
vec2 fieldGrad(vec2 p, int ch) {
  vec2 e = 1.5 * fieldTexel;
  float dx = fieldChannel(p + vec2(e.x, 0.0), ch) - fieldChannel(p - vec2(e.x, 0.0), ch);
  float dy = fieldChannel(p + vec2(0.0, e.y), ch) - fieldChannel(p - vec2(0.0, e.y), ch);
  return vec2(dx, dy) / (2.0 * e);
}
vec3 grad4(float t, vec3 a, vec3 b, vec3 c, vec3 d) {
  t = 3.0 * clamp(t, 0.0, 1.0);
  if (t < 1.0) return mix(a, b, t);
  if (t < 2.0) return mix(b, c, t - 1.0);
  return mix(c, d, t - 2.0);
}
vec3 hex(int h) { return vec3((h >> 16) & 255, (h >> 8) & 255, h & 255) / 255.0; }
vec4 outPM(vec3 c, float a) {
  a = clamp(a, 0.0, 1.0);
  return vec4(clamp(c, 0.0, 1.0) * a, a);
}
// The last guard of every look: NaN or infinity gives transparent black and
// rgb never exceeds alpha.
vec4 safePM(vec4 c) {
  if (any(isnan(c)) || any(isinf(c))) return vec4(0.0);
  c = clamp(c, 0.0, 1.0);
  return vec4(min(c.rgb, vec3(c.a)), c.a);
}
vec4 over(vec4 top, vec4 under) { return top + under * (1.0 - top.a); }
// ======================================================= end of OstrelFX common
vec2 bodyVelP(vec2 p) {
  vec2 v = 1.6 * bodyVel(p);
  return vec2(v.x * ASPECT(), v.y);
}
vec2 inertiaP(vec2 p) {
  vec2 d = inertiaD(p);
  return vec2(d.x * ASPECT(), d.y) * Inertia;
}
