#version 410 core
// Steadies a keyed input: alpha is smoothed over time (large changes pass at
// once, small ones settle exactly on the input), and where the key drops out the previous colour is kept under the
// smoothed alpha so no dark fringe appears.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;

void main() {
  vec4 c = texture(inputTexture, uv);
  vec4 p = texture(prevTex, uv);
  float k = clamp(amin + smoothstep(0.1, 0.45, abs(c.a - p.a)), 0.0, 1.0);
  // The result is stored in 8 bits: a step of less than one level would
  // round back to where it started and a key that once covered a pixel
  // would never quite leave it. Every step is at least one level, without
  // overshooting the input.
  float gap = c.a - p.a;
  float step = min(abs(gap), max(abs(gap) * k, 1.0 / 255.0));
  float alpha = warm > 0.5 ? p.a + sign(gap) * step : c.a;
  vec3 colour = c.a > 0.02 ? c.rgb / c.a : (p.a > 0.001 ? p.rgb / p.a : vec3(0.0));
  fragColor = vec4(colour * alpha, alpha);
}
