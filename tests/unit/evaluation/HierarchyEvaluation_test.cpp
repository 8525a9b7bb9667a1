/*
 * Checks that scoring a whole hierarchy in one pass gives, level by level, what scoring each level
 * by itself gives. Random label grids take two paths: together through TreeOf into
 * EvaluateHierarchy, and one at a time through MakeLabelling into EvaluateLevel. Both paths share
 * the same prepared ground truths and protocol, so a difference in ExpectSameScores comes from the
 * scoring or from how the grids were turned into its input.
 */
#include "evaluation/HierarchyEvaluation.h"

#include "hierarchy/HierarchyFromLabels.h"
#include "unit/evaluation/EvaluationFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using evaluation::CGroundTruth;
using evaluation::CLevelScores;
using evaluation::CProtocol;

// Adds the grids in their given order, which is what lets scores[l] be compared with grids[l]
// later. Each grid must hold width * height labels.
hierarchy::CHierarchy TreeOf(const std::vector<std::vector<INDEX>>& grids, std::int32_t width,
                             std::int32_t height) {
  hierarchy::CHierarchyFromLabels builder;
  std::string reason;
  // A refused grid is reported with its reason but does not end the loop: ASSERT_TRUE needs a
  // function returning void.
  for (const std::vector<INDEX>& grid : grids) EXPECT_TRUE(builder.AddLevel(grid.data(), width, height, reason)) << reason;
  return builder.Take();
}

// Every number the report prints, exactly.
void ExpectSameScores(const CLevelScores& tree, const CLevelScores& alone) {
  EXPECT_EQ(tree.mRegionCount, alone.mRegionCount);
  EXPECT_EQ(tree.mRandIndex, alone.mRandIndex);
  EXPECT_EQ(tree.mVariationOfInformation, alone.mVariationOfInformation);
  EXPECT_EQ(tree.mCovering, alone.mCovering);
  EXPECT_EQ(tree.mPrecision, alone.mPrecision);
  EXPECT_EQ(tree.mRecall, alone.mRecall);
  EXPECT_EQ(tree.mFMeasure, alone.mFMeasure);
  EXPECT_EQ(tree.mCounts.mLevelBoundary, alone.mCounts.mLevelBoundary);
  EXPECT_EQ(tree.mCounts.mLevelMatched, alone.mCounts.mLevelMatched);
  EXPECT_EQ(tree.mCounts.mTruthBoundary, alone.mCounts.mTruthBoundary);
  EXPECT_EQ(tree.mCounts.mTruthMatched, alone.mCounts.mTruthMatched);
  // A floating-point sum compared without tolerance, so adding the same terms in an order that
  // rounds differently fails here.
  EXPECT_EQ(tree.mCounts.mCoveringSum, alone.mCounts.mCoveringSum);
  EXPECT_EQ(tree.mCounts.mTruthArea, alone.mCounts.mTruthArea);
}

// Random hierarchies against random ground truths, both protocols and
// several reaches (under a pixel, the default-like few pixels, and far):
// working up the tree gives the numbers of scoring every level alone, to
// the last bit.
TEST(HierarchyEvaluation, SameScoresAsEveryLevelAlone) {
  // For the standard protocol the distance is a fraction of the image diagonal: at 20 by 14 pixels
  // (diagonal about 24.4) the three reach about 0.18, 1.5 and 3.7 pixels.
  struct {
    evaluation::PROTOCOL mKind;
    double mDistance;
  } const protocols[] = {{evaluation::protocol_standard, 0.0075},
                         {evaluation::protocol_standard, 0.06},
                         {evaluation::protocol_standard, 0.15},
                         {evaluation::protocol_simple, 2.0},
                         {evaluation::protocol_simple, 0.0}};
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::mt19937 random(9100 + trial);
    const std::int32_t width = 20 + trial * 3, height = 14 + trial * 2;
    const std::vector<std::vector<INDEX>> grids =
        evaluation_test::NestedLevels(random, width, height, 40 + 10 * trial, 25);
    const hierarchy::CHierarchy tree = TreeOf(grids, width, height);
    std::vector<evaluation::CLabelling> humans;
    for (int h = 0; h < 3; ++h) humans.push_back(evaluation_test::Random(random, width, height, 3 + 4 * h));
    for (const auto& p : protocols) {
      SCOPED_TRACE("protocol " + std::to_string(p.mKind) + " at " + std::to_string(p.mDistance));
      // The distance goes to the field its protocol kind uses; the other field keeps its default.
      CProtocol protocol;
      protocol.mKind = p.mKind;
      (p.mKind == evaluation::protocol_simple ? protocol.mTolerance : protocol.mMaxDistance) = p.mDistance;
      // Preparation depends on the protocol, so the truths are rebuilt for each one from the same
      // labellings.
      std::vector<CGroundTruth> truths(humans.size());
      for (std::size_t h = 0; h < humans.size(); ++h) evaluation::PrepareGroundTruth(humans[h], protocol, truths[h]);
      const std::vector<CLevelScores> scores = evaluation::EvaluateHierarchy(tree, truths, protocol);
      // Fatal, because the loop below indexes scores by grid.
      ASSERT_EQ(scores.size(), grids.size());
      for (std::size_t l = 0; l < grids.size(); ++l) {
        SCOPED_TRACE("level " + std::to_string(l + 1));
        evaluation::CLabelling level;
        evaluation::MakeLabelling(grids[l].data(), width, height, level);
        ExpectSameScores(scores[l], evaluation::EvaluateLevel(level, truths, protocol));
      }
    }
  }
}

}  // namespace
