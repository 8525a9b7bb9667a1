#include "evaluation/BoundaryMatching.h"

#include "common/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>

namespace evaluation {

namespace detail {

/// The parts of the graph of pairs within reach, as a maximum matching
/// splits it: where truth pixels are left over (every level pixel there is
/// paired in every maximum matching), where level pixels are left over
/// (every truth pixel there is paired), and the rest, which every maximum
/// matching pairs completely. No maximum matching pairs pixels of two parts.
enum PART : std::int8_t { part_complete = 0, part_truth_left_over = 1, part_level_left_over = 2 };


/// Finest unit of distance: 1/65536 pixel.
const double finestCostScale = 65536.0;
/// Bound on (nodes + 1) * (largest cost + 1): path costs and potentials
/// stay below a small multiple of it, far inside 64 bits.
const double costBound = 36028797018963968.0;  // 2^55
/// Bound on the largest cost, which is kept in 32 bits.
const double edgeCostBound = 1073741824.0;  // 2^30

/// The number of set bits, counted in parallel within the word (a portable
/// build has no population-count instruction to rely on).
inline std::int32_t BitCount(std::uint64_t bits) {
  bits = bits - ((bits >> 1) & 0x5555555555555555ull);
  bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
  bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0full;
  return static_cast<std::int32_t>((bits * 0x0101010101010101ull) >> 56);
}

/// The 64 marks of a row from pixel x on (fewer at the row's end: the
/// row's last word is 0).
std::uint64_t MarksFrom(const std::uint64_t* row, std::int64_t x) {
  const std::int64_t word = x >> 6, shift = x & 63;
  return shift == 0 ? row[word] : (row[word] >> shift) | (row[word + 1] << (64 - shift));
}

}  // namespace detail

// One pass over the marks, in row-major order.
void ListBoundaryPixels(const PIXEL_MARKS& marks, std::int32_t width, std::int32_t height,
                        CBoundaryPixels& pixels) {
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  Q_ASSERT(width>=0 && height>=0 && marks.size()==count);
  pixels.mWidth = width;
  pixels.mHeight = height;
  pixels.mPixels.clear();
  pixels.mWordsPerRow = width / 64 + 2;
  const std::size_t words = static_cast<std::size_t>(pixels.mWordsPerRow * height);
  pixels.mRowBits.assign(words, 0);
  for (std::size_t p = 0; p < count; ++p)
    if (marks[p]) {
      pixels.mPixels.push_back(static_cast<std::int32_t>(p));
      const std::int64_t x = std::int64_t(p) % width, y = std::int64_t(p) / width;
      pixels.mRowBits[y * pixels.mWordsPerRow + (x >> 6)] |= std::uint64_t(1) << (x & 63);
    }
  pixels.mMarksBefore.resize(words);
  std::int32_t before = 0;
  for (std::size_t w = 0; w < words; ++w) {
    pixels.mMarksBefore[w] = before;
    before += detail::BitCount(pixels.mRowBits[w]);
  }
}

// The diagonal is at least as long as any distance within the image.
double MatchingReach(double maxDistance, std::int32_t width, std::int32_t height) {
  Q_ASSERT(maxDistance>=0.0 && width>=0 && height>=0);
  const double fraction = maxDistance < 1.0 ? maxDistance : 1.0;
  return fraction * std::sqrt(double(width) * width + double(height) * height);
}

// The finest unit, halved until the bounds hold.
double MatchingCostScale(double pixels, double reach) {
  double scale = detail::finestCostScale;
  while ((pixels + 1) * (reach * scale + 1) > detail::costBound || reach * scale > detail::edgeCostBound)
    scale /= 2;
  return scale;
}

// Scans the window of reach around each pixel of the side with fewer pixels,
// row by row, so that each pixel's neighbours are found in ascending order.
// Only pixels with a neighbour become nodes, numbered in ascending order on
// each side, so the graph is the same whichever side was scanned; each edge
// is then placed in the lists of both its ends, which keeps both ascending.
void COneToOneMatcher::BuildGraph(const CBoundaryPixels& level, const CBoundaryPixels& truth,
                                  double reach, double scale) {
  const std::int32_t width = level.mWidth, height = level.mHeight;
  const double square = reach * reach;
  // Rows farther than the image is high are never looked at.
  const std::int64_t radius = std::min<std::int64_t>(WholeRoot(square), height - 1);
  std::vector<std::int64_t> rowReach(static_cast<std::size_t>(radius) + 1);
  for (std::int64_t dy = 0; dy <= radius; ++dy) rowReach[dy] = WholeRoot(square - double(dy) * dy);
  // Distances by squared distance, from a table where it stays small.
  const std::int64_t tableLimit = 1 << 20;
  const std::int64_t tableSize = square < double(tableLimit) ? std::int64_t(square) + 1 : tableLimit;
  std::vector<std::int32_t> costOfSquare(static_cast<std::size_t>(tableSize));
  auto cost = [&](std::int64_t d2) {
    return static_cast<std::int32_t>(std::llround(std::sqrt(double(d2)) * scale));
  };
  for (std::int64_t d2 = 0; d2 < tableSize; ++d2) costOfSquare[d2] = cost(d2);

  const bool fromLevel = level.Count() <= truth.Count();
  const CBoundaryPixels& scanned = fromLevel ? level : truth;
  const CBoundaryPixels& other = fromLevel ? truth : level;
  mFoundFrom.clear();
  mFoundTo.clear();
  mFoundCost.clear();
  mOtherUsed.assign(static_cast<std::size_t>(other.Count()), -1);
  // The other side's marks in each row of the window are read 64 at a time
  // from its bit rows, and their places counted from the bits.
  const std::uint64_t* otherBits = other.mRowBits.data();
  const std::int32_t* otherBefore = other.mMarksBefore.data();
  for (std::int32_t i = 0; i < scanned.Count(); ++i) {
    const std::int64_t p = scanned.mPixels[i];
    const std::int64_t x = p % width, y = p / width;
    const std::int64_t top = std::max<std::int64_t>(0, y - radius);
    const std::int64_t bottom = std::min<std::int64_t>(height - 1, y + radius);
    for (std::int64_t yy = top; yy <= bottom; ++yy) {
      const std::int64_t dy = yy - y, k = rowReach[dy < 0 ? -dy : dy];
      const std::int64_t left = std::max<std::int64_t>(0, x - k);
      const std::int64_t right = std::min<std::int64_t>(width - 1, x + k);
      const std::uint64_t* bits = otherBits + yy * other.mWordsPerRow;
      // The place of the first mark from `left` on; the marks after it in
      // the window follow it in the list one by one.
      const std::int64_t firstWord = yy * other.mWordsPerRow + (left >> 6);
      std::int32_t node = otherBefore[firstWord] +
                          detail::BitCount(otherBits[firstWord] & ((std::uint64_t(1) << (left & 63)) - 1));
      for (std::int64_t from = left; from <= right; from += 64) {
        const std::int64_t span = std::min<std::int64_t>(64, right - from + 1);
        std::uint64_t found = detail::MarksFrom(bits, from);
        if (span < 64) found &= (std::uint64_t(1) << span) - 1;
        for (; found != 0; found &= found - 1, ++node) {
          const std::int64_t xx = from + __builtin_ctzll(found);
          const std::int64_t d2 = (xx - x) * (xx - x) + dy * dy;
          mFoundFrom.push_back(i);
          mFoundTo.push_back(node);
          mFoundCost.push_back(d2 < tableSize ? costOfSquare[d2] : cost(d2));
          mOtherUsed[node] = 0;
        }
      }
    }
  }

  // Node numbers: the scanned pixels with edges come in ascending order;
  // the other side's are numbered by a pass over its marks.
  std::int32_t otherCount = 0;
  for (std::int32_t& used : mOtherUsed)
    if (used == 0) used = otherCount++;
  mScannedNode.clear();
  std::int32_t scannedCount = 0;
  for (std::size_t e = 0; e < mFoundFrom.size(); ++e) {
    if (scannedCount == 0 || mFoundFrom[e] != mScannedNode.back()) {
      mScannedNode.push_back(mFoundFrom[e]);
      ++scannedCount;
    }
    mFoundFrom[e] = scannedCount - 1;
    mFoundTo[e] = mOtherUsed[mFoundTo[e]];
  }
  mLevelCount = fromLevel ? scannedCount : otherCount;
  mNodeCount = scannedCount + otherCount;
  const std::int32_t scannedBase = fromLevel ? 0 : mLevelCount;
  const std::int32_t otherBase = fromLevel ? mLevelCount : 0;
  mLevelPixel.resize(static_cast<std::size_t>(mLevelCount));
  if (fromLevel) {
    mLevelPixel = mScannedNode;
  } else {
    for (std::int32_t l = 0; l < other.Count(); ++l)
      if (mOtherUsed[l] >= 0) mLevelPixel[mOtherUsed[l]] = l;
  }

  mBegin.assign(static_cast<std::size_t>(mNodeCount) + 1, 0);
  for (std::size_t e = 0; e < mFoundFrom.size(); ++e) {
    ++mBegin[scannedBase + mFoundFrom[e] + 1];
    ++mBegin[otherBase + mFoundTo[e] + 1];
  }
  for (std::int32_t v = 0; v < mNodeCount; ++v) mBegin[v + 1] += mBegin[v];
  mAdjacent.resize(static_cast<std::size_t>(mBegin[mNodeCount]));
  mAdjacentCost.resize(mAdjacent.size());
  mPlace.assign(mBegin.begin(), mBegin.end() - 1);
  for (std::size_t e = 0; e < mFoundFrom.size(); ++e) {
    const std::int32_t from = scannedBase + mFoundFrom[e], to = otherBase + mFoundTo[e];
    const std::int64_t a = mPlace[from]++, b = mPlace[to]++;
    mAdjacent[a] = to;
    mAdjacentCost[a] = mFoundCost[e];
    mAdjacent[b] = from;
    mAdjacentCost[b] = mFoundCost[e];
  }
}

// The graph as MatchMaximum reads it.
struct COneToOneMatcher::CMatchingGraph {
  const COneToOneMatcher& mMatcher;
  CNeighbours Neighbours(std::int32_t t) const {
    return {mMatcher.mAdjacent.data() + mMatcher.mBegin[t],
            static_cast<std::size_t>(mMatcher.mBegin[t + 1] - mMatcher.mBegin[t]), 1};
  }
};

// Hopcroft-Karp from every truth node with an edge, from an empty matching.
std::int64_t COneToOneMatcher::MatchMaximum() {
  mMate.assign(static_cast<std::size_t>(mNodeCount), -1);
  mQueue.clear();
  for (std::int32_t t = mLevelCount; t < mNodeCount; ++t)
    if (mBegin[t + 1] > mBegin[t]) mQueue.push_back(t);
  mMaximum.Resize(static_cast<std::size_t>(mNodeCount));
  evaluation::MatchMaximum(CMatchingGraph{*this}, mMate, mQueue, mMaximum);
  std::int64_t pairs = 0;
  for (std::int32_t t = mLevelCount; t < mNodeCount; ++t) pairs += mMate[t] >= 0 ? 1 : 0;
  return pairs;
}

// Alternating breadth-first searches from the unpaired nodes of each side:
// what they reach is where that side is left over.
void COneToOneMatcher::SplitParts() {
  mPart.assign(static_cast<std::size_t>(mNodeCount), detail::part_complete);
  auto spread = [&](std::int32_t first, std::int32_t last, detail::PART part) {
    mQueue.clear();
    for (std::int32_t v = first; v < last; ++v)
      if (mMate[v] < 0) {
        mPart[v] = part;
        mQueue.push_back(v);
      }
    for (std::size_t q = 0; q < mQueue.size(); ++q) {
      const std::int32_t v = mQueue[q];
      for (std::int64_t k = mBegin[v]; k < mBegin[v + 1]; ++k) {
        const std::int32_t u = mAdjacent[k];
        if (mPart[u] == part) continue;
        Q_ASSERT_MSG(mPart[u] == detail::part_complete && mMate[u] >= 0,
                     "the matching is maximum, so the parts are disjoint");
        mPart[u] = part;
        const std::int32_t w = mMate[u];
        Q_ASSERT(mPart[w]==detail::part_complete);
        mPart[w] = part;
        mQueue.push_back(w);
      }
    }
  };
  spread(mLevelCount, mNodeCount, detail::part_truth_left_over);
  spread(0, mLevelCount, detail::part_level_left_over);
}

// The side that every maximum matching pairs completely: level nodes where
// truth nodes are left over, truth nodes elsewhere.
bool COneToOneMatcher::IsRow(std::int32_t node) const {
  return mPart[node] == detail::part_truth_left_over ? node < mLevelCount : node >= mLevelCount;
}

// The graph as AugmentFrom reads it: the part of the row searched from.
struct COneToOneMatcher::CSearchGraph {
  COneToOneMatcher& mMatcher;
  std::int8_t mPart;

