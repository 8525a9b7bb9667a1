#include "evaluation/LevelEvaluation.h"

#include "common/Assert.h"
#include "evaluation/RegionMeasures.h"

#include <utility>

namespace evaluation {

// Labels kept, runs grouped, boundary band marked.
void PrepareGroundTruth(CLabelling labelling, double tolerance, CGroundTruth& truth) {
  truth.mLabelling = std::move(labelling);
  GroupRunsByRegion(truth.mLabelling, truth.mRuns);
  MakeBoundaryMaps(truth.mLabelling, tolerance, truth.mBoundaries);
}

// One contingency table and one boundary match per ground truth, then means.
CLevelScores EvaluateLevel(const CLabelling& level, const std::vector<CGroundTruth>& truths,
                           double tolerance) {
  Q_ASSERT(!truths.empty());
  CLevelScores scores;
  scores.mRegionCount = level.mRegionCount;

  CBoundaryMaps levelBoundaries;
  MakeBoundaryMaps(level, tolerance, levelBoundaries);
  CContingencyTable table;
  for (const CGroundTruth& truth : truths) {
    BuildContingencyTable(level, truth.mLabelling, truth.mRuns, table);
    scores.mRandIndex += RandIndex(table);
    scores.mVariationOfInformation += VariationOfInformation(table);
    scores.mCovering += SegmentationCovering(table);
    const CBoundaryMatch match = MatchBoundaries(levelBoundaries, truth.mBoundaries);
    scores.mPrecision += match.Precision();
    scores.mRecall += match.Recall();
  }
  const double count = double(truths.size());
  scores.mRandIndex /= count;
  scores.mVariationOfInformation /= count;
  scores.mCovering /= count;
  scores.mPrecision /= count;
  scores.mRecall /= count;
  scores.mFMeasure = FMeasure(scores.mPrecision, scores.mRecall);
  return scores;
}

// Strict comparisons keep the earliest of equal scores.
CBestLevels FindBestLevels(const std::vector<CLevelScores>& levels) {
  CBestLevels best;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(levels.size()); ++i) {
    const CLevelScores& s = levels[i];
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
