#ifndef QUARROW_EVALUATION_CONTINGENCY_H
#define QUARROW_EVALUATION_CONTINGENCY_H

#include "common/Index.h"
#include "evaluation/Labelling.h"

#include <cstdint>
#include <vector>

namespace evaluation {

/// The pixels of a labelling grouped by region, as row runs: a run is a
/// maximal stretch of one row whose pixels share a label. Regions of real
/// segmentations are compact, so there are far fewer runs than pixels, and
/// walking a region's runs reads another labelling in long sequential
/// stretches. A ground truth is grouped once and then compared with every
/// level.
///
/// Invariants: mBegin has mRegionCount + 1 entries, mBegin[0] = 0 and
/// mBegin[mRegionCount] = the run count; the runs of region r are entries
/// mBegin[r] .. mBegin[r + 1] - 1 of mRunStart (the run's first pixel,
/// row-major) and mRunLength (above 0), in row-major order; mSizes[r] is
/// the pixel count of region r.
struct CRegionRuns {
  std::vector<std::int32_t> mBegin;
  std::vector<std::int32_t> mRunStart;
  std::vector<std::int32_t> mRunLength;
  std::vector<std::int32_t> mSizes;

  INDEX RegionCount() const { return static_cast<INDEX>(mBegin.size()) - 1; }
};

/// Groups the runs of `labelling` by region: a counting sort of the runs,
/// linear in pixels plus regions.
void GroupRunsByRegion(const CLabelling& labelling, CRegionRuns& grouped);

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
///   label is first met among the region's pixels in row-major order.
struct CContingencyTable {
  std::int64_t mPixelCount = 0;
  std::vector<std::int32_t> mMachineSizes;
  std::vector<std::int32_t> mTruthSizes;
  std::vector<std::int32_t> mTruthBegin;
  std::vector<INDEX> mCellMachine;
  std::vector<std::int32_t> mCellCount;
  /// Working space of the builder, one slot per machine label, all -1
  /// between builds; kept so that comparing one level with several ground
  /// truths sizes it once.
  std::vector<std::int32_t> mSlotOfMachine;

  INDEX MachineRegionCount() const { return static_cast<INDEX>(mMachineSizes.size()); }
  INDEX TruthRegionCount() const { return static_cast<INDEX>(mTruthSizes.size()); }
  std::int32_t CellCount() const { return static_cast<std::int32_t>(mCellCount.size()); }
};

/// Builds the table of `machine` against `truth`, whose runs are already
/// grouped in `truthRuns`. Linear in pixels plus the regions of both.
/// Asserts that both labellings have the same size.
void BuildContingencyTable(const CLabelling& machine, const CLabelling& truth,
                           const CRegionRuns& truthRuns, CContingencyTable& table);

/// The same, grouping the truth's runs on the way.
void BuildContingencyTable(const CLabelling& machine, const CLabelling& truth,
                           CContingencyTable& table);

/// The same for a machine segmentation given as one label per pixel
/// (row-major, the truth's size), each in 0 .. machineLabelCount - 1; a
/// label that no pixel has is a region of size 0 and gets no cell.
void BuildContingencyTable(const INDEX* machineLabels, INDEX machineLabelCount, const CLabelling& truth,
                           const CRegionRuns& truthRuns, CContingencyTable& table);

/// Turns the table of a machine segmentation into that of a coarser one
/// whose region parent[i] holds region i (every machine label i has a
/// parent in 0 .. parentCount - 1): the cells of regions with one parent
/// are added up. Within a truth region the cells keep the order of their
/// first pixels, so the table is the one BuildContingencyTable makes from
/// the coarser segmentation's pixels (its labels being the parents).
/// Linear in the cells plus the labels. With `firstSource`, sets
/// (*firstSource)[c] to the cell of the finer table that cell c of the
/// coarser one began with.
void MergeMachineRegions(const INDEX* parent, INDEX parentCount, CContingencyTable& table,
                         std::vector<std::int32_t>* firstSource = nullptr);

}  // namespace evaluation

#endif
