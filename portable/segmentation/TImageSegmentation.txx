// Bodies of TImageSegmentation; included by TImageSegmentation.h.

#include "common/Assert.h"

#include <cstdint>
#include <limits>

namespace segmentation {

// Starts empty; sizes the grid only for a positive width and height.
template <class INDEX_TYPE, INDEX_TYPE idxUndefinedSegment>
TImageSegmentation<INDEX_TYPE, idxUndefinedSegment>::TImageSegmentation(std::int32_t width,
                                                                        std::int32_t height)
    : mIndexes(), mWidth(0), mHeight(0) {
  if (width > 0 && height > 0) Init(width, height);
}

// Refuses sizes whose entry count is not a positive 32-bit value; otherwise zeros.
template <class INDEX_TYPE, INDEX_TYPE idxUndefinedSegment>
bool TImageSegmentation<INDEX_TYPE, idxUndefinedSegment>::Init(std::int32_t width,
                                                               std::int32_t height) {
  if (width <= 0 || height <= 0) return false;
  const std::int64_t count = static_cast<std::int64_t>(width) * height;
  if (count > std::numeric_limits<std::int32_t>::max()) return false;
  mIndexes.assign(static_cast<std::size_t>(count), INDEX_TYPE(0));
  mWidth = width;
  mHeight = height;
  return true;
}

// Row-major entry of pixel (x, y).
template <class INDEX_TYPE, INDEX_TYPE idxUndefinedSegment>
INDEX_TYPE& TImageSegmentation<INDEX_TYPE, idxUndefinedSegment>::operator()(std::int32_t x,
                                                                           std::int32_t y) {
  Q_ASSERT(x>=0 && x<mWidth && y>=0 && y<mHeight);
  return mIndexes[static_cast<std::size_t>(y) * mWidth + x];
}

// Read-only twin of the above.
template <class INDEX_TYPE, INDEX_TYPE idxUndefinedSegment>
const INDEX_TYPE& TImageSegmentation<INDEX_TYPE, idxUndefinedSegment>::operator()(
    std::int32_t x, std::int32_t y) const {
  Q_ASSERT(x>=0 && x<mWidth && y>=0 && y<mHeight);
  return mIndexes[static_cast<std::size_t>(y) * mWidth + x];
}

}  // namespace segmentation
