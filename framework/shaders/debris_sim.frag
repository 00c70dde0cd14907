#version 410 core
// Debris simulation: one texel per piece (96 x 1). Every stage computes the
// whole update of its piece and writes only its quarter of the state, so
// each output stays one RGBA32F target.
//   s0 position xy, velocity zw      s1 life, gravity, angle, spin
//   s2 size, variety, born, lifetime  s3 depth, depth velocity, tilt, tilt speed
in vec2 uv;
out vec4 fragColor;
uniform sampler2D fxTex;      // the effect, drawn into the debris main target
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D physTex;    // rg body velocity
uniform sampler2D fieldTex;   // mask field: r mask, g small blur, b large blur
uniform sampler2D motionTex;  // r motion trail
uniform sampler2D s3Tex;
uniform float useMotion;
uniform float dt;
uniform int stage;
uniform float aspect;
uniform float seed;
uniform float amount;
uniform float inertia;
uniform float mFloor;
uniform float mG, mTau, mInherit, mPop, mSpin, mLife, mSizeMin, mSizeMax, mSpawn, mDrip, mTurb, mSizeBy, mRest,
    mFric, mCollide;

float h21(vec2 p) {
  p = fract(p * vec2(123.34, 456.21));
  p += dot(p, p + 45.32);
  return fract(p.x * p.y);
}

// Differences of the large blur 0.004 uv to either side: points into the body.
vec2 bodyGradient(vec2 p) {
  const float o = 0.004;
  return vec2(texture(fieldTex, p + vec2(o, 0.0)).b - texture(fieldTex, p - vec2(o, 0.0)).b,
              texture(fieldTex, p + vec2(0.0, o)).b - texture(fieldTex, p - vec2(0.0, o)).b);
}

