/*
 * Shares render targets through reference-counted records in one process-wide list. A handle first
 * tries the record it holds, then looks for a match, and only then creates a target. The last
 * handle to let go erases the record and its target.
 */
#include "framework/target_pool.h"

#include <list>

#include "platform/platform.h"

namespace fx {

struct PooledTarget {
  void* context = nullptr;
  int width = 0, height = 0;
  ovgl::TargetFormat format = ovgl::TargetFormat::RGBA8;
  int references = 0;
  ovgl::RenderTarget target;
};

namespace {
// Handles keep raw pointers to records, which a list leaves valid while other records come and go.
std::list<PooledTarget>& Pool() {
  static std::list<PooledTarget> pool;
  return pool;
}
}  // namespace

const ovgl::RenderTarget* PoolHandle::Acquire(int width, int height, ovgl::TargetFormat format) {
  void* context = platform::CurrentGLContext();
  if (record_ && record_->context == context && record_->width == width && record_->height == height &&
      record_->format == format && record_->target.Valid())
    return &record_->target;
  // The old hold goes before the search, so a failed creation below leaves the handle empty.
  Drop();
  for (auto& record : Pool()) {
    if (record.context == context && record.width == width && record.height == height && record.format == format &&
        record.target.Valid()) {
      ++record.references;
      record_ = &record;
      return &record.target;
    }
  }
  PooledTarget fresh;
  if (!fresh.target.Create(width, height, format)) return nullptr;
  fresh.context = context;
  fresh.width = width;
  fresh.height = height;
  fresh.format = format;
  fresh.references = 1;
  Pool().push_back(std::move(fresh));
  // The pointer must be taken from the list element, as fresh is moved from and dies on return.
  record_ = &Pool().back();
  return &record_->target;
}

void PoolHandle::Drop() {
  if (!record_) return;
  if (--record_->references <= 0) {
    auto& pool = Pool();
    for (auto it = pool.begin(); it != pool.end(); ++it) {
      if (&*it == record_) {
        pool.erase(it);
        break;
      }
    }
  }
  record_ = nullptr;
}

const ovgl::RenderTarget* PoolHandle::Get() const { return record_ ? &record_->target : nullptr; }

int PoolRecordCount() { return static_cast<int>(Pool().size()); }

}  // namespace fx
