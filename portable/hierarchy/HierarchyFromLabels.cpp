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

// Why a level does not nest in the next: two pixels of one region of the
// level below, the first of that region and `pixel`, lie in different
// regions of the next.
std::string CHierarchyFromLabels::NotNesting(std::size_t pixel, std::int32_t width) const {
  const INDEX child = mFaceOfPixel[pixel];
  const std::size_t first =
      static_cast<std::size_t>(std::find(mFaceOfPixel.begin(), mFaceOfPixel.end(), child) - mFaceOfPixel.begin());
  const INDEX at = LevelCount();
  return "level " + std::to_string(at) + " does not nest in level " + std::to_string(at + 1) + ": pixels " +
         detail::PixelName(first, width) + " and " + detail::PixelName(pixel, width) + " share a region of level " +
         std::to_string(at) + " but not of level " + std::to_string(at + 1);
}

bool CHierarchyFromLabels::AddLevel(const INDEX* labels, std::int32_t width, std::int32_t height,
                                    std::string& reason) {
  return Add(labels, width, height, nullptr, reason);
}

bool CHierarchyFromLabels::AddLevel(std::vector<INDEX>& labels, std::int32_t width, std::int32_t height,
                                    std::string& reason) {
  Q_ASSERT(width <= 0 || height <= 0 ||
           labels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  return Add(labels.data(), width, height, &labels, reason);
}

// The faces of the grid (its own indexes, or dense ones), their sizes and
// the parents of the level below in one pass over the pixels where the
// indexes are a run's (the pass gives up at the first index that cannot be
// one); nothing is changed before the grid is known to fit.
bool CHierarchyFromLabels::Add(const INDEX* labels, std::int32_t width, std::int32_t height,
                               std::vector<INDEX>* owned, std::string& reason) {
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
  const std::size_t belowFaces = first ? 0 : static_cast<std::size_t>(mHierarchy.mLevels.back().mFaceCount);

  CLevel level;
  std::vector<INDEX> parent(belowFaces, -1);
  std::size_t clash = count;  // the first pixel that breaks the nesting
  // Sizes by index and parents by the indexes as they stand, while every
  // index is one of a table of at most this many entries.
  const std::int64_t largest = 4 * std::int64_t(count) + detail::valueTableSlack;
  std::vector<INDEX>& sizes = level.mSize;
  bool ownNumbers = true;
  const INDEX* below = first ? nullptr : mFaceOfPixel.data();
  INDEX* up = parent.data();
  INDEX* size = nullptr;
  std::uint32_t tableSize = 0;
  for (std::size_t p = 0; p < count; ++p) {
    const INDEX face = labels[p];
    if (static_cast<std::uint32_t>(face) >= tableSize) {
      if (face < 0 || std::int64_t(face) > largest) {
        ownNumbers = false;
        break;
      }
      sizes.resize(static_cast<std::size_t>(face) + 1, 0);
      size = sizes.data();
      tableSize = static_cast<std::uint32_t>(sizes.size());
    }
    ++size[face];
    if (!below) continue;
    INDEX& parentOf = up[below[p]];
    if (parentOf != face) {
      if (parentOf < 0)
        parentOf = face;
      else if (clash == count)
        clash = p;
    }
  }
  if (ownNumbers) {
    // A run's face numbers: every index up to the largest occurs but at
    // most one, the background.
    const INDEX highest = static_cast<INDEX>(sizes.size()) - 1;
    const INDEX distinct = static_cast<INDEX>(sizes.size() - std::count(sizes.begin(), sizes.end(), 0));
    if (distinct >= highest) {
      if (distinct == highest + 1) {
        level.mFaceCount = highest + 2;
        level.mBackground = highest + 1;
        sizes.push_back(0);
      } else {
        level.mFaceCount = highest + 1;
        level.mBackground = static_cast<INDEX>(std::find(sizes.begin(), sizes.end(), 0) - sizes.begin());
      }
    } else {
      ownNumbers = false;
    }
  }
  if (!ownNumbers) {
    mFaces.resize(count);
    const INDEX regions = detail::NumberDensely(labels, count, mFaces);
    level.mFaceCount = regions + 1;
    level.mBackground = regions;
    level.mSize.assign(static_cast<std::size_t>(level.mFaceCount), 0);
    std::fill(parent.begin(), parent.end(), -1);
    clash = count;
    for (std::size_t p = 0; p < count; ++p) {
      const INDEX face = mFaces[p];
      ++level.mSize[static_cast<std::size_t>(face)];
      if (first) continue;
      INDEX& up = parent[static_cast<std::size_t>(mFaceOfPixel[p])];
      if (up < 0)
        up = face;
      else if (up != face && clash == count)
        clash = p;
    }
  }
  if (clash < count) {
    reason = NotNesting(clash, width);
    return false;
  }
  if (ownNumbers) {
    // The caller's grid is taken as it stands, and the caller gets a buffer back.
    if (owned) {
      mFaces.swap(*owned);
      owned->resize(count);
    } else {
      mFaces.assign(labels, labels + count);
    }
  }

  if (!first) {
    parent[static_cast<std::size_t>(mHierarchy.mLevels.back().mBackground)] = level.mBackground;
    mHierarchy.mLevels.back().mParent = std::move(parent);
  } else {
    mHierarchy.mWidth = width;
    mHierarchy.mHeight = height;
    mHierarchy.mChannels = 0;
    mHierarchy.mPixelRegion = mFaces;
  }
  mHierarchy.mLevels.push_back(std::move(level));
  mFaceOfPixel.swap(mFaces);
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
