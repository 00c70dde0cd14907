// labels/ LabelAtlas: an 8-bit GL texture of text rows. A row is drawn
// (TrueType or pixel layout) only when its key (font display name, 0x1F,
// text) changes, on the label worker, so that the render thread never waits
// for a face to load or glyphs to rasterise; the finished row is uploaded
// whole on the render thread, at most kRowUploadsPerFrame rows a frame.
// Until then the row keeps its previous text (or stays empty), and a row
// asked for again with another key drops the drawing in flight.
//
// Owns: one GL_R8 texture and a use of the label worker. Threads: the GL
// thread of its effect only, with a context current. Costs: an unchanged
// row is one string compare; a changed row is one job posted, then one row
// upload (width x row height bytes) in a later frame.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "labels/font_catalogue.h"
#include "labels/label_row_job.h"
#include "labels/text_layout.h"

namespace labels {

// Finished rows uploaded per frame, at most.
inline constexpr int kRowUploadsPerFrame = 6;

class LabelAtlas {
 public:
  LabelAtlas() = default;
  LabelAtlas(const LabelAtlas&) = delete;
  LabelAtlas& operator=(const LabelAtlas&) = delete;
  ~LabelAtlas();  // the texture is freed by Release() on the GL thread

  // Once a frame, before its rows: creates the zero-filled width x
  // (rowHeight x rows) texture unless it already exists with these values (a
  // new texture redraws every row), and opens the frame's upload budget.
  void Create(int width, int rowHeight, int rows);
  // Asks for the row to show the text in the entry's font, and uploads it
  // when its drawing is done and the frame's budget allows. Returns the used
  // width in texels of what the row shows now (0 for an empty text, an
  // unusable face, a bad row, or a row not drawn yet).
  float SetRow(int row, const FontEntry& entry, const std::string& text);
  // Deletes the texture and forgets every row (drawings in flight dropped).
  void Release();

  // Synchronous test mode: a row is drawn and uploaded in the call that asks
  // for it, whatever the budget.
  void SetWaitForRows(bool wait) { waitForRows_ = wait; }
  // A row's drawing is with the worker, or drawn and not yet uploaded.
  bool Waiting() const;

  uint32_t Texture() const { return texture_; }
  int Width() const { return width_; }
  int RowHeight() const { return rowHeight_; }
  int Rows() const { return rows_; }
  // Row uploads made so far (tests and benchmarks).
  uint64_t Uploads() const { return uploads_; }

  // The key of a row: display name, the byte 0x1F, the text.
  static std::string RowKey(const FontEntry& entry, const std::string& text);
  // SetRow step 5: squeezes a bitmap wider than atlasWidth to exactly that
  // width, keeping its height and centring the squeezed lines vertically.
  static void Squeeze(LabelBitmap* bitmap, int atlasWidth);

 private:
  int width_ = 0, rowHeight_ = 0, rows_ = 0;
  uint32_t texture_ = 0;
  void UploadRow(int row, const std::vector<uint8_t>& image);

  platform::BackgroundQueue::Use worker_{LabelWorker()};
  std::vector<std::string> rowKeys_;
  std::vector<float> rowWidths_;
  std::vector<std::shared_ptr<LabelRowJob>> pending_;
  int uploadsLeft_ = kRowUploadsPerFrame;
  bool waitForRows_ = false;
  uint64_t uploads_ = 0;
};

}  // namespace labels
