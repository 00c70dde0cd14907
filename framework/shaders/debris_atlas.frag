#version 410 core
// Debris atlas, 12 x 8 cells of 32 x 32: a piece born this frame takes a
// snapshot of the effect where it came off; every other cell keeps its
// picture, so a piece is drawn with one lookup instead of re-sampling.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D fxTex;
uniform sampler2D prevAtlas;
uniform sampler2D s0Tex;  // new state
uniform sampler2D s2Tex;
uniform float aspect;

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  ivec2 cell = pixel / 32;
  ivec2 piece = ivec2(cell.x + 12 * cell.y, 0);
  vec4 s2 = texelFetch(s2Tex, piece, 0);
  if (s2.z < 0.5) {
    fragColor = texelFetch(prevAtlas, pixel, 0);
    return;
  }
  vec2 loc = (vec2(pixel - cell * 32) + 0.5) / 16.0 - 1.0;  // -1..1 across the cell
  vec2 centre = texelFetch(s0Tex, piece, 0).xy;
  fragColor = texture(fxTex, centre + loc * s2.x * vec2(1.0 / aspect, 1.0));
}
