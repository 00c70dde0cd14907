// labels/ LabelAtlas: an 8-bit GL texture of text rows. A row is
// drawn on the CPU (TrueType or pixel layout) and uploaded whole only when
// its key (font display name, 0x1F, text) changes.
//
// Owns: one GL_R8 texture. Threads: the GL thread of its effect only, with
// a context current. Costs: an unchanged row is one string compare; a changed
// row is one layout plus one row upload (width x row height bytes).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "labels/font_catalogue.h"
#include "labels/text_layout.h"

namespace labels {

class LabelAtlas {
 public:
  LabelAtlas() = default;
  LabelAtlas(const LabelAtlas&) = delete;
  LabelAtlas& operator=(const LabelAtlas&) = delete;
  ~LabelAtlas() = default;  // the texture is freed by Release() on the GL thread

  // Creates the zero-filled width x (rowHeight x rows) texture unless it
  // already exists with these values; a new texture redraws every row.
  void Create(int width, int rowHeight, int rows);
  // Makes the row show the text in the entry's font; returns the used width
  // in texels (0 for an empty text, an unusable face or a bad row).
  float SetRow(int row, const FontEntry& entry, const std::string& text);
  // Deletes the texture and forgets every row.
  void Release();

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
  std::vector<std::string> rowKeys_;
  std::vector<float> rowWidths_;
  std::vector<uint8_t> rowImage_;
  uint64_t uploads_ = 0;
};

}  // namespace labels
