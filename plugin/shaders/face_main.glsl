// The style dispatch: each look ends the shader; every index without a
// branch of its own draws the box overlay look.
void main()
{
    FacePixel f = facePreamble();
    int style = int(Style + 0.5);
    vec4 res;
    if (style == 10) res = lookCard(f);
    else if (style == 6) res = lookMeasure(f);
    else if (style == 7) res = lookMesh(f);
    else if (style == 4) res = lookPanels(f);
    else if (style == 8) res = lookFeatureHack(f);
    else if (style == 9) res = lookFlowerVeil(f);
    else if (style == 5) res = lookEyeBand(f);
    else if (style == 3) res = lookCircuit(f);
    else if (style == 2) res = lookEyeClone(f);
    else res = lookBox(f);
    fragColor = safePM(res);
}
