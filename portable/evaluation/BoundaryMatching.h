#ifndef QUARROW_EVALUATION_BOUNDARYMATCHING_H
#define QUARROW_EVALUATION_BOUNDARYMATCHING_H

#include "evaluation/AugmentingSearch.h"
#include "evaluation/BoundaryMeasures.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace evaluation {

/// The marked pixels of a boundary map as a list, and as rows of bits that
/// give each pixel's place in the list.
///
/// Invariants: mPixels holds the row-major numbers (y * mWidth + x) of the
/// marked pixels in ascending order; mRowBits holds the marks as bits, row
/// y in words y * mWordsPerRow onwards, pixel x in bit x % 64 of word
/// x / 64, with a last word of 0 in every row; mMarksBefore[w] is the number
/// of marks in the words before word w, so a marked pixel's place in mPixels
/// is mMarksBefore of its word plus the marks before it in its word.
struct CBoundaryPixels {
  std::int32_t mWidth = 0;
  std::int32_t mHeight = 0;
  std::vector<std::int32_t> mPixels;
  std::int64_t mWordsPerRow = 0;
  std::vector<std::uint64_t> mRowBits;
  std::vector<std::int32_t> mMarksBefore;

  std::int32_t Count() const { return static_cast<std::int32_t>(mPixels.size()); }
};

/// Lists the marked pixels of a width by height map.
void ListBoundaryPixels(const PIXEL_MARKS& marks, std::int32_t width, std::int32_t height,
                        CBoundaryPixels& pixels);

/// The matching distance in pixels for a fraction of the image diagonal:
/// maxDistance * sqrt(width^2 + height^2), with fractions above 1 taken as 1
/// (no two pixels of the image lie farther apart than its diagonal).
double MatchingReach(double maxDistance, std::int32_t width, std::int32_t height);

/// The unit of distance of a matching between boundaries of `pixels`
/// pixels in all at the reach: 1/65536 pixel, made coarser only where a
/// distance could leave 31 bits or sums approach 64 bits (see
/// COneToOneMatcher).
double MatchingCostScale(double pixels, double reach);

/// How one boundary was matched with another.
struct COneToOneMatch {
  std::int64_t mPairs = 0;  ///< matched pairs
  /// Total distance of the pairs, in units of 1 / mCostScale pixel; each
  /// pair's distance is rounded to that unit.
  std::int64_t mCost = 0;
  double mCostScale = 0.0;
};

/// Matches the boundary pixels of a level with those of a ground truth one
/// to one: each pixel has at most one partner on the other side, partners
/// lie at most `reach` pixels apart (Euclidean distance between pixel
/// centres, the limit included), and among the assignments that pair the
/// most pixels the one of least total distance is taken. A maximum
/// matching (Hopcroft-Karp) splits the pairs within reach into the part
/// where truth pixels are left over, the part where level pixels are, and
/// the part that every maximum matching pairs completely; each part gets
/// its least-distance assignment by shortest augmenting paths with vertex
/// potentials (Dijkstra), one pixel of the side that is always paired at a
/// time. The graph of pairs within reach is sparse for thin boundaries, and
/// the augmenting paths stay short, so the time is close to linear in the
/// pairs.
///
/// Distances are counted in whole units of 1/65536 pixel, so that sums are
/// exact and the result is the same on every machine; the unit is made
/// coarser only where a reach above 16384 pixels, or the pixel count times
/// the reach, would let a distance leave 31 bits or sums approach 64 bits. Among assignments of equal total, the one found is fixed by
/// the row-major order of the pixels. Keeps its working space between calls.
class COneToOneMatcher {
 public:
  /// Matches `level` against `truth` (grids of one size) and sets
  /// levelMatched[i] to 1 for every level pixel i (a position in
  /// level.mPixels) that gets a partner; other entries are left as they are,
  /// so that one vector collects the level pixels matched by any of several
  /// ground truths. levelMatched must have level.Count() entries.
  COneToOneMatch Match(const CBoundaryPixels& level, const CBoundaryPixels& truth, double reach,
                       PIXEL_MARKS& levelMatched);

 private:
  void BuildGraph(const CBoundaryPixels& level, const CBoundaryPixels& truth, double reach,
                  double scale);
  struct CMatchingGraph;
  std::int64_t MatchMaximum();
  void SplitParts();
  bool IsRow(std::int32_t node) const;
  void AssignLeastDistance();
  struct CSearchGraph;

  // The bipartite graph of the pairs within reach: the level pixels with a
  // truth pixel in reach are nodes 0 .. mLevelCount - 1, in ascending order
  // (level pixel mLevelPixel[l] is node l), the truth pixels with a level
  // pixel in reach the nodes after them; the neighbours of node v are
  // mAdjacent[mBegin[v] .. mBegin[v + 1] - 1], ascending, at the distances
  // mAdjacentCost.
  std::int32_t mLevelCount = 0;
  std::int32_t mNodeCount = 0;
  std::vector<std::int64_t> mBegin;
  std::vector<std::int32_t> mAdjacent;
  std::vector<std::int32_t> mAdjacentCost;
  std::vector<std::int32_t> mFoundFrom, mFoundTo;  // edges as found, before they are placed
  std::vector<std::int32_t> mFoundCost;
  std::vector<std::int64_t> mPlace;
  std::vector<std::int32_t> mOtherUsed, mScannedNode, mLevelPixel;
  // Per node: partner (-1 if none) and the distance to it, the part of the
  // graph it belongs to, and the state of the searches.
  std::vector<std::int32_t> mMate;
  std::vector<std::int64_t> mMateCost;
  std::vector<std::int8_t> mPart;
  std::vector<std::int64_t> mPotential;
  std::vector<std::int32_t> mQueue;
  CMaximumScratch mMaximum;
  CAugmentingScratch mSearch;
};

}  // namespace evaluation

#endif
