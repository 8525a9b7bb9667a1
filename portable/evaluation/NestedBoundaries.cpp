#include "evaluation/NestedBoundaries.h"

#include "common/Assert.h"

#include <cstddef>

namespace evaluation {

// Every pixel by the block rule, once.
void CNestedBoundaries::Start(const INDEX* labels, std::int32_t width, std::int32_t height) {
  Q_ASSERT(width > 0 && height > 0 && std::int64_t(width) * height <= 0x7fffffff);
  mWidth = width;
  mHeight = height;
  mBlock.clear();
  const std::int32_t count = width * height;
  for (std::int32_t p = 0; p < count; ++p)
    if (IsBlockBoundary(labels, width, height, p)) mBlock.push_back(p);
  mThinned.clear();
  Finish();
}

// Only the pixels that were block-rule pixels can be so still.
void CNestedBoundaries::Next(const INDEX* labels) {
  std::size_t kept = 0;
  for (std::int32_t p : mBlock)
    if (IsBlockBoundary(labels, mWidth, mHeight, p)) mBlock[kept++] = p;
  mBlock.resize(kept);
  Finish();
}

// Thinned, and compared with the level before.
void CNestedBoundaries::Finish() {
  mThinnedBefore.swap(mThinned);
  mThinning.Thin(mBlock, mWidth, mHeight, mThinned);
  DiffBoundaries(mThinnedBefore, mThinned, mChange);
}

}  // namespace evaluation
