// The Face parameter table; the effect keeps the handles of those it reads.
// Display names are set later for every parameter at once by the framework.
#include "plugin/face_parameters.h"

#include <string>
#include <vector>

#include "labels/font_catalogue.h"
#include "plugin/core/face_limits.h"
#include "plugin/core/looks.h"

namespace visagrid {

// Registers the parameters on the plugin in the order of the calls and returns handles for those
// the C++ side reads. Where a call's result is dropped, the parameter is registered but has no
// handle in FaceParams.
FaceParams AddFaceParameters(ffglqs::Plugin& p) {
  FaceParams params;
  // The element index is the look's number, because LookNames follows the checked table; the
  // default is element 4, Panels.
  params.style = p.AddOptionParam("Style", LookNames(), kDefaultLook);
  p.AddOptionParam("Palette", {"Surveillance Red", "Terminal Green", "Cyan HUD", "Mono"}, 0);
  p.AddRangeParam("Tint", 0.f, 1.f, 0.3f);
  p.AddRangeParam("Face_Pop", 0.f, 1.f, 1.f);
  params.lineWidth = p.AddRangeParam("Line_Width", 0.5f, 8.f, 2.f);
  params.labels = p.AddBoolParam("Labels", true);
  params.labelSize = p.AddRangeParam("Label_Size", 0.5f, 3.f, 1.f);
  // A fraction of the box's own size: at 0.25 a box 0.2 wide is packed 0.25 wide.
  params.boxPad = p.AddRangeParam("Box_Pad", 0.f, 1.f, 0.25f);
  params.minConfidence = p.AddRangeParam("Min_Confidence", 0.3f, 0.99f, 0.45f);
  params.maxBoxSize = p.AddRangeParam("Max_Box_Size", 0.05f, 1.f, 0.6f);
  params.smooth = p.AddRangeParam("Smooth", 0.f, 1.f, 0.6f);
  p.AddRangeParam("Scan", 0.f, 1.f, 0.6f);
  p.AddRangeParam("Scanlines", 0.f, 1.f, 0.4f);
  p.AddRangeParam("Grain", 0.f, 1.f, 0.5f);
  // The upper end is the width Face gives Eye Clone's layout table, so the slider and the table
  // change together.
  params.clones = p.AddRangeParam("Clones", 0.f, static_cast<float>(kEyeClones), 34.f);
  p.AddRangeParam("Clone_Rate", 0.f, 10.f, 1.5f);
  params.bandLength = p.AddRangeParam("Band_Length", 0.f, 1.5f, 0.3f);
  // The default of 1 selects "Crowd (640)"; Face hands the chosen index to the capture step as it
  // is.
  params.detection = p.AddOptionParam(
      "Detection", {"Normal (320)", "Crowd (640)", "Far Crowd (960)", "Max (1280)", "Full (1920)"}, 1);
  params.strictFaces = p.AddBoolParam("Strict_Faces", true);
  std::vector<std::string> fonts;
  // Names are added in catalogue order, so the Font value can serve directly as a catalogue index.
  // Element 0 is special: DecideLabelAtlas treats it as the built-in digits and substitutes the
  // fallback font when an atlas is needed.
  for (const labels::FontEntry& entry : labels::GetFontCatalogue()) fonts.push_back(entry.name);
  params.font = p.AddOptionParam("Font", fonts, 0);
  params.names = p.AddTextParam("Names", "");
  // These must stay in the order of the LabelMode enum, since ComposeLabel switches on the element
  // index: 3 is "Names + XY" and kLabelNamesXY.
  params.labelMode = p.AddOptionParam("Label_Mode", {"ID + Score", "Names", "Names + Score", "Names + XY", "XY"}, 0);
  params.textZoom = p.AddRangeParam("Text_Zoom", 0.f, 1.f, 0.3f);
  params.textSway = p.AddRangeParam("Text_Sway", 0.f, 1.f, 0.3f);
  params.textNoise = p.AddRangeParam("Text_Noise", 0.f, 1.f, 0.2f);
  p.AddRangeParam("Jaw", 0.f, 1.f, 1.f);
  params.zoom = p.AddRangeParam("Zoom", 0.f, 2.f, 0.7f);
  params.offset = p.AddRangeParam("Offset", 0.f, 3.f, 1.f);
  p.AddRangeParam("Slices", 0.f, 1.f, 0.f);
  params.veilWidth = p.AddRangeParam("Veil_Width", 0.6f, 4.5f, 3.2f);
  params.veilHeight = p.AddRangeParam("Veil_Height", 0.2f, 1.5f, 0.75f);
  p.AddRangeParam("Bloom_Size", 0.3f, 3.f, 1.f);
  p.AddRangeParam("Density", 0.f, 1.f, 1.f);
  params.cardSize = p.AddRangeParam("Card_Size", 0.4f, 3.f, 1.f);
  params.cardAspect = p.AddRangeParam("Card_Aspect", 0.4f, 1.6f, 0.72f);
  params.cardTilt = p.AddRangeParam("Card_Tilt", 0.f, 1.f, 0.2f);
  p.AddRangeParam("Card_Zoom", 0.5f, 3.f, 1.f);
  p.AddRangeParam("Background", 0.f, 1.f, 0.f);
  params.cardSpacing = p.AddRangeParam("Card_Spacing", 0.f, 1.f, 1.f);
  return params;
}

// Takes a snapshot of the handles' current values, so one reach computation works from one set.
// The shader skips a face outside its rectangle, so a new parameter that enlarges what a look
// draws has to be carried through here and ReachParams, or the added pixels may be cut off.
ReachParams FaceReachParams(const FaceParams& params) {
  ReachParams r;
  r.lineWidth = params.lineWidth.Value();
  // The switch becomes 0 or 1 because ReachParams holds floats throughout.
  r.labels = params.labels.On() ? 1.0f : 0.0f;
  r.labelSize = params.labelSize.Value();
  r.boxPad = params.boxPad.Value();
  r.textZoom = params.textZoom.Value();
  r.textSway = params.textSway.Value();
  r.textNoise = params.textNoise.Value();
  r.bandLength = params.bandLength.Value();
  r.zoom = params.zoom.Value();
  r.offset = params.offset.Value();
  r.veilWidth = params.veilWidth.Value();
  r.veilHeight = params.veilHeight.Value();
  r.cardSize = params.cardSize.Value();
  r.cardAspect = params.cardAspect.Value();
  return r;
}

}  // namespace visagrid
