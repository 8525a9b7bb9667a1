#ifndef QUARROW_EVALUATION_CONTINGENCY_H
#define QUARROW_EVALUATION_CONTINGENCY_H

#include "common/Index.h"
#include "evaluation/Labelling.h"

#include <cstdint>
#include <vector>

namespace evaluation {

/// The pixels of a labelling grouped by region, by a counting sort.
///
/// Invariants: mBegin has mRegionCount + 1 entries, mBegin[0] = 0 and
/// mBegin[mRegionCount] = the pixel count; the pixels of region r are
/// mPixels[mBegin[r]] .. mPixels[mBegin[r + 1] - 1], in increasing order.
/// A ground truth is grouped once and then compared with every level.
struct CRegionPixels {
  std::vector<std::int32_t> mBegin;
  std::vector<std::int32_t> mPixels;

  INDEX RegionCount() const { return static_cast<INDEX>(mBegin.size()) - 1; }
  std::int32_t RegionSize(INDEX region) const { return mBegin[region + 1] - mBegin[region]; }
};

/// Groups the pixels of `labelling`; linear in pixels plus regions.
void GroupPixelsByRegion(const CLabelling& labelling, CRegionPixels& grouped);

/// The contingency table of a machine segmentation S against a ground truth
/// G of the same size, kept sparse: only the cells n_ij = |S_i ∩ G_j| > 0,
/// at most one per pixel.
///
/// Invariants:
/// - mMachineSizes[i] = |S_i| (the row sums a_i), mTruthSizes[j] = |G_j|
///   (the column sums b_j); both add up to mPixelCount;
/// - the cells of truth region j are entries mTruthBegin[j] ..
///   mTruthBegin[j + 1] - 1 of mCellMachine (the machine label i) and
///   mCellCount (n_ij, always above 0); each (i, j) occurs at most once;
///   within a truth region cells come in the order in which their machine
///   label is first met among the region's pixels.
struct CContingencyTable {
  std::int64_t mPixelCount = 0;
  std::vector<std::int32_t> mMachineSizes;
  std::vector<std::int32_t> mTruthSizes;
  std::vector<std::int32_t> mTruthBegin;
  std::vector<INDEX> mCellMachine;
  std::vector<std::int32_t> mCellCount;

  INDEX MachineRegionCount() const { return static_cast<INDEX>(mMachineSizes.size()); }
  INDEX TruthRegionCount() const { return static_cast<INDEX>(mTruthSizes.size()); }
  std::int32_t CellCount() const { return static_cast<std::int32_t>(mCellCount.size()); }
};

/// Builds the table of `machine` against `truth`, whose pixels are already
/// grouped in `truthPixels`. Linear in pixels plus the regions of both.
/// Asserts that both labellings have the same size.
void BuildContingencyTable(const CLabelling& machine, const CLabelling& truth,
                           const CRegionPixels& truthPixels, CContingencyTable& table);

/// The same, grouping the truth's pixels on the way.
void BuildContingencyTable(const CLabelling& machine, const CLabelling& truth,
                           CContingencyTable& table);

}  // namespace evaluation

#endif
