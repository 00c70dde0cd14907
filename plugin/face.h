// Face: the module's effect. Finds the faces in the picture on a worker
// thread, tracks them and draws them in the chosen look. Owns its capture
// path (render thread), its worker (one thread, below normal priority), the
// tracker, the label texts and atlas and the card layout. All GL work and
// every hook run on the host's render thread.
#pragma once
#include <string>

#include "brand/brand.h"
#include "framework/fx_base.h"
#include "labels/label_atlas.h"
#include "plugin/clone_tiles.h"
#include "plugin/core/capture_gl.h"
#include "plugin/core/card_layout.h"
#include "plugin/core/detection_handoff.h"
#include "plugin/core/detection_worker.h"
#include "plugin/core/face_labels.h"
#include "plugin/core/face_tracker.h"
#include "plugin/face_parameters.h"

namespace visagrid {

class Face : public brand::Branded<fx::FXBase> {
 public:
  Face();
  ~Face() override;

  const FaceTracker& Tracker() const { return tracker_; }
  // This frame's values of the parameters the looks' reach depends on.
  ReachParams ReachParameters() const { return FaceReachParams(params_); }
  // The specialised main program for a look, with or without the screen
  // logo code, and for frames with faces tracked or with none.
  static int MainVariantIndex(int look, bool screenLogo, bool noFaces, bool studio3D = false);
  // The programs built for no face tracked draw the frames with none; off,
  // the programs with the face loops draw them (the reference the others
  // are checked against). On by default.
  void UseNoFacePrograms(bool on) { noFacePrograms_ = on; }

 protected:
  ffglqs::FFResult Init() override;
  ffglqs::FFResult RenderFrame(const ffgl::ProcessOpenGLRecord* frameData) override;
  void ReleaseGL() override;
  void SetEffectUniforms() override;
  int EffectMainVariant(bool studio3D) const override;
  bool PreRead() const override;
  void AfterEffectDraw() override;
  void UseCloneTiles(GLuint program, const FaceUniformArrays& u);
  void GetBrandLines(std::vector<std::string>* lines) override { lines->clear(); }

 private:
  FaceParams params_;
  // Declared before the worker: the worker refers to it to the end.
  DetectionHandoff detection_;
  DetectionWorker worker_;
  FrameCapture capture_;
  FaceTracker tracker_;
  FaceLabels labels_;
  CardLayout cards_;
  labels::LabelAtlas labelAtlas_;
  CloneTiles cloneTiles_;
  bool noFacePrograms_ = true;
};

}  // namespace visagrid