void main() {
  ivec2 texel = ivec2(int(gl_FragCoord.x), 0);
  float fi = float(texel.x);
  vec4 s0 = texelFetch(s0Tex, texel, 0);
  vec4 s1 = texelFetch(s1Tex, texel, 0);
  vec4 s2 = texelFetch(s2Tex, texel, 0);
  vec4 s3 = texelFetch(s3Tex, texel, 0);
  vec2 pos = s0.xy, vel = s0.zw;
  float life = s1.x, gravity = s1.y, angle = s1.z, spin = s1.w;
  float size = s2.x, variety = s2.y, born = 0.0, lifeScale = s2.w;
  float z = s3.x, zv = s3.y, tilt = s3.z, tiltV = s3.w;
  float sizeMid = 0.5 * (mSizeMin + mSizeMax);
  vec2 toUV = vec2(1.0 / aspect, 1.0);

  if (life > 0.0) {
    // Exact drag towards the terminal velocity: frame-rate independent.
    // Bigger pieces are heavier for their area and fall faster.
    float tau = max(mTau * clamp(size / max(sizeMid, 1e-4), 0.35, 2.8), 1e-4);
    float k = exp(-dt / tau);
    vec2 gv = vec2(0.0, -gravity * tau);
    vec2 v0 = vel;
    vel = gv + (v0 - gv) * k;
    pos += gv * dt + (v0 - gv) * tau * (1.0 - k);

    vel += vec2(h21(vec2(fi, seed)) - 0.5, h21(vec2(seed, fi + 5.0)) - 0.5) * mTurb * toUV * 4.0 * sqrt(dt);

    float age = (1.0 - life) * mLife;
    if (mCollide > 0.0 && age > 0.08 && abs(z) < 0.28) {
      vec4 field = texture(fieldTex, pos);
      if (field.r > 0.5) {
        vec2 g = bodyGradient(pos);
        vec2 gP = vec2(g.x / aspect, g.y);
        float gLength = length(gP);
        if (gLength > 1e-6) {
          vec2 n = -gP / gLength;
          vec2 vP = vec2(vel.x * aspect, vel.y);
          vec2 body = texture(physTex, pos).rg;
          vec2 bP = 1.6 * vec2(body.x * aspect, body.y);
          vec2 vr = vP - bP;
          float vn = dot(vr, n);
          if (vn < 0.0) {
            vec2 vt = vr - vn * n;
            float r = mRest * mCollide, fr = mFric * mCollide;
            vr = -r * vn * n + vt * (1.0 - fr);
            spin += (vt.x * n.y - vt.y * n.x) * 40.0 * fr;
            tiltV += abs(vn) * 6.0 * fr;
            vP = bP + vr;
            vel = vec2(vP.x / aspect, vP.y);
          }
          pos += vec2(n.x / aspect, n.y) * (max((field.g - 0.5) * 0.03, 0.0) + 0.004) * mCollide;
        }
      }
    }

    if (mFloor > 0.5 && mCollide > 0.0 && gravity > 0.05) {
      float fy = 0.03 + 0.5 * size;
      if (pos.y < fy) {
        pos.y = fy;
        if (vel.y < 0.0) {
          vel.y = -vel.y * mRest;
          if (vel.y < 0.06) vel.y = 0.0;  // settled
          vel.x *= 1.0 - 0.7 * mFric;
          spin *= 0.4;
          tiltV *= 0.3;
        }
      }
      if (pos.y <= fy + 1e-4) {
        // Slides to a stop and lies down flat.
        vel.x *= exp(-6.0 * mFric * dt);
        float lying = 3.14159265 * floor(tilt / 3.14159265 + 0.5);
        tilt += 0.25 * (lying - tilt);
      }
    }

    if (mCollide > 0.0) {
      if (pos.x < 0.0 && vel.x < 0.0) {
        pos.x = 0.0;
        vel.x = -vel.x * mRest;
      } else if (pos.x > 1.0 && vel.x > 0.0) {
        pos.x = 1.0;
        vel.x = -vel.x * mRest;
      }
    }

    zv *= k;
    z = clamp(z + zv * dt, -1.1, 3.0);
    angle += spin * dt;
    spin *= exp(-dt / 1.5);
    tilt += tiltV * dt;
    tiltV *= exp(-dt / 2.0);

    life -= dt / max(mLife * (lifeScale > 0.1 ? lifeScale : 1.0), 1e-4);
    if (pos.x < -0.2 || pos.x > 1.2 || pos.y < -0.2 || pos.y > 1.35) life = 0.0;
  } else if (h21(vec2(fi, seed)) < min(amount * 0.6 * mSpawn, 0.95)) {
    for (int k = 0; k < 24; ++k) {
      float fk = float(k);
      vec2 c = vec2(h21(vec2(1.37 * fi + fk, 1.1 * seed)), h21(vec2(2.11 * fk + fi, 1.7 * seed + 3.0)));
      vec2 bv = 1.6 * texture(physTex, c).rg;
      float speed = length(bv * vec2(aspect, 1.0));
      float edge = 1.0 - 2.0 * abs(texture(fieldTex, c).b - 0.5);
      float mot = useMotion > 0.5 ? texture(motionTex, c).r : 1.0;
      if (edge < 0.35 || mot < 0.3 || texture(fxTex, c).a < 0.6) continue;
      vec2 g = bodyGradient(c);
      float gLength = length(g);
      vec2 nout = gLength < 1e-5 ? vec2(0.0) : -g / gLength;
      bool drip = mDrip > 0.0 && nout.y < -0.55 && speed < 0.15;
      if (speed < 0.15 && !drip) continue;
      if (drip && h21(vec2(fi + 3.0, 2.3 * seed)) > 0.25) continue;

      vec4 hh = vec4(h21(vec2(fi, seed + 7.0)), h21(vec2(fi + 9.0, seed)), h21(vec2(seed, 3.0 * fi)),
                     h21(vec2(0.7 * seed, fi + 11.0)));
      float strong = smoothstep(0.15, 1.2, speed);
      vec2 inherited = bv * mInherit * inertia;
      pos = c;
      vel = drip ? vec2(0.0, -0.05)
                 : inherited + nout * mPop * (0.6 + 0.8 * hh.z) * (0.5 + strong) * toUV * inertia +
                       (hh.xy - 0.5) * vec2(0.14 / aspect, 0.14) * (0.5 + strong);
      z = 0.0;
      // Some fly towards the camera, some away.
      zv = drip ? 0.0 : (hh.w - 0.5) * 2.0 * (1.8 * mPop + 0.15) * (0.4 + strong) * inertia;
      life = 1.0;
      gravity = (mG >= 0.0 && mG < 0.5) ? 0.02 + 0.12 * hh.x : mG * (0.8 + 0.4 * hh.x);
      angle = 0.0;
      spin = (hh.y - 0.5) * 2.0 * mSpin * (0.5 + strong);
      tilt = 0.0;
      tiltV = (hh.z - 0.5) * 2.0 * (1.2 * mSpin + 0.4) * (0.4 + strong);
      // Violent moves give bigger chunks (smaller drops with a negative
      // mSizeBy); the spread is log-normal.
      size = mix(sizeMid, mSizeBy >= 0.0 ? mSizeMax : mSizeMin, strong * abs(mSizeBy)) * (0.65 + 0.7 * hh.z) *
             exp((hh.w - 0.5) * 1.9);
      size = clamp(size, 0.4 * mSizeMin, 2.0 * mSizeMax);
      // Light pieces are flung harder, heavy ones lag.
      float massK = clamp(size / max(sizeMid, 1e-4), 0.4, 2.5);
      if (!drip) vel = (vel - inherited) / sqrt(massK) + inherited * (0.7 + 0.6 * fract(5.3 * hh.y));
      lifeScale = 0.6 + 0.8 * fract(7.31 * hh.x + hh.w);
      variety = 97.0 * hh.x;
      born = 1.0;
      break;
    }
  }

  if (stage == 0)
    fragColor = vec4(pos, vel);
  else if (stage == 1)
    fragColor = vec4(max(life, 0.0), gravity, angle, spin);
  else if (stage == 2)
    fragColor = vec4(size, variety, born, lifeScale);
  else
    fragColor = vec4(z, zv, tilt, tiltV);
}
