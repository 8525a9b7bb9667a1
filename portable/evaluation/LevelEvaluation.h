#ifndef QUARROW_EVALUATION_LEVELEVALUATION_H
#define QUARROW_EVALUATION_LEVELEVALUATION_H

#include "common/Index.h"
#include "evaluation/BoundaryMatching.h"
#include "evaluation/BoundaryMeasures.h"
#include "evaluation/Contingency.h"
#include "evaluation/EvaluationProtocol.h"
#include "evaluation/Labelling.h"
#include "evaluation/PooledCounts.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace evaluation {

/// A ground truth made ready once for comparison with every level: its
/// dense labels, its row runs grouped by region, and its boundary as the
/// protocol draws it: for the simple protocol the boundary with the pixels
/// within the tolerance of it (mBoundaries), for the standard one the
/// thinned boundary pixels (mThinBoundary). The other protocol's member
/// stays empty.
struct CGroundTruth {
  CLabelling mLabelling;
  CRegionRuns mRuns;
  CBoundaryMaps mBoundaries;
  CBoundaryPixels mThinBoundary;
};

/// Prepares `truth` from its labelling for the given protocol.
void PrepareGroundTruth(CLabelling labelling, const CProtocol& protocol, CGroundTruth& truth);

/// The scores of one level against its ground truths.
struct CLevelScores {
  INDEX mRegionCount = 0;
  double mRandIndex = 0.0;               ///< probabilistic Rand index: mean Rand index
  /// Mean variation of information: in nats (simple protocol) or bits
  /// (standard protocol).
  double mVariationOfInformation = 0.0;
  double mCovering = 0.0;   ///< covering of the ground truths by the level
  double mPrecision = 0.0;  ///< boundary precision
  double mRecall = 0.0;     ///< boundary recall
  double mFMeasure = 0.0;   ///< FMeasure(mPrecision, mRecall)
  /// Standard protocol: the sums that the scores above come from and that
  /// a dataset summary pools. All 0 for the simple protocol.
  CPooledCounts mCounts;
};

/// Working space of the standard protocol, kept from one level to the next
/// so that its buffers are sized once.
struct CEvaluationScratch {
  PIXEL_MARKS mThin;
  CBoundaryPixels mLevelPixels;
  PIXEL_MARKS mMatched;
  COneToOneMatcher mMatcher;
  CContingencyTable mTable;
};

/// Scores `level` against every ground truth (at least one, all of the
/// level's size, all prepared for `protocol`). The Rand index and VI are
/// means over the ground truths in both protocols.
/// - simple: covering, precision and recall are means over the ground
///   truths, and F is that of the mean precision and the mean recall;
/// - standard: the counts are pooled over the ground truths, precision,
///   recall and covering are their ratios (a level pixel is matched when it
///   is matched in any ground truth; recall counts each ground truth's
///   matched pixels), and F is that of those.
/// Linear in pixels plus regions per ground truth, plus the matching.
CLevelScores EvaluateLevel(const CLabelling& level, const std::vector<CGroundTruth>& truths,
                           const CProtocol& protocol, CEvaluationScratch& scratch);

/// The same with working space of its own.
CLevelScores EvaluateLevel(const CLabelling& level, const std::vector<CGroundTruth>& truths,
                           const CProtocol& protocol);

/// Adds one ground truth's region scores, from its contingency table with
/// the level, to `scores` as the protocol pools them: the Rand index and VI
/// (in nats) summed; the covering summed (simple) or its sum and the truth
/// area added to the counts (standard).
void AddRegionScores(const CContingencyTable& table, PROTOCOL protocol, CLevelScores& scores);

/// The same with the table's variation of information (in nats) known.
void AddRegionScores(const CContingencyTable& table, double variationOfInformation, PROTOCOL protocol,
                     CLevelScores& scores);

/// Turns what AddRegionScores and the boundary counts (simple: the summed
/// precision and recall; standard: the pooled counts) left in `scores`, for
/// `truthCount` ground truths, into the level's scores as EvaluateLevel
/// gives them.
void FinishScores(PROTOCOL protocol, std::size_t truthCount, CLevelScores& scores);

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
