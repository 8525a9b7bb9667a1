#ifndef QUARROW_HIERARCHY_HIERARCHYFROMLABELS_H
#define QUARROW_HIERARCHY_HIERARCHYFROMLABELS_H

#include "common/Index.h"
#include "hierarchy/Hierarchy.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hierarchy {

/// Makes a CHierarchy from a run's label grids, level 1 first, one grid at
/// a time (a .sil list's .bsi files are read one by one; only the current
/// level's faces per pixel are kept between them).
///
/// Every region of a level must lie in one region of the next: that gives
/// each region its parent. A grid that breaks this, or has another size
/// than level 1, is refused with the reason in one phrase, and the levels
/// added before it stay as they were.
///
/// Face indexes: a grid whose indexes are a run's face numbers (all >= 0,
/// every value from 0 to the largest but at most one present) keeps them,
/// the missing value (or the one after the largest) being the background
/// face; any other grid (negative or widely spread indexes) has its regions
/// numbered 0, 1, ... in the order in which row-major order first meets
/// them, with the background after them. Label grids hold neither colours
/// nor merge weights: the levels' mColour and mAltitude stay empty and
/// mChannels 0.
class CHierarchyFromLabels {
 public:
  /// Adds the next level's grid (row-major, width * height indexes). False,
  /// with the reason set, if the grid cannot be that level.
  bool AddLevel(const INDEX* labels, std::int32_t width, std::int32_t height, std::string& reason);
  /// The same for a grid of exactly width * height indexes that the builder
  /// may take instead of copying: once added, `labels` holds width * height
  /// indexes of no meaning, a buffer for the next grid.
  bool AddLevel(std::vector<INDEX>& labels, std::int32_t width, std::int32_t height, std::string& reason);

  /// The levels added so far.
  INDEX LevelCount() const { return mHierarchy.TopLevel(); }

  /// The hierarchy of the levels added so far; the builder is empty after it.
  CHierarchy Take();

 private:
  bool Add(const INDEX* labels, std::int32_t width, std::int32_t height, std::vector<INDEX>* owned,
           std::string& reason);
  bool AddByRegions(const INDEX* labels, std::size_t count, std::int64_t largest, CLevel& level,
                    std::vector<INDEX>& parent);
  std::string NotNesting(std::size_t pixel, std::int32_t width) const;

  CHierarchy mHierarchy;
  /// The face of every pixel at the last level added.
  std::vector<INDEX> mFaceOfPixel;
  /// The first pixel (row-major) of every face at the last level added, -1
  /// for the background.
  std::vector<INDEX> mFirstPixel;
  /// Working space: the faces of the level being added, and their first pixels.
  std::vector<INDEX> mFaces, mNextFirstPixel;
};

}  // namespace hierarchy

#endif
