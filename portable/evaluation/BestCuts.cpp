#include "evaluation/BestCuts.h"

#include "common/Assert.h"
#include "evaluation/Contingency.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace evaluation {

namespace detail {

/// Scores in units while the sweep adds them: whole numbers of at most
/// 2^52, held exactly by a double, whose sums and maxima the
/// processor works out several at a time.
typedef double UNITS;

/// No cut with that many regions: any negative score, far below every sum
/// of region scores.
constexpr UNITS kNoCut = -double(std::int64_t(1) << 61);

/// Best scores by region count: entry i for mLow + i regions, kNoCut where
/// no cut has that many. Empty when no cut has a count within the cap.
struct CByCount {
  std::int32_t mLow = 1;
  std::vector<UNITS> mScore;

  std::int64_t High() const { return std::int64_t(mLow) + std::int64_t(mScore.size()) - 1; }
};

/// A read-only view of best scores by count, as CByCount.
struct CSpan {
  std::int32_t mLow;
  const UNITS* mScore;
  std::int64_t mCount;
};

CSpan SpanOf(const CByCount& scores) {
  return {scores.mLow, scores.mScore.data(), static_cast<std::int64_t>(scores.mScore.size())};
}

/// A distinct set of pixels of the tree: a region of level 1, or one of
/// several parts. mByCount holds its best scores for 1, 2, ... regions
/// (entry 0 its own score), or nothing when it can only be itself within
/// the cap (a leaf, or a cap of 1, or more parts than the cap).
struct CNode {
  UNITS mOwn = 0;
  std::int32_t mLeaves = 1;
  std::vector<UNITS> mByCount;
};

CSpan SpanOf(const CNode& node) {
  if (node.mByCount.empty()) return {1, &node.mOwn, 1};
  return {1, node.mByCount.data(), static_cast<std::int64_t>(node.mByCount.size())};
}

// out[c] = the best of a[x] + b[c - x] over x, for c up to `cap`. Only
// scores that are cuts are added, and a sum that is no cut is kNoCut again.
void Combine(const CSpan& a, const CSpan& b, std::int32_t cap, CByCount& out) {
  const std::int64_t low = std::int64_t(a.mLow) + b.mLow;
  const std::int64_t high = std::min<std::int64_t>(cap, low + a.mCount - 1 + b.mCount - 1);
  out.mScore.clear();
  if (a.mCount == 0 || b.mCount == 0 || low > high) return;
  out.mLow = static_cast<std::int32_t>(low);
  const std::int64_t width = high - low + 1;
  out.mScore.assign(static_cast<std::size_t>(width), kNoCut);
  UNITS* o = out.mScore.data();
  for (std::int64_t x = 0; x < a.mCount && x < width; ++x) {
    const UNITS va = a.mScore[x];
    if (va < 0) continue;
    const UNITS* vb = b.mScore;
    UNITS* ox = o + x;
    const std::int64_t n = std::min(b.mCount, width - x);
    for (std::int64_t y = 0; y < n; ++y) ox[y] = std::max(ox[y], va + vb[y]);
  }
  for (std::int64_t c = 0; c < width; ++c)
    if (o[c] < 0) o[c] = kNoCut;
}

/// The best scores of `count` nodes' cuts side by side, capped at `cap`,
/// in `merged` (empty when every count is above the cap); `scratch` is
/// working space.
template <class NODE_OF>
void CombineAll(std::int32_t count, NODE_OF nodeAt, std::int32_t cap, CByCount& merged, CByCount& scratch) {
  const CSpan first = SpanOf(nodeAt(0));
  merged.mLow = first.mLow;
  merged.mScore.assign(first.mScore, first.mScore + std::min<std::int64_t>(first.mCount, cap));
  for (std::int32_t j = 1; j < count; ++j) {
    Combine(SpanOf(merged), SpanOf(nodeAt(j)), cap, scratch);
    std::swap(merged, scratch);
    if (merged.mScore.empty()) return;
  }
}

/// The best cuts of a hierarchy's tree, swept up from level 1: the nodes,
/// the region scores and each level's score.
class CCutSweep {
 public:
  /// With `keep`, every node keeps its scores and its children, for a cut
  /// to be traced back; otherwise a node's scores go once its parent has them.
  CCutSweep(const hierarchy::CHierarchy& tree, const std::vector<CLabelling>& truths, std::int32_t cap, bool keep)
      : mTree(tree), mTruths(truths), mCap(cap), mKeep(keep) {}

