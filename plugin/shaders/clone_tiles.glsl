// Eye Clone's clones sorted to screen tiles once a frame, so that a pixel of
// the main pass visits only the clones that can draw on it. Two passes:
// "lists" (CLONE_TILE_LISTS_VERTEX, then the fragment stage below) draws
// each clone as a rectangle over the tiles its reach meets, in the rows of
// its face slot (slot i from i * tileRows up), adding its bit: clone k is bit
// k mod 20 of channel k / 20, exact in a float, since a clone covers a texel
// once. "faces" (CLONE_TILE_FACES) writes one texel per tile: the slots with
// any clone there, and the slots whose eye boxes (their reach) meet it. Every
// bound errs on the large side by slack.
uniform int tileRows;  // tiles down the main pass

#if defined(CLONE_TILE_LISTS_VERTEX)
uniform sampler2D cloneLayout;  // the layout table: centre, magnification, eye
uniform vec4 cloneFace[MAXF];   // crop half-size in P units, and 1 for a face drawn
uniform int cloneCount;
uniform int tilesX;
uniform int faceCount;
uniform float tileP;            // a tile's side in P units
uniform vec2 numberReach;       // the clone number's reach from the box centre
uniform float lineReach;        // the outline's reach beyond the box edge
uniform float slack;
flat out vec2 cloneBit;

// Six vertices a clone: two triangles, counter-clockwise.
const vec2 kCorner[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0),
                                vec2(1.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));

void main()
{
    int clone = gl_VertexID / 6;
    int face = clone / EYE_CLONES;
    int k = clone - face * EYE_CLONES;
    gl_Position = vec4(2.0, 2.0, 0.0, 1.0);  // outside the view: nothing drawn
    cloneBit = vec2(0.0);
    vec4 f = cloneFace[min(face, MAXF - 1)];
    if (face >= faceCount || k >= cloneCount || f.z < 0.5) return;
    vec4 t = texelFetch(cloneLayout, ivec2(k, face), 0);
    vec2 ext = max(f.xy * t.z + lineReach, numberReach) + slack;
    vec2 tiles = vec2(float(tilesX), float(tileRows));
    vec2 lo = max(floor((t.xy - ext) / tileP), vec2(0.0));
    vec2 hi = min(floor((t.xy + ext) / tileP) + 1.0, tiles);
    if (any(greaterThanEqual(lo, hi))) return;
    vec2 c = mix(lo, hi, kCorner[gl_VertexID - 6 * clone]) + vec2(0.0, float(face * tileRows));
    gl_Position = vec4(c / vec2(tiles.x, tiles.y * float(faceCount)) * 2.0 - 1.0, 0.0, 1.0);
    cloneBit = k < 20 ? vec2(exp2(float(k)), 0.0) : vec2(0.0, exp2(float(k - 20)));
}
#elif defined(CLONE_TILE_FACES)
uniform sampler2D cloneLists;  // what the "lists" pass drew
uniform vec4 eyeBoxReach[MAXF]; // x0, y0, x1, y1 in P units
uniform int faceCount;
uniform float tileP;
uniform float slack;
out vec4 bits;

void main()
{
    ivec2 tile = ivec2(gl_FragCoord.xy);
    vec2 lo = vec2(tile) * tileP - slack;
    vec2 hi = vec2(tile + 1) * tileP + slack;
    float faces = 0.0, near = 0.0;
    for (int i = 0; i < min(faceCount, MAXF); ++i) {
        vec2 b = texelFetch(cloneLists, ivec2(tile.x, tile.y + i * tileRows), 0).xy;
        if (b.x + b.y > 0.0) faces += exp2(float(i));
        vec4 r = eyeBoxReach[i];
        if (all(greaterThanEqual(r.zw, lo)) && all(lessThanEqual(r.xy, hi))) near += exp2(float(i));
    }
    bits = vec4(faces, near, 0.0, 1.0);
}
#else
flat in vec2 cloneBit;
out vec4 bits;

void main()
{
    bits = vec4(cloneBit, 0.0, 0.0);
}
#endif
