// The box overlay look: "Surveillance", "Crowd Color" and every style
// without a branch of its own. Tinted picture, outlined boxes with corner
// brackets, a label bar per face, a scan line, face pop and scanlines.

// The hex label "IDID CC": four digits of the hashed id, a gap, the score.
int hexLabelDigit(int ci, float id, float confidence)
{
    if (ci >= 0 && ci <= 3) {
        int idv = int(id);
        return ((idv * 40503 + 7919) >> (4 * (3 - ci))) & 15;
    }
    int conf = int(clamp(confidence, 0.0, 0.99) * 100.0);
    if (ci == 5) return conf / 10;
    if (ci == 6) return conf - (conf / 10) * 10;
    return -1;
}

vec4 lookBox(FacePixel f)
{
    vec3 accent = sp(f.pal, 2);
    vec3 textColour = sp(f.pal, 3);
    vec3 tint;
    if (f.crowd) {
        tint = vec3(clamp((f.L - 0.5) * 1.25 + 0.5 + f.grain, 0.0, 1.0));
    } else {
        tint = mix(sp(f.pal, 0), sp(f.pal, 1), clamp(1.1 * f.L + f.grain, 0.0, 1.0));
    }
    vec3 col = mix(f.rgb, tint, Tint);
    float lw = max(Line_Width, 0.5) * f.px;
    vec4 acc = vec4(0.0);
    float inside = 0.0;
    vec2 P = f.P;

    // The logo beside a label may be placed anywhere: every face then visits every pixel.
    for (int todo = brandWithText() ? allFaces() : faceMask(P); todo != 0;) {
        int i = nextFace(todo);
        float a = faceInfo[i].x;
        if (a <= 0.001) continue;
        vec2 lo = toP(faceBox[i].xy);
        vec2 hi = toP(faceBox[i].zw);
        vec2 sz = hi - lo;

        vec2 d = min(P - lo, hi - P);
        float inBox = step(0.0, min(d.x, d.y));
        inside = max(inside, inBox * a);
        float ol = inBox * (1.0 - step(lw, min(d.x, d.y)));

        vec2 e = max(lo - P, P - hi);
        float outer = step(max(e.x, e.y), 3.0 * lw) * step(0.0, max(e.x, e.y));
        vec2 cd = min(abs(P - lo), abs(P - hi));
        float corner = outer * step(min(cd.x, cd.y), 3.0 * lw) * step(max(cd.x, cd.y), 0.22 * min(sz.x, sz.y));

        float ln = max(ol, corner) * a;
        acc = over(vec4(accent * ln, ln), acc);

        float id = faceInfo[i].y;
        if (Labels) {
            float lh = max(16.0 * f.px * Label_Size, 0.16 * sz.y);
            if (fontLabels > 0.5) {
                vec4 luv = labelUV[i];
                float asp = (luv.z - luv.x) * 1024.0 / max((luv.w - luv.y) * 1152.0, 1.0);
                float tw = lh * max(asp, 0.5);
                float ph = 1.7 * id;
                float zs = 1.0 + Text_Zoom * 0.09 * sin(1.9 * time + ph);
                float swa = Text_Sway * 0.07 * sin(1.3 * time + 2.1 * ph);
                vec2 c0 = vec2((lo.x + hi.x) * 0.5 + Text_Sway * 0.18 * lh * sin(0.9 * time + ph),
                               hi.y + 3.0 * lw + 0.62 * lh);
                vec2 q = rot2(swa) * (P - c0) / zs;
                float nk = floor(14.0 * time);
                float bnd = floor((q.y / lh + 0.5) * 6.0);
                if (hash21(vec2(nk, bnd + id)) < 0.35 * Text_Noise) {
                    q.x += (hash21(vec2(bnd, nk + 3.0)) - 0.5) * lh * Text_Noise;
                }
                vec2 tq = vec2(q.x / (tw + 0.5 * lh) + 0.5, q.y / lh + 0.5);
                if (tq.x >= 0.0 && tq.x <= 1.0 && tq.y >= 0.0 && tq.y <= 1.0) {
                    vec2 tt = vec2(q.x / tw + 0.5, tq.y);
                    float ink = 0.0;
                    if (tt.x >= 0.0 && tt.x <= 1.0) {
                        vec2 t = vec2(mix(luv.x, luv.z, tt.x), mix(luv.w, luv.y, tt.y));
                        float split = Text_Noise * 0.004 * step(0.85, hash21(vec2(nk, id)));
                        ink = max(texture(labelTex, t).r, 0.6 * texture(labelTex, t + vec2(split, 0.0)).r);
                    }
                    float flicker = 1.0 - 0.35 * Text_Noise * step(0.9, hash21(vec2(1.3 * nk, id)));
                    vec3 c = mix(accent, textColour, ink);
                    acc = over(vec4(c * a * flicker, a * flicker), acc);
                }
                acc = over(brandLogoBeside(q, vec2(-(tw + 0.5 * lh) * 0.5, -lh * 0.5), lh) * a, acc);
            } else {
                float cw = 0.62 * lh;
                vec2 l0 = vec2(lo.x - 3.0 * lw, hi.y + 3.0 * lw);
                vec2 l1 = vec2(max(hi.x + 3.0 * lw, l0.x + 7.6 * cw), l0.y + lh);
                if (P.x >= l0.x && P.x <= l1.x && P.y >= l0.y && P.y <= l1.y) {
                    vec2 lp = (P - l0 - vec2(0.3 * cw, 0.08 * lh)) / vec2(cw, 0.84 * lh);
                    int digit = hexLabelDigit(int(floor(lp.x)), id, faceInfo[i].z);
                    float txt = digit < 0 ? 0.0 : glyph(vec2(fract(lp.x), lp.y), digit);
                    vec3 c = mix(accent, textColour, txt);
                    acc = over(vec4(c * a, a), acc);
                }
                acc = over(brandLogoBeside(P, l0, lh) * a, acc);
            }
        }

        float sy = lo.y + sz.y * fract(0.8 * faceInfo[i].w + 0.37 * float(i));
        float scan = inBox * (1.0 - smoothstep(0.0, 2.0 * f.px, abs(P.y - sy))) * 0.5 * Scan * a;
        acc = over(vec4(accent * scan, scan), acc);
    }

    vec3 popc = f.crowd ? mix(f.rgb, vec3(1.0, 0.42, 0.12) * (0.25 + 1.2 * f.L), 0.65)
                        : mix(f.rgb, sp(f.pal, 1) * (0.25 + f.L), 0.25);
    col = mix(col, popc, inside * Face_Pop);
    col *= 1.0 - 0.25 * Scanlines * ODD_ROW();
    return over(acc, vec4(col * f.s.a, f.s.a));
}
