#version 410 core
// Body velocity by Lucas-Kanade flow on the soft mask, carried and faded by
// persistence, and a damped spring (about 1.6 Hz, damping ratio 0.35) driven
// by the body's acceleration. One pass writes both RGBA16F outputs: the
// spring velocity and this frame's signal at location 0, the body velocity
// and the spring displacement at location 1.
in vec2 uv;
layout(location = 0) out vec4 springOut;
layout(location = 1) out vec4 bodyOut;
uniform sampler2D fieldTex;  // mask field: g soft mask, a luma
uniform sampler2D physTex;   // previous: rg velocity, ba displacement
uniform sampler2D physVTex;  // previous: rg spring velocity, b soft mask, a luma
// Largest steps of the soft mask and luma per 4 x 4 texels
// (physics_tiles.frag); useTiles 0: the window is summed everywhere.
uniform sampler2D tileTex;
uniform int useTiles;
uniform int tile;  // field texels along a tile side
uniform int flatOnly;  // 1: the former tiles (physics_tiles.frag), for comparison
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;
// 0: both outputs; 1: the body output at location 0, for a target of its
// own (the split reference, whose stage 0 keeps location 0 alone).
uniform int stage;

const float STIFFNESS = 101.0;

float sig(vec2 p) {
  vec4 f = texture(fieldTex, p);
  return 0.75 * f.g + 0.25 * f.a;
}
float previousSig(vec2 p) {
  vec4 v = texture(physVTex, p);
  return 0.75 * v.b + 0.25 * v.a;
}

// The greatest steps and velocity (physics_tiles.frag) over the tiles of
// every texel the flow window and the neighbour spread read: they reach 4
// texels out, filtered over 2 (5 with rounding).
vec4 reachTiles() {
  ivec2 k = ivec2(gl_FragCoord.xy), n = textureSize(fieldTex, 0);
  ivec2 lo = max(k - 5, ivec2(0)) / tile, hi = min(k + 5, n - 1) / tile;
  if (flatOnly != 0) {  // the former tiles: ranges, flat windows only
    vec4 r = texelFetch(tileTex, lo, 0);
    for (int y = lo.y; y <= hi.y; ++y)
      for (int x = lo.x; x <= hi.x; ++x) {
        vec4 v = texelFetch(tileTex, ivec2(x, y), 0);
        r = vec4(min(r.x, v.x), max(r.y, v.y), min(r.z, v.z), max(r.w, v.w));
      }
    return r.x == r.y && r.z == r.w ? vec4(0.0, 0.0, 1.0, 0.0) : vec4(1.0);
  }
  vec4 m = vec4(0.0);
  for (int y = lo.y; y <= hi.y; ++y)
    for (int x = lo.x; x <= hi.x; ++x) m = max(m, texelFetch(tileTex, ivec2(x, y), 0));
  return m;
}

// Where the gradients are too small for the confidence to be above 0 (the
// structure term tr at most 20), the velocity is the carried one whatever
// the flow says: mix(carry, vn, 0). A pair of samples 2 texels apart along
// x shares its rows' weights and spans at most 4 texels of each row, so it
// differs by at most 3 of the largest steps along x; the same along y. With
// the window's weights summing to 10.86, tr is at most 10.86 (Gx^2 + Gy^2)
// for the greatest gradients Gx, Gy that allows; the window is summed where
// that bound is above 10, half of 20, a margin for the half-float steps and
// the float sums.
bool untrackable(vec4 reach) {
  vec2 g = 3.0 * reach.xy / (2.0 * fieldTexel);
  return 10.86 * dot(g, g) <= 10.0;
}

void main() {
  vec2 e = fieldTexel;
  float sxx = 0.0, sxy = 0.0, syy = 0.0, sxt = 0.0, syt = 0.0;
  vec4 reach = useTiles != 0 ? reachTiles() : vec4(1.0);
  if (!untrackable(reach)) {
    for (int j = -2; j <= 2; ++j)
      for (int i = -2; i <= 2; ++i) {
        vec2 q = uv + vec2(float(i), float(j)) * 1.5 * e;
        float gx = (sig(q + vec2(e.x, 0.0)) - sig(q - vec2(e.x, 0.0))) / (2.0 * e.x);
        float gy = (sig(q + vec2(0.0, e.y)) - sig(q - vec2(0.0, e.y))) / (2.0 * e.y);
        float t = (sig(q) - previousSig(q)) / dt;
        float w = exp(-0.25 * float(i * i + j * j));
        sxx += w * gx * gx;
        sxy += w * gx * gy;
        syy += w * gy * gy;
        sxt += w * gx * t;
        syt += w * gy * t;
      }
  }
  float tr = sxx + syy;
  float lam = 0.02 * tr + 0.001;
  float det = (sxx + lam) * (syy + lam) - sxy * sxy;
  vec2 vn = -vec2((syy + lam) * sxt - sxy * syt, (sxx + lam) * syt - sxy * sxt) / max(det, 1e-6);
  vn = clamp(vn, -4.0, 4.0);
  vn *= smoothstep(0.03, 0.09, length(vn));  // keying and sensor noise is not motion
  float confidence = smoothstep(20.0, 200.0, tr) * warm;

  // Where every velocity the spread reads is 0, so is their weighted mean
  // (+0, whatever the zeros' signs); a loop of no turns is skipped, where a
  // branch would be run for every pixel.
  bool noneToSpread = reach.z == 0.0;
  vec2 nsum = vec2(0.0);
  float wsum = 0.0;
  for (int k = 0; k < (noneToSpread ? 0 : 8); ++k) {
    float a = 6.28318531 * float(k) / 8.0;
    vec2 q = uv + vec2(cos(a), sin(a)) * 2.5 * e;
    float w = 0.3 + texture(fieldTex, q).g;  // velocities from inside the body count more
    nsum += w * texture(physTex, q).rg;
    wsum += w;
  }
  vec2 nbr = noneToSpread ? vec2(0.0) : nsum / wsum;

  vec4 f = texture(fieldTex, uv);
  vec4 pp = texture(physTex, uv);
  vec4 vp = texture(physVTex, uv);
  float inside = smoothstep(0.3, 0.7, f.g);
  float keep = exp(-dt * mix(4.0, 1.5, inside));
  vec2 vel = mix(mix(nbr, pp.rg, 0.35) * keep, vn, 0.6 * confidence) * warm;
  vec2 acc = clamp((vel - pp.rg) / dt, -6.0, 6.0);
  float damping = 2.0 * 0.35 * sqrt(STIFFNESS);
  vec2 sv = vp.rg + (-STIFFNESS * pp.ba - damping * vp.rg - 3.0 * acc * inertia) * dt;
  vec2 d = clamp(pp.ba + sv * dt, -0.08, 0.08);
  vec4 body = vec4(vel, d * warm);
  springOut = stage == 1 ? body : vec4(sv * warm, f.g, f.a);
  bodyOut = body;
}
