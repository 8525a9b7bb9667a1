#ifndef QUARROW_HIERARCHY_HIERARCHY_H
#define QUARROW_HIERARCHY_HIERARCHY_H

#include <cstdint>
#include <vector>

#include "common/Index.h"

namespace hierarchy {

/// One pyramid level above the base, by region. Its regions are the faces
/// of the level's map but the background face, under the face indexes that
/// the level's segment-index file holds (not renumbered).
///
/// Invariants: `mParent` and `mSize` have `mFaceCount` entries (`mParent`
/// none at the top level); `mColour` and `mAltitude` likewise, or none in a
/// hierarchy made from label grids, which hold neither; 0 <= `mBackground`
/// < `mFaceCount`; every parent
/// is a face index of the next level, the background's parent is the next
/// level's background and no other face's is; every face but the
/// background is the parent of at least one face of the level below.
struct CLevel {
  /// Faces of the level's map, the background face included.
  INDEX mFaceCount = 0;
  /// The background face's index; it holds no pixel.
  INDEX mBackground = -1;
  /// For every face: its face at the next level. Empty at the top level.
  std::vector<INDEX> mParent;
  /// For every face: its pixels (0 for the background).
  std::vector<INDEX> mSize;
  /// For every face: the packed colour that the level image paints its pixels in.
  std::vector<INDEX> mColour;
  /// For every face: the largest weight among the edges whose removal merged
  /// its pixels into it, 0 for a single pixel; never below its children's.
  std::vector<double> mAltitude;
  /// The build's scale at this level (MST_MergeRank.h): the largest scale of
  /// the contraction steps up to the one that made it; never below the
  /// level's before. 0 in a hierarchy without scales.
  double mScale = 0.0;
};

/// A run's whole hierarchy: the pixels' regions at level 1 and, for every
/// level 1 .. top, its regions with their parents at the next level. Level
/// L (L >= 1) is `mLevels[L - 1]`; level 0, the base, is the pixels
/// themselves.
struct CHierarchy {
  INDEX mWidth = 0;
  INDEX mHeight = 0;
  /// 1 for a grey input, 3 for a colour one.
  INDEX mChannels = 0;
  /// Whether the levels' mScale are known (a build's hierarchy; not one
  /// read from level files or from a hierarchy file of version 1).
  bool mScales = false;
  /// The level-1 face of every pixel, row by row (empty when the run built no level).
  std::vector<INDEX> mPixelRegion;
  std::vector<CLevel> mLevels;

  /// The number of levels above the base.
  INDEX TopLevel() const { return static_cast<INDEX>(mLevels.size()); }
};

}  // namespace hierarchy

#endif
