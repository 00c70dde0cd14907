// One atlas row drawn beside the render thread: the face loaded and checked,
// the text laid out and rasterised, squeezed to the atlas width and placed
// in a zeroed width x rowHeight image. Posted to the label worker by
// LabelAtlas; the upload stays on the render thread.
//
// Threads: Run on the label worker; everything else on the render thread.
// Done (an acquire of the worker's release) makes Image and Width safe.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "labels/font_catalogue.h"
#include "platform/background_queue.h"

namespace labels {

class LabelRowJob : public platform::QueuedJob {
 public:
  LabelRowJob(std::string key, FontEntry entry, std::string text, int width, int rowHeight);

  void Run();

  const std::string& Key() const { return key_; }
  const std::vector<uint8_t>& Image() const { return image_; }
  float Width() const { return width_; }

 private:
  const std::string key_;
  const FontEntry entry_;
  const std::string text_;
  const int atlasWidth_, rowHeight_;
  std::vector<uint8_t> image_;
  float width_ = 0.0f;
};

// The process's label worker (each atlas holds a use of it).
platform::BackgroundQueue& LabelWorker();

// Draws the row image now, on the calling thread: what Run does.
float DrawLabelRow(const FontEntry& entry, const std::string& text, int atlasWidth, int rowHeight,
                   std::vector<uint8_t>* image);

}  // namespace labels
