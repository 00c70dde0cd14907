#include "labels/label_row_job.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "labels/label_atlas.h"
#include "labels/text_layout.h"

namespace labels {

namespace {
// Up to 24 face rows and 3 brand rows an instance, each at most once in
// flight: room for a few instances changing every row at once.
constexpr size_t kQueuedRows = 128;
}  // namespace

float DrawLabelRow(const FontEntry& entry, const std::string& text, int atlasWidth, int rowHeight,
                   std::vector<uint8_t>* image) {
  const int A = atlasWidth;
  image->assign(static_cast<size_t>(A) * static_cast<size_t>(rowHeight), 0);
  LabelBitmap bitmap;
  bool drawn = false;
  if (entry.data || !entry.path.empty()) {
    if (!text.empty()) drawn = RenderTrueTypeLabel(entry, text, static_cast<int>(static_cast<float>(rowHeight) * 0.82f), &bitmap);
  } else if (!text.empty()) {
    RenderPixelLabel(text, rowHeight, &bitmap);
    drawn = true;
  }
  if (!drawn || bitmap.width <= 0 || bitmap.height <= 0) return 0.0f;
  if (bitmap.width > A) LabelAtlas::Squeeze(&bitmap, A);
  const int lines = std::min(rowHeight, bitmap.height);
  const int bytes = std::min(A, bitmap.width);
  for (int y = 0; y < lines; ++y) {
    std::memcpy(image->data() + static_cast<size_t>(y) * static_cast<size_t>(A),
                bitmap.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(bitmap.width),
                static_cast<size_t>(bytes));
  }
  return static_cast<float>(bytes);
}

LabelRowJob::LabelRowJob(std::string key, FontEntry entry, std::string text, int width, int rowHeight)
    : key_(std::move(key)), entry_(std::move(entry)), text_(std::move(text)), atlasWidth_(width), rowHeight_(rowHeight) {}

void LabelRowJob::Run() {
  if (!Cancelled()) width_ = DrawLabelRow(entry_, text_, atlasWidth_, rowHeight_, &image_);
  Finish();
}

platform::BackgroundQueue& LabelWorker() {
  // Never destroyed: its thread only runs while an atlas holds a use.
  static platform::BackgroundQueue* worker = new platform::BackgroundQueue(kQueuedRows);
  return *worker;
}

}  // namespace labels
