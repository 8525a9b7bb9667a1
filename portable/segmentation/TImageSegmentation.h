#ifndef QUARROW_SEGMENTATION_TIMAGESEGMENTATION_H
#define QUARROW_SEGMENTATION_TIMAGESEGMENTATION_H

#include <cstdint>
#include <vector>

namespace segmentation {

/// A width by height grid of segment (region) indexes, one per pixel.
///
/// Invariants:
/// - mIndexes holds exactly mWidth * mHeight entries, row-major: pixel (x, y)
///   (x = column, y = row) is entry y * mWidth + x;
/// - either the grid is empty (0 by 0, the default) or mWidth > 0,
///   mHeight > 0 and mWidth * mHeight fits a signed 32-bit integer, so that
///   entry numbers computed in 32 bits never overflow.
///
/// `idxUndefinedSegment` is the index value that stands for "no segment";
/// the grid itself never writes it (a fresh grid holds zeros), it only names
/// the convention for the code that fills the grid.
///
/// The members are public so that file readers and writers can move whole
/// rows of indexes in and out; code that only looks at a grid uses the read
/// accessors. Resize only through Init, which keeps the invariants.
template <class INDEX_TYPE, INDEX_TYPE idxUndefinedSegment>
class TImageSegmentation {
 public:
  /// A grid of width by height zeros if both are above 0 (and their product
  /// fits 32 bits), otherwise the empty 0 by 0 grid.
  explicit TImageSegmentation(std::int32_t width = 0, std::int32_t height = 0);

  // --- modification

  /// Makes the grid width by height with every entry 0 and returns true.
  /// Returns false and leaves the grid unchanged if width or height is 0 or
  /// less, or if width * height does not fit a signed 32-bit integer.
  bool Init(std::int32_t width, std::int32_t height);

  // --- access

  /// The index of pixel (x, y); asserts that (x, y) lies inside the grid.
  INDEX_TYPE& operator()(std::int32_t x, std::int32_t y);
  const INDEX_TYPE& operator()(std::int32_t x, std::int32_t y) const;

  std::int32_t Width() const { return mWidth; }
  std::int32_t Height() const { return mHeight; }
  /// All indexes, row-major (see the class comment).
  const std::vector<INDEX_TYPE>& Indexes() const { return mIndexes; }
  /// The value that stands for an undefined segment.
  static constexpr INDEX_TYPE UndefinedSegment() { return idxUndefinedSegment; }

  std::vector<INDEX_TYPE> mIndexes;
  std::int32_t mWidth;
  std::int32_t mHeight;
};

}  // namespace segmentation

#include "segmentation/TImageSegmentation.txx"

#endif
