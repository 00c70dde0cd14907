// Eye Clone's clones sorted to screen tiles once a frame, so that a pixel of
// the main pass visits only the clones that can draw on it. Two passes:
// "lists" writes one texel per (tile, face slot), rows of face slot i from
// i * tileRows up: the clones of that face whose reach meets the tile, as
// bits (clone k in bit k mod 20 of channel k / 20, exact in a float);
// "faces" (CLONE_TILE_FACES) writes one texel per tile: the slots with any
// clone there. Every bound errs on the large side by slack.
uniform sampler2D cloneLayout;  // the layout table: centre, magnification, eye
uniform sampler2D cloneLists;   // what the "lists" pass wrote
uniform vec4 cloneFace[MAXF];   // crop half-size in P units, and 1 for a face drawn
uniform int faceCount;
uniform int cloneCount;
uniform int tileRows;          // tiles down the main pass
uniform float tileP;            // a tile's side in P units
uniform vec2 numberReach;       // the clone number's reach from the box centre
uniform float lineReach;        // the outline's reach beyond the box edge
uniform float slack;
out vec4 bits;

#ifdef CLONE_TILE_FACES
void main()
{
    ivec2 tile = ivec2(gl_FragCoord.xy);
    float faces = 0.0;
    for (int i = 0; i < min(faceCount, MAXF); ++i) {
        vec2 b = texelFetch(cloneLists, ivec2(tile.x, tile.y + i * tileRows), 0).xy;
        if (b.x + b.y > 0.0) faces += exp2(float(i));
    }
    bits = vec4(faces, 0.0, 0.0, 1.0);
}
#else
void main()
{
    ivec2 c = ivec2(gl_FragCoord.xy);
    int face = min(c.y / tileRows, MAXF - 1);
    ivec2 tile = ivec2(c.x, c.y - face * tileRows);
    vec2 lo = vec2(tile) * tileP - slack;
    vec2 hi = vec2(tile + 1) * tileP + slack;
    vec4 f = cloneFace[face];
    vec2 b = vec2(0.0);
    if (f.z > 0.5) {
        for (int k = 0; k < min(cloneCount, EYE_CLONES); ++k) {
            vec4 t = texelFetch(cloneLayout, ivec2(k, face), 0);
            vec2 ext = max(f.xy * t.z + lineReach, numberReach) + slack;
            if (all(greaterThanEqual(t.xy + ext, lo)) && all(lessThanEqual(t.xy - ext, hi))) {
                if (k < 20) b.x += exp2(float(k));
                else b.y += exp2(float(k - 20));
            }
        }
    }
    bits = vec4(b, 0.0, 1.0);
}
#endif
