#include "evaluation/HierarchyEvaluation.h"

#include "common/Assert.h"
#include "evaluation/BoundaryMatching.h"
#include "evaluation/BoundaryMeasures.h"
#include "evaluation/Contingency.h"
#include "evaluation/IncrementalMatching.h"
#include "evaluation/NestedBoundaries.h"
#include "evaluation/RegionMeasures.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace evaluation {

namespace detail {

/// The regions of a level that hold pixels.
INDEX RegionsWithPixels(const hierarchy::CLevel& level) {
  INDEX regions = 0;
  for (INDEX size : level.mSize) regions += size > 0 ? 1 : 0;
  return regions;
}

/// Levels are scored in chunks: their boundaries first, then each ground
/// truth over the whole chunk, so that one truth's working space stays in
/// the caches from level to level. A chunk ends once its levels' boundary
/// pixels reach the first count, which bounds the memory it holds, or at
/// the second (the bits of a pixel's matches).
const std::size_t chunkPixels = std::size_t(1) << 22;
const std::size_t chunkLevels = 64;

/// The labels of a hierarchy's levels, one level after the other, with the
/// fewest relabelled pixels: a region keeps the label of its largest child,
/// so only the pixels of the smaller children of a merge get a new one
/// (each pixel a few times at most over all levels). The labels are not
/// the face indexes, but equal exactly where the level's faces are.
class CLevelLabels {
 public:
  explicit CLevelLabels(const hierarchy::CHierarchy& tree) : mTree(tree), mLabels(tree.mPixelRegion) {
    const hierarchy::CLevel& first = tree.mLevels[0];
    mLabelOfFace.resize(static_cast<std::size_t>(first.mFaceCount));
    for (INDEX face = 0; face < first.mFaceCount; ++face) mLabelOfFace[static_cast<std::size_t>(face)] = face;
    mHead.assign(mLabelOfFace.size(), -1);
    mSize.assign(mLabelOfFace.size(), 0);
    mNextPixel.assign(mLabels.size(), -1);
    for (std::size_t p = mLabels.size(); p-- > 0;) {
      const std::size_t label = static_cast<std::size_t>(mLabels[p]);
      mNextPixel[p] = mHead[label];
      mHead[label] = static_cast<std::int32_t>(p);
      ++mSize[label];
    }
  }

  const std::vector<INDEX>& Labels() const { return mLabels; }

  /// From level `level` - 1 to level `level` (2 .. top).
  void Raise(INDEX level) {
    const hierarchy::CLevel& below = mTree.mLevels[static_cast<std::size_t>(level - 2)];
    const hierarchy::CLevel& current = mTree.mLevels[static_cast<std::size_t>(level - 1)];
    std::vector<INDEX> labelOfParent(static_cast<std::size_t>(current.mFaceCount), -1);
    for (INDEX face = 0; face < below.mFaceCount; ++face) {
      if (below.mSize[static_cast<std::size_t>(face)] == 0) continue;
      INDEX& kept = labelOfParent[static_cast<std::size_t>(below.mParent[static_cast<std::size_t>(face)])];
      INDEX joining = mLabelOfFace[static_cast<std::size_t>(face)];
      if (kept < 0) {
        kept = joining;
        continue;
      }
      if (mSize[static_cast<std::size_t>(joining)] > mSize[static_cast<std::size_t>(kept)]) std::swap(kept, joining);
      Join(joining, kept);
    }
    mLabelOfFace.swap(labelOfParent);
  }

 private:
  // The pixels of label `from` take label `into`.
  void Join(INDEX from, INDEX into) {
    std::int32_t last = -1;
    for (std::int32_t p = mHead[static_cast<std::size_t>(from)]; p >= 0; p = mNextPixel[static_cast<std::size_t>(p)]) {
      mLabels[static_cast<std::size_t>(p)] = into;
      last = p;
    }
    mNextPixel[static_cast<std::size_t>(last)] = mHead[static_cast<std::size_t>(into)];
    mHead[static_cast<std::size_t>(into)] = mHead[static_cast<std::size_t>(from)];
    mSize[static_cast<std::size_t>(into)] += mSize[static_cast<std::size_t>(from)];
    mHead[static_cast<std::size_t>(from)] = -1;
    mSize[static_cast<std::size_t>(from)] = 0;
  }

