#include "hierarchy/HierarchyFromLabels.h"

#include "common/Assert.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>

namespace hierarchy {

namespace detail {

/// Extra room for the table of values beyond four times the pixel count, so
/// that tiny grids with moderately spread indexes still use a table.
const std::int64_t valueTableSlack = 1 << 16;

/// "(x, y)" of a row-major pixel number.
std::string PixelName(std::size_t pixel, std::int32_t width) {
  return "(" + std::to_string(pixel % static_cast<std::size_t>(width)) + ", " +
         std::to_string(pixel / static_cast<std::size_t>(width)) + ")";
}

/// Numbers the regions of a grid 0, 1, ... in order of first appearance.
/// Returns the number of regions.
INDEX NumberDensely(const INDEX* labels, std::size_t count, std::vector<INDEX>& faces) {
  std::unordered_map<INDEX, INDEX> faceOf;
  INDEX next = 0;
  for (std::size_t p = 0; p < count; ++p) {
    const auto found = faceOf.emplace(labels[p], next);
    if (found.second) ++next;
    faces[p] = found.first->second;
  }
  return next;
}

}  // namespace detail

// The faces of the grid first (its own indexes, or dense ones), then the
// parents of the previous level from the pixels both levels share; nothing
// is changed before the grid is known to fit.
bool CHierarchyFromLabels::AddLevel(const INDEX* labels, std::int32_t width, std::int32_t height,
                                    std::string& reason) {
  if (width <= 0 || height <= 0) {
    reason = "a level of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    return false;
  }
  const bool first = mHierarchy.mLevels.empty();
  if (!first && (width != mHierarchy.mWidth || height != mHierarchy.mHeight)) {
    reason = "level " + std::to_string(LevelCount() + 1) + " is " + std::to_string(width) + " x " +
             std::to_string(height) + " pixels, level 1 " + std::to_string(mHierarchy.mWidth) + " x " +
             std::to_string(mHierarchy.mHeight);
    return false;
  }
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  Q_ASSERT(count <= 0x7fffffff);

  CLevel level;
  std::vector<INDEX> faces(count);
  const auto extremes = std::minmax_element(labels, labels + count);
  const INDEX lowest = *extremes.first, highest = *extremes.second;
  bool ownNumbers = false;
  if (lowest >= 0 && std::int64_t(highest) <= 4 * std::int64_t(count) + detail::valueTableSlack) {
    // Face numbers of a run: every value up to the largest occurs but at
    // most one, the background.
    mFaceOfValue.assign(static_cast<std::size_t>(highest) + 1, 0);
    INDEX distinct = 0;
    for (std::size_t p = 0; p < count; ++p) {
      INDEX& seen = mFaceOfValue[static_cast<std::size_t>(labels[p])];
      distinct += seen == 0 ? 1 : 0;
      seen = 1;
    }
    if (distinct >= highest) {
      ownNumbers = true;
      std::copy(labels, labels + count, faces.begin());
      if (distinct == highest + 1) {
        level.mFaceCount = highest + 2;
        level.mBackground = highest + 1;
      } else {
        level.mFaceCount = highest + 1;
        level.mBackground = static_cast<INDEX>(
            std::find(mFaceOfValue.begin(), mFaceOfValue.end(), 0) - mFaceOfValue.begin());
      }
    }
  }
  if (!ownNumbers) {
    const INDEX regions = detail::NumberDensely(labels, count, faces);
    level.mFaceCount = regions + 1;
    level.mBackground = regions;
  }
  level.mSize.assign(static_cast<std::size_t>(level.mFaceCount), 0);
  for (INDEX face : faces) ++level.mSize[static_cast<std::size_t>(face)];

  if (!first) {
    // Each face of the previous level takes the face of its first pixel
    // here; any of its pixels elsewhere breaks the nesting.
    const CLevel& below = mHierarchy.mLevels.back();
    std::vector<INDEX> parent(static_cast<std::size_t>(below.mFaceCount), -1);
    std::vector<INDEX> firstPixel(parent.size(), -1);
    for (std::size_t p = 0; p < count; ++p) {
      const std::size_t child = static_cast<std::size_t>(mFaceOfPixel[p]);
      if (parent[child] < 0) {
        parent[child] = faces[p];
        firstPixel[child] = static_cast<INDEX>(p);
      } else if (parent[child] != faces[p]) {
        const INDEX at = LevelCount();
        reason = "level " + std::to_string(at) + " does not nest in level " + std::to_string(at + 1) +
                 ": pixels " + detail::PixelName(static_cast<std::size_t>(firstPixel[child]), width) +
                 " and " + detail::PixelName(p, width) + " share a region of level " + std::to_string(at) +
                 " but not of level " + std::to_string(at + 1);
        return false;
      }
    }
    parent[static_cast<std::size_t>(below.mBackground)] = level.mBackground;
    mHierarchy.mLevels.back().mParent = std::move(parent);
  } else {
    mHierarchy.mWidth = width;
    mHierarchy.mHeight = height;
    mHierarchy.mChannels = 0;
    mHierarchy.mPixelRegion = faces;
  }
  mHierarchy.mLevels.push_back(std::move(level));
  mFaceOfPixel = std::move(faces);
  return true;
}

// Hands the hierarchy over and starts again.
CHierarchy CHierarchyFromLabels::Take() {
  CHierarchy taken = std::move(mHierarchy);
  mHierarchy = CHierarchy();
  mFaceOfPixel.clear();
  return taken;
}

}  // namespace hierarchy