  template <class VISIT>
  void ForEachEdge(std::int32_t v, VISIT visit) const {
    for (std::int64_t k = mMatcher.mBegin[v]; k < mMatcher.mBegin[v + 1]; ++k)
      visit(mMatcher.mAdjacent[k], mMatcher.mAdjacentCost[k]);
  }
  bool InPart(std::int32_t v) const { return mMatcher.mPart[v] == mPart; }
  bool IsRow(std::int32_t v) const { return mMatcher.IsRow(v); }
  std::int32_t Mate(std::int32_t v) const { return mMatcher.mMate[v]; }
  std::int64_t Potential(std::int32_t v) const { return mMatcher.mPotential[v]; }
  std::int64_t MateCost(std::int32_t row) const { return mMatcher.mMateCost[row]; }
  void Write(std::int32_t) const {}
  void SetMate(std::int32_t v, std::int32_t mate) { mMatcher.mMate[v] = mate; }
  void SetPotential(std::int32_t v, std::int64_t potential) { mMatcher.mPotential[v] = potential; }
  void SetMateCost(std::int32_t row, std::int64_t cost) { mMatcher.mMateCost[row] = cost; }
};

// Shortest augmenting paths from every row in node order, from an empty
// matching: each keeps the matching the cheapest among those that pair the
// rows done so far, and since every row can be paired, the last one is the
// cheapest maximum matching.
void COneToOneMatcher::AssignLeastDistance() {
  const std::size_t n = static_cast<std::size_t>(mNodeCount);
  mMate.assign(n, -1);
  mMateCost.assign(n, 0);
  mPotential.assign(n, 0);
  mSearch.Resize(n);
  for (std::int32_t v = 0; v < mNodeCount; ++v)
    if (IsRow(v) && mBegin[v + 1] > mBegin[v]) {
      CSearchGraph graph{*this, mPart[v]};
      AugmentFrom(graph, v, mSearch);
    }
}

// Maximum matching, its parts, then the cheapest assignment in each part.
COneToOneMatch COneToOneMatcher::Match(const CBoundaryPixels& level, const CBoundaryPixels& truth,
                                       double reach, PIXEL_MARKS& levelMatched) {
  Q_ASSERT(level.mWidth==truth.mWidth && level.mHeight==truth.mHeight && reach>=0.0);
  Q_ASSERT(levelMatched.size()==level.mPixels.size());
  COneToOneMatch result;
  const double scale = MatchingCostScale(double(level.Count()) + double(truth.Count()), reach);
  result.mCostScale = scale;
  if (level.Count() == 0 || truth.Count() == 0) return result;

  BuildGraph(level, truth, reach, scale);
  const std::int64_t pairs = MatchMaximum();
  SplitParts();
  AssignLeastDistance();

  for (std::int32_t v = 0; v < mNodeCount; ++v)
    if (IsRow(v) && mMate[v] >= 0) {
      ++result.mPairs;
      result.mCost += mMateCost[v];
    }
  Q_ASSERT_MSG(result.mPairs == pairs, "the cheapest assignment pairs as many as the maximum matching");
  for (std::int32_t l = 0; l < mLevelCount; ++l)
    if (mMate[l] >= 0) levelMatched[mLevelPixel[l]] = 1;
  return result;
}

}  // namespace evaluation
