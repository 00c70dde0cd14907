#version 410 core
// Per tile of 4 x 4 field texels the least and greatest soft mask and luma:
// where every tile a flow window touches holds one value of each, the
// window's signal is flat. Tiles this small make a target of several of
// the rasteriser's bins, so the pass does not run on one thread.
out vec4 range;  // g least, g greatest, a least, a greatest
uniform sampler2D fieldTex;
uniform int tile;  // field texels along a tile side

void main() {
  ivec2 first = tile * ivec2(gl_FragCoord.xy), last = min(first + tile - 1, textureSize(fieldTex, 0) - 1);
  vec4 f = texelFetch(fieldTex, first, 0);
  range = f.ggaa;
  for (int y = first.y; y <= last.y; ++y)
    for (int x = first.x; x <= last.x; ++x) {
      vec4 v = texelFetch(fieldTex, ivec2(x, y), 0);
      range = vec4(min(range.x, v.g), max(range.y, v.g), min(range.z, v.a), max(range.w, v.a));
    }
}
