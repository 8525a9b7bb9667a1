#include "evaluation/LevelEvaluation.h"

#include "unit/evaluation/EvaluationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using evaluation::CGroundTruth;
using evaluation::CLevelScores;
using evaluation::CProtocol;
using evaluation_test::Drawn;

CProtocol Simple(double tolerance) {
  CProtocol protocol;
  protocol.mTolerance = tolerance;
  return protocol;
}

// Level "aa/bb" (two rows) against two ground truths, worked by hand:
// - the same rows: RI 1, VI 0, covering 1, P 1, R 1;
// - one region: RI = (6 - 2 - 6 + 2 * 2) / 6 = 1/3, VI = H(rows) = ln 2,
//   covering 4 * (2/4) / 4 = 1/2; the level's top row is boundary, the
//   truth has none: P 0, R 1.
// Means: PRI 2/3, VI ln 2 / 2, covering 3/4, P 1/2, R 1, and F is that of
// the means, 2 * 1/2 * 1 / (3/2) = 2/3 (the mean of the two F values would
// be 1/2).
TEST(LevelEvaluation, AveragesOverGroundTruths) {
  std::vector<CGroundTruth> truths(2);
  evaluation::PrepareGroundTruth(Drawn({"xx", "yy"}), Simple(2.0), truths[0]);
  evaluation::PrepareGroundTruth(Drawn({"zz", "zz"}), Simple(2.0), truths[1]);
  const CLevelScores s = evaluation::EvaluateLevel(Drawn({"aa", "bb"}), truths, Simple(2.0));
  EXPECT_EQ(s.mRegionCount, 2);
  EXPECT_DOUBLE_EQ(s.mRandIndex, 2.0 / 3);
  EXPECT_DOUBLE_EQ(s.mVariationOfInformation, std::log(2.0) / 2);
  EXPECT_DOUBLE_EQ(s.mCovering, 0.75);
  EXPECT_DOUBLE_EQ(s.mPrecision, 0.5);
  EXPECT_DOUBLE_EQ(s.mRecall, 1.0);
  EXPECT_DOUBLE_EQ(s.mFMeasure, 2.0 / 3);
}

// The tolerance reaches the level's boundary band as well as the truth's:
// boundaries one column apart match at 1, not at 0.
TEST(LevelEvaluation, ToleranceAppliesToBothDirections) {
  std::vector<CGroundTruth> exact(1), loose(1);
  evaluation::PrepareGroundTruth(Drawn({"xxyy"}), Simple(0.0), exact[0]);
  evaluation::PrepareGroundTruth(Drawn({"xxyy"}), Simple(1.0), loose[0]);
  const CLevelScores atZero = evaluation::EvaluateLevel(Drawn({"abbb"}), exact, Simple(0.0));
  const CLevelScores atOne = evaluation::EvaluateLevel(Drawn({"abbb"}), loose, Simple(1.0));
  EXPECT_EQ(atZero.mPrecision, 0.0);
  EXPECT_EQ(atZero.mRecall, 0.0);
  EXPECT_EQ(atOne.mPrecision, 1.0);
  EXPECT_EQ(atOne.mRecall, 1.0);
}

CProtocol Standard(double maxDistance) {
  CProtocol protocol;
  protocol.mKind = evaluation::protocol_standard;
  protocol.mMaxDistance = maxDistance;
  return protocol;
}

// One level, one ground truth, both protocols on one row of 6 pixels:
// the level "aabccc" has boundary pixels 1 and 2, the truth "aaabbb" pixel
// 2. The simple rule at tolerance 1 counts both level pixels as matched (P
// 1); matched one to one (reach 0.2 of the diagonal sqrt(37), 1.22
// pixels) only pixel 2 pairs, with the truth's: P 1/2, R 1, F 2/3. Region
// measures agree but for the unit of VI: the level's a (2 pixels) and b (1)
// share the truth's a (3), its c equals the truth's b, so VI = 2/6 ln(3/2)
// + 1/6 ln 3 nats, that over ln 2 in bits.
TEST(LevelEvaluation, StandardMatchesOneToOneAndCountsVIInBits) {
  std::vector<CGroundTruth> simple(1), standard(1);
  evaluation::PrepareGroundTruth(Drawn({"aaabbb"}), Simple(1.0), simple[0]);
  evaluation::PrepareGroundTruth(Drawn({"aaabbb"}), Standard(0.2), standard[0]);
  const CLevelScores a = evaluation::EvaluateLevel(Drawn({"aabccc"}), simple, Simple(1.0));
  const CLevelScores b = evaluation::EvaluateLevel(Drawn({"aabccc"}), standard, Standard(0.2));
  EXPECT_EQ(a.mPrecision, 1.0);
  EXPECT_EQ(a.mRecall, 1.0);
  EXPECT_EQ(b.mPrecision, 0.5);
  EXPECT_EQ(b.mRecall, 1.0);
  EXPECT_DOUBLE_EQ(b.mFMeasure, 2.0 / 3);
  const double nats = std::log(3.0) / 6 + std::log(1.5) / 3;
  EXPECT_DOUBLE_EQ(a.mVariationOfInformation, nats);
  EXPECT_DOUBLE_EQ(b.mVariationOfInformation, nats / std::log(2.0));
  EXPECT_DOUBLE_EQ(a.mRandIndex, b.mRandIndex);
  EXPECT_DOUBLE_EQ(a.mCovering, b.mCovering);
  EXPECT_EQ(b.mCounts.mLevelBoundary, 2);
  EXPECT_EQ(b.mCounts.mLevelMatched, 1);
  EXPECT_EQ(b.mCounts.mTruthBoundary, 1);
  EXPECT_EQ(b.mCounts.mTruthMatched, 1);
  EXPECT_EQ(a.mCounts.mTruthArea, 0) << "the simple protocol pools nothing";
}

