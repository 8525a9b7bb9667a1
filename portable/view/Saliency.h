#ifndef QUARROW_VIEW_SALIENCY_H
#define QUARROW_VIEW_SALIENCY_H

/// The saliency (ultrametric contour) map of a run's levels: how long each
/// boundary between two pixels lasts as the pyramid goes up.
///
/// On the doubled grid of (2 width - 1) by (2 height - 1) elements, element
/// (2x, 2y) stands for pixel (x, y), (2x + 1, 2y) for the boundary between
/// pixels (x, y) and (x + 1, y), (2x, 2y + 1) for the one between (x, y) and
/// (x, y + 1), and (2x + 1, 2y + 1) for the crossing between four pixels. A
/// boundary element holds the fraction of the levels above the base at which
/// its two pixels lie in different regions (0 where they merge at level 1, 1
/// where they never merge); a pixel element holds 0, a crossing the largest
/// of its four neighbouring boundary elements. The values are count / levels
/// rounded to float, so they can be compared exactly with other
/// implementations of the same rule.

#include "segmentation/CImageSegmentationIndexFile.h"
#include "view/SegmentationPicture.h"

#include <cstdint>
#include <vector>

namespace view {

/// Counts, level by level, at how many levels each pair of 4-adjacent
/// pixels lies in different regions.
class CSaliencyCounter {
 public:
  CSaliencyCounter(std::int32_t width, std::int32_t height);

  /// Counts one level above the base; of the counter's size.
  void AddLevel(const segmentation::SEGMENTATION& level);

  std::int32_t Width() const { return mWidth; }
  std::int32_t Height() const { return mHeight; }
  std::int32_t LevelCount() const { return mLevels; }

  /// The map on the doubled grid, row by row: (2 Width() - 1) by
  /// (2 Height() - 1) values; all 0 when no level was added.
  std::vector<float> Grid() const;
  /// The map on the pixels, Width() by Height(): each pixel holds the larger
  /// of its right and lower boundary elements (0 where it has neither).
  std::vector<float> Pixels() const;

 private:
  float Value(std::uint32_t count) const;

  std::int32_t mWidth;
  std::int32_t mHeight;
  std::int32_t mLevels = 0;
  std::vector<std::uint32_t> mAcross;  // (x, y) | (x + 1, y), (width - 1) by height
  std::vector<std::uint32_t> mDown;    // (x, y) over (x, y + 1), width by (height - 1)
};

/// A grey picture (three equal channels) of width by height saliency values,
/// darker for a more lasting boundary: 255 (1 - value), rounded.
void SaliencyPicture(const std::vector<float>& values, std::int32_t width, std::int32_t height, PICTURE& picture);

}  // namespace view

#endif
