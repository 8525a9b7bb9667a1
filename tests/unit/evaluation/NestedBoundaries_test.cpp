#include "evaluation/NestedBoundaries.h"

#include "evaluation/Labelling.h"
#include "unit/evaluation/EvaluationFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The thinned boundary of every level of random hierarchies, found among
// the level below's, is MarkThinBoundaries of that level alone; the change
// is the difference from the level before (everything at level 1).
TEST(NestedBoundaries, EveryLevelAsMarkedAlone) {
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::mt19937 random(600 + trial);
    const std::int32_t width = 9 + 5 * trial, height = 7 + 3 * trial;
    const std::vector<std::vector<INDEX>> grids = evaluation_test::NestedLevels(random, width, height, 30 + 25 * trial, 20);
    evaluation::CNestedBoundaries boundaries;
    std::vector<std::int32_t> before;
    for (std::size_t l = 0; l < grids.size(); ++l) {
      SCOPED_TRACE("level " + std::to_string(l + 1));
      if (l == 0)
        boundaries.Start(grids[l].data(), width, height);
      else
        boundaries.Next(grids[l].data());
      evaluation::CLabelling labelling;
      evaluation::MakeLabelling(grids[l].data(), width, height, labelling);
      evaluation::PIXEL_MARKS thin;
      evaluation::MarkThinBoundaries(labelling, thin);
      std::vector<std::int32_t> expected;
      for (std::size_t p = 0; p < thin.size(); ++p)
        if (thin[p]) expected.push_back(static_cast<std::int32_t>(p));
      EXPECT_EQ(boundaries.Thinned(), expected);
      evaluation::CBoundaryChange change;
      evaluation::DiffBoundaries(before, expected, change);
      EXPECT_EQ(boundaries.Change().mAdded, change.mAdded);
      EXPECT_EQ(boundaries.Change().mRemoved, change.mRemoved);
      before = expected;
    }
  }
}

}  // namespace
