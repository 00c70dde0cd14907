// "Feature Hack": the lower face blacked out in a jaw shape, the eyes and
// the mouth cut out and pasted back larger and off their place with
// outlines and pseudo-text tags, face-box brackets, landmark dots along the
// jaw and, at random ticks, the face repeated in strips shifted sideways.

const vec3 HACK_JAW = vec3(0.02);
const vec3 HACK_EYE = vec3(0.95, 0.35, 0.95);
const vec3 HACK_MOUTH = vec3(0.25, 0.85, 1.0);
const vec3 HACK_TAG_TEXT = vec3(0.05);
const vec3 HACK_BRACKET = vec3(0.85, 1.0, 0.2);

vec4 lookFeatureHack(FacePixel f)
{
    vec2 P = f.P;
    float px = f.px;
    float labels = Labels ? 1.0 : 0.0;
    float tk = floor(2.0 * time);  // two re-rolls per second
    vec4 res = vec4(f.rgb * f.s.a, f.s.a);
    // Built front to back: every element goes under what is already there.
    vec4 top = vec4(0.0);

    for (int todo = faceMask(P); todo != 0;) {
        int i = nextFace(todo);
        float fa;
        vec2 lo, hi;
        if (!lookFace(i, fa, lo, hi)) continue;
        EyeFrame fr = eyeFrame(i);
        float ed = fr.ed;
        vec2 fc = (lo + hi) * 0.5;
        vec2 halfBox = (hi - lo) * 0.5;
        float id = faceInfo[i].y;

        vec2 rq = abs(P - fc) - halfBox;
        if (max(rq.x, rq.y) > ed * (2.4 + 0.3 * Zoom + 0.3 * Offset) + 4.0 * px) continue;

        vec3 hh = hash32(vec2(id, tk));

        if (Slices > 0.0 && hh.z < Slices) {
            vec2 q = P - fc;
            float up = dot(q, fr.ay);
            if (abs(up) < 0.35 * (hi.y - lo.y) && abs(dot(q, fr.ax)) < 0.7 * (hi.x - lo.x)) {
                float band = floor(up / (0.18 * ed));
                float sh = (fract(0.37 * band + hh.x) - 0.5) * 0.7 * ed;
                vec4 m = srcPM(toUV(P - fr.ax * sh));
                res = vec4(m.rgb, max(m.a, res.a));
            }
        }

        // Jaw: an ellipse below jc with straight sides, cut a little above the nose.
        vec2 jc = fr.mo - 0.1 * ed * fr.ay;
        vec2 jq = eyeLocal(fr, P, jc) / vec2(1.55 * ed, 1.3 * ed);
        float jaw = 1.0 - smoothstep(0.97, 1.02, length(vec2(jq.x, min(jq.y, 0.0))));
        jaw *= step(jq.y, dot(fr.no - jc, fr.ay) / (1.05 * ed) + 0.05);
        jaw *= step(abs(jq.x), 1.0);
        jaw *= Jaw;
        res = mix(res, vec4(HACK_JAW, 1.0), jaw * fa);

        for (int k = 0; k < 3; ++k) {
            bool mouth = k == 2;
            vec2 c = k == 0 ? fr.e1 : (k == 1 ? fr.e2 : fr.mo);
            vec2 hs = (mouth ? vec2(0.72, 0.42) : vec2(0.38, 0.24)) * ed * (1.0 + 0.35 * Zoom);
            float z = mouth ? 1.0 + 0.45 * Zoom : 1.0 + 0.7 * Zoom;
            vec3 outline = mouth ? HACK_MOUTH : HACK_EYE;
            vec3 hk = hash32(vec2(3.0 * id + float(k), tk));
            vec2 off = (hk.xy - 0.5) * 0.4 * ed * Offset;
            vec2 lq = eyeLocal(fr, P, c + off);
            vec2 dd = abs(lq) - hs;
            float edgeDist = max(dd.x, dd.y);

            // The box is displaced, the feature inside it stays at its true place.
            if (edgeDist < 0.0) {
                vec4 crop = srcPM(toUV(c + (fr.ax * lq.x + fr.ay * lq.y) / z));
                top = over(top, vec4(crop.rgb, 1.0) * fa);
            }
            float edge = 1.0 - smoothstep(0.0, 1.2 * px, abs(edgeDist));
            top = over(top, vec4(outline, 1.0) * edge * 0.6 * fa * labels);

            if (Labels) {
                vec2 tg = lq - vec2(-hs.x, hs.y);
                if (tg.x > 0.0 && tg.x < 0.42 * ed && tg.y > 0.0 && tg.y < 0.09 * ed) {
                    float txt = step(0.45, hash21(floor(tg / (1.6 * px)) + 9.0 * float(k)))
                              * step(0.02 * ed, tg.y) * step(tg.y, 0.07 * ed) * step(0.03 * ed, tg.x);
                    top = over(top, vec4(mix(outline, HACK_TAG_TEXT, txt), 1.0) * fa);
                }
            }
        }

        vec2 cd = min(abs(P - lo), abs(P - hi));
        float br = (1.0 - smoothstep(0.0, 1.5 * px, abs(max(rq.x, rq.y))))
                 * step(max(cd.x, cd.y), 0.25 * ed);
        top = over(top, vec4(HACK_BRACKET, 1.0) * br * fa * labels);

        // Landmark dots on a half-ellipse below the nose; the seventh stays empty.
        for (int k = 0; k < 10; ++k) {
            if (fract(0.618 * float(k) + 0.3) + 0.4 < 0.5) continue;
            float an = 3.14159 * (0.1 + 0.8 * float(k) / 9.0);
            vec2 dc = fr.no + fr.ax * cos(an) * 1.05 * ed - fr.ay * sin(an) * 1.15 * ed;
            float cov = (1.0 - smoothstep(0.6 * px, 1.5 * px, length(P - dc))) * fa * labels;
            top = over(top, vec4(cov));
        }
    }
    return over(top, res);
}
