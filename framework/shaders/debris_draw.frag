#version 410 core
// Debris drawing into the host framebuffer: the effect picture with the
// pieces in front of it and behind it, each piece lit like an object in the
// room or glowing, with perspective, motion blur and a contact shadow on
// the floor. Each pixel visits only the pieces its tile lists, in piece
// order, and rejects most of those by their reach.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D fxTex;
uniform sampler2D atlasTex;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform sampler2D binTex;  // per tile: bits of the pieces that can touch it
uniform vec2 tiles;
uniform float lastDt;
uniform float aspect;
uniform float ptime;
uniform float mLife;
uniform float mFlutA, mFlutW, mStretch, mExpand, mTwinkle, mAdditive, mQuant;
uniform int mShape;

const float CAMERA = 2.0;
const vec3 KEY = vec3(-0.4472, 0.6202, 0.6202);
const float PI = 3.14159265;
const vec2 CELLS = vec2(12.0, 8.0);

float h21(vec2 p) {
  p = fract(p * vec2(123.34, 456.21));
  p += dot(p, p + 45.32);
  return fract(p.x * p.y);
}
vec3 unpm(vec4 c, vec3 d) { return c.a > 0.001 ? c.rgb / c.a : d; }
float satan(float y, float x) { return abs(x) + abs(y) < 1e-20 ? 0.0 : atan(y, x); }
float maxOf(vec3 v) { return max(v.r, max(v.g, v.b)); }

