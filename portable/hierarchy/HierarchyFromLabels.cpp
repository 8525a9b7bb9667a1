#include "hierarchy/HierarchyFromLabels.h"

#include "common/Assert.h"

#include <algorithm>
#include <cstddef>
#include <limits>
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

// A grid that nests in the last level and holds a run's face numbers, found
// by the last level's regions: each region's parent is the label of its
// first pixel, every pixel's label must be its region's parent (one
// comparison per pixel, without branches), and the sizes and first pixels
// follow from the children's. False, with nothing kept, for any other grid.
bool CHierarchyFromLabels::AddByRegions(const INDEX* labels, std::size_t count, std::int64_t largest,
                                        CLevel& level, std::vector<INDEX>& parent) {
  const CLevel& last = mHierarchy.mLevels.back();
  const std::size_t faces = static_cast<std::size_t>(last.mFaceCount);
  parent.assign(faces, -1);
  std::int64_t lowest = std::numeric_limits<std::int64_t>::max(), highest = -1;
  for (std::size_t f = 0; f < faces; ++f)
    if (mFirstPixel[f] >= 0) {
      const INDEX label = labels[mFirstPixel[f]];
      parent[f] = label;
      lowest = std::min<std::int64_t>(lowest, label);
      highest = std::max<std::int64_t>(highest, label);
    }
  if (lowest < 0 || highest < 0 || highest > largest) return false;
  std::uint32_t differ = 0;
  const INDEX* child = mFaceOfPixel.data();
  const INDEX* up = parent.data();
  for (std::size_t p = 0; p < count; ++p)
    differ |= static_cast<std::uint32_t>(labels[p]) ^ static_cast<std::uint32_t>(up[child[p]]);
  if (differ != 0) return false;

  std::vector<INDEX>& sizes = level.mSize;
  sizes.assign(static_cast<std::size_t>(highest) + 1, 0);
  mNextFirstPixel.assign(sizes.size(), -1);
  for (std::size_t f = 0; f < faces; ++f) {
    const INDEX firstPixel = mFirstPixel[f];
    if (firstPixel < 0) continue;
    const std::size_t g = static_cast<std::size_t>(parent[f]);
    sizes[g] += last.mSize[f];
    if (mNextFirstPixel[g] < 0 || firstPixel < mNextFirstPixel[g]) mNextFirstPixel[g] = firstPixel;
  }
  const INDEX top = static_cast<INDEX>(highest);
  const INDEX distinct = static_cast<INDEX>(sizes.size() - std::count(sizes.begin(), sizes.end(), 0));
  if (distinct < top) return false;
  if (distinct == top + 1) {
    level.mFaceCount = top + 2;
    level.mBackground = top + 1;
    sizes.push_back(0);
    mNextFirstPixel.push_back(-1);
  } else {
    level.mFaceCount = top + 1;
    level.mBackground = static_cast<INDEX>(std::find(sizes.begin(), sizes.end(), 0) - sizes.begin());
  }
  return true;
}

// The faces of the grid (its own indexes, or dense ones), their sizes and
// the parents of the level below: by the last level's regions where the
// grid fits them, else in one pass over the pixels where the indexes are a
// run's (the pass gives up at the first index that cannot be one), else
// numbered densely. Nothing is changed before the grid is known to fit.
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
  // Indexes taken as they stand are at most this large.
  const std::int64_t largest = 4 * std::int64_t(count) + detail::valueTableSlack;

  CLevel level;
  std::vector<INDEX> parent;
  bool ownNumbers = !first && AddByRegions(labels, count, largest, level, parent);
  const bool byRegions = ownNumbers;
  std::size_t clash = count;  // the first pixel that breaks the nesting
  if (!byRegions) {
    level = CLevel();
    parent.assign(belowFaces, -1);
    std::vector<INDEX>& sizes = level.mSize;
    ownNumbers = true;
    const INDEX* below = first ? nullptr : mFaceOfPixel.data();
    INDEX* up = parent.data();
    INDEX* size = nullptr;
    std::uint32_t tableSize = 0;
    // A run of pixels of one face (and one face below) counts once.
    for (std::size_t p = 0, end = 0; p < count; p = end) {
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
      end = p + 1;
      if (below) {
        const INDEX child = below[p];
        while (end < count && labels[end] == face && below[end] == child) ++end;
        INDEX& parentOf = up[child];
        if (parentOf != face) {
          if (parentOf < 0)
            parentOf = face;
          else if (clash == count)
            clash = p;
        }
      } else {
        while (end < count && labels[end] == face) ++end;
      }
      size[face] += static_cast<INDEX>(end - p);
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
  if (!byRegions) {
    // The first pixel of each face, for the next level.
    mNextFirstPixel.assign(static_cast<std::size_t>(level.mFaceCount), -1);
    for (std::size_t p = count; p-- > 0;) mNextFirstPixel[static_cast<std::size_t>(mFaces[p])] = static_cast<INDEX>(p);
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
  mFirstPixel.swap(mNextFirstPixel);
  return true;
}

// Hands the hierarchy over and starts again.
CHierarchy CHierarchyFromLabels::Take() {
  CHierarchy taken = std::move(mHierarchy);
  mHierarchy = CHierarchy();
  mFaceOfPixel.clear();
  mFirstPixel.clear();
  return taken;
}

}  // namespace hierarchy
