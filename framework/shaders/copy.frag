#version 410 core
// Copies a texture over the viewport; linear filtering scales it.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;
void main() { fragColor = texture(src, uv); }
