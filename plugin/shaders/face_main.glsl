// The style dispatch: each look ends the shader; every index without a
// branch of its own draws the box overlay look.
void main()
{
    FacePixel f = facePreamble();
    int style = int(Style + 0.5);
    vec4 res = lookBox(f);
    fragColor = safePM(res);
}
