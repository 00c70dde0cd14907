// Eye Band: the picture darkened and a neon band of nine horizontal stripes
// laid along each face's eye line, streaking out sideways past the face.

// Stripe colours; stripe j of nine takes entry int(7j/9), at most 5.
const vec3 EBC[6] = vec3[6](
    vec3(1.000, 0.257, 0.317), vec3(0.419, 0.383, 0.962), vec3(0.999, 0.449, 0.933),
    vec3(0.397, 0.775, 1.000), vec3(0.135, 1.000, 1.000), vec3(1.000, 0.121, 1.000));

vec4 lookEyeBand(FacePixel f)
{
    vec2 P = f.P;
    vec4 res = vec4(f.rgb * (1.0 - 0.6 * Tint) * f.s.a, f.s.a);
    float ext = 1.2 * Band_Length;

    for (int todo = faceMask(P); todo != 0;) {
        int i = nextFace(todo);
        float fa;
        if (!lookFace(i, fa)) continue;

        vec2 e1 = toP(faceEyes[i].xy);
        vec2 e2 = toP(faceEyes[i].zw);
        vec2 ec = (e1 + e2) * 0.5;
        vec2 ax = normalize(e2 - e1 + vec2(1e-5, 0.0));
        vec2 ay = vec2(-ax.y, ax.x);
        // Coincident eyes give an empty band rather than a division by zero.
        float ed = max(length(e2 - e1), 1e-6);
        vec2 lp = vec2(dot(P - ec, ax), dot(P - ec, ay));

        float halfW = 1.1 * ed;
        float halfH = 0.6 * ed;
        float along = max(abs(lp.x) - halfW, 0.0);
        float inside = step(abs(lp.y), halfH * (1.0 - 0.35 * smoothstep(0.0, ext + 0.001, along)))
                     * (1.0 - smoothstep(0.6 * ext, ext + 0.001, along));
        if (inside <= 0.0) continue;

        float sy = 0.5 * lp.y / halfH + 0.5;
        float j = clamp(floor(9.0 * sy), 0.0, 8.0);
        float stripe = 7.0 * j / 9.0;
        vec3 sc = EBC[int(clamp(stripe, 0.0, 5.0))];
        float fs = fract(9.0 * sy);
        float core = 1.0 - smoothstep(0.0, 0.45, abs(fs - 0.5));
        float flicker = 0.85 + 0.15 * sin(20.0 * time + 3.0 * stripe + 60.0 * along);

        // The colour may run past the alpha; the final guard limits it.
        vec3 c = sc * (0.6 + 0.8 * core) * flicker + vec3(1.0) * pow(core, 6.0) * 0.5;
        float a = inside * fa * (0.75 + 0.25 * core);
        res = over(vec4(c * a, a), res);
    }
    return res;
}
