// The pipeline's sizes and clocks as plain numbers: field grid, render
// scale, scaled size, pre target size, time step. No GL.
#pragma once

namespace fx {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size& o) const { return width == o.width && height == o.height; }
  bool operator!=(const Size& o) const { return !(*this == o); }
};

// Texels along the field grid's longer side.
constexpr int kFieldLongSide = 480;

// Nearest integer, halves away from zero.
int Nearest(double x);

// 480 texels along the viewport's longer side, the shorter side following
// its aspect, at least 16: a strip costs what its transpose costs.
Size FieldGrid(int viewportWidth, int viewportHeight);

// Render_Scale option index (0 Auto, 1 Full, 2 75%, 3 50%; others as Auto)
// and the GL viewport size give the main pass scale. Auto caps the main pass
// at 3840 x 2160 pixels.
double RenderScale(int optionIndex, int width, int height);
Size ScaledSize(int width, int height, double scale);

// The pre target: the fixed size when given, else half the scaled output
// with at least 720 rows when the output has more, capped in pixel count.
Size PreTargetSize(Size fixed, Size scaled);

// The host time step, limited to 1/240 .. 1/15 s; 1/60 s when there is no
// previous time (negative) or the time did not advance.
double TimeStep(double previousHostTime, double hostTime);

}  // namespace fx