void main() {
  vec4 f = texture(fxTex, uv);
  vec2 P = vec2(uv.x * aspect, uv.y);
  vec2 C = vec2(0.5 * aspect, 0.5);
  vec4 front = vec4(0.0), back = vec4(0.0);
  vec3 glowF = vec3(0.0), glowB = vec3(0.0);
  float shadow = 0.0;

  // What surrounds this pixel: drops mirror it, lit pieces pick it up.
  vec4 around = 0.25 * (texture(fxTex, uv + vec2(0.05 / aspect, 0.0)) + texture(fxTex, uv - vec2(0.05 / aspect, 0.0)) +
                        texture(fxTex, uv + vec2(0.0, 0.05)) + texture(fxTex, uv - vec2(0.0, 0.05)));
  vec3 env = unpm(around, vec3(0.0)) * min(around.a + 0.15, 1.0);
  vec3 floorColour = unpm(texture(fxTex, vec2(uv.x, 0.04)), env);

  ivec2 tile = clamp(ivec2(uv * tiles), ivec2(0), ivec2(tiles) - 1);
  uvec4 bins = uvec4(texelFetch(binTex, tile, 0));  // exact integers below 2^24
  // The tile's pieces in piece order, as the compositing needs.
  for (int group = 0; group < 4; ++group)
  for (uint bits = bins[group]; bits != 0u; bits &= bits - 1u) {
    int i = 24 * group + findLSB(bits);
    ivec2 texel = ivec2(i, 0);
    vec4 s0 = texelFetch(s0Tex, texel, 0);
    vec4 s1 = texelFetch(s1Tex, texel, 0);
    vec4 s3 = texelFetch(s3Tex, texel, 0);
    float life = s1.x;
    float z = s3.x;
    float persp = CAMERA / max(CAMERA + z, 0.35);
    vec2 cp = C + (vec2(s0.x * aspect, s0.y) - C) * persp;
    vec2 vP = vec2(s0.z * aspect, s0.w) * persp;
    float spd = length(vP);
    vec4 s2 = texelFetch(s2Tex, texel, 0);
    float sz0 = s2.x * persp;
    float reach = sz0 * (1.0 + 8.0 * mStretch * spd) * (1.0 + mExpand) * 1.7 + 0.2 * mFlutA + 1.5 * spd * lastDt;
    vec2 d0 = P - cp;

    float height = s0.y - 0.03;
    if (life >= 0.001 && height < 0.2 && uv.y < 0.08) {
      vec2 q = vec2(P.x - cp.x, 5.0 * (P.y - 0.03));
      shadow = max(shadow, exp(-dot(q, q) / max(2.0 * sz0 * sz0, 1e-6)) * exp(-12.0 * max(height, 0.0)) * 0.5);
    }
    if (length(d0) > reach || life <= 0.0) continue;

    float age = (1.0 - life) * mLife;
    float ph = s2.y;
    float endB = 1.0 - smoothstep(0.0, 0.5, life);
    float sz = sz0 * (1.0 + mExpand * (1.0 - life)) * (1.0 + 0.35 * endB);
    vec2 d = d0 - vec2(mFlutA / max(mFlutW, 0.001) * sin(mFlutW * age + ph), 0.0) * persp;

    // One frame of shutter.
    float blurLen = spd * lastDt * 0.5 / max(sz, 1e-4);
    vec2 travel = spd > 1e-4 ? vP / spd : vec2(0.0);
    if (mShape != 3 && mShape != 6 && spd > 1e-4) d -= travel * dot(d, travel) * (1.0 - 1.0 / (1.0 + blurLen));
    if (mQuant > 0.5) {
      float q = max(sz, 0.004);
      d = P - (floor(cp / q) + 0.5) * q;
    }

    float angle = s1.z, tilt = s3.z;
    if (mFlutW > 0.0) {
      angle += 0.7 * sin(mFlutW * age + 1.3 * ph);
      tilt += 0.9 * sin(0.7 * mFlutW * age + ph);
    }
    // Edge-on pieces are foreshortened; leaves glide face-on.
    float fore = max(abs(cos(tilt)), mShape == 2 ? 0.38 : 0.2);
    float ca = cos(angle), sa = sin(angle);
    vec2 l = vec2(ca * d.x + sa * d.y, -sa * d.x + ca * d.y) / sz;
    vec2 lf = vec2(l.x / fore, l.y);
    vec3 n = normalize(vec3(ca * sin(tilt), sa * sin(tilt), cos(tilt)));
    float dif = abs(dot(n, KEY));
    float backside = cos(tilt) < 0.0 ? 0.62 : 1.0;

    vec2 cell = vec2(float(i % 12), float(i / 12));
    vec4 centre = texture(atlasTex, (cell + 0.5) / CELLS);
    float m = 0.0, thickness = 0.0, emissive = 0.0;
    vec4 c = vec4(0.0);
    if (mShape == 0) {
      float theta = satan(lf.y, lf.x);
      float rr = 0.72 + 0.14 * sin(3.0 * theta + ph) + 0.08 * sin(5.0 * theta + 1.7 * ph);
      float r = length(lf);
      m = 1.0 - smoothstep(rr - 0.06, rr, r);
      thickness = 0.35 * smoothstep(rr - 0.12 - 0.25 * (1.0 - fore), rr - 0.04, r);
      c = texture(atlasTex, (cell + clamp(0.5 * lf + 0.5, 0.02, 0.98)) / CELLS);
    } else if (mShape == 1) {
      float sides = 3.0 + floor(3.0 * fract(0.37 * ph));
      float theta = satan(lf.y, lf.x);
      float rp = 0.82 * cos(PI / sides) / cos(mod(theta + ph, 2.0 * PI / sides) - PI / sides);
      float r = length(lf);
      m = 1.0 - smoothstep(rp - 0.03, rp, r);
      thickness = smoothstep(rp - 0.1 - 0.35 * (1.0 - fore), rp - 0.02, r);
      c = texture(atlasTex, (cell + clamp(0.5 * lf + 0.5, 0.02, 0.98)) / CELLS);
      c.rgb += 0.3 * thickness * c.a;  // the cut edge catches light
    } else if (mShape == 2) {
      float w = 0.42 * pow(max(1.0 - lf.y * lf.y, 0.0), 0.7);
      m = abs(lf.y) <= 1.0 ? 1.0 - smoothstep(w - 0.05, w, abs(lf.x)) : 0.0;
      thickness = 0.25 * smoothstep(w - 0.1, w - 0.02, abs(lf.x));
      c = texture(atlasTex, (cell + clamp(0.5 * lf + 0.5, 0.02, 0.98)) / CELLS);
      c.rgb *= 0.85 + 0.3 * smoothstep(-0.4, 0.4, lf.x);
      c.rgb += vec3(0.12, 0.14, 0.05) * exp(-90.0 * lf.x * lf.x) * c.a;  // midrib
    } else if (mShape == 3) {
      vec2 e = spd > 1e-4 ? travel : vec2(0.0, -1.0);
      vec2 q = vec2(dot(d, e), e.x * d.y - e.y * d.x) / sz;
      q.x /= 1.0 + 8.0 * mStretch * spd + blurLen;
      m = 1.0 - smoothstep(0.85, 1.0, length(q));
      vec3 nd = vec3(0.9 * q, sqrt(max(1.0 - 0.81 * dot(q, q), 0.0)));
      float fr = pow(1.0 - nd.z, 3.0);
      vec3 body = unpm(centre, vec3(0.6));
      vec3 colour = mix(1.05 * body + 0.08, env + 0.6 * body + 0.25, fr) +
                    vec3(1.0) * pow(max(reflect(-KEY, nd).z, 0.0), 50.0) * 1.6;
      float alpha = 0.85 + 0.15 * fr;
      c = vec4(colour * alpha, alpha);
    } else if (mShape == 4) {
      float rot = age * (0.6 + 0.4 * fract(ph));
      vec2 o1 = 0.45 * vec2(cos(ph + rot), sin(ph + rot));
      vec2 o2 = 0.4 * vec2(cos(1.7 * ph - rot), sin(1.7 * ph - rot));
      m = 0.32 * (exp(-2.2 * dot(l, l)) + 0.7 * exp(-3.0 * dot(l - o1, l - o1)) +
                  0.6 * exp(-3.5 * dot(l - o2, l - o2)));
      c = vec4(unpm(texture(atlasTex, (cell + clamp(0.15 * l + 0.5, 0.02, 0.98)) / CELLS), vec3(0.5)), 1.0);
      emissive = mAdditive;
    } else if (mShape == 5) {
      // 14..24 rad/s in steps of 1/1000: whole turns per clock period.
      float tw = 0.55 + 0.45 * sin(ptime * (14.0 + 0.001 * floor(10000.0 * fract(ph))) + 5.0 * ph);
      m = (exp(-14.0 * dot(l, l)) + 0.5 * (exp(-22.0 * abs(l.x)) * exp(-1.5 * l.y * l.y) +
                                           exp(-22.0 * abs(l.y)) * exp(-1.5 * l.x * l.x))) *
          mix(1.0, tw, mTwinkle);
      c = vec4(1.6 * mix(unpm(centre, vec3(1.0)), vec3(1.0), 0.35), 1.0);
      emissive = 1.0;
    } else if (mShape == 6) {
      vec2 e = spd > 1e-4 ? travel : vec2(0.0, 1.0);
      vec2 q = vec2(dot(d, e), e.x * d.y - e.y * d.x) / sz;
      float len = 1.0 + 14.0 * mStretch * spd + blurLen;
      float along = clamp(q.x / len, -1.0, 0.3);
      m = exp(-6.0 * q.y * q.y) * smoothstep(-1.0, -0.2, along) * (1.0 - smoothstep(0.0, 0.3, q.x / len)) *
          mix(1.0, 0.7 + 0.3 * sin(30.0 * ptime + 7.0 * ph), mTwinkle);
      float cooling = smoothstep(0.0, 1.0, age / max(mLife, 0.001));
      vec3 hot = 1.8 * mix(unpm(centre, vec3(1.0, 0.7, 0.3)), vec3(1.0, 0.95, 0.8), 0.4);
      c = vec4(mix(hot, vec3(1.0, 0.35, 0.08), 0.6 * cooling), 1.0);
      emissive = 1.0;
    } else if (mShape == 7) {
      m = 1.0 - smoothstep(0.7, 1.0, length(l));
      c = vec4(unpm(centre, vec3(0.7)) * (0.8 + 0.4 * h21(vec2(float(i), 3.0))), 1.0);
    } else {
      if (h21(vec2(float(i), floor(15.0 * ptime))) < 0.18) continue;  // flicker
      vec2 lq = d / sz;
      float box = max(abs(lq.x), abs(lq.y));
      m = box <= 0.7 ? 1.0 : 0.0;
      thickness = box >= 0.55 ? 0.4 : 0.0;
      c = texture(atlasTex, (cell + clamp(0.5 * lq + 0.5, 0.02, 0.98)) / CELLS);
    }

    if (emissive <= 0.0 && mShape != 3) {
      // Lit like an object in the room.
      vec3 albedo = unpm(c, vec3(0.5));
      vec3 bounce = floorColour * 0.25 * exp(-10.0 * max(height, 0.0));
      vec3 colour = albedo * (0.34 + 0.8 * dif) * backside + 0.45 * env * albedo + bounce * albedo;
      colour = mix(colour, 0.55 * colour, thickness);
      if (mShape == 1 || mShape == 8) colour += vec3(1.0) * pow(max(reflect(-KEY, n).z, 0.0), 40.0) * 0.8;
      c = vec4(min(colour, vec3(1.0)) * c.a, c.a);
    }

    c.rgb *= 0.72 + 0.56 * fract(3.17 * ph);
    if (mShape == 4) m /= pow(1.0 + mExpand * (1.0 - life), 2.0);  // same mass over a bigger area
    if (mShape == 5) m += 0.18 / (1.0 + 10.0 * dot(l, l));         // halo

    float blob = 0.85 * exp(-1.6 * dot(lf, lf));
    m = mix(m, min(m, blob) + 0.35 * blob, endB) * (1.0 - 0.85 * endB);

    m *= 1.0 - 0.35 * clamp(0.35 * abs(z), 0.0, 0.6);
    if (z > 0.0) c.rgb *= 1.0 - clamp(0.18 * z, 0.0, 0.45);
    m *= smoothstep(0.0, 0.3, life) / (1.0 + 0.3 * blurLen);
    if (m <= 0.001) continue;

    bool inFront = z < -0.05;
    vec3 glow = c.rgb * m * emissive;
    if (inFront)
      glowF += glow;
    else
      glowB += glow;
    c *= (1.0 - emissive) * m;
    if (inFront)
      front = c + front * (1.0 - c.a);
    else
      back = c + back * (1.0 - c.a);
  }

  vec4 gB = vec4(glowB, clamp(maxOf(glowB), 0.0, 1.0));
  vec4 gF = vec4(glowF, clamp(maxOf(glowF), 0.0, 1.0));
  vec4 behind = back + gB * (1.0 - back.a);
  behind += vec4(0.0, 0.0, 0.0, shadow) * (1.0 - behind.a);
  // Pieces behind the person show only where the effect is transparent.
  vec4 res = f + behind * (1.0 - f.a);
  vec4 ahead = front + gF * (1.0 - front.a);
  vec4 outColour = ahead + res * (1.0 - ahead.a);
  outColour.a = clamp(outColour.a, 0.0, 1.0);
  outColour.rgb = clamp(outColour.rgb, vec3(0.0), vec3(outColour.a));
  fragColor = outColour;
}
