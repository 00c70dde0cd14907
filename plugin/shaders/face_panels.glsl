// Panels: a surveillance wall. The picture is cooled; every face gets a
// yellow box, a crop in its own panel of the top strip, a connector from the
// panel down to the face and a hex ID and score label.

// Defined with the box overlay look; the concatenation order of the face
// shader files does not matter with this declaration.
int hexLabelDigit(int ci, float id, float confidence);

// Line centred on the edge of the rectangle of half-size h about the origin.
float panelsOutline(vec2 d, vec2 h, float lw)
{
    return 1.0 - smoothstep(0.0, lw, abs(max(abs(d.x) - h.x, abs(d.y) - h.y)));
}

vec4 lookPanels(FacePixel f)
{
    vec2 P = f.P;
    float px = f.px;
    vec3 bg = mix(f.rgb, f.L * vec3(0.9, 0.95, 1.0), 0.6 * Tint);
    vec4 res = vec4(bg * f.s.a, f.s.a);

    const vec3 yc = vec3(1.0, 0.85, 0.1);
    float lw4 = max(Line_Width, 0.5) * px;
    // Every slot up to faceCount owns a place in the strip, faded or not.
    float sw = ASPECT() / float(max(faceCount, 1));
    vec2 ph = vec2(min(0.42 * sw, 0.11), 0.1);

    for (int todo = faceMask(P); todo != 0;) {
        int i = nextFace(todo);
        float fa;
        vec2 lo, hi;
        if (!lookFace(i, fa, lo, hi)) continue;

        vec2 fc = (lo + hi) * 0.5;
        vec2 fh = (hi - lo) * 0.5 * (1.0 + Box_Pad);

        float ob = panelsOutline(P - fc, fh, lw4) * fa;
        res = over(vec4(yc * ob, ob), res);

        // The enlarged face box stretched over the panel, opaque.
        vec2 pc = vec2((float(i) + 0.5) * sw, 0.86);
        vec2 dp = P - pc;
        if (abs(dp.x) < ph.x && abs(dp.y) < ph.y) {
            vec3 colour = srcRGB(toUV(fc + dp / ph * fh));
            vec3 c = mix(colour, vec3(1.0, 0.9, 0.6) * luma(colour), 0.15);
            res = vec4(c, 1.0);
        }
        float op = panelsOutline(dp, ph, lw4) * fa;
        res = over(vec4(yc * op, op), res);

        // Connector from the panel's bottom centre to the top of the box.
        vec2 a = pc - vec2(0.0, ph.y);
        vec2 ab = vec2(fc.x, fc.y + fh.y) - a;
        float h = clamp(dot(P - a, ab) / max(dot(ab, ab), 1e-8), 0.0, 1.0);
        float cov = 0.8 * fa * (1.0 - smoothstep(0.0, 0.8 * lw4, length(P - a - ab * h)));
        res = over(vec4(yc * cov, cov), res);

        if (Labels) {
            float lh = 11.0 * px * Label_Size;
            vec2 l0 = vec2(lo.x - fh.x * Box_Pad, hi.y + fh.y * Box_Pad + 2.0 * lw4);
            vec2 lq = (P - l0) / vec2(0.75 * lh, lh);
            if (lq.x >= 0.0 && lq.x < 7.0 && lq.y >= 0.0 && lq.y < 1.0) {
                int digit = hexLabelDigit(int(floor(lq.x)), faceInfo[i].y, faceInfo[i].z);
                float ink = digit < 0 ? 0.0 : glyph(vec2(fract(lq.x), lq.y), digit);
                res = over(vec4(mix(yc, vec3(0.0), ink) * fa, fa), res);
            }
        }
    }
    return res;
}
