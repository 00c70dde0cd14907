// Face shader: declarations shared by every look, the palette table, the
// built-in hex font, the per-pixel preamble and the face slots a look walks. MAXF and the LOOK_
// constants are generated ahead of this file from the C++ tables.

uniform sampler2D labelTex;
uniform vec4 labelUV[MAXF];
uniform float fontLabels;
uniform vec4 faceBox[MAXF];
uniform vec4 faceInfo[MAXF];
uniform vec4 faceEyes[MAXF];
uniform vec4 faceNM[MAXF];
// A program built for the frames with no face tracked knows the count: the
// compiler then drops every face loop, which llvmpipe would otherwise set up
// for every block of pixels.
#ifdef FX_NO_FACES
const int faceCount = 0;
#else
uniform int faceCount;
#endif
uniform vec2 cardOff[MAXF];
// Each slot's reach in the look's P space (x0, y0, x1, y1): the look draws
// nothing for that face outside it. faceReachOn 0 visits every face everywhere.
uniform vec4 faceReach[MAXF];
uniform int faceReachOn;
// The slots whose reach may meet each column (over P.x 0..aspect) and row
// (over P.y 0..1) of a REACH_BANDS grid, as bits.
uniform int faceColumns[REACH_BANDS];
uniform int faceRows[REACH_BANDS];

// Palettes, four roles each: tint dark, tint light, accent, label text.
const int SP[16] = int[16](
    0x080606, 0xd8cccc, 0xff1a1a, 0x140000,   // Surveillance Red
    0x001405, 0x6aff8a, 0x19ff4a, 0x001405,   // Terminal Green
    0x00101a, 0x7fe8ff, 0x00d0ff, 0x00101a,   // Cyan HUD
    0x0a0a0a, 0xf0f0f0, 0xffffff, 0x0a0a0a);  // Mono

vec3 sp(int p, int i)
{
    return hex(SP[clamp(p, 0, 3) * 4 + clamp(i, 0, 3)]);
}

// 0-9 and A-F as 5 x 5 bitmaps, top-left pixel in bit 24, row by row.
const int HEXG[16] = int[16](
    15324974, 4591758, 31504927, 31496254, 19496002, 33060926, 15235630, 32540804,
    15252014, 15252526, 15269425, 32045630, 16269839, 32032318, 33061407, 33061392);

// Ink of glyph g at lp in the unit cell: 6 x 7 grid, bitmap in columns 0-4
// and rows 1-5, a letter gap on the right and blank margins above and below.
float glyph(vec2 lp, int g)
{
    if (lp.x < 0.0 || lp.y < 0.0 || lp.x >= 1.0 || lp.y >= 1.0) return 0.0;
    ivec2 c = ivec2(floor(lp * vec2(6.0, 7.0)));
    if (c.x > 4 || c.y < 1 || c.y > 5) return 0.0;
    int gy = 5 - c.y;
    int bit = 24 - (5 * gy + c.x);
    return float((HEXG[clamp(g, 0, 15)] >> bit) & 1);
}

// What every look knows about its pixel before it draws.
struct FacePixel
{
    vec2 uv;      // 0..1 over the visible picture
    vec2 P;       // aspect space
    float px;     // one output pixel in P units
    int pal;      // palette index
    vec4 s;       // premultiplied source
    vec3 rgb;     // straight source colour (black where transparent)
    float L;      // luma of rgb
    float grain;  // film grain, new every frame
    bool crowd;   // Style "Crowd Color"
};

FacePixel facePreamble()
{
    FacePixel f;
    f.uv = i_uv / maxUV;
    f.P = toP(f.uv);
    f.px = PX();
    f.pal = int(Palette + 0.5);
    f.s = srcPM(f.uv);
    f.rgb = f.s.a > 1e-4 ? f.s.rgb / f.s.a : vec3(0.0);
    f.L = luma(f.rgb);
    f.grain = (hash21(gl_FragCoord.xy + fract(7.3 * time) * 100.0) - 0.5) * 0.08 * Grain;
    f.crowd = int(Style + 0.5) == LOOK_CROWD_COLOR;
    return f;
}

// Face slots in use: the looks walk i from 0 to faceSlots() - 1.
int faceSlots()
{
    return min(faceCount, MAXF);
}

// The slots in use as bits, lowest slot in bit 0.
int allFaces()
{
    return int((1u << uint(faceSlots())) - 1u);
}

// The lowest set bit of m, taken out of m.
int nextBit(inout int m)
{
    int i = findLSB(m);
    m &= m - 1;
    return i;
}

// The slots whose reach holds P; only those of P's column and row are
// tested. A look walks them with nextFace, lowest
// first, so faces still composite in slot order; a loop that ends as soon as
// no pixel of a block has a face left is what saves the work, where a skipped
// iteration would still run with its pixels masked off.
int faceMask(vec2 P)
{
    if (faceReachOn == 0) return allFaces();
    ivec2 band = clamp(ivec2(floor(vec2(P.x / ASPECT(), P.y) * float(REACH_BANDS))), ivec2(0), ivec2(REACH_BANDS - 1));
    int m = 0;
    for (int todo = allFaces() & faceColumns[band.x] & faceRows[band.y]; todo != 0;) {
        int i = nextBit(todo);
        vec4 r = faceReach[i];
        if (P.x >= r.x && P.y >= r.y && P.x <= r.z && P.y <= r.w) m |= 1 << i;
    }
    return m;
}

// Whether a look may also skip the parts of a face (blooms, quads) that
// cannot reach the pixel; off, it works out every one everywhere.
bool reachTests()
{
    return faceReachOn != 0;
}

// The lowest slot of m, taken out of m.
int nextFace(inout int m)
{
    int i = findLSB(m);
    m &= m - 1;
    return i;
}

// Slot i's alpha, and its box corners in P space; false when the face has
// faded below 0.05, as the looks draw no fainter face.
bool lookFace(int i, out float fa)
{
    fa = faceInfo[i].x;
    return !(fa < 0.05);
}

bool lookFace(int i, out float fa, out vec2 lo, out vec2 hi)
{
    lo = toP(faceBox[i].xy);
    hi = toP(faceBox[i].zw);
    return lookFace(i, fa);
}
