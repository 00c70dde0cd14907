// Studio 3D: the person's blurred mask as a dome, image luma as fine relief,
// key / fill / rim lights (the key swings with the body), a glossy tube along
// the silhouette and a soft drop shadow.

// A glossy tube along an iso-line of the large blur; premultiplied.
vec4 rimTube3(vec2 uv, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset, float lumpy) {
  if (width <= 0.001) return vec4(0.0);
  float hw = 0.05 + 0.14 * width;
  float cb = 0.5 + 0.2 * inset;
  float b = field(uv).b;
  // fbm2 lies in 0..1, so the lumps move w by less than 0.6 * lumpy: where
  // even that cannot lift it above 0 (away from the iso-line, everywhere in
  // Full Frame) the tube is absent and the noise is not worth computing.
  float away = 1.0 - abs(b - cb) / hw;
  if (away + 0.6 * abs(lumpy) + 0.01 <= 0.0) return vec4(0.0);
  vec2 pp = uv * vec2(resolution.x / max(resolution.y, 1.0), 1.0);
  // The relief drifts at 0.1 per second along a circle one clock period
  // round (radius 100, setting off upwards), so it never jumps.
  vec2 drift = 100.0 * vec2(1.0 - cos(0.001 * time), sin(0.001 * time));
  float nz = 1.2 * lumpy * (fbm2(7.0 * pp + drift) - 0.5);
  float w = away + nz;
  if (w <= 0.0) return vec4(0.0);
  vec2 e = 1.5 * fieldTexel;
  float wx = abs(field(uv + vec2(e.x, 0.0)).b - cb) - abs(field(uv - vec2(e.x, 0.0)).b - cb);
  float wy = abs(field(uv + vec2(0.0, e.y)).b - cb) - abs(field(uv - vec2(0.0, e.y)).b - cb);
  float prof = sqrt(clamp(w, 0.0, 1.0));
  vec3 N = normalize(vec3(vec2(wx, wy) / hw * 5.0 / max(prof, 0.2) + 0.6 * vec2(nz, nz), 1.0));
  vec3 Ld = normalize(vec3(-0.4, 0.6, 0.7));
  float df = max(dot(N, Ld), 0.0);
  float sp = pow(max(dot(reflect(-Ld, N), vec3(0.0, 0.0, 1.0)), 0.0), 20.0 + 60.0 * gloss);
  float fr = (1.0 - N.z) * (1.0 - N.z);
  vec3 col = mix(c0, c1, df) * (0.45 + 0.7 * df) + hi * sp * (0.4 + gloss) + 0.35 * c1 * fr;
  float al = smoothstep(0.0, 0.15, w);
  return vec4(col * al, al);
}

// The relief, lighting and shadow over an effect's premultiplied output fx.
vec4 make3DPM(vec4 fx, vec2 uv, float relief, float edge, float shadow) {
  Relief rel = reliefAt(uv);
  vec4 F = rel.F;
  vec3 N = normalize(vec3(-(7.5 * rel.gB + 2.2 * rel.gL) * relief, 1.0));

  vec3 c = fx.a > 1e-4 ? fx.rgb / fx.a : vec3(0.0);
  float cm = max(c.r, max(c.g, c.b));
  vec3 hue = cm > 0.001 ? c / cm : vec3(1.0);

  vec2 bv = 1.6 * bodyVel(uv);
  vec3 Lk = normalize(vec3(-0.45 - 0.5 * bv.x, 0.62 - 0.5 * bv.y, 0.62));
  vec3 Lr = normalize(vec3(0.75, 0.25, -0.35));
  vec3 Lf = normalize(vec3(0.5, -0.3, 0.8));
  vec3 V = vec3(0.0, 0.0, 1.0);

  float dk = max(dot(N, Lk), 0.0);
  float df = max(dot(N, Lf), 0.0);
  float wrapR = clamp((dot(N, Lr) + 0.55) / 1.55, 0.0, 1.0);
  float fres = pow(1.0 - max(N.z, 0.0), 2.5);
  vec3 Hk = normalize(Lk + V);
  float nh = max(dot(N, Hk), 0.0);
  float coat = pow(nh, 110.0);
  float broad = pow(nh, 14.0);
  float ao = mix(0.55, 1.0, smoothstep(0.45, 0.92, F.b));

  vec3 lit = c * (vec3(1.0, 0.96, 0.9) * dk + 0.28 * vec3(0.75, 0.85, 1.0) * df + 0.4) * ao +
             vec3(1.0, 0.97, 0.92) * (0.95 * coat + 0.18 * broad) +
             0.9 * mix(vec3(0.65, 0.8, 1.0), hue, 0.65) * fres * wrapR;
  lit = 1.0 - exp(-1.7 * lit);
  lit = mix(vec3(luma(lit)), lit, 1.18);
  vec4 r = vec4(mix(c, lit, clamp(1.1 * relief, 0.0, 1.0)) * fx.a, fx.a);

  vec2 g = fieldGrad(uv, 2);
  vec2 inw = length(g) > 0.001 ? 0.015 * normalize(g) : vec2(0.0);
  vec4 s = srcPM(uv + inw);
  vec3 tint = fx.a > 0.25 ? c : (s.a > 0.001 ? s.rgb / s.a : vec3(0.6));
  vec4 res = over(rimTube3(uv, edge, 0.3 * tint, 1.15 * tint + 0.05, vec3(1.0), 0.9, 0.35, 0.55), r);

  float sh = 0.55 * smoothstep(0.05, 0.55, field(uv + vec2(-0.02, 0.032)).b) +
             0.35 * smoothstep(0.3, 0.6, field(uv + vec2(-0.004, 0.006)).b);
  // The tube's highlights and the saturation boost can leave 0..1 or exceed
  // alpha; the host must still get valid premultiplied colour.
  return safePM(over(res, vec4(0.0, 0.0, 0.0, clamp(sh * shadow, 0.0, 0.9) * (1.0 - res.a))));
}
