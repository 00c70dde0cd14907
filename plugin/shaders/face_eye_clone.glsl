// Eye Clone: grainy black-and-white film, green boxes on the real eyes and
// numbered, magnified copies of the eyes scattered over the frame. Where the
// copies go comes from the EYE_CLONES x MAXF layout table of the pre pass.

// The clones of each face slot that may draw on a tile of the main pass, the
// slots with any and the slots whose eye boxes meet it (CloneTiles builds
// them). Without them, or with the reach test off, every face visits every
// clone everywhere.
uniform sampler2D cloneLists;
uniform sampler2D cloneFaces;
uniform int cloneTilesOn;
uniform int cloneTilesX, cloneTilesY;
uniform float cloneTileP;

bool cloneTiled()
{
    return faceReachOn != 0 && cloneTilesOn != 0;
}

ivec2 cloneTile(vec2 P)
{
    return clamp(ivec2(floor(P / cloneTileP)), ivec2(0), ivec2(cloneTilesX, cloneTilesY) - 1);
}

// Clone k of face slot i as bit k % 20 of component k / 20.
uvec2 cloneBits(ivec2 tile, int i, int nc)
{
    if (cloneTiled()) return uvec2(texelFetch(cloneLists, ivec2(tile.x, tile.y + i * cloneTilesY), 0).xy);
    return uvec2(nc >= 20 ? 0xFFFFFu : (1u << uint(nc)) - 1u, nc >= 20 ? (1u << uint(nc - 20)) - 1u : 0u);
}

// Outline of a rectangle of half-size h centred at the origin: a line lw
// wide on either side of the edge.
float eyeCloneOutline(vec2 d, vec2 h, float lw)
{
    return 1.0 - smoothstep(0.0, lw, abs(max(abs(d.x) - h.x, abs(d.y) - h.y)));
}

vec4 lookEyeClone(FacePixel f)
{
    vec2 P = f.P;
    float px = f.px;
    float b = clamp((f.L - 0.5) * 1.2 + 0.5 + 1.5 * f.grain, 0.0, 1.0);
    vec4 res = vec4(vec3(b) * f.s.a, f.s.a);

    const vec3 gc = vec3(0.25, 1.0, 0.35);
    float lw2 = max(Line_Width, 0.5) * px;
    int nc = clamp(int(Clones + 0.5), 0, EYE_CLONES);
    vec2 numberCell = vec2(7.0, 10.0) * px * Label_Size;

    // The faces with a clone on this pixel's tile, and those whose eye boxes
    // meet it: elsewhere the boxes' outlines add nothing.
    ivec2 tile = cloneTile(P);
    int faces = allFaces(), near = allFaces();
    if (cloneTiled()) {
        vec2 m = texelFetch(cloneFaces, tile, 0).xy;
        near &= int(m.y);
        faces &= int(m.x) | near;
    }
    for (int todo = faces; todo != 0;) {
        int i = nextFace(todo);
        float fa;
        if (!lookFace(i, fa)) continue;

        vec2 e1 = toP(faceEyes[i].xy);
        vec2 e2 = toP(faceEyes[i].zw);
        float ed = max(length(e2 - e1), 0.01);
        vec2 hc = vec2(0.42, 0.26) * ed;

        float ol;
        if ((near & (1 << i)) != 0) {
            ol = eyeCloneOutline(P - e1, hc, lw2) * fa;
            res = over(vec4(gc * ol, ol), res);
            ol = eyeCloneOutline(P - e2, hc, lw2) * fa;
            res = over(vec4(gc * ol, ol), res);
        }

        uvec2 bits = cloneBits(tile, i, nc);
        for (int part = 0; part < 2; ++part)
        for (uint left = bits[part]; left != 0u; left &= left - 1u) {
            int k = 20 * part + findLSB(left);
            vec4 t = preCell((vec2(float(k), float(i)) + 0.5) / vec2(float(EYE_CLONES), float(MAXF)));
            vec2 bc = t.xy;
            float sc = t.z;
            vec2 bh = hc * sc;
            vec2 lp = P - bc;

            // The number may stick out of a small box: the reach grows to hold it.
            vec2 ext = max(bh + lw2, vec2(16.0, 11.0) * px * Label_Size);
            if (abs(lp.x) > ext.x || abs(lp.y) > ext.y) continue;

            if (abs(lp.x) < bh.x && abs(lp.y) < bh.y) {
                vec2 eye = t.w < 0.5 ? e1 : e2;
                vec3 c = srcRGB(toUV(eye + lp / sc));
                res = vec4(luma(c) * vec3(0.98, 1.0, 0.98), 1.0);
            }

            ol = eyeCloneOutline(lp, bh, lw2) * fa;
            res = over(vec4(gc * ol, ol), res);

            if (Labels) {
                vec2 l0 = bc + vec2(bh.x - 16.0 * px * Label_Size, bh.y - 11.0 * px * Label_Size);
                vec2 lq = (P - l0) / numberCell;
                int ci = int(floor(lq.x));
                int n = k + 1;
                if (ci == 0 || ci == 1) {
                    int digit = ci == 0 ? n / 10 : n - (n / 10) * 10;
                    float tx = glyph(vec2(fract(lq.x), lq.y), digit) * fa;
                    res = over(vec4(gc * tx, tx), res);
                }
            }
        }
    }
    return res;
}
