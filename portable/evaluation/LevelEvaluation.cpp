/*
 * Scores one level of a segmentation against its ground truths under either of two protocols, and
 * picks the best levels from a list of scores. Ground truths are prepared once, then each level is
 * compared with all of them in turn. Region scores and boundary counts first pile up as sums in a
 * CLevelScores, and FinishScores then turns them into means or ratios, so it must run exactly
 * once, after the last ground truth. The simple protocol averages finished ratios, while the
 * standard one pools counts and divides at the end.
 */
#include "evaluation/LevelEvaluation.h"

#include "common/Assert.h"
#include "evaluation/BlockBoundaries.h"
#include "evaluation/RegionMeasures.h"

#include <cmath>
#include <utility>

namespace evaluation {

// Labels kept, runs grouped, boundary drawn as the protocol draws it.
void PrepareGroundTruth(CLabelling labelling, const CProtocol& protocol, CGroundTruth& truth) {
  // Must come first: the runs and the boundary below are built from the stored labelling, and the
  // parameter is moved from after this.
  truth.mLabelling = std::move(labelling);
  GroupRunsByRegion(truth.mLabelling, truth.mRuns);
  if (protocol.mKind == protocol_simple) {
    MakeBoundaryMaps(truth.mLabelling, protocol.mTolerance, truth.mBoundaries);
  } else {
    PIXEL_MARKS thin;
    MarkThinBoundaries(truth.mLabelling, thin);
    ListBoundaryPixels(thin, truth.mLabelling.mWidth, truth.mLabelling.mHeight, truth.mThinBoundary);
  }
}

// Means over the ground truths in the simple protocol; in the standard one
// the covering as a sum over the truth area.
void AddRegionScores(const CContingencyTable& table, PROTOCOL protocol, CLevelScores& scores) {
  AddRegionScores(table, VariationOfInformation(table), protocol, scores);
}

void AddRegionScores(const CContingencyTable& table, double variationOfInformation, PROTOCOL protocol,
                     CLevelScores& scores) {
  scores.mRandIndex += RandIndex(table);
  scores.mVariationOfInformation += variationOfInformation;
  if (protocol == protocol_simple) {
    scores.mCovering += SegmentationCovering(table);
  } else {
    scores.mCounts.mCoveringSum += CoveringSum(table);
    // The area grows by the table's pixels for each ground truth, so three truths of 100 pixels
    // give 300, in step with a covering sum taken over the same three.
    scores.mCounts.mTruthArea += table.mPixelCount;
  }
}

// Means of the sums, or ratios of the pooled counts.
void FinishScores(PROTOCOL protocol, std::size_t truthCount, CLevelScores& scores) {
  // Must not be 0, since the sums are divided by it; EvaluateLevel asserts this for its own calls.
  const double count = double(truthCount);
  scores.mRandIndex /= count;
  if (protocol == protocol_simple) {
    scores.mVariationOfInformation /= count;
    scores.mCovering /= count;
    scores.mPrecision /= count;
    scores.mRecall /= count;
  } else {
    // Dividing by ln 2 turns nats into bits: a sum of 1.386 nats over two truths gives 1.386 / (2
    // * 0.693), about 1 bit.
    scores.mVariationOfInformation /= count * std::log(2.0);
    scores.mCovering = scores.mCounts.Covering();
    scores.mPrecision = scores.mCounts.Precision();
    scores.mRecall = scores.mCounts.Recall();
  }
  // Comes last because it needs the final precision and recall; in the simple protocol it is thus
  // the F of the means, not the mean of each truth's F.
  scores.mFMeasure = FMeasure(scores.mPrecision, scores.mRecall);
}

namespace detail {

// Simple protocol: one contingency table and one band match per ground
// truth, then means.
CLevelScores EvaluateSimple(const CLabelling& level, const std::vector<CGroundTruth>& truths,
                            double tolerance) {
  CLevelScores scores;
  scores.mRegionCount = level.mRegionCount;
  CBoundaryMaps levelBoundaries;
  MakeBoundaryMaps(level, tolerance, levelBoundaries);
  CContingencyTable table;
  for (const CGroundTruth& truth : truths) {
    BuildContingencyTable(level, truth.mLabelling, truth.mRuns, table);
    AddRegionScores(table, protocol_simple, scores);
    const CBoundaryMatch match = MatchBoundaries(levelBoundaries, truth.mBoundaries);
    // Adding ratios rather than counts gives each ground truth the same weight, however long its
    // boundary is.
    scores.mPrecision += match.Precision();
    scores.mRecall += match.Recall();
  }
  FinishScores(protocol_simple, truths.size(), scores);
  return scores;
}

// Standard protocol: one contingency table and one one-to-one matching per
// ground truth, counts summed; the level's matched pixels are collected over
// all ground truths.
CLevelScores EvaluateStandard(const CLabelling& level, const std::vector<CGroundTruth>& truths,
                              double maxDistance, CEvaluationScratch& scratch) {
  CLevelScores scores;
  scores.mRegionCount = level.mRegionCount;
  MarkThinBoundaries(level, scratch.mThin);
  CBoundaryPixels& levelPixels = scratch.mLevelPixels;
  ListBoundaryPixels(scratch.mThin, level.mWidth, level.mHeight, levelPixels);
  PIXEL_MARKS& matched = scratch.mMatched;
  // One mark per boundary pixel of the level, not per grid pixel. Cleared here, before the loop,
  // so that marks from all ground truths gather in it.
  matched.assign(levelPixels.mPixels.size(), 0);
  const double reach = MatchingReach(maxDistance, level.mWidth, level.mHeight);

  CPooledCounts& counts = scores.mCounts;
  CContingencyTable& table = scratch.mTable;
  for (const CGroundTruth& truth : truths) {
    BuildContingencyTable(level, truth.mLabelling, truth.mRuns, table);
    AddRegionScores(table, protocol_standard, scores);
    // Pairs are counted anew for each truth: a level pixel matched in two of three truths adds 2
    // here, but only 1 to mLevelMatched below.
    counts.mTruthMatched +=
        scratch.mMatcher.Match(levelPixels, truth.mThinBoundary, reach, matched).mPairs;
    counts.mTruthBoundary += truth.mThinBoundary.Count();
  }
  // Counted once, outside the loop, because mLevelMatched also counts a pixel at most once
  // whatever the number of truths.
  counts.mLevelBoundary = levelPixels.Count();
  for (unsigned char m : matched) counts.mLevelMatched += m;
  FinishScores(protocol_standard, truths.size(), scores);
  return scores;
}

}  // namespace detail

// Dispatches on the protocol.
CLevelScores EvaluateLevel(const CLabelling& level, const std::vector<CGroundTruth>& truths,
                           const CProtocol& protocol, CEvaluationScratch& scratch) {
  Q_ASSERT(!truths.empty());
  return protocol.mKind == protocol_simple
             ? detail::EvaluateSimple(level, truths, protocol.mTolerance)
             : detail::EvaluateStandard(level, truths, protocol.mMaxDistance, scratch);
}

// A scratch for this level alone.
CLevelScores EvaluateLevel(const CLabelling& level, const std::vector<CGroundTruth>& truths,
                           const CProtocol& protocol) {
  CEvaluationScratch scratch;
  return EvaluateLevel(level, truths, protocol, scratch);
}

// Strict comparisons keep the earliest of equal scores.
CBestLevels FindBestLevels(const std::vector<CLevelScores>& levels) {
  CBestLevels best;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(levels.size()); ++i) {
    const CLevelScores& s = levels[i];
    // The test for -1 guards the index: the first level is taken without reading levels[-1].
    // Scores 0.5, 0.7, 0.7 then give position 1.
    if (best.mRandIndex < 0 || s.mRandIndex > levels[best.mRandIndex].mRandIndex)
      best.mRandIndex = i;
    if (best.mVariationOfInformation < 0 ||
        s.mVariationOfInformation < levels[best.mVariationOfInformation].mVariationOfInformation)
      best.mVariationOfInformation = i;
    if (best.mCovering < 0 || s.mCovering > levels[best.mCovering].mCovering) best.mCovering = i;
    if (best.mFMeasure < 0 || s.mFMeasure > levels[best.mFMeasure].mFMeasure) best.mFMeasure = i;
  }
  return best;
}

}  // namespace evaluation