  void Run();

  /// The best scores of the whole tree: of its one root, or of its roots side by side.
  void TreeScores(CByCount& scores);
  /// The nodes that make the best cut with `regions` regions (false when none has).
  bool TraceCut(std::int32_t regions, std::vector<std::int32_t>& cut);
  /// The label of every pixel for a cut, regions numbered in row-major order.
  void LabelPixels(const std::vector<std::int32_t>& cut, std::vector<INDEX>& labels) const;

  std::vector<CNode> mNodes;
  std::vector<std::int32_t> mRoots;
  /// For every level: its regions and its score in units.
  std::vector<std::int64_t> mLevelRegions;
  std::vector<UNITS> mLevelScore;
  std::int64_t mLeaves = 0;
  std::int64_t mPeakEntries = 0;
  std::int64_t mUnitsPerPixel = 1;

 private:
  void ScoreLevel(const hierarchy::CLevel& level);
  void MakeNode(std::int32_t node, const std::int32_t* children, std::int32_t count);
  void Hold(std::int64_t entries) {
    mLive += entries;
    mPeakEntries = std::max(mPeakEntries, mLive);
  }
  void Split(const std::int32_t* children, std::int32_t count, std::int32_t target,
             std::vector<std::pair<std::int32_t, std::int32_t>>& parts) const;

