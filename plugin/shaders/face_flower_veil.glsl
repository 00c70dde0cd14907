// "Flower Veil": a dense band of small white blossoms (round buds and the
// odd open five-petal flower), shaded like little spheres, wrapped around
// the head across the eyes and curving down at the sides.

const vec3 VEIL_CREAM = vec3(0.95, 0.9, 0.75);

// Half-height of the band at x along it: 35 % thinner at the ends.
float veilProfile(float x, float halfW, float halfH)
{
    return halfH * (1.0 - 0.35 * smoothstep(0.4, 1.0, abs(x) / halfW));
}

vec4 lookFlowerVeil(FacePixel f)
{
    vec2 P = f.P;
    vec3 keyLight = normalize(vec3(-0.3, 0.6, 0.75));
    vec4 res = vec4(f.rgb * f.s.a, f.s.a);

    for (int todo = faceMask(P); todo != 0;) {
        int i = nextFace(todo);
        float fa;
        if (!lookFace(i, fa)) continue;
        EyeFrame fr = eyeFrame(i);
        float ed = fr.ed;
        float id = faceInfo[i].y;
        vec2 ec = (fr.e1 + fr.e2) * 0.5 + 0.08 * ed * fr.ay;
        float halfW = max(ed * Veil_Width, 1e-4);
        float halfH = ed * Veil_Height;
        float cs = 0.09 * ed * Bloom_Size;

        vec2 lp = eyeLocal(fr, P, ec);
        if (abs(lp.x) > 1.15 * halfW || abs(lp.y) > 1.4 * veilProfile(lp.x, halfW, halfH)) continue;
        // Curve down towards the ends, with a slight lean.
        lp.y += 0.6 * lp.x * lp.x / halfW + 0.12 * lp.x;

        // The cells of the three layers that may draw here, as bits
        // (layer * 9 + 3 * (oy + 1) + ox + 1). A bloom is at most sc in
        // radius (size factors up to 0.8 and 1.25) and draws inside radius 1
        // of it, so a cell centre further away adds nothing. The walk over
        // the bits ends once no pixel of a block has a cell left, where
        // skipped cells would still be worked out with their pixels masked.
        int cells = 0;
        for (int layer = 0; layer < 3; ++layer) {
            float L = float(layer);
            float sc = cs * (layer == 0 ? 1.3 : (layer == 1 ? 1.0 : 0.7));
            vec2 q2 = lp + vec2(0.01 * ed * sin(0.8 * time + L), 0.0);
            vec2 id0 = floor(q2 / sc);
            for (int oy = -1; oy <= 1; ++oy) {
                for (int ox = -1; ox <= 1; ++ox) {
                    vec2 cellId = id0 + vec2(float(ox), float(oy));
                    vec3 h = hash32(cellId + 19.0 * L + id);
                    vec2 c = (cellId + 0.2 + 0.6 * h.xy) * sc;
                    float inBand = 1.0 - smoothstep(0.55, 1.35,
                        length(vec2(c.x / halfW, c.y / max(veilProfile(c.x, halfW, halfH), 1e-4))));
                    float rad = sc * (0.4 + 0.4 * h.x) * (0.75 + 0.5 * inBand);
                    vec2 dc = q2 - c;
                    if (!reachTests() || (h.z < Density * inBand && dot(dc, dc) <= 1.0201 * rad * rad)) cells |= 1 << (layer * 9 + 3 * (oy + 1) + ox + 1);
                }
            }
        }

        vec4 acc = vec4(0.0);
        for (int todo = cells; todo != 0;) {
            int bit = nextBit(todo);
            int layer = bit / 9;
            int oy = (bit - 9 * layer) / 3 - 1;
            int ox = bit - 9 * layer - 3 * (oy + 1) - 1;
            float L = float(layer);
            float sc = cs * (layer == 0 ? 1.3 : (layer == 1 ? 1.0 : 0.7));
            float softness = 0.1 + 0.25 * (1.0 - L / 2.0);
            float dk = L / 2.0;
            vec2 q2 = lp + vec2(0.01 * ed * sin(0.8 * time + L), 0.0);
            vec2 id0 = floor(q2 / sc);
            vec2 cellId = id0 + vec2(float(ox), float(oy));
            vec3 h = hash32(cellId + 19.0 * L + id);
            vec2 c = (cellId + 0.2 + 0.6 * h.xy) * sc;
            float inBand = 1.0 - smoothstep(0.55, 1.35,
                length(vec2(c.x / halfW, c.y / max(veilProfile(c.x, halfW, halfH), 1e-4))));
            float clump = smoothstep(0.3, 0.7, vnoise(c / (3.0 * cs) + id));
            // Denser in the middle of the band, in puffy clumps with gaps.
            // A cell whose hash is exactly 0 (the lattice origin) must
            // stay empty at Density 0 too, hence >= rather than >.
            if (h.z >= Density * inBand * (0.35 + 0.65 * clump)) continue;

            float rad = sc * (0.4 + 0.4 * h.x) * (0.75 + 0.5 * inBand);
            // Spin of -0.1..0.1 rad/s in steps of 1/1000 rad/s: whole turns per clock period.
            float an = 6.28 * h.y + time * (floor(200.0 * h.x) - 100.0) * 0.001;
            vec2 fq = rot2(-an) * ((q2 - c) / rad);
            float r = length(fq);
            float theta = atan(fq.y, fq.x);
            float open = step(0.82, fract(13.0 * h.x));
            float petal = 0.5 + 0.5 * cos(5.0 * theta);
            float edge = mix(0.95, 0.72 + 0.28 * pow(petal, 0.6), open);
            float fl = 1.0 - smoothstep(edge - softness, edge, r);
            if (fl <= 0.0) continue;

            vec3 n = vec3(fq, sqrt(max(1.0 - r * r, 0.0)));
            float lit = 0.8 + 0.22 * n.z + 0.18 * n.y;
            float spec = pow(max(dot(n, keyLight), 0.0), 22.0);
            vec3 colour = vec3(clamp(1.12 * lit, 0.0, 1.0) * (0.86 + 0.14 * dk) + 0.4 * spec * dk);
            colour = mix(colour, VEIL_CREAM, open * (1.0 - smoothstep(0.08, 0.2, r)));
            acc = over(acc, vec4(clamp(colour, 0.0, 1.0), 1.0) * fl);
            acc.rgb *= 1.0 - 0.14 * (1.0 - smoothstep(0.8, 1.4, r)) * (1.0 - fl);
        }
        res = over(acc * fa, res);
    }
    return res;
}
