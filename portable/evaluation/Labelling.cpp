#include "evaluation/Labelling.h"

#include "common/Assert.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

namespace evaluation {

namespace detail {

/// Extra room allowed for the lookup vector beyond four times the pixel count,
/// so that tiny grids with moderately spread indexes still take the fast path.
const std::int64_t lookupSlack = 1 << 16;

// Dense labels through a vector indexed by (index - lowest).
void RelabelByLookup(const INDEX* indexes, std::size_t count, INDEX lowest, std::int64_t range,
                     CLabelling& labelling) {
  std::vector<INDEX> lookup(static_cast<std::size_t>(range), -1);
  INDEX next = 0;
  for (std::size_t i = 0; i < count; ++i) {
    INDEX& label = lookup[static_cast<std::size_t>(std::int64_t(indexes[i]) - lowest)];
    if (label < 0) label = next++;
    labelling.mLabels[i] = label;
  }
  labelling.mRegionCount = next;
}

// Dense labels through a hash map, for indexes spread too widely for a vector.
void RelabelByHash(const INDEX* indexes, std::size_t count, CLabelling& labelling) {
  std::unordered_map<INDEX, INDEX> lookup;
  lookup.reserve(std::min<std::size_t>(count, std::size_t(1) << 20));
  INDEX next = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto found = lookup.emplace(indexes[i], next);
    if (found.second) ++next;
    labelling.mLabels[i] = found.first->second;
  }
  labelling.mRegionCount = next;
}

}  // namespace detail

// Sizes the result, then picks the lookup vector or the hash map by the index range.
void MakeLabelling(const INDEX* indexes, std::int32_t width, std::int32_t height,
                   CLabelling& labelling) {
  Q_ASSERT(width>=0 && height>=0 && std::int64_t(width)*height<=0x7fffffff);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  labelling.mWidth = width;
  labelling.mHeight = height;
  labelling.mRegionCount = 0;
  labelling.mLabels.resize(count);
  if (count == 0) return;

  const auto extremes = std::minmax_element(indexes, indexes + count);
  const std::int64_t range = std::int64_t(*extremes.second) - *extremes.first + 1;
  if (range <= 4 * std::int64_t(count) + detail::lookupSlack)
    detail::RelabelByLookup(indexes, count, *extremes.first, range, labelling);
  else
    detail::RelabelByHash(indexes, count, labelling);
}

// A grid's indexes are one row-major buffer.
void MakeLabelling(const segmentation::SEGMENTATION& grid, CLabelling& labelling) {
  MakeLabelling(grid.mIndexes.data(), grid.mWidth, grid.mHeight, labelling);
}

}  // namespace evaluation