  const hierarchy::CHierarchy& mTree;
  const std::vector<CLabelling>& mTruths;
  std::int32_t mCap;
  bool mKeep;
  std::vector<CContingencyTable> mTables;
  /// Without mKeep: the nodes whose parents have their scores, free for new ones.
  std::vector<std::int32_t> mFree;
  /// For every truth: the best overlap of every face of the current level.
  std::vector<std::vector<double>> mBest;
  std::vector<double> mOverlaps;
  CByCount mMerged, mScratch;
  std::int64_t mLive = 0;
  /// Kept: the children of every node (as CSR), the node of every face of every level.
  std::vector<std::int32_t> mChildBegin, mChildren;
  std::vector<std::vector<std::int32_t>> mNodeOfFace;
};

// Every face's best overlap with each truth, from the cells of the tables.
void CCutSweep::ScoreLevel(const hierarchy::CLevel& level) {
  mBest.resize(mTables.size());
  for (std::size_t t = 0; t < mTables.size(); ++t) {
    const CContingencyTable& table = mTables[t];
    std::vector<double>& best = mBest[t];
    best.assign(static_cast<std::size_t>(level.mFaceCount), 0.0);
    for (INDEX j = 0; j < table.TruthRegionCount(); ++j) {
      const std::int64_t b = table.mTruthSizes[j];
      for (std::int32_t c = table.mTruthBegin[j]; c < table.mTruthBegin[j + 1]; ++c) {
        const INDEX i = table.mCellMachine[c];
        const std::int64_t n = table.mCellCount[c], a = table.mMachineSizes[i];
        const double overlap = double(n) / double(a + b - n);
        if (overlap > best[i]) best[i] = overlap;
      }
    }
  }
}

// Its children's cuts side by side for 2 regions and more, the node's own
// score (set by the caller) for 1. Without `mKeep` the children go as soon
// as they are merged (their places serve new nodes), so that the entries
// held never exceed level 1's regions plus the two prefixes, nor the nodes
// level 1's regions.
void CCutSweep::MakeNode(std::int32_t node, const std::int32_t* children, std::int32_t count) {
  CNode& made = mNodes[static_cast<std::size_t>(node)];
  if (count > 0) {
    made.mLeaves = 0;
    for (std::int32_t c = 0; c < count; ++c) made.mLeaves += mNodes[children[c]].mLeaves;
  }
  const bool merge = count >= 2 && mCap >= 2;
  std::int64_t prefixes = 0;
  if (merge) {
    CombineAll(count, [&](std::int32_t j) -> const CNode& { return mNodes[children[j]]; }, mCap, mMerged, mScratch);
    prefixes = static_cast<std::int64_t>(mMerged.mScore.size() + mScratch.mScore.size());
    Hold(prefixes);
  }
  if (!mKeep)
    for (std::int32_t c = 0; c < count; ++c) {
      CNode& child = mNodes[children[c]];
      mLive -= std::max<std::int64_t>(1, static_cast<std::int64_t>(child.mByCount.size()));
      std::vector<UNITS>().swap(child.mByCount);
      mFree.push_back(children[c]);
    }
  if (merge && !mMerged.mScore.empty()) {
    made.mByCount.assign(static_cast<std::size_t>(mMerged.High()), kNoCut);
    made.mByCount[0] = made.mOwn;
    std::copy(mMerged.mScore.begin(), mMerged.mScore.end(), made.mByCount.begin() + (mMerged.mLow - 1));
  }
  Hold(std::max<std::int64_t>(1, static_cast<std::int64_t>(made.mByCount.size())));
  mLive -= prefixes;
}

// Level by level: the tables merged up, each face with several parts (or
// of level 1) a new node, a face of one part that part's node.
void CCutSweep::Run() {
  Q_ASSERT(mTree.TopLevel() >= 1 && !mTruths.empty() && mCap >= 1);
  const std::size_t pixels = mTree.mPixelRegion.size();
  mUnitsPerPixel = CutUnitsPerPixel(static_cast<std::int64_t>(pixels));
  mTables.resize(mTruths.size());
  for (std::size_t t = 0; t < mTruths.size(); ++t) {
    Q_ASSERT(static_cast<std::size_t>(mTruths[t].PixelCount()) == pixels);
    CRegionRuns runs;
    GroupRunsByRegion(mTruths[t], runs);
    BuildContingencyTable(mTree.mPixelRegion.data(), mTree.mLevels[0].mFaceCount, mTruths[t], runs, mTables[t]);
  }
  std::vector<std::int32_t> nodeOf, nodeBelow, childBegin, children;
  mOverlaps.resize(mTruths.size());
  for (INDEX l = 1; l <= mTree.TopLevel(); ++l) {
    const hierarchy::CLevel& level = mTree.mLevels[static_cast<std::size_t>(l - 1)];
    const std::size_t faces = static_cast<std::size_t>(level.mFaceCount);
    if (l > 1) {
      const hierarchy::CLevel& below = mTree.mLevels[static_cast<std::size_t>(l - 2)];
      for (CContingencyTable& table : mTables) MergeMachineRegions(below.mParent.data(), level.mFaceCount, table);
      // The parts of every face, in the order of their faces (a counting sort).
      childBegin.assign(faces + 1, 0);
      for (INDEX g = 0; g < below.mFaceCount; ++g)
        if (below.mSize[g] > 0) ++childBegin[static_cast<std::size_t>(below.mParent[g]) + 1];
      for (std::size_t f = 0; f < faces; ++f) childBegin[f + 1] += childBegin[f];
      children.resize(static_cast<std::size_t>(childBegin[faces]));
      std::vector<std::int32_t> next(childBegin.begin(), childBegin.end() - 1);
      for (INDEX g = 0; g < below.mFaceCount; ++g)
        if (below.mSize[g] > 0) children[next[below.mParent[g]]++] = nodeBelow[g];
    }
    bool scored = false;
    nodeOf.assign(faces, -1);
    std::int64_t regions = 0;
    UNITS score = 0;
    for (std::size_t f = 0; f < faces; ++f) {
      if (level.mSize[f] <= 0) continue;
      ++regions;
      const std::int32_t* parts = l > 1 ? children.data() + childBegin[f] : nullptr;
      const std::int32_t count = l > 1 ? childBegin[f + 1] - childBegin[f] : 0;
      if (count == 1) {
        nodeOf[f] = parts[0];
        score += mNodes[parts[0]].mOwn;
        continue;
      }
      if (!scored) {
        ScoreLevel(level);
        scored = true;
      }
      std::int32_t node = static_cast<std::int32_t>(mNodes.size());
      if (!mFree.empty()) {
        node = mFree.back();
        mFree.pop_back();
        mNodes[node] = CNode();
      } else {
        mNodes.emplace_back();
      }
      for (std::size_t t = 0; t < mTruths.size(); ++t) mOverlaps[t] = mBest[t][f];
      mNodes[node].mOwn = UNITS(RegionScore(mTables[0].mMachineSizes[f], mOverlaps.data(), mOverlaps.size(),
                                          mUnitsPerPixel));
      if (mKeep) {
        if (mChildBegin.empty()) mChildBegin.push_back(0);
        mChildren.insert(mChildren.end(), parts, parts + count);
        mChildBegin.push_back(static_cast<std::int32_t>(mChildren.size()));
      }
      MakeNode(node, parts, count);
      nodeOf[f] = node;
      score += mNodes[node].mOwn;
    }
    if (l == 1) mLeaves = regions;
    mLevelRegions.push_back(regions);
    mLevelScore.push_back(score);
    if (mKeep) mNodeOfFace.push_back(nodeOf);
    nodeBelow.swap(nodeOf);
  }
  for (std::int32_t node : nodeBelow)
    if (node >= 0) mRoots.push_back(node);
}

void CCutSweep::TreeScores(CByCount& scores) {
  if (mRoots.size() == 1) {
    const CSpan span = SpanOf(mNodes[mRoots[0]]);
    scores.mLow = 1;
    scores.mScore.assign(span.mScore, span.mScore + span.mCount);
    return;
  }
  CombineAll(static_cast<std::int32_t>(mRoots.size()),
             [&](std::int32_t j) -> const CNode& { return mNodes[mRoots[j]]; }, mCap, scores, mScratch);
}

// The prefixes of the children's cuts again, then from the last child back
// to the first, each takes the fewest regions that still reach the best.
void CCutSweep::Split(const std::int32_t* children, std::int32_t count, std::int32_t target,
                      std::vector<std::pair<std::int32_t, std::int32_t>>& parts) const {
  std::vector<CByCount> prefix(static_cast<std::size_t>(count));
  const CSpan first = SpanOf(mNodes[children[0]]);
  prefix[0].mLow = first.mLow;
  prefix[0].mScore.assign(first.mScore, first.mScore + std::min<std::int64_t>(first.mCount, target));
  for (std::int32_t j = 1; j < count; ++j)
    Combine(SpanOf(prefix[j - 1]), SpanOf(mNodes[children[j]]), target, prefix[j]);
  std::int64_t left = target;
  for (std::int32_t j = count - 1; j >= 1; --j) {
    const CByCount& before = prefix[j - 1];
    const UNITS want = prefix[j].mScore[static_cast<std::size_t>(left - prefix[j].mLow)];
    const CSpan child = SpanOf(mNodes[children[j]]);
    std::int64_t take = -1;
    for (std::int64_t x = 0; x < child.mCount && take < 0; ++x) {
      const std::int64_t rest = left - (child.mLow + x);
      if (child.mScore[x] < 0 || rest < before.mLow || rest > before.High()) continue;
      const UNITS value = before.mScore[static_cast<std::size_t>(rest - before.mLow)];
      if (value >= 0 && value + child.mScore[x] == want) take = child.mLow + x;
    }
    Q_ASSERT(take > 0);
    parts.emplace_back(children[j], static_cast<std::int32_t>(take));
    left -= take;
  }
  parts.emplace_back(children[0], static_cast<std::int32_t>(left));
}

bool CCutSweep::TraceCut(std::int32_t regions, std::vector<std::int32_t>& cut) {
  Q_ASSERT(mKeep);
  CByCount scores;
  TreeScores(scores);
  if (regions < scores.mLow || regions > scores.High() || scores.mScore[regions - scores.mLow] < 0) return false;
  std::vector<std::pair<std::int32_t, std::int32_t>> pending;
  if (mRoots.size() == 1)
    pending.emplace_back(mRoots[0], regions);
  else
    Split(mRoots.data(), static_cast<std::int32_t>(mRoots.size()), regions, pending);
  while (!pending.empty()) {
    const std::pair<std::int32_t, std::int32_t> part = pending.back();
    pending.pop_back();
    if (part.second == 1) {
      cut.push_back(part.first);
      continue;
    }
    const std::int32_t begin = mChildBegin[part.first], end = mChildBegin[part.first + 1];
    Split(mChildren.data() + begin, end - begin, part.second, pending);
  }
  return true;
}

// From the top level down, a face takes its parent's label, or its own
// when its node is in the cut; the pixels take their level-1 face's.
void CCutSweep::LabelPixels(const std::vector<std::int32_t>& cut, std::vector<INDEX>& labels) const {
  std::vector<std::int32_t> labelOfNode(mNodes.size(), -1);
  for (std::size_t i = 0; i < cut.size(); ++i) labelOfNode[cut[i]] = static_cast<std::int32_t>(i);
  std::vector<std::int32_t> above, here;
  for (INDEX l = mTree.TopLevel(); l >= 1; --l) {
    const hierarchy::CLevel& level = mTree.mLevels[static_cast<std::size_t>(l - 1)];
    const std::vector<std::int32_t>& nodeOf = mNodeOfFace[static_cast<std::size_t>(l - 1)];
    here.assign(nodeOf.size(), -1);
    for (std::size_t f = 0; f < nodeOf.size(); ++f) {
      if (nodeOf[f] < 0) continue;
      const std::int32_t inherited = l < mTree.TopLevel() ? above[level.mParent[f]] : -1;
      here[f] = inherited >= 0 ? inherited : labelOfNode[nodeOf[f]];
    }
    above.swap(here);
  }
  std::vector<std::int32_t> dense(cut.size(), -1);
  std::int32_t count = 0;
  labels.resize(mTree.mPixelRegion.size());
  for (std::size_t p = 0; p < labels.size(); ++p) {
    const std::int32_t label = above[mTree.mPixelRegion[p]];
    Q_ASSERT(label >= 0);
    if (dense[label] < 0) dense[label] = count++;
    labels[p] = dense[label];
  }
}

}  // namespace detail

