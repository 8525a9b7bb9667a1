#ifndef QUARROW_EVALUATION_LABELLING_H
#define QUARROW_EVALUATION_LABELLING_H

#include "common/Index.h"
#include "segmentation/CImageSegmentationIndexFile.h"

#include <cstdint>
#include <vector>

namespace evaluation {

/// A segmentation with dense region labels: the form every measure works on.
///
/// Invariants:
/// - mLabels holds mWidth * mHeight entries, row-major like the grid it was
///   made from (pixel (x, y) is entry y * mWidth + x);
/// - every label lies in 0 .. mRegionCount - 1 and every such label occurs;
/// - labels are numbered in the order in which their regions are first met
///   in row-major order, so pixel 0 has label 0.
struct CLabelling {
  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  INDEX mRegionCount = 0;
  std::vector<INDEX> mLabels;

  std::int32_t PixelCount() const { return mWidth * mHeight; }
};

/// Relabels a grid of arbitrary 32-bit segment indexes (gaps, huge or
/// negative values all allowed; every value is a region, -1 included) to
/// dense labels. Linear in the pixel count: a lookup vector over the range of
/// indexes when that range is at most about four times the pixel count, a hash
/// map otherwise, so a file with a few huge indexes costs no huge buffer.
void MakeLabelling(const segmentation::SEGMENTATION& grid, CLabelling& labelling);

/// The same for a plain row-major buffer of width * height indexes.
void MakeLabelling(const INDEX* indexes, std::int32_t width, std::int32_t height,
                   CLabelling& labelling);

}  // namespace evaluation

#endif
