// Eye Clone layout table, evaluated once per frame by the pre pass into an
// EYE_CLONES x MAXF float texture: column = clone, row = face slot.
vec4 fxPre(vec2 uv)
{
    float k = floor(float(EYE_CLONES) * uv.x);
    float i = floor(float(MAXF) * uv.y);
    vec3 h = hash32(vec2(k + 50.0 * i, 0.37 * floor(time * Clone_Rate)));
    return vec4((0.08 + 0.84 * h.x) * ASPECT(), 0.08 + 0.84 * h.y, 1.2 + 1.6 * h.z, h.z);
}