std::int64_t CutUnitsPerPixel(std::int64_t pixels) {
  Q_ASSERT(pixels >= 1);
  std::int64_t units = std::int64_t(1) << 52;
  while (units > 1 && pixels > (std::int64_t(1) << 52) / units) units /= 2;
  return units;
}

std::int64_t RegionScore(std::int64_t size, const double* overlaps, std::size_t truthCount,
                         std::int64_t unitsPerPixel) {
  double sum = 0.0;
  for (std::size_t t = 0; t < truthCount; ++t) sum += double(size) * overlaps[t];
  return std::llround(double(unitsPerPixel) * sum / double(truthCount));
}

// One sweep, then the roots' scores side by side, and each level where its
// region count first comes.
CCutCurve FindBestCuts(const hierarchy::CHierarchy& tree, const std::vector<CLabelling>& truths,
                       std::int32_t maxRegions) {
  Q_ASSERT(maxRegions >= 1);
  detail::CCutSweep sweep(tree, truths, maxRegions, false);
  sweep.Run();
  CCutCurve curve;
  curve.mPixelCount = static_cast<std::int64_t>(tree.mPixelRegion.size());
  curve.mUnitsPerPixel = sweep.mUnitsPerPixel;
  const std::int64_t counts = std::min<std::int64_t>(maxRegions, sweep.mLeaves);
  detail::CByCount scores;
  sweep.TreeScores(scores);
  curve.mBestCut.assign(static_cast<std::size_t>(counts), -1);
  for (std::int64_t k = 1; k <= counts; ++k)
    if (k >= scores.mLow && k <= scores.High() && scores.mScore[static_cast<std::size_t>(k - scores.mLow)] >= 0)
      curve.mBestCut[static_cast<std::size_t>(k - 1)] =
          static_cast<std::int64_t>(scores.mScore[static_cast<std::size_t>(k - scores.mLow)]);
  curve.mLevel.assign(static_cast<std::size_t>(counts), 0);
  curve.mLevelScore.assign(static_cast<std::size_t>(counts), -1);
  for (std::size_t l = 0; l < sweep.mLevelRegions.size(); ++l) {
    const std::int64_t k = sweep.mLevelRegions[l];
    if (k > counts || curve.mLevel[static_cast<std::size_t>(k - 1)] != 0) continue;
    curve.mLevel[static_cast<std::size_t>(k - 1)] = static_cast<std::int32_t>(l + 1);
    curve.mLevelScore[static_cast<std::size_t>(k - 1)] = static_cast<std::int64_t>(sweep.mLevelScore[l]);
  }
  curve.mPeakEntries = sweep.mPeakEntries;
  return curve;
}

