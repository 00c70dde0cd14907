#include "brand/assets/logo_upload.h"

#include <algorithm>
#include <utility>

#include "framework/texture_units.h"
#include "gl/state.h"

namespace brand {
namespace {

// Levels are made here only for images that come without them (the 1 x 1
// placeholder needs none).
std::vector<LogoLevel> MissingLevels(const LogoImage& image) {
  if (!image.levels.empty() || (image.width <= 1 && image.height <= 1)) return {};
  return LogoMipLevels(image.texels.data(), image.width, image.height);
}

}  // namespace

LogoUpload::LogoUpload(std::shared_ptr<const LogoImage> image, ovgl::Texture reuse)
    : image_(std::move(image)), made_(MissingLevels(*image_)), texture_(std::move(reuse)) {}

int LogoUpload::LevelWidth(int level) const { return level == 0 ? image_->width : Levels()[level - 1].width; }
int LogoUpload::LevelHeight(int level) const { return level == 0 ? image_->height : Levels()[level - 1].height; }
const uint8_t* LogoUpload::LevelTexels(int level) const {
  return level == 0 ? image_->texels.data() : Levels()[level - 1].texels.data();
}

size_t LogoUpload::Allocate() {
  texture_ = ovgl::MakeTexture();
  glBindTexture(GL_TEXTURE_2D, texture_.Get());
  // The mipmapped filter first: a driver that guesses the texture's levels
  // from it then makes all of them with level 0. Set after, Mesa makes
  // level 0 alone, makes the whole chain again for level 1 and copies
  // level 0 across at the first draw: a large logo's frame paid for its
  // storage twice.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  size_t bytes = 0;
  for (int level = 0; level <= static_cast<int>(Levels().size()); ++level) {
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, LevelWidth(level), LevelHeight(level), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    bytes += static_cast<size_t>(LevelWidth(level)) * LevelHeight(level) * 4;
  }
  return bytes;
}

bool LogoUpload::Continue(size_t budgetBytes) {
  if (Done()) return true;
  {
    // Tight rows from our pointer, whatever row length, skips or unpack
    // buffer the host left bound.
    ovgl::ScopedPixelStore plainTransfer(1);
    glActiveTexture(fx::Unit(fx::MainUnits::kBrandLogo));
    // A software renderer clears new storage on the CPU, which costs about
    // what filling it does: that counts against the frame's budget, so a
    // large logo's texture is made in a frame of its own.
    size_t spent = 0;
    if (!texture_) {
      spent = Allocate();
    } else {
      glBindTexture(GL_TEXTURE_2D, texture_.Get());
    }
    while (!Done() && (spent == 0 || spent < budgetBytes)) {
      const int width = LevelWidth(level_), height = LevelHeight(level_);
      const size_t rowBytes = static_cast<size_t>(width) * 4;
      const size_t affordable = std::max<size_t>(1, (budgetBytes > spent ? budgetBytes - spent : 0) / rowBytes);
      const int rows = static_cast<int>(std::min<size_t>(affordable, static_cast<size_t>(height - row_)));
      glTexSubImage2D(GL_TEXTURE_2D, level_, 0, row_, width, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                      LevelTexels(level_) + static_cast<size_t>(row_) * rowBytes);
      spent += static_cast<size_t>(rows) * rowBytes;
      uploaded_ += static_cast<size_t>(rows) * rowBytes;
      row_ += rows;
      if (row_ == height) {
        ++level_;
        row_ = 0;
      }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(fx::Unit(fx::kRestingUnit));
  return Done();
}

ovgl::Texture LogoUpload::Take() { return Done() ? std::move(texture_) : ovgl::Texture(); }

}  // namespace brand
