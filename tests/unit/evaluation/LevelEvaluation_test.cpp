#include "evaluation/LevelEvaluation.h"

#include "unit/evaluation/EvaluationFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using evaluation::CGroundTruth;
using evaluation::CLevelScores;
using evaluation_test::Drawn;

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
  evaluation::PrepareGroundTruth(Drawn({"xx", "yy"}), 2.0, truths[0]);
  evaluation::PrepareGroundTruth(Drawn({"zz", "zz"}), 2.0, truths[1]);
  const CLevelScores s = evaluation::EvaluateLevel(Drawn({"aa", "bb"}), truths, 2.0);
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
  evaluation::PrepareGroundTruth(Drawn({"xxyy"}), 0.0, exact[0]);
  evaluation::PrepareGroundTruth(Drawn({"xxyy"}), 1.0, loose[0]);
  const CLevelScores atZero = evaluation::EvaluateLevel(Drawn({"abbb"}), exact, 0.0);
  const CLevelScores atOne = evaluation::EvaluateLevel(Drawn({"abbb"}), loose, 1.0);
  EXPECT_EQ(atZero.mPrecision, 0.0);
  EXPECT_EQ(atZero.mRecall, 0.0);
  EXPECT_EQ(atOne.mPrecision, 1.0);
  EXPECT_EQ(atOne.mRecall, 1.0);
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