// The leaves of every face level by level; each face of several parts
// keeps min(regions, leaves) entries.
std::uint64_t BestCutMemory(const hierarchy::CHierarchy& tree, std::int32_t regions) {
  std::uint64_t bytes = 0;
  std::vector<std::int64_t> leaves, leavesAbove, parts;
  for (INDEX l = 1; l <= tree.TopLevel(); ++l) {
    const hierarchy::CLevel& level = tree.mLevels[static_cast<std::size_t>(l - 1)];
    const std::size_t faces = static_cast<std::size_t>(level.mFaceCount);
    leavesAbove.assign(faces, 0);
    parts.assign(faces, 0);
    if (l == 1) {
      for (std::size_t f = 0; f < faces; ++f) leavesAbove[f] = level.mSize[f] > 0 ? 1 : 0;
    } else {
      const hierarchy::CLevel& below = tree.mLevels[static_cast<std::size_t>(l - 2)];
      for (INDEX g = 0; g < below.mFaceCount; ++g) {
        if (below.mSize[g] <= 0) continue;
        leavesAbove[below.mParent[g]] += leaves[g];
        ++parts[below.mParent[g]];
      }
    }
    for (std::size_t f = 0; f < faces; ++f) {
      bytes += 16;
      if (l == 1 || parts[f] >= 2) bytes += 48;
      if (parts[f] >= 2 && regions > 1)
        bytes += 8 * static_cast<std::uint64_t>(std::min<std::int64_t>(regions, leavesAbove[f]));
    }
    leaves.swap(leavesAbove);
  }
  return bytes;
}

bool FindBestCut(const hierarchy::CHierarchy& tree, const std::vector<CLabelling>& truths, std::int32_t regions,
                 std::vector<INDEX>& labels, std::int64_t& score) {
  Q_ASSERT(regions >= 1);
  detail::CCutSweep sweep(tree, truths, regions, true);
  sweep.Run();
  std::vector<std::int32_t> cut;
  if (!sweep.TraceCut(regions, cut)) return false;
  detail::UNITS sum = 0;
  for (std::int32_t node : cut) sum += sweep.mNodes[node].mOwn;
  score = static_cast<std::int64_t>(sum);
  sweep.LabelPixels(cut, labels);
  return true;
}

}  // namespace evaluation
