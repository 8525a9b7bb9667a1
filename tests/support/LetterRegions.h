#ifndef QUARROW_TESTS_SUPPORT_LETTERREGIONS_H
#define QUARROW_TESTS_SUPPORT_LETTERREGIONS_H

// Segmentations drawn as rows of letters, for the picture tests.

#include <string>
#include <vector>

#include "segmentation/CImageSegmentationIndexFile.h"

namespace testsupport {

/// One region per letter, its index the letter's code; every row as long as the first.
inline segmentation::SEGMENTATION LetterRegions(const std::vector<std::string>& rows) {
  segmentation::SEGMENTATION grid(static_cast<std::int32_t>(rows[0].size()), static_cast<std::int32_t>(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x) grid(std::int32_t(x), std::int32_t(y)) = rows[y][x];
  return grid;
}

}  // namespace testsupport

#endif
