// The face's own frame from its eye line, shared by "Feature Hack" and
// "Flower Veil": ax along the eyes, ay up the face (away from the mouth).
struct EyeFrame
{
    vec2 e1, e2;  // eyes
    vec2 no;      // nose
    vec2 mo;      // mouth centre
    float ed;     // eye distance, floored so a collapsed eye pair stays finite
    vec2 ax, ay;
};

EyeFrame eyeFrame(int i)
{
    EyeFrame fr;
    fr.e1 = toP(faceEyes[i].xy);
    fr.e2 = toP(faceEyes[i].zw);
    fr.no = toP(faceNM[i].xy);
    fr.mo = toP(faceNM[i].zw);
    fr.ed = max(length(fr.e2 - fr.e1), 0.001);
    fr.ax = (fr.e2 - fr.e1) / fr.ed;
    fr.ay = vec2(-fr.ax.y, fr.ax.x);
    if (dot(fr.e1 - fr.mo, fr.ay) < 0.0) fr.ay = -fr.ay;
    return fr;
}

// Coordinates of x about origin o along the frame's axes.
vec2 eyeLocal(EyeFrame fr, vec2 x, vec2 o)
{
    vec2 d = x - o;
    return vec2(dot(d, fr.ax), dot(d, fr.ay));
}
