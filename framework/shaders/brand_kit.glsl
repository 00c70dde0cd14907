// Brand kit: the logo on the screen or beside an effect's text, and brand
// text lines from the brand atlas. Lengths are in P units (1 = output height).
uniform sampler2D brandTex;  // one text line per row, coverage in red
uniform vec4 brandRow[16];   // used u width, v of top, v of bottom, width in line heights
uniform int brandLines;
uniform sampler2D brandLogo;  // premultiplied, mipmapped
uniform vec4 brandLogoInfo;   // loaded, aspect, placement, opacity
uniform vec4 brandLogoPos;    // x, y offset, size, texture height in texels

bool brandLineValid(int k) { return k >= 0 && k < brandLines && k < 16; }
float brandW(int k) { return brandLineValid(k) ? brandRow[k].w : 0.0; }
float brandInk(int k, vec2 q) {
  if (!brandLineValid(k)) return 0.0;
  vec4 row = brandRow[k];
  if (q.y < 0.0 || q.y > 1.0 || q.x < 0.0 || q.x > row.w) return 0.0;
  vec2 t = vec2(q.x / max(row.w, 1e-4) * row.x, mix(row.z, row.y, q.y));
  return texture(brandTex, t).r;
}
float brandText(int k, vec2 P, vec2 org, float h) { return brandInk(k, (P - org) / h); }
bool brandHasLogo() { return brandLogoInfo.x >= 0.5; }
bool brandWithText() { return brandHasLogo() && int(brandLogoInfo.z + 0.5) == 1; }
float brandLogoAsp() { return max(brandLogoInfo.y, 0.05); }
// q is 0..1 inside the logo box, y up; the texture's first row is the top.
vec4 brandLogoPML(vec2 q, float lod) {
  if (brandLogoInfo.x < 0.5 || q.x < 0.0 || q.y < 0.0 || q.x > 1.0 || q.y > 1.0) return vec4(0.0);
  return textureLod(brandLogo, vec2(q.x, 1.0 - q.y), lod) * brandLogoInfo.w;
}
// Explicit level: the logo is drawn inside per-pixel branches, where
// automatic derivatives are not defined on every driver.
float brandLogoLod(float h) { return max(0.0, log2(max(brandLogoPos.w, 1.0) / max(h * resolution.y, 1.0))); }
vec4 brandLogoPM(vec2 q) { return brandLogoPML(q, 0.0); }
vec4 brandLogoAt(vec2 P, vec2 org, float h) {
  return brandLogoPML((P - org) / vec2(h * brandLogoAsp(), h), brandLogoLod(h));
}
float brandLogoGap(float h) { return brandWithText() ? h * 1.25 * brandLogoPos.z * brandLogoAsp() + 0.35 * h : 0.0; }
vec4 brandLogoBeside(vec2 P, vec2 textOrg, float h) {
  if (!brandWithText()) return vec4(0.0);
  float lh = h * 1.25 * brandLogoPos.z;
  vec2 org = vec2(textOrg.x - brandLogoGap(h), textOrg.y + (h - lh) * 0.5) + brandLogoPos.xy * 3.0 * h;
  return brandLogoAt(P, org, lh);
}
vec4 brandLogoAfter(vec2 P, vec2 textOrg, float h, float textW) {
  if (!brandWithText()) return vec4(0.0);
  float lh = h * 1.25 * brandLogoPos.z;
  vec2 org = vec2(textOrg.x + textW + 0.35 * h, textOrg.y + (h - lh) * 0.5) + brandLogoPos.xy * 3.0 * h;
  return brandLogoAt(P, org, lh);
}
float brandL(int k, vec2 P, vec2 org, float h) { return brandText(k, P, org, h); }
float brandR(int k, vec2 P, vec2 org, float h) { return brandText(k, P, org - vec2(brandW(k) * h, 0.0), h); }
float brandC(int k, vec2 P, vec2 org, float h) { return brandText(k, P, org - vec2(0.5 * brandW(k) * h, 0.0), h); }
float brandLB(int k, vec2 P, vec2 org, float h, float b) {
  float v = brandL(k, P, org, h);
  return b > 0.0 ? max(v, brandL(k, P - vec2(0.075 * b * h, 0.0), org, h)) : v;
}
float brandRB(int k, vec2 P, vec2 org, float h, float b) {
  float v = brandR(k, P, org, h);
  return b > 0.0 ? max(v, brandR(k, P + vec2(0.075 * b * h, 0.0), org, h)) : v;
}
// The screen-anchored logo over c; c comes back exactly when none is placed.
vec4 brandScreen(vec4 c, vec2 uv) {
  int pl = int(brandLogoInfo.z + 0.5);
  if (!brandHasLogo() || pl < 2) return c;
  float A = ASPECT();
  float h = 0.16 * brandLogoPos.z;
  float w = h * brandLogoAsp();
  if (w > 0.92 * A) {
    h *= 0.92 * A / w;
    w = 0.92 * A;
  }
  const float m = 0.045;
  vec2 org;
  if (pl == 2) org = vec2(m, 1.0 - m - h);
  else if (pl == 3) org = vec2(A - m - w, 1.0 - m - h);
  else if (pl == 4) org = vec2(m, m);
  else if (pl == 5) org = vec2(A - m - w, m);
  else org = vec2((A - w) * 0.5, (1.0 - h) * 0.5);
  org += vec2(brandLogoPos.x * A, brandLogoPos.y);
  vec4 l = brandLogoAt(toP(uv), org, h);
  return l + c * (1.0 - l.a);
}
