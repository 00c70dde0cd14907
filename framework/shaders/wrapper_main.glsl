// The framework's main: body inertia, the effect's own main, Studio 3D,
// motion reveal and the screen logo, in that order, and the clamp of
// resting debris.
void main() {
  vec2 uv0 = i_uv / maxUV;
  fxUV = i_uv;
  fxUV0 = i_uv;  // stays undisplaced for screen-fixed overlays
#if FX_GENERIC_INERTIA
  if (Inertia > 0.0) {
    vec2 Dm;
    if (fxInertiaPre > 0.5) {
      Dm = texture(inertiaField, clamp(uv0, 0.0, 1.0)).rg;
    } else {
      vec2 sum = 2.0 * inertiaD(uv0);
      float weight = 2.0;
      for (int k = 1; k < 9; ++k) {
        float a = 2.39996 * float(k);
        float r = 0.04 * sqrt(float(k) / 8.0);
        vec2 o = r * vec2(cos(a) * resolution.y / max(resolution.x, 1.0), sin(a));
        sum += inertiaD(uv0 + o);
        weight += 1.0;
      }
      Dm = sum / weight;
    }
    float dl = length(Dm);
    if (dl > 0.02) Dm *= 0.02 / dl;
    Dm *= smoothstep(0.0015, 0.005, dl);  // a body at rest does not jitter
    fxUV = i_uv - Dm * Inertia * maxUV;
  }
#endif
  fxMainOstrel();
#if FX_MAKE_3D
  if (Studio_3D > 0.001) fragColor = make3DPM(fragColor, uv0, 0.9 * Studio_3D, 0.6 * Studio_3D, 0.7 * Studio_3D);
#endif
#if FX_MOTION_REVEAL
  if (Motion_Mode > 0.5 && Motion > 0.001) {
    float mv = smoothstep(0.02, 0.5, texture(revealField, i_uv).r);
    fragColor = mix(srcPM(uv0), fragColor, mix(1.0, mv, Motion));
  }
#endif
#if FX_BRAND
  fragColor = brandScreen(fragColor, uv0);
#endif
  // Set while resting debris lets this pass draw straight: clamped as the
  // debris drawing clamps.
  if (fxClampAsDebris > 0.5) {
    fragColor.a = clamp(fragColor.a, 0.0, 1.0);
    fragColor.rgb = clamp(fragColor.rgb, vec3(0.0), vec3(fragColor.a));
  }
}