// Pooling over two ground truths of different boundary lengths, one row of
// 10 pixels, the default reach (0.0075 of the diagonal, under a pixel, so
// only pixels in the same place pair):
//   level "aaabbbbccc": boundary pixels 2 and 6;
//   truth 1 "aaabbbbbbb": pixel 2, matched;
//   truth 2 "aaaaaabcde": pixels 5 to 8, of which 6 is matched.
// Each truth matches another level pixel, so both count as matched: P =
// 2/2 (the mean of the truths' precisions would be 1/2). Recall pools the
// counts: (1 + 1) / (1 + 4) = 2/5 (the mean of ratios would be 5/8); F =
// 2 * 2/5 / (7/5) = 4/7. Covering sums area times best overlap: truth 1
// 3 * 1 + 7 * 4/7 = 7, truth 2 6 * 1/2 + 1 * 1/4 + 3 * 1/3 = 4.25, over 20
// pixels: 0.5625. Rand index: 33/45 and 30/45, PRI 0.7. VI in bits: truth
// 1 0.4 log2(7/4) + 0.3 log2(7/3), truth 2 0.8 + 0.3 (log2(4/3) + log2 3)
// = 1.4; the mean.
TEST(LevelEvaluation, StandardPoolsCountsOverGroundTruths) {
  std::vector<CGroundTruth> truths(2);
  evaluation::PrepareGroundTruth(Drawn({"aaabbbbbbb"}), Standard(0.0075), truths[0]);
  evaluation::PrepareGroundTruth(Drawn({"aaaaaabcde"}), Standard(0.0075), truths[1]);
  const CLevelScores s = evaluation::EvaluateLevel(Drawn({"aaabbbbccc"}), truths, Standard(0.0075));
  EXPECT_EQ(s.mRegionCount, 3);
  EXPECT_EQ(s.mCounts.mLevelBoundary, 2);
  EXPECT_EQ(s.mCounts.mLevelMatched, 2);
  EXPECT_EQ(s.mCounts.mTruthBoundary, 5);
  EXPECT_EQ(s.mCounts.mTruthMatched, 2);
  EXPECT_DOUBLE_EQ(s.mCounts.mCoveringSum, 11.25);
  EXPECT_EQ(s.mCounts.mTruthArea, 20);
  EXPECT_EQ(s.mPrecision, 1.0);
  EXPECT_DOUBLE_EQ(s.mRecall, 0.4);
  EXPECT_DOUBLE_EQ(s.mFMeasure, 4.0 / 7);
  EXPECT_DOUBLE_EQ(s.mCovering, 0.5625);
  EXPECT_DOUBLE_EQ(s.mRandIndex, 0.7);
  const double vi1 = 0.4 * std::log2(7.0 / 4) + 0.3 * std::log2(7.0 / 3);
  EXPECT_DOUBLE_EQ(s.mVariationOfInformation, (vi1 + 1.4) / 2);

  // One scratch for several levels gives what fresh working space gives.
  evaluation::CEvaluationScratch scratch;
  evaluation::EvaluateLevel(Drawn({"abcdefghij"}), truths, Standard(0.0075), scratch);
  const CLevelScores again = evaluation::EvaluateLevel(Drawn({"aaabbbbccc"}), truths, Standard(0.0075), scratch);
  EXPECT_EQ(again.mCounts.mLevelMatched, 2);
  EXPECT_EQ(again.mCounts.mTruthMatched, 2);
  EXPECT_EQ(again.mFMeasure, s.mFMeasure);
}

CLevelScores Scores(double rand, double vi, double covering, double f) {
  CLevelScores s;
  s.mRandIndex = rand;
  s.mVariationOfInformation = vi;
  s.mCovering = covering;
  s.mFMeasure = f;
  return s;
}

// Highest PRI, covering and F, lowest VI; equal scores go to the earlier level.
TEST(LevelEvaluation, BestLevelsPreferTheEarliestOfEqualScores) {
  const std::vector<CLevelScores> levels = {
      Scores(0.5, 1.0, 0.7, 0.2),
      Scores(0.8, 0.5, 0.7, 0.9),
      Scores(0.8, 0.5, 0.9, 0.9),
      Scores(0.1, 0.2, 0.1, 0.1),
  };
  const evaluation::CBestLevels best = evaluation::FindBestLevels(levels);
  EXPECT_EQ(best.mRandIndex, 1);
  EXPECT_EQ(best.mVariationOfInformation, 3);
  EXPECT_EQ(best.mCovering, 2);
  EXPECT_EQ(best.mFMeasure, 1);

  const std::vector<CLevelScores> tied = {Scores(0.5, 1.0, 0.5, 0.5), Scores(0.5, 1.0, 0.5, 0.5)};
  const evaluation::CBestLevels first = evaluation::FindBestLevels(tied);
  EXPECT_EQ(first.mRandIndex, 0);
  EXPECT_EQ(first.mVariationOfInformation, 0);
  EXPECT_EQ(first.mCovering, 0);
  EXPECT_EQ(first.mFMeasure, 0);

  EXPECT_EQ(evaluation::FindBestLevels({}).mRandIndex, -1);
}

}  // namespace
