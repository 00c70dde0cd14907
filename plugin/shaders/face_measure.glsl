// "Measure": seven tilted quads around each face with pasted crops of the
// eyes and the mouth, a blue measuring polyline from the face centre through
// the quads, and a light tag with a three-digit reading on every quad.

const vec3 MEASURE_LINE = vec3(0.25, 0.4, 0.95);
const vec3 MEASURE_TAG = vec3(0.96, 1.0, 0.92);
const vec3 MEASURE_DIGITS = vec3(0.05, 0.1, 0.3);

// Ink of the reading "d.dd" of num (0..998) at tag cell coordinates tq:
// one cell per character, 0.75 tag heights wide, the tag's lower-left at 0.
float measureTagInk(vec2 tq, int num)
{
    int ci = int(floor(tq.x));
    vec2 cell = vec2(fract(tq.x), tq.y);
    if (ci == 1) {
        return (abs(cell.x - 0.3) <= 0.12 && tq.y >= 0.1 && tq.y <= 0.3) ? 1.0 : 0.0;
    }
    int digit = -1;
    if (ci == 0) digit = num / 100;
    else if (ci == 2) digit = (num / 10) - (num / 100) * 10;
    else if (ci == 3) digit = num - (num / 10) * 10;
    return digit < 0 ? 0.0 : glyph(cell, digit);
}

// Distance from p to the segment a-b; a zero-length segment gives |p - a|.
float measureSegmentDistance(vec2 p, vec2 a, vec2 b)
{
    vec2 ab = b - a;
    float t = clamp(dot(p - a, ab) / max(dot(ab, ab), 1e-8), 0.0, 1.0);
    return length(p - a - ab * t);
}

vec4 lookMeasure(FacePixel f)
{
    vec2 P = f.P;
    float px = f.px;
    float lw6 = 0.7 * max(Line_Width, 0.5) * px;
    float th = 9.0 * px * Label_Size;
    // The arrangement holds still between re-shuffles; at rate 0 it never moves.
    float shuffle = 0.1 * floor(0.25 * Clone_Rate * time);
    vec4 res = vec4(f.rgb * f.s.a, f.s.a);

    for (int todo = faceMask(P); todo != 0;) {
        int i = nextFace(todo);
        float fa;
        vec2 lo, hi;
        if (!lookFace(i, fa, lo, hi)) continue;
        vec2 fc = (lo + hi) * 0.5;
        vec2 fh = (hi - lo) * 0.5;
        vec2 e1 = toP(faceEyes[i].xy);
        vec2 e2 = toP(faceEyes[i].zw);
        float ed = length(e2 - e1);
        vec2 mo = vec2((e1.x + e2.x) * 0.5, lo.y + 0.45 * fh.y);

        // Quads, lines and tags all stay inside this rectangle.
        vec2 rq = abs(P - fc) - fh * vec2(1.7, 1.5);
        float reach = ed + 2.0 * lw6 + 2.0 * px;
        if (rq.x > reach + 3.4 * th || rq.y > reach + 1.4 * th) continue;

        // The quads that may draw here, as bits: near the quad (its crop,
        // outline and tag lie within |qh| + 1.5 lw6 + the tag's diagonal
        // of its centre) or near the line that ends at it. The walk over the
        // bits ends once no pixel of a block has a quad left, where skipped
        // quads would still be worked out with their pixels masked.
        int quads = 0;
        float tagReach = 1.5 * lw6 + length(vec2(3.15, 1.2) * th) + 2.0 * px;
        vec2 from = fc;
        for (int k = 0; k < 7; ++k) {
            vec3 h = hash32(vec2(float(k), float(i) + shuffle));
            vec2 qc = fc + (h.xy - 0.5) * fh * vec2(3.4, 3.0);
            vec2 qh = vec2(ed * (0.45 + 0.35 * h.z), ed * (0.3 + 0.2 * h.x));
            float near = length(qh) + tagReach;
            vec2 d = P - qc;
            if (!reachTests() || dot(d, d) <= near * near || measureSegmentDistance(P, from, qc) < lw6 + px)
                quads |= 1 << k;
            from = qc;
        }

        for (int todo = quads; todo != 0;) {
            int k = nextBit(todo);
            vec3 h = hash32(vec2(float(k), float(i) + shuffle));
            // The line into quad k starts at quad k - 1 (the face centre for the first).
            vec2 prev = fc;
            if (k > 0) {
                vec3 hp = hash32(vec2(float(k - 1), float(i) + shuffle));
                prev = fc + (hp.xy - 0.5) * fh * vec2(3.4, 3.0);
            }
            int kind = k - (k / 3) * 3;
            vec2 feature = kind == 0 ? e1 : (kind == 1 ? e2 : mo);
            vec2 qc = fc + (h.xy - 0.5) * fh * vec2(3.4, 3.0);
            vec2 qh = vec2(ed * (0.45 + 0.35 * h.z), ed * (0.3 + 0.2 * h.x));
            mat2 R = rot2((h.z - 0.5) * 1.2);
            vec2 lp = R * (P - qc);

            // The crop is opaque and replaces what lies beneath, even on a fading face.
            if (abs(lp.x) < qh.x && abs(lp.y) < qh.y) {
                res = vec4(srcRGB(toUV(feature + lp * (0.9 + 0.3 * h.y))), 1.0);
            }

            vec2 dq = abs(lp) - qh;
            float ol = (1.0 - smoothstep(0.0, lw6, abs(max(dq.x, dq.y)))) * fa;
            float sd = measureSegmentDistance(P, prev, qc);
            ol = max(ol, (1.0 - smoothstep(0.0, lw6, sd)) * fa * 0.8);
            res = over(vec4(MEASURE_LINE * ol, ol), res);

            vec2 tagO = qc + R * qh;
            vec2 tq = (P - tagO) / vec2(0.75 * th, th);
            if (tq.x >= -0.2 && tq.x < 4.2 && tq.y >= -0.2 && tq.y < 1.2) {
                float ink = measureTagInk(tq, int(999.0 * h.x));
                vec3 c = mix(MEASURE_TAG, MEASURE_DIGITS, ink);
                res = over(vec4(c * fa, fa), res);
            }
        }
    }
    return res;
}
