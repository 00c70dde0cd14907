// Face Card: every face on its own opaque ID card with a cyan frame, corner
// brackets, the label across the top and a rule under it. Cards tilt with the
// eye line and are slid apart and kept inside the frame by the CPU layout
// (cardOff). cardRect and cardRoll come from the card geometry text that the
// plug-in puts ahead of the looks.
// Cards stay where the layout puts them: no inertia sway moves them.

// Atlas coverage of the label rectangle luv at text coordinates tt (0..1 from
// the text's lower-left corner); nothing outside the text rectangle.
float cardLabelInk(vec4 luv, vec2 tt)
{
    if (tt.x < 0.0 || tt.y < 0.0 || tt.x > 1.0 || tt.y > 1.0) return 0.0;
    return texture(labelTex, vec2(mix(luv.x, luv.z, tt.x), mix(luv.w, luv.y, tt.y))).r;
}

vec4 lookCard(FacePixel f)
{
    // Locked to the screen: the undisplaced coordinate, not the working one.
    vec2 P = toP(fxUV0 / maxUV);
    float px = f.px;
    vec4 res = vec4(f.rgb * f.s.a, f.s.a) * Background;

    const vec3 cyan = vec3(0.25, 0.85, 1.0);
    const vec3 cornerLight = vec3(0.75, 0.97, 1.0);
    const vec3 inkColour = vec3(0.62, 0.92, 1.0);
    const vec3 shadowColour = vec3(0.0, 0.05, 0.15);
    float lw10 = max(0.45 * Line_Width, 0.8) * px;
    float oddRow = ODD_ROW();
    float zoom = max(Card_Zoom, 0.2);

    for (int todo = faceMask(P); todo != 0;) {
        int i = nextFace(todo);
        float fa;
        if (!lookFace(i, fa)) continue;

        // The card rectangle comes from the same definition the CPU layout
        // uses to slide cards apart, so the two always agree.
        vec4 rect = cardRect(faceBox[i], ASPECT(), Box_Pad, Card_Size, Card_Aspect);
        vec2 fc = toP((faceBox[i].xy + faceBox[i].zw) * 0.5);
        float cw = 2.0 * rect.z;
        float ch = 2.0 * rect.w;
        vec2 cc = rect.xy + cardOff[i];

        float roll = cardRoll(faceEyes[i], ASPECT(), Card_Tilt);

        vec2 q = rot2(-roll) * (P - cc);
        vec2 hs = vec2(cw, ch) * 0.5;
        vec2 tq = q + hs;
        float sd = max(abs(q).x - hs.x, abs(q).y - hs.y);
        if (sd > 3.0 * lw10 + 2.0 * px) continue;
        float inside = 1.0 - smoothstep(-0.6 * px, 0.6 * px, sd);

        // Picture: moves with the card, magnified about the face centre,
        // cooled and punched; opaque whatever the source alpha. Where a card
        // moved in from the frame's edge shows beyond the picture, it is
        // black rather than the edge pixels drawn out into streaks.
        vec2 suv = toUV(fc + (P - cardOff[i] - fc) / zoom);
        bool inPicture = all(greaterThanEqual(suv, vec2(0.0))) && all(lessThanEqual(suv, vec2(1.0)));
        vec4 sp4 = inPicture ? srcPM(suv) : vec4(0.0);
        vec3 c = sp4.a > 1e-4 ? sp4.rgb / sp4.a : vec3(0.0);
        c = mix(c, clamp(c * vec3(0.88, 0.97, 1.1) + vec3(0.0, 0.01, 0.03), 0.0, 1.0), Tint);
        float pl = luma(c);
        c = clamp(mix(vec3(pl), c, 1.0 + 0.22 * Face_Pop) * (1.0 + 0.12 * Face_Pop) - 0.06 * Face_Pop, 0.0, 1.0);
        c *= 1.0 - 0.12 * Scanlines * oddRow;
        vec4 card = vec4(c + 0.4 * f.grain, 1.0) * inside;

        bool header = Labels && fontLabels > 0.5;
        float m = 0.028 * cw;
        if (header) {
            vec4 luv = labelUV[i];
            float asp = (luv.z - luv.x) * 1024.0 / max((luv.w - luv.y) * 1152.0, 1.0);
            float lg = brandWithText() ? 1.25 * brandLogoPos.z * brandLogoAsp() + 0.35 : 0.0;
            float th = min(0.088 * ch * Label_Size, (cw - 2.0 * m) / max(asp + lg, 0.5));
            float tw = clamp(cw - 2.0 * m - lg * th, asp * th, 1.8 * asp * th);
            vec2 o = vec2(m + lg * th, ch - 0.45 * m - th);

            float id = faceInfo[i].y;
            float nk = floor(12.0 * time);
            vec2 tt = (tq - o) / vec2(max(tw, 1e-4), th);
            if (hash21(vec2(nk, floor(5.0 * tt.y) + id)) < 0.25 * Text_Noise) {
                tt.x += (hash21(vec2(nk, 7.0)) - 0.5) * 0.05 * Text_Noise;
            }
            float ink = cardLabelInk(luv, tt);
            float sh = cardLabelInk(luv, tt + vec2(-0.004, 0.06));
            card = over(vec4(shadowColour, 1.0) * sh * 0.28 * inside, card);
            float flicker = 1.0 - 0.3 * Text_Noise * step(0.93, hash21(vec2(1.7 * nk, id)));
            card = over(vec4(inkColour, 1.0) * ink * flicker * inside, card);
            if (lg > 0.0) card = over(brandLogoBeside(tq, o, th) * inside, card);

            // Rule under the label, brighter ticks at both ends.
            float ry = ch - 0.45 * m - 1.18 * th;
            float rl = (tq.x >= 0.5 * m && tq.x <= cw - 0.5 * m)
                ? 1.0 - smoothstep(0.0, 0.9 * px, abs(tq.y - ry)) : 0.0;
            float tick = (tq.x <= 0.5 * m + 0.12 * cw || tq.x >= cw - 0.5 * m - 0.12 * cw) ? 1.0 : 0.0;
            card = over(vec4(cyan, 1.0) * rl * (0.35 + 0.55 * tick) * inside, card);
        }

        // Frame: a hairline centred on the edge (reaching outside the card)
        // and brighter brackets inside the corners.
        float edge = 1.0 - smoothstep(0.5 * lw10, 0.5 * lw10 + px, abs(sd));
        vec2 cd = hs - abs(q);
        float cl = 0.075 * cw;
        float cmin = min(cd.x, cd.y);
        float corner = (cmin <= 2.2 * lw10 && cmin >= -0.6 * lw10 && max(cd.x, cd.y) <= cl) ? 1.0 : 0.0;
        float fr = max(0.85 * edge, corner);
        card = over(vec4(mix(cyan, cornerLight, 0.5 * corner), 1.0) * fr, card);

        res = over(card * fa, res);
    }
    return res;
}
