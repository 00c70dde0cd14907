// The style dispatch: each look ends the shader; every index without a
// branch of its own draws the box overlay look. The LOOK_ constants come
// from the look table (plugin/core/looks.h). A program built with FX_LOOK
// defined draws that look only: the compiler drops every other branch, which
// llvmpipe would otherwise run with all its pixels masked off.
void main()
{
    FacePixel f = facePreamble();
#ifdef FX_LOOK
    const int style = FX_LOOK;
#else
    int style = int(Style + 0.5);
#endif
    vec4 res;
    if (style == LOOK_FACE_CARD) res = lookCard(f);
    else if (style == LOOK_MEASURE) res = lookMeasure(f);
    else if (style == LOOK_MESH) res = lookMesh(f);
    else if (style == LOOK_PANELS) res = lookPanels(f);
    else if (style == LOOK_FEATURE_HACK) res = lookFeatureHack(f);
    else if (style == LOOK_FLOWER_VEIL) res = lookFlowerVeil(f);
    else if (style == LOOK_EYE_BAND) res = lookEyeBand(f);
    else if (style == LOOK_CIRCUIT) res = lookCircuit(f);
    else if (style == LOOK_EYE_CLONE) res = lookEyeClone(f);
    else res = lookBox(f);
    fragColor = safePM(res);
}
