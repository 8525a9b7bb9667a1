#ifndef QUARROW_EVALUATION_NESTEDBOUNDARIES_H
#define QUARROW_EVALUATION_NESTEDBOUNDARIES_H

#include "common/Index.h"
#include "evaluation/BlockBoundaries.h"
#include "evaluation/IncrementalMatching.h"
#include "evaluation/MarkGrid.h"

#include <cstdint>
#include <vector>

namespace evaluation {

/// The thinned block-rule boundaries (MarkThinBoundaries) of the levels of
/// a hierarchy, one level after the other, and how each differs from the
/// one before. Where a coarser level has more than one label in a 2 by 2
/// block, so has every finer one, so a level's block-rule pixels are found
/// among those of the level below rather than over the whole grid.
class CNestedBoundaries {
 public:
  /// The first level: its labels, row-major.
  void Start(const INDEX* labels, std::int32_t width, std::int32_t height);

  /// The next level, coarser than the last one (each of its regions a
  /// union of regions of the last).
  void Next(const INDEX* labels);

  /// The level's thinned boundary pixels, row-major numbers ascending.
  const std::vector<std::int32_t>& Thinned() const { return mThinned; }
  /// How they differ from the previous level's (at the first level: all
  /// added).
  const CBoundaryChange& Change() const { return mChange; }

 private:
  void Finish();

  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  std::vector<std::int32_t> mBlock;  ///< block-rule pixels of the level, ascending
  CMarkGrid mBlockMarks;             ///< the same as bits
  CMarkGrid mThin, mThinBefore;      ///< the thinned boundary, and the level before's
  std::vector<std::int32_t> mThinned;
  CBoundaryChange mChange;
  CThinning mThinning;
};

}  // namespace evaluation

#endif
