#ifndef QUARROW_EVALUATION_LEVELEVALUATION_H
#define QUARROW_EVALUATION_LEVELEVALUATION_H

#include "common/Index.h"
#include "evaluation/BoundaryMeasures.h"
#include "evaluation/Contingency.h"
#include "evaluation/Labelling.h"

#include <cstdint>
#include <vector>

namespace evaluation {

/// A ground truth made ready once for comparison with every level: its
/// dense labels, its row runs grouped by region, and its boundary with the
/// pixels within the matching tolerance of it.
struct CGroundTruth {
  CLabelling mLabelling;
  CRegionRuns mRuns;
  CBoundaryMaps mBoundaries;
};

/// Prepares `truth` from its labelling for the given boundary tolerance.
void PrepareGroundTruth(CLabelling labelling, double tolerance, CGroundTruth& truth);

/// The scores of one level, each averaged over the ground truths.
struct CLevelScores {
  INDEX mRegionCount = 0;
  double mRandIndex = 0.0;               ///< probabilistic Rand index: mean Rand index
  double mVariationOfInformation = 0.0;  ///< mean variation of information, nats
  double mCovering = 0.0;                ///< mean covering of the ground truth by the level
  double mPrecision = 0.0;               ///< mean boundary precision
  double mRecall = 0.0;                  ///< mean boundary recall
  double mFMeasure = 0.0;                ///< FMeasure(mPrecision, mRecall)
};

/// Scores `level` against every ground truth (at least one, all of the
/// level's size) and averages: the region measures and the boundary
/// precision and recall are plain means over the ground truths; the
/// F-measure is that of the mean precision and the mean recall. Linear in
/// pixels plus regions per ground truth.
CLevelScores EvaluateLevel(const CLabelling& level, const std::vector<CGroundTruth>& truths,
                           double tolerance);

/// Positions (from 0) in a list of level scores of the best level by each
/// measure: the highest Rand index, covering and F-measure, the lowest
/// variation of information; a tie goes to the earliest level. -1 for an
/// empty list.
struct CBestLevels {
  std::int32_t mRandIndex = -1;
  std::int32_t mVariationOfInformation = -1;
  std::int32_t mCovering = -1;
  std::int32_t mFMeasure = -1;
};

CBestLevels FindBestLevels(const std::vector<CLevelScores>& levels);

}  // namespace evaluation

#endif