  const hierarchy::CHierarchy& mTree;
  std::vector<INDEX> mLabels;       ///< per pixel
  std::vector<INDEX> mLabelOfFace;  ///< per face of the current level
  // Per label: its first pixel and its pixel count; per pixel: the next of its label.
  std::vector<std::int32_t> mHead, mSize, mNextPixel;
};

/// What a chunk holds for one of its levels.
struct CChunkLevel {
  /// Standard protocol: the thinned boundary, its change from the level
  /// below, and how many of its pixels any ground truth matches.
  std::vector<std::int32_t> mThinned;
  CBoundaryChange mChange;
  std::int64_t mMatched = 0;
  /// Each ground truth's own scores and counts at the level.
  std::vector<CLevelScores> mPartial;
  /// Simple protocol: the summed boundary precision and recall.
  CLevelScores mScores;
};

// The level's boundary maps against every ground truth's, summed.
void AddSimpleBoundaryScores(const std::vector<INDEX>& labels, std::int32_t width, std::int32_t height,
                             const std::vector<CGroundTruth>& truths, double tolerance, CBoundaryMaps& maps,
                             CLevelScores& scores) {
  MakeBoundaryMaps(labels.data(), width, height, tolerance, maps);
  for (const CGroundTruth& truth : truths) {
    const CBoundaryMatch match = MatchBoundaries(maps, truth.mBoundaries);
    scores.mPrecision += match.Precision();
    scores.mRecall += match.Recall();
  }
}

// The ground truths' parts added in truth order, as scoring the level alone
// adds them; a level pixel counts as matched once however many truths
// match it.
CLevelScores CombineScores(const CChunkLevel& level, INDEX regions, PROTOCOL protocol) {
  CLevelScores scores = level.mScores;
  scores.mRegionCount = regions;
  CPooledCounts& counts = scores.mCounts;
  for (const CLevelScores& part : level.mPartial) {
    scores.mRandIndex += part.mRandIndex;
    scores.mVariationOfInformation += part.mVariationOfInformation;
    scores.mCovering += part.mCovering;
    counts.mCoveringSum += part.mCounts.mCoveringSum;
    counts.mTruthArea += part.mCounts.mTruthArea;
    counts.mTruthMatched += part.mCounts.mTruthMatched;
    counts.mTruthBoundary += part.mCounts.mTruthBoundary;
  }
  if (protocol == protocol_standard) {
    counts.mLevelBoundary = static_cast<std::int64_t>(level.mThinned.size());
    counts.mLevelMatched = level.mMatched;
  }
  FinishScores(protocol, level.mPartial.size(), scores);
  return scores;
}

/// A ground truth's contingency table with the current level, and the
/// variation-of-information term of each of its cells: a cell's term stays
/// while its machine region merges with no other.
struct CTruthTable {
  CContingencyTable mTable;
  std::vector<double> mTerms;
  std::vector<std::int32_t> mFirstSource;
  std::vector<std::int32_t> mChildren;  ///< per region of the level: regions below it

  void Start(const std::vector<INDEX>& labels, INDEX labelCount, const CGroundTruth& truth) {
    BuildContingencyTable(labels.data(), labelCount, truth.mLabelling, truth.mRuns, mTable);
    VariationOfInformationTerms(mTable, mTerms);
  }

  void Merge(const hierarchy::CLevel& below, INDEX faceCount) {
    mChildren.assign(static_cast<std::size_t>(faceCount), 0);
    for (INDEX face = 0; face < below.mFaceCount; ++face)
      if (below.mSize[static_cast<std::size_t>(face)] > 0) ++mChildren[static_cast<std::size_t>(below.mParent[face])];
    MergeMachineRegions(below.mParent.data(), faceCount, mTable, &mFirstSource);
    for (std::int32_t j = 0; j < mTable.TruthRegionCount(); ++j) {
      const double b = mTable.mTruthSizes[j];
      for (std::int32_t c = mTable.mTruthBegin[j]; c < mTable.mTruthBegin[j + 1]; ++c) {
        const INDEX i = mTable.mCellMachine[c];
        mTerms[c] = mChildren[static_cast<std::size_t>(i)] == 1
                        ? mTerms[mFirstSource[c]]
                        : VariationOfInformationTerm(mTable.mMachineSizes[i], b, mTable.mCellCount[c]);
      }
    }
    mTerms.resize(mTable.mCellCount.size());
  }
};

}  // namespace detail

