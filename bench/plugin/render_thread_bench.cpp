// What one frame costs the host's render thread on the CPU with 24 tracked
// faces and labels in a real font: the tracker taking a new detection list,
// the per-face uniforms, the label texts and their atlas rows, the card
// layout. GL execution is not waited for (no glFinish): on a real GPU the row
// uploads are queued, not executed, by these calls.
//   warm:      the same labels every frame (rows unchanged, nothing drawn)
//   changing:  every label's text changes every frame (all 24 rows drawn)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gl/gl.h"
#include "labels/font_catalogue.h"
#include "labels/label_atlas.h"
#include "plugin/core/card_layout.h"
#include "plugin/core/detection_handoff.h"
#include "plugin/core/face_labels.h"
#include "plugin/core/face_tracker.h"
#include "plugin/core/face_uniforms.h"
#include "plugin/core/looks.h"
#include "plugin/core/tracker_update.h"
#include "tools/glcontext/gl_context.h"

namespace {

using visagrid::DetectionRecord;

// 24 faces on a 6 x 4 grid, drifting a little from frame to frame.
std::vector<DetectionRecord> Crowd(int frame) {
  std::vector<DetectionRecord> faces;
  for (int i = 0; i < 24; ++i) {
    const float cx = 0.09f + 0.164f * static_cast<float>(i % 6) + 0.002f * std::sin(0.3f * frame + i);
    const float cy = 0.14f + 0.24f * static_cast<float>(i / 6) + 0.002f * std::cos(0.2f * frame + i);
    DetectionRecord d;
    d.x0 = cx - 0.045f;
    d.x1 = cx + 0.045f;
    d.y0 = cy - 0.07f;
    d.y1 = cy + 0.07f;
    d.confidence = 0.9f;
    d.eyes = {cx - 0.02f, cy + 0.02f, cx + 0.02f, cy + 0.02f};
    d.noseMouth = {cx, cy, cx, cy - 0.035f};
    faces.push_back(d);
  }
  return faces;
}

class AtlasWriter : public visagrid::LabelRowWriter {
 public:
  explicit AtlasWriter(labels::LabelAtlas* atlas) : atlas_(atlas) {}
  void Create(int width, int rowHeight, int rows) override { atlas_->Create(width, rowHeight, rows); }
  int SetRow(int row, int fontIndex, const std::string& text) override {
    const labels::FontCatalogue& catalogue = labels::GetFontCatalogue();
    return static_cast<int>(std::lround(atlas_->SetRow(row, catalogue[static_cast<size_t>(fontIndex)], text)));
  }

 private:
  labels::LabelAtlas* atlas_;
};

int FontIndex(const std::string& display) {
  const labels::FontCatalogue& catalogue = labels::GetFontCatalogue();
  for (size_t i = 0; i < catalogue.size(); ++i)
    if (catalogue[i].name.rfind(display, 0) == 0) return static_cast<int>(i);
  return 1;
}

void RenderThreadFrame(benchmark::State& state, bool changing) {
  std::string error;
  auto context = hostgl::Context::Create(&error);
  if (!context) {
    state.SkipWithError(("no GL context: " + error).c_str());
    return;
  }
  ovgl::Load();
  visagrid::DetectionHandoff handoff;
  visagrid::FaceTracker tracker;
  visagrid::FaceLabels faceLabels;
  visagrid::CardLayout cards;
  labels::LabelAtlas atlas;
  AtlasWriter writer(&atlas);
  visagrid::TrackerSettings trackerSettings;
  visagrid::LabelSettings labelSettings;
  labelSettings.labelMode = 2;  // "Names + Score"
  labelSettings.font = FontIndex("Anton");
  labelSettings.style = visagrid::kLookFaceCard;  // the card layout runs too
  labelSettings.catalogueSize = static_cast<int>(labels::GetFontCatalogue().size());
  const std::string names[2] = {"Ann, Bea, Cy, Dee, Eve, Flo, Gus, Hal, Ida, Jo, Kit, Lu, Max, Ned, Oz, Pia, Quin, "
                                "Rex, Sue, Tam, Uma, Vic, Wes, Xia",
                                "Yara, Zed, Abe, Bo, Cal, Dot, Ed, Fay, Gil, Hope, Ike, Jan, Kai, Lee, Mo, Nia, Ola, "
                                "Pat, Rae, Sal, Ted, Val, Wyn, Zoe"};
  visagrid::CardLayoutSettings cardSettings;
  cardSettings.style = visagrid::kLookFaceCard;
  cardSettings.viewportWidth = 1920;
  cardSettings.viewportHeight = 1080;

  int frame = 0;
  double now = 0.0;
  auto oneFrame = [&] {
    handoff.Publish(Crowd(frame));  // a new list every frame: the tracker's busiest case
    visagrid::UpdateTracker(&handoff, &tracker, trackerSettings);
    visagrid::FaceUniformArrays u = visagrid::PackFaceUniforms(tracker.Tracks(), 0.25f);
    const auto texts = faceLabels.Compose(&tracker.MutableTracks(), labelSettings.labelMode, now);
    labelSettings.namesText = changing ? names[frame & 1] : names[0];
    faceLabels.Finish(texts, labelSettings, &writer, &u);
    cards.Apply(tracker.Tracks(), cardSettings, &u);
    benchmark::DoNotOptimize(u);
    ++frame;
    now += 1.0 / 60.0;
  };
  for (int i = 0; i < 120; ++i) oneFrame();  // faces in, glyphs cached
  if (tracker.Tracks().size() != 24) {
    state.SkipWithError("the tracker does not hold 24 faces");
    return;
  }
  for (auto _ : state) oneFrame();
  state.counters["faces"] = static_cast<double>(tracker.Tracks().size());
  atlas.Release();
}

void BM_RenderThreadWarmLabels(benchmark::State& state) { RenderThreadFrame(state, false); }
void BM_RenderThreadChangingLabels(benchmark::State& state) { RenderThreadFrame(state, true); }
BENCHMARK(BM_RenderThreadWarmLabels)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RenderThreadChangingLabels)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
