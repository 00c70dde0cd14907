// "Mesh": a grainy black-and-white frame (by Tint) and a triangulated
// wireframe with dotted vertices hugging each face, bulging towards the rim
// so that it seems to wrap around the head.

vec4 lookMesh(FacePixel f)
{
    vec2 P = f.P;
    float b = clamp((f.L - 0.5) * 1.2 + 0.5 + f.grain, 0.0, 1.0);
    vec4 res = vec4(mix(f.rgb, vec3(b), Tint) * f.s.a, f.s.a);

    for (int todo = faceMask(P); todo != 0;) {
        int i = nextFace(todo);
        float fa;
        vec2 lo, hi;
        if (!lookFace(i, fa, lo, hi)) continue;
        vec2 fc = (lo + hi) * 0.5;
        // The ellipse is 15 % taller than the box; a collapsed box must not
        // turn the pixel into 0 / 0.
        vec2 fh = max((hi - lo) * 0.5 * vec2(1.0, 1.15), vec2(1e-6));
        vec2 fq = (P - fc) / fh;
        float r = length(fq);
        if (r > 1.05) continue;

        vec2 q = fq / max(0.35, 1.0 - 0.35 * r * r);
        vec2 g = 5.0 * q;
        vec2 gf = fract(g);
        float dA = min(min(gf.x, 1.0 - gf.x), min(gf.y, 1.0 - gf.y));
        float dD = abs(gf.x - gf.y) * 0.7071;
        float d = min(dA, dD) * fh.y / 5.0;

        float rim = 1.0 - smoothstep(0.9, 1.05, r);
        float ln = (1.0 - smoothstep(0.0, 1.1 * f.px, d)) * rim * fa;
        vec2 vv = abs(fract(g + 0.5) - 0.5);
        float dotInk = (1.0 - smoothstep(0.05, 0.09, length(vv))) * fa * rim;
        float m = max(ln, dotInk);
        res = over(vec4(vec3(0.95) * m, m), res);
    }
    return res;
}
