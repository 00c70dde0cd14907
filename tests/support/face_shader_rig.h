// Draws the plug-in's face shader in a real GL 4.1 core context for faces the
// test places itself, so the looks can be checked at exact positions: the
// shader text and parameter upload are the plug-in's, the per-face uniforms
// come from the real packing, and only the detector and the host are left
// out. Needs no context of its own: it makes the shared one.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "picture.h"
#include "plugin/core/face_track.h"

namespace testsupport {

// How the picture and the faces reach the shader.
enum class Feed {
  // Float picture and frame; the boxes as placed (not grown by Box_Pad), no
  // Face Card layout, labels in the built-in font: values are exact.
  Exact,
  // As the plug-in feeds it in a host: 8-bit picture and frame, boxes grown by
  // Box_Pad, the Face Card layout eased over 40 updates, labels from an atlas
  // (empty unless labelInk is set: the header geometry does not depend on
  // the ink).
  Host,
};

struct Scene {
  int width = 256;
  int height = 256;
  // Frame pixels per output pixel: below 1 for a reduced Render Scale.
  float pixelScale = 1.0f;
  float time = 10.0f;
  std::vector<visagrid::FaceTrack> faces;
  std::map<std::string, float> params;  // overrides of the parameter defaults
  Feed feed = Feed::Exact;
  // Host feed: the coverage of every label rectangle in the atlas. 0 leaves
  // the labels empty; 1 draws each as a solid block, so that a header's ink
  // can be counted.
  float labelInk = 0.0f;
  // Each face visits only the pixels of its reach, as in the plug-in; false
  // visits every face at every pixel.
  bool reachCulling = true;
};

// Width over height of the scene's frame: distances in aspect space.
inline float AspectOf(const Scene& s) { return static_cast<float>(s.width) / static_cast<float>(s.height); }

class FaceShaderRig {
 public:
  // mainOverride replaces the shader's own main (for probes); empty keeps it.
  explicit FaceShaderRig(const std::string& mainOverride = "");
  ~FaceShaderRig();
  FaceShaderRig(const FaceShaderRig&) = delete;
  FaceShaderRig& operator=(const FaceShaderRig&) = delete;
  bool Ok() const;
  const std::string& Log() const;

  // One frame, the Eye Clone pre pass first; empty when the rig is not Ok or a
  // parameter is one the plug-in does not have.
  Picture Render(const Picture& input, const Scene& scene);
  // The Eye Clone layout table of the last frame: kEyeClones x kMaxFaces texels of
  // (centre x, centre y, magnification, eye selector), row = face slot.
  std::vector<float> CloneTable() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One rig with the shader's own main for the whole test program, made on
// first use, like the shared context it draws in.
FaceShaderRig& SharedRig();

}  // namespace testsupport
