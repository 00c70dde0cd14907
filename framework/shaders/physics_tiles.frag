#version 410 core
// Per tile of 4 x 4 field texels the largest step of the flow's signal
// (0.75 soft mask + 0.25 luma, as steps of each) between neighbouring
// texels, along x and along y (a pair counts in the tile of its first
// texel), and the largest body velocity of the previous frame. Over the
// tiles a flow window touches the steps bound its gradients, so they tell
// where the window cannot find structure enough to track, and the velocity
// tells where there is none to spread. Tiles this small make a target of
// several of the rasteriser's bins, so the pass does not run on one thread.
out vec4 steps;  // signal along x, along y, velocity, 0
uniform sampler2D fieldTex;
uniform sampler2D physTex;  // previous: rg velocity
uniform int tile;  // field texels along a tile side
// 1: the former tiles, for comparison: the least and greatest soft mask and
// luma (g least, g greatest, a least, a greatest).
uniform int flatOnly;

void main() {
  ivec2 n = textureSize(fieldTex, 0);
  ivec2 first = tile * ivec2(gl_FragCoord.xy), last = min(first + tile - 1, n - 1);
  if (flatOnly != 0) {
    steps = texelFetch(fieldTex, first, 0).ggaa;
    for (int y = first.y; y <= last.y; ++y)
      for (int x = first.x; x <= last.x; ++x) {
        vec4 v = texelFetch(fieldTex, ivec2(x, y), 0);
        steps = vec4(min(steps.x, v.g), max(steps.y, v.g), min(steps.z, v.a), max(steps.w, v.a));
      }
    return;
  }
  steps = vec4(0.0);
  for (int y = first.y; y <= last.y; ++y)
    for (int x = first.x; x <= last.x; ++x) {
      vec4 v = texelFetch(fieldTex, ivec2(x, y), 0);
      vec4 right = texelFetch(fieldTex, ivec2(min(x + 1, n.x - 1), y), 0);
      vec4 up = texelFetch(fieldTex, ivec2(x, min(y + 1, n.y - 1)), 0);
      vec4 d = abs(vec4(right.g, up.g, right.a, up.a) - v.ggaa);
      vec2 velocity = abs(texelFetch(physTex, ivec2(x, y), 0).rg);
      steps = max(steps, vec4(0.75 * d.xy + 0.25 * d.zw, max(velocity.x, velocity.y), 0.0));
    }
}
