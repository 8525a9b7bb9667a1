#include "evaluation/IncrementalMatching.h"

#include "evaluation/BlockBoundaries.h"
#include "unit/evaluation/EvaluationFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using evaluation::CBoundaryChange;
using evaluation::CBoundaryPixels;
using evaluation::PIXEL_MARKS;

CBoundaryPixels ThinBoundary(const std::vector<INDEX>& labels, std::int32_t width, std::int32_t height) {
  evaluation::CLabelling labelling;
  evaluation::MakeLabelling(labels.data(), width, height, labelling);
  PIXEL_MARKS marks;
  evaluation::MarkThinBoundaries(labelling, marks);
  CBoundaryPixels pixels;
  evaluation::ListBoundaryPixels(marks, width, height, pixels);
  return pixels;
}

TEST(IncrementalMatching, DiffBoundariesListsWhatJoinedAndLeft) {
  CBoundaryChange change;
  evaluation::DiffBoundaries({1, 4, 6, 9}, {2, 4, 9, 11}, change);
  EXPECT_EQ(change.mAdded, (std::vector<std::int32_t>{2, 11}));
  EXPECT_EQ(change.mRemoved, (std::vector<std::int32_t>{1, 6}));
}

// Sequences of boundaries against one truth, level after level, give what
// COneToOneMatcher gives for each level alone: the pairs and the matched
// level pixels. The sequences are a random hierarchy's levels (small
// changes, most searches copied), with an unrelated labelling, an empty
// boundary and the first level again in the middle (changes everywhere),
// at reaches from under a pixel to many pixels.
// One sequence of a random hierarchy's levels against a random truth: the
// matcher level after level gives what COneToOneMatcher gives alone.
void ExpectSameAsAlone(const std::vector<std::vector<INDEX>>& grids, const CBoundaryPixels& truth,
                       std::int32_t width, std::int32_t height, double reach) {
  evaluation::COneToOneMatcher alone;
  evaluation::CIncrementalMatcher matcher;
  matcher.Start(truth, reach);
  std::vector<std::int32_t> before;
  CBoundaryChange change;
  for (std::size_t l = 0; l < grids.size(); ++l) {
    SCOPED_TRACE("level " + std::to_string(l + 1));
    const CBoundaryPixels level = ThinBoundary(grids[l], width, height);
    PIXEL_MARKS expected(level.mPixels.size(), 0), byPixel(grids[l].size(), 0);
    const std::int64_t pairs = alone.Match(level, truth, reach, expected).mPairs;
    evaluation::DiffBoundaries(before, level.mPixels, change);
    EXPECT_EQ(matcher.Next(level.mPixels, change), pairs);
    matcher.ForEachMatched([&](std::int32_t p) { byPixel[static_cast<std::size_t>(p)] = 1; });
    PIXEL_MARKS matched(level.mPixels.size());
    for (std::size_t i = 0; i < matched.size(); ++i) matched[i] = byPixel[level.mPixels[i]];
    EXPECT_EQ(matched, expected);
    before = level.mPixels;
  }
}

TEST(IncrementalMatching, SameAsMatchingEveryLevelAlone) {
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::mt19937 random(4200 + trial);
    const std::int32_t width = 24 + 4 * trial, height = 16 + 3 * trial;
    std::vector<std::vector<INDEX>> grids = evaluation_test::NestedLevels(random, width, height, 60 + 20 * trial, 30);
    grids.insert(grids.begin() + 12, evaluation_test::Random(random, width, height, 9).mLabels);
    grids.insert(grids.begin() + 13, std::vector<INDEX>(static_cast<std::size_t>(width) * height, 0));
    grids.insert(grids.begin() + 14, grids[0]);
    const CBoundaryPixels truth = ThinBoundary(evaluation_test::Random(random, width, height, 6).mLabels, width, height);
    for (double reach : {0.5, 1.5, 4.34, 8.0}) {
      SCOPED_TRACE("reach " + std::to_string(reach));
      ExpectSameAsAlone(grids, truth, width, height, reach);
    }
  }
}

// Sequences that random search found copying a search it had to run
// again: a neighbour that a change brought to the very distance at which
// the search had ended (reached through costs of 0, a node at one
// distance may be taken before one of a lower number).
TEST(IncrementalMatching, SearchesEndingAtATiedDistance) {
  for (int trial : {63, 70, 86, 165}) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::mt19937 random(trial);
    const std::int32_t width = 30 + trial % 50, height = 20 + trial % 37;
    const std::vector<std::vector<INDEX>> grids =
        evaluation_test::NestedLevels(random, width, height, 100 + (trial % 7) * 60, 40);
    const CBoundaryPixels truth =
        ThinBoundary(evaluation_test::Random(random, width, height, 4 + trial % 9).mLabels, width, height);
    ExpectSameAsAlone(grids, truth, width, height, trial == 70 ? 2.9 : 1.5);
  }
}

}  // namespace
