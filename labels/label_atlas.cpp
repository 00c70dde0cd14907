// The label atlas (SetRow and friends). See label_atlas.h.
#include "labels/label_atlas.h"

#include <algorithm>
#include <utility>

#include "gl/gl.h"
#include "gl/objects.h"
#include "gl/state.h"

namespace labels {

// The separator keeps name and text apart: name "A" with text "BC" and name "AB" with text "C" get
// different keys. It also means that a key is never empty, so it differs from the empty string
// Create stores for a new row, and even an empty text is drawn once.
std::string LabelAtlas::RowKey(const FontEntry& entry, const std::string& text) {
  std::string key = entry.name;
  key.push_back('\x1F');
  key += text;
  return key;
}

// The lambda posted to the worker shares ownership of its job, so a job outlives the atlas if need
// be; cancelling lets Run skip the drawing.
LabelAtlas::~LabelAtlas() {
  for (auto& job : pending_)
    if (job) job->Cancel();
}

bool LabelAtlas::Waiting() const {
  for (const auto& job : pending_)
    if (job) return true;
  return false;
}

void LabelAtlas::Create(int width, int rowHeight, int rows) {
  // Set before the early return, because the budget has to be renewed in frames where the texture
  // stays as it is.
  uploadsLeft_ = kRowUploadsPerFrame;
  if (texture_ != 0 && width == width_ && rowHeight == rowHeight_ && rows == rows_) return;
  Release();
  width_ = width;
  rowHeight_ = rowHeight;
  rows_ = rows;
  rowKeys_.assign(static_cast<size_t>(std::max(rows, 0)), std::string());
  rowWidths_.assign(static_cast<size_t>(std::max(rows, 0)), 0.0f);
  pending_.assign(static_cast<size_t>(std::max(rows, 0)), nullptr);
  if (width <= 0 || rowHeight <= 0 || rows <= 0) return;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  ovgl::ScopedPixelStore plainTransfer(1);
  GLuint name = 0;
  glGenTextures(1, &name);
  texture_ = name;
  glBindTexture(GL_TEXTURE_2D, name);
  std::vector<uint8_t> zeros(static_cast<size_t>(width) * static_cast<size_t>(rowHeight) * static_cast<size_t>(rows), 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, rowHeight * rows, 0, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

void LabelAtlas::Release() {
  // When the names are left in the context, only the number is forgotten. A zero texture_ makes
  // the next Create build everything again, even for the same sizes.
  if (texture_ != 0 && !ovgl::NamesLeftInContext()) {
    GLuint name = texture_;
    glDeleteTextures(1, &name);
  }
  texture_ = 0;
  rowKeys_.clear();
  rowWidths_.clear();
  for (auto& job : pending_)
    if (job) job->Cancel();
  pending_.clear();
}

void LabelAtlas::Squeeze(LabelBitmap* bitmap, int A) {
  const int W = bitmap->width, H = bitmap->height;
  if (W <= A || A <= 0 || H <= 0) return;
  const float s = static_cast<float>(A) / static_cast<float>(W);
  const int Hs = std::max(1, static_cast<int>(static_cast<float>(H) * s));
  const int y0 = (H - Hs) / 2;
  std::vector<uint8_t> out(static_cast<size_t>(A) * static_cast<size_t>(H), 0);
  const uint8_t* src = bitmap->pixels.data();
  for (int y = 0; y < Hs; ++y) {
    const int r0 = static_cast<int>(static_cast<float>(y) / s);
    // At least one source line is read for each output line, and none past the bitmap's end; the
    // columns below follow the same rule.
    const int r1 = std::min(H, std::max(r0 + 1, static_cast<int>(static_cast<float>(y + 1) / s)));
    for (int x = 0; x < A; ++x) {
      const int c0 = static_cast<int>(static_cast<float>(x) / s);
      const int c1 = std::min(W, std::max(c0 + 1, static_cast<int>(static_cast<float>(x + 1) / s)));
      uint64_t sum = 0, count = 0;
      for (int r = r0; r < r1; ++r) {
        const uint8_t* line = src + static_cast<size_t>(r) * static_cast<size_t>(W);
        for (int c = c0; c < c1; ++c) sum += line[c];
        if (c1 > c0) count += static_cast<uint64_t>(c1 - c0);
      }
      out[static_cast<size_t>(y0 + y) * static_cast<size_t>(A) + static_cast<size_t>(x)] =
          count ? static_cast<uint8_t>(sum / count) : 0;
    }
  }
  bitmap->width = A;
  bitmap->pixels = std::move(out);
}

float LabelAtlas::SetRow(int row, const FontEntry& entry, const std::string& text) {
  // Release empties rowKeys_ but leaves rows_ as it was, so the vector's size is checked too.
  if (row < 0 || row >= rows_ || static_cast<size_t>(row) >= rowKeys_.size()) return 0.0f;
  const size_t r = static_cast<size_t>(row);
  std::string key = RowKey(entry, text);
  std::shared_ptr<LabelRowJob>& job = pending_[r];
  if (job && job->Key() != key) {  // superseded, finished or not
    job->Cancel();
    job.reset();
  }
  // If the text returns to what the row already shows, the superseded job is gone and nothing new
  // is posted.
  if (!job && key != rowKeys_[r]) {
    auto made = std::make_shared<LabelRowJob>(std::move(key), entry, text, width_, rowHeight_);
    // A full queue: the row is asked for again next frame.
    if (LabelWorker().Post([made] { made->Run(); })) {
      job = std::move(made);
      if (waitForRows_) job->WaitDone();
    }
  }
  // Key and width change only together with the upload, so the returned width belongs to the
  // texels on show. With a budget of 6 and eight finished rows, two wait for a later frame.
  if (job && job->Done() && (uploadsLeft_ > 0 || waitForRows_)) {
    UploadRow(row, job->Image());
    --uploadsLeft_;
    rowKeys_[r] = job->Key();
    rowWidths_[r] = job->Width();
    job.reset();
  }
  return rowWidths_[r];
}

void LabelAtlas::UploadRow(int row, const std::vector<uint8_t>& image) {
  if (texture_ == 0) return;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  ovgl::ScopedPixelStore plainTransfer(1);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row * rowHeight_, width_, rowHeight_, GL_RED, GL_UNSIGNED_BYTE, image.data());
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  ++uploads_;
}

}  // namespace labels
