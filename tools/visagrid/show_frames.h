// What the host's long-running commands (soak, show) share: the input
// pictures in GL, the frame composed from them, the host's own cheapest
// layer as a yardstick, a parameter sent as a host sends it, and percentiles.
#pragma once
#include <string>
#include <vector>

#include "gl/objects.h"
#include "tools/visagrid/ffgl_host.h"
#include "tools/visagrid/parameter_values.h"
#include "tools/visagrid/session.h"

namespace visagrid {

// An option's whole number; throws HostError naming the option, with usage.
long ParseInteger(const std::string& text, const std::string& option, long low, long high, const char* usage);

// One source picture in GL, read through its framebuffer by the frame composer.
struct ScenePicture {
  ovgl::RenderTarget target;
  int width = 0, height = 0;
};

// The pictures named and those in the folders named. Throws HostError.
std::vector<ScenePicture> LoadScenePictures(const std::vector<std::string>& inputs);

// Draws the frame's input: one picture per scene, scaled to the frame height
// and panned from beyond the right edge to beyond the left, on opaque black.
// Cuts between scenes; odd scenes pan the other way and sit a little higher.
void ComposeFrame(const std::vector<ScenePicture>& pictures, int frame, int sceneFrames,
                  const ovgl::RenderTarget& input);

// The host's cheapest layer: the input copied into the layer's framebuffer,
// GPU work included.
double PassThroughMs(const ovgl::RenderTarget& input, const HostLayer& layer);

// SET_PARAMETER as a host sends it; throws on failure.
void Send(FfglHost& host, void* instance, const ParameterValue& value, const std::string& context);

double Percentile(std::vector<double> values, double fraction);

}  // namespace visagrid
