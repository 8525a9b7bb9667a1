#include "evaluation/NestedBoundaries.h"

#include "common/Assert.h"

#include <cstddef>
#include <utility>

namespace evaluation {

// Every pixel by the block rule, once.
void CNestedBoundaries::Start(const INDEX* labels, std::int32_t width, std::int32_t height) {
  Q_ASSERT(width > 0 && height > 0 && std::int64_t(width) * height <= 0x7fffffff);
  mWidth = width;
  mHeight = height;
  mBlock.clear();
  mBlockMarks.Reset(width, height);
  const std::int32_t count = width * height;
  for (std::int32_t p = 0; p < count; ++p)
    if (IsBlockBoundary(labels, width, height, p)) {
      mBlock.push_back(p);
      mBlockMarks.Mark(p);
    }
  mThin.Reset(width, height);
  Finish();
}

// Only the pixels that were block-rule pixels can be so still.
void CNestedBoundaries::Next(const INDEX* labels) {
  std::size_t kept = 0;
  for (std::int32_t p : mBlock)
    if (IsBlockBoundary(labels, mWidth, mHeight, p))
      mBlock[kept++] = p;
    else
      mBlockMarks.Unmark(p);
  mBlock.resize(kept);
  Finish();
}

// Thinned, and compared with the level before word by word.
void CNestedBoundaries::Finish() {
  std::swap(mThinBefore, mThin);
  mThin.mWords = mBlockMarks.mWords;
  mThin.mWidth = mWidth;
  mThin.mHeight = mHeight;
  mThin.mStride = mBlockMarks.mStride;
  mThinning.Thin(mThin);
  mThin.List(mThinned);
  mChange.mAdded.clear();
  mChange.mRemoved.clear();
  const std::vector<std::uint64_t>& now = mThin.mWords;
  const std::vector<std::uint64_t>& before = mThinBefore.mWords;
  mThin.ForEach([&](std::ptrdiff_t q) { return now[q] & ~before[q]; },
                [&](std::int32_t p) { mChange.mAdded.push_back(p); });
  mThin.ForEach([&](std::ptrdiff_t q) { return before[q] & ~now[q]; },
                [&](std::int32_t p) { mChange.mRemoved.push_back(p); });
}

}  // namespace evaluation
