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
  for (std::int32_t y = 0, p = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x, ++p)
      if (IsBlockBoundaryAt(labels, width, p, x, y + 1 == height)) {
        mBlock.push_back(p);
        mBlockMarks.mWords[mBlockMarks.Word(x, y)] |= std::uint64_t(1) << (x & 63);
      }
  mThin.Reset(width, height);
  Finish();
}

// Only the pixels that were block-rule pixels can be so still.
void CNestedBoundaries::Next(const INDEX* labels) {
  std::size_t kept = 0;
  std::int32_t y = 0, rowStart = 0;  // the row of the pixel, found along the ascending list
  for (std::int32_t p : mBlock) {
    while (p - rowStart >= mWidth) {
      ++y;
      rowStart += mWidth;
    }
    const std::int32_t x = p - rowStart;
    if (IsBlockBoundaryAt(labels, mWidth, p, x, y + 1 == mHeight)) {
      mBlock[kept++] = p;
    } else {
      mBlockMarks.mWords[mBlockMarks.Word(x, y)] &= ~(std::uint64_t(1) << (x & 63));
    }
  }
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
