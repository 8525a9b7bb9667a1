#include "evaluation/HierarchyEvaluation.h"

#include "common/Assert.h"
#include "evaluation/BoundaryMatching.h"
#include "evaluation/BoundaryMeasures.h"
#include "evaluation/Contingency.h"
#include "evaluation/IncrementalMatching.h"
#include "evaluation/NestedBoundaries.h"

#include <cstddef>
#include <cstdint>

namespace evaluation {

namespace detail {

/// The regions of a level that hold pixels.
INDEX RegionsWithPixels(const hierarchy::CLevel& level) {
  INDEX regions = 0;
  for (INDEX size : level.mSize) regions += size > 0 ? 1 : 0;
  return regions;
}

// The level's boundary pixels matched against every ground truth; a level
// pixel counts once however many truths match it.
void AddStandardBoundaryCounts(const CNestedBoundaries& boundaries, const std::vector<CGroundTruth>& truths,
                               std::vector<CIncrementalMatcher>& matchers, PIXEL_MARKS& matched,
                               CPooledCounts& counts) {
  for (std::size_t t = 0; t < truths.size(); ++t) {
    counts.mTruthMatched += matchers[t].Next(boundaries.Thinned(), boundaries.Change(), matched);
    counts.mTruthBoundary += truths[t].mThinBoundary.Count();
  }
  counts.mLevelBoundary = static_cast<std::int64_t>(boundaries.Thinned().size());
  for (std::int32_t p : boundaries.Thinned()) {
    counts.mLevelMatched += matched[static_cast<std::size_t>(p)];
    matched[static_cast<std::size_t>(p)] = 0;
  }
}

// The level's boundary maps against every ground truth's, as means.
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

}  // namespace detail

// Level 1 from the pixels, then each level from the one below: labels
// through the parents, tables merged, boundaries and matchings carried on.
std::vector<CLevelScores> EvaluateHierarchy(const hierarchy::CHierarchy& tree,
                                            const std::vector<CGroundTruth>& truths, const CProtocol& protocol) {
  Q_ASSERT(!truths.empty());
  std::vector<CLevelScores> results;
  if (tree.TopLevel() == 0) return results;
  const std::int32_t width = tree.mWidth, height = tree.mHeight;
  const bool standard = protocol.mKind == protocol_standard;
  for (const CGroundTruth& truth : truths)
    Q_ASSERT(truth.mLabelling.mWidth == width && truth.mLabelling.mHeight == height);

  std::vector<INDEX> labels = tree.mPixelRegion;
  std::vector<CContingencyTable> tables(truths.size());
  for (std::size_t t = 0; t < truths.size(); ++t)
    BuildContingencyTable(labels.data(), tree.mLevels[0].mFaceCount, truths[t].mLabelling, truths[t].mRuns,
                          tables[t]);
  CNestedBoundaries boundaries;
  std::vector<CIncrementalMatcher> matchers(standard ? truths.size() : 0);
  PIXEL_MARKS matched;
  CBoundaryMaps maps;
  if (standard) {
    boundaries.Start(labels.data(), width, height);
    const double reach = MatchingReach(protocol.mMaxDistance, width, height);
    for (std::size_t t = 0; t < truths.size(); ++t) matchers[t].Start(truths[t].mThinBoundary, reach);
    matched.assign(labels.size(), 0);
  }

  for (INDEX level = 1; level <= tree.TopLevel(); ++level) {
    const hierarchy::CLevel& current = tree.mLevels[static_cast<std::size_t>(level - 1)];
    if (level > 1) {
      const hierarchy::CLevel& below = tree.mLevels[static_cast<std::size_t>(level - 2)];
      for (INDEX& label : labels) label = below.mParent[static_cast<std::size_t>(label)];
      for (CContingencyTable& table : tables) MergeMachineRegions(below.mParent.data(), current.mFaceCount, table);
      if (standard) boundaries.Next(labels.data());
    }
    CLevelScores scores;
    scores.mRegionCount = detail::RegionsWithPixels(current);
    for (const CContingencyTable& table : tables) AddRegionScores(table, protocol.mKind, scores);
    if (standard)
      detail::AddStandardBoundaryCounts(boundaries, truths, matchers, matched, scores.mCounts);
    else
      detail::AddSimpleBoundaryScores(labels, width, height, truths, protocol.mTolerance, maps, scores);
    FinishScores(protocol.mKind, truths.size(), scores);
    results.push_back(scores);
  }
  return results;
}

}  // namespace evaluation
