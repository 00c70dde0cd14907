// Circuit: a mirror-symmetric neon tape circuit painted inside an oval on
// each face, keeping the eyes and the mouth clear. The traces come from a
// hashed grid in face coordinates, so every face carries the same circuit.

vec4 lookCircuit(FacePixel f)
{
    vec2 P = f.P;
    vec4 res = vec4(f.rgb * f.s.a, f.s.a);
    const vec3 nc = vec3(0.55, 1.0, 0.15);

    for (int todo = faceMask(P); todo != 0;) {
        int i = nextFace(todo);
        float fa;
        vec2 lo, hi;
        if (!lookFace(i, fa, lo, hi)) continue;

        vec2 hs = (hi - lo) * 0.5;
        if (min(hs.x, hs.y) < 1e-6) continue;  // an empty box has no face to paint
        vec2 e1 = toP(faceEyes[i].xy);
        vec2 e2 = toP(faceEyes[i].zw);
        vec2 c = vec2((e1.x + e2.x) * 0.5, (lo.y + hi.y) * 0.5);
        vec2 fq = (P - c) / hs;

        if (length(fq * vec2(1.05, 0.85)) > 1.0) continue;
        float hole = 0.28 * length(e2 - e1);
        if (length(P - e1) < hole || length(P - e2) < hole) continue;
        if (fq.y < -0.55 && abs(fq.x) < 0.38) continue;

        float w = max(Line_Width, 0.5) * f.px * 4.5 * (hs.y / 0.18);
        vec2 g = vec2(abs(fq.x) * 3.0, fq.y * 3.6 + 3.6);
        vec2 cid = floor(g);
        vec2 fr = g - cid;
        float cellPx = 2.0 * hs.y / 3.6;
        float dH = hash21(cid + 3.1) > 0.45 ? fr.y * cellPx : 1000.0;
        float dV = hash21(cid + 17.3) > 0.5 ? fr.x * cellPx : 1000.0;
        float dD = hash21(cid + 41.0) > 0.7 ? abs(fr.x - fr.y) * cellPx * 0.7 : 1000.0;
        float d = min(dH, min(dV, dD));

        float core = 1.0 - smoothstep(0.35 * w, 0.45 * w, d);
        float tape = 1.0 - smoothstep(0.9 * w, w, d);
        float glow = 0.35 * exp(-d / (1.5 * w));
        res = over(vec4(nc * glow * fa, glow * fa), res);
        res = over(vec4(0.02 * tape * fa, 0.02 * tape * fa, 0.02 * tape * fa, tape * fa), res);
        res = over(vec4(1.2 * nc * core * fa, core * fa), res);
    }
    return res;
}
