#version 410 core
// Debris drawing while no piece is alive: the effect picture alone, clamped
// exactly as the full drawing pass clamps its result.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D fxTex;

void main() {
  vec4 outColour = texture(fxTex, uv);
  outColour.a = clamp(outColour.a, 0.0, 1.0);
  outColour.rgb = clamp(outColour.rgb, vec3(0.0), vec3(outColour.a));
  fragColor = outColour;
}