// Level 1 from the pixels, then each level from the one below: labels
// through the parents, tables merged, boundaries and matchings carried on,
// a chunk of levels at a time.
std::vector<CLevelScores> EvaluateHierarchy(const hierarchy::CHierarchy& tree,
                                            const std::vector<CGroundTruth>& truths, const CProtocol& protocol) {
  Q_ASSERT(!truths.empty());
  std::vector<CLevelScores> results;
  if (tree.TopLevel() == 0) return results;
  const std::int32_t width = tree.mWidth, height = tree.mHeight;
  const bool standard = protocol.mKind == protocol_standard;
  for (const CGroundTruth& truth : truths)
    Q_ASSERT(truth.mLabelling.mWidth == width && truth.mLabelling.mHeight == height);

  detail::CLevelLabels labels(tree);
  std::vector<detail::CTruthTable> tables(truths.size());
  for (std::size_t t = 0; t < truths.size(); ++t) tables[t].Start(tree.mPixelRegion, tree.mLevels[0].mFaceCount, truths[t]);
  CNestedBoundaries boundaries;
  std::vector<CIncrementalMatcher> matchers(standard ? truths.size() : 0);
  // Bit k: a ground truth matches the pixel at the chunk's level k.
  std::vector<std::uint64_t> matched;
  CBoundaryMaps maps;
  if (standard) {
    boundaries.Start(labels.Labels().data(), width, height);
    const double reach = MatchingReach(protocol.mMaxDistance, width, height);
    for (std::size_t t = 0; t < truths.size(); ++t) matchers[t].Start(truths[t].mThinBoundary, reach);
    matched.assign(tree.mPixelRegion.size(), 0);
  }

  std::vector<detail::CChunkLevel> chunk;
  for (INDEX first = 1; first <= tree.TopLevel(); first += static_cast<INDEX>(chunk.size())) {
    // The levels of the chunk, as far as they do not depend on a truth.
    chunk.clear();
    std::size_t pixels = 0;
    for (INDEX level = first; level <= tree.TopLevel() && chunk.size() < detail::chunkLevels &&
                              (chunk.empty() || pixels < detail::chunkPixels);
         ++level) {
      if (level > 1) {
        labels.Raise(level);
        if (standard) boundaries.Next(labels.Labels().data());
      }
      detail::CChunkLevel& entry = chunk.emplace_back();
      entry.mPartial.resize(truths.size());
      if (standard) {
        entry.mThinned = boundaries.Thinned();
        entry.mChange = boundaries.Change();
        pixels += entry.mThinned.size() + entry.mChange.mAdded.size() + entry.mChange.mRemoved.size();
      } else {
        detail::AddSimpleBoundaryScores(labels.Labels(), width, height, truths, protocol.mTolerance, maps,
                                        entry.mScores);
      }
    }
    // Each truth over the chunk.
    for (std::size_t t = 0; t < truths.size(); ++t)
      for (std::size_t k = 0; k < chunk.size(); ++k) {
        const INDEX level = first + static_cast<INDEX>(k);
        detail::CChunkLevel& entry = chunk[k];
        if (level > 1)
          tables[t].Merge(tree.mLevels[static_cast<std::size_t>(level - 2)],
                          tree.mLevels[static_cast<std::size_t>(level - 1)].mFaceCount);
        CLevelScores& part = entry.mPartial[t];
        AddRegionScores(tables[t].mTable, VariationOfInformationOfTerms(tables[t].mTable, tables[t].mTerms),
                        protocol.mKind, part);
        if (!standard) continue;
        part.mCounts.mTruthMatched = matchers[t].Next(entry.mThinned, entry.mChange);
        part.mCounts.mTruthBoundary = truths[t].mThinBoundary.Count();
        const std::uint64_t bit = std::uint64_t(1) << k;
        matchers[t].ForEachMatched([&](std::int32_t p) { matched[static_cast<std::size_t>(p)] |= bit; });
      }
    if (standard)
      for (std::size_t k = 0; k < chunk.size(); ++k) {
        const std::uint64_t bit = std::uint64_t(1) << k;
        for (std::int32_t p : chunk[k].mThinned) {
          std::uint64_t& bits = matched[static_cast<std::size_t>(p)];
          chunk[k].mMatched += (bits & bit) != 0 ? 1 : 0;
          bits &= ~bit;
        }
      }
    for (std::size_t k = 0; k < chunk.size(); ++k)
      results.push_back(detail::CombineScores(
          chunk[k], detail::RegionsWithPixels(tree.mLevels[static_cast<std::size_t>(first) - 1 + k]), protocol.mKind));
  }
  return results;
}

}  // namespace evaluation
