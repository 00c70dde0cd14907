// The command line of `visagrid render`.
#pragma once
#include <string>
#include <vector>

namespace visagrid {

struct RenderOptions {
  std::string plugin;
  std::string input;
  std::string output;
  int width = 0, height = 0;  // 0: the picture's size
  int frames = 1;
  bool framesGiven = false;  // a clip input is read to its end unless --frames is given
  double fps = 60.0;  // for picture inputs; a clip brings its own timestamps
  std::string codec;  // clip output: encoder or codec name, "" for the default
  int quality = -1;   // clip output: CRF or quantiser scale, -1 for the default
  std::vector<std::string> assignments;  // NAME=VALUE
  int instances = 1;
  bool powerOfTwo = false;
  bool json = false;
  bool checkState = true;
  bool sync = false;  // FX_FACE_SYNC for the plug-in: detections within the frame
  // Odd GL state the host leaves for every plug-in call: a case's name,
  // "each" (the cases in turn, one per frame) or "all"; "" for a clean host.
  std::string oddHost;
};

// Throws HostError with a usage message on a bad command line. Without
// takesPlugin (`visagrid encode`) there is no PLUGIN argument.
RenderOptions ParseRenderOptions(int argc, char** argv, bool takesPlugin = true);

}  // namespace visagrid
