#ifndef QUARROW_EVALUATION_BESTCUTS_H
#define QUARROW_EVALUATION_BESTCUTS_H

/// The best cut of a hierarchy with k regions, for every k at once.
///
/// A cut of a hierarchy is a segmentation made of its regions, possibly of
/// different levels, that holds every pixel exactly once. The merge tree's
/// leaves are the regions of level 1 (the finest level a run writes); a
/// region that is one region of the level below unchanged is the same set
/// of pixels and counts once. The regions of the top level are the roots:
/// a cut has at least as many regions as the top level and at most as many
/// as level 1.
///
/// A cut is scored against T ground truths G^1 .. G^T of the N pixels by a
/// sum over its regions: a region R of |R| pixels scores
///
///     s(R) = |R| (1/T) sum_t max_j |R ∩ G^t_j| / |R ∪ G^t_j|,
///
/// its pixels times its best overlap with a region of each ground truth,
/// averaged over the ground truths, and the cut scores (1/N) sum_R s(R),
/// from 0 to 1, 1 when it equals every ground truth. This is the covering
/// of the cut by the ground truths (the benchmark's covering with the roles
/// of the two segmentations swapped): it drops as the cut merges regions of
/// a ground truth and also as it splits them. As s(R) depends on R alone,
/// the best score of the cuts with k regions of a region's subtree follows
/// from those of its children, and the whole tree's for every k comes out
/// exact from one sweep up the tree.
///
/// Scores are counted in whole units, a power of two of them per pixel, as
/// many as keep the whole image's score at most 2^52 (CutUnitsPerPixel):
/// each s(R) is rounded to the nearest unit (RegionScore), so that sums
/// are exact, do not depend on the order of adding, and a level scores
/// exactly as the cut that it is, while the rounding stays some 2^-53 of
/// the pixels below the scores printed.

#include "common/Index.h"
#include "evaluation/Labelling.h"
#include "hierarchy/Hierarchy.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace evaluation {

/// The units per pixel of an image of `pixels` pixels (at least 1): the
/// largest power of two U with pixels * U <= 2^52.
std::int64_t CutUnitsPerPixel(std::int64_t pixels);

/// s(R) in units for a region of `size` pixels whose best overlaps
/// |R ∩ G^t_j| / |R ∪ G^t_j| with the ground truths are `overlaps[t]`
/// (each computed as the double n / (|R| + |G^t_j| - n)): the nearest
/// whole number to U (size * overlaps[0] + ... + size * overlaps[T-1]) / T,
/// summed in double in that order.
std::int64_t RegionScore(std::int64_t size, const double* overlaps, std::size_t truthCount,
                         std::int64_t unitsPerPixel);

/// The best cut with every number of regions k = 1 .. the entries' count
/// (the smaller of the most asked for and the regions of level 1), and for
/// each k the first level with k regions.
struct CCutCurve {
  std::int64_t mPixelCount = 0;
  std::int64_t mUnitsPerPixel = 1;
  /// Entry k - 1: the best score of a cut with k regions, in units; -1
  /// where no cut has k regions (fewer than the top level holds).
  std::vector<std::int64_t> mBestCut;
  /// Entry k - 1: the first level with k regions, 0 where none has.
  std::vector<std::int32_t> mLevel;
  /// Entry k - 1: that level's score in units, -1 where no level has k regions.
  std::vector<std::int64_t> mLevelScore;
  /// The most best-by-count entries held at once during the sweep: never
  /// more than level 1's regions plus twice the entries' count.
  std::int64_t mPeakEntries = 0;

  std::int32_t RegionCounts() const { return static_cast<std::int32_t>(mBestCut.size()); }
  /// A score in units as a share of the pixels, from 0 to 1.
  double Score(std::int64_t units) const {
    return double(units) / (double(mUnitsPerPixel) * double(mPixelCount));
  }
};

/// The curve of a hierarchy (at least one level) against its ground truths
/// (at least one, each of the hierarchy's size), for k up to `maxRegions`
/// (at least 1). Time: linear in the regions of all levels and the cells of
/// their contingency tables with the ground truths, plus at most a few
/// times level 1's regions times the entries' count for the sweep; memory:
/// the contingency tables, 8 bytes per entry held (mPeakEntries) and some
/// 40 per region of the cut the sweep has reached, whatever `maxRegions`.
CCutCurve FindBestCuts(const hierarchy::CHierarchy& tree, const std::vector<CLabelling>& truths,
                       std::int32_t maxRegions);

/// About the bytes FindBestCut keeps to give the cut with `regions`
/// regions: 8 per best-by-count entry of every region of several parts (the
/// smaller of `regions` and its leaves), 48 per distinct region and 16 per
/// region of every level.
std::uint64_t BestCutMemory(const hierarchy::CHierarchy& tree, std::int32_t regions);

/// The best cut with `regions` regions (at least 1): the label of every
/// pixel, row by row, the cut's regions numbered 0, 1, ... in the order in
/// which row-major order first meets them, and its score in units. False
/// when no cut has that many regions. Of several cuts with the best score,
/// the one given is fixed by the tree and the ground truths alone.
bool FindBestCut(const hierarchy::CHierarchy& tree, const std::vector<CLabelling>& truths, std::int32_t regions,
                 std::vector<INDEX>& labels, std::int64_t& score);

}  // namespace evaluation

#endif
